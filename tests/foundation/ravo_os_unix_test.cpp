/*
 * Exercises the runtime's start and stop, thread registration, thread-local keys and assertion
 * handling. Much of this shows only in the log, so the fixture turns console or file text into
 * parsed lines and the tests compare their messages. Exit functions leave their trace in a global
 * list instead, which the exit test clears before it registers anything. Registration runs mostly
 * on short-lived threads that are joined before their results are read.
 */
#include "foundation/ravo_os_unix.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/ravo_log.h"
#include "tests/foundation/LogFixture.h"

namespace {

std::vector<int> g_exit_order;

// Exit functions take no argument, so the number is baked into the type: each N gives a separate
// function that records its own place in the order.
template <int N>
int record_exit()
{
    g_exit_order.push_back(N);
    return 0;
}

template <int... N>
constexpr std::array<ravo_exit_fun, sizeof...(N)> exit_funs(std::integer_sequence<int, N...>)
{
    return {record_exit<N>...};
}

class RavoRuntime : public foundation_test::LogFixture {
protected:
    // The parsed lines of `text` written by the given function of the runtime.
    std::vector<foundation_test::LogLine> runtimeLines(const std::string& text, const std::string& func) const
    {
        std::vector<foundation_test::LogLine> found;
        for (const std::string& line : crlfLines(text)) {
            std::optional<foundation_test::LogLine> parsed = foundation_test::parseLogLine(line);
            // Lines that do not parse, or that come from another level, source file or function,
            // are dropped, so unrelated logging cannot upset the tests that count or compare
            // messages.
            if (parsed && parsed->level == "[INFO:]" && parsed->file == "ravo_os_unix.cpp" && parsed->func == func)
                found.push_back(*parsed);
        }
        return found;
    }
};

TEST_F(RavoRuntime, ExitTableHoldsThirtyTwoAndRunsLastFirst)
{
    g_exit_order.clear();
    constexpr auto funs = exit_funs(std::make_integer_sequence<int, 33>());
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(ravo_foundation_set_exitfun(funs[i]), 0) << i;
    // The table is full after 32 entries; the 33rd is refused with 3 and, as the order below
    // shows, does not run.
    EXPECT_EQ(ravo_foundation_set_exitfun(funs[32]), 3);

    EXPECT_EQ(ravo_foundation_shutdown(), 0);
    std::vector<int> expected;
    for (int i = 31; i >= 0; --i)
        expected.push_back(i);
    EXPECT_EQ(g_exit_order, expected);

    // The first shutdown emptied the table, so a second one succeeds and runs nothing: the list
    // stays at 32 entries.
    EXPECT_EQ(ravo_foundation_shutdown(), 0);
    EXPECT_EQ(g_exit_order.size(), 32u);
}

TEST_F(RavoRuntime, InitRegistersTheMainThread)
{
    EXPECT_EQ(ravo_foundation_init(logDir().c_str()), 0);
    std::string file = foundation_test::read_file(livePath());
    std::vector<foundation_test::LogLine> lines = runtimeLines(file, "ravo_thread_register");
    ASSERT_FALSE(lines.empty()) << file;
    const std::string& message = lines.back().message;
    const std::string suffix = " thread register success\n";
    // Guards the subtractions below: with a message shorter than the suffix, the unsigned
    // difference would wrap and substr would throw.
    ASSERT_GT(message.size(), suffix.size());
    EXPECT_EQ(message.substr(message.size() - suffix.size()), suffix);
    std::string name = message.substr(0, message.size() - suffix.size());
    EXPECT_EQ(name.rfind("mainthread0x", 0), 0u) << name;
    EXPECT_LE(name.size(), 31u);
}

TEST_F(RavoRuntime, InitReportsALogFailureAndStillReturnsZero)
{
    // A null log directory makes the log setup fail. The failure shows up as one console line, not
    // in the return value, so callers cannot detect it from the result.
    EXPECT_EQ(ravo_foundation_init(nullptr), 0);
    std::vector<foundation_test::LogLine> lines = runtimeLines(console(), "ravo_foundation_init");
    ASSERT_EQ(lines.size(), 1u) << console();
    EXPECT_EQ(lines[0].message, "ravo_log_init error=22");
}

struct NameCase {
    const char* format;
    std::string expected;  // "%p" stands for the record's address
};

TEST_F(RavoRuntime, ThreadNamesAreFormattedAndCutTo31Bytes)
{
    std::string chinese;
    for (int i = 0; i < 12; ++i)
        chinese += "\xE7\xBA\xBF";  // 36 bytes in all
    // Expected names are written uncut; the loop fills in the address and then trims. The second
    // case has 36 characters and keeps 26 letters and 5 digits. The Chinese case is trimmed here
    // already: 31 bytes would split the eleventh three-byte character, so the name stops at 30.
    const NameCase cases[] = {
        {"worker", "worker"},
        {"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz01234"},
        {"pool%p", "pool%p"},
        {nullptr, "thr%p"},
        {"a-very-long-thread-name-%p", "a-very-long-thread-name-%p"},
        {chinese.c_str(), chinese.substr(0, 30)},  // ends on a whole character
    };
    for (const NameCase& c : cases) {
        // The record lives outside the thread because its address may be part of the name and its
        // fields are read after the join.
        ravo_thread record;
        pthread_t self {};
        int result = -1;
        std::thread([&] {
            self = ravo_thread_get_id();
            result = ravo_thread_register(c.format, &record);
        }).join();
        ASSERT_EQ(result, 0);
        EXPECT_TRUE(pthread_equal(record.handle, self));

        std::string expected = c.expected;
        if (size_t at = expected.find("%p"); at != std::string::npos) {
            char address[32];
            std::snprintf(address, sizeof(address), "%p", static_cast<void*>(&record));
            expected.replace(at, 2, address);
        }
        // The address goes in before the cut, so a long name may keep just part of it:
        // "a-very-long-thread-name-" takes 24 bytes and leaves 7 for the address.
        if (expected.size() > 31)
            expected.resize(31);
        EXPECT_EQ(std::string(record.name), expected);
    }
}

TEST_F(RavoRuntime, RegisteringAThreadTwiceLogsTheRepeat)
{
    ravo_thread record;
    std::thread([&] {
        ravo_thread_register("twice", &record);
        ravo_thread_register("twice", &record);
    }).join();
    std::vector<std::string> messages;
    for (const foundation_test::LogLine& line : runtimeLines(console(), "ravo_thread_register"))
        messages.push_back(line.message);
    // The second call notes the repeat but still completes, which is why the success line appears
    // twice.
    EXPECT_EQ(messages, (std::vector<std::string>{"twice thread register success\n",
                                                  "ravo_os_unix, info:re_registed existing",
                                                  "twice thread register success\n"}));
}

TEST_F(RavoRuntime, ThreadLocalKeys)
{
    pthread_key_t key;
    ASSERT_EQ(ravo_thread_tls_alloc(&key), 0);
    int value = 0;
    ASSERT_EQ(pthread_setspecific(key, &value), 0);
    EXPECT_EQ(pthread_getspecific(key), &value);
    EXPECT_EQ(ravo_thread_tls_delete(key), 0);
}

TEST_F(RavoRuntime, AFailedAssertionDoesNotStopTheProgram)
{
    // Reaching the next line shows that the failed assertion returned, and the console check shows
    // that logging still works after it.
    __ravo_assert(0, __FILE__);
    RAVO_LOG_INFO("after the assertion");
    EXPECT_NE(console().find("after the assertion"), std::string::npos);
}

}  // namespace
