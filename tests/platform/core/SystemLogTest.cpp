// The system log: lines appended to a private file in the device root and
// seen by a capture while one is running.

#include "platform/core/SystemLog.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

namespace {

using platform::SystemLog;

// The file receives lines whether or not a capture runs, while a capture holds only those written
// after it began. Ending it also empties what captured() returns.
TEST(SystemLogTest, AppendsLinesToAPrivateFileAndCapturesThem)
{
    EXPECT_EQ(SystemLog::path(), platform::DeviceRoot::path() + "/var/log/system.log");
    SystemLog::write("before");
    SystemLog::beginCapture();
    SystemLog::write("没有找到corvela.txt");
    // An empty line still counts: it shows up as an empty element in the capture and as a bare
    // newline in the file.
    SystemLog::write("");
    EXPECT_EQ(SystemLog::captured(), (std::vector<std::string> { "没有找到corvela.txt", "" }));
    SystemLog::endCapture();
    SystemLog::write("after");
    EXPECT_TRUE(SystemLog::captured().empty());
    EXPECT_EQ(platform::Files::read(SystemLog::path()), "before\n没有找到corvela.txt\n\nafter\n");
    struct stat status {};
    ASSERT_EQ(::stat(SystemLog::path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
}

// Four threads with 200 lines each make 800. The count taken from the file also relies on it
// holding nothing from before this test.
TEST(SystemLogTest, LinesFromManyThreadsStayWhole)
{
    SystemLog::beginCapture();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 200; ++i)
                SystemLog::write("thread " + std::to_string(t) + " line " + std::to_string(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(SystemLog::captured().size(), 800u);
    SystemLog::endCapture();
    const std::string file = platform::Files::read(SystemLog::path()).value_or("");
    std::size_t lines = 0;
    // Steps from newline to newline. A line torn by another thread would fail the prefix check or
    // change the count, and text without a final newline is not counted.
    for (std::size_t start = 0, end; (end = file.find('\n', start)) != std::string::npos; start = end + 1) {
        ++lines;
        EXPECT_EQ(file.compare(start, 7, "thread "), 0) << file.substr(start, end - start);
    }
    EXPECT_EQ(lines, 800u);
}

} // namespace
