/*
 * Stores and reads teams, their members, team messages and frequently called numbers through the
 * shared GlobalDB. Names of the team tables end in the current user's id and are built anew at
 * each call, so the same method works on other tables once another user has signed in. Inserts go
 * through insertInto, which adds the own phone number; reads use one fixed selection per table,
 * whose rows are ordered in memory and turned into dictionaries by column position. Each create
 * method has to have run for the user before the table's other methods can find anything.
 */
#include "app/projectteam/ProjectTeamDatabaseHandle.h"

#include "app/shell/CustomStatueBar.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/command/LogMask.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <optional>

namespace {

using H = ProjectTeamDatabaseHandle;

// Unlike the other tables this one carries no user id in its name, so all users of the database
// share it. Rows do record selfNo, but the queries here do not filter on it.
constexpr const char* kFavoriteTable = "FavoriteContacts";

// Tables are made with IF NOT EXISTS, so a column added here does not appear in a table that
// already exists. The id is never named by the inserts; the database numbers the rows itself.
constexpr const char* kGroupColumns =
    "(id INTEGER PRIMARY KEY, group_id VARCHAR(20), group_name VARCHAR(60), create_user VARCHAR(20), "
    "group_member_count INTEGER, create_time VARCHAR(60), owner INTEGER, message_count VARCHAR(5), "
    "last_message VARCHAR(50), message_from VARCHAR(20), selfNo VARCHAR(60), column1 VARCHAR(20), "
    "column2 VARCHAR(20), column3 VARCHAR(60))";
// The misspelt wrok_state is the stored column name; renaming it here would break the statements
// against tables already made. There is no uniqueness on group_id and member_id, so inserting a
// member twice gives two rows.
constexpr const char* kMemberColumns =
    "(id INTEGER PRIMARY KEY, group_id VARCHAR(20), member_id VARCHAR(20), member_name VARCHAR(60), "
    "main_phone VARCHAR(60), email VARCHAR(60), department VARCHAR(500), station VARCHAR(60), id_code VARCHAR(20), "
    "wrok_state VARCHAR(20), selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60))";
// textType does double duty: the insert writes the given text type, and the update methods below
// overwrite it with a failure flag. The columns column1 to column8 are not filled by the insert
// here.
constexpr const char* kMessageColumns =
    "(id INTEGER PRIMARY KEY, act_code VARCHAR(20), act_content VARCHAR(60), act_extra VARCHAR(20), "
    "receive_time VARCHAR(20), local_receive_time VARCHAR(20), msg_id VARCHAR(20), msg_type VARCHAR(20), "
    "msg_is_self VARCHAR(20), msg_show_type VARCHAR(20), group_id VARCHAR(20), msg_from VARCHAR(60), "
    "textType VARCHAR(10), imagePath VARCHAR(200), imagePath_l VARCHAR(200), imageName VARCHAR(30), "
    "selfNo VARCHAR(60), column1 VARCHAR(20), column2 VARCHAR(20), column3 VARCHAR(60), column4 VARCHAR(20), "
    "column5 VARCHAR(20), column6 VARCHAR(20), column7 VARCHAR(20), column8 VARCHAR(20))";
// numberOfCalls is text, which SQL would order as "9" above "10"; the ordering is therefore done
// in memory with numericCompare.
constexpr const char* kFavoriteColumns =
    "(id INTEGER PRIMARY KEY, address VARCHAR(20), country_code VARCHAR(10), numberOfCalls VARCHAR(10), "
    "totalCallDuration VARCHAR(60), date VARCHAR(30), selfNo VARCHAR(60), column1 VARCHAR(20), "
    "column2 VARCHAR(20), column3 VARCHAR(60))";

// Each selection of a table names the same columns in the same order, which
// its row conversion reads by position.
constexpr const char* kGroupSelection = "SELECT group_id, group_name, create_user, group_member_count, create_time, "
                                        "owner, message_count, last_message, message_from FROM ";
// Read by getMembersDictionaryWithValue; sortMembersByName also relies on member_name being at
// position 1.
constexpr const char* kMemberSelection = "SELECT member_id, member_name, department, station, wrok_state, "
                                         "main_phone, email, group_id, id_code FROM ";
// Positions 0 to 13 are used by takeMessage and by getMessagesDictionaryWithValue, and both time
// sorts read receive_time at 0. A change of order here has to be made in all of them.
constexpr const char* kMessageSelection =
    "SELECT receive_time, local_receive_time, act_code, act_content, act_extra, msg_id, msg_type, msg_is_self, "
    "msg_show_type, msg_from, textType, imagePath, imagePath_l, imageName FROM ";
// Names its table in full, so it is run with Query rather than QueryOn, and a WHERE clause can
// simply be appended.
constexpr const char* kFavoriteSelection =
    "SELECT address, country_code, numberOfCalls, totalCallDuration, date FROM \"FavoriteContacts\"";

// A generated message id of more than 20 characters is cut to 18, while one of 19 or 20 stays
// whole.
constexpr std::size_t kOwnIdLimit = 20;
constexpr std::size_t kOwnIdLength = 18;

GlobalDB& db() { return GlobalDB::shareDB(); }

std::optional<std::string> quoted(const std::string& name) { return SqlDabase::quotedIdentifier(name); }

// The name is only tested here; the statement gets it separately, for the %@ place. When it cannot
// be quoted no table is made, and the caller is not told.
void createOn(const std::string& table, const char* columns)
{
    if (quoted(table))
        db().CreateTableBySqlWithTableName(std::string("CREATE TABLE IF NOT EXISTS %@") + columns, table);
}

// Fields and values are matched by position, so both lists must have the same length and order.
// They are taken by value because selfNo is added to the end of each.
void insertInto(const std::string& table, std::vector<std::string> fields, SqlDabase::Values values)
{
    fields.push_back("selfNo");
    values.push_back(Utility::getSelfPhoneNo());
    if (quoted(table))
        db().InsertFieldsValues(table, fields, values);
}

constexpr auto at = &SqlDabase::columnText;

// Reads the first column of the first row, where COUNT(*) stands. An empty result, or a text that
// is no number, counts as 0.
int count(const H::Rows& rows)
{
    return rows.empty() ? 0 : std::atoi(at(rows.begin()->second, 0).c_str());
}

// The dictionary of getMessagesDictionaryWithValue, its texts moved out of
// `row`; the keys go in in their order.
H::Dictionary takeMessage(H::Row& row)
{
    // The keys stand in ascending byte order ("imageName" before "imagePath", "msg_id" before
    // "msg_is_self"), so the end hint below is right every time and no search is needed. A new key
    // belongs at its sorted place.
    static constexpr std::pair<const char*, std::size_t> kKeys[] = {
        { "act_code", 2 },     { "act_content", 3 },         { "act_extra", 4 },    { "from", 9 },
        { "imageName", 13 },   { "imagePath", 11 },          { "imagePath_l", 12 }, { "local_receive_time", 1 },
        { "msg_id", 5 },       { "msg_is_self", 7 },         { "msg_show_type", 8 }, { "msg_type", 6 },
        { "receive_time", 0 }, { "textType", 10 },
    };
    H::Dictionary out;
    // A column the row does not have becomes an empty text, so all fourteen keys are present. The
    // texts of `row` are moved out and must not be read afterwards.
    for (const auto& [key, column] : kKeys)
        out.emplace_hint(out.end(), key, platform::Value(column < row.size() ? std::move(row[column]) : std::string()));
    return out;
}

// Lets the sorts shift pointers instead of whole rows. The pointers lead into `rows`, which must
// outlive them and stay unchanged.
std::vector<const H::Row*> rowsOf(const H::Rows& rows)
{
    std::vector<const H::Row*> out;
    out.reserve(rows.size());
    for (const auto& [number, row] : rows)
        out.push_back(&row);
    return out;
}

// Converts in the order of the pointers, so any sorting has to be done beforehand.
template <class Convert>
H::DictionaryList convertAll(const std::vector<const H::Row*>& rows, Convert convert)
{
    H::DictionaryList out;
    out.reserve(rows.size());
    for (const H::Row* row : rows)
        out.push_back(convert(*row));
    return out;
}

// ASCII and its full-width forms alike, letters without case.
char32_t folded(char32_t c)
{
    // The full-width forms lie exactly 0xFEE0 above their ASCII counterparts: U+FF21 becomes 0x41,
    // "A", and then "a".
    if (c >= 0xFF01 && c <= 0xFF5E)
        c -= 0xFEE0;
    // Only ASCII goes to std::tolower, which is undefined for values beyond an unsigned char;
    // other characters pass unchanged.
    return c < 0x80 ? static_cast<char32_t>(std::tolower(static_cast<int>(c))) : c;
}

// Decodes UTF-8 into one code point per element, so that numericCompare can step by character and
// see full-width digits as plain ones.
std::u32string foldedText(const std::string& text)
{
    std::u32string out;
    for (std::size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // The top bits of the first byte give the length: 110 means two bytes, 1110 three, 11110
        // four. Any other byte counts as one character by itself, so malformed text still moves
        // forward.
        const int length = byte < 0x80 ? 1 : byte >> 5 == 0x6 ? 2 : byte >> 4 == 0xE ? 3 : byte >> 3 == 0x1E ? 4 : 1;
        // Keeps the payload bits of the first byte; each following byte adds six. For EF BC 91 the
        // value runs 0xF, 0x3FC, 0xFF11, which folded() turns into "1".
        char32_t c = length == 1 ? byte : byte & (0xFF >> (length + 1));
        // The bound on the text's size stops a character cut off at the end from reading past it;
        // the outer loop then ends as well.
        for (int k = 1; k < length && i + k < text.size(); ++k)
            c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3F);
        out.push_back(folded(c));
        i += length;
    }
    return out;
}

bool isDigit(char32_t c) { return c >= U'0' && c <= U'9'; }

// Folded texts (foldedText) compared with their runs of digits as numbers
// ("10" after "9"), without case or width.
int numericCompare(const std::u32string& a, const std::u32string& b)
{
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < a.size() && j < b.size()) {
        if (isDigit(a[i]) && isDigit(b[j])) {
            // Leading zeros carry no value, so "007" equals "7". A run of zeros alone shrinks to
            // nothing and equals any other such run.
            while (i < a.size() && a[i] == U'0')
                ++i;
            while (j < b.size() && b[j] == U'0')
                ++j;
            std::size_t endA = i;
            std::size_t endB = j;
            while (endA < a.size() && isDigit(a[endA]))
                ++endA;
            while (endB < b.size() && isDigit(b[endB]))
                ++endB;
            // With the zeros gone, the longer run is the larger number: "10" has two digits
            // against one for "9". Nothing is converted to an integer, so a run of any length
            // compares without overflow.
            if (endA - i != endB - j)
                return endA - i < endB - j ? -1 : 1;
            // Runs of equal length order the same as text and as numbers, so the first differing
            // digit decides.
            const int digits = a.compare(i, endA - i, b, j, endB - j);
            if (digits != 0)
                return digits;
            i = endA;
            j = endB;
            continue;
        }
        if (a[i] != b[j])
            return a[i] < b[j] ? -1 : 1;
        ++i;
        ++j;
    }
    // One text has run out. The one with something left is greater, as "5a" is against "5", and
    // two that end together are equal. An empty text comes below everything else, even "0".
    return (i < a.size()) - (j < b.size());
}

// Only for the debug log: the rows are described as one dictionary, and maskSecrets goes over the
// finished text before it is returned.
std::string describeRows(const H::Rows& rows)
{
    platform::Dictionary selection;
    for (const auto& [number, row] : rows)
        selection[number] = platform::Array(row.begin(), row.end());
    return logic::maskSecrets(platform::describe(selection));
}

} // namespace

std::string H::groupTableName() { return "ProjectGroup_" + Utility::getUserID(); }

std::string H::groupMembersTableName() { return "ProjectGroupMembers_" + Utility::getUserID(); }

// insertTeamMessageForUser builds the same name from the same prefix for a given user, so the two
// have to change together.
std::string H::teamMessagesTableName() { return "TeamMessages_" + Utility::getUserID(); }

// Used here only to keep entries addressed to a team in step when the team is renamed or deleted.
std::string H::shortcutInviteMemberTableName() { return "ShortcutInviteMember_" + Utility::getUserID(); }

// Teams

void H::createGroupTable() { createOn(groupTableName(), kGroupColumns); }

// Adds a row without looking for an existing one, so a team already stored has to be deleted first
// or it appears twice. All parameters are strings, so the compiler will not notice two swapped
// arguments.
void H::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
    const std::string& groupId, const std::string& groupName, const std::string& createUser,
    const std::string& createTime, const std::string& memberCount, const std::string& owner,
    const std::string& messageCount, const std::string& lastMessage, const std::string& messageFrom)
{
    insertInto(groupTableName(),
               { "group_id", "group_name", "create_user", "create_time", "group_member_count", "owner",
                 "message_count", "last_message", "message_from" },
               { groupId, groupName, createUser, createTime, memberCount, owner, messageCount, lastMessage,
                 messageFrom });
}

// Despite the name of the sort, the teams come newest first; see sortGroupsByName.
H::DictionaryList H::selectAllGroups() { return sortGroupsByName(db().QueryOn(groupTableName(), kGroupSelection, "")); }

// A list rather than a single team: it is empty for an unknown id and has several entries if the
// team was stored more than once.
H::DictionaryList H::selectGroupWithGroup_id(const std::string& groupId)
{
    return sortGroupsByName(db().QueryOn(groupTableName(), kGroupSelection, " WHERE group_id = ?", { groupId }));
}

void H::updateGroupNameWithGroup_idGroup_name(const std::string& groupId, const std::string& groupName)
{
    db().ExecuteOn(groupTableName(), "UPDATE ", " SET group_name = ? WHERE group_id = ?", { groupName, groupId });
    // A quick reminder addressed to the team lists it with its id as number.
    db().ExecuteOn(shortcutInviteMemberTableName(), "UPDATE ", " SET display_name = ? WHERE phone_number = ?",
              { groupName, groupId });
}

void H::updateGroupOwerWithGroup_idGroup_owerCreate_user(const std::string& groupId, const std::string& owner,
                                                         const std::string& createUser)
{
    db().ExecuteOn(groupTableName(), "UPDATE ", " SET owner = ?, create_user = ? WHERE group_id = ?",
              { owner, createUser, groupId });
}

// The count replaces the stored one and is not added to it, so the caller works out the new total
// first.
void H::updateMessageCountWithGroup_idCountMessageFrom(const std::string& groupId, const std::string& count,
                                                       const std::string& message, const std::string& from)
{
    db().ExecuteOn(groupTableName(), "UPDATE ", " SET message_count = ?, last_message = ?, message_from = ? WHERE group_id = ?",
              { count, message, from, groupId });
}

// Removes the team and its quick reminder entries only. Its members and messages stay until
// deleteGroupMembersWithGroup_id and deleteMessagesWithGroup_id are called for the same id.
void H::deleteGroupWithGroup_id(const std::string& groupId)
{
    db().ExecuteOn(groupTableName(), "DELETE FROM ", " WHERE group_id = ?", { groupId });
    db().ExecuteOn(shortcutInviteMemberTableName(), "DELETE FROM ", " WHERE phone_number = ?", { groupId });
}

// Empties the current user's team table; the quick reminder entries, members and messages are not
// touched.
void H::deleteGroups() { db().ExecuteOn(groupTableName(), "DELETE FROM ", ""); }

// Members

void H::createGroupMembersTable() { createOn(groupMembersTableName(), kMemberColumns); }

void H::insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
    const std::string& groupId, const std::string& memberId, const std::string& memberName,
    const std::string& department, const std::string& station, const std::string& wrokState,
    const std::string& mainPhone, const std::string& email, const std::string& idCode)
{
    insertInto(groupMembersTableName(),
               { "group_id", "member_id", "member_name", "department", "station", "wrok_state", "main_phone",
                 "email", "id_code" },
               { groupId, memberId, memberName, department, station, wrokState, mainPhone, email, idCode });
}

// Counts rows, so a member stored twice in the team counts as two.
int H::selectMemberCountWith(const std::string& groupId)
{
    return count(db().QueryOn(groupMembersTableName(), "SELECT COUNT(*) FROM ", " WHERE group_id = ?", { groupId }));
}

H::DictionaryList H::selectMemberWithgroup_idMember_id(const std::string& groupId, const std::string& memberId)
{
    return sortMembersByName(db().QueryOn(groupMembersTableName(), kMemberSelection,
                                     " WHERE group_id = ? AND member_id = ?", { groupId, memberId }));
}

H::DictionaryList H::selectMembersWithGroup_id(const std::string& groupId)
{
    return sortMembersByName(db().QueryOn(groupMembersTableName(), kMemberSelection, " WHERE group_id = ?", { groupId }));
}

void H::deleteGroupMembersWithGroup_id(const std::string& groupId)
{
    db().ExecuteOn(groupMembersTableName(), "DELETE FROM ", " WHERE group_id = ?", { groupId });
}

void H::deleteGroupMembers() { db().ExecuteOn(groupMembersTableName(), "DELETE FROM ", ""); }

// There is no team in the condition, so the state changes in every team the member belongs to.
void H::updateMemberWorkStateWithStateMember_id(const std::string& state, const std::string& memberId)
{
    db().ExecuteOn(groupMembersTableName(), "UPDATE ", " SET wrok_state = ? WHERE member_id = ?", { state, memberId });
}

// Messages

void H::createTeamMessagesTable()
{
    // Taken once, so that the table and its index are sure to carry the same user's id.
    const std::string table = teamMessagesTableName();
    createOn(table, kMessageColumns);
    // A chat page is read newest first within its team: in index order, so
    // neither the whole table nor the whole team is sorted for a page.
    const auto quotedTable = quoted(table);
    // Index names must be unique within the database, so this one is derived from the table's name
    // and differs for each user.
    const auto quotedIndex = quoted(table + "_by_group");
    // createOn may have passed over a name that cannot be quoted; in that case there is no table
    // to index either. The column order matters: group_id first picks out the team, then the times
    // give the order within it.
    if (quotedTable && quotedIndex)
        db().Execute("CREATE INDEX IF NOT EXISTS " + *quotedIndex + " ON " + *quotedTable
                     + " (group_id, local_receive_time, receive_time)");
}

void H::insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
    const std::string& actCode, const std::string& actContent, const std::string& actExtra,
    const std::string& receiveTime, const std::string& receiveTimeFormat, const std::string& msgId,
    const std::string& msgType, const std::string& msgIsSelf, const std::string& msgShowType,
    const std::string& groupId, const std::string& from, const std::string& textType, const std::string& imagePath,
    const std::string& imagePathL, const std::string& imageName)
{
    std::string id = msgId;
    // Only own messages get an id made for them, so that a later update by msg_id can reach the
    // row. A received message without an id keeps the empty one.
    if (id.empty() && msgIsSelf == "1") {
        id = Utility::generateUuidString();
        // An id of 36 characters, the usual length of a UUID in text form, is cut to its first 18.
        // The id is not returned, so a caller who needs it must pass one in.
        if (id.size() > kOwnIdLimit)
            id.resize(kOwnIdLength);
    }
    insertTeamMessageForUser(Utility::getUserID(), actCode, actContent, actExtra, receiveTime, receiveTimeFormat, id,
                             msgType, msgIsSelf, msgShowType, groupId, from, textType, imagePath, imagePathL,
                             imageName);
}

// Stores the id as given, empty or not, in the table of `userId`, who need not be the current
// user. The selfNo added by insertInto still comes from Utility at the time of the call.
void H::insertTeamMessageForUser(const std::string& userId, const std::string& actCode,
                                 const std::string& actContent, const std::string& actExtra,
                                 const std::string& receiveTime, const std::string& receiveTimeFormat,
                                 const std::string& id, const std::string& msgType, const std::string& msgIsSelf,
                                 const std::string& msgShowType, const std::string& groupId,
                                 const std::string& from, const std::string& textType, const std::string& imagePath,
                                 const std::string& imagePathL, const std::string& imageName)
{
    insertInto("TeamMessages_" + userId,
               { "act_code", "act_content", "act_extra", "receive_time", "local_receive_time", "msg_id", "msg_type",
                 "msg_is_self", "msg_show_type", "group_id", "msg_from", "textType", "imagePath", "imagePath_l",
                 "imageName" },
               { actCode, actContent, actExtra, receiveTime, receiveTimeFormat, id, msgType, msgIsSelf, msgShowType,
                 groupId, from, textType, imagePath, imagePathL, imageName });
}

// Gives the number of stored messages with this id, so 0 means it is not yet known. Received
// messages stored without an id all share the empty one.
int H::selectMessagesWithMessageID(const std::string& msgId)
{
    return count(db().QueryOn(teamMessagesTableName(), "SELECT COUNT(*) FROM ", " WHERE msg_id = ?", { msgId }));
}

// Offsets count from the newest message: limit 20 with offset 20 gives the 21st to the 40th
// newest. A message stored between two reads shifts the later pages by one.
H::Rows H::selectMessageRowsWithGroup_idLimitOffset(const std::string& groupId, int limit, int offset)
{
    // local_receive_time has whole seconds: without the further keys, rows of
    // one second would page in any order and repeat or go missing.
    return db().QueryOn(teamMessagesTableName(), kMessageSelection,
                        " WHERE group_id = ? ORDER BY local_receive_time DESC, receive_time DESC, id DESC "
                        "LIMIT ? OFFSET ?",
                        { groupId, std::to_string(limit), std::to_string(offset) });
}

// Turns a page into reading order, oldest first. The pointers lead into `page`, which must stay
// alive and unchanged in size; they are not const so that takeMessage can empty the rows.
std::vector<H::Row*> H::messagePageInOrder(Rows& page)
{
    // The page came newest first; equal receive times keep their id order.
    std::vector<Row*> rows;
    rows.reserve(page.size());
    for (auto& [number, row] : page)
        rows.push_back(&row);
    // The reversal has to come before the stable sort. Rows with ids 8 and 7 and the same receive
    // time arrive as 8, 7, become 7, 8 here, and the sort leaves them so.
    std::reverse(rows.begin(), rows.end());
    // Compares receive_time as text, which matches the order of time only when the values share
    // one format and width: "999" would come after "1000".
    std::stable_sort(rows.begin(), rows.end(), [](const Row* a, const Row* b) { return at(*a, 0) < at(*b, 0); });
    return rows;
}

H::DictionaryList H::selectMessagesWithGroup_idLimitOffset(const std::string& groupId, int limit, int offset)
{
    // Not const, since the loop below moves the texts out of it; the rows are of no use after
    // that.
    Rows page = selectMessageRowsWithGroup_idLimitOffset(groupId, limit, offset);
    // Every chat reload reads a page: its texts are moved, not copied.
    DictionaryList out;
    out.reserve(page.size());
    for (Row* row : messagePageInOrder(page))
        out.push_back(takeMessage(*row));
    return out;
}

// Goes by the exact path stored and returns all matches, whatever team they belong to, oldest
// first.
H::DictionaryList H::selectMessagesWithImagePath(const std::string& imagePath)
{
    return sortMessagesByTime(db().QueryOn(teamMessagesTableName(), kMessageSelection, " WHERE imagePath = ?", { imagePath }));
}

void H::deleteMessagesWithGroup_id(const std::string& groupId)
{
    db().ExecuteOn(teamMessagesTableName(), "DELETE FROM ", " WHERE group_id = ?", { groupId });
}

// Deletes the rows only; the image file at the path is not touched here.
void H::deleteMessagesWithImagePath(const std::string& imagePath)
{
    db().ExecuteOn(teamMessagesTableName(), "DELETE FROM ", " WHERE imagePath = ?", { imagePath });
}

// Finds the row by act_extra, which must equal `extension`, and writes that same value into
// msg_id. From then on updateMessagesWithMsg_idFailFlag can reach the message by it. `fail` goes
// into textType.
void H::updateMessagesWithImagePathOriginalImagePathImageNameFailExtension(const std::string& imagePath,
                                                                          const std::string& originalImagePath,
                                                                          const std::string& imageName,
                                                                          const std::string& fail,
                                                                          const std::string& extension)
{
    db().ExecuteOn(teamMessagesTableName(), "UPDATE ",
              " SET imagePath = ?, imageName = ?, textType = ?, msg_id = ?, imagePath_l = ? WHERE act_extra = ?",
              { imagePath, imageName, fail, extension, originalImagePath, extension });
}

// Overwrites textType, so the type given at insert is lost. An id that matches no row changes
// nothing.
void H::updateMessagesWithMsg_idFailFlag(const std::string& msgId, const std::string& failFlag)
{
    db().ExecuteOn(teamMessagesTableName(), "UPDATE ", " SET textType = ? WHERE msg_id = ?", { failFlag, msgId });
}

// Frequently called numbers

void H::createFavoriteContactsTable() { createOn(kFavoriteTable, kFavoriteColumns); }

// Adds a row even if the address is already stored. To raise the count of a known number, use
// updateFavoriteContactWithPhoneNumberOfCalls instead.
void H::insertFavoriteContactsWithAddressCountryCodeNumberOfCallsTotalCallDurationDate(
    const std::string& address, const std::string& countryCode, const std::string& numberOfCalls,
    const std::string& totalCallDuration, const std::string& date)
{
    insertInto(kFavoriteTable, { "address", "country_code", "numberOfCalls", "totalCallDuration", "date" },
               { address, countryCode, numberOfCalls, totalCallDuration, date });
}

H::DictionaryList H::selectAllFavoriteContacts()
{
    const Rows rows = db().Query(kFavoriteSelection);
    // Numbers and call dates: the log file only, never the console.
    RAVO_LOG_DEBUG_FILE_ONLY("dic = %s", describeRows(rows).c_str());
    return sortFavoriteContactsByNumberOfCalls(rows);
}

// Walks the favourites from the most called down and stops as soon as enough are kept, so later
// rows are neither converted nor shown to `keep`.
H::DictionaryList H::selectFavoriteContacts(const std::function<bool(const Dictionary&)>& keep, std::size_t limit)
{
    const Rows rows = db().Query(kFavoriteSelection);
    RAVO_LOG_DEBUG_FILE_ONLY("dic = %s", describeRows(rows).c_str());
    DictionaryList out;
    for (const Row* row : orderFavoriteContactsByNumberOfCalls(rows)) {
        // Only accepted entries count towards the limit: with limit 2 and the second of three
        // refused, the first and third are returned. With limit 0 the list is empty and `keep` is
        // never called.
        if (out.size() >= limit)
            break;
        Dictionary favourite = getFavoriteContactsWithValue(*row);
        // `keep` sees the finished dictionary, so it tests by key and not by column position; the
        // entry is moved into the list only after that.
        if (keep(favourite))
            out.push_back(std::move(favourite));
    }
    return out;
}

H::DictionaryList H::selectFavoriteContactWithPhone(const std::string& address)
{
    return sortFavoriteContactsByNumberOfCalls(
        db().Query(std::string(kFavoriteSelection) + " WHERE address = ?", { address }));
}

// Stores the new count as text in place of the old; the adding up is left to the caller.
void H::updateFavoriteContactWithPhoneNumberOfCalls(const std::string& address, const std::string& numberOfCalls)
{
    db().ExecuteOn(kFavoriteTable, "UPDATE ", " SET numberOfCalls = ? WHERE address = ?", { numberOfCalls, address });
}

void H::deleteFavoriteContactWithPhone(const std::string& address)
{
    db().ExecuteOn(kFavoriteTable, "DELETE FROM ", " WHERE address = ?", { address });
}

// Conversions and sorts

H::DictionaryList H::sortGroupsByName(const Rows& rows)
{
    std::vector<const Row*> ordered = rowsOf(rows);
    // Column 4 is create_time, compared as text in descending order, so the most recently created
    // team leads as long as the times share one format. Teams with equal times keep the order of
    // the query.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const Row* a, const Row* b) { return at(*a, 4) > at(*b, 4); });
    return convertAll(ordered, getGroupDictionaryWithValue);
}

H::Dictionary H::getGroupDictionaryWithValue(const Row& row)
{
    return { { "group_id", at(row, 0) },      { "group_name", at(row, 1) },    { "create_user", at(row, 2) },
             { "group_member_count", at(row, 3) }, { "create_time", at(row, 4) }, { "owner", at(row, 5) },
             { "message_count", at(row, 6) }, { "last_message", at(row, 7) },  { "message_from", at(row, 8) } };
}

// Orders by the pinyin initial of the name only, worked out once per row instead of at each
// comparison. Members with the same initial keep the order in which the query gave them.
H::DictionaryList H::sortMembersByName(const Rows& rows)
{
    std::vector<std::pair<std::string, const Row*>> keyed;
    keyed.reserve(rows.size());
    for (const Row* row : rowsOf(rows))
        keyed.emplace_back(Utility::getPinyinFirstLetter(at(*row, 1)), row);
    std::stable_sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    H::DictionaryList out;
    out.reserve(keyed.size());
    for (const auto& [initial, row] : keyed)
        out.push_back(getMembersDictionaryWithValue(*row));
    return out;
}

// The last column selected, id_code, is handed out under the key "user_name"; the name to display
// is under "member_name".
H::Dictionary H::getMembersDictionaryWithValue(const Row& row)
{
    return { { "member_id", at(row, 0) }, { "member_name", at(row, 1) }, { "department", at(row, 2) },
             { "station", at(row, 3) },   { "wrok_state", at(row, 4) },  { "main_phone", at(row, 5) },
             { "email", at(row, 6) },     { "group_id", at(row, 7) },    { "user_name", at(row, 8) } };
}

// Works on rows it may not change, so the texts are copied, unlike in
// selectMessagesWithGroup_idLimitOffset. Messages with equal receive times keep the order of the
// query.
H::DictionaryList H::sortMessagesByTime(const Rows& rows)
{
    std::vector<const Row*> ordered = rowsOf(rows);
    std::stable_sort(ordered.begin(), ordered.end(), [](const Row* a, const Row* b) { return at(*a, 0) < at(*b, 0); });
    return convertAll(ordered, getMessagesDictionaryWithValue);
}

// Gives the same keys as takeMessage but leaves the row intact. A key added to one has to be added
// to the other, or a page and a search by image path would differ.
H::Dictionary H::getMessagesDictionaryWithValue(const Row& row)
{
    return { { "receive_time", at(row, 0) }, { "local_receive_time", at(row, 1) }, { "act_code", at(row, 2) },
             { "act_content", at(row, 3) },  { "act_extra", at(row, 4) },          { "msg_id", at(row, 5) },
             { "msg_type", at(row, 6) },     { "msg_is_self", at(row, 7) },        { "msg_show_type", at(row, 8) },
             { "from", at(row, 9) },         { "textType", at(row, 10) },          { "imagePath", at(row, 11) },
             { "imagePath_l", at(row, 12) }, { "imageName", at(row, 13) } };
}

// Most called first. The result points into `rows`, so the caller must keep them alive while using
// it.
std::vector<const H::Row*> H::orderFavoriteContactsByNumberOfCalls(const Rows& rows)
{
    // Each count folded once, not at every comparison.
    std::vector<std::pair<std::u32string, const Row*>> keyed;
    keyed.reserve(rows.size());
    for (const Row* row : rowsOf(rows))
        keyed.emplace_back(foldedText(at(*row, 2)), row);
    // Counts of "9", "10" and a full-width "２" come out as 10, 9, 2. Equal counts keep the order
    // of the query, and an empty count goes last.
    std::stable_sort(keyed.begin(), keyed.end(),
                     [](const auto& a, const auto& b) { return numericCompare(a.first, b.first) > 0; });
    std::vector<const Row*> ordered;
    ordered.reserve(keyed.size());
    for (const auto& entry : keyed)
        ordered.push_back(entry.second);
    return ordered;
}

H::DictionaryList H::sortFavoriteContactsByNumberOfCalls(const Rows& rows)
{
    return convertAll(orderFavoriteContactsByNumberOfCalls(rows), getFavoriteContactsWithValue);
}

// Logs each favourite it converts, masked and to the file only, so converting a long list writes
// as many lines at DEBUG level.
H::Dictionary H::getFavoriteContactsWithValue(const Row& row)
{
    Dictionary favourite { { "address", at(row, 0) },
                           { "country_code", at(row, 1) },
                           { "numberOfCalls", at(row, 2) },
                           { "totalCallDuration", at(row, 3) },
                           { "date", at(row, 4) } };
    RAVO_LOG_DEBUG_FILE_ONLY("resutDict = %s", logic::maskSecrets(platform::describe(favourite)).c_str());
    return favourite;
}

// Has nothing to do with the tables: when it runs, the custom status bar is hidden.
void ProjectTeamDatabaseHandle::timerAction()
{
    CustomStatueBar::shareCustomStatueBar()->hide();
}
