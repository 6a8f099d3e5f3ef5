#include "app/shell/CrashLogger.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer runtime's own; its header does not come with every compiler.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*mallocHook)(const volatile void*, std::size_t),
                                                        void (*freeHook)(const volatile void*));
#endif

#include "foundation/ravo_log.h"
#include "foundation/ravo_log_flush.h"
#include "tests/support/TestSupport.h"

#include <atomic>
#include <vector>

namespace {

std::string readFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int linesFrom(const std::string& log, const std::string& function)
{
    int count = 0;
    std::istringstream in(log);
    for (std::string line; std::getline(in, line);)
        if (line.find(" " + function + "] ") != std::string::npos)
            ++count;
    return count;
}

// Deep enough that the backtrace is cut at its limit.
[[gnu::noinline]] int recurseThenSignal(int depth, int signalNumber)
{
    if (depth == 0) {
        raise(signalNumber);
        return 0;
    }
    volatile int keep = recurseThenSignal(depth - 1, signalNumber);
    return keep + 1;
}

// Far beyond any stack; the compiler cannot tell that it never ends.
volatile int gOverflowDepth = 1 << 30;

// Never a tail call, so every level keeps its frame.
[[gnu::noinline]] int overflowStack(int depth)
{
    volatile char frame[512];
    frame[0] = static_cast<char>(depth);
    if (depth >= gOverflowDepth)
        return frame[0];
    return overflowStack(depth + 1) + frame[0];
}

#if defined(__SANITIZE_ADDRESS__)
// The sanitizer's allocator replaces malloc's own; its hook stands for a
// fault inside it: the first armed allocation raises SIGSEGV, and any
// allocation after that can only come from the signal handler.
volatile sig_atomic_t gMallocArmed = 0;
volatile sig_atomic_t gFaultedInMalloc = 0;

void faultingMallocHook(const volatile void*, std::size_t)
{
    if (gFaultedInMalloc) {
        constexpr char kText[] = "the signal handler allocated\n";
        (void)!write(STDERR_FILENO, kText, sizeof(kText) - 1);
        _exit(3);
    }
    if (gMallocArmed) {
        gMallocArmed = 0;
        gFaultedInMalloc = 1;
        raise(SIGSEGV);
    }
}

void ignoreFree(const volatile void*) {}

void crashInsideMalloc()
{
    if (__sanitizer_install_malloc_and_free_hooks(faultingMallocHook, ignoreFree) == 0)
        _exit(4);
    gMallocArmed = 1;
    // Through a pointer, so the pair is not optimised away.
    void* (*volatile allocate)(std::size_t) = std::malloc;
    std::free(allocate(64));
}
#else
// A size overwritten in a freed chunk: malloc finds it while it holds its
// arena lock (taken once the process has had a second thread) and aborts.
void crashInsideMalloc()
{
    std::thread([] {}).join();
    char* freed = static_cast<char*>(std::malloc(2000));
    volatile char* guard = static_cast<char*>(std::malloc(32));
    std::free(freed);
    // The write after free is the point of this function.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wuse-after-free"
#endif
    *reinterpret_cast<volatile std::size_t*>(freed - sizeof(std::size_t)) = 0;
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
    volatile char* next = static_cast<char*>(std::malloc(3000));
    (void)guard;
    (void)next;
}
#endif

// Runs `body` in a forked child and returns its wait status, or -1 when it
// is still running after `seconds` (a guard against a hang, then killed).
template <class Body>
int statusOfChild(Body body, double seconds = 10)
{
    const pid_t pid = fork();
    if (pid == 0) {
        body();
        _exit(0);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    int status = 0;
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return status;
}

class CrashLoggerTest : public testing::Test {
protected:
    // The forked child shares the fixture's folder ("fast" style, no re-run).
    void SetUp() override { GTEST_FLAG_SET(death_test_style, "fast"); }

    std::string logPath() const { return logs.path() + "/ravo.log"; }
    void startLog() const
    {
        ravo_log_init(logs.path().c_str());
        installCrashLogger();
    }

    test::TempDir logs;
};

TEST_F(CrashLoggerTest, FaultSignalLogsTheStackAndEndsTheProcessBySignal)
{
    EXPECT_EXIT(
        {
            startLog();
            raise(SIGSEGV);
            std::_Exit(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    const std::string log = readFile(logPath());
    EXPECT_GT(linesFrom(log, "stacktrace"), 0) << log;
}

TEST_F(CrashLoggerTest, CrashInsideMallocIsLoggedAndEndsTheProcess)
{
    const int status = statusOfChild([this] {
        startLog();
        crashInsideMalloc();
    });
    ASSERT_NE(status, -1) << "the crashed process hung";
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
    EXPECT_TRUE(WTERMSIG(status) == SIGSEGV || WTERMSIG(status) == SIGABRT) << WTERMSIG(status);
    EXPECT_GT(linesFrom(readFile(logPath()), "stacktrace"), 0);
}

TEST_F(CrashLoggerTest, StackOverflowIsLogged)
{
    EXPECT_EXIT(
        {
            startLog();
            overflowStack(0);
        },
        testing::KilledBySignal(SIGSEGV), "");
    EXPECT_GT(linesFrom(readFile(logPath()), "stacktrace"), 0);
}

TEST_F(CrashLoggerTest, PipeAndAlarmAreLoggedAndTheProcessContinues)
{
    for (int signalNumber : { SIGPIPE, SIGALRM }) {
        EXPECT_EXIT(
            {
                startLog();
                errno = EAGAIN;
                raise(signalNumber);
                std::_Exit(errno == EAGAIN ? 7 : 8);
            },
            testing::ExitedWithCode(7), "")
            << signalNumber;
        EXPECT_GT(linesFrom(readFile(logPath()), "stacktrace"), 0);
        std::remove(logPath().c_str());
    }
}

TEST_F(CrashLoggerTest, DeepStackIsCutAtTheFrameLimit)
{
    EXPECT_EXIT(
        {
            startLog();
            recurseThenSignal(200, SIGALRM);
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
    EXPECT_EQ(linesFrom(readFile(logPath()), "stacktrace"), kCrashBacktraceFrames);
}

TEST_F(CrashLoggerTest, UncaughtExceptionIsNamedThenItsAbortIsLogged)
{
    EXPECT_EXIT(
        {
            startLog();
            // The parent matches the child's standard error.
            dup2(STDERR_FILENO, STDOUT_FILENO);
            // Escaping a thread's function goes straight to the terminate handler.
            std::thread([] { throw std::runtime_error("disk gone"); }).join();
        },
        testing::KilledBySignal(SIGABRT), "uncaught std::runtime_error: disk gone");
    EXPECT_GT(linesFrom(readFile(logPath()), "stacktrace"), 0);
}

TEST_F(CrashLoggerTest, RestoringPutsThePreviousHandlerBack)
{
    const std::terminate_handler before = std::get_terminate();
    installCrashLogger();
    EXPECT_NE(std::get_terminate(), before);
    restoreUncaughtExceptionHandler();
    EXPECT_EQ(std::get_terminate(), before);
    for (int signalNumber : { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGTRAP, SIGABRT, SIGSYS, SIGPIPE, SIGALRM, SIGQUIT,
                              SIGXCPU, SIGXFSZ })
        std::signal(signalNumber, SIG_DFL);
    std::signal(SIGPIPE, SIG_IGN);
}

TEST_F(CrashLoggerTest, ACrashWhileThreadsLogKeepsEveryLineWholeAndTheCrashingThreadsLastLines)
{
    constexpr int kChildren = 20;
    constexpr int kWriters = 4;
    // The children run side by side: the end of a sanitized process costs
    // more than its work.
    std::vector<pid_t> children;
    for (int child = 0; child < kChildren; ++child) {
        const std::string folder = logs.path() + "/child-" + std::to_string(child);
        ASSERT_EQ(::mkdir(folder.c_str(), 0700), 0);
        const pid_t pid = fork();
        if (pid == 0) {
            // The log's console copy is not what is checked.
            const int quiet = ::open("/dev/null", O_WRONLY);
            ::dup2(quiet, STDOUT_FILENO);
            ravo_log_init(folder.c_str());
            installCrashLogger();
            ravo_log_set_deferred(true);
            static std::atomic<int> logged { 0 };
            for (int writer = 0; writer < kWriters; ++writer)
                std::thread([writer] {
                    for (int n = 0;; ++n) {
                        // Now and then a line that is written at once, past the ring.
                        if (n % 64 == 63)
                            RAVO_LOG_WARN("writer %d line %d %s end", writer, n, std::string(150, 'w').c_str());
                        else
                            RAVO_LOG_INFO("writer %d line %d %s end", writer, n, std::string(n % 300, 'i').c_str());
                        logged.fetch_add(1);
                    }
                }).detach();
            while (logged.load() < 1000)
                std::this_thread::yield();
            for (int last = 1; last <= 3; ++last)
                RAVO_LOG_INFO("crashing thread last %d end", last);
            raise(SIGSEGV);
            _exit(0);
        }
        ASSERT_GT(pid, 0);
        children.push_back(pid);
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int child = 0; child < kChildren; ++child) {
        SCOPED_TRACE(child);
        int status = 0;
        while (waitpid(children[child], &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > deadline) {
                kill(children[child], SIGKILL);
                waitpid(children[child], &status, 0);
                status = -1;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        ASSERT_NE(status, -1) << "the crashed process hung";
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV) << status;

        const std::string log = readFile(logs.path() + "/child-" + std::to_string(child) + "/ravo.log");
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(log.back(), '\n');
        std::istringstream in(log);
        int lines = 0;
        std::vector<int> lastSeen;
        for (std::string line; std::getline(in, line); ++lines) {
            // A logged line or one of the crash path's own; each a line of
            // its own, with one prefix, nothing cut and nothing between.
            const bool crashLine = line.find("[CrashLogger.cpp ") != std::string::npos;
            const bool levelFirst = line.rfind("[INFO:]", 0) == 0 || line.rfind("[WARN:]", 0) == 0
                || line.rfind("[ERROR:]", 0) == 0 || line.rfind("[FATAL:]", 0) == 0;
            std::size_t prefixes = 0;
            for (auto at = line.find("threadid("); at != std::string::npos; at = line.find("threadid(", at + 1))
                ++prefixes;
            ASSERT_TRUE(levelFirst && prefixes == 1 && (crashLine || line.ends_with(" end\r")))
                << "line " << lines << ": " << line;
            if (const auto at = line.find("crashing thread last "); at != std::string::npos)
                lastSeen.push_back(std::atoi(line.c_str() + at + 21));
        }
        EXPECT_EQ(lastSeen, (std::vector<int> { 1, 2, 3 }));
        EXPECT_GT(linesFrom(log, "stacktrace"), 0);
    }
}

} // namespace
