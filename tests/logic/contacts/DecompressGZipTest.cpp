/*
 * Checks inflating into an InflatedBytes buffer under a size cap: which inputs are accepted, how
 * much memory the buffer may take and what it holds afterwards. Packages built by the test
 * server's helpers are inflated and compared with the plain text they came from. Throughout,
 * success is 0, a refusal is -3 with an empty buffer, and the capacity may exceed the cap by one
 * byte, the zero byte after the data.
 */
#include "logic/contacts/DecompressGZip.h"

#include "tests/server/CallerDirectory.h"
#include "tests/server/Codec.h"

#include <gtest/gtest.h>

#include <string>

namespace decompress_gzip_test {

using logic::contacts::decompressGZip;
using logic::contacts::InflatedBytes;
using testserver::CallerDirectory;
using testserver::PackageForm;

// Gives varied but repeatable text: the rows start with 0, 7919 and 5831 (15838 % 10007). A row
// has at most 10 characters, so the text stays within 200000 bytes, well below the 1 << 20 cap
// used in the cases.
std::string sample()
{
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += "row " + std::to_string(i * 7919 % 10007) + ";";
    return text;
}

// The cap is inclusive: plain.size() passes and one byte less is refused. Cutting the last 8 bytes
// removes just the gzip trailer with checksum and length, so complete deflate data alone is not
// enough.
TEST(DecompressGZip, InflatesGzipAndZlibAndRefusesTheRest)
{
    const std::string plain = sample();
    const std::string gzip = CallerDirectory::package(plain, PackageForm::Gzip);
    struct Case {
        const char* name;
        std::string input;
        std::size_t cap;
        int result;
    };
    const Case cases[] = {
        { "gzip", gzip, 1 << 20, 0 },
        { "zlib", CallerDirectory::package(plain, PackageForm::Zlib), 1 << 20, 0 },
        { "exactly the cap", gzip, plain.size(), 0 },
        { "one byte over the cap", gzip, plain.size() - 1, -3 },
        { "truncated", gzip.substr(0, gzip.size() / 2), 1 << 20, -3 },
        { "trailer cut off", gzip.substr(0, gzip.size() - 8), 1 << 20, -3 },
        { "raw bytes", plain, 1 << 20, -3 },
        { "empty", "", 1 << 20, -3 },
        { "corrupt deflate data", testserver::corruptGzip(), 1 << 20, -3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InflatedBytes out;
        EXPECT_EQ(decompressGZip(c.input.data(), c.input.size(), out, c.cap), c.result);
        EXPECT_LE(out.capacity(), c.cap + 1);
        if (c.result == 0) {
            ASSERT_EQ(out.size(), plain.size());
            EXPECT_EQ(std::string(out.data(), out.size()), plain);
            EXPECT_EQ(out.data()[out.size()], '\0');
        } else {
            EXPECT_EQ(out.size(), 0u);
        }
    }
}

// The cap of 3145733 bytes is no power of two, so a buffer that simply doubled would overshoot it.
// The size assertion first makes sure that the input really is tiny beside its 64 MiB of output.
TEST(DecompressGZip, BombNeverHoldsMoreThanTheCap)
{
    constexpr std::size_t cap = 3 * 1024 * 1024 + 5;
    // The trailer states the true size, which is over the cap: no reservation from it.
    const std::string bomb = CallerDirectory::bomb(64 * 1024 * 1024);
    ASSERT_LT(bomb.size(), 128u * 1024);
    InflatedBytes out;
    EXPECT_EQ(decompressGZip(bomb.data(), bomb.size(), out, cap), -3);
    EXPECT_EQ(out.size(), 0u);
    EXPECT_LE(out.capacity(), cap + 1);
}

// A capacity of exactly the text plus its zero byte shows that the size was taken from the
// trailer; growing in steps would normally leave spare room.
TEST(DecompressGZip, GzipTrailerSizesTheBufferOnce)
{
    const std::string plain = sample();
    const std::string gzip = CallerDirectory::package(plain, PackageForm::Gzip);
    InflatedBytes out;
    ASSERT_EQ(decompressGZip(gzip.data(), gzip.size(), out), 0);
    EXPECT_EQ(out.capacity(), plain.size() + 1);
}

TEST(DecompressGZip, AssignKeepsACopyWithItsZeroByte)
{
    // The explicit length of 20 keeps the embedded zero byte and the four letters after it: 15 + 1
    // + 4.
    const std::string bytes("SQLite format 3\0rest", 20);
    InflatedBytes out;
    ASSERT_TRUE(out.assign(bytes.data(), bytes.size()));
    EXPECT_EQ(std::string(out.data(), out.size()), bytes);
    EXPECT_EQ(out.data()[out.size()], '\0');
    // Assigning nothing still leaves a buffer with a readable zero byte; only release brings
    // data() back to null.
    ASSERT_TRUE(out.assign(nullptr, 0));
    EXPECT_EQ(out.size(), 0u);
    EXPECT_EQ(out.data()[0], '\0');
    out.release();
    EXPECT_EQ(out.data(), nullptr);
}

} // namespace decompress_gzip_test
