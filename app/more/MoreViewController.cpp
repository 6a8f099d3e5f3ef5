/*
 * Builds a table from a menu file in the bundle and acts on its rows. loadMenu fills the group and
 * row lists that the data source methods read. A tap in the first section goes to openRow, which
 * opens a screen by class name or starts a version check; a tap in the second asks whether to log
 * out. The version answer comes back from MoreAdapter as a notification to versionUpdate. Both
 * alerts report to one handler, which tells them apart by object.
 */
#include "app/more/MoreViewController.h"

#include "app/shell/SkinManager.h"
#include "app/more/FeedbackViewController.h"
#include "app/more/MoreAdapter.h"
#include "app/more/PersonalInfoViewController.h"
#include "app/more/ThemeBackgroundViewController.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/ElementScreens.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Toast.h"

#include <algorithm>

namespace {

// Two identifiers keep the kinds apart on reuse: a menu cell has three tagged subviews that a
// logout cell lacks.
constexpr const char* kMenuCellId = "MoreMenuCell";
constexpr const char* kLogoutCellId = "MoreLogoutCell";

// Empty parts are kept: "1..2" gives "1", "" and "2", and an empty text gives one empty part. The
// parts are views into text, which must outlive them.
std::vector<std::string_view> splitDots(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (true) {
        const std::size_t dot = text.find('.', start);
        parts.push_back(text.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
        if (dot == std::string_view::npos)
            return parts;
        start = dot + 1;
    }
}

// An empty part is not a number, so it is compared as text and sorts before "0".
bool isDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Returns -1, 0 or 1. Two numeric parts lose their leading zeros, then the longer one is greater,
// and at equal length character order is number order: "010" against "9" becomes "10" against "9"
// and gives 1. If either part has another character, both are compared as text, so "10" comes
// before "9b".
int compareParts(std::string_view a, std::string_view b)
{
    if (isDigits(a) && isDigits(b)) {
        // By value without converting, so long parts cannot overflow.
        a.remove_prefix(std::min(a.find_first_not_of('0'), a.size()));
        // For a part of zeros only the search gives npos, which min cuts to the full length: "0"
        // and "000" both become empty and thus equal.
        b.remove_prefix(std::min(b.find_first_not_of('0'), b.size()));
        if (a.size() != b.size())
            return a.size() < b.size() ? -1 : 1;
    }
    const int order = a.compare(b);
    return order < 0 ? -1 : (order > 0 ? 1 : 0);
}

} // namespace

MoreViewController::~MoreViewController()
{
    // An alert can outlive the menu.
    for (const auto& alert : { updateAlertView, m_logoutAlert })
        if (alert)
            alert->setDelegate(nullptr);
}

// The first differing part decides, and a missing part counts as 0: "1.2" equals "1.2.0", and
// "1.10" is greater than "1.9".
int MoreViewController::compareVersions(std::string_view a, std::string_view b)
{
    const auto left = splitDots(a);
    const auto right = splitDots(b);
    for (std::size_t i = 0; i < std::max(left.size(), right.size()); ++i) {
        const std::string_view x = i < left.size() ? left[i] : std::string_view("0");
        const std::string_view y = i < right.size() ? right[i] : std::string_view("0");
        if (const int order = compareParts(x, y))
            return order;
    }
    return 0;
}

// The running version goes first, so a negative order means it is older: running "1.9" against
// server "1.10" gives -1 and true. Equal versions, or an answer without a version name, give
// false.
bool MoreViewController::isNewerVersion(std::string_view server, std::string_view running)
{
    return !server.empty() && compareVersions(running, server) < 0;
}

std::string MoreViewController::updatePageAddress()
{
    const std::string stored = platform::UserDefaults::standard().stringForKey(kUpdateAddressKey);
    return stored.empty() ? kDefaultUpdateAddress : stored;
}

bool MoreViewController::isDomainEnterprise()
{
    return platform::UserDefaults::standard().boolForKey(kDomainEnterKey);
}

void MoreViewController::viewDidLoad()
{
    navigationLeftButton->setHidden(false);
    setNavigationTitle(platform::Bundle::localizedString("CVMore"));

    const ui::Rect screen = ui::Screen::main().bounds();
    infoTableView = std::make_shared<ui::TableView>(
        ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight - 20), ui::TableViewStyle::Grouped);
    infoTableView->setBackgroundView(nullptr);
    infoTableView->setBackgroundColor(ui::Color::clear());
    infoTableView->setDataSource(this);
    infoTableView->setDelegate(this);
    view()->addSubview(infoTableView);

    // viewDidUnload leaves the observer in place, so it is removed first; otherwise loading the
    // view again could register it twice and handle each answer twice.
    platform::NotificationCenter::defaultCenter().removeObserver(this, MoreAdapter::kVersionNotification);
    platform::NotificationCenter::defaultCenter().addObserver(
        this, MoreAdapter::kVersionNotification,
        [this](const platform::Notification& notification) { versionUpdate(notification); });

    // The order matters: reloadData reads the lists filled here, and the content height compared
    // below depends on the rows it loads.
    loadMenu();
    infoTableView->reloadData();
    // The menu is meant to fit; it scrolls only when its rows do not.
    infoTableView->setScrollEnabled(infoTableView->contentSize().height > infoTableView->frame().height());
}

// Drops the table and the lists, which viewDidLoad builds again. The version observer stays, and
// versionUpdate does not touch the table, so an answer can still be handled meanwhile.
void MoreViewController::viewDidUnload()
{
    infoTableView.reset();
    groupArray.clear();
    itemArr0.clear();
    itemArr1.clear();
    doc.reset();
}

// The lists are emptied first, so a file that cannot be parsed leaves a table without sections,
// not the rows of an earlier load.
void MoreViewController::loadMenu()
{
    groupArray.clear();
    itemArr0.clear();
    itemArr1.clear();
    doc = platform::XmlDocument::parseFile(platform::Bundle::mainBundle().bundlePath() + "/" + kMenuFile);
    if (doc)
        groupArray = doc->elementsForXPath("//root/Group");
    std::string names;
    for (const auto& group : groupArray)
        names += (names.empty() ? "" : ", ") + group.name();
    NSLOGEX("groupArray = %d (%s)", int(groupArray.size()), names.c_str());
    // A file with fewer groups gives empty sections.
    if (groupArray.size() > 0)
        itemArr0 = groupArray[0].children();
    if (groupArray.size() > 1)
        itemArr1 = groupArray[1].children();
    // Only the first row with this title is taken out, and only from itemArr0. The rows after it
    // move up by one, so the row numbers used in the tap handling count the list as it is after
    // this step.
    if (isDomainEnterprise()) {
        auto password = std::find_if(itemArr0.begin(), itemArr0.end(), [](const platform::XmlElement& row) {
            return row.stringValue("Title") == kPasswordTitle;
        });
        if (password != itemArr0.end())
            itemArr0.erase(password);
    }
}

int MoreViewController::numberOfSectionsInTableView(ui::TableView&) { return int(groupArray.size()); }

// Every group of the file counts as a section, but only the first two have rows; any further one
// stays empty.
int MoreViewController::tableViewNumberOfRowsInSection(ui::TableView&, int section)
{
    if (section == 0)
        return int(itemArr0.size());
    if (section == 1)
        return int(itemArr1.size());
    return 0;
}

std::shared_ptr<ui::TableViewCell> MoreViewController::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                      const ui::IndexPath& path)
{
    const bool menuRow = path.section == 0;
    const auto& rows = menuRow ? itemArr0 : itemArr1;
    // Any section but 0 has picked itemArr1 above, so sections past 1 are turned away here,
    // together with rows outside the list. They get a blank cell.
    if (path.section > 1 || path.row < 0 || std::size_t(path.row) >= rows.size())
        return std::make_shared<ui::TableViewCell>();
    const platform::XmlElement& row = rows[std::size_t(path.row)];
    const char* identifier = menuRow ? kMenuCellId : kLogoutCellId;
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, identifier);
        // The subviews are added only to a new cell, as a reused one still has them and would
        // collect more at each reuse. The tags are how the filling step below finds them.
        if (menuRow) {
            auto icon = std::make_shared<ui::ImageView>(ui::Rect(15, 6, 30, 30));
            icon->setTag(kIconTag);
            cell->contentView().addSubview(icon);
            auto arrow = std::make_shared<ui::ImageView>(ui::Rect(275, 15, 15, 15));
            arrow->setTag(kArrowTag);
            cell->contentView().addSubview(arrow);
            auto title = std::make_shared<ui::Label>(ui::Rect(55, 8, 200, 25));
            title->setTag(kTitleTag);
            title->setBackgroundColor(ui::Color::clear());
            cell->contentView().addSubview(title);
        }
    }
    if (menuRow) {
        cell->setBackgroundColor(ui::Color::white());
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        // The cast gives null if the tagged view is missing or of another type; then just that
        // part is left unfilled.
        if (auto* icon = dynamic_cast<ui::ImageView*>(cell->contentView().viewWithTag(kIconTag)))
            icon->setImage(SkinManager::getImageWithName(row.stringValue("Icon")));
        if (auto* arrow = dynamic_cast<ui::ImageView*>(cell->contentView().viewWithTag(kArrowTag)))
            arrow->setImage(SkinManager::getImageWithName(row.stringValue("HighlightIcon")));
        if (auto* title = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(kTitleTag)))
            title->setText(row.stringValue("Title"));
    } else {
        cell->textLabel().setText(row.stringValue("Title"));
        cell->textLabel().setTextColor(ui::Color::white());
        cell->textLabel().setTextAlignment(ui::TextAlignment::Center);
        cell->textLabel().setBackgroundColor(ui::Color::clear());
        auto plate = std::make_shared<ui::ImageView>(cell->bounds());
        plate->setImage(SkinManager::getImageWithName(row.stringValue("Icon")));
        cell->setBackgroundView(plate);
    }
    return cell;
}

void MoreViewController::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.section == 1) {
        loginoutButtonClicked();
    } else if (path.section == 0 && path.row >= 0 && std::size_t(path.row) < itemArr0.size()) {
        // openRow keeps the screen it makes for row 1, so later taps push the same object again,
        // with the state it had, and do not build a new one.
        if (path.row == 1 && publicPhoneInfoVC) {
            if (ui::NavigationController* navigation = navigationController())
                navigation->pushViewController(publicPhoneInfoVC, true);
            return;
        }
        openRow(std::size_t(path.row));
    }
    if (infoTableView.get() == &table)
        table.deselectRowAtIndexPath(path, true);
}

// The index is not checked here: the caller must have compared it with itemArr0. A row without a
// ClassName does nothing.
void MoreViewController::openRow(std::size_t row)
{
    const platform::XmlElement element = itemArr0[row];
    const std::optional<std::string> className = element.attribute("ClassName");
    if (!className)
        return;
    if (*className == kUpdateCommand)
        checkVersion();
    // Row 1 opens kPublicNumberClass whatever its ClassName says. In other rows the update command
    // has done its work with checkVersion and opens no screen.
    std::string opened = *className;
    if (row == 1)
        opened = kPublicNumberClass;
    else if (*className == kUpdateCommand)
        return;
    auto screen = ElementScreens::create(opened, element);
    if (!screen) {
        NSLOGEX("no screen %s", opened.c_str());
        return;
    }
    if (row == 1)
        publicPhoneInfoVC = screen;
    if (ui::NavigationController* navigation = navigationController())
        navigation->pushViewController(screen, true);
}

void MoreViewController::checkVersion()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        if (!hooks->checkNetworkIsOK())
            return;
    // Decided when this request's answer comes.
    versionPending = true;
    // The flag is already up when the request goes out, so an answer is shown even if it arrives
    // before this call returns.
    MoreAdapter::sharedMoreAdapter()->getVersion();
}

void MoreViewController::versionUpdate(const platform::Notification& notification)
{
    // Each version notification refreshes isUpdate, but a message to the user appears only while
    // versionPending is set, so answers to requests made elsewhere normally stay silent.
    isUpdate = false;
    const std::string server = userInfoText(notification.userInfo, "version_name");
    const std::string running = Utility::getVersion();
    NSLOGEX("\r\nversion:%s", server.c_str());
    NSLOGEX("\r\ncurrentVersionNumber:%s", running.c_str());
    isUpdate = isNewerVersion(server, running);
    if (!versionPending)
        return;
    // Cleared before the error test, so a failed answer also ends the check and a later one nobody
    // asked for here shows nothing.
    versionPending = false;
    // A failed request says so instead of claiming the version is current.
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(notification.userInfo, "iErrorCode"),
                                         userInfoString(notification.userInfo, "strErrorMsg")))
        return;
    if (isUpdate) {
        // The old alert must lose its delegate before its pointer is replaced: the handler treats
        // any alert other than updateAlertView as the logout question, so button 0 of a forgotten
        // one would log the user out.
        if (updateAlertView)
            updateAlertView->setDelegate(nullptr);
        updateAlertView = ui::AlertView::initWithTitle("", "有新的版本，确定更新吗？", this, "下次再说",
                                                       { platform::Bundle::localizedString("CVOK") });
        updateAlertView->show();
    } else {
        ui::Toast::show("已是最新版本，不需要更新！", ui::ToastPosition::Bottom, 90, 3);
    }
}

void MoreViewController::loginoutButtonClicked()
{
    if (m_logoutAlert)
        m_logoutAlert->setDelegate(nullptr);
    // The confirming button stands first here, so index 0 means yes and index 1 cancels, the
    // reverse of the update alert.
    m_logoutAlert = ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), "确定要退出登录吗？",
                                                 this, platform::Bundle::localizedString("CVOK"),
                                                 { platform::Bundle::localizedString("CVCancel") });
    m_logoutAlert->show();
}

void MoreViewController::alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex)
{
    // Index 1 accepts the update and anything else closes the alert without effect. The return
    // keeps its button 0 from reaching the logout code below.
    if (updateAlertView && &alert == updateAlertView.get()) {
        if (buttonIndex == 1)
            ui::Application::shared().openURL(updatePageAddress());
        return;
    }
    if (buttonIndex != 0)
        return;
    // Logging out drops this screen: keep it until the handler returns.
    auto keep = shared_from_this();
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->logout();
}

// Has to run before a menu row is opened: openRow knows screens only by the names in the menu
// file, and a name that yields no screen is logged and ignored.
void registerMoreMenuScreens()
{
    ui::ScreenRegistry::registerClass<MoreViewController>(MoreViewController::kClassName);
    ElementScreens::registerFactory(ThemeBackgroundViewController::kClassName,
                                    [](const platform::XmlElement& element) -> std::shared_ptr<ui::ViewController> {
                                        return ThemeBackgroundViewController::initWithElement(element);
                                    });
    // The home grid's menu makes it plainly, the More menu with its row.
    ui::ScreenRegistry::registerClass<FeedbackViewController>(FeedbackViewController::kClassName);
    ElementScreens::registerFactory(FeedbackViewController::kClassName,
                                    [](const platform::XmlElement& element) -> std::shared_ptr<ui::ViewController> {
                                        return FeedbackViewController::initWithElement(element);
                                    });
    registerPersonalInfoScreen();
}
