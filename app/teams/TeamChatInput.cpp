// The bottom of the team chat: the input bar with its growing text view, the
// function panel that takes the keyboard's place, how the keyboard and the
// panel move the bar and shorten the table, and the panel's actions: group
// mail, device SMS and the team's other screens.

#include "app/teams/TeamInfoViewController.h"

#include "app/shell/SkinManager.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/MeetInvitedViewController.h"
#include "app/teams/SendSMSViewController.h"
#include "app/teams/TeamControls.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Window.h"

#include <map>

namespace {

using Store = ProjectTeamDatabaseHandle;

// One button of the function panel: its caption and the image names for its two states.
struct PanelItem {
    const char* name;
    const char* normal;
    const char* selected;
};

// The order is a contract with nameButtonAction: an entry's index is added to kPanelFirstTag to
// make the button's tag, and the switch there goes by that index. Moving or inserting an entry
// means renumbering the cases.
constexpr PanelItem kPanelItems[] = {
    { "会议邀请", "team_meeting_invitation_normal.png", "team_meeting_invitation_selected.png" },
    { "群发邮件", "team_bulk_mail_normal.png", "team_bulk_mail_selected.png" },
    { "手机短信", "team_mobile_sms_normal.png", "team_mobile_sms_selected.png" },
    { "企业短信", "team_enterprise_sms_normal.png", "team_enterprise_sms_selected.png" },
    { "发送图片", "team_send_image_normal.png", "team_send_image_selected.png" },
    { "拍摄", "team_camera_normal.png", "team_camera_selected.png" },
};

// Above the table: the status bar, the title bar and the input bar.
constexpr double kStatusBar = 20;
constexpr double kTitleBar = 44;

std::string localized(const char* key) { return platform::Bundle::localizedString(key); }

// The whole screen, status bar included. The table's heights start from it and subtract the bars,
// whereas the input bar is placed by the height of the view.
double screenHeight() { return ui::Screen::main().bounds().height(); }

void setY(ui::View& view, double y)
{
    ui::Rect frame = view.frame();
    frame.origin.y = y;
    view.setFrame(frame);
}

void setHeight(ui::View& view, double height)
{
    ui::Rect frame = view.frame();
    frame.size.height = height;
    view.setFrame(frame);
}

// How the keyboard moves, preset with the standard values so that a notification without details
// still gives a usable animation.
struct KeyboardMove {
    double height { ui::Keyboard::kHeight };
    double duration { ui::Keyboard::kAnimationDuration };
    ui::AnimationCurve curve { ui::AnimationCurve::EaseInOut };
};

KeyboardMove keyboardMoveOf(const platform::Notification& notification)
{
    KeyboardMove move;
    const auto& info = notification.userInfo;
    if (info.count(ui::Keyboard::kFrameEndUserInfoKey))
        move.height = ui::Keyboard::endFrameOf(info).height();
    move.duration = ui::Keyboard::animationDurationOf(info);
    if (const auto c = info.find(ui::Keyboard::kAnimationCurveUserInfoKey); c != info.end() && c->second.isNumber()) {
        // The number is range-checked before the cast, so a curve outside the enum keeps
        // EaseInOut. A fraction is cut off: 2.5 is used as 2.
        const auto value = c->second.realValue();
        if (value >= 0 && value <= static_cast<double>(ui::AnimationCurve::Linear))
            move.curve = static_cast<ui::AnimationCurve>(static_cast<int>(value));
    }
    return move;
}

// Opens an animation block that the caller must commit after setting its frames. Starting from the
// current state lets a keyboard that turns round halfway carry the bar on from where it is,
// without a jump.
void beginKeyboardAnimation(const KeyboardMove& move)
{
    ui::Animation::begin();
    ui::Animation::setBeginsFromCurrentState(true);
    ui::Animation::setDuration(move.duration);
    ui::Animation::setCurve(move.curve);
}


} // namespace

// Builds the bar once, with the text view between the plus and send buttons. The resizing masks
// matter later: when growingTextViewWillChangeHeight makes the bar taller, the background
// stretches with it and both buttons stay at its lower edge.
void TeamInfoViewController::textInputBar()
{
    const double h = view()->bounds().height();
    containerView = std::make_shared<ui::View>(ui::Rect { 0, h - kBarHeight - kStatusBar, 320, kBarHeight });
    containerView->setBackgroundColor(ui::Color::clear());
    view()->addSubview(containerView);

    auto background = std::make_shared<ui::ImageView>(containerView->bounds());
    // A skin without this image leaves the background blank; the check keeps the stretching from
    // being called on null.
    if (auto image = SkinManager::getImageWithName("team_input_back_ground.png"))
        background->setImage(image->stretchable(13, 22)->stretchable(14, 0));
    background->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
    containerView->addSubview(background);

    auto plus = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 5, 5, 30, 30 });
    plus->setAutoresizingMask(ui::View::FlexibleLeftMargin | ui::View::FlexibleTopMargin);
    plus->setBackgroundImage(SkinManager::getImageWithName("team_add_button_normal.png"), ui::Normal);
    plus->setBackgroundImage(SkinManager::getImageWithName("team_add_button_selected.png"), ui::Selected);
    plus->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { plusButtonAction(); });
    containerView->addSubview(plus);

    textView = std::make_shared<ui::GrowingTextView>(ui::Rect { 36, 3, 210, 34 });
    textView->setBackgroundColor(ui::Color::white());
    textView->setContentInset({ 0, 5, 0, 5 });
    // The field grows from one line to at most four. Each change is announced through the growing
    // delegate set below, which resizes the bar around it.
    textView->setMinNumberOfLines(1);
    textView->setMaxNumberOfLines(4);
    textView->setReturnKeyType(ui::ReturnKeyType::Go);
    textView->setFont(ui::Font::system(15));
    textView->setGrowingDelegate(this);
    textView->setAutoresizingMask(ui::View::FlexibleWidth);
    textView->setScrollIndicatorInsets({ 5, 0, 5, 0 });
    textView->setBorderWidth(2);
    textView->setBorderColor(ui::Color::darkText());
    textView->setCornerRadius(5);
    containerView->addSubview(textView);

    const double barWidth = containerView->frame().width();
    // Placed from the right edge: in a bar 320 wide it starts at 256 and ends at 306, clear of the
    // text view, which ends at 246.
    auto send = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { barWidth - 69 + 5, 5, 50, 30 });
    send->setAutoresizingMask(ui::View::FlexibleLeftMargin | ui::View::FlexibleTopMargin);
    send->setTitle("发送", ui::Normal);
    send->setTitleColor(ui::Color::white(), ui::Normal);
    send->titleLabel().setFont(ui::Font::boldSystem(18));
    send->setTitleShadowColor(ui::Color::fromWhite(0, 0.4), ui::Normal);
    send->titleLabel().setShadowOffset({ 0, -1 });
    send->setBackgroundImage(SkinManager::getImageWithName("team_send_button_normal.png"), ui::Normal);
    send->setBackgroundImage(SkinManager::getImageWithName("team_send_button_selected.png"), ui::Selected);
    send->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { sendButtonAction(); });
    containerView->addSubview(send);
}

// Builds the panel at the bottom of the screen, hidden. Its hidden flag is the only record of
// whether the panel is open, and keyboardWillHide and plusButtonAction both decide by it. A
// repeated call replaces the old panel.
void TeamInfoViewController::functionBar()
{
    if (scroll_View)
        scroll_View->removeFromSuperview();
    const ui::Size screen = ui::Screen::main().bounds().size;
    scroll_View = std::make_shared<ui::ScrollView>(
        ui::Rect { 0, screen.height - kPanelHeight - kStatusBar, screen.width, kPanelHeight });
    scroll_View->setBackgroundColor(ui::Color::fromRGB255(93, 93, 93));
    scroll_View->setUserInteractionEnabled(true);
    scroll_View->setPagingEnabled(false);
    scroll_View->setShowsVerticalScrollIndicator(true);
    scroll_View->setDelegate(this);
    scroll_View->setContentSize({ screen.width, kPanelHeight });
    scroll_View->setHidden(true);
    view()->addSubview(scroll_View);

    int i = 0;
    for (const PanelItem& item : kPanelItems) {
        // Four buttons to a row, 73 apart across and 80 apart down. Index 3 lands at x 244 and
        // ends at 288; index 5 starts the second place of row two, at x 98, y 95.
        const double x = 25 + 73 * (i % 4);
        const double y = 15 + 80 * (i / 4);
        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { x, y, 44, 44 });
        button->setBackgroundImage(SkinManager::getImageWithName(item.normal), ui::Normal);
        button->setBackgroundImage(SkinManager::getImageWithName(item.selected), ui::Selected);
        button->setBackgroundColor(ui::Color::clear());
        button->setUserInteractionEnabled(true);
        button->setTag(kPanelFirstTag + i);
        button->addTarget(this, ui::TouchUpInside, [this](ui::Control& control, ui::ControlEvent) {
            // The cast holds because this handler is attached to buttons only.
            nameButtonAction(static_cast<ui::Button&>(control));
        });
        scroll_View->addSubview(button);

        // The caption hangs directly under its button: in the first row it runs from 59 to 85,
        // which leaves 10 before the second row.
        auto label = std::make_shared<ui::Label>(ui::Rect { x, button->frame().maxY(), 44, 26 });
        label->setBackgroundColor(ui::Color::clear());
        label->setTextColor(ui::Color::white());
        label->setTextAlignment(ui::TextAlignment::Center);
        label->setFont(ui::Font::system(11));
        label->setText(item.name);
        scroll_View->addSubview(label);
        ++i;
    }
}

// Turns the tag back into the index in kPanelItems and starts that entry's action. Tags outside
// the table do nothing.
void TeamInfoViewController::nameButtonAction(ui::Button& button)
{
    switch (button.tag() - kPanelFirstTag) {
    case 0:
        showMeetingInvitation();
        break;
    case 1:
        showMailViewController();
        break;
    case 2:
        showMessageComposeViewController();
        break;
    case 3:
        showSendSMSViewController();
        break;
    case 4:
        showImageViewController();
        break;
    case 5:
        showCameraController();
        break;
    default:
        break;
    }
}

// Puts a fresh tap recognizer on the table, so that a tap on the chat closes the keyboard or the
// panel. The old one goes first: keyboard and panel can follow each other without a tap between,
// and recognizerAction removes just the one held in tRecognizer, so a second would stay on the
// table.
void TeamInfoViewController::renewTapRecognizer()
{
    if (!tableV)
        return;
    if (tRecognizer)
        tableV->removeGestureRecognizer(tRecognizer.get());
    auto tap = std::make_shared<ui::TapGestureRecognizer>();
    tap->setNumberOfTapsRequired(1);
    tap->addTarget(this, [this](ui::GestureRecognizer&) { recognizerAction(); });
    tableV->addGestureRecognizer(tap);
    tRecognizer = std::move(tap);
}

void TeamInfoViewController::keyboardWillShow(const platform::Notification& notification)
{
    if (!containerView || !tableV)
        return;
    // Keyboard and panel share the same space, so the panel goes before the bar is placed on top
    // of the keyboard.
    if (scroll_View)
        scroll_View->setHidden(true);
    const KeyboardMove move = keyboardMoveOf(notification);
    const double v = view()->bounds().height();
    // Measured, not taken from kBarHeight, because several lines of text make the bar taller. In a
    // view 460 high, a keyboard of 216 and a bar of 40 put the bar at 204.
    const double b = containerView->frame().height();
    beginKeyboardAnimation(move);
    setY(*containerView, v - (move.height + b));
    setHeight(*tableV, screenHeight() - kStatusBar - kTitleBar - move.height - kBarHeight);
    ui::Animation::commit();
    // Keeps the newest message in sight above the raised bar. An empty chat has no last row, and
    // the index would be -1.
    if (!chatArray.empty())
        tableV->scrollToRowAtIndexPath({ 0, static_cast<int>(chatArray.size()) - 1 },
                                       ui::TableViewScrollPosition::Bottom, true);
    renewTapRecognizer();
}

void TeamInfoViewController::keyboardWillHide(const platform::Notification& notification)
{
    if (!containerView || !tableV)
        return;
    // The panel has taken the keyboard's place: the bar stays on it.
    if (scroll_View && !scroll_View->isHidden())
        return;
    // Reached when the keyboard leaves with no panel behind it: the bar returns to the bottom and
    // the table gets its full height back, in step with the keyboard.
    const KeyboardMove move = keyboardMoveOf(notification);
    beginKeyboardAnimation(move);
    setY(*containerView, view()->bounds().height() - containerView->frame().height());
    setHeight(*tableV, screenHeight() - kTitleBar - kStatusBar - kBarHeight);
    ui::Animation::commit();
}

// Opens the panel, whether the keyboard is up or not: raises the bar by the panel's height,
// shortens the table by the same amount and scrolls to the last message.
void TeamInfoViewController::functionViewWillShow()
{
    if (!containerView || !tableV || !scroll_View)
        return;
    setY(*containerView, view()->bounds().height() - (containerView->frame().height() + kPanelHeight));
    // Must come before the text view gives up the keyboard. That triggers keyboardWillHide, which
    // leaves the bar alone only if it finds the panel visible; the other way round, the bar would
    // drop to the bottom behind the panel.
    scroll_View->setHidden(false);
    if (textView)
        textView->resignFirstResponder();
    setHeight(*tableV, screenHeight() - kTitleBar - kStatusBar - kBarHeight - kPanelHeight);
    if (!chatArray.empty())
        tableV->scrollToRowAtIndexPath({ 0, static_cast<int>(chatArray.size()) - 1 },
                                       ui::TableViewScrollPosition::Bottom, true);
    renewTapRecognizer();
}

// The counterpart of functionViewWillShow, done at once without animation. It does not touch the
// keyboard or the recognizer; recognizerAction sees to those.
void TeamInfoViewController::functionViewWillHide()
{
    if (!containerView || !tableV || !scroll_View)
        return;
    scroll_View->setHidden(true);
    setY(*containerView, view()->bounds().height() - containerView->frame().height());
    setHeight(*tableV, screenHeight() - kTitleBar - kStatusBar - kBarHeight);
}

void TeamInfoViewController::recognizerAction()
{
    // The panel is hidden first, so that the keyboardWillHide caused by the next step does not
    // take it for open and return early. With neither open, the frames are simply set to their
    // resting values again.
    functionViewWillHide();
    if (textView)
        textView->resignFirstResponder();
    if (tableV && tRecognizer)
        tableV->removeGestureRecognizer(tRecognizer.get());
    // The table has no recognizer of ours until the keyboard or the panel opens again and
    // renewTapRecognizer adds one.
    tRecognizer.reset();
}

// Switches between panel and keyboard. A hidden panel is opened, replacing the keyboard if that is
// up; an open one gives way to the keyboard, and keyboardWillShow then moves the bar.
void TeamInfoViewController::plusButtonAction()
{
    if (!scroll_View)
        return;
    if (scroll_View->isHidden()) {
        functionViewWillShow();
        return;
    }
    scroll_View->setHidden(true);
    if (textView)
        textView->becomeFirstResponder();
}

void TeamInfoViewController::growingTextViewWillChangeHeight(ui::GrowingTextView& grower, double height)
{
    if (!containerView)
        return;
    // Called while the text view still has its old height, so the difference is negative when it
    // grows. From 34 to 52 it is -18: the bar becomes 18 taller and its top moves up by 18, which
    // keeps the lower edge in place on the keyboard or panel.
    const double d = grower.frame().height() - height;
    ui::Rect frame = containerView->frame();
    frame.size.height -= d;
    frame.origin.y += d;
    containerView->setFrame(frame);
}

// Screens of the team.

namespace {

// One registry for all chat screens. Being a local static it is created on first use, so a factory
// can be registered during program start without depending on initialisation order.
std::map<std::string, TeamInfoViewController::TeamScreenFactory>& teamScreenFactories()
{
    static std::map<std::string, TeamInfoViewController::TeamScreenFactory> factories;
    return factories;
}

// Builds a screen by its class name, so that this code need not include that class. An
// unregistered name is logged and gives null, which the callers must check.
std::shared_ptr<ui::ViewController> teamScreen(const char* className, const std::string& groupId,
                                               const std::string& groupName)
{
    const auto found = teamScreenFactories().find(className);
    if (found == teamScreenFactories().end() || !found->second) {
        NSLOGEX("%s is not available", className);
        return nullptr;
    }
    return found->second(groupId, groupName);
}

} // namespace

// A later registration under the same name replaces the earlier one, and an empty factory removes
// it.
void TeamInfoViewController::setTeamScreenFactory(const std::string& className, TeamScreenFactory factory)
{
    if (factory)
        teamScreenFactories()[className] = std::move(factory);
    else
        teamScreenFactories().erase(className);
}

void TeamInfoViewController::showMeetingInvitation()
{
    auto screen = MeetInvitedViewController::initWithGroupIDGroupName(group_id, group_name);
    // The invitation gets a navigation controller of its own, because it is presented modally and
    // not pushed on the chat's stack.
    auto navigation = std::make_shared<ui::NavigationController>(screen);
    navigation->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
    presentViewController(navigation, true);
}

void TeamInfoViewController::showSendSMSViewController()
{
    auto screen = SendSMSViewController::initWithGroup_idGroup_name(group_id, group_name);
    auto navigation = std::make_shared<ui::NavigationController>(screen);
    navigation->setModalTransitionStyle(ui::ModalTransitionStyle::FlipHorizontal);
    presentViewController(navigation, true);
}

void TeamInfoViewController::showProjectMembers()
{
    auto screen = teamScreen(kProjectMembersScreen, group_id, group_name);
    // Pushing needs both a registered screen and a navigation controller around the chat. If
    // either is missing, the tap has no visible effect.
    if (screen && navigationController())
        navigationController()->pushViewController(screen, true);
}

void TeamInfoViewController::showTeamManageViewController()
{
    auto screen = teamScreen(kTeamManageScreen, group_id, group_name);
    if (screen && navigationController())
        navigationController()->pushViewController(screen, true);
}

// Group mail.

std::string TeamInfoViewController::mailtoAddress(const std::vector<std::string>& addresses)
{
    // Each address is encoded by itself, so that one holding "?", "&" or ","
    // stays one recipient and adds no header.
    // Appended in place: GCC 12 warns falsely (-Wrestrict) about "…" + text.
    std::string joined = "mailto:";
    // Remembers the bare prefix's length, so a comma is added only once a recipient is in. With an
    // empty first entry and two filled ones, the result has a single comma between the two and
    // none after the prefix.
    const std::size_t first = joined.size();
    for (const std::string& address : addresses) {
        if (address.empty())
            continue;
        if (joined.size() > first)
            joined += ',';
        joined += platform::text::percentEncode(address);
    }
    return joined;
}

// Writes to each member of the team, the user included. The built-in composer is used if the
// device has a mail account; otherwise the user is asked whether to go to the mail application. A
// member without a mail address adds an empty string, which mailtoAddress skips.
void TeamInfoViewController::showMailViewController()
{
    std::vector<std::string> addresses;
    for (const auto& member : Store::selectMembersWithGroup_id(group_id))
        addresses.push_back(userInfoText(member, "email"));

    if (ui::MailComposeViewController::canSendMail()) {
        auto composer = ui::MailComposeViewController::compose(addresses, "", "", this);
        mailViewController = composer;
        presentViewController(composer, true);
        return;
    }
    // The alert may be answered after the chat has closed, so its handler holds the screen weakly
    // and does nothing once it is gone. The addresses are captured by value for the same reason.
    // Only index 0 goes on to the mail application.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto alert = std::make_shared<BlockAlertView>(localized("CVNote"), kNoMailMessage, localized("CVOK"),
                                                  std::vector<std::string> { localized("CVCancel") });
    alert->showWithOperation([weak, addresses](long index) {
        auto screen = std::dynamic_pointer_cast<TeamInfoViewController>(weak.lock());
        if (screen && index == 0)
            screen->launchMailAppOnDevice(addresses);
    });
}

void TeamInfoViewController::launchMailAppOnDevice(const std::vector<std::string>& addresses)
{
    ui::Application::shared().openURL(mailtoAddress(addresses));
}

void TeamInfoViewController::mailComposeControllerDidFinishWithResult(ui::MailComposeViewController& controller,
                                                                      platform::MessageComposeResult)
{
    // Closes the composer whatever the outcome and shows no toast, unlike the SMS counterpart
    // below.
    controller.dismissViewControllerAnimated(true);
}

// Device SMS.

void TeamInfoViewController::showMessageComposeViewController()
{
    // Unlike the group mail, the message skips the user's own row, and also members without a main
    // phone number.
    const std::string self = Utility::getUserID();
    std::vector<std::string> recipients;
    for (const auto& member : Store::selectMembersWithGroup_id(group_id)) {
        const std::string phone = userInfoText(member, "main_phone");
        if (userInfoText(member, "member_id") == self || phone.empty())
            continue;
        recipients.push_back(phone);
    }
    // Checked before the device's abilities, so a team with nobody to write to gets this short
    // notice and not the SIM card alert.
    if (recipients.empty()) {
        teamcontrols::topToast(kNoRecipientText, 1.5);
        return;
    }

    // The number only completes an sms URL for asking the system whether it can handle one;
    // nothing is sent to it. A value in the user defaults takes precedence over the built-in
    // number.
    std::string probe = platform::UserDefaults::standard().stringForKey(kSmsProbeNumberKey);
    if (probe.empty())
        probe = kDefaultSmsProbeNumber;
    // The system is asked only on an iPhone; on other devices the first test already settles it.
    const bool able = Utility::isIphoneMachine() && ui::Application::shared().canOpenURL("sms://" + probe);
    if (!able) {
        auto alert = ui::AlertView::initWithTitle(localized("CVNote"), localized("CVNotFindSIMCard"), this,
                                                  localized("CVOK"));
        alert->show();
        return;
    }
    auto composer = ui::MessageComposeViewController::compose(recipients, "", this);
    // The composer is presented from the key window's root controller where there is one, and from
    // this screen otherwise. The result comes back here in both cases, as this screen is the
    // delegate.
    ui::ViewController* root = nullptr;
    if (ui::Window* window = ui::Application::shared().keyWindow())
        root = ui::ViewController::rootViewController(*window);
    (root ? root : this)->presentViewController(composer, true);
}

void TeamInfoViewController::messageComposeViewControllerDidFinishWithResult(
    ui::MessageComposeViewController& controller, platform::MessageComposeResult result)
{
    // The composer is closed first for each result, then the outcome is shown as a toast. Saved
    // closes it silently.
    controller.dismissViewControllerAnimated(true);
    switch (result) {
    case platform::MessageComposeResult::Cancelled:
        teamcontrols::topToast("已取消发送", 2);
        break;
    case platform::MessageComposeResult::Sent:
        teamcontrols::topToast("发送成功", 2);
        break;
    case platform::MessageComposeResult::Failed:
        teamcontrols::topToast("发送失败", 2);
        break;
    case platform::MessageComposeResult::Saved:
        break;
    }
}
