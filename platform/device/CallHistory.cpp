/*
 * Writes and reads the call table through a connection of its own for each call, at a path
 * resolved anew from the device root. append() creates what is missing and reports a reason on
 * failure; readAll() opens read-only and answers a failed open with an empty list.
 */
#include "platform/device/CallHistory.h"

#include "platform/core/DeviceRoot.h"
#include "platform/device/SqliteStatement.h"

#include <filesystem>

namespace platform {

namespace {

// The columns the phone keeps besides the four the application reads; they
// stay NULL or 0 here.
constexpr const char* kCallSchema = "CREATE TABLE IF NOT EXISTS call ("
                                "ROWID INTEGER PRIMARY KEY AUTOINCREMENT, address TEXT, date INTEGER, "
                                "duration INTEGER, flags INTEGER, id INTEGER, name TEXT, country_code TEXT, "
                                "network_code TEXT, read INTEGER, assisted INTEGER, face_time_data BLOB, "
                                "originalAddress TEXT)";

// Returns false so that a caller can fail and report in one return statement.
bool failWithReason(std::string* error, const std::string& reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

std::string CallHistory::pathForCurrentRoot()
{
    return DeviceRoot::resolve(kDevicePath);
}

bool CallHistory::append(const std::vector<CallHistoryRecord>& calls, std::string* error)
{
    const std::string path = pathForCurrentRoot();
    sqlite3* db = sqlite::openPrivate(path, SQLITE_OPEN_CREATE, kCallSchema);
    if (!db)
        return failWithReason(error, "cannot open the call history " + path);
    const bool written = sqlite::transaction(db, [&] {
        for (const CallHistoryRecord& call : calls) {
            // ROWID is left to SQLite, which counts upwards, so readAll() gets the rows back in
            // the order they were appended. Columns not named here stay NULL.
            sqlite::Statement insert(db, "INSERT INTO call (address, date, duration, flags, id, read) "
                                         "VALUES (?, ?, ?, ?, -1, 1)");
            // The first row that fails ends the batch.
            if (!insert.bind(1, call.address).bind(2, call.date).bind(3, call.duration).bind(4, call.flags).run())
                return false;
        }
        return true;
    });
    sqlite3_close(db);
    return written || failWithReason(error, "cannot write the call history " + path);
}

std::vector<CallHistoryRecord> CallHistory::readAll()
{
    std::vector<CallHistoryRecord> calls;
    const std::string path = pathForCurrentRoot();
    std::error_code missing;
    // The error_code overload keeps a failing lookup from throwing; it counts as no file.
    if (path.empty() || !std::filesystem::exists(path, missing))
        return calls;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a handle even when opening fails, and closing a null one does
        // nothing.
        sqlite3_close(db);
        return calls;
    }
    {
        // The block ends the statement before sqlite3_close(), which refuses a connection with
        // unfinished statements.
        sqlite::Statement select(db, "SELECT address, date, duration, flags FROM call ORDER BY ROWID");
        while (select.step())
            calls.push_back({ select.text(0), select.integer(1), select.integer(2), select.integer(3) });
    }
    sqlite3_close(db);
    return calls;
}

} // namespace platform
