#pragma once
// The device-side copy of the invite service's data: the contact groups
// ("InviteGroup"), their members ("InviteGroupPerson") and the phone's
// contacts with their invitation flags ("InviteContacts"), three tables of
// the main database shared by every user of the device. Values are always
// bound; nothing is reported back (a read that fails is empty). Every read
// sorts its rows itself, by name as plain code points. Class operations
// only; any thread (the database wrapper serialises).

#include "app/shell/SqlDabase.h"
#include "platform/core/Value.h"

#include <optional>
#include <string>
#include <vector>

class InviteDataHandle {
public:
    InviteDataHandle() = delete;

    using Row = SqlDabase::Row;
    using Rows = SqlDabase::Rows;
    // Row dictionaries: every value is a text, a missing column "".
    using Dictionary = platform::Dictionary;
    using DictionaryList = std::vector<Dictionary>;

    // Groups: "InviteGroup". Group row: "name", "group_id".
    static void createGroupTable();
    static void insertWithNameName(int groupId, const std::string& name);
    static void removeWithGroup_id(int groupId);
    static void updateGroupNameWithGroupID(const std::string& name, int groupId);
    static void removeAll();
    static DictionaryList getGroups();
    static DictionaryList getGroupWithGroup_id(int groupId);
    // Rows of (id, name, group_id).
    static DictionaryList sortGroupsByName(const Rows& rows);
    static Dictionary getGroupDictionaryWithValue(const Row& row);

    // Members: "InviteGroupPerson". Member row: "display_name", "group_id",
    // "number".
    static void createGroupPersonTable();
    static void insertGroupPersonWithGroup_idNumberDisplay_name(int groupId, const std::string& number,
                                                                const std::string& displayName);
    static DictionaryList getGroupPersonsWithGroup_id(int groupId);
    // Rows of (id, display_name, group_id, number).
    static DictionaryList sortGroupPersonsByName(const Rows& rows);
    static Dictionary getGroupPersonsDictionaryWithValue(const Row& row);
    static void removeMembersByGroupID(int groupId);
    static void deleteMemberByGroupIDNumber(int groupId, const std::string& number);
    // Empties the table; the table stays.
    static void deleteGroupPersonTable();
    static int selectMemberCountWith(int groupId);

    // Contacts: "InviteContacts". Contact row: "contact_id", "user_name",
    // "phone_number", "is_assistant", "notification_method".
    static void createContactsTable();
    // One stored contact's texts, for readers of the whole table.
    struct ContactRecord {
        std::string contactId;
        std::string userName;
        std::string phoneNumber;
        std::string isAssistant;
        std::string notificationMethod;
    };
    // Elements are dictionaries with "nameKey" and "phoneNumber"; element i
    // gets contact_id i. All rows go in with one commit, or none do.
    static void insertContactsWithArray(const platform::Array& contacts);
    // A new contact's flags: not known to use the product, notified by SMS.
    static constexpr int kNewIsAssistant = 1;
    static constexpr int kNewNotificationMethod = 2;
    // Adds the names and numbers of `added` as insertContactsWithArray does
    // (ids and flags are set here), then removes the rows of
    // `removedNumbers`, with one commit. The added rows as written, or none
    // when nothing was committed.
    static std::optional<std::vector<ContactRecord>> replaceContacts(std::vector<ContactRecord> added,
                                                                     const std::vector<std::string>& removedNumbers);
    static void insertContactsWithContact_idUser_namePhone_number(int contactId, const std::string& userName,
                                                                  const std::string& phoneNumber);
    static void updateContactsWithPhone_numberIs_assistantNotification_method(const std::string& phoneNumber,
                                                                               int isAssistant,
                                                                               int notificationMethod);
    static void updateContactsWithPhone_numberNotification_method(const std::string& phoneNumber,
                                                                  int notificationMethod);
    static DictionaryList selectAllContacts();
    // The rows of selectAllContacts, in its order, without a dictionary each.
    static std::vector<ContactRecord> selectAllContactRecords();
    static DictionaryList selectContactsPhone_number(const std::string& phoneNumber);
    static DictionaryList selectContactsWithUser_namePhone_number(const std::string& userName,
                                                                  const std::string& phoneNumber);
    // The contacts still to be invited by SMS (is_assistant != 0).
    static DictionaryList selectUnassistantContacts();
    static void removeContactWithPhone_number(const std::string& phoneNumber);
    // Rows of (id, contact_id, user_name, phone_number, is_assistant,
    // notification_method).
    static DictionaryList sortContactsByName(const Rows& rows);
    static Dictionary getContactsDictionaryWithValue(const Row& row);
};
