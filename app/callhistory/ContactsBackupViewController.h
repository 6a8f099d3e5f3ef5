#pragma once
// The contacts backup and restore screen, also the installable contacts
// helper. Backup uploads every phone contact (a name and its first number,
// each percent-encoded once) in segments of twenty under a new book id;
// restore downloads the stored segments and then, on a worker, adds to the
// phone's address book every contact whose number no phone contact has as
// its first number. A stay in the background holds back requests and stops
// the worker; the foreground resumes where the work stood.
//
// Main thread, but for the worker. The worker holds its own restore state
// and the shared background flag, never the screen, so the screen may go
// while it writes; its toasts and its completion run on the main loop.

#include "app/callhistory/ContactshelperViewController.h"
#include "app/invite/InviteAdapter.h"
#include "app/invite/RestorePaging.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/AlertView.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LoadingView;

namespace ui {
class Button;
class Label;
}

class ContactsBackupViewController : public RootViewController,
                                     public ContactshelperViewControllerDelegate,
                                     public ui::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "ContactsBackupViewController";
    static constexpr const char* kBackupDateKey = "BackupDate";
    static constexpr const char* kInstalledKey = "KLittleHelperContactIsInstalled";
    static constexpr const char* kRestoreNotification = "RESTORE_NOTIFICATION";
    static constexpr const char* kBackgroundNotification = "APP_DID_ENTER_BACKGROUND";
    static constexpr const char* kForegroundNotification = "APP_DID_ENTER_FOREGROUND";
    static constexpr int kSectionCount = 20;
    // Resends of one segment after consecutive failures or refusals.
    static constexpr int kMaxResends = 4;

    enum Action { kActionNone = 0, kActionBackup = 1, kActionRestore = 2, kActionWrite = 3 };

    // A phone contact (for a backup with encoded texts, for a restore plain)
    // or a stored one as the server sent it.
    using Contact = InviteAdapter::BackupContact;

    // What the worker of a write phase uses; shared with the screen.
    struct RestoreState {
        std::vector<Contact> restoreContactsArray;
        std::vector<Contact> phoneContacts; // the phone's own, for the duplicate test
        std::shared_ptr<std::atomic<bool>> stopInBg;
        std::atomic<std::size_t> m_iInsertABIndex { 0 };
        std::atomic<bool> restoreBool { true };
        std::atomic<bool> running { false };
    };

    // Called on the worker before each contact with its position. Tests only.
    static void setWorkerStepHookForTesting(std::function<void(std::size_t)> hook);

    ContactsBackupViewController();
    ~ContactsBackupViewController() override;

    void viewDidLoad() override;

    void initMemberValue();
    void backupButtonClicked();
    void selectContacts();
    void backupAction();
    void backupSegmentSuccessful();
    void backupContacts(const platform::Notification& notification);
    void restoreButtonClicked();
    void restoreSelectContacts();
    void restoreAction();
    void restoreContacts(const platform::Notification& notification);
    void startInsertToAddressBookThread();
    void didEnterBackgroung();
    void didEnterForegroung();

    void setWorkAction(int action);
    bool isWorkAction(int action) const { return m_action == action; }
    void setBusyWork() { m_bBusy = true; }
    void clearBusyWork() { m_bBusy = false; }
    bool isBusyWork() const { return m_bBusy; }
    bool isInBackground() const { return m_bStopInBg->load(); }
    void loadingViewAction();
    void removeWaitingView();

    void unstallButtonClicked();
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;
    void installButtonOnTouch(ContactshelperViewController& helper) override;
    ui::NavigationController* helperNavigationController() override;

    // The date label's text for a stored "BackupDate".
    static std::string backupDateText();
    // The text an address-book refusal is told with.
    static std::string restoreFailureText();

    int m_action { kActionNone };
    bool m_bBusy { false };
    std::shared_ptr<std::atomic<bool>> m_bStopInBg { std::make_shared<std::atomic<bool>>(false) };
    std::vector<Contact> m_backupArray;
    std::string UUIDString;
    int sectionCount { kSectionCount };
    int m_iUploadIndex { 0 };
    int m_iRestoreIndex { 0 };
    // The restore under way: gathered contacts, write position and outcome.
    std::shared_ptr<RestoreState> m_restore;
    RestorePaging m_restorePaging;

    std::shared_ptr<LoadingView> loadingview;
    std::shared_ptr<ContactshelperViewController> helperView;
    std::shared_ptr<ui::Label> dateLabel;
    std::shared_ptr<ui::Button> backupButton;
    std::shared_ptr<ui::Button> restoreButton;
    std::shared_ptr<ui::Button> unstallButton;

    // Transport failures (and refusals) since the last accepted answer.
    static int s_failedTimes;

private:
    // Ends the current work: overlay off, action 0, then the toast if any.
    void endWork(const std::string& toast, double offset);
    // One button of the backup and restore pair.
    std::shared_ptr<ui::Button> workButton(double y, const std::string& icon, const std::string& title,
                                           const std::string& detail);
    static void runWorker(std::shared_ptr<RestoreState> state, std::weak_ptr<ui::ViewController> screen);
};

// Registers the screens of this folder by class name.
void registerCallHistoryScreens();
