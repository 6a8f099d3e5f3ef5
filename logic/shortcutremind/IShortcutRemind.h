#pragma once
// The quick-reminder service: short reminders a user writes for colleagues
// and departments. One operation per server request; each makes one new
// command and returns it as a key only (see ICommand.h); the answer comes
// back exactly once, on a later pass of the main run loop, through the
// IShortcutRemindCallback operation of the same name (the set operation
// answers through shortcutReadCallback). A command reads its request record
// during the operation only; the caller may drop it afterwards. Main thread
// only.
//
// Records are plain values: texts are UTF-8 and start empty, numbers start
// at 0, lists start empty.

#include "logic/assistant/ContactsStruct.h"

#include <list>
#include <string>

class ICommand;
class IShortcutRemindCallback;

// One colleague a reminder is sent to. The field names are the keys the add
// request sends them under.
struct RemindContactsStruct {
    std::string id; // the person's id in the enterprise directory
    std::string name;
    std::string main_phone;
    std::string department; // the department's name
    std::string station; // the post
};

// One department a reminder is sent to.
struct RemindDepartmentStruct {
    std::string group_uuid; // the department's id in the directory
    std::string group_name;
};

class IShortcutRemind {
public:
    // One reminder named by the server's id (read and delete).
    struct ShortcutRequestStruct {
        std::string shortcut_id;
    };

    // A reminder the user wrote. Times are epoch milliseconds in decimal.
    struct ShortcutAddRequestStruct {
        std::string shortcut_uuid; // the client's id of it; left out when empty
        std::string shortcut_remind_type; // the template's title, e.g. "会议邀请"
        std::string title;
        std::string repeat_condition; // the repeat rule in words
        int repeat_count { 0 };
        std::string remind_time;
        std::string operate_time; // when the user saved it
        std::string desc_text; // the memo
        std::string extra_info;
        std::string word; // a summary text of the writing screen
        std::list<RemindContactsStruct> contacts;
        std::list<RemindDepartmentStruct> departments;
    };

    // Served by the read request of `shortcut_id`; no server request of its own.
    struct ShortcutSetRequestStruct {
        std::string shortcut_id;
    };

    struct ConfirmAcceptRequestStruct {
        std::string shortcut_id;
        int accept { 0 }; // 1 accepts a received reminder, 0 refuses it
    };

    struct ShortcutRestoreRequestStruct {
        int since_id { 0 }; // the highest id held so far; 0 or less: the first page
        int count { 0 }; // the page size
    };

    virtual ICommand* shortcutAdd(IShortcutRemindCallback* callback, const ShortcutAddRequestStruct& request) = 0;
    virtual ICommand* shortcutDelete(IShortcutRemindCallback* callback, const ShortcutRequestStruct& request) = 0;
    virtual ICommand* shortcutRead(IShortcutRemindCallback* callback, const ShortcutRequestStruct& request) = 0;
    virtual ICommand* shortcutSet(IShortcutRemindCallback* callback, const ShortcutSetRequestStruct& request) = 0;
    virtual ICommand* confirmAccept(IShortcutRemindCallback* callback, const ConfirmAcceptRequestStruct& request) = 0;
    virtual ICommand* shortcutRestore(IShortcutRemindCallback* callback,
                                      const ShortcutRestoreRequestStruct& request) = 0;

    virtual ~IShortcutRemind() = default;
};

// Receives every answer of the quick-reminder service. Each operation runs
// inside the command's answer handler on the main thread; the code, the
// message and the record are gone once it returns, so a receiver copies what
// it keeps. `code`: the server's "code" (0 on success), -1 for an unreadable
// answer, or a transport code (-2 not 200, -3 timeout, -4 no exchange, -6
// gzip). The record is filled only when the code is 0 and the answer has its
// payload; otherwise it is the new one. Result codes are passed on as the
// server sent them (2: the sign-in expired).
class IShortcutRemindCallback {
public:
    // The server's copy of an added reminder. Recipients come as the answer
    // lists them: colleagues, then departments (id in `uid`), then contacts.
    struct ShortcutAddResponseStruct {
        std::string reserved; // no answer fills it
        std::string shortcut_id;
        std::string shortcut_uuid;
        std::string shortcut_remind_type;
        std::string title;
        std::string repeat_condition;
        int repeat_count { 0 };
        std::string remind_time;
        std::string desc_text;
        std::string extra_info;
        std::list<ContactsStruct> contacts;
        std::string operate_time;
        std::string remind_status;
        int result_code { -1 };
        std::string desc;
    };

    struct ShortcutDeleteResponseStruct {
        std::string shortcut_id;
        int result_code { -1 };
        std::string desc;
    };

    // One reminder of a read or a restore. Departments among the recipients
    // carry their id in `phone_number`.
    struct ShortcutReadResponseStruct {
        std::string shortcut_id;
        std::string shortcut_uuid; // the sender's device's id of it
        std::string shortcut_remind_type;
        std::string title;
        std::string repeat_condition;
        int repeat_count { 0 };
        std::string remind_time; // epoch milliseconds in decimal
        std::string desc_text;
        std::string extra_info;
        std::list<ContactsStruct> contacts;
        std::string operate_time;
        int remind_status { 0 };
        std::string desc;
        std::string sponsor_mobile_number; // who set it
        std::string sponsor;
        int result_code { -1 }; // filled by the read answer only
    };

    struct ShortcutSetResponseStruct {
        int result_code { -1 };
        std::string desc;
    };

    struct ConfirmAcceptResponseStruct {
        int result_code { -1 };
        std::string desc;
    };

    // One page of the user's reminders.
    struct ShortcutRestoreResponseStruct {
        int result_code { -1 };
        std::string desc;
        int count { 0 }; // the user's reminders over all pages
        std::list<ShortcutReadResponseStruct> shortcuts; // in answer order
    };

    virtual void shortcutAddCallback(const int& code, const std::string& msg,
                                     const ShortcutAddResponseStruct& response) = 0;
    virtual void shortcutDeleteCallback(const int& code, const std::string& msg,
                                        const ShortcutDeleteResponseStruct& response) = 0;
    virtual void shortcutReadCallback(const int& code, const std::string& msg,
                                      const ShortcutReadResponseStruct& response) = 0;
    // Never called: the set operation answers through shortcutReadCallback.
    virtual void shortcutSetCallback(const int& code, const std::string& msg,
                                     const ShortcutSetResponseStruct& response) = 0;
    virtual void confirmAcceptCallback(const int& code, const std::string& msg,
                                       const ConfirmAcceptResponseStruct& response) = 0;
    virtual void shortcutRestoreCallback(const int& code, const std::string& msg,
                                         const ShortcutRestoreResponseStruct& response) = 0;

    virtual ~IShortcutRemindCallback() = default;
};
