/*
 * Reads the phone's call database on a jailbroken device and turns it into a newest-first list, a
 * count of missed calls and call counts per number. readCallLogs drives this: readRows fetches the
 * rows, favoriteContacts adds the new calls to the favorites table, then missed calls are counted
 * and a notification is posted. What is new is decided by one timestamp in the user defaults, the
 * date of the newest call seen, so it may move only after both counts are done. The free functions
 * at the end turn stored values into dates, labels, icons and colours.
 */
#include "app/contacts/TalkRecordHandle.h"

#include "app/contacts/VkrAddressBook.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "foundation/ravo_log.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/DateFormatter.h"

#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace {

// Created on first use. The mutex guards this pointer only, not the work done on the object behind
// it.
std::shared_ptr<TalkRecordHandle> gTalkRecordHandle;
std::mutex gTalkRecordHandleMutex;

// Flags are compared as whole values, not by their low 16 bits: 0x10005 and 0x1B0005 count as
// outgoing because they are listed, while 0x20005 would match nothing.
constexpr std::uint32_t kIncoming = 4;
constexpr std::uint32_t kOutgoing = 5;
constexpr std::uint32_t kOutgoingOther = 65541;   // 0x10005
constexpr std::uint32_t kMissedOther = 1769476;   // 0x1B0004
constexpr std::uint32_t kOutgoingThird = 1769477; // 0x1B0005

// A missing field and a text that is no number both give 0, so callers cannot tell them from a
// real 0.
std::int64_t integerOf(const CallRecord& record, const char* key)
{
    const auto found = record.find(key);
    return found == record.end() ? 0 : callRecordInteger(found->second);
}

const std::string& fieldText(const CallRecord& record, const char* key)
{
    // Static, because callers keep references to the result; favoriteContacts even stores its
    // address.
    static const std::string empty;
    const auto found = record.find(key);
    return found == record.end() ? empty : found->second;
}

// Every row of "call" in storage order (oldest first), or nothing when the
// file does not open read-only or the query is refused.
CallRecordList readRows(const std::string& path)
{
    CallRecordList rows;
    sqlite3* db = nullptr;
    // The connection never leaves this call: no locking needed.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        RAVO_LOG_WARN("call history does not open: %s", db ? sqlite3_errmsg(db) : "no memory");
        // SQLite usually hands out a connection even when opening fails, and it must be closed
        // too; closing a null one does nothing.
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT * FROM call ORDER BY ROWID", -1, &statement, nullptr) == SQLITE_OK) {
        // The column names once, in the record's order, so that each row is
        // built by appending; of a repeated name the last column counts.
        std::vector<std::pair<std::string, int>> columns;
        for (int column = 0; column < sqlite3_column_count(statement); ++column) {
            const char* name = sqlite3_column_name(statement, column);
            columns.emplace_back(name ? name : "", column);
        }
        std::sort(columns.begin(), columns.end());
        // Sorting puts equal names side by side with the lower column first, and that one is
        // erased: of ("date", 1) and ("date", 4) the second stays. The index stands still after an
        // erase, so a name that occurs three times also shrinks to one.
        for (std::size_t i = 0; i + 1 < columns.size();)
            if (columns[i].first == columns[i + 1].first)
                columns.erase(columns.begin() + static_cast<std::ptrdiff_t>(i));
            else
                ++i;
        // Any result but a row ends the loop, so an error midway keeps the rows read so far.
        while (sqlite3_step(statement) == SQLITE_ROW) {
            CallRecord record;
            for (const auto& [key, column] : columns) {
                // Fetched before sqlite3_column_bytes, so that the length is that of the converted
                // text. The pointer holds only until the next step, hence the copy into the
                // record.
                const unsigned char* text = sqlite3_column_text(statement, column);
                if (!text) {
                    // Most of the phone's columns are empty: a line each would
                    // cost more than the read.
                    RAVO_LOG_DEBUG("columnName :%s,its value is null", key.c_str());
                    record.emplace_hint(record.end(), key, std::string());
                    continue;
                }
                record.emplace_hint(record.end(), key,
                                    std::string(reinterpret_cast<const char*>(text),
                                                static_cast<std::size_t>(sqlite3_column_bytes(statement, column))));
            }
            rows.push_back(std::move(record));
        }
    } else {
        RAVO_LOG_WARN("call history query refused: %s", sqlite3_errmsg(db));
    }
    // Must come before the close, which SQLite refuses while a statement is open. After a failed
    // prepare the statement is null and this does nothing.
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows;
}

// Returns false and leaves the value alone when no timestamp was ever stored, which differs from a
// stored 0: without one, the readers put no lower limit on the dates.
bool storedTimestamp(std::int64_t* value)
{
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    const platform::Value stored = defaults.objectForKey(TalkRecordHandle::kTimestampKey);
    if (stored.isNull())
        return false;
    *value = callRecordInteger(defaults.stringForKey(TalkRecordHandle::kTimestampKey));
    return true;
}

} // namespace

// from_chars accepts neither leading spaces nor a plus sign, so both are skipped first. Reading
// stops at the first character that is no digit: " +42abc" gives 42 and "12.7" gives 12. An empty
// text, one without a number or one beyond 64 bits gives 0.
std::int64_t callRecordInteger(std::string_view text)
{
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])))
        ++at;
    if (at < text.size() && text[at] == '+')
        ++at;
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data() + at, text.data() + text.size(), value);
    (void)end;
    return error == std::errc() ? value : 0;
}

std::shared_ptr<TalkRecordHandle> TalkRecordHandle::shareTalkRecordHandle()
{
    std::lock_guard lock(gTalkRecordHandleMutex);
    if (!gTalkRecordHandle)
        gTalkRecordHandle = std::make_shared<TalkRecordHandle>();
    return gTalkRecordHandle;
}

void TalkRecordHandle::resetSharedForTesting()
{
    std::lock_guard lock(gTalkRecordHandleMutex);
    // Whoever still holds the old object keeps it; the next call of shareTalkRecordHandle makes a
    // new one.
    gTalkRecordHandle.reset();
}

TalkRecordHandle::TalkRecordHandle()
    : m_bCanReadTalkRecord(isJailbroken())
{
}

bool TalkRecordHandle::isJailbroken()
{
    return platform::DeviceRoot::isJailbroken();
}

void TalkRecordHandle::reloadCallLogs()
{
    RAVO_LOG_DETRC("ENTER");
    // The flag starts as the jailbreak check's result. readCallLogs clears it when the file cannot
    // be read, and reloading then does nothing until checkReadTalkRecord sets it again.
    if (m_bCanReadTalkRecord)
        readCallLogs();
    RAVO_LOG_DETRC("LEAVE");
}

void TalkRecordHandle::readCallLogs()
{
    if (!m_dataArray)
        m_dataArray = std::make_shared<CallRecordList>();
    // Emptied in place, not replaced, so that holders of the same list see the new rows. A missing
    // or unreadable file therefore leaves an empty list, not the old one.
    m_dataArray->clear();

    const std::string path = platform::DeviceRoot::resolve(kCallHistoryPath);
    std::error_code error;
    if (path.empty() || !std::filesystem::exists(path, error)) {
        RAVO_LOG_INFO("no call history");
    } else if (::access(path.c_str(), R_OK) != 0) {
        RAVO_LOG_WARN("call history not readable");
        m_bCanReadTalkRecord = false;
    } else {
        CallRecordList rows = readRows(path);
        // Newest first: the reverse of the storage order.
        m_dataArray->assign(std::make_move_iterator(rows.rbegin()), std::make_move_iterator(rows.rend()));
    }

    // Must run before the timestamp is rewritten below: it reads the same stored value to find the
    // new calls and would otherwise find none.
    favoriteContacts();
    if (m_dataArray->empty())
        return;

    std::int64_t before = 0;
    const bool hadTimestamp = storedTimestamp(&before);
    int missed = 0;
    // The list is newest first, so the first call not newer than the timestamp ends the count.
    // With 100 stored, an unanswered incoming call at 130, an answered one at 120 and a call at
    // 100 give one missed call.
    for (const CallRecord& record : *m_dataArray) {
        const std::int64_t date = integerOf(record, "date");
        if (hadTimestamp && date <= before)
            break;
        // Only calls with a date count: without a timestamp a date of 0 or
        // one that is no number is passed over, not taken for a new call.
        if (date <= 0)
            continue;
        if (integerOf(record, "flags") == kIncoming && integerOf(record, "duration") == 0)
            ++missed;
    }
    const CallRecord& newest = m_dataArray->front();
    // Each change rewrites the whole defaults file: an unchanged log writes nothing.
    const platform::Value newestDate(fieldText(newest, "date"));
    platform::UserDefaults& defaults = platform::UserDefaults::standard();
    // Follows the newest row even when that is older than the stored date, as after deletions in
    // the call log.
    if (!(defaults.objectForKey(kTimestampKey) == newestDate))
        defaults.setObjectForKey(newestDate, kTimestampKey);
    // Compares with the value read before the rewrite. When the newest date is unchanged the loop
    // has stopped at its first row, so no missed call is lost by leaving here.
    if (hadTimestamp && before == integerOf(newest, "date"))
        return;
    m_iUnreadCount += missed;
    platform::NotificationCenter::defaultCenter().post(kUnacceptCallNotification);
}

void TalkRecordHandle::favoriteContacts()
{
    if (!m_dataArray || m_dataArray->empty())
        return;
    std::int64_t before = 0;
    const bool hadTimestamp = storedTimestamp(&before);

    // The new calls of each number, in the order of its newest call: one
    // look-up and one write per number, not per call.
    struct NewCalls {
        const CallRecord* newest;
        std::int64_t count;
    };
    // These pointers, and the views used as keys in the map, refer to texts inside m_dataArray,
    // which must not change until the writes below are done.
    std::vector<const std::string*> order;
    std::unordered_map<std::string_view, NewCalls> byAddress;
    for (const CallRecord& record : *m_dataArray) {
        if (hadTimestamp && integerOf(record, "date") <= before)
            break;
        const std::string& address = fieldText(record, "address");
        // The first row met for a number is its newest, and later rows do not replace it. Calls
        // from A, B and A give the order A, B, with a count of 2 for A and its first row as
        // newest.
        const auto [found, added] = byAddress.try_emplace(address, NewCalls { &record, 0 });
        if (added)
            order.push_back(&address);
        ++found->second.count;
    }

    using H = ProjectTeamDatabaseHandle;
    // Calls read before the first sign-in would otherwise be lost.
    GlobalDB::shareDB().runInTransaction([&](SqlDabase&) {
        H::createFavoriteContactsTable();
        if (order.empty())
            return true;
        // The stored count of each number as a look-up of that number alone
        // would answer it (the first of the rows sorted by count), read in
        // one query rather than one per number.
        std::unordered_map<std::string, std::string> stored;
        for (const H::Dictionary& row : H::selectAllFavoriteContacts()) {
            const auto address = row.find("address");
            if (address == row.end() || !address->second.isString())
                continue;
            const auto count = row.find("numberOfCalls");
            stored.try_emplace(address->second.string(),
                               count == row.end() || !count->second.isString() ? std::string() : count->second.string());
        }
        for (const std::string* address : order) {
            const NewCalls& calls = byAddress.at(*address);
            // The new calls are added to the stored count: "7" and two new calls give "9". A
            // stored text that is no number counts as 0.
            if (const auto found = stored.find(*address); found != stored.end()) {
                H::updateFavoriteContactWithPhoneNumberOfCalls(
                    *address, std::to_string(callRecordInteger(found->second) + calls.count));
            } else {
                H::insertFavoriteContactsWithAddressCountryCodeNumberOfCallsTotalCallDurationDate(
                    *address, "", std::to_string(calls.count), std::to_string(integerOf(*calls.newest, "duration")),
                    fieldText(*calls.newest, "date"));
            }
        }
        return true;
    });

    // Told after the transaction, and also when no call was new; an empty call list returns before
    // this.
    if (auto delegate = callHistoryDelegate())
        delegate->refreshFavoriteContacts();
}

void TalkRecordHandle::checkReadTalkRecord()
{
    if (!isJailbroken())
        return;
    // The symlink status is taken so that a root that is itself a link is not walked.
    const std::string root = platform::DeviceRoot::resolve("/private");
    std::error_code error;
    if (root.empty() || !std::filesystem::is_directory(std::filesystem::symlink_status(root, error)))
        return;
    std::vector<std::string> found;
    std::filesystem::recursive_directory_iterator walk(root, std::filesystem::directory_options::skip_permission_denied,
                                                       error);
    // increment sets the error afresh, so a failed symlink check on one entry does not end the
    // walk, but a failed step does.
    for (const auto end = std::filesystem::recursive_directory_iterator(); !error && walk != end;
         walk.increment(error)) {
        const std::filesystem::directory_entry& entry = *walk;
        if (entry.is_symlink(error))
            continue;
        const std::filesystem::path& path = entry.path();
        const std::string extension = path.extension().string();
        // The extension test keeps out companion files: "call_history.db" passes, while
        // "call_history.db-journal" contains the name but has the extension ".db-journal".
        if ((extension == ".db" || extension == ".sqlitedb") && path.string().find("call_history.db") != std::string::npos
            && ::access(path.c_str(), R_OK) == 0)
            found.push_back(path.string());
    }
    for (std::size_t i = 0; i < found.size(); ++i) {
        m_bCanReadTalkRecord = true;
        readCallLogs();
    }
}

// Expects a text such as "2024-03-05 14:30"; one that the formatter cannot parse gives nothing,
// not a zero date.
std::optional<platform::Date> TalkRecordHandle::dateFromSelfString(std::string_view text)
{
    const platform::text::DateFormatter formatter("yyyy-MM-dd HH:mm");
    const std::optional<double> seconds = formatter.parse(text, platform::Clock::now());
    if (!seconds)
        return std::nullopt;
    return platform::Date { *seconds };
}

// Returns null when the address book has no entry for the number. A field that is absent or of
// another type stays unset, so the caller can tell it from an empty one.
std::shared_ptr<callHistoryPersonInfor> TalkRecordHandle::handelLocalAdressBook(const std::string& number)
{
    const platform::Dictionary found = VkrAddressBook::sharAddressBook()->selectPropertysWith(number);
    if (found.empty())
        return nullptr;
    const auto text = [&](const char* key) -> std::optional<std::string> {
        const auto value = found.find(key);
        if (value == found.end() || !value->second.isString())
            return std::nullopt;
        return value->second.string();
    };
    const auto list = [&](const char* key) -> std::optional<platform::Array> {
        const auto value = found.find(key);
        if (value == found.end() || !value->second.isArray())
            return std::nullopt;
        return value->second.array();
    };
    auto person = std::make_shared<callHistoryPersonInfor>();
    person->name = text("name");
    person->personal_phones = list("phoneArray");
    person->emails = list("emailArray");
    person->department = text("department");
    person->job = text("job");
    return person;
}

platform::Date timestamp2NSDate(double seconds)
{
    return platform::Date { seconds };
}

platform::Date timestamp2NSDate(std::string_view seconds)
{
    // strtod needs a terminated text, which a view does not promise, hence the copy. Fractions are
    // kept, and a text that is no number gives 0, the epoch.
    const std::string text(seconds);
    return platform::Date { std::strtod(text.c_str(), nullptr) };
}

std::string timestamp2String(double seconds)
{
    // The year is left out, so calls one year apart can get the same label.
    return platform::text::formatDate(seconds, "MM-dd HH:mm");
}

std::string timestamp2String(std::string_view seconds)
{
    return timestamp2String(timestamp2NSDate(seconds).secondsSinceEpoch);
}

std::string codeToStatusImageName(std::uint32_t flags, std::int32_t duration)
{
    switch (flags) {
    case kIncoming:
        // An incoming call without talking time was not answered: flags 4 with duration 35 gives
        // the incoming icon, with 0 the missed one.
        return duration > 0 ? "incoming_icon.png" : "missed_icon.png";
    case kMissedOther:
        return "missed_icon.png";
    case kOutgoing:
    case kOutgoingOther:
    case kOutgoingThird:
        return "call_out_icon.png";
    default:
        // Unknown flags give an empty name, so callers must be ready for no image.
        return "";
    }
}

gfx::Color codeToColor(std::uint32_t flags, std::int32_t duration)
{
    // Must agree with the missed cases of codeToStatusImageName, or icon and colour would
    // contradict each other. Flags 4 with duration 0 is red, and so is kMissedOther whatever its
    // duration; an outgoing call of duration 0 stays black.
    const bool missed = (flags == kIncoming && duration <= 0) || flags == kMissedOther;
    return missed ? gfx::Color::red() : gfx::Color::black();
}
