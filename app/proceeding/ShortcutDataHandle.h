#pragma once
// The local store of quick reminders: the reminders the user set or took in
// ("Shortcut_<user id>") and the people each was sent to
// ("ShortcutInviteMember_<user id>"), both in the main database. The names
// are taken anew for every statement, so after a change of user every
// operation works on the new user's tables; a user id that is not a plain
// identifier reaches no table. Values are always bound. Each reminder is
// mirrored by a calendar event whose identifier its row keeps.
// Class operations only; any thread (the database wrapper serialises).

#include "platform/core/Value.h"

#include <string>
#include <vector>

class ShortcutDataHandle {
public:
    ShortcutDataHandle() = delete;

    // One query row as texts, in the selection's column order.
    using Row = std::vector<std::string>;
    // Reminder or member dictionaries; every value is a text.
    using List = std::vector<platform::Dictionary>;

    static constexpr const char* kChangedNotification = "SegmentRightBtnClick";

    // The current user's table names (unquoted).
    static std::string shortcutTableName();
    static std::string inviteMemberTableName();

    static void createShortcutTable();
    static void createShortcutInviteMemberTable();

    // A new row with remind_status "1", no server id, and create and update
    // times both the current local minute.
    static void insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
        const std::string& shortcut_uuid, const std::string& title, const std::string& repeat_condition,
        short repeat_count, const std::string& remind_time, const std::string& operate_time,
        const std::string& desc_text, const std::string& extra_info, const std::string& word,
        const std::string& shortcut_remind_type, const std::string& shortcut_eventIdentifier);
    // The setters below change the rows with that uuid; update_time stays.
    static void setShortcut_idWithShortcut_uuid(const std::string& shortcut_id, const std::string& shortcut_uuid);
    static void shortcut_eventIdentifierWithShortcut_uuid(const std::string& eventIdentifier,
                                                          const std::string& shortcut_uuid);
    static void setRemindStatusWithShortcut_uuid(const std::string& status, const std::string& shortcut_uuid);
    // The reminder rows with that uuid; its member rows stay.
    static void removeWithShortcut_uuid(const std::string& shortcut_uuid);
    static void removeAll();

    static void insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
        const std::string& shortcut_id, const std::string& shortcut_uuid, const std::string& phone_number,
        const std::string& display_name, int notice_type, int remind_type);
    static void removeShortcutInviteMembersWithWithShortcut_uuid(const std::string& shortcut_uuid);
    static void removeAllShortcutInviteMembers();

    // Reminder dictionaries carry update_time, shortcut_id, shortcut_uuid,
    // imei, title, repeat_condition, repeat_count, remind_time, operate_time,
    // desc_text, extra_info, word, create_time, shortcut_remind_type,
    // shortcut_eventIdentifier and remind_status; newest row first.
    static List getShortcutList();
    // The rows in insertion order from `location`, at most `count`, then
    // newest first.
    static List getShortcutListByCountLocation(int count, int location);
    static List getShortcutWithShortcut_uuid(const std::string& shortcut_uuid);
    static bool isExistShortcut_uuid(const std::string& shortcut_uuid);
    static bool isExistShortcut_id(const std::string& shortcut_id);
    // Member dictionaries carry shortcut_id, shortcut_uuid, phone_number,
    // user_name (the stored display name), notice_type and remind_type; by
    // the server id's integer value, then in the order they were stored.
    static List getShortcutInviteMembersWithShortcut_uuid(const std::string& shortcut_uuid);

    // One dictionary from one row of the reminder or the member selection.
    static platform::Dictionary getDictionaryWithValue(const Row& row);
    static platform::Dictionary getInviteMembersDictionaryWithValue(const Row& row);
    // The dictionaries of query rows in the orders above.
    static List sortShortcutsByUpdate_time(std::vector<Row> rows);
    static List sortInviteMembersByDisplay_name(std::vector<Row> rows);

    // The `name` of each recipient, in the given order.
    template <class Recipients>
    static std::vector<std::string> getShowContact(const Recipients& recipients)
    {
        std::vector<std::string> names;
        for (const auto& recipient : recipients)
            names.push_back(recipient.name);
        return names;
    }

    // Deletes every reminder mirrored by that calendar event, posting
    // "SegmentRightBtnClick" for each, then deletes the event itself. An
    // empty identifier matches no reminder (rows whose save failed hold one).
    static void ifdeleteShoutCut(const std::string& eventIdentifier);
    // True when the calendar event with that identifier repeats.
    static bool ifAlert(const std::string& eventIdentifier);
};
