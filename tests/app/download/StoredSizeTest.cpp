#include "app/shell/PictureCheck.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/graphics/Image.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr off_t kFileBytes = 20 << 20;
// A header's worth: far below the file, above any walk to a frame header.
constexpr std::size_t kHeaderBound = 64 * 1024;

// Bytes this thread has read from files, as the kernel counts them: what a
// call costs the main thread, however it reads.
std::size_t bytesReadByThisThread()
{
    std::ifstream io("/proc/thread-self/io");
    std::string key;
    std::size_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:")
            return value;
    }
    ADD_FAILURE() << "the kernel gives no read count for this thread";
    return 0;
}

// A piece of a file: `bytes` at `offset`. What lies between pieces reads as
// zeros and takes no room on disk, so a 20 MiB file costs the test nothing.
struct Piece {
    off_t offset;
    Bytes bytes;
};

std::string writeSparse(const std::string& name, const std::vector<Piece>& pieces, off_t fileBytes = kFileBytes)
{
    const std::string directory = platform::DeviceRoot::documentsDirectory() + "/pictures";
    EXPECT_TRUE(platform::Files::makeDirectories(directory));
    const std::string path = directory + "/" + name;
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    EXPECT_GE(fd, 0);
    for (const Piece& piece : pieces) {
        EXPECT_LE(piece.offset + off_t(piece.bytes.size()), fileBytes);
        EXPECT_EQ(::pwrite(fd, piece.bytes.data(), piece.bytes.size(), piece.offset), ssize_t(piece.bytes.size()));
    }
    EXPECT_EQ(::ftruncate(fd, fileBytes), 0);
    ::close(fd);
    return path;
}

Bytes jpegOf(double width, double height)
{
    return gfx::Image::filled(gfx::Color::red(), { width, height })->jpegData(0.8);
}

// "Turn 90 degrees clockwise to view" (orientation 6).
const Bytes kExifTurned { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
                          0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0 };

// A 60 x 40 JPEG whose frame header comes after the Exif turn and segments
// of 64 KiB each (an ICC profile's kind) that fill the file's 20 MiB.
std::vector<Piece> frameAfterLongSegments()
{
    const Bytes jpeg = jpegOf(60, 40);
    std::vector<Piece> pieces { { 0, { 0xFF, 0xD8 } }, { 2, kExifTurned } };
    off_t at = 2 + off_t(kExifTurned.size());
    while (at + 2 * (2 + 0xFFFF) < kFileBytes) {
        pieces.push_back({ at, { 0xFF, 0xE2, 0xFF, 0xFF } });
        at += 2 + 0xFFFF;
    }
    pieces.push_back({ at, Bytes(jpeg.begin() + 2, jpeg.end()) });
    return pieces;
}

TEST(StoredSizeTest, ATwentyMegabytePictureCostsTheMainThreadItsHeaderOnly)
{
    picturecheck::forgetPictures();
    const Bytes png = gfx::Image::filled(gfx::Color::red(), { 30, 20 })->pngData();
    const struct {
        const char* name;
        std::vector<Piece> pieces;
        gfx::Size size;
    } cases[] = {
        // Whatever follows the picture's end, as a long scan would.
        { "scan.jpg", { { 0, jpegOf(60, 40) } }, { 60, 40 } },
        { "segments.jpg", frameAfterLongSegments(), { 40, 60 } },
        { "long.png", { { 0, Bytes(png.begin(), png.end()) } }, { 30, 20 } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = writeSparse(c.name, c.pieces);
        const std::size_t before = bytesReadByThisThread();
        const auto size = picturecheck::storedSize(path, gfx::ImageKind::Photo);
        const std::size_t read = bytesReadByThisThread() - before;
        ASSERT_TRUE(size.has_value());
        EXPECT_EQ(*size, c.size);
        EXPECT_LE(read, kHeaderBound);
        ::unlink(path.c_str());
    }

    // Larger than a picture is ever read to be decoded: it never shows.
    const std::string huge = writeSparse("huge.png", { { 0, Bytes(png.begin(), png.end()) } }, off_t(65) << 20);
    EXPECT_EQ(picturecheck::storedSize(huge, gfx::ImageKind::Photo), std::nullopt);
    ::unlink(huge.c_str());
    picturecheck::forgetPictures();
}

} // namespace
