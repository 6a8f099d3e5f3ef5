/*
 * Exercises the ravo_file functions on real files inside a temporary folder that the fixture
 * creates anew for each test. A test usually writes a starting file by path, works on it through
 * the FILE* that ravo_file_open stores, then closes the handle or checks its position. Success
 * comes back as 0; read and write also take their length through a pointer and replace it with the
 * count moved. Handles are closed before contents are read back by path, since a stream may hold
 * bytes until then.
 */
#include "foundation/ravo_file.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/foundation/TestFiles.h"

namespace {

using foundation_test::read_file;
using foundation_test::TempDir;
using foundation_test::write_file;

class RavoFile : public ::testing::Test {
protected:
    TempDir m_dir;
};

// One row of the flag table: what to pass, what the open should return and whether a handle should
// come back.
struct OpenCase {
    int flags;
    int result;
    bool opened;
    const char* content_after_writing_x;  // the file held "abc" before
};

TEST_F(RavoFile, FlagTable)
{
    // Flags combine by OR: read 0x1101, write 0x1102 and append 0x1108 give 0x110B together.
    // 0x1109 is append with read, so it still lacks write and is refused with 1.
    const OpenCase cases[] = {
        {0x110B, 0, true, "abcx"},  // append, write and read
        {0x110A, 0, true, "abcx"},  // append and write
        {0x1108, 1, false, "abc"},  // append without write is refused
        {0x1109, 1, false, "abc"},
        {0x1103, 0, true, "xbc"},   // read and update
        {0x1101, 0, true, "abc"},   // read only: the write fails
        {0x1102, 0, true, "x"},     // write alone truncates
        {0x0003, 0, true, "x"},     // no common bits: no flag, so truncating write
        {0x0000, 0, true, "x"},
    };
    for (const OpenCase& c : cases) {
        std::string path = m_dir.file("flags");
        write_file(path, "abc");
        // Starting from a non-null value shows that a refused open stores null itself; a null
        // start would hide a handle left untouched.
        FILE* handle = reinterpret_cast<FILE*>(1);
        EXPECT_EQ(ravo_file_open(path.c_str(), c.flags, &handle), c.result) << std::hex << c.flags;
        EXPECT_EQ(handle != nullptr, c.opened) << std::hex << c.flags;
        if (handle) {
            // The write's result is ignored because the read-only row fails here; the contents
            // tell the rows apart. In the update row "x" replaces only the first byte, giving
            // "xbc".
            int32_t length = 1;
            ravo_file_write(handle, "x", &length);
            ravo_file_close(handle);
        }
        EXPECT_EQ(read_file(path), c.content_after_writing_x) << std::hex << c.flags;
    }
}

TEST_F(RavoFile, AppendAndReadReadsFromWhereItIsPut)
{
    std::string path = m_dir.file("log");
    write_file(path, "abc");
    FILE* handle = nullptr;
    ASSERT_EQ(ravo_file_open(path.c_str(), RAVO_FILE_READ | RAVO_FILE_WRITE | RAVO_FILE_APPEND, &handle), 0);
    int32_t length = 2;
    ASSERT_EQ(ravo_file_write(handle, "de", &length), 0);
    EXPECT_EQ(length, 2);
    // C requires a reposition between writing and reading on one stream. The file is now "abcde",
    // so from offset 1 a request for 7 bytes yields the 4 that remain.
    ASSERT_EQ(ravo_file_setpos(handle, 1, RAVO_FILE_BEGIN), 0);
    char buffer[8] = {};
    length = 7;
    ASSERT_EQ(ravo_file_read(handle, buffer, &length), 0);
    EXPECT_EQ(std::string(buffer, length), "bcde");
    ravo_file_close(handle);
}

TEST_F(RavoFile, OpeningAMissingFileForReadingFails)
{
    FILE* handle = reinterpret_cast<FILE*>(1);
    // A failure of the system call is returned as its errno value, unlike the plain 1 for refused
    // arguments.
    EXPECT_EQ(ravo_file_open(m_dir.file("missing").c_str(), RAVO_FILE_READ, &handle), ENOENT);
    EXPECT_EQ(handle, nullptr);
}

TEST_F(RavoFile, ReadAtTheEndComesBackShort)
{
    std::string path = m_dir.file("short");
    write_file(path, "abc");
    FILE* handle = nullptr;
    ASSERT_EQ(ravo_file_open(path.c_str(), RAVO_FILE_READ, &handle), 0);
    char buffer[16];
    int32_t length = 10;
    EXPECT_EQ(ravo_file_read(handle, buffer, &length), 0);
    EXPECT_EQ(length, 3);
    // The previous call overwrote length with 3, so it is set again. At the end of the file the
    // result is still 0, and only the length of 0 tells the caller.
    length = 10;
    EXPECT_EQ(ravo_file_read(handle, buffer, &length), 0);
    EXPECT_EQ(length, 0);
    ravo_file_close(handle);
}

TEST_F(RavoFile, AStreamErrorSetsTheLengthToMinusOne)
{
    std::string path = m_dir.file("readonly");
    write_file(path, "abc");
    FILE* handle = nullptr;
    ASSERT_EQ(ravo_file_open(path.c_str(), RAVO_FILE_READ, &handle), 0);
    int32_t length = 3;
    EXPECT_NE(ravo_file_write(handle, "xyz", &length), 0);
    // Minus one sets an error apart from a short count, which can be 0.
    EXPECT_EQ(length, -1);
    ravo_file_close(handle);
}

TEST_F(RavoFile, SetPosOrigins)
{
    std::string path = m_dir.file("seek");
    write_file(path, "0123456789");
    FILE* handle = nullptr;
    ASSERT_EQ(ravo_file_open(path.c_str(), RAVO_FILE_READ, &handle), 0);
    ASSERT_EQ(ravo_file_setpos(handle, 4, RAVO_FILE_BEGIN), 0);
    // An unknown origin returns 1 and must not move the position, which stays at 4. From there +2
    // gives 6, and -1 from the end of 10 bytes gives 9.
    EXPECT_EQ(ravo_file_setpos(handle, 0, 0x1204), 1);
    EXPECT_EQ(ftello(handle), 4);
    ASSERT_EQ(ravo_file_setpos(handle, 2, RAVO_FILE_CURRENT), 0);
    EXPECT_EQ(ftello(handle), 6);
    ASSERT_EQ(ravo_file_setpos(handle, -1, RAVO_FILE_END), 0);
    EXPECT_EQ(ftello(handle), 9);
    ravo_file_close(handle);
}

TEST_F(RavoFile, ListingReturnsOnlyRegularFiles)
{
    // Only this file may be listed: the folder, the link to a regular file and the pipe are left
    // out, and inner.log shows that subfolders are not entered.
    write_file(m_dir.file("regular.log"), "x");
    ASSERT_EQ(::mkdir(m_dir.file("subfolder").c_str(), 0700), 0);
    write_file(m_dir.file("subfolder/inner.log"), "x");
    ASSERT_EQ(::symlink(m_dir.file("regular.log").c_str(), m_dir.file("link.log").c_str()), 0);
    ASSERT_EQ(::mkfifo(m_dir.file("pipe").c_str(), 0600), 0);

    rv_vector names;
    rv_vector_construct(&names, 0);
    rv_vector_push_back(&names, nullptr);  // the listing appends after what is there
    ASSERT_EQ(ravo_file_getsubfilelist(m_dir.path().c_str(), &names), 0);
    ASSERT_EQ(rv_vector_size(&names), 2);
    // The placeholder holds index 0, so the first listed name is at 1. It is the bare name without
    // the folder, and the caller frees it.
    EXPECT_STREQ(static_cast<char*>(rv_vector_at(&names, 1)), "regular.log");
    std::free(rv_vector_at(&names, 1));
    rv_vector_destruct(&names);
}

TEST_F(RavoFile, ListingArgumentsAndMissingFolder)
{
    rv_vector names;
    rv_vector_construct(&names, 4);
    EXPECT_EQ(ravo_file_getsubfilelist(m_dir.path().c_str(), nullptr), 1);
    EXPECT_EQ(ravo_file_getsubfilelist(nullptr, &names), 1);
    // A missing folder counts as success with nothing added, while a null argument returns 1.
    EXPECT_EQ(ravo_file_getsubfilelist(m_dir.file("missing").c_str(), &names), 0);
    EXPECT_EQ(rv_vector_size(&names), 0);
    rv_vector_destruct(&names);
}

TEST_F(RavoFile, SizeIsTheLowThirtyTwoBitsSigned)
{
    struct Case {
        int64_t size;
        int32_t reported;
    };
    // Past 2147483647 the value wraps: 3 GiB is 3221225472, less 4294967296 gives -1073741824. At
    // 4 GiB + 5 only the 5 is left.
    const Case cases[] = {
        {0, 0},
        {2147483647, 2147483647},
        {2147483648LL, -2147483648LL},
        {3LL << 30, -1073741824},       // 3 GiB
        {(4LL << 30) + 5, 5},
    };
    std::string path = m_dir.file("sparse");
    write_file(path, "");
    for (const Case& c : cases) {
        // Growing by truncate leaves a hole, so the gigabyte sizes need no real data on file
        // systems that support sparse files.
        ASSERT_EQ(::truncate(path.c_str(), c.size), 0);
        EXPECT_EQ(ravo_file_size(path.c_str()), c.reported) << c.size;
        EXPECT_EQ(ravo_file_size64(path.c_str()), c.size);
    }
    EXPECT_EQ(ravo_file_size(m_dir.file("missing").c_str()), -1);
}

TEST_F(RavoFile, ExistsMoveAndDelete)
{
    std::string a = m_dir.file("a");
    std::string b = m_dir.file("b");
    write_file(a, "new");
    write_file(b, "old");
    EXPECT_EQ(ravo_file_exists(a.c_str()), 1);
    EXPECT_EQ(ravo_file_exists(m_dir.path().c_str()), 1);
    EXPECT_EQ(ravo_file_exists(m_dir.file("missing").c_str()), 0);

    // The target already exists, so this also shows that a move replaces it.
    EXPECT_EQ(ravo_file_move(a.c_str(), b.c_str()), 0);
    EXPECT_EQ(ravo_file_exists(a.c_str()), 0);
    EXPECT_EQ(read_file(b), "new");

    EXPECT_EQ(ravo_file_delete(b.c_str()), 0);
    EXPECT_EQ(ravo_file_exists(b.c_str()), 0);
    EXPECT_EQ(ravo_file_delete(b.c_str()), ENOENT);
    EXPECT_EQ(ravo_file_move(a.c_str(), b.c_str()), ENOENT);
}

}  // namespace
