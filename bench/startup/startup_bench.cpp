// Start-up: the application from process start to the login screen drawn
// (headless, a fresh device root that has seen the guide pages, a script
// that saves the first picture of the login screen and ends), against a bare
// program that links the same libraries, draws one frame with Cairo and
// Pango, writes it and exits. Ten runs each; the medians are compared.
// The application talks only to a loopback server started here.

#include "bench/support/Targets.h"
#include "tests/server/HttpServer.h"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

extern char** environ;

namespace {

constexpr int kRuns = 10;

std::string work;
std::unique_ptr<testserver::HttpServer> server;

// Runs `argv` with its output discarded; its exit status.
int run(const std::vector<std::string>& arguments)
{
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (work + "/stderr.log").c_str(),
                                     O_WRONLY | O_CREAT | O_APPEND, 0600);
    pid_t child = 0;
    const int spawned = posix_spawn(&child, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A fresh device root whose defaults say the guide pages were seen, so the
// first screen is the login screen.
std::string freshRoot()
{
    const std::string root = work + "/device";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root + "/Library/Preferences");
    std::ofstream(root + "/Library/Preferences/corvela.plist")
        << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
           "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
           "<plist version=\"1.0\">\n<dict>\n\t<key>isFirstLoad</key>\n\t<string>isFirstLoad</string>\n"
           "</dict>\n</plist>\n";
    std::filesystem::remove_all(work + "/screens");
    std::filesystem::create_directories(work + "/screens");
    return root;
}

void BM_ApplicationToLoginScreen(benchmark::State& state)
{
    for (auto _ : state) {
        state.PauseTiming();
        const std::string root = freshRoot();
        state.ResumeTiming();
        const int status = run({ CORVELA_BENCH_APPLICATION, "--device-root", root, "--script", work + "/first.script",
                                 "--screens", work + "/screens" });
        state.PauseTiming();
        if (status != 0 || !std::filesystem::exists(work + "/screens/login.png"))
            state.SkipWithError("the application did not draw the login screen (see stderr.log)");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_ApplicationToLoginScreen)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_BareFrameProgram(benchmark::State& state)
{
    for (auto _ : state) {
        if (run({ CORVELA_BENCH_BARE_FRAME, work + "/bare.png" }) != 0)
            state.SkipWithError("the bare program failed");
    }
}
BENCHMARK(BM_BareFrameProgram)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    bench::initializeRepeated(&argc, argv, kRuns);
    work = (std::filesystem::temp_directory_path() / ("corvela-startup-bench-" + std::to_string(::getpid()))).string();
    std::filesystem::remove_all(work);
    std::filesystem::create_directories(work);
    std::ofstream(work + "/first.script") << "expect-screen LoginViewController\nshot login\n";

    server = std::make_unique<testserver::HttpServer>();
    const std::string port = std::to_string(server->port());
    setenv("CORVELA_API_ADDRESS", server->baseUrl().c_str(), 1);
    setenv("CORVELA_ALIVE_ADDRESS", ("127.0.0.1:" + port).c_str(), 1);

    bench::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const int code = bench::checkTargets("startup_bench", reporter,
                                         { { "BM_ApplicationToLoginScreen_median", "BM_BareFrameProgram_median", 3.0 } });
    benchmark::Shutdown();
    server.reset();
    std::filesystem::remove_all(work);
    return code;
}
