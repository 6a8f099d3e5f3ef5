// The events manager's "delete all" over 1,000 events (each with a member
// row and a calendar entry) and 100 quick reminders with theirs, run as the
// screen runs it: the deletion on a worker, its end on the main loop, while
// the main thread reads the events table on every pass. Measured: the
// longest time between two passes of the main loop, which must stay below
// 50 ms, beside a bare baseline: the same rows deleted by a plain thread
// from a plain SQLite file (one statement per calendar entry, then the
// tables), with the main thread reading through the same lock.
//
// Each repetition's time is its longest stall (manual time); the counter
// longest_stall_ms is the longest of all.

#include "app/more/helpers/EventsMgrViewController.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/storage/UserDefaults.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr int kEvents = 1000;
constexpr int kReminders = 100;
constexpr double kStallLimitMs = 50;
// The screen's stall beside the bare one; the rows are the same.
constexpr double kStallRatioLimit = 3.0;
constexpr double kFirstStart = 1700000000;

using Clock = std::chrono::steady_clock;

std::string gBareFolder;
double gLongestAppStallMs = 0;
double gLongestBareStallMs = 0;

std::string calendarEntry(platform::EventStore& store, const std::string& title, double start)
{
    platform::Event event;
    event.title = title;
    event.location = "三号会议室";
    event.startDate = start;
    event.endDate = start + 1800;
    return store.saveEvent(event, platform::EventSpan::ThisEvent) ? event.eventIdentifier : std::string();
}

// Runs `pass` until `done()`; the longest time between the ends of two
// passes, in milliseconds.
template <class Done, class Pass>
double longestPass(Done&& done, Pass&& pass)
{
    Clock::time_point last = Clock::now();
    double longest = 0;
    while (!done()) {
        pass();
        const Clock::time_point now = Clock::now();
        longest = std::max(longest, std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
    }
    return longest;
}

// A repetition's time is its longest stall; `longest` keeps the worst of
// the run, which the counter shows.
void recordStall(benchmark::State& state, double stall, double& longest)
{
    longest = std::max(longest, stall);
    state.SetIterationTime(stall / 1000);
    state.counters["longest_stall_ms"] = longest;
}

// The phone as a restore leaves it; false when a calendar entry was refused.
bool seedPhone()
{
    auto store = ShortcutHandle::shareStore();
    auto db = SqlDabase::Instance();
    bool saved = true;
    db->execute("BEGIN");
    for (int i = 1; i <= kEvents; ++i) {
        const std::string n = std::to_string(i);
        const double start = kFirstStart + i * 3600.0;
        const std::string identifier = calendarEntry(*store, "会议" + n, start);
        saved = saved && !identifier.empty();
        ProceedingDataHandle::insertWithID(i, "U-" + n, "会议" + n, "三号会议室", "1", "不重复", 0, 0,
                                           std::to_string(start), std::to_string(start + 1800), "评审", "", "", 0,
                                           "M-" + n, 0, 0, 0, identifier);
        ProceedingDataHandle::insertMemberWithID(i, 0, 1, "139" + std::to_string(10000000 + i), "成员" + n, "M-" + n);
    }
    for (int i = 1; i <= kReminders; ++i) {
        const std::string n = std::to_string(i);
        const double at = kFirstStart + i * 600.0;
        const std::string identifier = calendarEntry(*store, "提醒" + n, at);
        saved = saved && !identifier.empty();
        ShortcutDataHandle::
            insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
                "R-" + n, "提醒" + n, "每天", 0, std::to_string(at), std::to_string(at), "", "", "", "起床闹钟",
                identifier);
        ShortcutDataHandle::insertInviteMemberWithIDShortcut_uuidPhone_numberDisplay_nameNotice_typeRemind_type(
            n, "R-" + n, "139" + std::to_string(20000000 + i), "成员" + n, 1, 1);
    }
    db->execute("COMMIT");
    return saved;
}

int rowCount(const std::string& table)
{
    const auto rows = SqlDabase::Instance()->query("SELECT COUNT(*) FROM " + table);
    return rows.empty() || rows.begin()->second.empty() ? -1 : std::stoi(rows.begin()->second[0]);
}

bool phoneIsEmpty()
{
    return rowCount(ProceedingDataHandle::proceedingTableName()) == 0
        && rowCount(ProceedingDataHandle::memberTableName()) == 0
        && rowCount(ShortcutDataHandle::shortcutTableName()) == 0
        && rowCount(ShortcutDataHandle::inviteMemberTableName()) == 0
        && ShortcutHandle::shareStore()->eventsMatching(0, kFirstStart * 2, {}).empty();
}

// The screen's deletion; the main thread reads and turns the loop until its
// last step has run. The longest pass, in milliseconds.
double appDeletionStall()
{
    platform::RunLoop& loop = platform::RunLoop::main();
    bool done = false;
    loop.runOnWorker([] { EventsMgrViewController::removeAllEvents(); }, [&done] { done = true; });
    const std::string table = ProceedingDataHandle::proceedingTableName();
    return longestPass([&done] { return done; },
                       [&] {
                           benchmark::DoNotOptimize(rowCount(table));
                           loop.poll();
                       });
}

void BM_DeleteAllLongestStall(benchmark::State& state)
{
    for (auto _ : state) {
        if (!seedPhone()) {
            state.SkipWithError("a calendar entry was not saved");
            return;
        }
        const double stall = appDeletionStall();
        if (!phoneIsEmpty()) {
            state.SkipWithError("the deletion left rows or calendar entries");
            return;
        }
        recordStall(state, stall, gLongestAppStallMs);
    }
}
BENCHMARK(BM_DeleteAllLongestStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// The bare baseline: the same rows in a plain SQLite file whose one
// connection the main thread reads through the same kind of lock, and the
// calendar entries in a file of their own, as the calendar store keeps them.
struct Bare {
    sqlite3* db { nullptr };
    sqlite3* calendar { nullptr };
    std::mutex lock;

    static bool exec(sqlite3* on, const std::string& sql)
    {
        return sqlite3_exec(on, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

    bool open(const std::string& folder)
    {
        return sqlite3_open((folder + "/bare.sqlite").c_str(), &db) == SQLITE_OK
            && sqlite3_open((folder + "/bare-calendar.sqlite").c_str(), &calendar) == SQLITE_OK
            && exec(db, "CREATE TABLE IF NOT EXISTS events(event_id INTEGER PRIMARY KEY, title TEXT, "
                        "eventIdentifier TEXT);"
                        "CREATE TABLE IF NOT EXISTS members(event_id INTEGER, number TEXT);"
                        "CREATE TABLE IF NOT EXISTS reminders(uuid TEXT, eventIdentifier TEXT);"
                        "CREATE TABLE IF NOT EXISTS reminder_members(uuid TEXT)")
            && exec(calendar, "CREATE TABLE IF NOT EXISTS entries(identifier TEXT PRIMARY KEY, title TEXT)");
    }

    ~Bare()
    {
        sqlite3_close(db);
        sqlite3_close(calendar);
    }

    bool seed()
    {
        std::string rows = "BEGIN;";
        std::string entries = "BEGIN;";
        for (int i = 1; i <= kEvents + kReminders; ++i) {
            const std::string n = std::to_string(i);
            entries += "INSERT INTO entries VALUES('E-" + n + "', '会议" + n + "');";
            if (i > kEvents)
                rows += "INSERT INTO reminders VALUES('R-" + n + "', 'E-" + n + "');"
                    + "INSERT INTO reminder_members VALUES('R-" + n + "');";
            else
                rows += "INSERT INTO events VALUES(" + n + ", '会议" + n + "', 'E-" + n + "');"
                    + "INSERT INTO members VALUES(" + n + ", '13900000000');";
        }
        return exec(db, rows + "COMMIT") && exec(calendar, entries + "COMMIT");
    }

    // Read the entries, remove each from the calendar, then empty the tables.
    void deleteAll()
    {
        std::vector<std::string> identifiers;
        {
            std::lock_guard guard(lock);
            sqlite3_stmt* select = nullptr;
            sqlite3_prepare_v2(db, "SELECT eventIdentifier FROM events UNION ALL SELECT eventIdentifier FROM reminders",
                               -1, &select, nullptr);
            while (sqlite3_step(select) == SQLITE_ROW)
                identifiers.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(select, 0)));
            sqlite3_finalize(select);
        }
        sqlite3_stmt* remove = nullptr;
        sqlite3_prepare_v2(calendar, "DELETE FROM entries WHERE identifier = ?", -1, &remove, nullptr);
        for (const std::string& identifier : identifiers) {
            sqlite3_bind_text(remove, 1, identifier.c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_step(remove);
            sqlite3_reset(remove);
        }
        sqlite3_finalize(remove);
        for (const char* sql : { "DELETE FROM members", "DELETE FROM events", "DELETE FROM reminders",
                                 "DELETE FROM reminder_members" }) {
            std::lock_guard guard(lock);
            exec(db, sql);
        }
    }

    int count(sqlite3* on, const char* table)
    {
        std::lock_guard guard(lock);
        sqlite3_stmt* select = nullptr;
        const std::string sql = std::string("SELECT COUNT(*) FROM ") + table;
        sqlite3_prepare_v2(on, sql.c_str(), -1, &select, nullptr);
        const int rows = sqlite3_step(select) == SQLITE_ROW ? sqlite3_column_int(select, 0) : -1;
        sqlite3_finalize(select);
        return rows;
    }
};

void BM_BareDeleteLongestStall(benchmark::State& state)
{
    Bare bare;
    if (!bare.open(gBareFolder)) {
        state.SkipWithError("no bare database");
        return;
    }
    for (auto _ : state) {
        if (!bare.seed()) {
            state.SkipWithError("the bare rows were not stored");
            break;
        }
        std::atomic<bool> done { false };
        std::thread worker([&] {
            bare.deleteAll();
            done = true;
        });
        const double stall = longestPass([&done] { return done.load(); },
                                         [&bare] { benchmark::DoNotOptimize(bare.count(bare.db, "events")); });
        worker.join();
        if (bare.count(bare.db, "events") != 0 || bare.count(bare.calendar, "entries") != 0) {
            state.SkipWithError("the bare deletion left rows");
            break;
        }
        recordStall(state, stall, gLongestBareStallMs);
    }
}
BENCHMARK(BM_BareDeleteLongestStall)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("helpers", "Asia/Shanghai");
    if (!device.ready())
        return 1;
    gBareFolder = device.root();
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();

    platform::UserDefaults::standard().setObjectForKey("bench", "kUserID");
    platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Authorized);
    GlobalDB::shareDB().initData();
    ProceedingDataHandle::createProceedingTable();
    ProceedingDataHandle::createProceedingMemberTable();
    ShortcutDataHandle::createShortcutTable();
    ShortcutDataHandle::createShortcutInviteMemberTable();

    benchmark::RunSpecifiedBenchmarks(&reporter);
    int code = bench::checkTargets(
        "helpers_bench", reporter,
        { { "BM_DeleteAllLongestStall_median", "BM_BareDeleteLongestStall_median", kStallRatioLimit } });
    // The stall's own limit holds whatever the baseline did. It is judged,
    // like the ratios, by the median over the repetitions: on a shared
    // machine one repetition may lose the processor for longer than that.
    const auto median = reporter.times.find("BM_DeleteAllLongestStall_median");
    const bool within = median != reporter.times.end() && median->second < kStallLimitMs;
    char line[200];
    std::snprintf(line, sizeof line,
                  "helpers_bench: longest main-loop stall %.1f ms in the median repetition, %.1f ms at worst "
                  "(bare %.1f ms at worst), limit %.0f ms: %s\n",
                  median != reporter.times.end() ? median->second : -1.0, gLongestAppStallMs, gLongestBareStallMs,
                  kStallLimitMs, within ? "PASS" : "FAIL");
    reporter.out() << line << std::flush;
    if (!within)
        code = 1;
    ShortcutHandle::attemptDealloc();
    ShortcutHandle::storeAttDealloc();
    SqlDabase::Destroy();
    benchmark::Shutdown();
    return code;
}
