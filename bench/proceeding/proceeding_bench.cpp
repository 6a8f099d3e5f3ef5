// The events tab's load of its four coming weeks beside a bare baseline,
// over 300 calendar events spread across those 28 days, a third of them
// repeating daily or weekly:
//   - the data handle's four weeks (datasourceWeeklyProceed with YES) and
//     the screen's reload of the week shown;
//   - a bare libical expansion of the same events over the same 28 days,
//     counting each occurrence under its day.
// Both must list the same number of (event, day) pairs before anything is
// timed.

#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ProceedingViewController.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "platform/core/RunLoop.h"
#include "platform/device/EventStore.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/CalendarDate.h"
#include "platform/ui/TableView.h"

#include <benchmark/benchmark.h>
#include <libical/ical.h>

#include <cstdio>
#include <ctime>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int kEvents = 300;
constexpr int kDays = 28;
constexpr double kDaySeconds = 86400;

struct BareEvent {
    double start;
    double end;
    std::string rrule; // empty: no repetition
};

std::vector<BareEvent> gEvents;
double gFirstDay = 0; // 00:00 of the first listed day (a Sunday)
std::shared_ptr<ProceedingViewController> gScreen;

// Local wall-clock conversions of the C library, the least a bare loop needs.
icaltimetype localTime(double seconds)
{
    const std::time_t at = std::time_t(seconds);
    std::tm local {};
    ::localtime_r(&at, &local);
    icaltimetype t = icaltime_null_time();
    t.year = local.tm_year + 1900;
    t.month = local.tm_mon + 1;
    t.day = local.tm_mday;
    t.hour = local.tm_hour;
    t.minute = local.tm_min;
    t.second = local.tm_sec;
    return t;
}

double secondsOf(const icaltimetype& t)
{
    std::tm local {};
    local.tm_year = t.year - 1900;
    local.tm_mon = t.month - 1;
    local.tm_mday = t.day;
    local.tm_hour = t.hour;
    local.tm_min = t.minute;
    local.tm_sec = t.second;
    local.tm_isdst = -1;
    return double(std::mktime(&local));
}

void seedCalendar()
{
    auto store = ShortcutHandle::shareStore();
    for (int i = 0; i < kEvents; ++i) {
        platform::Event event;
        event.title = "会议" + std::to_string(i);
        event.location = "会议室" + std::to_string(i % 7);
        event.notes = i % 4 == 0 ? "带上本周的进度和需要协调的事项，会后整理纪要发给大家" : "";
        event.startDate = gFirstDay + (i % kDays) * kDaySeconds + (8 + i % 10) * 3600.0;
        event.endDate = event.startDate + 3600;
        if (i % 3 == 0) {
            using F = platform::RecurrenceRule::Frequency;
            event.recurrenceRule = platform::RecurrenceRule { i % 6 == 0 ? F::Daily : F::Weekly, 1, {} };
        }
        if (!store->saveEvent(event, platform::EventSpan::ThisEvent)) {
            bench::complain("proceeding_bench: an event was not saved\n");
            std::exit(1);
        }
        gEvents.push_back({ event.startDate, event.endDate,
                            event.recurrenceRule ? event.recurrenceRule->rruleText() : std::string() });
    }
}

// Occurrences per day of the 28, expanded with libical.
std::size_t bareExpansion()
{
    std::vector<int> perDay(kDays, 0);
    const double last = gFirstDay + kDays * kDaySeconds;
    for (const BareEvent& event : gEvents) {
        auto count = [&](double start) {
            const int day = int((start - gFirstDay) / kDaySeconds);
            if (day >= 0 && day < kDays)
                ++perDay[day];
        };
        if (event.rrule.empty()) {
            count(event.start);
            continue;
        }
        icalrecurrencetype rule = icalrecurrencetype_from_string(event.rrule.c_str());
        icalrecur_iterator* iterator = icalrecur_iterator_new(rule, localTime(event.start));
        for (icaltimetype t = icalrecur_iterator_next(iterator); !icaltime_is_null_time(t);
             t = icalrecur_iterator_next(iterator)) {
            const double start = secondsOf(t);
            if (start >= last)
                break;
            count(start);
        }
        icalrecur_iterator_free(iterator);
    }
    std::size_t total = 0;
    for (int n : perDay)
        total += std::size_t(n);
    return total;
}

std::size_t pairs(const std::vector<ProceedingDataHandle::WeekEntry>& weeks)
{
    std::size_t total = 0;
    for (const auto& week : weeks)
        for (const auto& day : week)
            total += day.size();
    return total;
}

std::size_t screenLoad()
{
    gScreen->loadWeeksData();
    gScreen->waitTableView->reloadData();
    gScreen->waitTableView->layoutIfNeeded();
    return pairs(gScreen->fourWeeksMutableArray);
}

void BM_FourWeeksAndReload(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(screenLoad());
}
BENCHMARK(BM_FourWeeksAndReload)->Unit(benchmark::kMillisecond);

void BM_BareExpansion(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(bareExpansion());
}
BENCHMARK(BM_BareExpansion)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("proceeding", "Asia/Shanghai");
    if (!device.ready())
        return 1;
    bench::RatioReporter reporter;
    bench::silenceStandardOutput();

    // Sunday 2024-05-12, just after midnight: the first week is whole.
    gFirstDay = *platform::text::secondsOf({ 2024, 5, 12, 0, 0, 0, 0 });
    platform::RunLoop::main().useVirtualClock(gFirstDay + 1);
    platform::UserDefaults::standard().setObjectForKey("bench", "kUserID");
    platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Authorized);
    GlobalDB::shareDB().initData();
    seedCalendar();
    gScreen = std::make_shared<ProceedingViewController>();
    gScreen->view(); // loads the screen: its first query and the access check
    const std::size_t bare = bareExpansion();
    if (screenLoad() != bare || bare <= std::size_t(kEvents)) {
        bench::complain("proceeding_bench: FAIL: the screen lists %zu event days, the bare expansion %zu\n",
                     screenLoad(), bare);
        return 1;
    }

    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int code = bench::checkTargets("proceeding_bench", reporter,
                                         { { "BM_FourWeeksAndReload_median", "BM_BareExpansion_median", 3.0 } });
    gScreen.reset();
    Proceed::setSharedProceed(nullptr);
    ShortcutHandle::attemptDealloc();
    ShortcutHandle::storeAttDealloc();
    SqlDabase::Destroy();
    benchmark::Shutdown();
    return code;
}
