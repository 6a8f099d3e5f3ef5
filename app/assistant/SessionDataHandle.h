#pragma once
// The messages of every assistant conversation of the signed-in user and the
// contacts attached to the messages the user sent: the per-user tables
// "Session_<user id>" and "Contacts_<user id>" of the main database. The user
// id is read at every call, so after a change of user the same calls reach
// the other user's tables. Values are bound; failures are not reported
// (reads give empty lists). Message lists come in the order the rows were
// stored (integer `id`), whatever the statement chose them by. Main thread.

#include "app/shell/SqlDabase.h"

#include <memory>
#include <string>
#include <vector>

class AssistantContactItem;
class AssistantSessionItem;

class SessionDataHandle {
public:
    using ItemList = std::vector<std::shared_ptr<AssistantSessionItem>>;
    using ContactList = std::vector<std::shared_ptr<AssistantContactItem>>;

    // The column list of every message read; the row reader of
    // AssistantSessionItem takes the values by these positions.
    static constexpr const char* kFieldList =
        "id, ua_id, client_mess_id, tmessage, date, isSelf short, read, url, filename, iscontacts, filesize, "
        "deal_time, recorde_time, message_id , act_extra, succese, selfNo";
    // The folders of voice recordings and of downloaded pictures in the
    // documents folder.
    static constexpr const char* kAudioFolderName = "avdios";
    static constexpr const char* kPictureFolderName = "sessiondata";

    SessionDataHandle() = delete;

    static std::string sessionTableName();  // "Session_<user id>"
    static std::string contactsTableName(); // "Contacts_<user id>"

    // The message table, then the contacts table.
    static void createSessionTable();

    // Stores the message and then each of its contacts (also when the message
    // row was refused). A stored message with a message id is acknowledged
    // to the server.
    static void insertWithID(const AssistantSessionItem& item);

    // The user's own messages with this client id.
    static ItemList getRecordsByClient_mess_id(const std::string& clientMessId);
    // Messages of any sender whose client id is one of these; none for none.
    static ItemList getRecordsByClient_mess_ids(const std::vector<std::string>& clientMessIds);
    // The messages with this message id, which are then marked read.
    static ItemList getRecordsByMessageId(const std::string& messageId);
    static ItemList getRecordsByEvent_id(const std::string& eventId);
    // The assistant's `count` latest messages by `recorde_time`; then all its
    // messages are marked read.
    static ItemList getTheLastNumRecordByUa_id(int count, int ua_id);
    // The page of `count` messages after the `location` latest ones; then all
    // its messages are marked read.
    static ItemList getTheNumRecordByUa_id(int count, int location, int ua_id);
    // The assistant's unread messages; then every one of its rows is marked
    // read.
    static ItemList getUnreadRecordsByUa_id(int ua_id);

    // Writes the item's text, file name, kind and contact flag into its row
    // and marks the row read. The user's own item is found by its client id,
    // any other by its message id, or by its row id when it has no message
    // id. Nothing happens for an item without a client id.
    static void updateRecordsReadStatuByItem(const AssistantSessionItem& item);
    // The send state of the user's own item with a client id.
    static void updateRecordsSendStatuByItem(const AssistantSessionItem& item);
    static void updateRecordsReadStatuByclient_mess_ids(const std::vector<std::string>& clientMessIds);

    // The user's answer to the invitation of an event: its notices become
    // texts ending in "已接收" (operation non-zero) or "已拒绝" (zero). An
    // empty event id changes nothing.
    static void handleOperationWithEvent_id(const std::string& eventId, int operation);

    // Every contact row, then every message row, then the folders of voice
    // recordings and downloaded pictures.
    static void removeAllRecords();
    // The assistant's messages and the contacts attached to them.
    static void removeAllRecordsForUa_id(int ua_id);

    static ContactList getContactsByClient_mess_id(const std::string& clientMessId);
    // One item per row, in the integer order of the rows' `id`.
    static ItemList sortAssaistantsByRecorde_time(const SqlDabase::Rows& rows);
};
