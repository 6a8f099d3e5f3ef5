/*
 * Shows the home grid of module icons with badges, page dots, a menu and an optional search bar,
 * and also steers the download of the caller data. Icons, tags and target screens are matched by
 * index, so their order must agree. Outside services come as optional callbacks in one shared
 * Environment, each tested before it is called. The caller data advances by notifications: the
 * access answer asks for the status, the status may ask for the contacts, and their answer brings
 * the address to download. A failed download offers a retry with the address kept from that step.
 */
#include "app/shell/MainViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/IconView.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "foundation/ravo_log.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/ScrollView.h"

#include <cstdlib>
#include <optional>

namespace {

// Badges sit on fixed icon positions, whatever the modules are.
constexpr std::size_t kCallRecordIndex = 1;
// Counted from 0 in rows of three: 2 is the last icon of the first row, 4 the middle one of the
// second.
constexpr std::size_t kAssistantIndex = 2;
constexpr std::size_t kProjectIndex = 4;
constexpr std::size_t kAnnouncementIndex = 6;

constexpr double kIconSize = IconView::kSize;
// The icon's 96 plus 6 between rows.
constexpr double kRowPitch = 102;
constexpr double kGridTop = 17;
constexpr double kPageWidth = 320;
constexpr double kContentHeight = 416;

// The menu's screens, by their place in the sheet.
const char* const kMenuScreens[] = { "HelpWebViewController", "FeedbackViewController", "AboutOursViewController" };
// Equals the number of entries in kMenuScreens, which keeps a smaller choice inside that array. A
// new screen needs this value and the titles in rightButtonAction changed with it.
constexpr int kLogoutIndex = 3;

bool errorCodeIsZero(const platform::Dictionary& info)
{
    // A missing code is not 0, so an answer without one counts as failed.
    auto code = userInfoInt(info, "errorCode");
    return code && *code == 0;
}

// The exchange succeeded and the server did not refuse: a result code it
// gives must be 0 (its commands read a missing one as 0).
bool callerDataAnswered(const platform::Dictionary& info, const char* resultCodeKey)
{
    return errorCodeIsZero(info) && (!info.contains(resultCodeKey) || userInfoResultCode(info, resultCodeKey) == 0);
}

// "a/b.png" -> "a/b_down.png"; nothing without a ".".
std::optional<std::string> pressedImageName(const std::string& name)
{
    // The last dot is the one that counts: "a.b.png" becomes "a.b_down.png".
    const auto dot = name.rfind('.');
    if (dot == std::string::npos)
        return std::nullopt;
    return name.substr(0, dot) + "_down" + name.substr(dot);
}

MainViewController::Environment& sharedMainEnvironment()
{
    static MainViewController::Environment environment;
    return environment;
}

} // namespace

void MainViewController::setEnvironment(Environment environment)
{
    // Replaces the whole set, so a callback left empty in the new one is switched off. The search
    // bar's maker is consulted only in loadView and must be set before that; the others are looked
    // up at each use.
    sharedMainEnvironment() = std::move(environment);
}

MainViewController::Environment& MainViewController::environment()
{
    return sharedMainEnvironment();
}

MainViewController::MainViewController(platform::Array icons)
    : m_moduleArray(std::move(icons))
{
}

MainViewController::~MainViewController()
{
    // The observers hold a bare pointer to this screen; one left behind would be called on a
    // destroyed object.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    // The sheet also points back here as its delegate and may outlive the screen if it is still
    // held elsewhere.
    if (m_menu)
        m_menu->setDelegate(nullptr);
}

std::shared_ptr<MainViewController> MainViewController::initWithCustomConfig(const platform::Array& icons)
{
    // Observers are added here and not in the constructor, so a screen constructed directly hears
    // none of these notifications.
    auto grid = std::make_shared<MainViewController>(icons);
    auto& center = platform::NotificationCenter::defaultCenter();
    MainViewController* self = grid.get();
    // The destructor removes every observer of this screen.
    center.addObserver(self, "GET_CONTACT_RES_NOTIFICATION",
                       [self](const platform::Notification& n) { self->handleGetAccessiableResources(n.userInfo); });
    center.addObserver(self, "GET_CONTACT_STATUS_NOTIFICATION",
                       [self](const platform::Notification& n) { self->handleGetContactStatus(n.userInfo); });
    center.addObserver(self, "GET_CONTACTS_NOTIFICATION",
                       [self](const platform::Notification& n) { self->handleGetContacts(n.userInfo); });
    center.addObserver(self, "kNOTY_UPDATE_UNACCEPT_CALL_POP_NUM",
                       [self](const platform::Notification&) { self->setCallRecordPopNum(); });
    center.addObserver(self, "REFRESH_GROUP_NOTIFICATION_Q",
                       [self](const platform::Notification&) { self->setProjectPopNum(); });
    center.addObserver(self, "DOWNLOAD_CONTACTS_NOTIFICATION",
                       [self](const platform::Notification& n) { self->handleDownloadContacts(n.userInfo); });
    return grid;
}

void MainViewController::setViewControllers(std::vector<std::shared_ptr<ui::ViewController>> screens)
{
    // Entry k is the screen for icon k. A null entry, or a list shorter than the icons, leaves
    // those icons without effect when tapped.
    m_viewControllers = std::move(screens);
}

int MainViewController::numberOfPages() const
{
    const int icons = static_cast<int>(m_moduleArray.size());
    // Rounds up: one icon more than a full page makes a second page. An empty grid would give 0,
    // which max lifts to 1.
    return std::max(1, (icons + kIconsPerPage - 1) / kIconsPerPage);
}

void MainViewController::loadView()
{
    // Comes first because the code below adds to navigationView and view().
    RootViewController::loadView();
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    const double height = screen.height();

    auto logo = std::make_shared<ui::ImageView>(ui::Rect { 10, 8, 137, 28 });
    logo->setImage(SkinManager::getImageWithName("main_corvela_logo.png"));
    navigationView->addSubview(logo);

    const std::string enterprise = platform::UserDefaults::standard().stringForKey("kEenterpriseName");
    // With no stored name the edition label is left out, since it would read just "-版".
    if (!enterprise.empty()) {
        auto edition = std::make_shared<ui::Label>(ui::Rect { 147, 9, 130, 28 });
        edition->setTag(kEditionLabelTag);
        edition->setText("-" + enterprise + "版");
        edition->setBackgroundColor(ui::Color::clear());
        edition->setTextColor(ui::Color::fromRGB255(199, 254, 255));
        navigationView->addSubview(edition);
    }

    auto menu = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { width - 45, 4, 36, 36 });
    menu->setTag(kMenuButtonTag);
    menu->setImage(SkinManager::getImageWithName("project_menu_button.png"), ui::Normal);
    menu->setImage(SkinManager::getImageWithName("project_menu_button_down.png"), ui::Highlighted);
    menu->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { rightButtonAction(); });
    navigationView->addSubview(menu);

    // Dragging moves the grid freely: no paging and no scroll delegate, so
    // the page dots follow only the page control.
    m_mainScrollView = std::make_shared<ui::ScrollView>(ui::Rect { 0, 86, width, height - 80 });
    m_mainScrollView->setShowsHorizontalScrollIndicator(false);
    m_mainScrollView->setShowsVerticalScrollIndicator(false);
    m_mainScrollView->setPagingEnabled(false);
    m_mainScrollView->setBackgroundColor(ui::Color::clear());
    view()->addSubview(m_mainScrollView);

    // Three icons leave four equal gaps: on a 320 wide screen (320 - 288) / 4 = 8, so the columns
    // start at x = 8, 112 and 216.
    const double gap = (width - 3 * kIconSize) / 4;
    // loadView may run again; icons of an earlier run would shift the positions the badges rely
    // on.
    m_mArrayIconViews.clear();
    for (std::size_t k = 0; k < m_moduleArray.size(); ++k) {
        const platform::Value& entry = m_moduleArray[k];
        // Needs kIconsPerPage to be a multiple of 3, or a later page would not begin in column 0.
        // On the first page, k = 4 gives column 1 and row 1, which is x = 112 on a 320 wide screen
        // and y = 17 + 102 = 119.
        const std::size_t column = k % 3;
        const std::size_t row = (k % kIconsPerPage) / 3;
        const std::size_t page = k / kIconsPerPage;
        auto icon = IconView::initWithFrame(
            { gap + column * (kIconSize + gap) + page * width, kGridTop + row * kRowPitch, kIconSize, kIconSize });
        // An entry that is not a dictionary still gets an icon, without picture or title, so the
        // later ones keep their index.
        const platform::Value& iconName = entry.isDictionary() ? entry["icon"] : platform::Value::null();
        if (iconName.isString()) {
            icon->setImage(SkinManager::getImageWithName(iconName.string()));
            if (auto pressed = pressedImageName(iconName.string()))
                icon->setSelectedImage(SkinManager::getImageWithName(*pressed));
        }
        const platform::Value& title = entry.isDictionary() ? entry["title"] : platform::Value::null();
        icon->setTitle(title.isString() ? title.string() : std::string());
        icon->setClickCb([this](IconView& tapped) { modulePressed(tapped.tag()); });
        // The tag carries the module's index to modulePressed, which subtracts kFirstIconTag
        // again.
        icon->setTag_(kFirstIconTag + static_cast<int>(k));
        m_mainScrollView->addSubview(icon);
        m_mArrayIconViews.push_back(icon);
    }
    const int pages = numberOfPages();
    m_mainScrollView->setContentSize({ pages * kPageWidth, kContentHeight });

    m_pageController = std::make_shared<ui::PageControl>(ui::Rect { 141, height - 80, 38, 36 });
    m_pageController->setNumberOfPages(pages);
    m_pageController->setHidesForSinglePage(true);
    m_pageController->setHidden(pages < 2);
    m_pageController->addTarget(this, ui::ValueChanged, [this](ui::Control&, ui::ControlEvent) { pageControllPressed(); });
    view()->addSubview(m_pageController);

    if (environment().makeSearchBar) {
        // The bar spans y = 44 to 86, where the grid begins. The maker gets this screen by
        // reference and may return null for no bar.
        m_searchBarCommonView = environment().makeSearchBar({ 0, 44, width, 42 }, *this);
        if (m_searchBarCommonView)
            view()->addSubview(m_searchBarCommonView);
    }
}

void MainViewController::viewWillAppear(bool animated)
{
    RootViewController::viewWillAppear(animated);
    // The counts can change while another screen is on top, so each badge is read anew on every
    // appearance.
    setAnnouncementPopNum();
    setAssitantPopNum();
    setCallRecordPopNum();
    setProjectPopNum();
    if (m_searchBarCommonView)
        view()->bringSubviewToFront(m_searchBarCommonView.get());
}

void MainViewController::setPopNum(std::size_t index, const std::function<long long()>& count)
{
    // Also covers a notification that arrives before loadView, when there are no icons yet, and a
    // grid with fewer modules than the fixed positions expect.
    if (index >= m_mArrayIconViews.size())
        return;
    // A missing callback counts as 0, which hides the badge.
    m_mArrayIconViews[index]->setPopNum(count ? count() : 0);
}

void MainViewController::setAnnouncementPopNum()
{
    setPopNum(kAnnouncementIndex, environment().announcementUnreadCount);
}

void MainViewController::setAssitantPopNum()
{
    setPopNum(kAssistantIndex, environment().assistantUnreadCount);
}

void MainViewController::setCallRecordPopNum()
{
    setPopNum(kCallRecordIndex, environment().missedCallCount);
}

void MainViewController::setProjectPopNum()
{
    setPopNum(kProjectIndex, environment().teamUnreadCount);
}

void MainViewController::modulePressed(int tag)
{
    ui::NavigationController* navigation = navigationController();
    // A second quick tap finds the first tap's screen already on top and ends here, so no two
    // screens are pushed.
    if (!navigation || navigation->topViewController() != this) {
        NSLOGEX("touch error");
        return;
    }
    const int index = tag - kFirstIconTag;
    if (index < 0 || index >= static_cast<int>(m_viewControllers.size()) || !m_viewControllers[index])
        return;
    // An own reference keeps the screen alive through the calls below, even if setViewControllers
    // replaces the list meanwhile.
    std::shared_ptr<ui::ViewController> screen = m_viewControllers[index];
    if (environment().selectContactItem) {
        // Runs before the push, so the selection is made by the time the screen comes up. Only the
        // first two icons do this.
        if (tag == kFirstIconTag)
            environment().selectContactItem(*screen, 2);
        else if (tag == kFirstIconTag + 1)
            environment().selectContactItem(*screen, 0);
    }
    navigation->pushViewController(screen, true);
}

void MainViewController::rightButtonAction()
{
    auto localized = [](const char* key) { return platform::Bundle::localizedString(key); };
    // The member lets the destructor detach the sheet. The order of the titles is a contract with
    // actionSheetClickedButtonAtIndex: the first three match kMenuScreens and the fourth is the
    // logout.
    m_menu = std::make_shared<ui::ActionSheet>(
        std::string(), this, localized("CVCancel"), std::string(),
        std::vector<std::string> { localized("帮助"), localized("意见反馈"), localized("关于"), localized("退出登录") });
    m_menu->showInView(*view());
}

void MainViewController::actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index)
{
    // Counts from the first title: the second one gives 1 and opens "FeedbackViewController".
    // Indexes before the titles give a negative choice and return, and those after them match
    // neither branch, so cancelling does nothing.
    const int choice = index - sheet.firstOtherButtonIndex();
    if (sheet.firstOtherButtonIndex() < 0 || choice < 0)
        return;
    if (choice < kLogoutIndex) {
        // Null means that no class is registered under the name; the menu choice is then only
        // logged.
        if (auto screen = ui::ScreenRegistry::create(kMenuScreens[choice]))
            presentViewController(screen, true);
        else
            NSLOGEX("no screen %s", kMenuScreens[choice]);
        return;
    }
    if (choice == kLogoutIndex) {
        // Logging out drops this screen: keep it until the handler returns.
        auto keep = shared_from_this();
        if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
            hooks->logout();
    }
}

void MainViewController::pageControllPressed()
{
    const int page = m_pageController->currentPage();
    NSLOGEX("_pageController.currentPage:%d", page);
    // Uses the same screen width that placed the icons, so page 1 on a 320 wide screen scrolls to
    // x = 320.
    m_mainScrollView->setContentOffset({ page * ui::Screen::main().bounds().width(), 0 }, true);
}

void MainViewController::handleGetAccessiableResources(const platform::Dictionary& info)
{
    Environment& env = environment();
    // All four steps of the caller data start with this test: without the callback, or when it
    // says no, the step ends without a word to the user.
    if (!env.canReadCallLog || !env.canReadCallLog())
        return;
    auto found = info.find("accessiable_db");
    // A string is read as a number, so "1" grants access while "0" and "true" do not. Other values
    // use their own truth value, and a missing key means no access.
    const bool accessible = found != info.end()
        && (found->second.isString() ? std::strtoll(found->second.string().c_str(), nullptr, 10) != 0
                                     : found->second.boolValue());
    if (accessible) {
        if (env.contactsGetStatus)
            env.contactsGetStatus();
    } else {
        RAVO_LOG_INFO("can't access call record db!!!");
    }
}

void MainViewController::handleGetContactStatus(const platform::Dictionary& info)
{
    Environment& env = environment();
    if (!env.canReadCallLog || !env.canReadCallLog() || !callerDataAnswered(info, "RequstResultCode"))
        return;
    const std::string serverTime = userInfoText(info, "last_update_time");
    // Without the callback the directory counts as absent, which leads to fetching it. A missing
    // isDbVersionOverdue, in contrast, counts as up to date.
    const bool exists = env.directoryExists && env.directoryExists();
    if (!exists || (env.isDbVersionOverdue && env.isDbVersionOverdue(serverTime))) {
        // No time is no version: the one noted before stays.
        if (!serverTime.empty() && env.setTemplateVersion)
            env.setTemplateVersion(serverTime);
        if (env.contactsGetMyContacts)
            env.contactsGetMyContacts();
    } else if (env.writeIncomingShowFile) {
        // The directory is there and current, so nothing is fetched and only this file is written.
        env.writeIncomingShowFile();
    }
}

void MainViewController::handleGetContacts(const platform::Dictionary& info)
{
    Environment& env = environment();
    if (!env.canReadCallLog || !env.canReadCallLog() || !callerDataAnswered(info, "result_code"))
        return;
    std::string url = userInfoText(info, "file_url");
    // Nothing to download; a kept address stays for the retry.
    if (url.empty())
        return;
    // Kept in a member because the retry comes after this handler has returned and its `info` is
    // gone.
    m_tmpDownloadUrl = std::move(url);
    startDownload();
}

// Shared by the first attempt and the retry, so both show the overlay before the request goes out.
void MainViewController::startDownload()
{
    Environment& env = environment();
    if (env.showDownloadOverlay)
        env.showDownloadOverlay(kDownloadingMessage);
    if (env.contactsDownloadMyContacts)
        env.contactsDownloadMyContacts(m_tmpDownloadUrl);
}

void MainViewController::handleDownloadContacts(const platform::Dictionary& info)
{
    Environment& env = environment();
    // The test is turned round here: success needs nothing more, and only a failure goes on to the
    // alert. A notification without a code counts as a failure.
    if (!env.canReadCallLog || !env.canReadCallLog() || errorCodeIsZero(info))
        return;
    auto alert = std::make_shared<BlockAlertView>(
        std::string(), "来电数据下载失败会导致来电弹屏不可用,请检查网络后重试!", "取消",
        std::vector<std::string> { "重试" });
    // The answer may come after this screen is gone, for instance after a logout; a weak pointer
    // notices that without keeping the screen alive.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    alert->showWithOperation([weak](long index) {
        auto self = std::static_pointer_cast<MainViewController>(weak.lock());
        if (!self)
            return;
        // Index 0 is the cancel button and 1 the retry. A further failure comes back through the
        // same notification and asks again.
        if (index == 1 && !self->m_tmpDownloadUrl.empty()) {
            self->startDownload();
        } else if (index == 0 && environment().hideDownloadOverlay) {
            // The overlay would otherwise keep showing its download.
            environment().hideDownloadOverlay();
        }
    });
}
