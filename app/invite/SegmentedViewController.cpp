/*
 * Lets the user pick invitees from a contacts segment or a groups segment and passes them on. Next
 * turns the choice of the visible segment into stored contact rows in invitedArray. In remind mode
 * these are posted as a notification and the picker is popped; otherwise they are checked against
 * the SMS allowance and go, perhaps after a hint overlay, to a conversation screen made by the
 * registered factory. The allowance is worked out from the package list that getService keeps from
 * the latest answer. Until the contacts upload has been started, a panel covers the segments and
 * Next is hidden.
 */
#include "app/invite/SegmentedViewController.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantEntity.h"
#include "app/invite/ContactsViewController.h"
#include "app/invite/GroupViewController.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/InviteDataHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/InviteWaiting.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace {

// Shared by all pickers. While it is empty, assistactView has no screen to push and only clears
// the list.
SegmentedViewController::ConversationFactory s_pickerConversationFactory;

const char* const kPickerUploadText =
    "        使用您的通讯录，可以邀请通讯录中的好友参加活动或者会议。您的通讯录将以加密形式保存在服务器上，不做其他任何用途。";

std::shared_ptr<ui::Image> pickerSkin(const char* name)
{
    return SkinManager::getImageWithName(name);
}

ui::Size pickerScreenSize()
{
    return ui::Screen::main().bounds().size;
}

platform::UserDefaults& pickerDefaults()
{
    return platform::UserDefaults::standard();
}

platform::Array inviteeArray(const std::vector<platform::Dictionary>& rows)
{
    return platform::Array(rows.begin(), rows.end());
}

std::string describeInvitees(const std::vector<platform::Dictionary>& rows)
{
    return platform::describe(platform::Value(inviteeArray(rows)));
}

std::shared_ptr<ui::Button> pickerSegmentButton(const ui::Rect& frame, const char* title, const char* normal,
                                          const char* selected)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
    button->setTitle(title, ui::Normal);
    button->setTitle(title, ui::Selected);
    button->titleLabel().setFont(ui::Font::boldSystem(18));
    button->setTitleColor(ui::Color::white(), ui::Normal);
    button->setTitleColor(ui::Color::darkGray(), ui::Selected);
    button->setBackgroundImage(pickerSkin(normal), ui::Normal);
    button->setBackgroundImage(pickerSkin(selected), ui::Selected);
    return button;
}

} // namespace

void SegmentedViewController::setConversationFactory(ConversationFactory factory)
{
    s_pickerConversationFactory = std::move(factory);
}

std::shared_ptr<ui::ViewController> SegmentedViewController::makeNewGroupScreen()
{
    // Made by its registered name, so the picker does not depend on the screen's class. When the
    // name is not registered the result is null and leftButtonAcion does nothing.
    return ui::ScreenRegistry::isRegistered("NewGroupViewController") ? ui::ScreenRegistry::create("NewGroupViewController")
                                                                      : nullptr;
}

SegmentedViewController::SegmentedViewController()
{
    setTitle("邀请");
    setHidesBottomBarWhenPushed(true);
}

std::shared_ptr<SegmentedViewController> SegmentedViewController::initWithIsRemind(bool isRemind)
{
    auto screen = std::make_shared<SegmentedViewController>();
    // Has to be set before the view loads, because loadViewSecond lays out the tables and the left
    // button by it.
    screen->m_isRemind = isRemind;
    return screen;
}

SegmentedViewController::~SegmentedViewController()
{
    // The observer's callback holds a bare pointer to this picker, so it must not outlive it.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The overlay hangs in the window, not in this screen's view, so it would stay up after the
    // picker, with buttons that call back into it.
    removeHintOverlay();
    // The shared groups segment may outlive its picker.
    if (groupViewController)
        groupViewController->superController = nullptr;
}

void SegmentedViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    setNavigationTitle("邀请");
    // Registered while the view loads, before viewWillAppear sends the request whose answer it
    // waits for.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, InviteAdapter::kGetServiceNotification, [this](const platform::Notification& n) { getService(n); });
    // The result is not used: the view is built with or without a network.
    inviteNetworkIsOK();
    loadViewSecond();
}

void SegmentedViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    if (!inviteNetworkIsOK())
        return;
    // Asked for at each appearance. The answer reaches getService later, so a quick press of Next
    // works with the package list held at that time.
    InviteAdapter::sharedInviteAdapter()->getServiceList();
}

void SegmentedViewController::loadViewSecond()
{
    const ui::Size screen = pickerScreenSize();
    invitedContacts.clear();
    invitedArray.clear();

    contactsViewController = std::make_shared<ContactsViewController>();
    contactsViewController->view()->setFrame({ 0, 44, screen.width, screen.height - 44 });
    view()->addSubview(contactsViewController->view());
    if (m_isRemind && contactsViewController->tableView)
        contactsViewController->tableView->setFrame({ 0, 0, screen.width, screen.height - 64 });

    addButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 10, 7, 30, 30 });
    addButton->setImage(pickerSkin("iconadd.png"), ui::Normal);
    addButton->setImage(pickerSkin("iconaddpress.png"), ui::Highlighted);
    addButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { leftButtonAcion(); });
    // Hidden at first because the picker opens on the contacts segment, and the button acts only
    // on the groups segment.
    addButton->setHidden(true);
    navigationView->addSubview(addButton);

    if (m_isRemind) {
        // The base screen's own action pops the picker already.
        navigationLeftButton->setHidden(false);
        navigationLeftButton->setTitle("返回", ui::Normal);
        navigationLeftButton->setTitle("返回", ui::Selected);
    }

    segmentedLeftBtn = pickerSegmentButton({ screen.width / 2 - 70, 5, 71, 34 }, "联系人", "daiban_list_left_button.png",
                                     "daiban_list_button_left_Selected.png");
    segmentedLeftBtn->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { leftSegmentedButton(); });
    view()->addSubview(segmentedLeftBtn);
    segmentedLeftBtn->setSelected(true);

    segmentedRightBtn = pickerSegmentButton({ screen.width / 2, 5, 70, 34 }, "群组", "daiban_list_right_button.png",
                                      "daiban_list_button_right_Selected.png");
    segmentedRightBtn->addTarget(this, ui::TouchUpInside,
                                 [this](ui::Control&, ui::ControlEvent) { rightSegmentedButton(); });
    view()->addSubview(segmentedRightBtn);
    segmentedRightBtn->setSelected(false);

    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle(platform::Bundle::localizedString("CVNext"), ui::Normal);
    navigationRightButton->setTitle(platform::Bundle::localizedString("CVNext"), ui::Selected);
    navigationRightButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightButtonAcion(); });
    nextButton = navigationRightButton;

    // Comes last: the panel has to lie over the contacts view, and it hides addButton and
    // nextButton, which must exist by then.
    putContactsView();
}

bool SegmentedViewController::groupsSegmentSelected() const
{
    return segmentedRightBtn && segmentedRightBtn->isSelected();
}

// The upload panel.

void SegmentedViewController::putContactsView()
{
    // Once the flag is set the panel is not built again, on this or a later opening of the picker.
    if (pickerDefaults().boolForKey(kIsPutContactKey))
        return;
    const ui::Size screen = pickerScreenSize();
    const ui::Rect bounds = view()->bounds();
    initContactsView = std::make_shared<ui::View>(ui::Rect { 0, 44, bounds.width(), bounds.height() - 44 });
    initContactsView->setBackgroundColor(ui::Color::white());
    view()->addSubview(initContactsView);

    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, bounds.width(), bounds.height() - 44 });
    background->setImage(pickerSkin("Assistant_bg.png"));
    initContactsView->addSubview(background);
    auto icon = std::make_shared<ui::ImageView>(ui::Rect { screen.width / 2 - 66, 25, 132, 154 });
    icon->setImage(pickerSkin("Corvela_assistant_invitation_icon.png"));
    icon->setBackgroundColor(ui::Color::clear());
    initContactsView->addSubview(icon);
    auto text = std::make_shared<ui::TextView>(ui::Rect { 5, 190, screen.width - 10, 75 });
    text->setUserInteractionEnabled(false);
    text->setEditable(false);
    text->setBackgroundColor(ui::Color::clear());
    text->setFont(ui::Font::system(14));
    text->setText(kPickerUploadText);
    initContactsView->addSubview(text);
    auto upload = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 12, 280, 295, 40 });
    upload->setBackgroundColor(ui::Color::clear());
    upload->setBackgroundImage(pickerSkin("Corvela_assistant_invitation_button.png"), ui::Normal);
    upload->setBackgroundImage(pickerSkin("Corvela_assistant_invitation_press_button.png"), ui::Selected);
    upload->addTarget(this, ui::TouchDown, [this](ui::Control&, ui::ControlEvent) { putContacts(); });
    initContactsView->addSubview(upload);

    // What lies under the panel is hidden as well, so Next cannot be pressed before the upload
    // button; putContacts shows these views again.
    if (contactsViewController)
        contactsViewController->view()->setHidden(true);
    if (addButton)
        addButton->setHidden(true);
    if (nextButton)
        nextButton->setHidden(true);
}

void SegmentedViewController::putContacts()
{
    // Without a network the panel stays and the flag remains unset, so the upload can be tried
    // again.
    if (!inviteNetworkIsOK())
        return;
    if (initContactsView) {
        initContactsView->removeFromSuperview();
        // Released as well as taken off, since the segment methods read this pointer to tell
        // whether a panel is up.
        initContactsView.reset();
    }
    if (contactsViewController)
        contactsViewController->view()->setHidden(false);
    if (nextButton)
        nextButton->setHidden(false);
    if (groupsSegmentSelected() && addButton)
        addButton->setHidden(false);
    ui::Application::shared().setNetworkActivityIndicatorVisible(true);
    // The whole stored list goes out in one request. With no contacts there is nothing to send, so
    // the activity indicator is switched off again at once.
    const auto rows = InviteDataHandle::selectAllContacts();
    if (!rows.empty()) {
        IInvite::ContactsSyncRequestStruct request;
        for (const platform::Dictionary& row : rows) {
            ContactsStruct contact;
            contact.display_name = userInfoText(row, "user_name");
            contact.phone_number = userInfoText(row, "phone_number");
            request.contacts.push_back(std::move(contact));
        }
        InviteAdapter::sharedInviteAdapter()->contactsSync(request);
    } else {
        showInviteToast(kNothingToUploadText);
        ui::Application::shared().setNetworkActivityIndicatorVisible(false);
    }
    // Set as soon as the request has been handed over, without waiting for the answer, and also
    // when there was nothing to send. In both cases the panel does not come back.
    pickerDefaults().setObjectForKey(true, kIsPutContactKey);
}

// Segments.

void SegmentedViewController::leftSegmentedButton()
{
    // The count belongs to the choice made on the segment being left, so it starts again from
    // zero.
    SMSCount = 0;
    segmentedLeftBtn->setSelected(true);
    segmentedRightBtn->setSelected(false);
    addButton->setHidden(true);
    if (groupViewController && groupViewController->isViewLoaded())
        groupViewController->view()->removeFromSuperview();
    if (contactsViewController) {
        // Adding the view puts it on top of its siblings, which is why the views that must stay
        // reachable are raised again afterwards.
        view()->addSubview(contactsViewController->view());
        // The segment buttons and a panel stay above the segment.
        view()->bringSubviewToFront(segmentedLeftBtn.get());
        view()->bringSubviewToFront(segmentedRightBtn.get());
        if (initContactsView)
            view()->bringSubviewToFront(initContactsView.get());
    }
}

void SegmentedViewController::rightSegmentedButton()
{
    const ui::Size screen = pickerScreenSize();
    SMSCount = 0;
    segmentedRightBtn->setSelected(true);
    segmentedLeftBtn->setSelected(false);
    // In remind mode groups can be chosen but not created from here.
    addButton->setHidden(m_isRemind);
    // Only taken off its parent: the controller and its selectArray live on, so the chosen
    // contacts are still there when the user switches back.
    if (contactsViewController)
        contactsViewController->view()->removeFromSuperview();
    // The old view comes off before the pointer is replaced, while it can still be reached through
    // it.
    if (groupViewController && groupViewController->isViewLoaded())
        groupViewController->view()->removeFromSuperview();
    groupViewController = GroupViewController::init();
    // A bare pointer back to this picker; the destructor clears it, because the groups controller
    // can live longer.
    groupViewController->superController = this;
    groupViewController->view()->setFrame({ 0, 44, screen.width, screen.height - 44 });
    view()->addSubview(groupViewController->view());
    view()->bringSubviewToFront(segmentedLeftBtn.get());
    view()->bringSubviewToFront(segmentedRightBtn.get());
    if (m_isRemind && groupViewController->tableView)
        groupViewController->tableView->setFrame({ 0, 0, screen.width, screen.height - 64 });
    // The groups view was just added on top, so a panel still due is taken off and built anew
    // above it. Without the removal, putContactsView would replace the pointer and leave the
    // earlier panel in the view.
    if (!pickerDefaults().boolForKey(kIsPutContactKey)) {
        addButton->setHidden(true);
        if (initContactsView)
            initContactsView->removeFromSuperview();
        putContactsView();
    }
}

void SegmentedViewController::leftButtonAcion()
{
    if (!groupsSegmentSelected())
        return;
    auto screen = makeNewGroupScreen();
    if (!screen)
        return;
    // The new screen gets a navigation controller of its own and is presented over the picker,
    // which stays as it was.
    presentViewController(std::make_shared<ui::NavigationController>(std::move(screen)), true);
}

// Next.

void SegmentedViewController::rightButtonAcion()
{
    if (!inviteNetworkIsOK())
        return;
    const bool groups = groupsSegmentSelected();
    // Rebuilt on each press, so nothing is left over from an earlier choice.
    invitedArray.clear();
    if (!groups) {
        invitedContacts = contactsViewController ? contactsViewController->selectArray
                                                 : std::vector<platform::Dictionary> {};
        // The chosen rows are turned back into stored contacts by their number, so that the later
        // steps can read stored fields such as "notification_method".
        for (const platform::Dictionary& entry : invitedContacts) {
            for (auto& row : InviteDataHandle::selectContactsPhone_number(
                     userInfoText(entry, IndexedContactList::kPhoneNumberKey)))
                invitedArray.push_back(std::move(row));
        }
    } else {
        invitedContacts = groupViewController ? groupViewController->selectArray
                                              : std::vector<platform::Dictionary> {};
        RAVO_LOG_DEBUG_FILE_ONLY("invitedContacts = %s", describeInvitees(invitedContacts).c_str());
        if (invitedContacts.empty()) {
            showInviteToast(kChooseGroupText);
            return;
        }
        // Members are matched to stored contacts by number, and a member without one is skipped.
        // Someone in several groups is listed once: groups with numbers 11, 12 and 12, 13 give
        // three invitees, not four.
        for (const platform::Dictionary& group : invitedContacts) {
            const int groupId = std::atoi(userInfoText(group, "group_id").c_str());
            for (const platform::Dictionary& member : InviteDataHandle::getGroupPersonsWithGroup_id(groupId)) {
                auto rows = InviteDataHandle::selectContactsPhone_number(userInfoText(member, "number"));
                if (rows.empty())
                    continue;
                // Copied out for the comparison below, before the row itself may be moved into the
                // list. When several contacts share the number, the first one found stands for it.
                const std::string number = userInfoText(rows.front(), "phone_number");
                const bool listed = std::any_of(invitedArray.begin(), invitedArray.end(), [&](const auto& invitee) {
                    return userInfoText(invitee, "phone_number") == number;
                });
                if (!listed)
                    invitedArray.push_back(std::move(rows.front()));
            }
        }
    }
    // On the groups segment this means that the chosen groups had no member with a stored contact,
    // as an empty choice was turned away above. On the contacts segment it usually means that
    // nothing was chosen.
    if (invitedArray.empty()) {
        showInviteToast(groups ? kGroupWithoutContactsText : kChooseInviteeText);
        return;
    }
    // The list goes to whoever listens for the notification. Neither the SMS allowance nor the
    // hint plays a part in this mode.
    if (m_isRemind) {
        platform::Dictionary info;
        info["invitedArray"] = inviteeArray(invitedArray);
        postUserInfo(kGetContactNotification, std::move(info));
        if (navigationController())
            navigationController()->popViewControllerAnimated(true);
        return;
    }
    RAVO_LOG_DEBUG_FILE_ONLY("invitedArray = %s", describeInvitees(invitedArray).c_str());
    SMSCount = static_cast<int>(std::count_if(invitedArray.begin(), invitedArray.end(), [](const auto& invitee) {
        // Tests the second lowest bit of the method: 2, 3 and 6 count as SMS, 0, 1, 4 and 5 do
        // not. An empty text reads as 0.
        return (std::atoi(userInfoText(invitee, "notification_method").c_str()) / 2) % 2 == 1;
    }));
    RAVO_LOG_INFO("短信通知的条数 = %d", SMSCount);
    RAVO_LOG_INFO("剩余免费条数 = %d", surplusCount);
    surplusCount = getTheSurplusCount();
    // A negative surplus means that no limit is known, so the check is skipped. With a surplus of
    // 3, three SMS invitees pass and four are refused.
    if (surplusCount >= 0 && SMSCount > surplusCount) {
        char text[160];
        // The text takes 75 bytes in UTF-8 and the number at most 10 digits, as it is not negative
        // here, so the buffer has room to spare.
        std::snprintf(text, sizeof text, "您当前可用短信通知条数不足，可用短信通知条数为%d条！", surplusCount);
        Utility::showToast({ text, Utility::Toast::Edge::Top, 70, 2 });
        invitedArray.clear();
        SMSCount = 0;
        return;
    }
    // A true value means that the user ticked the box against showing the hint again. Otherwise
    // invitedArray stays filled while the overlay is up, for next to use or cancel to clear.
    if (pickerDefaults().boolForKey(kIsPromptKey))
        assistactView();
    else
        alphaView();
}

// The SMS allowance.

int SegmentedViewController::getTheSurplusCount()
{
    surplusCount = 0;
    if (!surplusArray || surplusArray->empty()) {
        surplusCount = -1;
        return surplusCount;
    }
    const double now = platform::Clock::now();
    for (const platform::Value& package : *surplusArray) {
        const platform::Value& alias = package["service_alias"];
        if (!alias.isString() || alias.string() != "dropSms")
            continue;
        const platform::Value& end = package["end_use_time"];
        const std::string endText = end.isString() ? end.string() : std::string();
        // An end time that is missing, too short or cannot be parsed does not rule the package
        // out; it is counted as still running. One that ends exactly now is over.
        if (endText.size() >= 16) {
            // The server's end time is read as local time.
            const auto date = Utility::dateFromSelfString(Utility::stringFromUTCString(endText));
            if (date && *date <= now)
                continue;
        }
        // The answer gives a missing count as an empty text.
        const platform::Value& count = package["surplus_count"];
        if (!count.isString() || count.string().empty() || std::atoi(count.string().c_str()) < 0) {
            surplusCount = -1;
            return surplusCount;
        }
        surplusCount += std::atoi(count.string().c_str());
    }
    return surplusCount;
}

// Keeps the package list of the latest answer for getTheSurplusCount, which reads it when Next is
// pressed.
void SegmentedViewController::getService(const platform::Notification& notification)
{
    const platform::Dictionary& info = notification.userInfo;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"))) {
        // With the list gone the surplus becomes -1, so a failed request does not stop anyone from
        // inviting.
        surplusArray.reset();
        removeWaitingView();
        return;
    }
    // An answer whose entry is absent or not an array drops the earlier list too, so old packages
    // are not counted on.
    const auto data = info.find("zumetData");
    if (data != info.end() && data->second.isArray())
        surplusArray = data->second.array();
    else
        surplusArray.reset();
}

// The hint overlay.

void SegmentedViewController::alphaView()
{
    ui::Window* window = ui::Application::shared().keyWindow();
    if (!window)
        return;
    // An overlay still up from an earlier call is removed first; once the members are replaced,
    // nothing here would point to its views and they would stay in the window.
    removeHintOverlay();
    const ui::Size screen = pickerScreenSize();
    const double W = screen.width;
    backView = std::make_shared<ui::View>(ui::Rect { 0, 0, W, screen.height });
    backView->setTag(kBackViewTag);
    backView->setBackgroundColor(ui::Color::black());
    backView->setAlpha(0.5);
    window->addSubview(backView);
    nextView = std::make_shared<ui::View>(ui::Rect { 0, 200, W, 280 });
    nextView->setTag(kNextViewTag);
    nextView->setBackgroundColor(ui::Color::white());
    // Added to the window after the dimming view, so it lies above it, and not inside it, where it
    // would share the half transparency.
    window->addSubview(nextView);

    auto bar = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, W + 5, 48 });
    bar->setImage(pickerSkin("Corvela_assistant_Shop_button_bg.png"));
    // The bar is an image view that carries the two buttons, so it has to let touches through to
    // them.
    bar->setUserInteractionEnabled(true);
    nextView->addSubview(bar);
    auto barButton = [&](const ui::Rect& frame, const char* key, std::function<void()> action) {
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        button->setTitle(platform::Bundle::localizedString(key), ui::Normal);
        button->setBackgroundImage(pickerSkin("Corvela_assistant_Shop_button.png"), ui::Normal);
        button->setBackgroundImage(pickerSkin("Corvela_assistant_Shop_button.png"), ui::Highlighted);
        // The action is copied into the handler, because the parameter ends when the lambda
        // returns and the button is pressed much later.
        button->addTarget(this, ui::TouchUpInside, [action](ui::Control&, ui::ControlEvent) { action(); });
        bar->addSubview(button);
    };
    barButton({ 5, 7, 65, 34 }, "CVCancel", [this] { cancel(); });
    barButton({ W - 70, 7, 64, 34 }, "CVNext", [this] { next(); });

    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, 48, W, 240 });
    background->setImage(pickerSkin("Corvela_assistant_Shop_bg.png"));
    nextView->addSubview(background);
    auto caption = std::make_shared<ui::Label>(ui::Rect { 10, 50, 300, 30 });
    caption->setBackgroundColor(ui::Color::clear());
    caption->setTextColor(ui::Color::white());
    caption->setTextAlignment(ui::TextAlignment::Center);
    caption->setText("让Corvela帮你安排邀请事宜吧!");
    nextView->addSubview(caption);

    auto portrait = std::make_shared<ui::ImageView>(ui::Rect { W / 2 - 27, 92, 55, 55 });
    portrait->setBackgroundColor(ui::Color::clear());
    auto name = std::make_shared<ui::Label>(ui::Rect { W / 2 - 27, 129, 55, 18 });
    name->setBackgroundColor(ui::Color::black().withAlpha(0.4));
    name->setCornerRadius(4);
    name->setTextColor(ui::Color::white());
    name->setTextAlignment(ui::TextAlignment::Center);
    const auto chiefs = AssaistantDataHandle::getDefualtAssaistant();
    // With no assistant, or an empty first entry, the portrait and its name plate are still added
    // but stay blank.
    if (!chiefs.empty() && chiefs.front()) {
        AssistantEntity::showPortrait(*portrait, chiefs.front());
        name->setText(chiefs.front()->m_name);
    }
    nextView->addSubview(portrait);
    nextView->addSubview(name);

    auto circuit = std::make_shared<ui::ImageView>(ui::Rect { 20, 170, 281, 74 });
    circuit->setImage(pickerSkin("Invitation_circuit.png"));
    nextView->addSubview(circuit);

    // The box and its caption are placed around the middle: on a screen 320 wide the box runs from
    // 110 to 133 and the caption starts at 131. It begins unticked, which fits the stored value,
    // as rightButtonAcion opens the overlay only while the key is false.
    promptButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { (W - 80) / 2 - 10, 253, 23, 24 });
    promptButton->setBackgroundColor(ui::Color::clear());
    promptButton->setBackgroundImage(pickerSkin("xuanze.png"), ui::Normal);
    promptButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { remindButtonAction(); });
    nextView->addSubview(promptButton);
    auto remind = std::make_shared<ui::Label>(ui::Rect { (W - 80) / 2 + 11, 249, 75, 24 });
    remind->setBackgroundColor(ui::Color::clear());
    remind->setTextColor(ui::Color::white());
    remind->setTextAlignment(ui::TextAlignment::Center);
    remind->setText(kDontRemindText);
    nextView->addSubview(remind);
}

void SegmentedViewController::removeHintOverlay()
{
    // Walks over the addresses of the members, so that the reset empties the members themselves
    // and not copies. Views that are not up are skipped, so it can be called at any time.
    for (auto* overlay : { &nextView, &backView }) {
        if (*overlay) {
            (*overlay)->removeFromSuperview();
            overlay->reset();
        }
    }
}

void SegmentedViewController::cancel()
{
    // The list was built for this press of Next; the choice in the segment remains, and the next
    // press builds the list again from it.
    invitedArray.clear();
    removeHintOverlay();
}

void SegmentedViewController::next()
{
    // Taken down before the conversation is pushed, since views in the window would go on covering
    // the new screen.
    removeHintOverlay();
    assistactView();
}

void SegmentedViewController::remindButtonAction()
{
    pickerDefaults().setObjectForKey(true, kIsPutContactKey);
    // Each tap flips the stored value, so a second tap brings the hint back for later. The overlay
    // now open stays, and the value counts from the next press of Next.
    const bool prompt = !pickerDefaults().boolForKey(kIsPromptKey);
    pickerDefaults().setObjectForKey(prompt, kIsPromptKey);
    if (promptButton)
        promptButton->setBackgroundImage(pickerSkin(prompt ? "xuanze_selce.png" : "xuanze.png"), ui::Normal);
}

// Hands the invitees to the conversation screen. The factory gets an array of its own, so clearing
// the list afterwards does not touch what the new screen was given. Without a factory or a
// navigation controller, or when the factory returns null, nothing is pushed, but the list is
// cleared all the same.
void SegmentedViewController::assistactView()
{
    RAVO_LOG_DEBUG_FILE_ONLY("invitedArray = %s", describeInvitees(invitedArray).c_str());
    if (s_pickerConversationFactory && navigationController()) {
        if (auto conversation = s_pickerConversationFactory(inviteeArray(invitedArray)))
            navigationController()->pushViewController(std::move(conversation), true);
    }
    invitedArray.clear();
}

void SegmentedViewController::decreaseSelectedContacts()
{
    // Each segment keeps its own choice, so the call goes to the one on show and leaves the
    // other's as it is.
    if (groupsSegmentSelected()) {
        if (groupViewController)
            groupViewController->decreaseSelectedGroups();
    } else if (contactsViewController) {
        contactsViewController->decreaseSelectedContacts();
    }
}

void SegmentedViewController::backAction()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}

void SegmentedViewController::loadingViewAction()
{
    invite::showWaitingCover(loadingview, *view(), pickerScreenSize());
}

void SegmentedViewController::removeWaitingView()
{
    // getService calls this on a network error whether or not a cover is up; with none, nothing
    // happens.
    invite::removeWaitingCover(loadingview);
}
