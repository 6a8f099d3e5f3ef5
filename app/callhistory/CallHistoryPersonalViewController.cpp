/*
 * Shows one logged call as a grouped table: a header with name, number, time and duration, rows of
 * contact data, and for a colleague the superiors and direct reports. The creator obtains the
 * screen from init, which subscribes to detail answers, and calls setModule before sending the
 * request. Two request numbers tell the card's own detail from that of a tapped relation, and an
 * overlay on the window covers the wait. Rows are derived from the person, the identity and the
 * detail, and the table is reloaded after an answer. Taps lead on to call, text, mail, another
 * card, the address book, reporting or the blacklist.
 */
#include "app/callhistory/CallHistoryPersonalViewController.h"

#include "app/shell/SkinManager.h"
#include "app/callhistory/BlackListDataHandle.h"
#include "app/callhistory/BlackListViewController.h"
#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactShowTableViewCell.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/ReportViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <optional>

namespace {

using Screen = CallHistoryPersonalViewController;

constexpr const char* kTitle = "通话详情";
// Each identifier stands for one cell layout. A dequeued cell is expected to hold the tagged
// subviews built under its identifier, so two layouts must not share one.
constexpr const char* kInfoCell = "CallHistoryCell";
constexpr const char* kTitleCell = "CallHistoryCellOwnTitle";
constexpr const char* kPersonCell = "CallHistoryCellOwnNoTitle";
// The one work state that shows no badge. It is compared as exact text with what the detail
// carries.
constexpr const char* kNormalWorkState = "正常上班";
constexpr double kToastSeconds = 2;
constexpr double kNotFoundSeconds = 1.5;
// Left edge of the value column. The measured width in valueSize is cut to fit between this edge
// and the right side of the row, so change both together.
constexpr double kValueX = 100;
constexpr double kMaxValueHeight = 2000;

// One set of hooks for the whole process, shared by every instance of the screen and built on
// first use. The three functions below test each hook by itself, so an area may fill in just some
// of them.
Screen::ContactArea& detailArea()
{
    static Screen::ContactArea area;
    return area;
}

void hideTabBar()
{
    if (detailArea().hideRealTabBar)
        detailArea().hideRealTabBar();
    else
        ContactRootViewController::shareController()->hideRealTabBar();
}

void showTabBar()
{
    if (detailArea().showRealTabBar)
        detailArea().showRealTabBar();
    else
        ContactRootViewController::shareController()->showRealTabBar();
}

void selectTab(int index)
{
    if (detailArea().selectItemIndex)
        detailArea().selectItemIndex(index);
    else
        ContactRootViewController::shareController()->selectItemIndex(index);
}

std::string localizedText(const std::string& key)
{
    return platform::Bundle::localizedString(key);
}

// An absent text and an empty one count the same, so neither gives a row or an address book field.
bool present(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

// Gives an empty text for an entry that is not a string, so an odd entry leaves a blank in the row
// and does not stop the list.
std::string textIn(const platform::Value& entry, const char* key)
{
    const platform::Value& value = entry[key];
    return value.isString() ? value.string() : std::string();
}

CallHistoryCellData row(std::string label, std::string value, int model)
{
    CallHistoryCellData data;
    data.label = std::move(label);
    data.value = std::move(value);
    data.model = model;
    return data;
}

double screenWidth()
{
    return ui::Screen::main().bounds().width();
}

// Used both for the row height and for the value label's frame. The two must agree, or wrapped
// text would be cut off or leave a gap. The width leaves 100 on the left for the label and 30 on
// the right: on a screen 320 wide the text wraps at 190.
ui::Size valueSize(const std::string& value)
{
    return gfx::TextLayout::measure(value, ui::Font::system(16), { screenWidth() - 130, kMaxValueHeight });
}

// Null while the application has no delegate or the delegate no window; the caller has to check.
ui::Window* appWindow()
{
    auto* delegate = ui::Application::shared().delegate();
    return delegate ? delegate->window().get() : nullptr;
}

ContactOffer::Texts offerTexts()
{
    ContactOffer::Texts texts;
    texts.cannotCall = "没有插入SIM卡";
    texts.cannotText = "当前设备不支持拨号或号码有误";
    texts.textCancelled = "取消操作";
    return texts;
}

// Null nodes are dropped here, so row counts and indexes go by the people kept and not by the
// length of the answer. An absent list gives no rows.
std::vector<CallHistoryCellData> relationRows(const std::optional<ContactEntityList>& nodes, int model)
{
    std::vector<CallHistoryCellData> rows;
    for (const auto& node : nodes.value_or(ContactEntityList {})) {
        if (!node)
            continue;
        CallHistoryCellData data;
        data.model = model;
        data.cellDatasource = node;
        rows.push_back(std::move(data));
    }
    return rows;
}

// The dictionary describes a person, so its text goes through the mask before it reaches the log.
void logUserInfo(const char* what, const platform::Dictionary& info)
{
    RAVO_LOG_DEBUG_FILE_ONLY("%s = %s", what, logic::maskSecrets(platform::describe(platform::Value(info))).c_str());
}

} // namespace

// Replaces all three hooks at once; a hook left empty falls back to the shared root controller.
void CallHistoryPersonalViewController::setContactArea(ContactArea area)
{
    detailArea() = std::move(area);
}

// The overlay hangs on the window and not on this screen's view, so it would stay visible after
// the screen is gone. The sheet and the card's navigation were both given this screen as a plain
// pointer, so they are released along with it.
CallHistoryPersonalViewController::~CallHistoryPersonalViewController()
{
    if (m_waitingView)
        m_waitingView->removeFromSuperview();
    AddPersonCard::release(m_addSheet.get(), this, m_myNav.get());
}

// Create the screen through here: one made directly would not be subscribed and would never see an
// answer. The handler holds a weak pointer, so the subscription does not keep the screen alive,
// and an answer that comes after its end is ignored.
std::shared_ptr<CallHistoryPersonalViewController> CallHistoryPersonalViewController::init()
{
    auto screen = std::make_shared<CallHistoryPersonalViewController>();
    std::weak_ptr<CallHistoryPersonalViewController> weak = screen;
    platform::NotificationCenter::defaultCenter().addObserver(screen.get(), ContactsAdapter::kPersonDetailNotification,
        [weak](const platform::Notification& notification) {
            if (auto self = weak.lock())
                self->receiveContactsPersonDetail(notification);
        });
    return screen;
}

// Call before the view loads, because viewDidLoad builds the rows from the identity set here. Only
// a colleague has a detail to wait for, so for the other identities `asked` is ignored and no
// overlay appears.
void CallHistoryPersonalViewController::setModule(int identity, std::uint64_t asked)
{
    m_choseAddressModel = identity;
    if (identity == Colleague) {
        // Before the creator sends: a cached answer is posted during the call.
        m_ownRequest = asked;
        showWatingView();
    }
}

// Works from its arguments alone, so it can run again whenever one of them changes. Company,
// department and job come first for every identity and are left out when empty; the identity then
// decides where numbers and mail come from.
std::vector<CallHistoryCellData> CallHistoryPersonalViewController::informationRows(
    const callHistoryPersonInfor* person, int identity, const ContactPersonEntity* detail)
{
    std::vector<CallHistoryCellData> rows;
    if (person) {
        if (present(person->organization))
            rows.push_back(row(kCompanyLabel, *person->organization, CallHistoryCellData::Plain));
        if (present(person->department))
            rows.push_back(row(kDepartmentLabel, *person->department, CallHistoryCellData::Plain));
        if (present(person->job))
            rows.push_back(row(kJobLabel, *person->job, CallHistoryCellData::Plain));
    }
    if (identity == Colleague) {
        // Until the answer arrives, a colleague shows just the rows taken from the person.
        if (!detail)
            return rows;
        // Pointers to the optional lists, so the lists are not copied into the table. Its order is
        // the order on screen: personal, business, then other numbers. Two personal numbers and
        // one business number give three rows, the first two with the same label.
        const std::pair<const char*, const std::optional<ContactPersonEntity::PhoneList>*> lists[] = {
            { kPersonalPhoneLabel, &detail->personal_phones() },
            { kBusinessPhoneLabel, &detail->business_phones() },
            { kOtherPhoneLabel, &detail->matched_phones() },
        };
        for (const auto& [label, list] : lists)
            for (const std::string& number : list->value_or(ContactPersonEntity::PhoneList {}))
                rows.push_back(row(label, number, CallHistoryCellData::Phone));
        if (present(detail->mail()))
            rows.push_back(row(kMailLabel, *detail->mail(), CallHistoryCellData::Email));
    } else if (identity == PhoneContact) {
        if (!person)
            return rows;
        // A phone contact brings its own labels, one per entry: an entry with label "home" becomes
        // the row label "home:".
        for (const platform::Value& entry : person->personal_phones.value_or(platform::Array {}))
            rows.push_back(row(textIn(entry, "label") + ":", textIn(entry, "value"), CallHistoryCellData::Phone));
        for (const platform::Value& entry : person->emails.value_or(platform::Array {}))
            rows.push_back(
                row(textIn(entry, "emailLabel") + ":", textIn(entry, "emailContent"), CallHistoryCellData::Email));
    } else {
        // An unidentified caller gets one row with the number that called. It is added even when
        // the number is empty.
        rows.push_back(row(kMobileLabel, person ? person->callinPhoneNum.value_or("") : std::string(),
            CallHistoryCellData::Phone));
    }
    return rows;
}

std::string CallHistoryPersonalViewController::mailtoAddress(const std::string& address)
{
    return ContactOffer::mailtoAddress(address);
}

// ---------------------------------------------------------------------------
// Lifecycle

void CallHistoryPersonalViewController::loadView()
{
    RootViewController::loadView();
    const ui::Rect screen = ui::Screen::main().bounds();
    m_personalTable = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight - ui::Screen::kStatusBarHeight),
        ui::TableViewStyle::Grouped);
    m_personalTable->setDataSource(this);
    m_personalTable->setDelegate(this);
    m_personalTable->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_personalTable->setBackgroundColor(ui::Color::clear());
    m_personalTable->setBackgroundView(nullptr);
    view()->addSubview(m_personalTable);
}

void CallHistoryPersonalViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    navigationLeftButton->setHidden(false);
    setNavigationTitle(kTitle);
    // Also picks up a detail that was answered before the view loaded, since takeOwnDetail leaves
    // the rows alone in that case.
    initDataSoucrForTable();
}

// addToBlackList sets the flag when it switches to the blacklist tab, and the next appearance of
// this screen consumes it. It is cleared before the pop, so a card opened later is not closed by
// the same flag. The pop is not animated, so the user does not see the old card slide away.
void CallHistoryPersonalViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    hideTabBar();
    // Back from the blacklist tab after blocking: land on the call list.
    if (BlackListViewController::getFromCallHistory()) {
        BlackListViewController::setFromCallHistory(false);
        if (ui::NavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(false);
    }
}

// The overlay lies on the window and would otherwise cover the next screen. Removing it also
// forgets the pending relation request, so a late answer cannot push a card from a screen that is
// no longer in front.
void CallHistoryPersonalViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    removeWaitingView();
}

void CallHistoryPersonalViewController::leftBtnClick(ui::Button* sender)
{
    removeWaitingView();
    RootViewController::leftBtnClick(sender);
}

// The name from the detail wins over the one from the call log. Without the flag, a detail
// answered before the view loaded would have its name overwritten here.
void CallHistoryPersonalViewController::initDataSoucrForTable()
{
    m_datasource = informationRows(m_aPerson.get(), m_choseAddressModel, m_detail.get());
    if (!m_headerNameFromDetail)
        m_headerName = m_aPerson ? m_aPerson->name.value_or("") : std::string();
}

// ---------------------------------------------------------------------------
// Answers

void CallHistoryPersonalViewController::receiveContactsPersonDetail(const platform::Notification& notification)
{
    // Answers reach every screen: take only the ones this screen asked for.
    const auto answered = ContactsAdapter::answeredRequest(notification.userInfo);
    // Zero also means "nothing pending" in m_ownRequest. Without this test an answer with no
    // number would match an idle screen and be taken as its own.
    if (answered == 0)
        return;
    // A relation's answer counts only while the overlay is up. Once the user has left or gone
    // back, the overlay is gone and the answer is dropped.
    if (answered == m_relationRequest && m_waitingView) {
        receiveContactsInfo(notification);
        return;
    }
    if (answered != m_ownRequest)
        return;
    // Cleared before the answer is handled, so each request is taken once and a second
    // notification with the same number is ignored.
    m_ownRequest = 0;
    takeOwnDetail(notification);
}

// Takes over the colleague's detail or, on failure, shows a message and keeps the rows as they
// are. Both codes must be "0" for success: the first tells whether the exchange worked, the second
// whether the request was granted.
void CallHistoryPersonalViewController::takeOwnDetail(const platform::Notification& notification)
{
    const auto& info = notification.userInfo;
    removeWaitingView();
    logUserInfo("personDetail", info);
    const auto transport = userInfoString(info, "PersonDetailErrorCode");
    const auto result = userInfoString(info, "RequstResultCode");
    if (transport != std::string("0") || result != std::string("0")) {
        // A refusal carries an empty detail too: keep what the card shows.
        std::string message = userInfoText(info, "strErrorMsg");
        // The result's description is used only when the exchange itself worked. With codes "0"
        // and "5" the user sees RequstResultDesc if it is not empty, else strErrorMsg; with "7" as
        // the first code it is strErrorMsg in any case.
        if (transport == std::string("0")) {
            const std::string description = userInfoText(info, "RequstResultDesc");
            if (!description.empty())
                message = description;
        }
        ui::Toast::show(message, ui::ToastPosition::Top, 70, kToastSeconds);
        // An empty state hides the badge in the header, so a failed query leaves no work state on
        // show.
        m_workState.clear();
        if (m_personalTable)
            m_personalTable->reloadData();
        return;
    }
    auto detail = userInfoObject<ContactPersonEntity>(info, "dataDetail");
    if (detail) {
        m_detail = detail;
        // Job and department from the directory replace those of the person, even when the
        // directory has none; the rows then drop out, as informationRows skips empty texts. The
        // company stays as it was.
        if (m_aPerson) {
            m_aPerson->job = detail->station();
            m_aPerson->department = detail->department();
        }
        m_headerName = detail->name().value_or("");
        m_headerNameFromDetail = true;
        const std::string state = detail->work_state().value_or("");
        // The badge marks exceptions: the normal state is turned into an empty text, any other is
        // shown as it came.
        m_workState = state == kNormalWorkState ? std::string() : state;
        // Before the view is loaded there is nothing to refresh; viewDidLoad builds the rows from
        // the detail stored above.
        if (isViewLoaded())
            m_datasource = informationRows(m_aPerson.get(), m_choseAddressModel, m_detail.get());
        // An absent or empty list leaves the current one in place, so these two lists are set but
        // never emptied here.
        if (detail->manager() && !detail->manager()->empty())
            m_managerSource = relationRows(detail->manager(), CallHistoryCellData::Superior);
        if (detail->direct_reports() && !detail->direct_reports()->empty())
            m_coWorkSource = relationRows(detail->direct_reports(), CallHistoryCellData::Subordinate);
    }
    if (m_personalTable)
        m_personalTable->reloadData();
}

// Opens the card of the superior or subordinate that was tapped. The number is cleared and the
// overlay removed before the result is looked at, so success and failure both give the screen back
// to the user.
void CallHistoryPersonalViewController::receiveContactsInfo(const platform::Notification& notification)
{
    if (!m_waitingView || m_relationRequest == 0)
        return;
    m_relationRequest = 0;
    removeWaitingView();
    const auto& info = notification.userInfo;
    logUserInfo("relationDetail", info);
    if (userInfoString(info, "PersonDetailErrorCode") == std::string("0")
        && userInfoString(info, "RequstResultCode") == std::string("0")) {
        // A successful answer without a detail object opens nothing and shows no message.
        auto entity = userInfoObject<ContactPersonEntity>(info, "dataDetail");
        if (!entity)
            return;
        // The next screen takes a directory node, so one is built from the detail. The detail
        // itself is attached as well, so that screen gets the full answer along with the node.
        auto node = std::make_shared<ContactEntityData>();
        node->setContact_id(entity->contact_id());
        node->setType(ContactEntityData::Person);
        node->reloadByContactPersonEntity(*entity);
        node->setDetail(entity);
        RAVO_LOG_DEBUG_FILE_ONLY("entity = %s, %s", logic::maskSecrets(node->name().value_or("")).c_str(),
            logic::maskSecrets(node->main_number().value_or("")).c_str());
        auto next = ContactPersonDetailViewController::init();
        next->setD_contactEntityData(node);
        if (ui::NavigationController* navigation = navigationController())
            navigation->pushViewController(next, true);
        return;
    }
    ui::Toast::show(kNotFoundText, ui::ToastPosition::Top, 70, kNotFoundSeconds);
}

// Covers the window below the navigation bar, so the back button stays in reach during the wait.
// The member is set even when there is no window, because a non-null overlay is also the sign that
// a relation's answer is still wanted.
void CallHistoryPersonalViewController::showWatingView()
{
    if (m_waitingView)
        return;
    ui::Window* window = appWindow();
    const ui::Rect screen = ui::Screen::main().bounds();
    auto overlay = LoadingView::initWithFrame({ 0, kBarHeight, screen.width(), screen.height() - kBarHeight });
    m_waitingView = overlay;
    if (window)
        window->addSubview(overlay);
}

// Ends the wait for a relation too, by forgetting its number. m_ownRequest is left alone: the
// card's own detail is still taken if it comes after the overlay has gone.
void CallHistoryPersonalViewController::removeWaitingView()
{
    if (!m_waitingView)
        return;
    m_waitingView->removeFromSuperview();
    m_waitingView.reset();
    m_relationRequest = 0;
}

// ---------------------------------------------------------------------------
// Table

const std::vector<CallHistoryCellData>* CallHistoryPersonalViewController::relations(int section) const
{
    if (section == Superiors)
        return &m_managerSource;
    if (section == Subordinates)
        return &m_coWorkSource;
    return nullptr;
}

// The section of direct reports exists only when there are some. The superiors' section stays even
// without rows, because its header carries the add, report and blacklist buttons.
int CallHistoryPersonalViewController::numberOfSectionsInTableView(ui::TableView&)
{
    return m_coWorkSource.empty() ? 2 : 3;
}

int CallHistoryPersonalViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    if (section == Information)
        return int(m_datasource.size());
    // A filled list has one extra row for its title: two superiors make three rows, row 0 the
    // title and rows 1 and 2 the entries 0 and 1. That is why the other table methods subtract 1
    // from the row. An empty list shows no title either.
    const auto* list = relations(section);
    return list && !list->empty() ? int(list->size()) + 1 : 0;
}

double CallHistoryPersonalViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    // The value starts 10 below the top of the row, and the 20 leaves the same space under it.
    // Indexing with at() throws when the table asks for a row that is gone, so reload the table
    // after changing the rows.
    if (path.section == Information)
        return valueSize(m_datasource.at(std::size_t(path.row)).value.value_or("")).height + 20;
    if (path.row == 0)
        return kTitleRowHeight;
    return ContactShowTableViewCell::returnCellHight(relations(path.section)->at(std::size_t(path.row - 1)).cellDatasource);
}

double CallHistoryPersonalViewController::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    if (section == Information)
        return kInformationHeaderHeight;
    // Sized to the buttons that buttonHeader shows. A phone contact has none; a colleague has the
    // add button, 51 high; an unknown number has a second row from 60 to 99.
    if (section == Superiors)
        return m_choseAddressModel == PhoneContact ? 0 : m_choseAddressModel == Colleague ? 60 : 100;
    return 0;
}

std::shared_ptr<ui::View> CallHistoryPersonalViewController::tableViewViewForHeaderInSection(
    ui::TableView& table, int section)
{
    if (section == Information)
        return informationHeader(table.frame().width());
    if (section == Superiors)
        return buttonHeader(table.frame().width());
    return std::make_shared<ui::View>();
}

// Built afresh on each call from the current members, so a reload is enough to show a new name,
// work state or number.
std::shared_ptr<ui::View> CallHistoryPersonalViewController::informationHeader(double width) const
{
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, kInformationHeaderHeight));
    header->setBackgroundColor(ui::Color::clear());
    const ui::Font nameFont = ui::Font::system(19);
    // The name gets at most 130, so that badge and name share the line. A name measuring 80 puts
    // the badge at 100, 10 behind its end; a long one is held at 130 and the badge sits at 140.
    const double nameWidth = std::min(130.0, gfx::TextLayout::measure(m_headerName, nameFont, { 130, 20 }).width);
    auto name = std::make_shared<ui::Label>(ui::Rect(10, 15, nameWidth, 20));
    name->setFont(nameFont);
    name->setText(m_headerName);
    name->setBackgroundColor(ui::Color::clear());
    // Goes by the person from the call log and not by the name shown, so only a caller marked as
    // unknown there is red.
    if (m_aPerson && m_aPerson->name == std::string(kUnknownName))
        name->setTextColor(ui::Color::red());
    header->addSubview(name);

    const double badgeX = nameWidth >= 130 ? 140 : 10 + nameWidth + 10;
    auto badge = std::make_shared<ui::ImageView>(ui::Rect(badgeX, 15, 35, 20));
    if (auto image = SkinManager::getImageWithName("travel_label.png"))
        badge->setImage(image->stretchable(15, 15));
    auto state = std::make_shared<ui::Label>(ui::Rect(8, 4, 25, 10));
    state->setFont(ui::Font::boldSystem(11));
    state->setTextColor(ui::Color::white());
    state->setBackgroundColor(ui::Color::clear());
    state->setText(m_workState);
    badge->addSubview(state);
    // The badge is always built and only hidden, as its text may be empty for a normal state or
    // before the answer.
    badge->setHidden(m_workState.empty());
    header->addSubview(badge);

    const std::string number = m_aPerson ? m_aPerson->callinPhoneNum.value_or("") : std::string();
    const ui::Font numberFont = ui::Font::system(17);
    const double numberWidth = gfx::TextLayout::measure(number, numberFont, { width - 60, 20 }).width;
    auto telephone = std::make_shared<ui::Label>(ui::Rect(10, 40, numberWidth, 20));
    telephone->setFont(numberFont);
    telephone->setTextColor(ui::Color::fromWhite(0.4));
    telephone->setBackgroundColor(ui::Color::clear());
    telephone->setText(number);
    header->addSubview(telephone);
    // Placed 15 behind the measured number: a number 100 wide puts the icon at 125.
    auto status = std::make_shared<ui::ImageView>(ui::Rect(10 + numberWidth + 15, 41, 18, 18));
    if (!m_statusImgString.empty())
        status->setImage(SkinManager::getImageWithName(m_statusImgString));
    header->addSubview(status);

    const ui::Font lineFont = ui::Font::boldSystem(14);
    const auto thirdLine = [&](ui::Rect frame, std::string text) {
        auto label = std::make_shared<ui::Label>(frame);
        label->setFont(lineFont);
        label->setTextColor(ui::Color::gray());
        label->setBackgroundColor(ui::Color::clear());
        label->setText(std::move(text));
        header->addSubview(label);
    };
    thirdLine({ 10, 61, 120, 20 }, m_aPerson ? m_aPerson->time.value_or("") : std::string());
    thirdLine({ width - 132, 61, 120, 20 }, "通话时长:");
    thirdLine({ width - 70, 61, 80, 20 }, m_aPerson ? m_aPerson->duration.value_or("") : std::string());
    return header;
}

std::shared_ptr<ui::View> CallHistoryPersonalViewController::buttonHeader(double width)
{
    auto header = std::make_shared<ui::View>(ui::Rect(0, 0, width, 100));
    header->setBackgroundColor(ui::Color::clear());
    // The button handlers outlive this call, so they hold copies of the weak pointer and the
    // method pointer. A tap after the screen is gone finds nothing to call.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    const auto button = [&](ui::Rect frame, const char* image, const char* pressed, int tag,
                            void (CallHistoryPersonalViewController::*action)()) {
        auto made = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        made->setImage(SkinManager::getImageWithName(image), ui::Normal);
        made->setImage(SkinManager::getImageWithName(pressed), ui::Highlighted);
        made->setTag(tag);
        made->addTarget(this, ui::TouchUpInside, [weak, action](ui::Control&, ui::ControlEvent) {
            if (auto self = std::dynamic_pointer_cast<CallHistoryPersonalViewController>(weak.lock()))
                ((*self).*action)();
        });
        header->addSubview(made);
        return made;
    };
    auto add = button({ (width - 302) / 2, 0, 302, 51 }, "adress_add_button.png", "adress_add_button_down.png",
        kAddButtonTag, &CallHistoryPersonalViewController::isAllPersonMessage);
    // A phone contact is already in the address book, so there is nothing to add. Reporting and
    // blocking are offered only for numbers that could not be identified.
    add->setHidden(m_choseAddressModel == PhoneContact);
    if (m_choseAddressModel == Unknown) {
        button({ 5, 60, 146, 39 }, "report_button.png", "report_button_down.png", kReportButtonTag,
            &CallHistoryPersonalViewController::reportAction);
        button({ width - 152, 60, 146, 39 }, "blacklist_button.png", "blacklist_button_down.png", kBlacklistButtonTag,
            &CallHistoryPersonalViewController::addToBlackList);
    }
    return header;
}

// The title strip over a group of relations, drawn as the top of a rounded box. The box rounds all
// four corners, so the filler and the bottom line are laid over its lower edge; they must be added
// after the box.
std::shared_ptr<ui::View> CallHistoryPersonalViewController::relationshipViewWithManager(bool manager) const
{
    const double width = screenWidth() - 18;
    const ui::Color fill = ui::Color::fromRGB255(233, 233, 233);
    auto strip = std::make_shared<ui::View>(ui::Rect(0, 0, width, 30));
    strip->setBackgroundColor(ui::Color::clear());
    auto box = std::make_shared<ui::View>(ui::Rect(0, 0, width, 30));
    box->setBackgroundColor(fill);
    box->setCornerRadius(10);
    box->setBorderWidth(1);
    box->setBorderColor(ui::Color::fromWhite(0.6));
    strip->addSubview(box);
    // Squares off the lower corners.
    auto filler = std::make_shared<ui::View>(ui::Rect(1, 19, width - 2, 10));
    filler->setBackgroundColor(fill);
    strip->addSubview(filler);
    auto line = std::make_shared<ui::View>(ui::Rect(0, 29, width, 1));
    line->setBackgroundColor(ui::Color::lightGray());
    strip->addSubview(line);
    auto label = std::make_shared<ui::Label>(ui::Rect(10, 5, 110, 20));
    label->setTag(kStripLabelTag);
    label->setFont(ui::Font::system(16));
    label->setBackgroundColor(ui::Color::clear());
    label->setText(localizedText(manager ? "CVSuperiors" : "CVSubordinates"));
    strip->addSubview(label);
    return strip;
}

std::shared_ptr<ui::TableViewCell> CallHistoryPersonalViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    if (path.section == Information) {
        const CallHistoryCellData& data = m_datasource.at(std::size_t(path.row));
        auto cell = table.dequeueReusableCellWithIdentifier(kInfoCell);
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kInfoCell);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            // Starts without a size. Every use of the cell, new or reused, sets frame, text and
            // colour below, since a reused cell still has those of another row.
            auto value = std::make_shared<ui::Label>(ui::Rect(kValueX, 10, 0, 0));
            value->setTag(kValueTag);
            value->setBackgroundColor(ui::Color::clear());
            value->setFont(ui::Font::system(16));
            value->setNumberOfLines(0);
            value->setLineBreakMode(ui::LineBreakMode::WordWrap);
            cell->contentView().addSubview(value);
        }
        cell->textLabel().setText(data.label.value_or(""));
        cell->textLabel().setTextColor(ui::Color::fromWhite(0.2));
        if (auto* value = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kValueTag))) {
            const std::string text = data.value.value_or("");
            const ui::Size size = valueSize(text);
            value->setFrame({ kValueX, 10, size.width, size.height });
            value->setText(text);
            // Plain rows are grey and have no arrow; phone and mail rows are blue with an arrow,
            // matching the rows that react to a tap.
            value->setTextColor(data.model == CallHistoryCellData::Plain ? ui::Color::fromWhite(0.6)
                                                                         : ui::Color::fromRGB255(2, 104, 156));
        }
        cell->setAccessoryType(data.model == CallHistoryCellData::Plain
                ? ui::TableViewCellAccessoryType::None
                : ui::TableViewCellAccessoryType::DisclosureIndicator);
        return cell;
    }
    if (path.row == 0) {
        auto cell = table.dequeueReusableCellWithIdentifier(kTitleCell);
        if (!cell) {
            cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kTitleCell);
            cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
            auto strip = relationshipViewWithManager(path.section == Superiors);
            strip->setFrame({ 9, 0, screenWidth() - 18, 30 });
            cell->contentView().addSubview(strip);
        }
        // Both relation sections share one identifier, so a reused title may come from the other
        // section and its text has to be set each time.
        if (auto* label = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kStripLabelTag)))
            label->setText(localizedText(path.section == Superiors ? "CVSuperiors" : "CVSubordinates"));
        return cell;
    }
    auto reused = std::dynamic_pointer_cast<ContactShowTableViewCell>(table.dequeueReusableCellWithIdentifier(kPersonCell));
    auto cell = reused ? reused
                       : ContactShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default, kPersonCell);
    cell->reloadCellByItemForDetail(relations(path.section)->at(std::size_t(path.row - 1)).cellDatasource);
    return cell;
}

// Handles a tap on contact data or on a relation. Bounds are checked here before indexing, so a
// tap on a row that no longer exists does nothing; row 0 of a relation section is the title and is
// ignored as well.
void CallHistoryPersonalViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.section == Information) {
        if (path.row < 0 || std::size_t(path.row) >= m_datasource.size())
            return;
        const CallHistoryCellData& data = m_datasource[std::size_t(path.row)];
        m_tempOperatString = data.value.value_or("");
        std::weak_ptr<ui::ViewController> weak = weak_from_this();
        // Reads the member when it is called and not when it is made, so it yields the value of
        // the row tapped last. It gives an empty text once the screen is gone.
        const auto target = [weak] {
            auto self = std::dynamic_pointer_cast<CallHistoryPersonalViewController>(weak.lock());
            return self ? self->m_tempOperatString : std::string();
        };
        // Mail needs a network, and a failed check ends the tap. Calls and texts are offered
        // without that check. Plain rows match neither case.
        if (data.model == CallHistoryCellData::Email) {
            if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->checkNetworkIsOK())
                return;
            offer().askForMailAccountWhile(weak, target);
            offer().offer({ ContactOffer::Action::Mail }, {}, target);
        } else if (data.model == CallHistoryCellData::Phone) {
            offer().offer({ ContactOffer::Action::Call, ContactOffer::Action::Text }, target);
        }
        return;
    }
    const auto* list = relations(path.section);
    if (!list || path.row < 1 || std::size_t(path.row - 1) >= list->size())
        return;
    const auto node = (*list)[std::size_t(path.row - 1)].cellDatasource;
    if (!node)
        return;
    // Its message shows without a network; the request goes all the same.
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->checkNetworkIsOK();
    // The order matters: the overlay must be up and the number stored before the request goes out,
    // because a cached answer can arrive during the call and is accepted only when both are in
    // place.
    showWatingView();
    m_relationRequest = ContactsAdapter::newRequestId();
    IContacts::ContactsPersonDetailRequestStruct request;
    request.main_number = node->main_number().value_or("");
    request.search_info = node->user_name().value_or("");
    ContactsAdapter::sharedContactsAdapter()->contactsPersonDetail(request, m_relationRequest);
}

// ---------------------------------------------------------------------------
// Call, text and mail

ContactOffer& CallHistoryPersonalViewController::offer()
{
    if (!m_offer)
        m_offer = std::make_unique<ContactOffer>(offerTexts());
    return *m_offer;
}

// Acts on the value stored by the last tap on a contact row.
void CallHistoryPersonalViewController::operationToContact(int operation)
{
    offer().operate(operation, m_tempOperatString, weak_from_this());
}

void CallHistoryPersonalViewController::launchMailAppOnDevice(const std::string& address)
{
    ui::Application::shared().openURL(mailtoAddress(address));
}

// ---------------------------------------------------------------------------
// Adding to the phone's address book

void CallHistoryPersonalViewController::isAllPersonMessage()
{
    if (m_choseAddressModel == Unknown) {
        newAddPerson(3);
        return;
    }
    AddPersonCard::showChoiceSheet(m_addSheet, this);
}

// The index of the chosen button is used directly as the kind for personRecord, so the order of
// the sheet's first two buttons and the kinds 0 and 1 must stay in step.
void CallHistoryPersonalViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    if (&sheet != m_addSheet.get() || index == sheet.cancelButtonIndex())
        return;
    if (index == 0 || index == 1)
        newAddPerson(index);
}

// Kind 3 takes the name and the number that called. Kind 0 takes the name and all numbers of the
// detail, and kind 1 adds job, department and mail. A detail with two personal and one business
// number gives three phone entries. While no detail has arrived, kinds 0 and 1 have no numbers.
platform::AddressBookPerson CallHistoryPersonalViewController::personRecord(int kind) const
{
    platform::AddressBookPerson person;
    if (m_aPerson && present(m_aPerson->name))
        person.firstName = *m_aPerson->name;
    if (kind == 3) {
        person.phones.push_back({ "个人电话", m_aPerson ? m_aPerson->callinPhoneNum.value_or("") : std::string() });
        return person;
    }
    if (m_detail) {
        const std::pair<const char*, const std::optional<ContactPersonEntity::PhoneList>*> lists[] = {
            { "个人电话", &m_detail->personal_phones() },
            { "工作电话", &m_detail->business_phones() },
            { "其他电话", &m_detail->matched_phones() },
        };
        for (const auto& [label, list] : lists)
            for (const std::string& number : list->value_or(ContactPersonEntity::PhoneList {}))
                person.phones.push_back({ label, number });
    }
    if (kind == 1) {
        if (m_aPerson) {
            person.jobTitle = m_aPerson->job;
            person.department = m_aPerson->department;
        }
        if (m_detail && present(m_detail->mail()))
            person.emails.push_back({ "电子邮件", *m_detail->mail() });
    }
    return person;
}

// The navigation is kept in m_myNav because both ways out, the back button and the saved record,
// dismiss it through that member.
void CallHistoryPersonalViewController::newAddPerson(int kind)
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    m_myNav = AddPersonCard::navigation(personRecord(kind), this, "添加联系人", "返回", [weak] {
        if (auto self = std::dynamic_pointer_cast<CallHistoryPersonalViewController>(weak.lock()))
            self->backToCallHisstory();
    });
    presentViewController(m_myNav, true);
}

void CallHistoryPersonalViewController::backToCallHisstory()
{
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
    selectTab(ContactRootViewController::CallRecordsTab);
}

// The delegate is detached first, so the closing card cannot report back a second time. The record
// is not looked at: the phone's contacts are reloaded whatever the outcome. The tab bar is hidden
// again because this screen is back in front.
void CallHistoryPersonalViewController::unknownPersonViewControllerDidResolveToPerson(
    ui::UnknownPersonViewController& controller, platform::AddressBookRecord)
{
    controller.setUnknownPersonViewDelegate(nullptr);
    if (m_myNav)
        m_myNav->dismissViewControllerAnimated(true);
    LocationGetContactsStruct::shareLocationGetContactsStruct()->reloadLocationGetContactsStruct();
    hideTabBar();
}

// ---------------------------------------------------------------------------
// Reporting and blocking

void CallHistoryPersonalViewController::reportAction()
{
    auto report = ReportViewController::init();
    report->numLabel()->setText(m_aPerson ? m_aPerson->callinPhoneNum.value_or("") : std::string());
    presentViewController(report, true);
}

// Blocks the number that called. A number already on the list and a failed insert each show their
// own message and leave the user on this card; only success moves on to the blacklist tab.
void CallHistoryPersonalViewController::addToBlackList()
{
    const std::string number = m_aPerson ? m_aPerson->callinPhoneNum.value_or("") : std::string();
    // Runs before the look-up on every call, so that the look-up and the insert have a table even
    // when this is the first number to be blocked.
    BlackListDataHandle::createBlackListTable();
    if (BlackListDataHandle::isExistBlackListWithNumber(number)) {
        ui::Toast::show(kAlreadyBlockedText, ui::ToastPosition::Top, 70, kToastSeconds);
        return;
    }
    if (!BlackListDataHandle::insertBlackListMemberWithPhoneNumber(number)) {
        ui::Toast::show(kBlockFailedText, ui::ToastPosition::Top, 70, kToastSeconds);
        return;
    }
    ui::Toast::show(kBlockedText, ui::ToastPosition::Top, 70, kToastSeconds);
    selectTab(ContactRootViewController::BlacklistTab);
    // Tells viewWillAppear to close this card when the user returns to its tab. The tab bar,
    // hidden while the card was in front, has to come back for the blacklist tab.
    BlackListViewController::setFromCallHistory(true);
    showTabBar();
}

// ---------------------------------------------------------------------------
// Registration

void registerCallHistoryPersonalScreen()
{
    // Goes through init and not the constructor, so a screen made by the registry is subscribed to
    // the answers too.
    ui::ScreenRegistry::registerFactory(CallHistoryPersonalViewController::kClassName,
        [] { return CallHistoryPersonalViewController::init(); });
}
