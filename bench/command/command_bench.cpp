// A command's round trip on loopback: the help request of the "more" module
// through the module manager, the HTTP client and the transport to a local
// server and back to its callback, against one bare libcurl easy request of
// the same URL on a kept-open connection; and 100 commands under way at once
// against 100 bare requests on one libcurl multi handle.

#include "bench/support/ScratchDevice.h"
#include "bench/support/Targets.h"
#include "logic/command/ManagerModule.h"
#include "logic/more/IMore.h"
#include "logic/more/IMoreCallback.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Used by both hundred-request benchmarks and by the per-command CPU figure, so the three stay in
// step.
constexpr int kAtOnce = 100;
// Stored in the keychain by main and written into the bare URL, so both sides send the same query.
constexpr const char* kToken = "a1b2c3d4e5f6";

// Has zero codes and a filled href, because Counter counts any other answer as a failure.
const std::string kHelpAnswer = R"({"code":0,"msg":"成功","zumet":{"result_code":0,"desc":"",)"
                                R"("result":{"href":"http://127.0.0.1/help/index.html"}}})";

// Made in main before the benchmarks run and reset after them; the functions below use it without
// a null check.
std::unique_ptr<testserver::HttpServer> server;

std::string helpUrl()
{
    // Appends the path directly, so baseUrl() has to end with a slash. The path must match the
    // route registered in main.
    return server->baseUrl() + "app/help.json?app_type=ios&token=" + kToken;
}

// Receives the answers for commands(), which polls the counts from the run loop's condition. The
// counts are plain integers without a lock, so the callbacks have to arrive on the thread that
// runs the loop.
class Counter final : public IMoreCallback {
public:
    void getVersionCallback(const int&, const std::string&, const VersionResponseStruct&) override { }
    void feedbackCallback(const int&, const std::string&, const FeedbackResponseStruct&) override { }
    void helpCallback(const int& code, const std::string&, const HelpResponseStruct& response) override
    {
        // Counted before the check, so a wrong answer still ends the wait instead of holding it
        // until the time limit.
        ++answers;
        if (code != 0 || response.href.empty())
            ++failures;
    }
    void orgPublicResCategorypCallback(const int&, const std::string&,
                                       const OrgPublicResCategoryResponseStruct&) override
    {
    }
    void orgPublicPhoneNumberpCallback(const int&, const std::string&,
                                       const OrgPublicPhoneNumberResponseStruct&) override
    {
    }
    int answers { 0 };
    int failures { 0 };
};

// Sends `count` help requests per iteration, then runs the main loop until that many more answers
// have come back through the counter. It serves the single command and the hundred alike.
void commands(benchmark::State& state, int count)
{
    // Remembered so that the reported counter shows only the connections added during this run.
    const int connections = server->connectionCount();
    IMore& more = *ManagerModule::sharedManagerModule()->getIMoreInstance();
    Counter counter;
    for (auto _ : state) {
        // The answer count is not reset between iterations, so the goal moves on: with 100
        // commands the third iteration waits for 300.
        const int expected = counter.answers + count;
        // All commands are issued before the loop is run, so that they are under way together.
        for (int i = 0; i < count; ++i)
            more.getHelp(&counter);
        // A false result means the time limit passed first. SkipWithError does not leave the loop
        // by itself, hence the return.
        if (!platform::RunLoop::main().runUntil([&] { return counter.answers >= expected; }, 30)) {
            state.SkipWithError("the answers did not all arrive");
            return;
        }
    }
    // Looked at once after the loop, which covers the answers of all iterations without adding to
    // the timed work.
    if (counter.failures)
        state.SkipWithError("an answer was not the help page");
    state.counters["connections"] = server->connectionCount() - connections;
    server->clearRecords();
}

std::size_t discard(char*, std::size_t size, std::size_t count, void* received)
{
    *static_cast<std::size_t*>(received) += size * count;
    // libcurl takes any other number as a write error and aborts the transfer.
    return size * count;
}

// The caller owns the handle and must clean it up. `received` is written during transfers, so it
// has to outlive them; the URL is copied by libcurl.
CURL* bareRequest(const std::string& url, std::size_t* received)
{
    CURL* easy = curl_easy_init();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    // Without a write function libcurl would print the body to standard output.
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, received);
    // Keeps libcurl from using signals, for instance for its timeouts.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    return easy;
}

void BM_OneCommand(benchmark::State& state) { commands(state, 1); }
BENCHMARK(BM_OneCommand)->Unit(benchmark::kMicrosecond);

void BM_BareOneRequest(benchmark::State& state)
{
    const int connections = server->connectionCount();
    std::size_t received = 0;
    const std::string url = helpUrl();
    // One handle serves all iterations, which lets libcurl reuse its open connection; a new handle
    // each time would measure connecting as well.
    CURL* easy = bareRequest(url, &received);
    for (auto _ : state) {
        if (curl_easy_perform(easy) != CURLE_OK) {
            state.SkipWithError("the bare request failed");
            // Leaves the loop rather than the function, so the handle is still cleaned up.
            break;
        }
    }
    curl_easy_cleanup(easy);
    state.counters["connections"] = server->connectionCount() - connections;
    server->clearRecords();
}
BENCHMARK(BM_BareOneRequest)->Unit(benchmark::kMicrosecond);

void BM_HundredCommandsAtOnce(benchmark::State& state) { commands(state, kAtOnce); }
BENCHMARK(BM_HundredCommandsAtOnce)->Unit(benchmark::kMillisecond);

void BM_BareHundredRequestsOnOneMulti(benchmark::State& state)
{
    const int connections = server->connectionCount();
    const std::string url = helpUrl();
    // The multi handle keeps the connection pool, so connections opened in one iteration can serve
    // the next.
    CURLM* multi = curl_multi_init();
    // Sized once, because the handles keep pointers to its elements; growing it later would leave
    // them dangling.
    std::vector<std::size_t> received(kAtOnce);
    std::vector<CURL*> easies;
    for (int i = 0; i < kAtOnce; ++i)
        easies.push_back(bareRequest(url, &received[static_cast<std::size_t>(i)]));
    for (auto _ : state) {
        // A finished handle must be removed and added again to start another transfer, so both
        // steps belong to every iteration.
        for (CURL* easy : easies)
            curl_multi_add_handle(multi, easy);
        int running = 0;
        do {
            // This call does not block. While transfers remain, the poll waits for activity, up to
            // a second, instead of spinning.
            curl_multi_perform(multi, &running);
            if (running)
                curl_multi_poll(multi, nullptr, 0, 1000, nullptr);
        } while (running);
        int left = 0;
        // The results are read before the handles are removed, since removing a handle invalidates
        // its message.
        while (CURLMsg* message = curl_multi_info_read(multi, &left))
            if (message->msg == CURLMSG_DONE && message->data.result != CURLE_OK)
                state.SkipWithError("a bare request failed");
        for (CURL* easy : easies)
            curl_multi_remove_handle(multi, easy);
    }
    // The order matters to libcurl: handles leave the multi handle first, then are cleaned up, and
    // the multi handle goes last.
    for (CURL* easy : easies)
        curl_easy_cleanup(easy);
    curl_multi_cleanup(multi);
    state.counters["connections"] = server->connectionCount() - connections;
    server->clearRecords();
}
BENCHMARK(BM_BareHundredRequestsOnOneMulti)->Unit(benchmark::kMillisecond);

// The wall time of a round trip is mostly waiting on the server and the
// scheduler; the calling thread's CPU time is the command layer's own work
// (building, sending, reading and parsing), so a regression there shows even
// where the wall-time ratio hides it.
void printCpuPerCommand(bench::RatioReporter& reporter)
{
    struct Pair {
        const char* label;
        const char* command;
        const char* bare;
        double perCall; // commands per iteration; the hundred are in ms
    };
    // CPU times come in each benchmark's own unit. A hundred commands taking 5 ms give 5 / 0.1 =
    // 50 us per command, while the single command is already in microseconds.
    const Pair pairs[] = { { "one command", "BM_OneCommand_median", "BM_BareOneRequest_median", 1 },
                           { "a hundred at once", "BM_HundredCommandsAtOnce_median",
                             "BM_BareHundredRequestsOnOneMulti_median", kAtOnce / 1000.0 } };
    reporter.out() << "calling thread's CPU time per command (medians, us):\n";
    for (const Pair& pair : pairs) {
        const auto command = reporter.cpuTimes.find(pair.command);
        const auto bare = reporter.cpuTimes.find(pair.bare);
        // A pair is left out when one side was not run, for example because of a filter; the last
        // test also protects the division.
        if (command == reporter.cpuTimes.end() || bare == reporter.cpuTimes.end() || bare->second <= 0)
            continue;
        char line[200];
        // The ratio needs no perCall, as both sides have the same unit and number of requests and
        // it would cancel out.
        std::snprintf(line, sizeof line, "  %-18s command %8.1f   bare request %8.1f   %5.2fx\n", pair.label,
                      command->second / pair.perCall, bare->second / pair.perCall, command->second / bare->second);
        reporter.out() << line;
    }
}

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, 5);
    const bench::ScratchDevice device("command");
    // It says why when it is not ready.
    if (!device.ready())
        return 1;
    // Comes before any other use of libcurl, and its counterpart comes after the last.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    server = std::make_unique<testserver::HttpServer>();
    server->route("GET", "/app/help.json", testserver::Response::json(kHelpAnswer));
    // The server picks its address at run time, so address and token are stored before the module
    // manager is first asked for.
    platform::UserDefaults::standard().setObjectForKey(server->baseUrl(), "kAddress");
    platform::Keychain::shared().set("kToken", kToken);
    // The result is dropped; the call is made so that the manager's first use falls outside the
    // benchmarks.
    ManagerModule::sharedManagerModule();

    bench::RatioReporter reporter;
    bench::silenceStandardOutput();
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int code = bench::checkTargets(
        "command_bench", reporter,
        { { "BM_OneCommand_median", "BM_BareOneRequest_median", 2.5 },
          { "BM_HundredCommandsAtOnce_median", "BM_BareHundredRequestsOnOneMulti_median", 2.5 } });
    // Information only: it does not change the exit code that checkTargets has settled.
    printCpuPerCommand(reporter);
    benchmark::Shutdown();
    // Ended by hand, while the scratch device still exists; as a global it would otherwise outlive
    // main.
    server.reset();
    curl_global_cleanup();
    return code;
}
