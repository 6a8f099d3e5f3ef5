// Speed of the calendar's day queries as the events screen makes them: the
// 28 days of four weeks over 1,000 stored events, a third of them repeating
// weekly, against a bare SQLite select of the same 1,000 rows. The ratio is
// printed at the end; the target is 20 or less for the long-lived store.

#include "bench/support/Targets.h"
#include "platform/core/DeviceRoot.h"
#include "platform/device/EventStore.h"
#include "platform/text/CalendarDate.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 1000;
constexpr double kDay = 86400;

struct Setup {
    std::string root;
    std::string file;
    double sunday { 0 }; // the Sunday the four weeks start on, 00:00
    std::vector<std::string> calendars;
};

Setup& setup()
{
    static Setup shared;
    return shared;
}

double localMidnight(int year, int month, int day)
{
    platform::text::CalendarDate date;
    date.year = year;
    date.month = month;
    date.day = day;
    return *platform::text::secondsOf(date);
}

bool fillStore()
{
    Setup& s = setup();
    s.root = (std::filesystem::temp_directory_path() / ("corvela-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(s.root);
    if (!platform::DeviceRoot::configure(s.root + "/device"))
        return false;
    s.sunday = localMidnight(2023, 11, 19);

    platform::EventStore store;
    s.file = store.path();
    const auto second = store.addCalendar("工作");
    if (!second)
        return false;
    std::mt19937 random(7);
    for (int i = 0; i < kEvents; ++i) {
        platform::Event event;
        event.title = "事项 " + std::to_string(i);
        event.location = "会议室 " + std::to_string(i % 12);
        event.notes = "备注";
        event.alarmOffsets = { -60 };
        if (i % 2)
            event.calendarIdentifier = second->calendarIdentifier;
        const double hour = 3600.0 * (7 + random() % 12);
        if (i % 3 == 0) {
            // Weekly on one to three days, started within the past year.
            event.startDate = s.sunday - kDay * (random() % 365) + hour;
            std::vector<int> days;
            for (int day = 1; day <= 7; ++day)
                if (random() % 7 < 2)
                    days.push_back(day);
            if (days.empty())
                days.push_back(1 + static_cast<int>(random() % 7));
            event.recurrenceRule = platform::RecurrenceRule { platform::RecurrenceRule::Frequency::Weekly, 1, days };
        } else {
            // Single events within half a year either side.
            event.startDate = s.sunday + kDay * (static_cast<int>(random() % 365) - 182) + hour;
        }
        event.endDate = event.startDate + 3600;
        if (!store.saveEvent(event, platform::EventSpan::ThisEvent))
            return false;
    }
    for (const auto& calendar : store.calendars())
        s.calendars.push_back(calendar.calendarIdentifier);
    return true;
}

std::size_t fourWeeks(platform::EventStore& store)
{
    std::size_t found = 0;
    for (int day = 0; day < 28; ++day) {
        const double start = setup().sunday + day * kDay;
        found += store.eventsMatching(start, start + kDay, setup().calendars).size();
    }
    return found;
}

void BM_FourWeeksOfDayQueries(benchmark::State& state)
{
    platform::EventStore store;
    fourWeeks(store); // opened and expanded once, as a long-lived store is
    std::size_t found = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(found = fourWeeks(store));
    state.counters["occurrences"] = static_cast<double>(found);
}
BENCHMARK(BM_FourWeeksOfDayQueries)->Unit(benchmark::kMicrosecond);

void BM_FourWeeksOfDayQueriesFirstUse(benchmark::State& state)
{
    for (auto _ : state) {
        platform::EventStore store; // opens, reads and expands anew
        benchmark::DoNotOptimize(fourWeeks(store));
    }
}
BENCHMARK(BM_FourWeeksOfDayQueriesFirstUse)->Unit(benchmark::kMicrosecond);

void BM_BareSelectOfTheSameRows(benchmark::State& state)
{
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(setup().file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        state.SkipWithError("cannot open the calendar file");
        return;
    }
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, "SELECT identifier, calendar, title, location, notes, start, end, all_day, rrule FROM events",
                       -1, &select, nullptr);
    std::size_t rows = 0;
    for (auto _ : state) {
        rows = 0;
        std::string text;
        double sum = 0;
        while (sqlite3_step(select) == SQLITE_ROW) {
            for (int column : { 0, 1, 2, 3, 4, 8 }) {
                const auto* value = reinterpret_cast<const char*>(sqlite3_column_text(select, column));
                text.assign(value ? value : "");
                benchmark::DoNotOptimize(text.data());
            }
            sum += sqlite3_column_double(select, 5) + sqlite3_column_double(select, 6) + sqlite3_column_int(select, 7);
            ++rows;
        }
        sqlite3_reset(select);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["rows"] = static_cast<double>(rows);
    sqlite3_finalize(select);
    sqlite3_close(db);
}
BENCHMARK(BM_BareSelectOfTheSameRows)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    setenv("TZ", "Asia/Shanghai", 1);
    bench::initializeRepeated(&argc, argv, 5);
    if (!fillStore()) {
        bench::complain("device_bench: the calendar could not be filled\n");
        return 1;
    }
    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // The first use opens, reads and expands the store anew; it is shown
    // beside the long-lived store but has no target of its own.
    const int code = bench::checkTargets("device_bench", reporter,
                                         { { "BM_FourWeeksOfDayQueries_median", "BM_BareSelectOfTheSameRows_median", 20 } });
    const auto first = reporter.times.find("BM_FourWeeksOfDayQueriesFirstUse_median");
    const auto bare = reporter.times.find("BM_BareSelectOfTheSameRows_median");
    if (first != reporter.times.end() && bare != reporter.times.end() && bare->second > 0)
        reporter.out() << "BM_FourWeeksOfDayQueriesFirstUse / bare select: " << first->second / bare->second << "\n";
    std::filesystem::remove_all(setup().root);
    benchmark::Shutdown();
    return code;
}
