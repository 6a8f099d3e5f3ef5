// Speed of the foundation's sort, hash table and log.

#include <fcntl.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "foundation/ravo_log.h"
#include "foundation/rv_hash.h"
#include "foundation/rv_vector.h"

namespace {

// Measures ravo_qsort, the rv_hash table, ravo_hashcode and the log writer. The sorts work on
// integers stored directly in pointer values, so the comparison casts the pointers back and never
// follows them; values builds that input and sort_benchmark times it for both sort cases. The log
// case points descriptor 1 elsewhere while it runs and puts it back afterwards.
int compare_values(const void* a, const void* b)
{
    auto x = reinterpret_cast<intptr_t>(a);
    auto y = reinterpret_cast<intptr_t>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

std::vector<void*> values(int64_t count, int64_t distinct)
{
    // The fixed seed gives every run the same input. With distinct at 3 the pointers hold only 0,
    // 1 and 2, null included.
    std::mt19937 random(42);
    std::vector<void*> out;
    out.reserve(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i)
        out.push_back(reinterpret_cast<void*>(static_cast<intptr_t>(random() % distinct)));
    return out;
}

void sort_benchmark(benchmark::State& state, int64_t distinct)
{
    const std::vector<void*> input = values(state.range(0), distinct);
    std::vector<void*> items;
    for (auto _ : state) {
        // Each pass needs the unsorted input again, or later passes would sort sorted data; the
        // copy is kept out of the time.
        state.PauseTiming();
        items = input;
        state.ResumeTiming();
        // The upper bound is the last index itself, 1023 for 1024 items.
        ravo_qsort(items.data(), 0, static_cast<int32_t>(items.size()) - 1, compare_values);
        benchmark::DoNotOptimize(items.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_QsortRandom(benchmark::State& state)
{
    sort_benchmark(state, INT32_MAX);
}
BENCHMARK(BM_QsortRandom)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

void BM_QsortFewDistinct(benchmark::State& state)
{
    sort_benchmark(state, 3);
}
BENCHMARK(BM_QsortFewDistinct)->RangeMultiplier(8)->Range(1 << 10, 1 << 20);

void BM_HashFillAndWalk(benchmark::State& state)
{
    std::vector<std::string> keys;
    for (int64_t i = 0; i < state.range(0); ++i)
        keys.push_back("Header-" + std::to_string(i));
    for (auto _ : state) {
        // Creating and deleting the table is timed along with the filling and the walk; only
        // building the keys is left out.
        rv_hash* h = rv_hash_new_p_char();
        for (const std::string& key : keys)
            rv_hash_add(h, key.c_str(), nullptr);
        rv_hash_iterator it;
        int64_t visited = 0;
        for (rv_hash_begin(h, &it); !rv_hash_end(&it); rv_hash_iterator_next(&it))
            ++visited;
        benchmark::DoNotOptimize(visited);
        rv_hash_delete(h);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashFillAndWalk)->RangeMultiplier(8)->Range(8, 1 << 15);

void BM_HashcodeText(benchmark::State& state)
{
    std::string text(static_cast<size_t>(state.range(0)), 'k');
    for (auto _ : state)
        benchmark::DoNotOptimize(ravo_hashcode(text.data(), text.size()));
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_HashcodeText)->Range(8, 4096);

// One line to standard output (sent to /dev/null here) and to the live file.
void BM_LogLine(benchmark::State& state)
{
    // mkdtemp replaces the six X in place, so dir then holds the real folder name.
    std::string dir = (std::filesystem::temp_directory_path() / "foundation-bench-XXXXXX").string();
    if (!::mkdtemp(dir.data())) {
        state.SkipWithError("no temporary folder");
        return;
    }
    // Text still buffered for the real output has to leave before descriptor 1 changes.
    std::fflush(stdout);
    int saved = ::dup(1);
    int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
    ravo_log_init(dir.c_str());
    std::string message(static_cast<size_t>(state.range(0)), 'm');
    for (auto _ : state)
        RAVO_LOG_INFO("request %d %s", 7, message.c_str());
    ravo_log_shutdown();
    // Flushed while descriptor 1 still leads to /dev/null, so leftover log text stays out of the
    // real output.
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::filesystem::remove_all(dir);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LogLine)->Arg(32)->Arg(1024);

}  // namespace
