/*
 * Drives the process-wide log from outside: a test initialises it with a temporary folder, logs
 * through the macros or the plain functions, then reads the live file and the captured console
 * back and takes the lines apart. Rotation tests first stretch the live file to just around the
 * threshold, so that a few bytes more trigger an archive named after the local time. Folder,
 * maximum level and deferred mode belong to the whole process, so a test that changes the level or
 * the mode puts it back. The level taken from the environment is settled at its first use, which
 * is why those cases stand apart from the log fixture.
 */
#include "foundation/ravo_log.h"
#include "foundation/ravo_log_flush.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "foundation/ravo_os_unix.h"
#include "tests/foundation/LogFixture.h"

namespace {

using foundation_test::LogLine;
using foundation_test::parseLogLine;
using foundation_test::read_file;
using foundation_test::write_file;

// Accepts exactly 14 digits followed by ".log", 18 characters in all. The first non-digit must be
// at index 14, so "20130308070500.log" passes while 13 or 15 digits, a prefix or a further suffix
// fail.
bool is_archive_name(const std::string& name)
{
    return name.size() == 18 && name.find_first_not_of("0123456789") == 14 && name.substr(14) == ".log";
}

// Reaches ravo_log with any level number, including ones outside the valid range. The attribute
// has the compiler check the arguments against the format; it sits on a separate declaration
// because GCC does not take it in this place on a definition.
void log_at(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void log_at(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    ravo_log("levels.cpp", "fn", 1, level, format, args);
    va_end(args);
}

// The archive name that a rotation at second t would get, in the local time zone. Every field has
// a fixed width, so comparing names as strings compares their times; the rotation tests rely on
// that.
std::string archive_name_at(std::time_t t)
{
    std::tm local {};
    localtime_r(&t, &local);
    char name[32];
    std::strftime(name, sizeof(name), "%Y%m%d%H%M%S.log", &local);
    return name;
}

// Checks that each lead byte is followed by as many continuation bytes as it announces, which is
// what a character cut in half would break.
bool is_valid_utf8(const std::string& s)
{
    size_t i = 0;
    while (i < s.size()) {
        auto c = static_cast<unsigned char>(s[i]);
        // The high bits of the lead byte give the length: 0xE4 >> 4 is 14, so three bytes. A
        // continuation byte such as 0xB8 matches no pattern and gives 0.
        size_t n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        // Refusing a sequence that runs past the end also keeps the index i + k below inside the
        // string.
        if (n == 0 || i + n > s.size())
            return false;
        for (size_t k = 1; k < n; ++k) {
            if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80)
                return false;
        }
        i += n;
    }
    return true;
}

// Adds archive listing and control of the live file's size. The log is not yet initialised when a
// test body starts, so each test chooses when that happens and what lies in the folder beforehand.
class RavoLog : public foundation_test::LogFixture {
protected:
    // The archive names in the log folder, oldest first.
    std::vector<std::string> archives() const
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(m_logDir)) {
            std::string name = entry.path().filename().string();
            // The type check leaves out a folder that merely carries an archive's name, which one
            // test creates.
            if (is_archive_name(name) && entry.is_regular_file())
                names.push_back(name);
        }
        // A directory is iterated in no set order; sorting the fixed-width names puts them in
        // order of time.
        std::sort(names.begin(), names.end());
        return names;
    }
    // Sets the live file's size (sparse) and reopens it, so the log appends
    // after the new end.
    void presizeLive(int64_t size) const
    {
        // truncate does not create a file, so an empty one has to be there first.
        if (!std::filesystem::exists(livePath()))
            write_file(livePath(), "");
        // A failed ASSERT returns from this helper only, and the calling test carries on.
        ASSERT_EQ(::truncate(livePath().c_str(), size), 0);
        ravo_open_log_file();
    }
    // The last n bytes, or the whole text when it is shorter; the test on the size keeps the
    // unsigned subtraction from wrapping.
    static std::string tail(const std::string& path, size_t n)
    {
        std::string text = read_file(path);
        return text.substr(text.size() < n ? 0 : text.size() - n);
    }
};

TEST_F(RavoLog, LineFormatOnConsoleAndInTheFile)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // The macro records the line it stands on, so the logging call must stay directly below this
    // one.
    int line = __LINE__ + 1;
    RAVO_LOG_INFO("hello %d", 42);

    std::string file = read_file(livePath());
    std::vector<std::string> lines = crlfLines(file);
    ASSERT_EQ(lines.size(), 1u);
    // The file holds this one line and nothing before or after it.
    EXPECT_EQ(file, lines[0] + "\r\n");
    std::optional<LogLine> parsed = parseLogLine(lines[0]);
    ASSERT_TRUE(parsed) << file;
    EXPECT_EQ(parsed->level, "[INFO:]");
    EXPECT_EQ(parsed->time[0].size(), 4u);
    // The thread field is the kernel's thread id, not the pthread handle.
    EXPECT_EQ(parsed->thread, std::to_string(::gettid()));
    EXPECT_EQ(parsed->file, "ravo_log_test.cpp");
    EXPECT_EQ(parsed->line, std::to_string(line));
    // GoogleTest compiles a test's body into a method called TestBody, and that is the function
    // name the macro sees.
    EXPECT_EQ(parsed->func, "TestBody");
    EXPECT_EQ(parsed->message, "hello 42");
    EXPECT_NE(console().find(file), std::string::npos);
}

TEST_F(RavoLog, TimeFieldsAreTheLocalTimeWithoutLeadingZeros)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // Times taken on both sides of the call bound the logged second, so the test also holds when
    // the clock ticks over in between.
    std::time_t before = std::time(nullptr);
    RAVO_LOG_INFO("now");
    std::time_t after = std::time(nullptr);

    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    ASSERT_EQ(lines.size(), 1u);
    std::optional<LogLine> parsed = parseLogLine(lines[0]);
    ASSERT_TRUE(parsed) << lines[0];
    // A lone "0" is allowed, but a longer field may not begin with one: 7 is written "7", not
    // "07".
    for (const std::string& field : parsed->time)
        EXPECT_TRUE(field.size() == 1 || field[0] != '0') << field;
    std::tm local {};
    // tm counts years from 1900 and months from 0, so a logged 2013 and 3 become 113 and 2.
    local.tm_year = std::stoi(parsed->time[0]) - 1900;
    local.tm_mon = std::stoi(parsed->time[1]) - 1;
    local.tm_mday = std::stoi(parsed->time[2]);
    local.tm_hour = std::stoi(parsed->time[3]);
    local.tm_min = std::stoi(parsed->time[4]);
    local.tm_sec = std::stoi(parsed->time[5]);
    // Minus one lets mktime work out for itself whether daylight saving applies.
    local.tm_isdst = -1;
    std::time_t logged = std::mktime(&local);
    EXPECT_GE(logged, before);
    EXPECT_LE(logged, after);
    EXPECT_LT(std::stoi(parsed->time[6]), 1000);
}

TEST_F(RavoLog, EveryLevelStartsWithItsTextFollowedByTheDate)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    ravo_log_1("f.cpp", "fn", 1, "m");
    ravo_log_2("f.cpp", "fn", 1, "m");
    ravo_log_3("f.cpp", "fn", 1, "m");
    ravo_log_4("f.cpp", "fn", 1, "m");
    ravo_log_6("f.cpp", "fn", 1, "m");
    log_at(0, "m");
    log_at(5, "m");
    log_at(7, "m");   // out of range: the nearest level
    log_at(-1, "m");

    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    // In the order of the calls above. Levels run from 0, FATAL, to 6, DETRC, so 7 is printed as
    // DETRC and -1 as FATAL.
    const char* expected[] = {"[ERROR:]", "[WARN:]",  "[INFO:]",  "[DEBUG:]", "[DETRC:]",
                              "[FATAL:]", "[TRACE:]", "[DETRC:]", "[FATAL:]"};
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        std::string text = expected[i];
        EXPECT_EQ(lines[i].substr(0, text.size()), text) << lines[i];
        // The year follows the level text directly, with no space between them.
        EXPECT_TRUE(std::isdigit(static_cast<unsigned char>(lines[i][text.size()]))) << lines[i];
    }
}

// A release build defers the lines of INFO and below to a writer thread; they
// still reach the console and the file whole and in the order logged, at the
// latest when a WARN line or a flush comes.
TEST_F(RavoLog, DeferredLinesKeepTheirOrderAndAWarningOrAFlushWritesThem)
{
    // The destructor switches deferral off even when an ASSERT leaves the test early, so the
    // process-wide mode does not carry over into later tests.
    struct Deferred {
        Deferred() { ravo_log_set_deferred(true); }
        ~Deferred() { ravo_log_set_deferred(false); }
    } deferred;
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    ravo_log_3("f.cpp", "fn", 1, "one");
    ravo_log_file_only("f.cpp", "fn", 1, RAVO_LOG_LEVEL_DEBUG, "two");
    ravo_log_4("f.cpp", "fn", 1, "three");
    // A WARN line writes out what is waiting before it returns, so the file and console can be
    // read next without a flush.
    ravo_log_2("f.cpp", "fn", 1, "four");

    auto messages = [](const std::vector<std::string>& lines) {
        std::vector<std::string> out;
        // Every message here is a single word, so the text after the last space is the message.
        for (const std::string& line : lines)
            out.push_back(line.substr(line.rfind(' ') + 1));
        return out;
    };
    using Lines = std::vector<std::string>;
    EXPECT_EQ(messages(crlfLines(read_file(livePath()))), (Lines{"one", "two", "three", "four"}));
    // "two" was logged for the file only and is absent here, while the others keep their order.
    EXPECT_EQ(messages(crlfLines(console())), (Lines{"one", "three", "four"}));

    ravo_log_3("f.cpp", "fn", 1, "five");
    // An INFO line may still be waiting for the writer thread, so the flush is needed before
    // reading.
    ravo_log_flush();
    EXPECT_EQ(messages(crlfLines(read_file(livePath()))), (Lines{"one", "two", "three", "four", "five"}));
    EXPECT_EQ(messages(crlfLines(console())), (Lines{"one", "three", "four", "five"}));
}

TEST_F(RavoLog, SourceFileIsPrintedFromItsLastSlash)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    struct Case {
        const char* file;
        const char* shown;
    };
    // A path that ends in a slash has nothing after it, and a null path is taken the same way:
    // both print an empty name before the colon.
    const Case cases[] = {
        {"plain.cpp", "[plain.cpp:7 fn] "},
        {"/a/b/c.cpp", "[c.cpp:7 fn] "},
        {"folder/", "[:7 fn] "},
        {nullptr, "[:7 fn] "},
    };
    for (const Case& c : cases)
        ravo_log_3(c.file, "fn", 7, "x");
    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    ASSERT_EQ(lines.size(), std::size(cases));
    for (size_t i = 0; i < lines.size(); ++i)
        EXPECT_NE(lines[i].find(std::string(cases[i].shown) + "x"), std::string::npos) << lines[i];
}

TEST_F(RavoLog, PercentInTheMessageIsWrittenUnchanged)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // Passed as an argument, this text must come out as it is. If the finished line were used as a
    // format again, the conversions in it would be expanded and %n would write to memory.
    const char* masked = "token=*** 100% %d %n %s %%";
    RAVO_LOG_INFO("%s", masked);
    // Beginning at the bracket that closes the source position makes the comparison cover the
    // whole message.
    std::string expected_end = std::string("] ") + masked + "\r\n";
    std::string file = read_file(livePath());
    ASSERT_GE(file.size(), expected_end.size());
    EXPECT_EQ(file.substr(file.size() - expected_end.size()), expected_end);
    EXPECT_NE(console().find(std::string(masked) + "\r\n"), std::string::npos);
}

TEST_F(RavoLog, AMessageThatCannotBeFormattedIsReplaced)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // A wide character has no multibyte form in the "C" locale.
    RAVO_LOG_INFO("%ls", L"\u00e9");
    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    ASSERT_EQ(lines.size(), 1u);
    std::optional<LogLine> parsed = parseLogLine(lines[0]);
    // Only the message is replaced; the level, time and source position are still written and
    // parse as usual.
    ASSERT_TRUE(parsed) << lines[0];
    EXPECT_EQ(parsed->message, "<output log too many!>");
}

TEST_F(RavoLog, ALongMessageIsCutToTheLineBuffer)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    std::string message(60000, 'a');
    RAVO_LOG_INFO("%s", message.c_str());
    std::string file = read_file(livePath());
    // The cut makes room for the line ending: prefix, shortened message and CR LF together fill
    // RAVO_LOG_LINE_MAX - 1 bytes, so the next line still starts cleanly.
    EXPECT_EQ(file.size(), RAVO_LOG_LINE_MAX - 1);
    EXPECT_EQ(file.substr(file.size() - 4), "aa\r\n");
    EXPECT_NE(console().find(file), std::string::npos);
}

TEST_F(RavoLog, ACutEndsOnAWholeCharacter)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    std::string message;
    for (int i = 0; i < 20000; ++i)
        message += "\xE4\xB8\xAD";  // three bytes each
    // Shift the cut by one byte at a time so it falls on every position of a character.
    for (const char* pad : {"", "p", "pp"})
        RAVO_LOG_INFO("%s%s", pad, message.c_str());
    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    ASSERT_EQ(lines.size(), 3u);
    for (const std::string& line : lines) {
        // Adding 2 counts the CR LF that crlfLines removed. A three-byte character that does not
        // fit leaves at most two bytes unused, hence the range from MAX - 3 to MAX - 1.
        EXPECT_GE(line.size() + 2, RAVO_LOG_LINE_MAX - 3);
        EXPECT_LE(line.size() + 2, RAVO_LOG_LINE_MAX - 1);
        EXPECT_TRUE(is_valid_utf8(line));
        EXPECT_EQ(line.substr(line.size() - 3), "\xE4\xB8\xAD");
    }
}

TEST_F(RavoLog, BeforeInitLinesGoToTheConsoleOnly)
{
    char saved[PATH_MAX];
    ASSERT_NE(::getcwd(saved, sizeof(saved)), nullptr);
    // With the log folder as working directory, a file opened under a relative name before init
    // would land there, and the check for emptiness at the end would find it.
    ASSERT_EQ(::chdir(m_logDir.c_str()), 0);
    RAVO_LOG_WARN("early %s", "line");
    // writeLog adds no prefix and no line ending; the text goes out as given.
    writeLog("direct\r\n");
    // Restored before the lines are checked, so a failed check cannot leave the process in the
    // temporary folder.
    ASSERT_EQ(::chdir(saved), 0);

    std::vector<std::string> lines = crlfLines(console());
    ASSERT_EQ(lines.size(), 2u);
    std::optional<LogLine> parsed = parseLogLine(lines[0]);
    ASSERT_TRUE(parsed) << lines[0];
    EXPECT_EQ(parsed->level, "[WARN:]");
    EXPECT_EQ(parsed->func, "TestBody");
    EXPECT_EQ(parsed->message, "early line");
    EXPECT_EQ(lines[1], "direct");
    EXPECT_TRUE(std::filesystem::is_empty(m_logDir));
}

TEST_F(RavoLog, FileOnlyLinesStayOffTheConsole)
{
    // With no file open yet this line appears nowhere: not on the console, and not later in the
    // file either.
    RAVO_LOG_DEBUG_FILE_ONLY("before init %s", "body");
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    RAVO_LOG_INFO("shown");
    // The message itself begins with CR LF, so this one call yields two lines: the prefix with an
    // empty message, then the body. With "shown" that makes three.
    RAVO_LOG_DEBUG_FILE_ONLY("\r\npbyHttpBody:%s", "{\"name\":\"\u674e\"}");

    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    ASSERT_EQ(lines.size(), 3u);
    std::optional<LogLine> parsed = parseLogLine(lines[1]);
    ASSERT_TRUE(parsed) << lines[1];
    EXPECT_EQ(parsed->level, "[DEBUG:]");
    EXPECT_EQ(parsed->func, "TestBody");
    EXPECT_EQ(parsed->message, "");
    EXPECT_EQ(lines[2], "pbyHttpBody:{\"name\":\"\u674e\"}");
    EXPECT_EQ(console().find("pbyHttpBody"), std::string::npos);
    EXPECT_EQ(console().find("before init"), std::string::npos);
    EXPECT_NE(console().find("shown"), std::string::npos);
}

TEST_F(RavoLog, ASecondInitKeepsTheFirstFolder)
{
    std::string other = m_root.file("other");
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // The second call reports success although it changes nothing, so only the place where the
    // next line lands shows which folder is in use.
    EXPECT_EQ(ravo_log_init((other + "/").c_str()), 0);
    RAVO_LOG_INFO("where");
    EXPECT_NE(read_file(livePath()).find("where"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_empty(other));
}

TEST_F(RavoLog, FolderArguments)
{
    EXPECT_EQ(ravo_log_init(nullptr), EINVAL);
    EXPECT_EQ(ravo_log_init(""), EINVAL);
    // The slash and 1023 letters make 1024 characters, which is refused as too long.
    std::string too_long = "/" + std::string(1023, 'd');
    EXPECT_EQ(ravo_log_init(too_long.c_str()), ENAMETOOLONG);
    // None of them initialised the log; a folder without its final "/" gets one.
    ASSERT_EQ(ravo_log_init(m_logDir.c_str()), 0);
    RAVO_LOG_INFO("slash added");
    EXPECT_NE(read_file(livePath()).find("slash added"), std::string::npos);
}

TEST_F(RavoLog, AnExistingLiveFileIsAppendedTo)
{
    write_file(livePath(), "earlier\r\n");
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    RAVO_LOG_INFO("later");
    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "earlier");
}

TEST_F(RavoLog, ALiveFileThatCannotBeOpenedLeavesTheConsole)
{
    std::string missing = m_root.file("missing") + "/";
    // Init succeeds even though the folder does not exist; the failed open is only reported on the
    // console, and logging goes on there.
    ASSERT_EQ(ravo_log_init(missing.c_str()), 0);
    RAVO_LOG_INFO("still shown");
    std::string out = console();
    // The report ends in a bare LF rather than CR LF, so it is searched for in the whole text
    // instead of among the split lines.
    EXPECT_NE(out.find("\nopen " + missing + "ravo.log failed\n"), std::string::npos) << out;
    EXPECT_NE(out.find("still shown\r\n"), std::string::npos);
}

TEST_F(RavoLog, AFailedWriteIsReportedAndTheFileReopened)
{
    // /dev/full on Linux can be opened but fails each write for lack of space, so init succeeds
    // and the first logged line runs into the error.
    ASSERT_EQ(::symlink("/dev/full", livePath().c_str()), 0);
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    RAVO_LOG_INFO("first");
    RAVO_LOG_INFO("second");
    std::string out = console();
    // The line stands before the report, so the console got it before the write to the file
    // failed.
    EXPECT_NE(out.find("first\r\n\nwrite to log failed\n"), std::string::npos) << out;
    // Reopened after the failure, so the next line is tried (and fails) again.
    EXPECT_NE(out.find("second\r\n\nwrite to log failed\n"), std::string::npos) << out;
}

TEST_F(RavoLog, ShutdownReturnsTheLogToItsStateBeforeInit)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    RAVO_LOG_INFO("before");
    ravo_foundation_shutdown();
    // After the shutdown a line goes to the console only, as it does before the first init.
    RAVO_LOG_INFO("after");
    EXPECT_EQ(read_file(livePath()).find("after"), std::string::npos);
    EXPECT_NE(console().find("after\r\n"), std::string::npos);

    std::string other = m_root.file("other");
    ASSERT_EQ(::mkdir(other.c_str(), 0700), 0);
    // A different folder is accepted now, whereas a second init without a shutdown keeps the first
    // one.
    ASSERT_EQ(ravo_log_init(other.c_str()), 0);
    RAVO_LOG_INFO("again");
    EXPECT_NE(read_file(other + "/ravo.log").find("again"), std::string::npos);
}

TEST_F(RavoLog, RotatesWhenTheFileReachesExactlyTwentyMebibytes)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // Three bytes bring the file to one below the threshold and nothing happens; the fourth
    // reaches it exactly and rotates.
    presizeLive(RAVO_LOG_ROTATE_SIZE - 4);
    writeLog("abc");
    EXPECT_EQ(std::filesystem::file_size(livePath()), uint64_t(RAVO_LOG_ROTATE_SIZE - 1));
    EXPECT_TRUE(archives().empty());

    // Names taken just before and after the write bound the archive's name, even if the second
    // changes meanwhile.
    std::string earliest = archive_name_at(std::time(nullptr));
    writeLog("d");
    std::string latest = archive_name_at(std::time(nullptr));
    std::vector<std::string> names = archives();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_GE(names[0], earliest);
    EXPECT_LE(names[0], latest);
    // The byte that reaches the threshold belongs to the archive. Rotation follows at once, so an
    // empty live file is already there before the next line.
    EXPECT_EQ(std::filesystem::file_size(logFile(names[0])), uint64_t(RAVO_LOG_ROTATE_SIZE));
    EXPECT_EQ(tail(logFile(names[0]), 4), "abcd");
    EXPECT_EQ(std::filesystem::file_size(livePath()), 0u);

    RAVO_LOG_INFO("next");
    EXPECT_NE(read_file(livePath()).find("next\r\n"), std::string::npos);
}

TEST_F(RavoLog, ALoggedLineThatCrossesTheThresholdIsArchivedWithIt)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // One byte short of the threshold, so any line crosses it. The line is not split: all of it
    // goes to the archive, which may therefore end up larger than the threshold.
    presizeLive(RAVO_LOG_ROTATE_SIZE - 1);
    RAVO_LOG_INFO("crossing");
    std::vector<std::string> names = archives();
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(tail(logFile(names[0]), 10), "crossing\r\n");
    EXPECT_EQ(std::filesystem::file_size(livePath()), 0u);
}

TEST_F(RavoLog, LiveFileAndArchivesAreOwnerOnly)
{
    // A umask of 022 leaves group and others their read bits, so a result of 0600 must come from
    // the log itself. It is process-wide and is put back after the logging.
    const mode_t old_umask = ::umask(022);
    // This readable file becomes the archive and a new live file takes its place, so the check
    // covers both an existing file and a created one.
    write_file(livePath(), "older build\r\n");
    ::chmod(livePath().c_str(), 0644);
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    presizeLive(RAVO_LOG_ROTATE_SIZE);
    writeLog("x");
    RAVO_LOG_INFO("after");
    ::umask(old_umask);

    std::vector<std::string> names = archives();
    ASSERT_EQ(names.size(), 1u);
    for (const std::string& path : {livePath(), logFile(names[0])}) {
        struct stat st {};
        ASSERT_EQ(::stat(path.c_str(), &st), 0) << path;
        // The mask drops the file type bits and leaves the permissions.
        EXPECT_EQ(st.st_mode & 0777, 0600u) << path;
    }
}

TEST_F(RavoLog, SignalDescriptorFollowsTheLiveFileAcrossRotation)
{
    EXPECT_EQ(ravo_log_signal_fd(), -1);
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    const int fd = ravo_log_signal_fd();
    ASSERT_GE(fd, 0);
    presizeLive(RAVO_LOG_ROTATE_SIZE);
    writeLog("x");
    ASSERT_EQ(archives().size(), 1u);
    // The number stays the same although another file now lies behind it, so code that took it
    // before a rotation can go on using it.
    EXPECT_EQ(ravo_log_signal_fd(), fd);
    ASSERT_EQ(::write(fd, "raw\n", 4), 4);
    // Written through the number obtained before the rotation, the bytes are in the new live file
    // and are all it holds.
    EXPECT_EQ(read_file(livePath()), "raw\n");
    ravo_log_shutdown();
    EXPECT_EQ(ravo_log_signal_fd(), -1);
}

// The parameter is the number of archives already in the folder before the log starts.
class RavoLogArchives : public RavoLog, public ::testing::WithParamInterface<int> {};

TEST_P(RavoLogArchives, KeepsFourArchivesAndTouchesNoOtherFile)
{
    int old_count = GetParam();
    std::vector<std::string> old_names;
    for (int i = 0; i < old_count; ++i) {
        char name[32];
        // Names from 20130308070500.log upward, one second apart, so they sort by i and come
        // before an archive made now.
        std::snprintf(name, sizeof(name), "201303080705%02d.log", i);
        old_names.push_back(name);
        write_file(logFile(name), "old");
    }
    // Near misses of the archive pattern: 13 or 15 digits, another extension, something before or
    // after. Removing old archives must pass over all of them.
    const char* foreign[] = {"app.log", "20130308070500.log.bak", "2013030807050.log", "201303080705000.log",
                             "20130308070500.txt", "mynewdb.sqlite3", "ravo.log.1", "x20130308070500.log"};
    for (const char* name : foreign)
        write_file(logFile(name), "foreign");
    // A folder whose name fits the pattern exactly and is older than the rest; it must be neither
    // counted nor removed.
    ASSERT_EQ(::mkdir(logFile("20130101000000.log").c_str(), 0700), 0);
    write_file(livePath(), "live\r\n");

    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    presizeLive(RAVO_LOG_ROTATE_SIZE);
    writeLog("x");

    std::vector<std::string> names = archives();
    // The new archive counts towards the limit. With a limit of 4, 3 old ones all stay, while of
    // 10 only the last three, ending in 07, 08 and 09, remain beside it.
    ASSERT_EQ(names.size(), size_t(std::min(old_count + 1, RAVO_LOG_ARCHIVES_KEPT)));
    // The newest old archives survive beside the new one.
    std::vector<std::string> expected(old_names.end() - (names.size() - 1), old_names.end());
    // The last name is the new archive and is compared separately. With no old archives both sides
    // are empty.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.end() - 1), expected);
    EXPECT_EQ(tail(logFile(names.back()), 1), "x");
    for (const char* name : foreign)
        EXPECT_EQ(read_file(logFile(name)), "foreign") << name;
    EXPECT_TRUE(std::filesystem::is_directory(logFile("20130101000000.log")));
}

// With a limit of 4 these cover nothing to remove, just full, the first removal, and several
// removals at once.
INSTANTIATE_TEST_SUITE_P(OldArchives, RavoLogArchives, ::testing::Values(0, 3, 4, 10));

TEST_F(RavoLog, ARotationNeverOverwritesAnArchive)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    // "first\r\n" is 7 bytes, so it reaches the threshold exactly and makes the first archive.
    presizeLive(RAVO_LOG_ROTATE_SIZE - 7);
    writeLog("first\r\n");
    std::vector<std::string> names = archives();
    ASSERT_EQ(names.size(), 1u);
    std::string first = names[0];

    // Every name the next minute could give is taken, as the first one is
    // when a second rotation falls within the same second.
    std::time_t now = std::time(nullptr);
    for (std::time_t t = now - 1; t <= now + 60; ++t) {
        // The first archive is left alone here, because its size and ending are checked below.
        if (archive_name_at(t) != first)
            write_file(logFile(archive_name_at(t)), "taken");
    }
    presizeLive(RAVO_LOG_ROTATE_SIZE);
    writeLog("second\r\n");

    EXPECT_EQ(std::filesystem::file_size(logFile(first)), uint64_t(RAVO_LOG_ROTATE_SIZE));
    EXPECT_EQ(tail(logFile(first), 7), "first\r\n");
    for (std::time_t t = now - 1; t <= now + 60; ++t) {
        if (archive_name_at(t) != first) {
            EXPECT_EQ(read_file(logFile(archive_name_at(t))), "taken");
        }
    }
    // The live file grows on and is archived once a free name comes up.
    EXPECT_EQ(std::filesystem::file_size(livePath()), uint64_t(RAVO_LOG_ROTATE_SIZE + 8));
    // The 8 bytes of "second\r\n" stay in the live file, which goes past the threshold rather than
    // lose a line or replace an archive.
    EXPECT_EQ(tail(livePath(), 8), "second\r\n");
}

TEST_F(RavoLog, EightThreadsLeaveEveryLineWhole)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    constexpr int kThreads = 8;
    constexpr int kLines = 1000;
    const std::string padding(120, 'x');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // padding is captured by reference, which holds because all threads are joined before it
        // goes out of scope.
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kLines; ++i)
                RAVO_LOG_INFO("worker %d line %d %s", t, i, padding.c_str());
        });
    }
    for (std::thread& thread : threads)
        thread.join();

    for (const std::string& text : {read_file(livePath()), console()}) {
        std::vector<std::string> lines = crlfLines(text);
        ASSERT_EQ(lines.size(), size_t(kThreads * kLines));
        std::set<std::pair<int, int>> seen;
        for (const std::string& line : lines) {
            // Inside a lambda the function name is "operator()", not TestBody.
            std::optional<LogLine> parsed = parseLogLine(line);
            ASSERT_TRUE(parsed && parsed->level == "[INFO:]" && parsed->func == "operator()") << line;
            int t = -1, i = -1;
            ASSERT_EQ(std::sscanf(parsed->message.c_str(), "worker %d line %d", &t, &i), 2) << line;
            // sscanf stops after the second number, so the message is rebuilt and compared in full
            // to catch text mixed in from another thread.
            ASSERT_EQ(parsed->message, "worker " + std::to_string(t) + " line " + std::to_string(i) + " " + padding);
            seen.emplace(t, i);
        }
        // 8000 lines and 8000 different pairs together mean that each line arrived exactly once.
        // The order between threads is left open.
        EXPECT_EQ(seen.size(), size_t(kThreads * kLines));
    }
}

// Deferred lines wait in a fixed buffer; far more than it holds, from many
// threads at once, still arrive whole, once each and in each thread's order.
TEST_F(RavoLog, DeferredLinesBeyondTheBufferArriveWholeAndInOrder)
{
    struct Deferred {
        Deferred() { ravo_log_set_deferred(true); }
        ~Deferred() { ravo_log_set_deferred(false); }
    } deferred;
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    constexpr int kThreads = 8;
    constexpr int kLines = 2500; // about 5 MiB in all
    const std::string padding(200, 'y');
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &padding] {
            for (int i = 0; i < kLines; ++i) {
                // True for i = 0, 500, 1000, 1500 and 2000, so 5 lines per thread and 40 in all go
                // to the file only.
                if (i % 500 == 0)
                    ravo_log_file_only("f.cpp", "fn", 1, RAVO_LOG_LEVEL_DEBUG, "file only %d %d", t, i);
                RAVO_LOG_INFO("worker %d line %d %s", t, i, padding.c_str());
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Joined threads have handed over their lines, but these may still be waiting; the flush gets
    // them written before the files are read.
    ravo_log_flush();

    for (const bool file : {true, false}) {
        std::vector<std::string> lines = crlfLines(file ? read_file(livePath()) : console());
        // 8 times 2500 is 20000 lines on the console; the file has the 40 file-only lines as well,
        // 20040.
        ASSERT_EQ(lines.size(), size_t(kThreads * kLines + (file ? kThreads * kLines / 500 : 0)));
        // The line number due next from each thread. Threads may interleave freely, but a lost,
        // repeated or swapped line within one of them breaks the count.
        std::vector<int> next(kThreads, 0);
        for (const std::string& line : lines) {
            std::optional<LogLine> parsed = parseLogLine(line);
            ASSERT_TRUE(parsed) << line;
            // They carry no worker number; the total above has already counted them.
            if (parsed->message.rfind("file only", 0) == 0)
                continue;
            int t = -1, i = -1;
            ASSERT_EQ(std::sscanf(parsed->message.c_str(), "worker %d line %d", &t, &i), 2) << line;
            // Checked before t is used as an index into next.
            ASSERT_TRUE(t >= 0 && t < kThreads) << line;
            ASSERT_EQ(i, next[t]) << line;
            ASSERT_EQ(parsed->message, "worker " + std::to_string(t) + " line " + std::to_string(i) + " " + padding);
            ++next[t];
        }
        // Catches lines missing at the end of a thread, which the comparison inside the loop
        // cannot notice.
        EXPECT_EQ(next, std::vector<int>(kThreads, kLines));
    }
}

// Restores the process-wide level the test changed.
class RavoLogLevel : public RavoLog {
protected:
    // GoogleTest calls this even after a fatal failure in the body, so the level is put back in
    // that case too.
    void TearDown() override
    {
        ravo_log_set_max_level(m_saved);
        RavoLog::TearDown();
    }
    // Initialised when the fixture is constructed, before the test body can change the level.
    const int m_saved = ravo_log_max_level();
};

TEST_F(RavoLogLevel, LinesAboveTheLevelAreDroppedWithoutEvaluatingTheirArguments)
{
    ASSERT_EQ(ravo_log_init(logDir().c_str()), 0);
    int evaluated = 0;
    auto argument = [&evaluated] {
        ++evaluated;
        return "argument";
    };
    ravo_log_set_max_level(RAVO_LOG_LEVEL_INFO);
    EXPECT_TRUE(ravo_log_enabled(RAVO_LOG_LEVEL_INFO));
    EXPECT_FALSE(ravo_log_enabled(RAVO_LOG_LEVEL_DEBUG));
    RAVO_LOG_DEBUG("debug %s", argument());
    RAVO_LOG_DEBUG_FILE_ONLY("body %s", argument());
    RAVO_LOG_DETRC("detrc %s", argument());
    // A plain function cannot keep its arguments from being evaluated, but it checks the level as
    // well and drops the line.
    ravo_log_4("f.cpp", "fn", 1, "direct debug");
    log_at(9, "beyond the last level");
    RAVO_LOG_INFO("info %s", argument());
    RAVO_LOG_ERROR("error %s", argument());
    // Only the INFO and ERROR lines called argument(); the three macros above the level skipped
    // it.
    EXPECT_EQ(evaluated, 2);

    ravo_log_set_max_level(RAVO_LOG_LEVEL_DETRC);
    RAVO_LOG_DEBUG_FILE_ONLY("body %s", argument());
    EXPECT_EQ(evaluated, 3);

    std::vector<std::string> lines = crlfLines(read_file(livePath()));
    // The info and error lines, then the body line logged after the level was raised again.
    ASSERT_EQ(lines.size(), 3u) << read_file(livePath());
    EXPECT_NE(lines[0].find("info argument"), std::string::npos);
    EXPECT_NE(lines[1].find("error argument"), std::string::npos);
    EXPECT_NE(lines[2].find("body argument"), std::string::npos);
    EXPECT_EQ(console().find("debug"), std::string::npos);
}

TEST_F(RavoLogLevel, ASetLevelIsClampedToTheLevelsThatExist)
{
    ravo_log_set_max_level(99);
    EXPECT_EQ(ravo_log_max_level(), RAVO_LOG_LEVEL_DETRC);
    ravo_log_set_max_level(-3);
    EXPECT_EQ(ravo_log_max_level(), RAVO_LOG_LEVEL_FATAL);
    // FATAL is the lowest level that can be set, so even a large negative value leaves fatal lines
    // enabled.
    EXPECT_FALSE(ravo_log_enabled(RAVO_LOG_LEVEL_ERROR));
}

// The environment is read once, at the first check, so each case runs in a
// process of its own.
struct EnvironmentLevel {
    // Null stands for a variable that is not set, which is a different case from one set to an
    // empty string.
    const char* value;
    int expected; // -1: the build's default
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of the
// type. The null case is handled because a null char pointer must not be streamed.
void PrintTo(const EnvironmentLevel& level, std::ostream* out)
{
    *out << (level.value ? level.value : "(unset)");
}

// Kept apart from RavoLogLevel, whose constructor reads the level and would settle it before the
// variable is set.
class RavoLogLevelOwnProcess : public ::testing::TestWithParam<EnvironmentLevel> {};

TEST_P(RavoLogLevelOwnProcess, TheEnvironmentChoosesTheLevelAtFirstUse)
{
#ifdef NDEBUG
    // Repeats the default the log has for each kind of build, so a change there has to be made
    // here too.
    constexpr int kBuildDefault = RAVO_LOG_LEVEL_INFO;
#else
    constexpr int kBuildDefault = RAVO_LOG_LEVEL_DETRC;
#endif
    const test::ScopedEnv level("CORVELA_LOG_LEVEL", GetParam().value);
    const int expected = GetParam().expected < 0 ? kBuildDefault : GetParam().expected;
    EXPECT_EQ(ravo_log_max_level(), expected);
    // Chosen once: a later change of the environment does not count.
    const test::ScopedEnv later("CORVELA_LOG_LEVEL", "0");
    // No row expects FATAL, level 0, so reading the variable a second time would show up as a
    // difference.
    EXPECT_EQ(ravo_log_max_level(), expected);
}

// Level names are taken in lower or upper case, and numbers up to 6. Out-of-range, unknown, empty
// and unset values all fall back to the build's default.
INSTANTIATE_TEST_SUITE_P(Values, RavoLogLevelOwnProcess,
                         ::testing::Values(EnvironmentLevel {"warn", RAVO_LOG_LEVEL_WARN},
                                           EnvironmentLevel {"DEBUG", RAVO_LOG_LEVEL_DEBUG},
                                           EnvironmentLevel {"1", RAVO_LOG_LEVEL_ERROR},
                                           EnvironmentLevel {"6", RAVO_LOG_LEVEL_DETRC},
                                           EnvironmentLevel {"7", -1},
                                           EnvironmentLevel {"verbose", -1},
                                           EnvironmentLevel {"", -1},
                                           EnvironmentLevel {nullptr, -1}),
                         [](const ::testing::TestParamInfo<EnvironmentLevel>& info) {
                             // A test name may not be empty, so the unset and empty cases get
                             // words of their own; the other values serve as names directly and
                             // must stay distinct and alphanumeric.
                             const char* value = info.param.value;
                             return std::string(!value ? "unset" : *value ? value : "empty");
                         });

}  // namespace
