/*
 * Stores one user's assistant messages, and the contacts attached to them, in two SQL tables whose
 * names carry the current user ID. Message reads run through readMessages and message updates
 * through updateMessages, which both look up the table name anew on each call. Text values are
 * bound as parameters, while integers are written straight into the SQL. Several of the getters
 * also mark messages as read, so calling them changes what a later unread query finds.
 * createSessionTable has to have run for a user before the other calls can find that user's
 * tables.
 */
#include "app/assistant/SessionDataHandle.h"

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantContactItem.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Value.h"

#include <filesystem>
#include <optional>
#include <system_error>

namespace {

GlobalDB& sessionDb() { return GlobalDB::shareDB(); }

// A table name cannot be bound as a parameter, so it is quoted instead. Callers test the result
// and skip their statement when there is none.
std::optional<std::string> quotedSessionName(const std::string& name) { return SqlDabase::quotedIdentifier(name); }

// "(?, ?, ?)" for a set membership test with one bound value per entry.
std::string idPlaceholders(std::size_t count)
{
    // A count of 1 gives "(?)". A count of 0 would give "()", so callers return early on an empty
    // list.
    std::string list = "(";
    for (std::size_t i = 0; i < count; ++i)
        list += i ? ", ?" : "?";
    return list + ")";
}

// Items of "SELECT <field list> FROM <message table> <tail>".
SessionDataHandle::ItemList readMessages(const std::string& tail, const SqlDabase::Values& values = {})
{
    // A name that cannot be quoted yields an empty list, which the caller cannot tell from a
    // search without matches.
    const auto table = quotedSessionName(SessionDataHandle::sessionTableName());
    if (!table)
        return {};
    // An ORDER BY in the tail decides which rows a limit keeps; the order of the returned list is
    // settled by the sort function.
    return SessionDataHandle::sortAssaistantsByRecorde_time(
        sessionDb().Query(std::string("SELECT ") + SessionDataHandle::kFieldList + " FROM " + *table + " " + tail,
                          values));
}

// The text is pasted in unescaped, so strings from outside belong in the values. They are bound in
// the order of the question marks: those of SET first, then those of WHERE.
void updateMessages(const std::string& setAndWhere, const SqlDabase::Values& values = {})
{
    if (const auto table = quotedSessionName(SessionDataHandle::sessionTableName()))
        sessionDb().UpdateSQL("UPDATE " + *table + " " + setAndWhere, values);
}

// Rows already read stay as they are: rewriting them would change nothing.
void markAssistantRead(int ua_id)
{
    updateMessages("SET read = 1 WHERE ua_id = " + std::to_string(ua_id) + " AND read = 0");
}

void deleteAllRows(const std::string& tableName)
{
    if (const auto table = quotedSessionName(tableName))
        sessionDb().DeleteSQL("DELETE FROM " + *table);
}

} // namespace

// Built on each call, so a change of user switches tables at once: user ID "42" gives
// "Session_42".
std::string SessionDataHandle::sessionTableName() { return "Session_" + Utility::getUserID(); }

std::string SessionDataHandle::contactsTableName() { return "Contacts_" + Utility::getUserID(); }

void SessionDataHandle::createSessionTable()
{
    // IF NOT EXISTS leaves an existing table as it is, so a column added to this text does not
    // reach users who already have the table.
    sessionDb().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, ua_id INTEGER, client_mess_id VARCHAR(50), "
        "tmessage text, date VARCHAR(20), isSelf short, read short, url VARCHAR(100), filename VARCHAR(100), "
        "iscontacts short, filesize int, deal_time VARCHAR(20), recorde_time VARCHAR(20), message_id VARCHAR(20), "
        "act_extra VARCHAR(20), succese short, selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), "
        "column3 VARCHAR(60))",
        sessionTableName());
    // A conversation reads its assistant's newest and unread rows: without
    // these every open and every older page would scan all messages.
    const auto table = quotedSessionName(sessionTableName());
    // The table name is part of the index name. With one name shared by all users in the same
    // database, IF NOT EXISTS would skip the index for the second user's table.
    const auto byTime = quotedSessionName(sessionTableName() + "_ua_time");
    const auto unread = quotedSessionName(sessionTableName() + "_ua_unread");
    if (table && byTime && unread) {
        sessionDb().Execute("CREATE INDEX IF NOT EXISTS " + *byTime + " ON " + *table + "(ua_id, recorde_time)");
        // With ua_id and read fixed by the query, the entries are already in recorde_time order,
        // which is what getUnreadRecordsByUa_id asks for.
        sessionDb().Execute("CREATE INDEX IF NOT EXISTS " + *unread + " ON " + *table + "(ua_id, read, recorde_time)");
    }
    sessionDb().CreateTableBySqlWithTableName(
        "CREATE TABLE IF NOT EXISTS %@(id INTEGER PRIMARY KEY, display_name VARCHAR(20), "
        "phone_number VARCHAR(15), client_mess_id VARCHAR(50), notice_type short, remind_type short, "
        "is_assist short, selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))",
        contactsTableName());
}

void SessionDataHandle::insertWithID(const AssistantSessionItem& item)
{
    // These sixteen values pair up by position with the column names passed below, so both lists
    // must change together.
    const SqlDabase::Values values {
        std::to_string(item.ua_id()), item.client_mess_id(), item.tmessage(), item.sendDate(),
        std::to_string(item.isSelf()), std::to_string(item.isRead()), item.url(), item.filename(),
        std::to_string(item.isContacts()), std::to_string(item.filesize()), item.deal_time(), item.recorde_time(),
        item.message_id(), item.act_extra(), std::to_string(item.succese()), item.selfNo(),
    };
    const bool stored = sessionDb().InsertFieldsValues(
        sessionTableName(),
        { "ua_id", "client_mess_id", "tmessage", "date", "isSelf", "read", "url", "filename", "iscontacts",
          "filesize", "deal_time", "recorde_time", "message_id", "act_extra", "succese", "selfNo" },
        values);
    // The read confirmation goes out only once the message is stored, and only for one with a
    // message ID to name in the request.
    if (stored && !item.message_id().empty()) {
        IAssistant::ImSureReadRequestStruct request;
        request.msg_id = item.message_id();
        AssistantAdapter::sharedAssistantAdapter()->imSureRead(request);
    }
    // Texts, names and numbers of the user: the log file only.
    platform::Array logged(values.begin(), values.end());
    RAVO_LOG_DEBUG_FILE_ONLY("insert:%s", platform::describe(platform::Value(std::move(logged))).c_str());

    if (!item.contacts())
        return;
    for (const auto& contact : *item.contacts()) {
        if (!contact)
            continue;
        // The contact's own client_mess_id is the only link to its message. It has to equal the
        // message's for getContactsByClient_mess_id and removeAllRecordsForUa_id to find the
        // contact.
        sessionDb().InsertFieldsValues(contactsTableName(),
                                       { "display_name", "phone_number", "client_mess_id", "notice_type",
                                         "remind_type", "is_assist" },
                                       { contact->display_name(), contact->phone_number(), contact->client_mess_id(),
                                         std::to_string(contact->notice_type()),
                                         std::to_string(contact->remind_type()),
                                         std::to_string(contact->is_assist()) });
    }
}

SessionDataHandle::ItemList SessionDataHandle::getRecordsByClient_mess_id(const std::string& clientMessId)
{
    return readMessages("WHERE isSelf = 1 AND client_mess_id = ?", { clientMessId });
}

SessionDataHandle::ItemList SessionDataHandle::getRecordsByClient_mess_ids(const std::vector<std::string>& clientMessIds)
{
    if (clientMessIds.empty())
        return {};
    return readMessages("WHERE client_mess_id IN " + idPlaceholders(clientMessIds.size()),
                        SqlDabase::Values(clientMessIds.begin(), clientMessIds.end()));
}

SessionDataHandle::ItemList SessionDataHandle::getRecordsByMessageId(const std::string& messageId)
{
    // Fetched before the update, so the items reflect the rows as they were before being marked
    // read.
    auto items = readMessages("WHERE message_id = ?", { messageId });
    updateMessages("SET read = 1 WHERE message_id = ?", { messageId });
    return items;
}

SessionDataHandle::ItemList SessionDataHandle::getRecordsByEvent_id(const std::string& eventId)
{
    return readMessages("WHERE act_extra = ?", { eventId });
}

SessionDataHandle::ItemList SessionDataHandle::getTheLastNumRecordByUa_id(int count, int ua_id)
{
    // Descending order makes the limit keep the newest rows. recorde_time is a text column, so
    // newest means greatest when compared as text.
    auto items = readMessages("WHERE ua_id = " + std::to_string(ua_id) + "  Order by recorde_time DESC limit "
                              + std::to_string(count));
    // Marks all unread rows of this assistant, not just those returned: with 50 unread and a count
    // of 20, all 50 become read.
    markAssistantRead(ua_id);
    return items;
}

SessionDataHandle::ItemList SessionDataHandle::getTheNumRecordByUa_id(int count, int location, int ua_id)
{
    // The offset comes before the count: location 20 and count 10 skip the 20 newest messages and
    // return up to 10 older ones. A message stored between two calls shifts the pages by one.
    auto items = readMessages("WHERE ua_id = " + std::to_string(ua_id) + "  Order by recorde_time DESC limit "
                              + std::to_string(location) + "," + std::to_string(count));
    markAssistantRead(ua_id);
    return items;
}

SessionDataHandle::ItemList SessionDataHandle::getUnreadRecordsByUa_id(int ua_id)
{
    // The query must come before the marking, which would otherwise leave it nothing to find. A
    // second call returns only messages that arrived unread in between.
    auto items = readMessages("WHERE ua_id = " + std::to_string(ua_id) + " AND read = 0  Order by recorde_time ASC");
    markAssistantRead(ua_id);
    return items;
}

void SessionDataHandle::updateRecordsReadStatuByItem(const AssistantSessionItem& item)
{
    if (item.client_mess_id().empty())
        return;
    // These fill the four question marks of the SET part. The branches below append a fifth value
    // only when their condition has a question mark of its own.
    SqlDabase::Values values { item.tmessage(), item.filename(), std::to_string(item.filesize()),
                               std::to_string(item.isContacts()) };
    std::string where;
    if (item.isSelf()) {
        where = "isSelf = 1 AND client_mess_id = ?";
        values.push_back(item.client_mess_id());
    } else if (!item.message_id().empty()) {
        where = "isSelf = 0 AND message_id = ?";
        values.push_back(item.message_id());
    } else if (item.session_id() != 0) {
        // Typed items have no message id; matching on the empty id would
        // rewrite every other such row, so the item's own row is taken.
        where = "isSelf = 0 AND id = " + std::to_string(item.session_id());
    } else {
        // Without a message ID or a row ID nothing identifies a received row, so nothing is
        // written.
        return;
    }
    updateMessages("SET tmessage = ?, filename = ?, filesize = ?, iscontacts = ?, read = 1 WHERE " + where, values);
}

void SessionDataHandle::updateRecordsSendStatuByItem(const AssistantSessionItem& item)
{
    if (!item.isSelf() || item.client_mess_id().empty())
        return;
    // Only the send state changes here; text and read mark stay as they are.
    updateMessages("SET succese = ? WHERE client_mess_id = ?", { std::to_string(item.succese()), item.client_mess_id() });
}

void SessionDataHandle::updateRecordsReadStatuByclient_mess_ids(const std::vector<std::string>& clientMessIds)
{
    if (clientMessIds.empty())
        return;
    updateMessages("SET read = 1 WHERE read = 0 AND client_mess_id IN " + idPlaceholders(clientMessIds.size()),
                   SqlDabase::Values(clientMessIds.begin(), clientMessIds.end()));
}

void SessionDataHandle::handleOperationWithEvent_id(const std::string& eventId, int operation)
{
    // An empty id would match every message without an action value.
    if (eventId.empty())
        return;
    updateMessages("SET filesize = 1 WHERE act_extra = ?", { eventId });
    // Each match gets the outcome appended to its text, "已接收" for a nonzero operation and "已拒绝"
    // for zero, and is then saved, which also marks it read. The text is extended rather than
    // replaced, so handle an event once.
    for (const auto& item : getRecordsByEvent_id(eventId)) {
        item->setFilesize(AssistantSessionItem::kTextKind);
        item->setCellType(AssistantSessionItem::kTextKind);
        item->setTmessage(item->tmessage() + (operation ? "已接收" : "已拒绝"));
        updateRecordsReadStatuByItem(*item);
    }
}

void SessionDataHandle::removeAllRecords()
{
    deleteAllRows(contactsTableName());
    deleteAllRows(sessionTableName());
    NSLOGEX("clear chats");
    const std::filesystem::path documents = Utility::getDocumentsDirectory();
    for (const char* folder : { kAudioFolderName, kPictureFolderName }) {
        // With an error code remove_all reports a file system error instead of throwing, so
        // trouble with the first folder does not keep the second from being tried.
        std::error_code ignored; // a folder that is not there is fine
        std::filesystem::remove_all(documents / folder, ignored);
    }
}

void SessionDataHandle::removeAllRecordsForUa_id(int ua_id)
{
    const auto contacts = quotedSessionName(contactsTableName());
    const auto sessions = quotedSessionName(sessionTableName());
    // Both names are needed, so nothing is deleted unless both can be quoted.
    if (!contacts || !sessions)
        return;
    const std::string assistant = std::to_string(ua_id);
    // Contacts go first because the subquery finds them through the message rows; once those are
    // deleted, the contacts could no longer be traced to this assistant.
    sessionDb().DeleteSQL("DELETE FROM " + *contacts + " WHERE client_mess_id in (SELECT client_mess_id FROM "
                          + *sessions + " WHERE ua_id = " + assistant + ")");
    sessionDb().DeleteSQL("DELETE FROM " + *sessions + " WHERE ua_id = " + assistant);
}

SessionDataHandle::ContactList SessionDataHandle::getContactsByClient_mess_id(const std::string& clientMessId)
{
    ContactList contacts;
    const auto table = quotedSessionName(contactsTableName());
    if (!table)
        return contacts;
    const auto rows = sessionDb().Query("select id, display_name, phone_number, client_mess_id, notice_type, "
                                        "remind_type, is_assist from "
                                            + *table + " WHERE client_mess_id = ?",
                                        { clientMessId });
    // Empty rows are skipped and the key is not used. Each row is passed on as selected, so a
    // change to the column list above has to be matched in initWithValues.
    for (const auto& [key, row] : rows)
        if (!row.empty())
            contacts.push_back(AssistantContactItem::initWithValues(row));
    return contacts;
}

SessionDataHandle::ItemList SessionDataHandle::sortAssaistantsByRecorde_time(const SqlDabase::Rows& rows)
{
    ItemList items;
    // rowsByFirstValue sets the order, and the items are built in that same order, one per row.
    for (const SqlDabase::Row& row : AssaistantDataHandle::rowsByFirstValue(rows))
        items.push_back(AssistantSessionItem::initWithSessionItemDataValue(row));
    return items;
}
