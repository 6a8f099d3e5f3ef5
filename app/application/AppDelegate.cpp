/*
 * Runs the application's life cycle: it wires the areas together at launch, shows the start page
 * or the sign-in screen, and builds the home grid from the policy once a sign-in succeeds. The
 * signed-in flag decides whether the message connection may be opened, and a repeating timer
 * reopens it after a loss. Incoming messages go to the stores first and then out as notifications
 * that the screens listen to. Going to the background closes the connection and becoming active
 * opens it again. Reachability, push registration, location reports and payment results also
 * arrive here and are passed on.
 */
#include "app/application/AppDelegate.h"

#include <algorithm>
#include <cstdio>

#include "app/shell/SkinManager.h"
#include "app/account/AccountAdapter.h"
#include "app/login/AppDelegateAdapter.h"
#include "app/assistant/TextViewLinkPolicy.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetPhizData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/AssistantStores.h"
#include "app/assistant/AssistantViewController.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/addressbook/AddressBookViewController.h"
#include "app/contacts/addressbook/FavoriteContactsCell.h"
#include "app/invite/GroupViewController.h"
#include "app/invite/InviteDataHandle.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/contacts/picker/ContactsSelectViewController.h"
#include "app/callhistory/ContactsBackupViewController.h"
#include "app/callhistory/BlackListViewController.h"
#include "app/callhistory/CallHistoryCell.h"
#include "app/contacts/TalkRecordHandle.h"
#include "app/invite/InviteScreens.h"
#include "app/invite/SegmentedViewController.h"
#include "app/more/PasswordSettingViewController.h"
#include "app/more/PersonalProfileVC.h"
#include "app/more/PersonalStatusVC.h"
#include "app/more/RecommendedSoftwareViewController.h"
#include "app/proceeding/ProceedingViewController.h"
#include "app/shortcutremind/ShortcutRootViewController.h"
#include "logic/contacts/ContactDBHandle.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/notify/AnnouncementsViewController.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/projectteam/ProjectTeamStores.h"
#include "app/shell/AppUtility.h"
#include "app/shell/BlockAlertView.h"
#include "app/shell/ConsoleGesture.h"
#include "app/register/AccountViewController.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/CrashLogger.h"
#include "app/shell/DisMissKeyboard.h"
#include "app/shell/GlobalDB.h"
#include "app/login/LoginViewController.h"
#include "app/shell/MainViewController.h"
#include "app/contacts/search/HomeGridSearchBar.h"
#include "app/application/ModuleScreens.h"
#include "app/shell/NSLogEx.h"
#include "app/widgets/SignUpHooks.h"
#include "app/shell/UserDataRemovals.h"
#include "app/login/StartPageViewController.h"
#include "app/share/WeiBoViewController.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/device/DeviceToken.h"
#include "platform/net/UrlCache.h"
#include "platform/device/LocalNotifications.h"
#include "platform/device/PushRegistration.h"
#include "platform/services/PaymentClient.h"
#include "platform/services/UsageAnalytics.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"
#include "app/teams/ProjectTeamViewController.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"

namespace {

// These two titles share one screen in buildModules, so they must stay identical to the titles in
// kModules.
constexpr const char* kContactsTitle = "通讯录";
constexpr const char* kCallHistoryTitle = "通话记录";
// Only a reservation for the two vectors in buildModules; a policy with more items still works.
constexpr std::size_t kModuleCapacity = 9;

// Ties a title from the policy to the class name that ScreenRegistry creates and to the icon shown
// on the home grid.
struct ModuleEntry {
    const char* title;
    const char* className;
    const char* icon;
};

// Exact title comparison; the empty title is the screen of further functions.
constexpr ModuleEntry kModules[] = {
    { "通讯录", "AddressBookViewController", "address_button.png" },
    { "通话记录", "CallHistoryViewController", "call_button.png" },
    { "企业助理", "AssistantViewController", "assistant_button.png" },
    { "待办事项", "ProceedingViewController", "todo_button.png" },
    { "项目组", "ProjectTeamViewController", "group_button.png" },
    { "快捷提醒", "ShortcutRootViewController", "quickly_rem_button.png" },
    { "企业公告", "AnnouncementsViewController", "notice_button.png" },
    { "个人信息", "PersonalProfileVC", "personal_button.png" },
    { "", "MoreViewController", "more_button.png" },
};

// Returns null for a title that is not in the table, and buildModules then leaves the item out.
// The pointer refers to the constant table and stays valid for the whole run.
const ModuleEntry* moduleForTitle(const std::string& title)
{
    for (const ModuleEntry& entry : kModules)
        if (title == entry.title)
            return &entry;
    return nullptr;
}

std::string localized(const char* key)
{
    return platform::Bundle::localizedString(key);
}

void showNetworkToast(Utility::Toast::Edge edge, double offset, double duration)
{
    Utility::showToast({ localized("CVNET_ERROR_MESSAGE"), edge, offset, duration });
}

// Takes the user info by value and moves it on; without a second argument the notification carries
// an empty dictionary.
void postNotification(const char* name, platform::Dictionary userInfo = {})
{
    platform::NotificationCenter::defaultCenter().post(name, std::move(userInfo));
}

} // namespace

AppDelegate::AppDelegate() = default;

// Cuts the ties that lead back to this object. The reachability observer captures this and both
// managers hold it as their delegate, so a later callback would reach a destroyed object.
AppDelegate::~AppDelegate()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    stopHeartbeat();
    // Termination may have released the manager already; none is made here.
    if (MessagerManager* manager = MessagerManager::existingMessagerManager())
        manager->setDelegate(nullptr);
    if (m_locManager)
        m_locManager->setDelegate(nullptr);
}

// Gives null when no delegate is set or when it is of another type. Callbacks stored beyond a call
// use this instead of capturing this, so one that fires late finds null and does nothing.
AppDelegate* AppDelegate::shared()
{
    return dynamic_cast<AppDelegate*>(ui::Application::shared().delegate());
}

bool AppDelegate::applicationDidFinishLaunchingWithOptions(ui::Application&, const platform::Dictionary&)
{
    RAVO_LOG_INFO("ENTER");
    // Links in every text view open inside the application, or not at all.
    TextViewLinkPolicy::install();
    // Most of the wiring below has to be in place before the first screen is shown, since screens
    // can post notifications, raise toasts and use their hooks as soon as they exist.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "verifyToken_notification", [](const platform::Notification& notification) {
            // Result code 2 is the adapter's to handle; only errors show here.
            Utility::hasNetErrorCodeErrorMsg(userInfoString(notification.userInfo, "errorCode"),
                                             userInfoString(notification.userInfo, "strErrorMsg"));
        });

    // Stored announcements change the grid's unread badge.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AnnouncementAdapter::kAnnouncementNotification, [](const platform::Notification&) {
            if (AppDelegate* self = AppDelegate::shared())
                self->setAnnouncementPopNum();
        });

    // Toasts of the shared utilities go to the toolkit's toast view.
    Utility::setToastPresenter([](const Utility::Toast& toast) {
        ui::Toast::show(toast.text,
                        toast.edge == Utility::Toast::Edge::Top ? ui::ToastPosition::Top : ui::ToastPosition::Bottom,
                        toast.offset, toast.duration);
    });

    const ui::Rect screen = ui::Screen::main().bounds();
    setWindow(std::make_shared<ui::Window>(ui::Rect(0, 0, screen.width(), screen.height() + 20)));

    // The answer comes later through one of the two callbacks, so nothing in the launch may rely
    // on the device token being stored yet.
    platform::PushRegistration::shared().registerForRemoteNotificationTypes(
        platform::kRemoteNotificationTypeBadge | platform::kRemoteNotificationTypeSound
            | platform::kRemoteNotificationTypeAlert,
        [](const platform::DeviceToken& token) {
            if (AppDelegate* self = AppDelegate::shared())
                self->applicationDidRegisterForRemoteNotificationsWithDeviceToken(
                    ui::Application::shared(), platform::Data(token.bytes().begin(), token.bytes().end()));
        },
        [](const std::string& error) {
            if (AppDelegate* self = AppDelegate::shared())
                self->applicationDidFailToRegisterForRemoteNotificationsWithError(ui::Application::shared(), error);
        });
    platform::LocalNotifications::shared().setHandler([](const platform::LocalNotification& notification) {
        if (AppDelegate* self = AppDelegate::shared())
            self->applicationDidReceiveLocalNotification(notification);
    });
    setCVRLocalNotification();
    // Must run before the first screen, because checkNetworkIsOK reads the flag that this sets.
    networkListening();

    GlobalDB::shareDB().initData();
    LocationGetContactsStruct::shareLocationGetContactsStruct();

    // Registration makes the screens available by class name. buildModules creates them through
    // ScreenRegistry after the sign-in, and a class that is not registered by then is logged and
    // missing from the home grid.
    registerInviteScreens();
    registerCallHistoryScreens();
    // The blacklist tab leaves, hides the bar and switches tabs through the area.
    BlackListViewController::setContactArea({
        [] { ContactRootViewController::shareController()->hideRealTabBar(); },
        [](int index) { ContactRootViewController::shareController()->selectItemIndex(index); },
        [] { ContactRootViewController::shareController()->goBack(); } });
    registerMoreScreens();
    // An accepted password change is remembered where the login screen keeps it.
    PasswordSettingViewController::setPasswordAccepted(&LoginViewController::changePassWord);
    registerAnnouncementScreens();
    registerShortcutRemindScreens();
    registerTeamScreens();
    registerAssistantScreens();
    WeiBoViewController::registerScreen();
    ProceedingViewController::registerScreen();
    AddressBookViewController::registerScreen();
    ContactsSelectViewController::registerScreen();
    AccountViewController::registerScriptScreen();
    registerModuleScreens();
    installScreenEnvironments();
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Only the presence of the key counts, so it is stored as its own value. The first launch
    // shows the start page and sets the key; later launches find it and go straight to the sign-in
    // screen.
    if (defaults.objectForKey(kFirstLoadKey).isNull()) {
        setRoot(StartPageViewController::init());
        window()->makeKeyAndVisible();
        defaults.setObjectForKey(kFirstLoadKey, kFirstLoadKey);
    } else {
        goToMainView();
    }

    // Incoming messages reach messagerManagerMessage from here on. The connection itself is opened
    // later, by loginSuccessful.
    MessagerManager::shareMessagerManager()->setDelegate(this);
    platform::UsageAnalytics::shared().startWithAppKey(platform::UsageAnalytics::appKeySetting(), 0, {});
    VkrAddressBook::sharAddressBook();

    // The screen is looked up when the gesture happens, since the root changes between sign-in,
    // home grid and sign-out.
    m_consoleGesture = std::make_unique<ConsoleGesture>([] () -> ui::ViewController* {
        AppDelegate* self = AppDelegate::shared();
        return self ? self->mainViewController().get() : nullptr;
    });
    m_consoleGesture->attachToWindow(*window());

    RAVO_LOG_INFO("LEAVE");
    return true;
}

// Fills the hooks through which screens reach the delegate and other areas without including them.
// The hooks look their targets up when called, so filling them here does not create the shared
// stores before they are needed.
void AppDelegate::installScreenEnvironments()
{
    // What the sign-up screen needs of the delegate and of the areas.
    AccountViewController::Environment signUp;
    signUp.isActive = [] { return AppDelegate::isActive(); };
    signUp.checkNetworkIsOK = [] {
        AppDelegate* self = AppDelegate::shared();
        // Without a delegate the network counts as missing, and no toast is shown.
        return self ? self->checkNetworkIsOK() : false;
    };
    signUp.connectToHost = [] {
        if (AppDelegate* self = AppDelegate::shared())
            self->connectToHost();
    };
    signUp.makeHomeGrid = [](std::vector<std::shared_ptr<ui::ViewController>> screens) {
        // The grid starts with an empty icon list, and the sign-up screen supplies its own view
        // controllers.
        auto home = MainViewController::initWithCustomConfig({});
        home->setViewControllers(std::move(screens));
        return std::static_pointer_cast<ui::ViewController>(home);
    };
    signUp.requestSessionData = [] {
        AssistantGetAssistantData::shareAssistantGetSessionData()->requestAssistantData();
        AssistantGetGiftData::shareAssistantGetGiftData()->requestGiftData();
    };
    signUp.makeWebPage = [](const std::string& address) {
        return std::static_pointer_cast<ui::ViewController>(CorvelaWebViewController::initWithWebViewURLString(address));
    };
    AccountViewController::setEnvironment(std::move(signUp));
    // The conversation screen reaches the sign-up screen's tab bar from below.
    SignUpHooks::shared().tabBarController = [] { return AccountViewController::shareController()->tabBarController(); };
    // What clearing a user's local data removes, area by area.
    UserDataRemovals::add("assistants", [] { AssaistantDataHandle::removeAllDataAndFile(); });
    UserDataRemovals::add("conversations", [] { SessionDataHandle::removeAllRecords(); });
    UserDataRemovals::add("profile", [] { PersonalProfileVC::removePersonalInfor(); });
    UserDataRemovals::add("announcements", [] { AnnouncementsDataHandle::removeAll(); });
    // Pages and pictures fetched while signed in, some at addresses with the token.
    UserDataRemovals::add("URL cache", [] { platform::UrlCache::removeSharedContents(); });

    // The picker hands its chosen colleagues to a conversation with the chief assistant.
    SegmentedViewController::setConversationFactory([](const platform::Array& invitees) {
        return std::static_pointer_cast<ui::ViewController>(AssistantSessionViewController::initWithContactsArray(invitees));
    });

    // The home grid's badges count what the stores hold; the other hooks of
    // the grid are left as they are.
    MainViewController::Environment& grid = MainViewController::environment();
    grid.announcementUnreadCount = [] { return AnnouncementsDataHandle::getUnReadAnnouncementsCount(); };
    AnnouncementsViewController::setEnvironment({
        [] { AppDelegateAdapter::getBroadcast(); },
        [] { AccountAdapter::sharedAccountAdapter()->verifyToken(nullptr); },
    });
    // The contacts area opens on the tab of the icon's position; the grid's
    // directory search is the shared search bar view.
    grid.selectContactItem = [](ui::ViewController& screen, int item) {
        // The grid hands over whichever screen was opened; a screen that is not the contacts area
        // is left alone.
        if (auto* area = dynamic_cast<ContactRootViewController*>(&screen))
            area->selectItemIndex(item);
    };
    grid.makeSearchBar = [](const ui::Rect& frame, MainViewController& home) {
        return std::static_pointer_cast<ui::View>(HomeGridSearchBar::make(frame, home));
    };
    grid.assistantUnreadCount = [] {
        // The value returned by the reload is used as the badge count, so asking for the count
        // also reloads the list.
        return static_cast<long long>(AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray());
    };

    // The caller-data steps of the sign-in and of the home grid.
    LoginViewController::Environment& login = LoginViewController::environment();
    // The hooks below forward to free functions and shared adapters. Those functions take C
    // strings, and the c_str pointers passed to them are valid only until the call returns.
    login.closeDirectory = [] { closeDB(); };
    login.writeIncomingShowFileIfDownloadDb = [] { writeIncomingShowFileIfDownloadDb(); };
    login.setEnterpriseName = [](const std::string& enterprise) { setEnterpriseName(enterprise.c_str()); };
    login.contactsGetKey = [] { ContactsAdapter::sharedContactsAdapter()->contactsGetKey(); };
    // The caller data is taken only where the call log can be read.
    login.canReadCallLog = [] { return TalkRecordHandle::shareTalkRecordHandle()->bCanReadTalkRecord(); };
    // A new sign-in may bring another directory.
    login.clearCallerLookupCaches = [] {
        clearContactInfoQueryCache();
        z_clearContactInfoQueryCache();
    };
    login.directoryExists = [] { return existDB(); };
    login.contactsGetStatus = [] { ContactsAdapter::sharedContactsAdapter()->contactsGetStatus(); };
    login.contactsGetAccessiableResources = [] {
        ContactsAdapter::sharedContactsAdapter()->contactsGetAccessiableResourcesy();
    };

    grid.canReadCallLog = [] { return TalkRecordHandle::shareTalkRecordHandle()->bCanReadTalkRecord(); };
    grid.missedCallCount = [] {
        return static_cast<long long>(TalkRecordHandle::shareTalkRecordHandle()->unreadCount());
    };
    grid.directoryExists = [] { return existDB(); };
    grid.isDbVersionOverdue = [](const std::string& serverTime) { return isDbVersionOverdue(serverTime.c_str()); };
    grid.setTemplateVersion = [](const std::string& version) { setTemplateVersion(version.c_str()); };
    grid.contactsGetStatus = [] { ContactsAdapter::sharedContactsAdapter()->contactsGetStatus(); };
    grid.contactsGetMyContacts = [] { ContactsAdapter::sharedContactsAdapter()->contactsGetMyContacts(); };
    grid.contactsDownloadMyContacts = [](const std::string& url) {
        // The request lives only for this call and carries just the address to download from.
        IContacts::ContactsDownloadRequestStruct request;
        request.file_url = url;
        ContactsAdapter::sharedContactsAdapter()->contactsDownloadMyContacts(request);
    };
    grid.writeIncomingShowFile = [] { writeIncomingShowFile(); };
    grid.showDownloadOverlay = [](const std::string& message) {
        CustomStatueBar::shareCustomStatueBar()->showStatusMessage(message);
    };
    grid.hideDownloadOverlay = [] { CustomStatueBar::shareCustomStatueBar()->hide(); };
}

// Keeps the navigation controller only if the new root is one. Another root, such as the start
// page, leaves the remembered controller as it was, and homeGrid works with the remembered one.
void AppDelegate::setRoot(std::shared_ptr<ui::ViewController> root)
{
    if (auto navigation = std::dynamic_pointer_cast<ui::NavigationController>(root))
        m_navigationController = navigation;
    ui::ViewController::setRootViewController(*window(), std::move(root));
}

// Shows the sign-in screen inside a navigation controller. Clearing the flag keeps connectToHost
// and sendHeartbeat from opening a connection until loginSuccessful sets it again.
void AppDelegate::goToMainView()
{
    m_isLoginStatue = false;
    auto navigation = ui::NavigationController::initWithRootViewController(LoginViewController::init());
    setRoot(navigation);
    window()->makeKeyAndVisible();
}

// Cancels what is scheduled before adding the reminder, so launches do not pile up reminders. Each
// launch moves the first one to kReminderDelay from now, after which it repeats daily.
void AppDelegate::setCVRLocalNotification()
{
    platform::LocalNotifications& notifications = platform::LocalNotifications::shared();
    notifications.cancelAllLocalNotifications();
    platform::LocalNotification reminder;
    reminder.timeZone = "";
    reminder.repeatInterval = platform::CalendarUnit::Day;
    reminder.alertAction = localized("显示");
    reminder.fireDate = platform::Clock::now() + kReminderDelay;
    reminder.alertBody = kReminderBody;
    reminder.userInfo = { { "CVRLocalNotification", "1" } };
    reminder.soundName = platform::LocalNotification::kDefaultSoundName;
    notifications.scheduleLocalNotification(std::move(reminder));
}

// The arrival of one local notification cancels all that are scheduled, including the daily
// reminder, which then comes back only with the next launch.
void AppDelegate::applicationDidReceiveLocalNotification(const platform::LocalNotification&)
{
    platform::LocalNotifications& notifications = platform::LocalNotifications::shared();
    for (const platform::LocalNotification& scheduled : notifications.scheduledLocalNotifications())
        notifications.cancelLocalNotification(scheduled.identifier);
}

// Cancels the notifications whose user info holds the given value under "key". The daily reminder
// carries only "CVRLocalNotification" and is therefore never matched here.
void AppDelegate::cancelLocalNotification(const platform::Value& value)
{
    platform::LocalNotifications& notifications = platform::LocalNotifications::shared();
    for (const platform::LocalNotification& scheduled : notifications.scheduledLocalNotifications()) {
        const auto key = scheduled.userInfo.find("key");
        if (key != scheduled.userInfo.end() && key->second == value)
            notifications.cancelLocalNotification(scheduled.identifier);
    }
}

// Assumes a network until a change says otherwise. The old observer is removed first so that a
// second call does not deliver each change twice, and the notifier starts last, when both the
// observer and m_hostReach are in place for reachabilityChanged.
void AppDelegate::networkListening()
{
    m_isExistenceNetwork = true;
    platform::NotificationCenter& center = platform::NotificationCenter::defaultCenter();
    center.removeObserver(this, platform::kReachabilityChangedNotification);
    center.addObserver(this, platform::kReachabilityChangedNotification,
                       [this](const platform::Notification& notification) { reachabilityChanged(notification.sender); });
    m_hostReach = platform::Reachability::reachabilityForInternetConnection();
    m_hostReach->startNotifier();
}

void AppDelegate::reachabilityChanged(const void* sender)
{
    // Other reachability objects may post under the same name; only a change of the one held here
    // may alter the flag.
    if (!m_hostReach || sender != m_hostReach.get())
        return;
    switch (m_hostReach->currentReachabilityStatus()) {
    case platform::NetworkStatus::NotReachable:
        showNetworkToast(Utility::Toast::Edge::Bottom, 60, 4.0);
        m_isExistenceNetwork = false;
        break;
    case platform::NetworkStatus::ReachableViaWiFi:
    case platform::NetworkStatus::ReachableViaWWAN:
        m_isExistenceNetwork = true;
        break;
    }
}

// Reads the flag kept by reachabilityChanged and sends nothing itself, so it is cheap and answers
// at once. Callers should know that a false result also shows a toast, and need not add a message
// of their own.
bool AppDelegate::checkNetworkIsOK()
{
    if (!m_isExistenceNetwork)
        showNetworkToast(Utility::Toast::Edge::Bottom, 60, 1.5);
    return m_isExistenceNetwork;
}

bool AppDelegate::checkNetworkIsOKAndShowTipsAtTop()
{
    if (!m_isExistenceNetwork)
        showNetworkToast(Utility::Toast::Edge::Top, 70, 1.5);
    return m_isExistenceNetwork;
}

bool AppDelegate::messageServiceIsConnected()
{
    return MessagerManager::shareMessagerManager()->isConnected();
}

// Takes the user info of the policy notification and turns the application from signed out to
// signed in. The order matters: stores before the requests they listen to, the flag before
// connecting, and tables before the screens and notifications that use them.
void AppDelegate::loginSuccessful(const platform::Dictionary& policyUserInfo)
{
    // A missing or unreadable value counts as 0. With "display_construction" 1 the member is true
    // and the domain setting false; with 0 or no value it is the other way round.
    m_isDisplayConstruction = userInfoInt(policyUserInfo, "display_construction").value_or(0) != 0;
    AppUtility::setDomainEnterprise(!m_isDisplayConstruction);

    // The store hears the personal information, so it is there before the
    // answer can arrive.
    EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    AppDelegateAdapter::getPersonDetail();
    AppDelegateAdapter::getPublicResCategory();

    m_isLoginStatue = true;
    // Drops a connection left from an earlier sign-in; connectToHost returns early while one is
    // open and would otherwise keep using it. It also needs the flag set above, or it does
    // nothing.
    MessagerManager::shareMessagerManager()->disconnect();
    connectToHost();

    createUserTables();
    buildModules(policyUserInfo);

    const auto assistants = policyUserInfo.find("assistants");
    // Posted after createUserTables, so the assistant store exists and its table is ready when the
    // list arrives. A missing key, another type and an empty list are all just logged.
    if (assistants != policyUserInfo.end() && assistants->second.isArray() && !assistants->second.array().empty())
        postNotification("ASSISTANT_INFO_NOTIFICATION", { { "assistants", assistants->second } });
    else
        RAVO_LOG_ERROR("assistants config is empty");
}

// Prepares the tables and shared stores for the signed-in user. It runs on each sign-in, so the
// steps must tolerate tables and stores that already exist.
void AppDelegate::createUserTables()
{
    AnnouncementsDataHandle::createAnnouncementsTable();
    AssaistantDataHandle::createAssaistantTable();
    SessionDataHandle::createSessionTable();
    // Calls such as this one discard the result: they are made so that the shared store exists and
    // can hear notifications before a screen asks for it.
    AssistantGetSessionData::shareAssistantGetSessionData();
    AssistantGetAssistantData::shareAssistantGetSessionData();
    EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    AssaistantDataHandle::createAssaistantSessionView();
    // The table comes before the request below, whose answer needs a place to be stored.
    AssistantGetGiftData::createGiftTable();
    // The gift list is asked for once per sign-in; the foreground asks again
    // while it has not arrived.
    AssistantGetGiftData::shareAssistantGetGiftData()->requestGiftData();
    // Paid gifts whose credit was never answered are credited again.
    AssistantGiftOrders::shared().creditAtSignIn();
    AssistantGetPhizData::shareAssistantGetPhizData();
    ProceedingDataHandle::createProceedingTable();
    ProceedingDataHandle::createProceedingMemberTable();
    ShortcutDataHandle::createShortcutTable();
    ShortcutDataHandle::createShortcutInviteMemberTable();
    InviteDataHandle::createContactsTable();
    InviteDataHandle::createGroupTable();
    InviteDataHandle::createGroupPersonTable();
    ProjectTeamDatabaseHandle::createGroupTable();
    ProjectTeamDatabaseHandle::createGroupMembersTable();
    ProjectTeamDatabaseHandle::createTeamMessagesTable();
    ProjectTeamDatabaseHandle::createFavoriteContactsTable();
    // The recommended software comes with the bundle; its icons from the
    // enterprise's server.
    fillRecommendedSoftware();
}

// Builds the home grid in the policy's order. The icon and screen lists run in parallel, so entry
// n of one belongs to entry n of the other, and an item has to be added to both or to neither.
void AppDelegate::buildModules(const platform::Dictionary& policyUserInfo)
{
    platform::Array icons;
    std::vector<std::shared_ptr<ui::ViewController>> screens;
    icons.reserve(kModuleCapacity);
    screens.reserve(kModuleCapacity);

    const auto items = policyUserInfo.find("displayitems");
    // A named empty array gives the reference below something to refer to when the policy has no
    // list; the result is then a home grid without modules.
    const platform::Array none;
    const platform::Array& list = items != policyUserInfo.end() && items->second.isArray() ? items->second.array() : none;
    for (const platform::Value& item : list) {
        if (!item.isDictionary())
            continue;
        const std::string title = userInfoText(item.dictionary(), "title");
        const ModuleEntry* module = moduleForTitle(title);
        if (!module) {
            RAVO_LOG_ERROR("Load module : Can't find the ViewController of title <%s> ", title.c_str());
            // Skipped before either list has grown. For the contacts title, an unknown title and
            // the proceedings title, both lists end with two entries and the proceedings sit at
            // index 1 in each.
            continue;
        }
        if (title == kContactsTitle || title == kCallHistoryTitle) {
            // Both titles lead to the one shared contacts area, which may thus appear twice in the
            // list. The grid's selectContactItem hook picks the tab when an icon is opened, so
            // each title still gets its own icon.
            screens.push_back(ContactRootViewController::shareController());
        } else {
            std::shared_ptr<ui::ViewController> screen = ui::ScreenRegistry::create(module->className);
            if (!screen) {
                RAVO_LOG_ERROR("Load module : Can't find the ViewController of title <%s> ", title.c_str());
                continue;
            }
            // Set before the screen is handed over, because the property takes effect when the
            // screen is pushed.
            screen->setHidesBottomBarWhenPushed(true);
            screen->setTitle(title);
            screens.push_back(std::move(screen));
        }
        icons.push_back(platform::Dictionary { { "icon", module->icon }, { "title", title } });
    }

    auto home = MainViewController::initWithCustomConfig(icons);
    home->setViewControllers(std::move(screens));
    setRoot(ui::NavigationController::initWithRootViewController(home));
}

// The grid is the bottom of the navigation stack, whatever is pushed above it. While the sign-in
// screen is the root the cast fails and the result is null, so callers must test it.
MainViewController* AppDelegate::homeGrid() const
{
    if (!m_navigationController || m_navigationController->viewControllers().empty())
        return nullptr;
    return dynamic_cast<MainViewController*>(m_navigationController->viewControllers().front().get());
}

// Does nothing before sign-in, when stored announcements have no badge to update.
void AppDelegate::setAnnouncementPopNum()
{
    if (MainViewController* home = homeGrid())
        home->setAnnouncementPopNum();
}

// Clears the flag first, so nothing that follows can reopen the connection. The heartbeat timer
// may go on running, but sendHeartbeat returns at once while the flag is false.
void AppDelegate::logout()
{
    m_isLoginStatue = false;
    AppDelegateAdapter::logicLogout();
    // Pages and pictures of the account, some under addresses with its token;
    // exchanges still under way keep nothing either.
    platform::UrlCache::removeSharedContents();
    MessagerManager::shareMessagerManager()->disconnect();
    auto login = LoginViewController::init();
    // Called before the screen becomes the root, so that it does not sign the user straight back
    // in with the remembered account.
    login->cancelAutoLogin();
    setRoot(ui::NavigationController::initWithRootViewController(login));
    // The shared objects go only after setRoot has replaced the screens that were showing them.
    EnterPriseGetContactsStruct::attemptDealloc();
    ContactRootViewController::attemptDealloc();
    AssistantViewController::attemptDealloc();
}

// Several answers may report an expired sign-in at nearly the same time. The weak pointer finds
// the alert already on screen, so they lead to one alert and one sign-out; once it is dismissed or
// gone, a new one can be shown.
void AppDelegate::tipsRegistration()
{
    if (auto shown = m_expiredAlert.lock(); shown && shown->isVisible())
        return;
    m_expiredAlert = ShowAlertEx("", kExpiredMessage, localized("CVOK"), [](int) {
        if (AppDelegate* self = AppDelegate::shared())
            self->logout();
    });
}

// Opens the connection for a signed-in user and starts the timer that watches over it. While
// signed out or already connected it returns before touching the timer.
void AppDelegate::connectToHost()
{
    MessagerManager* manager = MessagerManager::shareMessagerManager();
    if (!m_isLoginStatue || manager->isConnected())
        return;
    // Clears an attempt that is neither connected nor finished before starting a new one.
    manager->disconnect();
    manager->connectToHost();
    // The previous timer has to go first, because m_timer remembers just one and an overwritten
    // timer could no longer be cancelled.
    stopHeartbeat();
    m_timer = platform::RunLoop::main().scheduleTimer(kHeartbeatInterval, [] {
        if (AppDelegate* self = AppDelegate::shared())
            self->sendHeartbeat();
    }, true);
}

// Sends no message: each tick merely checks the connection and opens it again if it is lost. An
// open connection is left alone, so extra calls, such as the one for a push, cost nothing.
void AppDelegate::sendHeartbeat()
{
    MessagerManager* manager = MessagerManager::shareMessagerManager();
    if (!m_isLoginStatue || manager->isConnected())
        return;
    RAVO_LOG_DETRC("<ENTER>");
    manager->disconnect();
    manager->connectToHost();
    RAVO_LOG_DETRC("<LEAVE>");
}

void AppDelegate::stopHeartbeat()
{
    if (m_timer)
        platform::RunLoop::main().cancel(m_timer);
    // Zero means that no timer is running, so this may be called repeatedly.
    m_timer = 0;
}

void AppDelegate::applicationWillResignActive(ui::Application&)
{
    RAVO_LOG_DETRC("ENTER");
    RAVO_LOG_DETRC("LEAVE");
}

// Closes the connection and stops the timer together, as the next tick would otherwise reconnect.
// The signed-in flag stays set, which lets resumeSystem connect again later.
void AppDelegate::applicationDidEnterBackground(ui::Application&)
{
    RAVO_LOG_DETRC("ENTER");
    postNotification("APP_DID_ENTER_BACKGROUND");
    MessagerManager::shareMessagerManager()->disconnect();
    stopHeartbeat();
    endCacheTime();
    RAVO_LOG_DETRC("LEAVE");
}

void AppDelegate::applicationWillEnterForeground(ui::Application&)
{
    RAVO_LOG_DETRC("ENTER");
    RAVO_LOG_DETRC("LEAVE");
}

// Also runs after launch, not just on a return from the background. For a signed-out user the
// connection step inside resumeSystem does nothing.
void AppDelegate::applicationDidBecomeActive(ui::Application&)
{
    RAVO_LOG_DETRC("ENTER");
    postNotification("APP_DID_ENTER_FOREGROUND");
    startCacheClearTimeTick();
    TalkRecordHandle::shareTalkRecordHandle()->reloadCallLogs();
    postNotification("UPDATE_CONTACT");
    resumeSystem();
    LocationGetContactsStruct::shareLocationGetContactsStruct()->reloadLocationGetContactsStruct();
    RAVO_LOG_DETRC("LEAVE");
}

void AppDelegate::resumeSystem()
{
    connectToHost();
    ui::Application::shared().setStatusBarStyle(ui::StatusBarStyle::BlackTranslucent);
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const platform::Value assistants = defaults.objectForKey(AssistantGetAssistantData::kPendingDefaultsKey);
    // The text "0" marks a list that was asked for and has not arrived. A missing value or one of
    // another type starts no request, so before the first sign-in nothing is fetched.
    if (assistants.isString() && assistants.string() == "0")
        AssistantGetAssistantData::shareAssistantGetSessionData()->requestAssistantData();
    const platform::Value gifts = defaults.objectForKey(AssistantGetGiftData::kPendingDefaultsKey);
    if (gifts.isString() && gifts.string() == "0")
        AssistantGetGiftData::shareAssistantGetGiftData()->requestGiftData();
}

// Releases the shared objects in a fixed order while the rest of the application still exists. The
// messager manager goes here, which is why the destructor looks for an existing one instead of
// asking for the shared one.
void AppDelegate::applicationWillTerminate(ui::Application&)
{
    RAVO_LOG_DETRC("ENTER");
    stopHeartbeat();
    GlobalDB::shareDB().destroyDB();
    ShortcutHandle::storeAttDealloc();
    ShortcutHandle::attemptDealloc();
    DisMissKeyboard::attemptDealloc();
    MessagerManager::attemptDealloc();
    GroupViewController::attemptDealloc();
    AssistantViewController::attemptDealloc();
    AssistantGetGiftData::attemptDealloc();
    AssistantGetSessionData::attemptDealloc();
    AssistantGetAssistantData::attemptDealloc();
    AlixPayHandle::attemptDealloc();
    EnterPriseGetContactsStruct::attemptDealloc();
    LocationGetContactsStruct::attemptDealloc();
    ContactRootViewController::attemptDealloc();
    // The status-bar overlay reads the device root when it goes; it must not
    // outlive it at exit.
    CustomStatueBar::atemptToDealloc();
    restoreUncaughtExceptionHandler();
    RAVO_LOG_DETRC("LEAVE");
}

void AppDelegate::applicationDidRegisterForRemoteNotificationsWithDeviceToken(ui::Application&,
                                                                             const platform::Data& token)
{
    std::string text = platform::DeviceToken(std::string(token.begin(), token.end())).description();
    // Removes the angle brackets and nothing else: "<0a1b 2c3d>" becomes "0a1b 2c3d", with the
    // space kept. Code that compares or sends the stored token must expect this form.
    text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '<' || c == '>'; }), text.end());
    platform::UserDefaults::standard().setObjectForKey(text, kDeviceTokenKey);
    RAVO_LOG_INFO("LEAVE");
}

void AppDelegate::applicationDidFailToRegisterForRemoteNotificationsWithError(ui::Application&,
                                                                             const std::string& error)
{
    RAVO_LOG_INFO("ENTER");
    const bool enabled = platform::PushRegistration::shared().enabledRemoteNotificationTypes()
        != platform::kRemoteNotificationTypeNone;
    const char* state = enabled ? "Notifications were active for this application"
                                : "Remote notifications were not active for this application";
    char text[1024];
    // A long error is cut at the buffer's size, and snprintf still ends the text with a zero. The
    // result is logged through "%s", so percent signs in the error are not read as a format.
    std::snprintf(text, sizeof text, "%s\nRegistration failed.\n\nError: %s", state, error.c_str());
    NSLogEx(__FILE__, __func__, __LINE__, "Error in registration. Error: %s", text);
    RAVO_LOG_INFO("LEAVE");
}

void AppDelegate::applicationDidReceiveRemoteNotification(ui::Application&, const platform::Dictionary&)
{
    RAVO_LOG_INFO("ENTER");
    // The content of the push is not read; it only prompts a reconnect, and the messages
    // themselves then come over the connection.
    sendHeartbeat();
    RAVO_LOG_INFO("LEAVE");
}

// Sends each message type to its store and then announces it. Stores run before the notification
// is posted, so a listener that reads them finds the new message already there.
void AppDelegate::messagerManagerMessage(MessagerManager&, const std::shared_ptr<Messager>& message)
{
    if (!message)
        return;
    const platform::Dictionary userInfo { { "kMessageContent", platform::Value(message) } };
    auto session = AssistantGetSessionData::shareAssistantGetSessionData();

    // Captures the message by reference, which is fine because the lambda is called only within
    // this method.
    auto sendReadReceipt = [&message] { AppDelegateAdapter().imSureRead(message->msg_id); };
    const char* name = nullptr;
    switch (message->msg_type) {
    case 10:
        session->handleMESSAGE_10(userInfo);
        name = "MESSAGE_10_NOTIFICATION";
        break;
    case 30:
        name = "MESSAGE_30_NOTIFICATION";
        break;
    case 50:
        name = "MESSAGE_50_NOTIFICATION";
        break;
    case 60:
        name = "MESSAGE_60_NOTIFICATION";
        break;
    // This type asks for the device's position. The call only starts the updates; the position is
    // sent from the location callback once one is known.
    case 70:
        startLocMgrUpdatingLocation();
        sendReadReceipt();
        name = "MESSAGE_70_NOTIFICATION";
        break;
    case 80:
        // Two handlers with similar names take this message: the session store's, and this class's
        // own, which acts on the code inside the content.
        session->handleMESSAGE_80(userInfo);
        handleMESSAGE_80(userInfo);
        if (!message->msg_id.empty())
            sendReadReceipt();
        name = "MESSAGE_80_NOTIFICATION";
        break;
    case 90:
        ProjectTeamDatabaseHandle::imageHandle(userInfo);
        if (!message->msg_id.empty())
            sendReadReceipt();
        name = "MESSAGE_90_NOTIFICATION";
        break;
    default:
        break;
    }
    // An unknown type leaves the name null and is not announced, yet the badge below is still
    // refreshed.
    if (name)
        postNotification(name, userInfo);
    if (MainViewController* home = homeGrid())
        home->setAssitantPopNum();
}

// Content that is missing or of another class is ignored. The result is true on every path, so it
// says nothing about whether an action was carried out.
bool AppDelegate::handleMESSAGE_80(const platform::Dictionary& userInfo)
{
    const auto message = userInfoObject<Messager>(userInfo, "kMessageContent");
    const auto action = message ? std::dynamic_pointer_cast<MessagerContent80>(message->msg_content) : nullptr;
    if (!action)
        return true;
    switch (action->act_code) {
    case 1011:
        // Asks the server only for an announcement that is not stored yet, so a message delivered
        // twice does not fetch the list again once the first fetch has been stored.
        if (!AnnouncementsDataHandle::isExistAnnouncements(action->act_extra))
            AppDelegateAdapter::getBroadcast();
        break;
    case 1006:
        ShortcutHandle::addShortcut(action->act_extra);
        break;
    default:
        break;
    }
    return true;
}

void AppDelegate::startLocMgrUpdatingLocation()
{
    auto manager = std::make_unique<platform::LocationManager>();
    manager->setDelegate(this);
    manager->setDesiredAccuracy(platform::LocationManager::kAccuracyBest);
    manager->setDistanceFilter(100);
    manager->startUpdatingLocation();
    // The old manager is stopped and loses its delegate before the assignment below destroys it,
    // so two requests in a row leave one manager reporting.
    if (m_locManager) {
        m_locManager->stopUpdatingLocation();
        m_locManager->setDelegate(nullptr);
    }
    m_locManager = std::move(manager);
}

void AppDelegate::locationManagerDidUpdateToLocationFromLocation(platform::LocationManager&,
                                                                 const platform::Location& newLocation,
                                                                 const std::optional<platform::Location>&)
{
    char text[64];
    // The result is latitude first, with six decimals and no space: 31.2304 and 121.4737 give
    // "31.230400,121.473700". Coordinates within the normal ranges need at most 22 characters,
    // well within the buffer.
    std::snprintf(text, sizeof text, "%f,%f", newLocation.latitude, newLocation.longitude);
    AppDelegateAdapter().sendUsrPosition(text);
}

// Reports the address as handled even when it holds no payment result and was ignored.
bool AppDelegate::applicationHandleOpenURL(ui::Application& application, const std::string& url)
{
    parseURLApplication(url, application);
    return true;
}

void AppDelegate::parseURLApplication(const std::string& url, ui::Application&)
{
    const std::optional<platform::PaymentResult> result = platform::PaymentClient::parseURL(url);
    if (!result)
        return;
    // The order is credited once: a replayed or foreign result is refused
    // like a bad signature.
    switch (platform::PaymentClient::shared().acceptResult(*result)) {
    case platform::PaymentVerdict::Accepted:
        // The screen credits the order the payment names, not its latest choice.
        postNotification("ALIXPAY_NOTIFICATION",
                         { { "ALIXPAY_STATUS", "1" },
                           { "ALIXPAY_DES", result->statusMessage },
                           { "ALIXPAY_OUT_TRADE_NO",
                             platform::PaymentClient::orderField(result->resultText, "out_trade_no").value_or("") } });
        NSLogEx(__FILE__, __func__, __LINE__, "%s", "\r\nalipay success.");
        break;
    // The signature and the order were no obstacle, but the payment did not go through, so the
    // screen is told with status 0 and the user sees the service's own message.
    case platform::PaymentVerdict::NotPaid:
        postNotification("ALIXPAY_NOTIFICATION", { { "ALIXPAY_STATUS", "0" }, { "ALIXPAY_DES", result->statusMessage } });
        showPaymentAlert(result->statusMessage);
        break;
    case platform::PaymentVerdict::NotStored:
        // Neither a notification nor an alert follows, since announcing success would credit an
        // order that is not recorded as credited.
        RAVO_LOG_ERROR("payment result not stored; the order stays pending");
        break;
    // These refusals show one and the same alert and post nothing, so no screen credits the order.
    case platform::PaymentVerdict::NoPublicKey:
    case platform::PaymentVerdict::BadSignature:
    case platform::PaymentVerdict::UnknownOrder:
    case platform::PaymentVerdict::AlreadyCredited:
        showPaymentAlert("签名错误");
        break;
    }
}

void AppDelegate::showPaymentAlert(const std::string& message)
{
    ui::AlertView::initWithTitle(localized("CVNote"), message, nullptr, localized("CVOK"))->show();
}
