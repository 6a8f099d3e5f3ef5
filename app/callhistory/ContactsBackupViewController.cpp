/*
 * Runs a contact backup or restore as a chain of request and answer. A button tap snapshots the
 * phone's contacts into m_backupArray and sends a first request through InviteAdapter; the answer
 * comes back as a notification, whose handler sends the next request, repeats the last one or ends
 * the work. m_action decides which handler listens, and the upload and restore indexes drop
 * answers to segments already dealt with. Once the download ends, the gathered contacts go to a
 * worker in a RestoreState, which also carries the position and outcome back. A shared background
 * flag pauses both the requests and the worker, and the foreground handler restarts the step
 * m_action names.
 */
#include "app/callhistory/ContactsBackupViewController.h"

#include "app/callhistory/CallHistoryPersonalViewController.h"
#include "app/callhistory/BlackListViewController.h"
#include "app/callhistory/CallHistoryViewController.h"
#include "app/callhistory/CallToViewController.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/invite/InviteAdapter.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenRegistry.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <utility>

// Static, so screens of this class share one count, and backup and restore use it in turn. Both
// button handlers set it to 0 before their first request, and so does an accepted answer.
int ContactsBackupViewController::s_failedTimes = 0;

namespace {

constexpr const char* kDescription =
    "       您可以将通讯录安全备份到云端，当换手机，换号码丢失通讯录时，随时恢复联系人到手机中。";
constexpr const char* kNote = "       您的通讯录将以加密形式保存在服务器上，不做其他任何用途。";

// Guards the hook, which is set on one thread and read on the worker. As a local static it is
// built on first use, so it doesn't depend on the order in which globals are constructed.
std::mutex& hookMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Returns a reference to the stored function, so the caller must hold hookMutex() for reading as
// well as for assigning.
std::function<void(std::size_t)>& workerStepHook()
{
    static std::function<void(std::size_t)> hook;
    return hook;
}

// Shows at once on the calling thread, so the worker doesn't call it directly but posts it to the
// main loop.
void toast(const std::string& text, double offset)
{
    Utility::showToast({ text, Utility::Toast::Edge::Bottom, offset, 1.5 });
}

// Escapes that do not decode leave the text as it came, never empty.
std::string decodedOrRaw(const std::string& text)
{
    return Utility::URLDecodedString(text).value_or(text);
}

// A missing name part becomes empty text, so last and first name can simply be joined; with both
// missing the result is empty and phoneContacts() falls back to the number.
std::string textOf(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// The phone's contacts: the first number cleaned, the name as last name then
// first name, the number standing in for a missing name.
std::vector<ContactsBackupViewController::Contact> phoneContacts(bool encoded)
{
    auto book = VkrAddressBook::sharAddressBook();
    book->updateAllContacts();
    std::vector<ContactsBackupViewController::Contact> out;
    for (const VkrAddressBook::Record& person : book->allContacts()) {
        const platform::Array phones = VkrAddressBook::phoneProperty(person);
        // Stays empty when the person has no numbers, or when the first entry is no dictionary or
        // has no text under "value". Later entries are not tried, and the person is still listed.
        std::string phone;
        if (!phones.empty() && phones.front().isDictionary()) {
            const auto& entry = phones.front().dictionary();
            if (auto value = entry.find("value"); value != entry.end() && value->second.isString())
                phone = value->second.string();
        }
        // Cleaned before the name falls back to it, so a nameless contact shows the cleaned form.
        // The restore worker compares its numbers with this form too.
        phone = Utility::handelTelephoneNumber(phone);
        std::string name = textOf(VkrAddressBook::lastName(person)) + textOf(VkrAddressBook::firstName(person));
        if (name.empty())
            name = phone;
        if (encoded)
            out.push_back({ Utility::URLEncodedString(name), Utility::URLEncodedString(phone) });
        else
            out.push_back({ std::move(name), std::move(phone) });
    }
    return out;
}

} // namespace

// A worker copies the hook once at its start, so a change made during a run takes effect with the
// next one. An empty function switches the hook off.
void ContactsBackupViewController::setWorkerStepHookForTesting(std::function<void(std::size_t)> hook)
{
    std::lock_guard lock(hookMutex());
    workerStepHook() = std::move(hook);
}

ContactsBackupViewController::ContactsBackupViewController() = default;

// The notification center holds closures that capture this screen, and the helper holds a plain
// pointer to it as delegate; both must be cut, since the helper is shared and may live longer. A
// running worker is left alone: it finishes with its own state, and its completion finds the weak
// pointer expired.
ContactsBackupViewController::~ContactsBackupViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (helperView)
        helperView->delegate = nullptr;
}

std::string ContactsBackupViewController::backupDateText()
{
    // Read as an object first, because a null value is what tells "no backup yet" from a stored
    // date.
    const platform::Value stored = platform::UserDefaults::standard().objectForKey(kBackupDateKey);
    return stored.isNull() ? std::string("未备份") : platform::UserDefaults::standard().stringForKey(kBackupDateKey);
}

std::string ContactsBackupViewController::restoreFailureText()
{
    // From system version 6.0 on the user can deny an app access to the contacts, so the text
    // there also asks to turn that permission on.
    return Utility::getDeviceSystemVersion() >= 6.0 ? "恢复失败、请打开通讯录访问权限!" : "恢复失败!";
}

std::shared_ptr<ui::Button> ContactsBackupViewController::workButton(double y, const std::string& icon,
                                                                     const std::string& title,
                                                                     const std::string& detail)
{
    // The title and detail start at 64 and are width - 100 wide. On a screen 320 wide the button
    // is 296 wide and the labels run from 64 to 284, which leaves 12 points at the right, the same
    // as the button's own margin.
    const double width = ui::Screen::main().bounds().size.width;
    auto button = std::make_shared<ui::Button>(ui::Rect { 12, y, width - 24, 60 });
    button->setBackgroundImage(SkinManager::getImageWithName("more_backup_button.png"));
    button->setBackgroundImage(SkinManager::getImageWithName("more_backup_button_down.png"), ui::Highlighted);
    auto iconView = std::make_shared<ui::ImageView>(ui::Rect { 14, 12, 36, 36 });
    iconView->setImage(SkinManager::getImageWithName(icon));
    // The icon lies on top of the button and must not take the touch, or a tap on it would not
    // count as a tap on the button.
    iconView->setUserInteractionEnabled(false);
    button->addSubview(iconView);
    auto titleLabel = std::make_shared<ui::Label>(ui::Rect { 64, 8, width - 100, 24 });
    titleLabel->setBackgroundColor(ui::Color::clear());
    titleLabel->setFont(ui::Font::system(20));
    titleLabel->setTextColor(ui::Color::black());
    titleLabel->setText(title);
    button->addSubview(titleLabel);
    auto detailLabel = std::make_shared<ui::Label>(ui::Rect { 64, 34, width - 100, 18 });
    detailLabel->setBackgroundColor(ui::Color::clear());
    detailLabel->setFont(ui::Font::system(14));
    detailLabel->setTextColor(ui::Color::gray());
    detailLabel->setText(detail);
    button->addSubview(detailLabel);
    return button;
}

void ContactsBackupViewController::viewDidLoad()
{
    RootViewController::viewDidLoad();
    m_restore = std::make_shared<RestoreState>();
    // RestoreState objects made by this screen point to the same flag, so a single store in the
    // background handler reaches the worker whichever state it holds.
    m_restore->stopInBg = m_bStopInBg;
    navigationLeftButton->setHidden(false);
    setNavigationTitle("设置");

    const ui::Size screen = view()->bounds().size;
    // y is the top of the next row and grows by the row's height plus its gap. With the bar height
    // as H, the banner is at H, the description at H + 50, the date at H + 130, the two work
    // buttons at H + 162 and H + 242, and the uninstall button at H + 322. Changing one row moves
    // those below it.
    double y = kBarHeight;
    auto banner = std::make_shared<ui::ImageView>(ui::Rect { 0, y, screen.width, 50 });
    banner->setImage(SkinManager::getImageWithName("box_m.png"));
    auto bannerIcon = std::make_shared<ui::ImageView>(ui::Rect { 10, 7, 36, 36 });
    bannerIcon->setImage(SkinManager::getImageWithName("more_backup.png"));
    banner->addSubview(bannerIcon);
    auto bannerTitle = std::make_shared<ui::Label>(ui::Rect { 54, 13, 160, 24 });
    bannerTitle->setBackgroundColor(ui::Color::clear());
    bannerTitle->setFont(ui::Font::system(17));
    bannerTitle->setText("通讯录备份恢复");
    banner->addSubview(bannerTitle);
    auto installedIcon = std::make_shared<ui::ImageView>(ui::Rect { screen.width - 78, 17, 16, 16 });
    installedIcon->setImage(SkinManager::getImageWithName("more_installed_icon.png"));
    banner->addSubview(installedIcon);
    auto installedLabel = std::make_shared<ui::Label>(ui::Rect { screen.width - 58, 15, 50, 20 });
    installedLabel->setBackgroundColor(ui::Color::clear());
    installedLabel->setFont(ui::Font::system(13));
    installedLabel->setTextColor(ui::Color::fromRGB255(61, 148, 8));
    installedLabel->setText("已安装");
    banner->addSubview(installedLabel);
    view()->addSubview(banner);
    y += 50;

    auto description = std::make_shared<ui::Label>(ui::Rect { 10, y, screen.width - 20, 80 });
    description->setBackgroundColor(ui::Color::clear());
    description->setFont(ui::Font::system(14));
    description->setTextColor(ui::Color::gray());
    description->setNumberOfLines(0);
    description->setText(kDescription);
    view()->addSubview(description);
    y += 80;

    auto dateTitle = std::make_shared<ui::Label>(ui::Rect { 12, y, 110, 22 });
    dateTitle->setBackgroundColor(ui::Color::clear());
    dateTitle->setFont(ui::Font::system(15));
    dateTitle->setTextColor(ui::Color::black());
    dateTitle->setText("上次备份时间：");
    view()->addSubview(dateTitle);
    dateLabel = std::make_shared<ui::Label>(ui::Rect { 122, y, screen.width - 134, 22 });
    dateLabel->setBackgroundColor(ui::Color::clear());
    dateLabel->setFont(ui::Font::system(15));
    dateLabel->setTextColor(ui::Color::black());
    dateLabel->setText(backupDateText());
    view()->addSubview(dateLabel);
    y += 32;

    backupButton = workButton(y, "more_backup_icon.png", "备份", "上传手机通讯录到云端");
    backupButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { backupButtonClicked(); });
    view()->addSubview(backupButton);
    y += 60 + 20;
    restoreButton = workButton(y, "more_recovery_icon.png", "恢复", "下载云端通讯录到手机");
    restoreButton->addTarget(this, ui::TouchUpInside,
                             [this](ui::Control&, ui::ControlEvent) { restoreButtonClicked(); });
    view()->addSubview(restoreButton);
    y += 60 + 20;

    unstallButton = std::make_shared<ui::Button>(ui::Rect { 12, y, screen.width - 24, 45 });
    unstallButton->setBackgroundImage(SkinManager::getImageWithName("big_button.png"));
    unstallButton->setBackgroundImage(SkinManager::getImageWithName("big_button_down.png"), ui::Highlighted);
    unstallButton->setTitle(platform::Bundle::localizedString("卸载"));
    unstallButton->addTarget(this, ui::TouchUpInside,
                             [this](ui::Control&, ui::ControlEvent) { unstallButtonClicked(); });
    view()->addSubview(unstallButton);

    // 80 points above the bottom, but never over the uninstall button on a
    // short screen.
    const double noteY = std::max(screen.height - 80, y + 45 + 8);
    auto note = std::make_shared<ui::Label>(ui::Rect { 10, noteY, screen.width - 20, 40 });
    note->setBackgroundColor(ui::Color::clear());
    note->setFont(ui::Font::system(14));
    note->setTextColor(ui::Color::gray());
    note->setNumberOfLines(0);
    note->setText(kNote);
    view()->addSubview(note);

    initMemberValue();

    // Registered after the views are built, so an answer finds the date label in place. Another
    // live screen of this class hears the same notifications; its own m_action makes it ignore
    // answers it isn't waiting for. The observers are keyed by this, which lets the destructor
    // drop them in one call.
    auto& center = platform::NotificationCenter::defaultCenter();
    center.addObserver(this, InviteAdapter::kBackupContactsNotification,
                       [this](const platform::Notification& n) { backupContacts(n); });
    center.addObserver(this, InviteAdapter::kRestoreContactsNotification,
                       [this](const platform::Notification& n) { restoreContacts(n); });
    center.addObserver(this, kBackgroundNotification, [this](const platform::Notification&) { didEnterBackgroung(); });
    center.addObserver(this, kForegroundNotification, [this](const platform::Notification&) { didEnterForegroung(); });

    // True both when the key was never stored and after an uninstall, which stores "0". The
    // helper's view is added last so that it covers the finished screen, and the delegate is set
    // before the view is first asked for.
    if (platform::UserDefaults::standard().stringForKey(kInstalledKey) != "1") {
        helperView = std::make_shared<ContactshelperViewController>();
        helperView->delegate = this;
        helperView->view()->setFrame(view()->bounds());
        helperView->view()->setAutoresizingMask(ui::View::FlexibleWidth | ui::View::FlexibleHeight);
        view()->addSubview(helperView->view());
    }
    m_bStopInBg->store(false);
}

// Both indexes count from 1 while work runs, so 0 marks that none has begun.
void ContactsBackupViewController::initMemberValue()
{
    m_backupArray.clear();
    m_iUploadIndex = 0;
    m_iRestoreIndex = 0;
}

// Sets the pair together: the answer handlers test the action, while the foreground handler tests
// the busy flag before it resumes anything.
void ContactsBackupViewController::setWorkAction(int action)
{
    m_action = action;
    m_bBusy = action != kActionNone;
}

// The overlay starts below the bar and lies over the work buttons and the uninstall button. A
// second call keeps the existing overlay, so one removeWaitingView() is enough to clear it.
void ContactsBackupViewController::loadingViewAction()
{
    if (loadingview)
        return;
    const ui::Size screen = view()->bounds().size;
    loadingview = LoadingView::initWithFrameTitle({ 0, kBarHeight, screen.width, screen.height - kBarHeight }, "处理中...");
    view()->addSubview(loadingview);
}

void ContactsBackupViewController::removeWaitingView()
{
    if (!loadingview)
        return;
    loadingview->removeFromSuperview();
    loadingview.reset();
}

// With the action back at none, answers still on their way are ignored. The contact array and the
// indexes are left as they are, because both button handlers refill them before sending.
void ContactsBackupViewController::endWork(const std::string& text, double offset)
{
    removeWaitingView();
    setWorkAction(kActionNone);
    if (!text.empty())
        toast(text, offset);
}

// Backup.

void ContactsBackupViewController::backupButtonClicked()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->checkNetworkIsOK())
        return;
    loadingViewAction();
    selectContacts();
    UUIDString = Utility::generateUuidString();
    m_iUploadIndex = 1;
    s_failedTimes = 0;
    // Must come before backupAction(). With an empty phone book that call ends the work at once,
    // and setting the action afterwards would leave the screen busy with nothing to send.
    setWorkAction(kActionBackup);
    backupAction();
}

void ContactsBackupViewController::selectContacts()
{
    // Encoded here, once for the whole backup, so resending a segment doesn't encode its texts a
    // second time.
    m_backupArray = phoneContacts(true);
}

void ContactsBackupViewController::backupAction()
{
    // Nothing is sent or advanced in the background. The array and index still describe the same
    // segment, so the foreground handler can just call this again.
    if (isInBackground())
        return;
    if (UUIDString.empty())
        UUIDString = Utility::generateUuidString();
    sectionCount = kSectionCount;
    if (m_backupArray.empty()) {
        // An empty array at index 1 means the phone had no contacts at all. At a later index it
        // means the segments have been accepted, so there is nothing to report here.
        if (m_iUploadIndex == 1)
            endWork("备份的通讯录为空!", 70);
        return;
    }
    InviteAdapter::sharedInviteAdapter()->addressBookSegment(UUIDString, m_iUploadIndex, m_backupArray,
                                                             static_cast<std::size_t>(sectionCount));
}

void ContactsBackupViewController::backupSegmentSuccessful()
{
    // The accepted segment is the front of the array, and the minimum keeps the last, shorter one
    // within bounds. With 45 contacts the answers remove 20, 20 and 5, and the index goes from 1
    // to 4.
    const std::size_t count = std::min<std::size_t>(sectionCount, m_backupArray.size());
    m_backupArray.erase(m_backupArray.begin(), m_backupArray.begin() + static_cast<std::ptrdiff_t>(count));
    ++m_iUploadIndex;
}

void ContactsBackupViewController::backupContacts(const platform::Notification& notification)
{
    // A late answer after the work ended would start it over.
    if (!isWorkAction(kActionBackup))
        return;
    const platform::Dictionary& info = notification.userInfo;
    // A missing index reads as 0 and is dropped, since the index is at least 1 during a backup. A
    // repeated answer for a segment already accepted is lower than the current index and is
    // dropped as well, so it can't remove the next twenty contacts.
    const long long segment = userInfoInt(info, "segmentIndex").value_or(0);
    if (segment < m_iUploadIndex)
        return;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"))) {
        // The count is tested before it grows. With kMaxResends at 4, failures one to four see 0
        // to 3 and resend; the fifth sees 4 and ends the backup, so a segment is sent at most five
        // times in a row.
        if (s_failedTimes++ < kMaxResends && !m_backupArray.empty())
            backupAction();
        else
            endWork("备份失败!", 60);
        return;
    }
    const long long result = userInfoResultCode(info);
    if (result == 0) {
        s_failedTimes = 0;
        backupSegmentSuccessful();
        // A short date would not read as one; the last good one stays.
        if (const auto date = Utility::dateFromUTCString(userInfoText(info, "date")))
            platform::UserDefaults::standard().setObjectForKey(*date, kBackupDateKey);
        if (!m_backupArray.empty()) {
            backupAction();
            return;
        }
        m_iUploadIndex = 0;
        toast("备份成功!", 60);
        // Read back from the stored value rather than from this answer, so if the last date did
        // not decode the label shows the latest one that did.
        if (dateLabel)
            dateLabel->setText(backupDateText());
        removeWaitingView();
        setWorkAction(kActionNone);
        return;
    }
    // Moves past the segment as 0 does, but stores no date and ends without a toast. The index
    // test makes sure the array advances only for the segment it currently starts with.
    if (result == 5) {
        if (segment == m_iUploadIndex) {
            s_failedTimes = 0;
            backupSegmentSuccessful();
        }
        if (!m_backupArray.empty())
            backupAction();
        else
            endWork({}, 0);
        return;
    }
    // Refusals resend the segment like transport failures, with the same
    // allowance, and then end with their own message.
    if (!m_backupArray.empty() && s_failedTimes++ < kMaxResends) {
        backupAction();
        return;
    }
    // Reached when the resends are used up. Codes 3 and 6 have texts of their own; 4 and unlisted
    // codes share one text and differ in how high the toast sits.
    switch (result) {
    case 3:
        endWork("备份的通讯录为空!", 60);
        break;
    case 4:
        endWork("备份失败!", 60);
        break;
    case 6:
        endWork("参数错误!", 70);
        break;
    default:
        endWork("备份失败!", 70);
        break;
    }
}

// Restore.

void ContactsBackupViewController::restoreButtonClicked()
{
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared(); hooks && !hooks->checkNetworkIsOK())
        return;
    // A worker of an earlier restore on this screen keeps its own state.
    if (m_restore && m_restore->running.load())
        return;
    loadingViewAction();
    const bool lastAdd = m_restore ? m_restore->restoreBool.load() : true;
    // A new object rather than a reset one, because a finished worker clears running before its
    // completion has run on the main loop. If the user taps restore in that gap, the old
    // completion sees that m_restore is no longer its state and leaves the new work's action and
    // overlay alone.
    m_restore = std::make_shared<RestoreState>();
    m_restore->stopInBg = m_bStopInBg;
    m_restore->restoreBool = lastAdd;
    restoreSelectContacts();
    m_restorePaging.reset();
    s_failedTimes = 0;
    m_iRestoreIndex = 1;
    setWorkAction(kActionRestore);
    restoreAction();
}

void ContactsBackupViewController::restoreSelectContacts()
{
    // Plain text here, because the worker compares these numbers with decoded ones. The array is
    // shared with the backup, which refills it at its own start.
    m_backupArray = phoneContacts(false);
}

void ContactsBackupViewController::restoreAction()
{
    if (isInBackground())
        return;
    IInvite::AddressBookRestoreRequestStruct request;
    // The index grows only when a page is accepted, so a resend or a return to the foreground asks
    // for the same page again.
    request.sync_id = m_iRestoreIndex;
    InviteAdapter::sharedInviteAdapter()->addressBookRestor(request);
}

void ContactsBackupViewController::restoreContacts(const platform::Notification& notification)
{
    if (!isWorkAction(kActionRestore))
        return;
    const platform::Dictionary& info = notification.userInfo;
    // Once page 1 is accepted the index is 2, so a second answer for page 1 is dropped before it
    // can trigger another request.
    if (userInfoInt(info, "segmentIndex").value_or(0) < m_iRestoreIndex)
        return;
    if (Utility::hasNetErrorCodeErrorMsg(userInfoString(info, "errorCode"), userInfoString(info, "errorMessage"))) {
        if (s_failedTimes++ < kMaxResends)
            restoreAction();
        else
            endWork("恢复失败!", 60);
        return;
    }
    const long long result = userInfoResultCode(info);
    // Refusals are not retried here, unlike in a backup: a result other than 0 ends the restore,
    // and contacts gathered from earlier pages are not written.
    if (result == 3) {
        endWork("没有要恢复的通讯录!", 70);
        return;
    }
    if (result != 0) {
        endWork("恢复通讯录失败!", 70);
        return;
    }
    s_failedTimes = 0;
    ++m_iRestoreIndex;
    m_restorePaging.beginPage();
    // A page without a list counts as one that brought no contacts. The download then ends, and
    // what earlier pages gave is still written.
    if (auto found = info.find("zumetData"); found != info.end() && found->second.isArray()) {
        for (const platform::Value& each : found->second.array()) {
            if (!each.isDictionary())
                continue;
            Contact contact { userInfoText(each.dictionary(), "name"), userInfoText(each.dictionary(), "phone_number") };
            // The paging object sees the texts before they are moved away. They are kept as the
            // server sent them; the worker decodes them when it writes.
            if (m_restorePaging.add(contact.name, contact.phone))
                m_restore->restoreContactsArray.push_back(std::move(contact));
        }
    }
    // A page that brings nothing new, the page cap or a list that reached
    // the total ends the download; asking on might never end.
    if (m_restorePaging.asksForMore(userInfoInt(info, "total").value_or(0))) {
        restoreAction();
        return;
    }
    // Set before the worker starts, because its completion and the foreground handler restart a
    // stopped write only under this action. It also shuts out further page answers.
    setWorkAction(kActionWrite);
    m_restore->m_iInsertABIndex = 0;
    startInsertToAddressBookThread();
}

void ContactsBackupViewController::startInsertToAddressBookThread()
{
    // The exchange tests and claims in one step, so two workers can't run on one state. When the
    // app returns while a worker is still stopping, this call does nothing and that worker's
    // completion starts the next run.
    if (!m_restore || m_restore->running.exchange(true))
        return;
    // Copied only after the claim, when no worker is reading this list. From here on the worker
    // reads both contact lists without a lock, so the main thread must not change them while
    // running is set.
    m_restore->phoneContacts = m_backupArray;
    std::weak_ptr<ui::ViewController> screen = weak_from_this();
    std::shared_ptr<RestoreState> state = m_restore;
    // Made anew for each run, this tells the completion whether the worker got to its end or
    // stopped for the background.
    auto finished = std::make_shared<bool>(false);
    platform::RunLoop::main().runOnWorker(
        [state, finished] {
            std::function<void(std::size_t)> hook;
            {
                std::lock_guard lock(hookMutex());
                hook = workerStepHook();
            }
            auto book = VkrAddressBook::sharAddressBook();
            bool refused = false;
            const std::size_t count = state->restoreContactsArray.size();
            for (std::size_t i = state->m_iInsertABIndex.load(); i < count; ++i) {
                // Stored before the stop test, so a stopped run resumes with the contact it had
                // not yet handled. Stopping at 7 means 0 to 6 are done and the next run begins at
                // 7.
                state->m_iInsertABIndex = i;
                if (hook)
                    hook(i);
                // Tested after the hook, so a hook that raises the flag stops the run at exactly
                // that contact. The return skips the save below, which is left to the run that
                // gets that far.
                if (state->stopInBg->load()) {
                    state->running = false;
                    return;
                }
                const Contact& entry = state->restoreContactsArray[i];
                const std::string number = decodedOrRaw(entry.phone);
                // An exact text match against the first number of each phone contact. Backup
                // uploads the cleaned number, so one that comes back decoded equals the phone's
                // own cleaned form.
                const bool known = std::any_of(state->phoneContacts.begin(), state->phoneContacts.end(),
                                               [&](const Contact& own) { return own.phone == number; });
                if (known)
                    continue;
                const bool added = book->addressBookSaveWithName(decodedOrRaw(entry.name), {}, {}, { number }, {});
                state->restoreBool = added;
                if (!added) {
                    // Remembers that the failure toast is already posted, so a save that fails as
                    // well doesn't show it twice. The break, unlike a return, still leads to the
                    // save.
                    refused = true;
                    platform::RunLoop::main().post([] { toast(restoreFailureText(), 70); });
                    break;
                }
            }
            // The additions before a refused one are still saved. A save that
            // fails loses them all: the restore failed, whatever was added.
            if (!book->synchronizeToAddressBook()) {
                state->restoreBool = false;
                if (!refused)
                    platform::RunLoop::main().post([] { toast(restoreFailureText(), 70); });
            }
            *finished = true;
            state->running = false;
        },
        [state, finished, screen] {
            auto alive = std::dynamic_pointer_cast<ContactsBackupViewController>(screen.lock());
            if (!*finished) {
                // Stopped for the background; a foreground that came while
                // it was stopping found it still running.
                if (alive && alive->m_restore == state && alive->isWorkAction(kActionWrite) && !alive->isInBackground())
                    alive->startInsertToAddressBookThread();
                // The action and the overlay stay as they are, since the write is only paused and
                // the foreground handler continues it.
                return;
            }
            if (alive && alive->m_restore == state)
                alive->setWorkAction(kActionNone);
            // Posted after a finished run whatever its outcome, and even when the screen is gone.
            // The success toast depends on the outcome; a failure has already been announced from
            // the worker.
            platform::NotificationCenter::defaultCenter().post(kRestoreNotification);
            if (state->restoreBool.load())
                toast("恢复完成!", 70);
            if (alive && alive->m_restore == state)
                alive->removeWaitingView();
        });
}

// Background and foreground.

void ContactsBackupViewController::didEnterBackgroung()
{
    // Nothing is cancelled here. The worker notices the flag before its next contact, and an
    // answer that arrives meanwhile is still handled, but the request it would lead to is held
    // back.
    m_bStopInBg->store(true);
}

void ContactsBackupViewController::didEnterForegroung()
{
    // Cleared first, because the calls below test the flag and would return without doing
    // anything.
    m_bStopInBg->store(false);
    if (!isBusyWork())
        return;
    switch (m_action) {
    case kActionBackup:
        if (!m_backupArray.empty())
            backupAction();
        else
            clearBusyWork();
        break;
    case kActionRestore:
        restoreAction();
        break;
    case kActionWrite:
        startInsertToAddressBookThread();
        break;
    default:
        break;
    }
}

// Install and uninstall.

void ContactsBackupViewController::unstallButtonClicked()
{
    auto alert = ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), "确定要卸载吗？", this,
                                              platform::Bundle::localizedString("CVOK"),
                                              { platform::Bundle::localizedString("CVCancel") });
    alert->show();
}

void ContactsBackupViewController::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex)
{
    // Index 0 is the confirming button, which is passed ahead of the list holding the cancel
    // button.
    if (buttonIndex != 0)
        return;
    // Only the installed mark changes; the stored backup date stays. The next time the screen
    // loads, the helper covers it again.
    platform::UserDefaults::standard().setObjectForKey(platform::Value(std::string("0")), kInstalledKey);
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void ContactsBackupViewController::installButtonOnTouch(ContactshelperViewController& helper)
{
    platform::UserDefaults::standard().setObjectForKey(platform::Value(std::string("1")), kInstalledKey);
    // The screen below is already complete, so taking the helper's view away is enough. The view
    // is touched only if loaded, as asking for it would create it. helperView keeps its reference,
    // so the helper stays alive while its own call is still running.
    if (helper.isViewLoaded())
        helper.view()->removeFromSuperview();
}

// The helper's view is placed inside this screen rather than pushed, so it borrows this screen's
// navigation controller. The result may be null when the screen is in none.
ui::NavigationController* ContactsBackupViewController::helperNavigationController()
{
    return navigationController();
}

// Has to run before a screen of this folder is looked up by its class name.
void registerCallHistoryScreens()
{
    ui::ScreenRegistry::registerClass<ContactsBackupViewController>(ContactsBackupViewController::kClassName);
    ui::ScreenRegistry::registerClass<ContactshelperViewController>("ContactshelperViewController");
    registerBlackListScreen();
    registerCallTabScreens();
    registerCallHistoryPersonalScreen();
    // A call row opens the call's card.
    CallHistoryViewController::setCallDetailHooks({
        [](std::int32_t module, const std::string& statusImgString, std::shared_ptr<callHistoryPersonInfor> person,
           std::uint64_t asked) {
            // Built here so that the call list gets a plain view controller from the hook and
            // needs no knowledge of the card's type. The second hook is left empty.
            auto card = CallHistoryPersonalViewController::init();
            card->setModule(module, asked);
            card->setStatusImgString(statusImgString);
            card->setAPerson(std::move(person));
            return std::static_pointer_cast<ui::ViewController>(card);
        },
        {} });
}
