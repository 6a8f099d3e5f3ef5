/*
 * Shows the list of assistants and opens the session or the detail screen of the row tapped. A
 * received list goes into the shared cache first; reloadDataSourceArray then takes the cache's
 * rows into m_rows and redraws, and cells and taps find their record there by row number through
 * entityAt. Portraits take a path of their own through m_queue: download, picture check, file,
 * then a reload of the one row. The constructor puts this screen in charge of portrait requests
 * and the destructor gives them back to the cache. A version notification can raise an update
 * prompt on top of this.
 */
#include "app/assistant/AssistantViewController.h"

#include "app/shell/SkinManager.h"
#include "app/assistant/AssaistantDetailInfoViewController.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantManagementViewController.h"
#include "app/assistant/AssistantPortraitQueue.h"
#include "app/assistant/AssistantRowViews.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/TextLayout.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <cstdlib>
#include <vector>

namespace {

std::shared_ptr<AssistantViewController> gShared;

constexpr const char* kUpdatePageKey = "kUpdatePageAddress";
constexpr const char* kDefaultUpdatePage = "http://127.0.0.1/Enterprise";

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

double statusBarHeight()
{
    return ui::Application::shared().statusBarFrame().height();
}

// Characters of a UTF-8 text, so that a cut never splits one.
std::vector<std::string> characters(const std::string& text)
{
    std::vector<std::string> out;
    // The lead byte gives the length: below 0xC0 one byte, from 0xC0 two, from 0xE0 three, from
    // 0xF0 four. "今" starts with 0xE4 and is taken as three bytes. A stray continuation byte
    // counts as one character, and substr shortens a last character that is cut off, so malformed
    // text still ends the loop.
    for (std::size_t i = 0; i < text.size();) {
        std::size_t length = 1;
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        out.push_back(text.substr(i, length));
        i += length;
    }
    return out;
}

// The end is exclusive, and one past the last part is cut back: five parts asked for from 3 to 10
// give parts 3 and 4.
std::string joined(const std::vector<std::string>& parts, std::size_t from, std::size_t to)
{
    std::string out;
    for (std::size_t i = from; i < to && i < parts.size(); ++i)
        out += parts[i];
    return out;
}

// The marker is a user default whose key and value are both the assistant's m_ua_id; another value
// under that key does not count. An empty id cannot stand for one assistant and is turned away
// first.
bool hasMarker(const AssistantEntity& entity)
{
    if (entity.m_ua_id.empty())
        return false;
    const platform::Value marker = platform::UserDefaults::standard().objectForKey(entity.m_ua_id);
    return marker.isString() && marker.string() == entity.m_ua_id;
}

// Splits at the dots and reads each part as a decimal number: "1.10.2" gives {1, 10, 2}. strtoll
// stops at the first character that is no digit, so "3b" counts as 3 and a part without leading
// digits as 0.
std::vector<long long> versionParts(const std::string& version)
{
    std::vector<long long> parts;
    std::size_t start = 0;
    // With <= the text after a final dot still yields a part, so "2." gives {2, 0} and an empty
    // version gives {0}.
    while (start <= version.size()) {
        const std::size_t dot = version.find('.', start);
        const std::string part = version.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        parts.push_back(std::strtoll(part.c_str(), nullptr, 10));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }
    return parts;
}

} // namespace

// Makes a new screen on each call and puts it in place of the one held.
// shardAssistantViewController makes one only when none is held, and existing returns null then.
std::shared_ptr<AssistantViewController> AssistantViewController::init()
{
    gShared = std::make_shared<AssistantViewController>();
    return gShared;
}

std::shared_ptr<AssistantViewController> AssistantViewController::shardAssistantViewController()
{
    if (!gShared)
        init();
    return gShared;
}

void AssistantViewController::attemptDealloc()
{
    gShared.reset();
}

std::shared_ptr<AssistantViewController> AssistantViewController::existing()
{
    return gShared;
}

AssistantViewController::AssistantViewController()
{
    auto& center = platform::NotificationCenter::defaultCenter();
    // Subscribed from construction and not from viewDidLoad, so these can arrive before there is a
    // table; reloadDataSourceArray allows for that.
    center.addObserver(this, kMessage10Notification, [this](const platform::Notification&) { reloadDataSourceArray(); });
    center.addObserver(this, kMessage80Notification, [this](const platform::Notification&) { reloadDataSourceArray(); });
    // Subscribed while the list lives, until its prompt has been shown once.
    center.addObserver(this, kVersionNotification, [this](const platform::Notification& n) { versionUpdate(n); });
    m_observingVersion = true;
    // The cache registers its own queue when it is made: make it first.
    AssistantGetAssistantData::shareAssistantGetSessionData();
    // Replaces the queue the cache has just registered, so that portraits asked for from now on
    // come to the screen that can redraw their rows.
    AssistantPortraitQueue::setQueue(
        [this](const std::shared_ptr<AssistantEntity>& entity) { insertIntoImageDownArray(entity); });
}

AssistantViewController::~AssistantViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // Portraits asked for later go to the list cache's own queue again.
    AssistantPortraitQueue::setQueue([](const std::shared_ptr<AssistantEntity>& entity) {
        AssistantGetAssistantData::shareAssistantGetSessionData()->insertIntoImageDownArray(entity);
    });
    // The table is shared and may outlive this object, so the bare pointers it was given in
    // viewDidLoad are cleared.
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
}

std::shared_ptr<AssistantViewController> AssistantViewController::self()
{
    // Works only while a shared_ptr owns the object, so neither the constructor nor the destructor
    // may call it.
    return std::static_pointer_cast<AssistantViewController>(shared_from_this());
}

void AssistantViewController::loadView()
{
    RootViewController::loadView();
    setTitle(localized("CVEnterpriseAssistant"));
}

void AssistantViewController::viewDidLoad()
{
    m_isActive = true;
    setNavigationTitle(title());
    navigationLeftButton->setHidden(false);
    // The one way to the management screen.
    navigationRightButton->setTitle(kManageTitle, ui::Normal);
    navigationRightButton->setHidden(false);
    navigationRightButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) {
        navRightBtnClick();
    });

    const ui::Rect screen = ui::Screen::main().bounds();
    // The table gets the height that the status bar and the navigation bar leave: with a 480 high
    // screen and bars of 20 and 44 that would be 416.
    m_table = std::make_shared<ui::TableView>(
        ui::Rect { 0, kBarHeight, screen.width(), screen.height() - statusBarHeight() - kBarHeight },
        ui::TableViewStyle::Plain);
    m_table->setBackgroundColor(ui::Color::clear());
    m_table->setSeparatorStyle(ui::TableViewCellSeparatorStyle::None);
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    view()->addSubview(m_table);

    // Subscribed with the view and dropped again in viewDidUnload, so that a view loaded a second
    // time does not handle each answer twice.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AssistantAdapter::kGetAssistantNotification,
        [this](const platform::Notification& notification) { refreshData(notification); });
}

void AssistantViewController::viewDidUnload()
{
    // Lets the next viewWillAppear run its first-time step again.
    m_isTheFirst = true;
    m_loading.reset();
    if (m_table) {
        m_table->setDataSource(nullptr);
        m_table->setDelegate(nullptr);
    }
    m_table.reset();
    // Ends this one subscription; those made in the constructor go on without a view.
    platform::NotificationCenter::defaultCenter().removeObserver(this, AssistantAdapter::kGetAssistantNotification);
}

bool AssistantViewController::shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void AssistantViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    // The hooks may be absent. Then no connection is attempted, and the network counts as
    // available further down.
    if (hooks && !hooks->messageServiceIsConnected())
        hooks->connectToHost();
    if (m_isTheFirst) {
        m_isActive = true;
        m_isTheFirst = false;
    }
    // Shows the stored rows at once. It also removes the loading view, so showLoadingView has to
    // come after it.
    reloadDataSourceArray();
    const bool empty = !m_rows || m_rows->empty();
    if (empty && (!hooks || hooks->checkNetworkIsOK()))
        showLoadingView();

    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // The default holds its own key as its value once the guide has had its turn. From then on the
    // list is requested here only when there are no rows to show.
    if (defaults.stringForKey(kFirstTimeKey) == kFirstTimeKey) {
        if (empty)
            AssistantAdapter::sharedAssistantAdapter()->getAssistant();
        return;
    }
    defaults.setObjectForKey(kFirstTimeKey, kFirstTimeKey);
    ui::Window* window = ui::Window::keyWindow();
    if (!window)
        return;
    const ui::Rect screen = ui::Screen::main().bounds();
    // Added to the window and not to this view, so that it covers the navigation bar too. It goes
    // at the first touch.
    auto guide = std::make_shared<ui::Button>(ui::ButtonType::Custom, screen);
    guide->setBackgroundImage(SkinManager::getImageWithName(kGuideImage));
    guide->addTarget(this, ui::TouchDown, [this](ui::Control& sender, ui::ControlEvent) {
        noteBackBtnClick(static_cast<ui::Button&>(sender));
    });
    window->addSubview(guide);
}

void AssistantViewController::showLoadingView()
{
    // Made once and reused until hiddenLoadingView drops it. navRightBtnClick takes a set
    // m_loading to mean that the list is still being loaded.
    if (!m_loading)
        m_loading = LoadingView::loadingWaitingView(kLoadingTitle);
    view()->addSubview(m_loading);
    m_loading->setHidden(false);
    view()->bringSubviewToFront(m_loading.get());
}

void AssistantViewController::noteBackBtnClick(ui::Button& sender)
{
    sender.removeFromSuperview();
}

void AssistantViewController::reloadDataSourceArray()
{
    auto cache = AssistantGetAssistantData::shareAssistantGetSessionData();
    // The order matters: the cache rebuilds its rows before they are read, and m_rows is replaced
    // before reloadData, because the table takes its row count and cells from m_rows.
    m_unread = cache->reloadDataSourceArray();
    m_rows = cache->m_dataSourceArray();
    hiddenLoadingView();
    if (m_table)
        m_table->reloadData();
}

void AssistantViewController::hiddenLoadingView()
{
    if (m_loading)
        m_loading->removeFromSuperview();
    // Dropped and not just hidden, since a set m_loading would go on blocking the management
    // button.
    m_loading.reset();
}

void AssistantViewController::refreshData(const platform::Notification& notification)
{
    m_isActive = true;
    setNavigationTitle("Corvela");
    // The delayed blocks hold a weak pointer, so they do not keep the screen alive and do nothing
    // once it is gone.
    std::weak_ptr<AssistantViewController> weak = self();
    // On success the list is stored and shown half a second later. The user info is captured by
    // value, as the notification is not sure to exist by then.
    if (userInfoString(notification.userInfo, "iErrorCode") == std::optional<std::string>("0")) {
        // The received list is stored first: the rows are read from the store.
        platform::RunLoop::main().performAfterDelay(0.5, [weak, info = notification.userInfo] {
            if (auto screen = weak.lock()) {
                AssistantGetAssistantData::shareAssistantGetSessionData()->refreshData(info);
                screen->reloadDataSourceArray();
            }
        });
        return;
    }
    // After a failure the rows stay as they are; the loading view gets the failure title and is
    // removed a second later.
    LoadingView::finishedLoadingViewTitle(m_loading.get(), std::string(kLoadFailedTitle));
    platform::RunLoop::main().performAfterDelay(1.0, [weak] {
        if (auto screen = weak.lock())
            screen->hiddenLoadingView();
    });
}

std::shared_ptr<AssistantEntity> AssistantViewController::entityAt(int row) const
{
    // Null stands for a row out of range or a record that is no dictionary. openAssistant relies
    // on this check before it indexes m_rows itself.
    if (!m_rows || row < 0 || row >= static_cast<int>(m_rows->size()) || !(*m_rows)[row].isDictionary())
        return nullptr;
    const platform::Dictionary& dict = (*m_rows)[row].dictionary();
    return userInfoObject<AssistantEntity>(dict, "dataDetail");
}

int AssistantViewController::tableViewNumberOfRowsInSection(ui::TableView&, int)
{
    return m_rows ? static_cast<int>(m_rows->size()) : 0;
}

// Builds a cell without content; tableViewCellForRowAtIndexPath fills it and finds the views by
// their tags. A view whose content changes with the row needs its tag set here, or the row stays
// unfilled.
std::shared_ptr<ui::TableViewCell> AssistantViewController::makeRow()
{
    const double width = ui::Screen::main().bounds().width();
    auto cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "Cell");
    cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
    ui::View& content = cell->contentView();

    // The button covers the whole row and takes the touch, so a tap arrives through rowClick.
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 0, 0, width, kRowHeight });
    button->setBackgroundImage(SkinManager::getImageWithName("assistant_bg_white.png"));
    button->setBackgroundImage(SkinManager::getImageWithName("assistant_bg_blue.png"), ui::Highlighted);
    button->setTag(kRowButtonTag);
    button->addTarget(this, ui::TouchUpInside, [this](ui::Control& sender, ui::ControlEvent) {
        rowClick(static_cast<ui::Button&>(sender));
    });
    auto line = std::make_shared<ui::View>(ui::Rect { 0, kRowHeight - 1, width, 1 });
    line->setBackgroundColor(ui::Color::lightGray());
    // Touches pass through the line to the button under it; otherwise a tap on the row's last
    // point would be lost.
    line->setUserInteractionEnabled(false);
    button->addSubview(line);
    content.addSubview(button);

    // The hidden frame only anchors the other views.
    const ui::Rect frame { 8, 5, 54, 55 };
    auto frameView = std::make_shared<ui::ImageView>(frame);
    frameView->setImage(SkinManager::getImageWithName("Corvela_assistant_list_Photo_bg.png"));
    frameView->setHidden(true);
    content.addSubview(frameView);

    auto portrait = std::make_shared<ui::ImageView>(ui::Rect { frame.minX(), frame.minY() - 1, 55, 55 });
    portrait->setBackgroundColor(ui::Color::clear());
    portrait->setTag(kPortraitTag);
    content.addSubview(portrait);

    // Placed inside the 55 point portrait from 45 to 60, so it stands out 5 points over the lower
    // right corner.
    auto badge = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { 45, 45, 15, 15 });
    badge->setBackgroundImage(SkinManager::getImageWithName("nav_shuzi_bg.png"));
    badge->titleLabel().setFont(ui::Font::boldSystem(10));
    badge->setTitleColor(ui::Color::white());
    badge->setUserInteractionEnabled(false);
    badge->setTag(kBadgeTag);
    portrait->addSubview(badge);

    // This is 8 + 54 + 10 = 72. The message label below is 310 - (8 + 15 + 54) - 10 = 223 wide and
    // so ends at 295.
    const double nameX = frame.minX() + frame.width() + 10;
    content.addSubview(assistant_rows::taggedLabel({ nameX, frame.minY() + 5, 100, 20 }, ui::Font::boldSystem(16), kNameTag));
    auto message = assistant_rows::taggedLabel({ nameX, frame.minY() + 30, 310 - (frame.minX() + 15 + frame.width()) - 10, 20 },
                         ui::Font::system(16), kMessageTag);
    message->setNumberOfLines(1);
    content.addSubview(message);
    auto time = assistant_rows::taggedLabel({ width - 150, frame.minY() + 6, 145, 20 }, ui::Font::system(14), kTimeTag);
    time->setTextAlignment(ui::TextAlignment::Right);
    time->setTextColor(ui::Color::gray());
    content.addSubview(time);
    return cell;
}

std::shared_ptr<ui::TableViewCell> AssistantViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                         const ui::IndexPath& path)
{
    // A reused cell still shows its former row, so what differs between rows is set again below,
    // hidden states included.
    std::shared_ptr<ui::TableViewCell> cell = table.dequeueReusableCellWithIdentifier("Cell");
    if (!cell)
        cell = makeRow();
    const std::shared_ptr<AssistantEntity> entity = entityAt(path.row);
    if (!entity)
        return cell;
    // Notes the row on the entity, so that portraitChecked can later reload this row alone.
    entity->m_additionalObject = platform::Value(path.row);

    auto* portrait = dynamic_cast<ui::ImageView*>(cell->viewWithTag(kPortraitTag));
    auto* badge = dynamic_cast<ui::Button*>(cell->viewWithTag(kBadgeTag));
    auto* name = dynamic_cast<ui::Label*>(cell->viewWithTag(kNameTag));
    auto* time = dynamic_cast<ui::Label*>(cell->viewWithTag(kTimeTag));
    auto* message = dynamic_cast<ui::Label*>(cell->viewWithTag(kMessageTag));
    if (!portrait || !badge || !name || !time || !message)
        return cell;

    AssistantEntity::showPortrait(*portrait, entity);
    name->setTextColor(ui::Color::black());
    // Set on each pass because hiddenSessionView may have turned this label black.
    message->setTextColor(ui::Color::fromRGB255(153, 153, 153));
    badge->setHidden(entity->m_num < 1);
    // A count of 7 shows as 7; from 100 on the badge shows 99, which keeps it to two digits.
    if (entity->m_num >= 1)
        badge->setTitle(std::to_string(entity->m_num >= 100 ? 99 : entity->m_num));
    time->setText(timeText(entity->m_date, platform::Clock::now()));
    name->setText(entity->m_name);
    // A row with a last message shows it together with its time; otherwise the introduction takes
    // its place and the time is hidden.
    const bool showMessage = m_isActive && !entity->m_tmessage.empty();
    message->setText(showMessage ? entity->m_tmessage : entity->m_introduce);
    time->setHidden(!showMessage);
    return cell;
}

// Cuts the last three characters, the seconds of a text like "YYYY-MM-DD 12:34:56", and puts a
// word for the day in place of the ten date characters when the day is near. For yesterday that
// gives "昨天 12:34".
std::string AssistantViewController::timeText(const std::string& date, double now)
{
    std::vector<std::string> chars = characters(date);
    // With three characters or fewer nothing would be left after the cut, and the subtraction
    // below could wrap round.
    if (chars.size() <= 3)
        return date;
    chars.resize(chars.size() - 3);
    std::string text = joined(chars, 0, chars.size());
    // Fewer than ten characters cannot hold a full date, so there is no day to compare.
    if (chars.size() <= 9)
        return text;
    const std::optional<double> today = Utility::dateFromString(Utility::stringFromDate(now));
    const std::optional<double> day = Utility::dateFromString(joined(chars, 0, 10));
    if (!today || !day)
        return text;
    // Both sides went through dateFromString, so the difference is in seconds between days: 0
    // gives "今天", 86400 "昨天", 172800 "前天". From 259200 on there is no word and the text keeps its
    // date.
    const double difference = *today - *day;
    const char* word = difference < 86400 ? "今天" : difference < 172800 ? "昨天" : difference < 259200 ? "前天" : nullptr;
    return word ? word + joined(chars, 10, chars.size()) : text;
}

void AssistantViewController::tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path)
{
    openAssistant(path.row, false);
}

// Opens the session when the user has talked to the assistant, else the detail screen. A plain row
// tap passes false for markerOnly, so a last message is proof enough; defaultBtnClick passes true,
// and then the stored marker alone decides.
void AssistantViewController::openAssistant(int row, bool markerOnly)
{
    const std::shared_ptr<AssistantEntity> entity = entityAt(row);
    ui::NavigationController* navigation = navigationController();
    if (!entity || !navigation)
        return;
    // A copy, so that the record does not depend on m_rows staying the same while the next screen
    // is made and pushed.
    const platform::Dictionary record = (*m_rows)[row].dictionary();
    const bool talked = hasMarker(*entity) || (!markerOnly && !entity->m_tmessage.empty());
    if (m_isActive && talked)
        navigation->pushViewController(AssistantSessionViewController::initWithAssistantData(record), true);
    else
        navigation->pushViewController(AssaistantDetailInfoViewController::initWithDetailDict(record), true);
}

void AssistantViewController::rowClick(ui::Button& sender)
{
    ui::TableViewCell* cell = assistant_rows::enclosingCell(sender.superview());
    if (!cell || !m_table)
        return;
    // The path is asked for at the time of the tap, as a reused cell may stand at another row than
    // the one it was made for.
    if (const auto path = m_table->indexPathForCell(cell))
        tableViewDidSelectRowAtIndexPath(*m_table, *path);
}

void AssistantViewController::defaultBtnClick(ui::Button& sender)
{
    ui::TableViewCell* cell = assistant_rows::enclosingCell(sender.superview());
    if (!cell || !m_table)
        return;
    if (const auto path = m_table->indexPathForCell(cell); path && entityAt(path->row))
        openAssistant(path->row, true);
}

void AssistantViewController::navRightBtnClick()
{
    if (!m_isActive)
        return;
    // The loading view is dropped by each reload, so this holds the user back only until rows have
    // been taken from the cache or a failure has been shown.
    if (m_loading) {
        ui::AlertView::initWithTitle(localized("CVNote"), "助理列表加载完成后，才能进行此操作！", nullptr,
                                     localized("CVOK"))
            ->show();
        return;
    }
    ui::NavigationController* navigation = navigationController();
    // The management screen is made by name, so registerAssistantScreens must have run; without it
    // the button does nothing.
    if (!navigation || !ui::ScreenRegistry::isRegistered(kManagementScreen))
        return;
    if (auto screen = ui::ScreenRegistry::create(kManagementScreen))
        navigation->pushViewController(screen, true);
}

void AssistantViewController::showOMGToast()
{
    Utility::showToast({ localized("CVNET_ERROR_MESSAGE"), Utility::Toast::Edge::Bottom, 60, 1.5 });
}

void AssistantViewController::setPopoViewString(ui::View& host, const std::string& text)
{
    auto* bubble = dynamic_cast<ui::ImageView*>(host.viewWithTag(kBubbleTag));
    auto* caption = dynamic_cast<ui::Label*>(host.viewWithTag(kBubbleLabelTag));
    if (!bubble || !caption)
        return;
    // Measured with a limit of 10000, wide enough for the text to stay on one line, so this is its
    // natural width.
    const double width = gfx::TextLayout::measure(text, ui::Font::system(14), { 10000, 18 }).width;
    struct Size {
        double y, width, height;
        const char* image;
        ui::Rect label;
    };
    // The three sizes go with three pictures: a text 180 wide is not below 150 but below 210, so
    // it gets the middle picture at 164 by 91. The larger the bubble, the higher its y, and the x
    // is kept as it was.
    const Size size = width < 150   ? Size { 3, 132, 74, "popo.png", { 37, 20, 75, 36 } }
                      : width < 210 ? Size { -5, 164, 91, "popo_mid.png", { 40, 27, 105, 36 } }
                                    : Size { -13, 181, 106, "popo_big.png", { 58, 28, 100, 54 } };
    bubble->setFrame({ bubble->frame().minX(), size.y, size.width, size.height });
    bubble->setImage(SkinManager::getImageWithName(size.image));
    caption->setFrame(size.label);
    caption->setText(text);
}

// Works on the cell the table has for the row at this moment; without one there is nothing to
// change.
void AssistantViewController::hiddenSessionView(const ui::IndexPath& path)
{
    ui::TableViewCell* cell = m_table ? m_table->cellForRowAtIndexPath(path) : nullptr;
    if (!cell)
        return;
    if (ui::View* bubble = cell->viewWithTag(kBubbleTag))
        bubble->setHidden(true);
    for (int tag : { kNameTag, kMessageTag })
        if (auto* text = dynamic_cast<ui::Label*>(cell->viewWithTag(tag)))
            text->setTextColor(ui::Color::black());
}

// Takes what follows the last slash of the picture address, so "a/b/c.jpg" gives "c.jpg"; without
// an address the id with ".png" is used. The name is later joined to the portrait folder, so one
// that is not a plain file component yields nothing.
std::optional<std::string> AssistantViewController::portraitFileName(const AssistantEntity& entity)
{
    std::string name = entity.m_ua_id + ".png";
    if (!entity.m_head_img.empty()) {
        const std::size_t slash = entity.m_head_img.rfind('/');
        name = slash == std::string::npos ? entity.m_head_img : entity.m_head_img.substr(slash + 1);
    }
    if (!platform::isPlainFileComponent(name))
        return std::nullopt;
    return name;
}

void AssistantViewController::insertIntoImageDownArray(const std::shared_ptr<AssistantEntity>& entity)
{
    // The address is checked before the entity joins the queue, and a pass starts only if the
    // queue took it.
    if (entity && picturecheck::mayFetch(entity->m_head_img) && m_queue.add(entity))
        downLoadImage();
}

void AssistantViewController::downLoadImage()
{
    // A pass posted by the last answer may find the next portrait already started.
    if (m_queue.empty() || m_queue.busy())
        return;
    // The entity stays at the head during its download, because didReceiveData takes it from there
    // again.
    const std::shared_ptr<AssistantEntity> entity = m_queue.head();
    // Without a file name the picture could not be stored, so it is not fetched. The entry has to
    // be popped and a new pass posted, or the portraits behind it would wait on.
    if (!portraitFileName(*entity)) {
        RAVO_LOG_WARN("portrait of assistant %s has no usable file name", entity->m_ua_id.c_str());
        m_queue.pop();
        m_queue.nextLater(self());
        return;
    }
    // No answer will come for a fetch that did not start, so the queue is moved on here.
    if (!m_queue.fetch(self(), entity->m_head_img)) {
        m_queue.pop();
        m_queue.nextLater(self());
    }
}

void AssistantViewController::didReceiveData(DownloadHelper& helper, const platform::Data& data)
{
    // Data from a helper that the queue is not fetching with is ignored; the head would belong to
    // another download.
    if (!m_queue.fetching(helper))
        return;
    const std::shared_ptr<AssistantEntity> entity = m_queue.head();
    std::weak_ptr<AssistantViewController> weak = self();
    // The result comes through a callback, when the screen may be gone, hence the weak pointer.
    // The entity is held strongly, so it is still there to be matched with its picture.
    m_queue.check(data, "portrait of assistant " + entity->m_ua_id,
                  [weak, entity](const picturecheck::Checked& checked, const platform::Data& bytes) {
                      if (auto screen = weak.lock())
                          screen->portraitChecked(entity, bytes, checked.decodes());
                  },
                  gfx::ImageKind::Small);
}

void AssistantViewController::portraitChecked(const std::shared_ptr<AssistantEntity>& entity,
                                              const platform::Data& data, bool decodes)
{
    // The queue is released and moved on before the result is looked at, so a picture that does
    // not decode or cannot be written does not hold up the others.
    m_queue.checked(entity);
    m_queue.nextLater(self());
    const auto name = portraitFileName(*entity);
    if (!decodes || !name)
        return;
    // Written before the row is reloaded, so that the new cell can find the file.
    if (!picturecheck::store(AssistantEntity::portraitFolder() + "/" + *name, data, entity->m_head_img)) {
        RAVO_LOG_ERROR("portrait not written: %s", name->c_str());
        return;
    }
    // The row was noted when the cell was filled, and the list may have changed since. It is
    // reloaded only if it still exists and still holds this same entity.
    const platform::Value& row = entity->m_additionalObject;
    if (m_table && row.isInteger() && row.integerValue() >= 0 && row.integerValue() < m_table->numberOfRowsInSection(0)
        && entityAt(static_cast<int>(row.integerValue())) == entity)
        m_table->reloadRowsAtIndexPaths({ ui::IndexPath::forRow(static_cast<int>(row.integerValue()), 0) },
                                        ui::TableViewRowAnimation::None);
}

void AssistantViewController::dataDownloadFailed(DownloadHelper& helper, const std::string& reason)
{
    if (!m_queue.fetching(helper))
        return;
    RAVO_LOG_WARN("portrait %s not fetched: %s", helper.urlString().c_str(), reason.c_str());
    // The failed portrait leaves the queue and the next one gets its turn; it is not tried again
    // from here.
    m_queue.fetchFailed(helper);
    m_queue.pop();
    m_queue.nextLater(self());
}

// Compares the parts as numbers and not as text, so "1.10" is newer than "1.9".
bool AssistantViewController::isNewerVersion(const std::string& offered, const std::string& installed)
{
    std::vector<long long> a = versionParts(offered);
    std::vector<long long> b = versionParts(installed);
    const std::size_t count = std::max(a.size(), b.size());
    // The shorter version is filled up with zeros. Without that "1.2.0" would count as newer than
    // "1.2", since a longer vector with the same beginning compares greater.
    a.resize(count, 0);
    b.resize(count, 0);
    return a > b;
}

void AssistantViewController::versionUpdate(const platform::Notification& notification)
{
    const std::string offered = userInfoText(notification.userInfo, "version_name");
    const std::string installed = Utility::getVersion();
    RAVO_LOG_INFO("versionUpdate %s %s", offered.c_str(), installed.c_str());
    // Three things must hold: no prompt shown so far, an offered version above the installed one,
    // and an iErrorCode of "0". A notification that fails here leaves the subscription in place
    // for a later one.
    if (!m_observingVersion || !isNewerVersion(offered, installed)
        || userInfoString(notification.userInfo, "iErrorCode") != std::optional<std::string>("0"))
        return;
    auto alert = ui::AlertView::initWithTitle("", "有新的版本，确定更新吗？", this, "下次再说", { localized("CVOK") });
    alert->setTag(kVersionAlertTag);
    alert->show();
    platform::NotificationCenter::defaultCenter().removeObserver(this, kVersionNotification);
    // Cleared together with the subscription, so this screen prompts at most once; a new screen
    // made by init starts again with true.
    m_observingVersion = false;
}

void AssistantViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int index)
{
    // Index 0 is the button that puts the update off and 1 the one that confirms, so a dismissal
    // opens nothing.
    if (alert.tag() != kVersionAlertTag || index != 1)
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    if (hooks && !hooks->checkNetworkIsOK())
        return;
    // A page stored under kUpdatePageKey takes the place of the built-in one.
    std::string address = platform::UserDefaults::standard().stringForKey(kUpdatePageKey);
    ui::Application::shared().openURL(address.empty() ? kDefaultUpdatePage : address);
}

void registerAssistantScreens()
{
    registerAssistantManagementScreen();
    // The factory goes through init, so creating the screen by name also replaces the shared
    // instance.
    ui::ScreenRegistry::registerFactory("AssistantViewController",
                                        [] { return std::static_pointer_cast<ui::ViewController>(AssistantViewController::init()); });
}
