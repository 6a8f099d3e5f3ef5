#pragma once
// The phone's own call log: an SQLite file the phone keeps outside the
// application's sandbox, at kDevicePath inside the device root, with the
// table "call". The application only reads it; this stand-in writes it, for
// the demo phone's seeding and for tests. Any thread; each call opens and
// closes the file.

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct CallHistoryRecord {
    std::string address;    // the other party's number, as the phone stored it
    std::int64_t date = 0;  // start, seconds since 1970-01-01 UTC
    std::int64_t duration = 0;  // seconds; 0 when not connected
    std::int64_t flags = 0;  // direction and outcome: 4 in, 5 out, 1769476 missed, ...

    bool operator==(const CallHistoryRecord&) const = default;
};

class CallHistory {
public:
    static constexpr const char* kDevicePath = "/var/wireless/Library/CallHistory/call_history.db";
    static constexpr const char* kTable = "call";

    // The file for the current device root.
    static std::string pathForCurrentRoot();

    // Appends `calls` to the table (made when missing), in one transaction.
    // False, with a reason, when the file cannot be opened or written.
    static bool append(const std::vector<CallHistoryRecord>& calls, std::string* error = nullptr);

    // Every call, oldest row first; empty when there is no file.
    static std::vector<CallHistoryRecord> readAll();

    CallHistory() = delete;
};

} // namespace platform
