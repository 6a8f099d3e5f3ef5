#pragma once
// The screens' way into the quick-reminder service and the receiver of its
// answers: it forwards add, delete, read, acceptance and restore, stores
// received reminders in the reminder table with their calendar events, sends
// a reminder read for this user back as the user's own, and pages through a
// restore. Main thread only.
//
// Notifications (user-info values are texts, integers in decimal):
//   "EVENT_RESTORE_NOTIFICATION"  iErrorCode, strErrorMsg, result_code,
//       ShortCutRestoreResponseCount (the server's total), Shortcut_Count
//       (records of this page), Shortcut_Restore_Count (records so far)
//   "SegmentRightBtnClick"        no user info: the stored reminders changed
//
// A restore is started by its caller: restoreFinished = false,
// initRestoreCount(), then shortcutRestore with since_id -1 and count 20.
// Each answer stores its page and asks for the next one until the total is
// reached, an error or result code ends it, or a page brings nothing new (no
// records, or no id above the since_id just asked with).

#include "logic/shortcutremind/IShortcutRemind.h"

#include <string>

class ShortcutRemindAdapter : public IShortcutRemindCallback {
public:
    static constexpr const char* kRestoreNotification = "EVENT_RESTORE_NOTIFICATION";
    static constexpr int kRestorePageSize = 20;
    static constexpr const char* kSourceRead = "read";
    static constexpr const char* kSourceRestore = "restore";

    // Made on the first call with the module manager's IShortcutRemind; never freed.
    static ShortcutRemindAdapter* sharedShortcutRemindAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();

    explicit ShortcutRemindAdapter(IShortcutRemind* module);

    // Each sends through the module with this adapter as callback.
    ICommand* shortcutAdd(const IShortcutRemind::ShortcutAddRequestStruct& request);
    ICommand* shortcutDelete(const IShortcutRemind::ShortcutRequestStruct& request);
    ICommand* shortcutRead(const IShortcutRemind::ShortcutRequestStruct& request);
    ICommand* confirmAccept(const IShortcutRemind::ConfirmAcceptRequestStruct& request);
    ICommand* shortcutRestore(const IShortcutRemind::ShortcutRestoreRequestStruct& request);

    void initRestoreCount() { restoredCount = 0; }

    // Takes in one reminder the server sent: `source` is kSourceRead for the
    // answer to reading a reminder pushed to this user (times in
    // milliseconds; it is sent back as the user's own) or kSourceRestore for
    // a restore entry (times in seconds). A reminder already stored is left
    // alone. Answers the server id's integer value.
    int addShortcut(const ShortcutReadResponseStruct& record, const std::string& source);

    void shortcutAddCallback(const int& code, const std::string& msg,
                             const ShortcutAddResponseStruct& response) override;
    void shortcutDeleteCallback(const int& code, const std::string& msg,
                                const ShortcutDeleteResponseStruct& response) override;
    void shortcutReadCallback(const int& code, const std::string& msg,
                              const ShortcutReadResponseStruct& response) override;
    void shortcutSetCallback(const int&, const std::string&, const ShortcutSetResponseStruct&) override {}
    void confirmAcceptCallback(const int& code, const std::string& msg,
                               const ConfirmAcceptResponseStruct& response) override;
    void shortcutRestoreCallback(const int& code, const std::string& msg,
                                 const ShortcutRestoreResponseStruct& response) override;

    int restoreTotal { 0 };
    int restoredCount { 0 };
    bool restoreFinished { true };

private:
    static ShortcutRemindAdapter* s_pShortcutRemindAdapter;

    IShortcutRemind* module { nullptr }; // the module manager's; not owned
    int m_lastSinceId { -1 }; // of the last restore request sent
};
