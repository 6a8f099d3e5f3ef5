// The main database wrapper against the SQLite C API with prepared
// statements: 10,000 inserts in one transaction and 10,000 look-ups by an
// indexed column. The wrapper binds and reads texts, so the bare side does
// the same.

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/SqlDabase.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both sides take their row count from here. The product in nameOf stays inside int at this size
// (9999 * 7919 is about 79 million); a much larger count would overflow it.
constexpr int kRows = 10000;
// Two statements in one string. IF NOT EXISTS on both lets it run again on a file that is already
// filled, as each benchmark does when it opens one.
constexpr const char* kSchema = "CREATE TABLE IF NOT EXISTS people(id INTEGER PRIMARY KEY, name VARCHAR(32), "
                                "sign VARCHAR(2048)); CREATE INDEX IF NOT EXISTS people_name ON people(name)";
// The id is left out, so SQLite assigns it as the row's integer key.
constexpr const char* kInsert = "INSERT INTO people(name, sign) VALUES(?, ?)";
constexpr const char* kLookUp = "SELECT id, name, sign FROM people WHERE name = ?";


// Spreads the names out of order: 7919 shares no factor with 10,000, so the remainders run through
// 0 to 9999 without a repeat. For example, i = 1 gives user7919 and i = 2 gives user5838 (15838 %
// 10000). Each look-up therefore matches one row, and inserts reach the index in scattered order.
// A kRows divisible by 7919 would bring duplicates.
std::string nameOf(int i)
{
    return "user" + std::to_string(i * 7919 % kRows);
}

// Mostly multi-byte UTF-8, so a text's size in bytes is larger than its count of characters.
std::string signOf(int i)
{
    return "今天的签名 " + std::to_string(i) + " — 在路上";
}

// The rows' texts, made once and outside the timed loops of both sides.
const std::vector<std::string>& rowNames()
{
    // Built on the first call, which comes from fillBothFiles before any benchmark runs.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < kRows; ++i)
            texts.push_back(nameOf(i));
        return texts;
    }();
    return names;
}

const std::vector<std::string>& rowSigns()
{
    static const std::vector<std::string> signs = [] {
        std::vector<std::string> texts;
        for (int i = 0; i < kRows; ++i)
            texts.push_back(signOf(i));
        return texts;
    }();
    return signs;
}

void BM_WrapperInsert(benchmark::State& state)
{
    auto db = std::make_shared<SqlDabase>("bench-wrapper.sqlite3");
    if (!db->openDataBase() || !db->execute(kSchema)) {
        // A skipped case leaves no time in the reporter, so checkTargets counts its target as
        // failed, not as passed.
        state.SkipWithError("cannot open the wrapper's file");
        return;
    }
    const std::vector<std::string>& names = rowNames();
    const std::vector<std::string>& signs = rowSigns();
    for (auto _ : state) {
        state.PauseTiming();
        // Emptied outside the timing. Without this the rows would pile up from pass to pass, and a
        // later look-up would find several rows for a name.
        db->execute("DELETE FROM people");
        // With debug logging on the console keeps a line per statement;
        // emptied here so that each pass pays for its own lines, not for
        // copying the earlier passes' ones.
        ConsoleBuffer::shareSingleton().clearConsole();
        state.ResumeTiming();
        // One transaction around all the rows, so a pass pays for a single commit, which is timed
        // here as on the bare side.
        db->execute("BEGIN");
        for (int i = 0; i < kRows; ++i)
            db->execute(kInsert, { names[i], signs[i] });
        db->execute("COMMIT");
    }
}
BENCHMARK(BM_WrapperInsert)->Unit(benchmark::kMillisecond);

void BM_WrapperLookUp(benchmark::State& state)
{
    auto db = std::make_shared<SqlDabase>("bench-wrapper.sqlite3");
    // count(*) gives one row even for an empty table, so this tests that the table can be read,
    // not that it holds rows.
    if (!db->openDataBase() || db->query("SELECT count(*) FROM people").empty()) {
        state.SkipWithError("the wrapper's table is missing");
        return;
    }
    const std::vector<std::string>& names = rowNames();
    std::size_t found = 0;
    for (auto _ : state) {
        // Starts again in each pass, so the counter shows one pass's rows, 10,000 when each name
        // is found once, however many passes ran.
        found = 0;
        for (int i = 0; i < kRows; ++i)
            found += db->query(kLookUp, { names[i] }).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(found);
}
BENCHMARK(BM_WrapperLookUp)->Unit(benchmark::kMillisecond);

// Owns the connection for one benchmark function. The result of opening is not kept; a failure
// shows up when the caller prepares its statement.
struct Bare {
    sqlite3* db { nullptr };
    Bare()
    {
        sqlite3_open_v2(SqlDabase::dataFilePath("bench-bare.sqlite3").c_str(), &db,
                        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr);
    }
    ~Bare() { sqlite3_close_v2(db); }
};

void BM_BareInsert(benchmark::State& state)
{
    Bare bare;
    sqlite3_stmt* insert = nullptr;
    if (sqlite3_prepare_v2(bare.db, kInsert, -1, &insert, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot prepare");
        return;
    }
    const std::vector<std::string>& names = rowNames();
    const std::vector<std::string>& signs = rowSigns();
    for (auto _ : state) {
        state.PauseTiming();
        sqlite3_exec(bare.db, "DELETE FROM people", nullptr, nullptr, nullptr);
        state.ResumeTiming();
        sqlite3_exec(bare.db, "BEGIN", nullptr, nullptr, nullptr);
        for (int i = 0; i < kRows; ++i) {
            // Parameters count from 1. SQLITE_TRANSIENT makes SQLite take its own copy of the
            // text.
            sqlite3_bind_text64(insert, 1, names[i].data(), names[i].size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            sqlite3_bind_text64(insert, 2, signs[i].data(), signs[i].size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            sqlite3_step(insert);
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        sqlite3_exec(bare.db, "COMMIT", nullptr, nullptr, nullptr);
    }
    // Runs before the destructor of bare closes the connection the statement belongs to.
    sqlite3_finalize(insert);
}
BENCHMARK(BM_BareInsert)->Unit(benchmark::kMillisecond);

void BM_BareLookUp(benchmark::State& state)
{
    Bare bare;
    sqlite3_stmt* select = nullptr;
    if (sqlite3_prepare_v2(bare.db, kLookUp, -1, &select, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot prepare");
        return;
    }
    const std::vector<std::string>& names = rowNames();
    std::size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (int i = 0; i < kRows; ++i) {
            sqlite3_bind_text64(select, 1, names[i].data(), names[i].size(), SQLITE_TRANSIENT, SQLITE_UTF8);
            while (sqlite3_step(select) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int column = 0; column < 3; ++column) {
                    // The text is asked for before its length: this call turns the integer id into
                    // text, and sqlite3_column_bytes then gives the length of that text. The
                    // pointer holds only until the next step, hence the copy into a string. A NULL
                    // column becomes an empty string.
                    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                    row.emplace_back(text ? text : "", static_cast<std::size_t>(sqlite3_column_bytes(select, column)));
                }
                benchmark::DoNotOptimize(row.data());
                ++found;
            }
            sqlite3_reset(select);
        }
        benchmark::DoNotOptimize(found);
    }
    state.counters["rows"] = static_cast<double>(found);
    sqlite3_finalize(select);
}
BENCHMARK(BM_BareLookUp)->Unit(benchmark::kMillisecond);

// Both files hold the rows before anything is timed: the repetitions run in
// random order, so a look-up may come before any insert pass (each of which
// ends with the same rows in place).
bool fillBothFiles()
{
    // The wrapper's file is filled through the C API too, so both sides start from the same rows.
    for (const char* name : { "bench-wrapper.sqlite3", "bench-bare.sqlite3" }) {
        sqlite3* db = nullptr;
        sqlite3_stmt* insert = nullptr;
        // The chain stops at the first failure, leaving insert null, which sqlite3_finalize
        // accepts. The handle is closed in either case, since SQLite can hand one back even when
        // opening fails.
        bool filled = sqlite3_open_v2(SqlDabase::dataFilePath(name).c_str(), &db,
                                      SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr) == SQLITE_OK
            && sqlite3_exec(db, kSchema, nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_exec(db, "DELETE FROM people; BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, kInsert, -1, &insert, nullptr) == SQLITE_OK;
        for (int i = 0; filled && i < kRows; ++i) {
            sqlite3_bind_text(insert, 1, rowNames()[i].c_str(), -1, SQLITE_TRANSIENT);
            sqlite3_bind_text(insert, 2, rowSigns()[i].c_str(), -1, SQLITE_TRANSIENT);
            filled = sqlite3_step(insert) == SQLITE_DONE;
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        // Commits only when each row went in; otherwise closing the connection rolls the open
        // transaction back.
        filled = filled && sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
        sqlite3_close_v2(db);
        if (!filled)
            return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    // Declared ahead of the benchmarks so that the files outlive them, including any second run
    // that checkTargets starts.
    const bench::ScratchDevice device("storage");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    std::filesystem::create_directories(platform::DeviceRoot::dataDirectory());
    // SQLite creates a missing file but not its folder. The name "x" is a placeholder; only the
    // parent path is used.
    std::filesystem::create_directories(std::filesystem::path(SqlDabase::dataFilePath("x")).parent_path());
    if (!fillBothFiles()) {
        bench::complain("storage_bench: the tables could not be filled\n");
        return 1;
    }
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The names must match the benchmark functions plus "_median", or the target is reported as
    // not measured and fails. With a limit of 1.3, a wrapper median of 12 ms against 10 ms passes,
    // while 14 ms against 10 ms is run once more.
    const int code = bench::checkTargets("storage_bench", reporter,
                                         { { "BM_WrapperInsert_median", "BM_BareInsert_median", 1.3 },
                                           { "BM_WrapperLookUp_median", "BM_BareLookUp_median", 1.3 } });
    benchmark::Shutdown();
    return code;
}
