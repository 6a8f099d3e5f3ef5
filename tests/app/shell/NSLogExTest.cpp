/*
 * Logs through NSLogEx and compares what reaches standard output with what reaches the console
 * buffer. A line carries the time, the bare file name, the line number, the function and the
 * message, and the helpers below capture one such line and cut the message out of it. Lines logged
 * on the main thread are in the console at once, while those of a worker thread wait there until
 * the main run loop is polled. Times are expected in UTC, not in the base fixture's zone.
 */
#include "app/shell/NSLogEx.h"

#include "ShellFixture.h"
#include "platform/core/RunLoop.h"

#include <thread>

namespace {

using shelltest::ShellTest;

class NSLogExTest : public ShellTest {
protected:
    // Logs and answers what reached standard output.
    template <class... Args>
    static std::string logged(const char* file, int line, const char* format, Args... args)
    {
        // The capture spans this one call, so the returned text is all that the call printed, its
        // newline included.
        testing::internal::CaptureStdout();
        // The formats are the cases' own literals, passed through; clang
        // cannot see that when a case passes no arguments.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-security"
        NSLogEx(file, "-[AppDelegate goToMainView]", line, format, args...);
#pragma GCC diagnostic pop
        return testing::internal::GetCapturedStdout();
    }

    static std::string messageOf(const std::string& line)
    {
        // The function name itself ends in a bracket, so the prefix closes with "]] ". The first
        // "] " found is the second of those brackets, and adding 2 steps over it and the space.
        // The length leaves out the closing newline, which gives 0 for an empty message.
        const std::size_t start = line.find("] ") + 2;
        return line.substr(start, line.size() - start - 1);
    }

    // Members of this class are built after those of the base, so this setting replaces the
    // Asia/Shanghai one made there.
    test::ScopedEnv utc { "TZ", "UTC" };
};

TEST_F(NSLogExTest, WritesOneLineWithTimeFileLineFunctionAndMessage)
{
    platform::RunLoop::main().advance(0.25);
    const std::string line = logged("/src/app/shell/AppDelegate.mm", 42, "loaded %s in %d ms", "资料", 7);
    // "SS" is hundredths of a second: 22:13:20.25 shows as "22:13:25".
    EXPECT_EQ(line, "2023-11-14 22:13:25 [AppDelegate.mm:42 -[AppDelegate goToMainView]] loaded 资料 in 7 ms\n");
    // No poll is needed here, because the call came from the main thread.
    EXPECT_EQ(console(), line);
    EXPECT_EQ(getDataTime(), "2023-11-14 22:13:25");
}

TEST_F(NSLogExTest, ShowsOnlyTheLastComponentOfTheSourcePath)
{
    // The name is whatever follows the last slash. A path that ends in a slash, or an empty one,
    // leaves the name empty, and the line is still written.
    const std::pair<const char*, const char*> cases[] = {
        { "/a/b/Login.mm", "[Login.mm:1 " },
        { "Plain.cpp", "[Plain.cpp:1 " },
        { "relative/dir/X.h", "[X.h:1 " },
        { "/ends/with/", "[:1 " },
        { "", "[:1 " },
    };
    for (const auto& [path, expected] : cases)
        EXPECT_NE(logged(path, 1, "m").find(expected), std::string::npos) << path;
}

TEST_F(NSLogExTest, CutsMessagesLongerThanAThousandCharacters)
{
    struct Case {
        const char* what;
        std::string message;
        std::string expected;
    };
    const std::string thousand(1000, 'a');
    std::string chinese;
    // Each of these characters takes three bytes in UTF-8, so 1001 of them are 3003 bytes. The cut
    // keeps 1000 characters, that is 3000 bytes, which shows that the limit does not count bytes.
    for (int i = 0; i < 1001; ++i)
        chinese += "字";
    // The limit counts UTF-16 units, in which the emoji takes two: 999 + 2 = 1001, one too many.
    // Cutting at 1000 would split the pair, so the whole emoji goes and 999 letters remain before
    // the dots.
    const Case cases[] = {
        { "exactly 1000", thousand, thousand },
        { "1001", thousand + "b", thousand + "..." },
        { "1001 Chinese characters", chinese, chinese.substr(0, 3000) + "..." },
        { "a surrogate pair across the limit", std::string(999, 'a') + "😀", std::string(999, 'a') + "..." },
        { "empty", "", "" },
    };
    for (const Case& c : cases) {
        const std::string line = logged("/x/Cut.mm", 3, "%s", c.message.c_str());
        EXPECT_EQ(messageOf(line), c.expected) << c.what;
    }
}

TEST_F(NSLogExTest, TheMacroPassesTheCallersFileLineAndFunction)
{
    testing::internal::CaptureStdout();
    // The macro call must stay on the very next line, or this number no longer matches the one it
    // logs. The logged() helper cannot serve here, since it passes a file and line of its own.
    const int line = __LINE__ + 1;
    NSLOGEX("value %d", 5);
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[NSLogExTest.cpp:" + std::to_string(line) + " "), std::string::npos) << output;
    EXPECT_NE(output.find("TestBody"), std::string::npos) << output;
    EXPECT_NE(output.find("] value 5\n"), std::string::npos) << output;
}

TEST_F(NSLogExTest, ABackgroundLinePrintsAtOnceAndReachesTheConsoleOnTheMainLoop)
{
    testing::internal::CaptureStdout();
    std::thread worker([] {
        NSLogEx("/w/Worker.mm", "load", 1, "first");
        NSLogEx("/w/Worker.mm", "load", 2, "second");
    });
    // Joining first makes sure both lines are printed before the capture is read. The loop has not
    // run yet, so the console must still be empty.
    worker.join();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_NE(output.find("[Worker.mm:1 load] first\n"), std::string::npos);
    EXPECT_NE(output.find("[Worker.mm:2 load] second\n"), std::string::npos);
    EXPECT_EQ(console(), "");

    platform::RunLoop::main().poll();
    // One poll delivers both waiting lines in the order they were logged, so the console text
    // equals the captured output exactly.
    EXPECT_EQ(console(), output);
}

TEST_F(NSLogExTest, ClearingTheConsoleKeepsOnlyLaterLines)
{
    logged("/a/One.mm", 1, "one");
    ConsoleBuffer::shareSingleton().clearConsole();
    const std::string two = logged("/a/Two.mm", 2, "two");
    EXPECT_EQ(console(), two);
}

} // namespace
