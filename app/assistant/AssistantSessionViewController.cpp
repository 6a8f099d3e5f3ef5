/*
 * Runs the conversation screen with one assistant: it shows stored messages as table rows, adds
 * pushed ones, marks failed sends and loads older pages on a pull. Messages are read from
 * SessionDataHandle into m_rows, placed by session id, except that a push without a message id
 * goes straight to the end. Rows share their AssistantSessionItem, so a flag set on the item
 * reaches the cell. After m_rows changes, tableViewReload must run before scrollToBottom, because
 * it sets the date headers and tells the table the new row count. Without an assistant record the
 * screen shows no messages. Gift pictures pass through a separate queue.
 */
#include "app/assistant/AssistantSessionViewController.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantMessageResponseEntity.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantStores.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/PictureCheck.h"
#include "app/widgets/SignUpHooks.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/widgets/CustomTabBarController.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/device/AudioPlayer.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Window.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr const char* kShareTextKey = "kShareText";
constexpr const char* kDefaultShareText = "企业助理帮我安排日程、提醒待办，工作更高效，推荐你也试试！";
constexpr const char* kRecordTimePattern = "yyyy-MM-dd HH:mm:ss";
constexpr const char* kReuseIdentifier = "Cell";

// Holds the one factory that setShareScreenFactory fills and the action sheet calls. As a local
// static it is built on first use, so it can be set at any point of startup. Until then it is
// empty and must be tested before a call.
AssistantSessionViewController::ShareScreenFactory& shareScreenFactory()
{
    static AssistantSessionViewController::ShareScreenFactory factory;
    return factory;
}

double conversationStatusBarHeight()
{
    return ui::Application::shared().statusBarFrame().height();
}

// The id is kept as text and the stores take a number. A missing assistant, or text that does not
// start with a number, gives 0.
int assistantId(const std::shared_ptr<AssistantEntity>& assistant)
{
    return assistant ? std::atoi(assistant->m_ua_id.c_str()) : 0;
}

} // namespace

// The send time is taken here, when the item is made, so an item that waits in m_sendItems keeps
// the moment of its creation.
AssistantSendItem::AssistantSendItem(std::string content, int type)
    : m_content(std::move(content))
    , assistantSendItemType(type)
    , m_sendTime(platform::Clock::now())
{
}

void AssistantSessionViewController::setShareScreenFactory(ShareScreenFactory factory)
{
    shareScreenFactory() = std::move(factory);
}

// An empty stored text counts as none, so clearing the setting brings the default sentence back.
std::string AssistantSessionViewController::shareText()
{
    const std::string stored = platform::UserDefaults::standard().stringForKey(kShareTextKey);
    return stored.empty() ? std::string(kDefaultShareText) : stored;
}

// Screens must be made through a shared pointer, since self() relies on shared_from_this, which
// throws std::bad_weak_ptr for an object no shared pointer owns.
std::shared_ptr<AssistantSessionViewController> AssistantSessionViewController::init()
{
    return std::make_shared<AssistantSessionViewController>();
}

AssistantSessionViewController::AssistantSessionViewController()
{
    // Pushes are heard from construction on, so a message that arrives before the view is loaded
    // still gets a row. The handlers take the plain this because self() cannot work inside a
    // constructor.
    observePushes();
}

// Undoes each place that holds this screen by plain pointer: notification handlers, the table, the
// refresh header, the share sheet and the text view. Any of those objects may be held elsewhere
// and outlive the screen, and would then call into freed memory.
AssistantSessionViewController::~AssistantSessionViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    platform::RunLoop::main().cancel(m_pullTimer);
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    if (m_refreshHeader)
        m_refreshHeader->setDelegate(nullptr);
    // The cover hangs in the window, not in this screen's view, so it would stay on display after
    // the screen is gone.
    if (m_imageCover)
        m_imageCover->removeFromSuperview();
    if (auto sheet = m_shareSheet.lock())
        sheet->setDelegate(nullptr);
    if (m_textView)
        m_textView->setDelegate(nullptr);
}

// Kept apart from the other registrations because it runs twice: at construction, and again after
// viewDidUnload has removed every observer of this screen.
void AssistantSessionViewController::observePushes()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, AssistantGetSessionData::kHandled10Notification,
                       [this](const platform::Notification& n) { receiveMESSAGE_10(n); });
    center.addObserver(this, AssistantGetSessionData::kHandled80Notification,
                       [this](const platform::Notification& n) { receiveMESSAGE_80(n); });
}

std::shared_ptr<AssistantSessionViewController> AssistantSessionViewController::self()
{
    return std::static_pointer_cast<AssistantSessionViewController>(shared_from_this());
}

// Sets both forms of the record together: the raw dictionary, handed on to cells and the detail
// screen, and the entity found in it. The entity can be null, which the other methods test for.
void AssistantSessionViewController::setAssistantRecord(platform::Dictionary record)
{
    m_assistantData = std::move(record);
    m_assistant = userInfoObject<AssistantEntity>(m_assistantData, "dataDetail");
}

// Reads m_assistant, so the record has to be set first. A name of 小林 gives 与小林的对话; a missing
// assistant or empty name gives the fixed title.
void AssistantSessionViewController::setConversationTitle()
{
    setTitle(m_assistant && !m_assistant->m_name.empty() ? "与" + m_assistant->m_name + "的对话"
                                                         : std::string("Corvela"));
}

std::shared_ptr<AssistantSessionViewController> AssistantSessionViewController::initWithAssistantData(
    platform::Dictionary record)
{
    auto screen = init();
    screen->setAssistantRecord(std::move(record));
    screen->setConversationTitle();
    screen->isFromAssistant = true;
    return screen;
}

// Picks the assistant itself: the first record whose entity has status 2, or else the first
// dictionary in the list. With statuses 1, 2, 2 the second record is taken; with 1, 1 the first.
// If the list has no dictionary, the screen is returned without an assistant, title or invitation.
std::shared_ptr<AssistantSessionViewController> AssistantSessionViewController::initWithContactsArray(
    const platform::Array& contacts)
{
    auto screen = init();
    screen->isFromAssistant = false;
    // The list is held in a local because chosen points into its rows; it must stay alive and
    // unchanged until the record has been copied out below.
    const auto list = AssistantGetAssistantData::shareAssistantGetSessionData()->m_dataSourceArray();
    const platform::Dictionary* chosen = nullptr;
    for (const platform::Value& row : *list) {
        if (!row.isDictionary())
            continue;
        const auto entity = userInfoObject<AssistantEntity>(row.dictionary(), "dataDetail");
        if (!chosen)
            chosen = &row.dictionary();
        if (entity && entity->status() == 2) {
            chosen = &row.dictionary();
            break;
        }
    }
    if (!chosen)
        return screen;
    screen->setAssistantRecord(*chosen);
    if (screen->m_assistant && !screen->m_assistant->m_ua_id.empty())
        platform::UserDefaults::standard().setObjectForKey(screen->m_assistant->m_ua_id,
                                                           screen->m_assistant->m_ua_id);
    screen->setConversationTitle();
    if (!contacts.empty() && screen->m_assistant) {
        screen->m_theContactsArray = contacts;
        screen->isInvite = true;
        AssistantSessionItem::ContactDicts dicts;
        for (const platform::Value& contact : contacts)
            if (contact.isDictionary())
                dicts.push_back(contact.dictionary());
        // The invitation is handed to SessionDataHandle and not to m_rows. The rows are read from
        // there in viewDidLoad, so this has to happen before the view loads.
        const auto invitation = AssistantSessionItem::initWithInvite(dicts, *screen->m_assistant);
        SessionDataHandle::insertWithID(*invitation);
    }
    return screen;
}

bool AssistantSessionViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

// These handlers belong to the loaded view: viewDidUnload drops them and the next load adds them
// again. Registering them in the constructor as well would run each handler twice.
void AssistantSessionViewController::loadView()
{
    RootViewController::loadView();
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, AssistantAdapter::kSendMessageNotification,
                       [this](const platform::Notification& n) { sendMessageCallBack(n); });
    // The receipt was sent when the message was stored; its answer needs nothing here.
    center.addObserver(this, AssistantAdapter::kImSureReadNotification, [](const platform::Notification&) { });
    center.addObserver(this, kShortcutErrorNotification, [this](const platform::Notification& n) { shorCutSetError(n); });
    center.addObserver(this, AssistantGetSessionData::kPictureNotification,
                       [this](const platform::Notification& n) { pictureArrived(n); });
    // The paid orders' list hears every credit answer, this screen's too.
    AssistantGiftOrders::shared();
    center.addObserver(this, AssistantAdapter::kGiftUseNotification,
                       [this](const platform::Notification& n) { giftUseCallBack(n); });
    center.addObserver(this, AssistantAdapter::kGiftBuyNotification,
                       [this](const platform::Notification& n) { giftBuyCallBack(n); });
}

void AssistantSessionViewController::viewDidLoad()
{
    observeBackgroundChanges();
    platform::NotificationCenter::defaultCenter().addObserver(
        this, kPayNotification, [this](const platform::Notification& n) { alixPayCallBack(n); });
    buildRecordOverlay();
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();

    setNavigationTitle(title());
    ui::Rect titleFrame = navigationTitleLabel->frame();
    titleFrame.size.width -= 10;
    navigationTitleLabel->setFrame(titleFrame);
    // The button ends 5 points from the right edge: on a screen 320 wide it runs from 247 to 315.
    m_profileButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - 73, 7, 68, 27 });
    for (auto [state, name] : { std::pair { ui::Normal, "title_button.png" },
                                std::pair { ui::Highlighted, "title_button_down.png" } }) {
        std::shared_ptr<gfx::Image> image = SkinManager::getImageWithName(name);
        m_profileButton->setBackgroundImage(image ? image->stretchable(10, 10) : image, state);
        m_profileButton->setTitle(kProfileButtonTitle, state);
    }
    m_profileButton->titleLabel().setFont(ui::Font::system(15));
    m_profileButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { navRightBtnClick(); });
    navigationView->addSubview(m_profileButton);
    navigationLeftButton->setHidden(false);

    // Fills m_rows before the table exists, so the table finds the history at its first question.
    // The date headers are still unset here; viewWillAppear sets them through tableViewReload.
    refreshData();

    m_table = std::make_shared<ui::TableView>(
        ui::Rect { 0, kBarHeight, width, screen.height() - conversationStatusBarHeight() - kBarHeight });
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setContentInset({ 5, 0, 0, 0 });
    m_table->setDelegate(this);
    m_table->setDataSource(this);
    view()->addSubview(m_table);

    // The header spans -321 to -11, above the first row, so it comes into sight when the table is
    // pulled down past its top.
    m_refreshHeader = std::make_shared<EGORefreshTableHeaderView>(ui::Rect { 0, -321, m_table->bounds().width(), 310 });
    m_refreshHeader->setDelegate(this);
    m_table->addSubview(m_refreshHeader);

    initTailView();
    textViewHight = kRestingBarHeight;
    buildSendMessageView();
}

// Brings the screen back to its state before loading, apart from the assistant record. Delegates
// are cleared before the pointers are dropped, because a view held elsewhere would go on calling
// this screen.
void AssistantSessionViewController::viewDidUnload()
{
    RootViewController::viewDidUnload();
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    m_table.reset();
    if (m_refreshHeader)
        m_refreshHeader->setDelegate(nullptr);
    m_refreshHeader.reset();
    m_profileButton.reset();
    if (m_textView)
        m_textView->setDelegate(nullptr);
    m_textView.reset();
    m_sendBar.reset();
    m_sendButton.reset();
    m_tail.reset();
    m_callView.reset();
    if (m_overlayAnimation)
        m_overlayAnimation->stopAnimating();
    m_overlay.reset();
    m_overlayAnimation.reset();
    m_overlayLabel.reset();
    m_showTailView = false;
    m_held = false;
    if (m_imageCover)
        m_imageCover->removeFromSuperview();
    m_imageCover.reset();
    // The next load reads the history again.
    m_rows.clear();
    // The flag must be cleared along with the timer. It is otherwise reset when the timer fires,
    // so a cancelled timer would leave it set and beginLoadingOlder would refuse every later pull.
    platform::RunLoop::main().cancel(m_pullTimer);
    m_reloading = false;
    // Pushed messages must still reach the screen once its view is back.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    observePushes();
}

// The order matters: tableViewReload sets the headers and the row count, and only then can
// scrollToBottom aim at the last row. The reload also shows rows that were pushed while the screen
// was out of sight.
void AssistantSessionViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->messageServiceIsConnected())
        hooks->connectToHost();
    tableViewReload();
    scrollToBottom();
    theDefaultTailViewStatus();
}

void AssistantSessionViewController::viewWillDisappear(bool animated)
{
    RootViewController::viewWillDisappear(animated);
    closeNewestInvitation();
    if (m_giftDimming)
        m_giftDimming->removeFromSuperview();
    // Reloading the assistants' list also yields the unread total. A total of 3 becomes the badge
    // text 3, while 0 becomes an empty text.
    const int unread = AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    // The sign-up screen's tab bar, when it holds one, shows the total on its
    // third tab; the home grid counts its own badge.
    if (const auto tabs = SignUpHooks::currentTabBarController()) {
        const auto& screens = tabs->viewControllers();
        if (screens.size() > kAssistantTabIndex)
            tabs->showBadgeController(unread >= 1 ? std::to_string(unread) : std::string(),
                                      screens[kAssistantTabIndex].get());
    }
}

// Gives the length in whole seconds, rounded up, so 3.2 seconds reads 4. A name that is not a
// single path component, or a file the player cannot open, gives 0.
std::string AssistantSessionViewController::audioTime(const std::string& fileName)
{
    if (!platform::isPlainFileComponent(fileName))
        return "0";
    const auto player =
        platform::AudioPlayer::initWithContentsOfURLError(AssistantGetSessionData::audioFolder() + "/" + fileName);
    if (!player)
        return "0";
    return std::to_string(static_cast<long long>(std::ceil(player->duration())));
}

// Builds what a cell is drawn from. A gift's text is its file name in brackets, so rose shows as
// [rose]. The player is opened for audio rows alone, since that means reading a file for each row
// built.
platform::Dictionary AssistantSessionViewController::rowData(const std::shared_ptr<AssistantSessionItem>& item,
                                                            const std::string& assistantName)
{
    platform::Dictionary row;
    row["display_name"] = assistantName;
    row["imagePath"] = "u10_original.png";
    row["lastMsg"] =
        item->cellType() == AssistantSessionItem::kGiftKind ? "[" + item->filename() + "]" : item->tmessage();
    row["lastMsgDate"] = item->sendDate();
    row["cellTypeKey"] = std::to_string(item->cellType());
    // The row holds the item itself and not a copy, which is why setIsShowDate and setSuccese take
    // effect without rebuilding the row. itemOf reads it back, and several callers use the result
    // without a null test, so a row must never lack it.
    row["SessionItem"] = platform::Value(item);
    row["audioTime"] = item->cellType() == AssistantSessionItem::kAudioKind ? audioTime(item->filename()) : "0";
    return row;
}

void AssistantSessionViewController::pictureArrived(const platform::Notification& notification)
{
    // A row in sight is reloaded by its cell; one out of sight has no cell,
    // yet its height changes with the picture and the rows below must move.
    const auto arrived = userInfoObject<AssistantSessionItem>(notification.userInfo, "SessionItem");
    if (!arrived || !m_table)
        return;
    // Runs through to the end without stopping at a match, because several stored copies can share
    // one message id.
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const auto item = itemOf(m_rows[row]);
        if (!item || item->message_id() != arrived->message_id())
            continue;
        const ui::IndexPath path = ui::IndexPath::forRow(static_cast<int>(row), 0);
        if (!m_table->cellForRowAtIndexPath(path))
            m_table->reloadRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::None);
    }
    // The picture's row grows (here or through its cell, which hears the
    // same news): a conversation at its end stays there once every row has
    // its height, else the newest messages slide under the tail bar.
    if (!m_showingEnd)
        return;
    // The end is tested again when the posted task runs, since the user may have scrolled up in
    // between. The weak pointer lets the screen be released while the task waits.
    std::weak_ptr<AssistantSessionViewController> weak = self();
    platform::RunLoop::main().post([weak] {
        if (auto screen = weak.lock(); screen && screen->m_showingEnd)
            screen->scrollToBottom(false);
    });
}

std::shared_ptr<AssistantSessionItem> AssistantSessionViewController::itemOf(const platform::Dictionary& row)
{
    return userInfoObject<AssistantSessionItem>(row, "SessionItem");
}

// Shows whichever is longer, the unread messages or the latest page, so that no unread one is left
// out. With a page of 10, 25 unread messages give 25 rows, while 3 unread still give up to 10 rows
// of context.
void AssistantSessionViewController::refreshData()
{
    if (!m_assistant)
        return;
    const int id = assistantId(m_assistant);
    const SessionDataHandle::ItemList unread = SessionDataHandle::getUnreadRecordsByUa_id(id);
    const SessionDataHandle::ItemList latest = SessionDataHandle::getTheLastNumRecordByUa_id(kFirstPage, id);
    const SessionDataHandle::ItemList& shown = latest.size() > unread.size() ? latest : unread;
    showSessionCount = static_cast<int>(shown.size());
    for (const auto& item : shown)
        addSessionItemWithSessionItem(item);
}

// Keeps the rows ascending by session id. The two ends are tried first, as older pages go in at
// the front and new messages at the back; other ids need the walk below.
void AssistantSessionViewController::addSessionItemWithSessionItem(const std::shared_ptr<AssistantSessionItem>& item)
{
    if (!item)
        return;
    platform::Dictionary row = rowData(item, m_assistant ? m_assistant->m_name : std::string());
    if (m_rows.empty()) {
        m_rows.push_back(std::move(row));
        return;
    }
    const int id = item->session_id();
    if (id < itemOf(m_rows.front())->session_id()) {
        m_rows.insert(m_rows.begin(), std::move(row));
        return;
    }
    if (id > itemOf(m_rows.back())->session_id()) {
        m_rows.push_back(std::move(row));
        return;
    }
    // Inserts before the first row with a larger id: with rows 3 and 8, an item 5 stops at 8 and
    // lands between them. The insert invalidates the iterator, so the method must return at once.
    for (auto it = m_rows.begin(); it != m_rows.end(); ++it) {
        if (itemOf(*it)->session_id() > id) {
            m_rows.insert(it, std::move(row));
            return;
        }
    }
}

// Decides anew for every row whether it carries a date header, then reloads the table. It walks
// from the top each time, because rows added in front can change which later rows need one.
void AssistantSessionViewController::tableViewReload()
{
    bool first = true;
    for (const platform::Dictionary& row : m_rows) {
        const auto item = itemOf(row);
        // A time that cannot be parsed counts as 0. After a row with a present-day date the
        // difference is then negative, so no header is shown.
        const double time = Utility::dateFromStringFormat(item->recorde_time(), kRecordTimePattern).value_or(0);
        // The gap is measured from the last header shown, not from the row before. If the gap were
        // 300, rows at 0, 200 and 400 would get headers at 0 and 400, although no neighbours are
        // more than 200 apart.
        if (first || time - m_theDate > kHeaderGap) {
            item->setIsShowDate(1);
            m_theDate = time;
        } else {
            item->setIsShowDate(0);
        }
        first = false;
    }
    if (m_table)
        m_table->reloadData();
}

void AssistantSessionViewController::scrollToBottom(bool animated)
{
    if (!m_table || m_rows.empty())
        return;
    // The row count is itself the index of the spacer that follows the messages: with 12 messages
    // in rows 0 to 11, this scrolls to row 12. The table must already know that row, so callers
    // reload first.
    m_table->scrollToRowAtIndexPath(ui::IndexPath::forRow(static_cast<int>(m_rows.size()), 0),
                                    ui::TableViewScrollPosition::Bottom, animated);
    // Also when the rows fit and nothing moved.
    m_showingEnd = true;
}

// The flag stays set until reloadTableViewDataSource runs, so a second pull during the delay
// starts no second timer and loads no second page.
void AssistantSessionViewController::beginLoadingOlder()
{
    if (m_reloading)
        return;
    m_reloading = true;
    std::weak_ptr<AssistantSessionViewController> weak = self();
    m_pullTimer = platform::RunLoop::main().performAfterDelay(kPullDelay, [weak] {
        if (auto screen = weak.lock())
            screen->reloadTableViewDataSource();
    });
}

void AssistantSessionViewController::reloadTableViewDataSource()
{
    // The flag, the timer and the header are settled before the assistant is tested, so the header
    // closes and the next pull works even when there is nothing to load.
    m_reloading = false;
    m_pullTimer = 0;
    if (m_refreshHeader && m_table)
        m_refreshHeader->egoRefreshScrollViewDataSourceDidFinishedLoading(*m_table);
    if (!m_assistant)
        return;
    // The number of rows held now goes into the request, so adding or clearing rows before this
    // line would change which messages are fetched.
    const SessionDataHandle::ItemList older = SessionDataHandle::getTheNumRecordByUa_id(
        kOlderPage, static_cast<int>(m_rows.size()), assistantId(m_assistant));
    // Placement is by session id, so the final order does not depend on the direction of this
    // walk.
    for (auto it = older.rbegin(); it != older.rend(); ++it)
        addSessionItemWithSessionItem(*it);
    // The offset is taken before the reload and put back after it. It is a distance from the top,
    // so with older rows added above, the same offset now shows those older messages.
    const ui::Point offset = m_table ? m_table->contentOffset() : ui::Point {};
    tableViewReload();
    if (m_table)
        m_table->setContentOffset(offset);
}

// No time of the last load is kept; the header is given the moment at which it asks.
std::optional<platform::Date> AssistantSessionViewController::egoRefreshTableHeaderDataSourceLastUpdated(
    EGORefreshTableHeaderView&)
{
    return platform::Date::now();
}

void AssistantSessionViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Half a point of slack absorbs rounding: with a largest offset of 1200, 1199.6 counts as the
    // end and 1199 does not. pictureArrived relies on this to decide whether to follow the end.
    m_showingEnd = scrollView.contentOffset().y >= scrollView.maximumContentOffset().y - 0.5;
    if (m_refreshHeader)
        m_refreshHeader->egoRefreshScrollViewDidScroll(scrollView);
}

void AssistantSessionViewController::scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& scrollView, bool)
{
    if (m_refreshHeader)
        m_refreshHeader->egoRefreshScrollViewDidEndDragging(scrollView);
}

// One more than the messages: the extra last row is the spacer. The height and cell methods treat
// any index outside m_rows as that spacer.
int AssistantSessionViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return static_cast<int>(m_rows.size()) + 1;
}

double AssistantSessionViewController::tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    if (path.row >= 0 && path.row < static_cast<int>(m_rows.size()))
        return AssistantShowTableViewCell::getCellHight(m_rows[path.row]);
    return kSpacerHeight;
}

std::shared_ptr<ui::TableViewCell> AssistantSessionViewController::tableViewCellForRowAtIndexPath(
    ui::TableView& table, const ui::IndexPath& path)
{
    // The cast gives null both when there is no cell to reuse and when the cell is of another
    // type, so either case leads to a new one.
    auto cell = std::dynamic_pointer_cast<AssistantShowTableViewCell>(
        table.dequeueReusableCellWithIdentifier(kReuseIdentifier));
    if (!cell) {
        cell = AssistantShowTableViewCell::initWithStyleReuseIdentifier(ui::TableViewCellStyle::Default,
                                                                        kReuseIdentifier);
        cell->m_tableView = m_table;
        cell->delegate = this;
        cell->setBackgroundColor(ui::Color::clear());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    }
    // A reused cell still carries its former row, so the content and the visibility of the date
    // label are set on every pass, for the spacer too. The date flag is the one tableViewReload
    // left on the item.
    const bool message = path.row >= 0 && path.row < static_cast<int>(m_rows.size());
    bool showDate = false;
    if (message) {
        cell->m_cellIndexPath = path;
        cell->m_assistantData = m_assistantData;
        cell->reloadCell(m_rows[path.row]);
        showDate = itemOf(m_rows[path.row])->isShowDate() != 0;
    } else {
        cell->reloadCell(std::nullopt);
    }
    if (cell->m_groupTitleLabel)
        cell->m_groupTitleLabel->setHidden(!showDate);
    if (cell->m_groupTitleLabelBgView)
        cell->m_groupTitleLabelBgView->setHidden(!showDate);
    return cell;
}

void AssistantSessionViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&)
{
    // Puts the keyboard away.
    if (view())
        view()->endEditing(true);
}

void AssistantSessionViewController::receiveMESSAGE_10(const platform::Notification& notification)
{
    showPushed(notification, false);
}

void AssistantSessionViewController::receiveMESSAGE_80(const platform::Notification& notification)
{
    showPushed(notification, true);
}

// Shared by both kinds of push. With once set, a stored copy is skipped if the last row already
// has its message id. The test is repeated for each copy, so when the first of two copies lands at
// the end, the second is skipped.
void AssistantSessionViewController::showPushed(const platform::Notification& notification, bool once)
{
    const auto item = userInfoObject<AssistantSessionItem>(notification.userInfo, "dataDetail");
    if (!item || !m_assistant)
        return;
    // A message without an assistant id of its own, sent as 0, is taken by the conversation whose
    // assistant has status 2. Other ids must match exactly.
    const bool ours = item->ua_id() == assistantId(m_assistant) || (item->ua_id() == 0 && m_assistant->status() == 2);
    if (!ours)
        return;
    if (item->message_id().empty()) {
        // Nothing names its stored copies: the pushed item itself is the
        // newest message.
        ++showSessionCount;
        m_rows.push_back(rowData(item, m_assistant->m_name));
    } else {
        for (const auto& copy : SessionDataHandle::getRecordsByMessageId(item->message_id())) {
            if (once && !m_rows.empty() && itemOf(m_rows.back())->message_id() == copy->message_id())
                continue;
            ++showSessionCount;
            addSessionItemWithSessionItem(copy);
        }
    }
    tableViewReload();
    scrollToBottom();
}

// Success needs both codes to be zero: a transport code of 0 with a service code of 5 marks the
// message failed, and so does a transport code of 1 with a service code of 0. An answer without a
// client message id cannot be matched to a row and is dropped.
void AssistantSessionViewController::sendMessageCallBack(const platform::Notification& notification)
{
    const auto code = userInfoString(notification.userInfo, "iErrorCode");
    const auto answer = userInfoObject<AssistantMessageResponseEntity>(notification.userInfo, "dataDetail");
    if (!code || !answer || answer->m_client_mess_id.empty())
        return;
    // A refusal by the service and a send that failed on the way alike.
    if (*code == "0" && answer->m_iCode == 0)
        return;
    showFailed(answer->m_client_mess_id);
}

void AssistantSessionViewController::showFailed(const std::string& clientMessId)
{
    for (std::size_t row = 0; row < m_rows.size(); ++row) {
        const auto item = itemOf(m_rows[row]);
        if (!item || item->client_mess_id() != clientMessId)
            continue;
        // The item is shared with the row, so reloading this one row is enough to show the
        // failure.
        item->setSuccese(0);
        if (m_table)
            m_table->reloadRowsAtIndexPaths({ ui::IndexPath::forRow(static_cast<int>(row), 0) },
                                            ui::TableViewRowAnimation::None);
        return;
    }
}

void AssistantSessionViewController::shorCutSetError(const platform::Notification& notification)
{
    const std::string text = userInfoText(notification.userInfo, "errMessage");
    if (!text.empty())
        Utility::showToast({ text, Utility::Toast::Edge::Top, 70, 1.5 });
}

// A tap on the user's own picture does nothing. The profile button passes false to reach the same
// detail screen.
void AssistantSessionViewController::imageClick(bool isSelf)
{
    if (isSelf || !navigationController())
        return;
    navigationController()->pushViewController(AssaistantDetailInfoViewController::initWithDetailDict(m_assistantData),
                                               true);
}

void AssistantSessionViewController::navRightBtnClick()
{
    imageClick(false);
}

void AssistantSessionViewController::navLeftBtnClick()
{
    if (navigationController())
        navigationController()->popViewControllerAnimated(true);
}

// Lays the stored picture over the whole window, with 60 points left free above and below: a
// screen 480 high gives a picture area of 360. A file name that is not a plain component leaves
// the cover without a picture.
void AssistantSessionViewController::showImage(const AssistantSessionItem& item)
{
    ui::Window* window = ui::Window::keyWindow();
    if (!window)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    auto picture = std::make_shared<ui::ImageView>(ui::Rect { 0, 60, screen.width(), screen.height() - 120 });
    // The viewer's own copy at its size, decoded on a worker.
    if (platform::isPlainFileComponent(item.filename()))
        picturecheck::showIn(picture, AssistantGetSessionData::pictureFolder() + "/" + item.filename(),
                             gfx::ImageKind::Photo, picture->frame().size);
    // Touches must pass through the picture to the button beneath it, which closes the cover.
    picture->setUserInteractionEnabled(false);
    // An earlier cover is taken down first; once the pointer is overwritten, nothing here could
    // remove it from the window.
    if (m_imageCover)
        m_imageCover->removeFromSuperview();
    m_imageCover = std::make_shared<ui::Button>(ui::ButtonType::Custom, screen);
    m_imageCover->setBackgroundColor(ui::Color::fromWhite(0.3, 0.6));
    m_imageCover->addTarget(this, ui::TouchDown, [this](ui::Control& sender, ui::ControlEvent) {
        removeShowImage(sender);
    });
    m_imageCover->addSubview(picture);
    window->addSubview(m_imageCover);
}

void AssistantSessionViewController::removeShowImage(ui::Control& sender)
{
    sender.removeFromSuperview();
    // The pointer is cleared only for the cover it names, so closing an older one does not lose
    // track of a newer one.
    if (m_imageCover.get() == &sender)
        m_imageCover.reset();
}

void AssistantSessionViewController::insertIntoImageDownArray(const std::shared_ptr<AssistantGiftItem>& gift)
{
    if (gift && picturecheck::mayFetch(gift->m_imagePath) && m_giftQueue.add(gift))
        downLoadImage();
}

void AssistantSessionViewController::downLoadImage()
{
    // A pass posted by the last answer may find the next gift already started.
    if (m_giftQueue.busy())
        return;
    // Starts at most one fetch. Gifts with an unusable code, or whose fetch does not start, are
    // dropped until one starts: with a bad A before a good B, A is popped and B is fetched. B
    // stays at the head, where didReceiveData looks for it.
    while (!m_giftQueue.empty()) {
        const auto& gift = *m_giftQueue.head();
        if (!platform::isPlainFileComponent(gift.m_giftCode))
            RAVO_LOG_WARN("gift picture without a usable code skipped");
        else if (m_giftQueue.fetch(self(), gift.m_imagePath))
            return;
        m_giftQueue.pop();
    }
}

void AssistantSessionViewController::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    if (!m_giftQueue.fetching(helper))
        return;
    // The gift is held by the callback because the check answers later, when the head of the queue
    // may be another gift. The screen is held weakly, so a pending check does not keep it alive.
    const std::shared_ptr<AssistantGiftItem> gift = m_giftQueue.head();
    std::weak_ptr<AssistantSessionViewController> weak = self();
    m_giftQueue.check(data, "picture of gift " + gift->m_giftCode,
                      [weak, gift](const picturecheck::Checked& checked, const platform::Data& bytes) {
                          if (auto screen = weak.lock())
                              screen->giftPictureChecked(gift, bytes, checked.decodes());
                      },
                      gfx::ImageKind::Small);
}

void AssistantSessionViewController::giftPictureChecked(const std::shared_ptr<AssistantGiftItem>& gift,
                                                        const platform::Data& data, bool decodes)
{
    // The queue moves on before the result is looked at, so a picture that does not decode, or
    // cannot be written, does not hold up the gifts behind it.
    m_giftQueue.checked(gift);
    m_giftQueue.nextLater(self());
    if (!decodes)
        return;
    // The gift code becomes the file name; downLoadImage has already refused codes that are not a
    // plain file component.
    if (!picturecheck::store(Utility::getDocumentsDirectory() + "/" + gift->m_giftCode + ".png", data,
                             gift->m_imagePath))
        RAVO_LOG_ERROR("gift picture not written: %s", gift->m_giftCode.c_str());
}

void AssistantSessionViewController::dataDownloadFailed(DownloadHelper& helper, const std::string& reason)
{
    // The failed gift stays at the head and nothing more is fetched.
    if (!m_giftQueue.fetching(helper))
        return;
    RAVO_LOG_WARN("gift picture %s not fetched: %s", helper.urlString().c_str(), reason.c_str());
    m_giftQueue.fetchFailed(helper);
}

void AssistantSessionViewController::addSendItem(std::shared_ptr<AssistantSendItem> item)
{
    if (item)
        m_sendItems.push_back(std::move(item));
}

// Buttons 0 and 1 are the two ways to share, and the index is passed on for the factory to tell
// them apart. Any other button closes the sheet with no effect.
void AssistantSessionViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index)
{
    if (index != 0 && index != 1)
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    // Without hooks the network is not tested and sharing goes on. The factory is tested here
    // because it is called below.
    if ((hooks && !hooks->checkNetworkIsOK()) || !shareScreenFactory() || !navigationController())
        return;
    const std::string picture = Utility::getDocumentsDirectory() + "/" + kShareImageName + ".png";
    // The factory may return null, in which case no screen is pushed.
    if (auto screen = shareScreenFactory()(shareText(), picture, index))
        navigationController()->pushViewController(std::move(screen), true);
}
