// What a picture from outside may cost: the pixel cap of its kind, the
// scans of a progressive JPEG, the frames of a GIF, and the size a picture
// is kept at.

#include "platform/graphics/Image.h"

#include "platform/graphics/ImageCodec.h"
#include "tests/support/PictureBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>

namespace imagelimits_test {
namespace {

using gfx::Image;
using gfx::ImageKind;
using gfx::ImageProblem;
using gfx::Size;

// A JPEG start, a baseline frame header naming `w` x `h` and the start of a
// scan, then nothing.
std::vector<std::uint8_t> jpegHeaderOnly(std::uint16_t w, std::uint16_t h)
{
    return { 0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, std::uint8_t(h >> 8), std::uint8_t(h & 0xff), std::uint8_t(w >> 8),
             std::uint8_t(w & 0xff), 1, 1, 0x11, 0, 0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0 };
}

// The first 33 bytes of a PNG: its signature and IHDR.
std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t w, std::uint32_t h)
{
    auto png = picturebytes::oneBitPng(1, 1);
    png.resize(33);
    for (int i = 0; i < 4; ++i) {
        png[16 + i] = std::uint8_t(w >> (24 - 8 * i));
        png[20 + i] = std::uint8_t(h >> (24 - 8 * i));
    }
    return png;
}

std::vector<std::uint8_t> endsBeforeFirstScan(std::vector<std::uint8_t> bytes)
{
    const std::vector<std::uint8_t> scan { 0xFF, 0xDA };
    bytes.erase(std::search(bytes.begin(), bytes.end(), scan.begin(), scan.end()), bytes.end());
    return bytes;
}

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

TEST(ImageLimitsTest, EachKindHasItsPixelCapAndNoKindTakesTooManyScansOrFrames)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageProblem small;
        ImageProblem photo;
    };
    const Case cases[] = {
        { "a 12-megapixel phone photo", jpegHeaderOnly(4000, 3000), ImageProblem::TooLarge, ImageProblem::None },
        { "a 35-megapixel jpeg", jpegHeaderOnly(7000, 5000), ImageProblem::TooLarge, ImageProblem::None },
        { "a 12-megapixel png", pngHeaderOnly(4000, 3000), ImageProblem::TooLarge, ImageProblem::None },
        { "the 1-bit png of 6300 x 6300", picturebytes::oneBitPng(6300, 6300), ImageProblem::TooLarge,
          ImageProblem::TooLarge },
        { "an icon-sized png", pngHeaderOnly(1000, 1000), ImageProblem::None, ImageProblem::None },
        { "a progressive jpeg of 32 scans", picturebytes::manyScanJpeg(64, 64, 32), ImageProblem::None,
          ImageProblem::None },
        { "a progressive jpeg of 33 scans", picturebytes::manyScanJpeg(64, 64, 33), ImageProblem::NotReadable,
          ImageProblem::NotReadable },
        { "a progressive jpeg of 1,000 empty scans", picturebytes::manyScanJpeg(6000, 6000, 1000),
          ImageProblem::TooLarge, ImageProblem::NotReadable },
        { "the same at 1000 x 1000", picturebytes::manyScanJpeg(1000, 1000, 1000), ImageProblem::NotReadable,
          ImageProblem::NotReadable },
        { "a gif of 500 one-pixel frames", picturebytes::framesGif(500, 1), ImageProblem::None, ImageProblem::None },
        { "a gif of 501 one-pixel frames", picturebytes::framesGif(501, 1), ImageProblem::TooLarge,
          ImageProblem::TooLarge },
        // Each frame is held to the cap, not their sum: a few seconds of a
        // chat animation pass.
        { "a gif of 70 frames of 480 x 480", picturebytes::framesGif(70, 480), ImageProblem::None,
          ImageProblem::None },
        { "a gif of 5 frames over the small cap", picturebytes::framesGif(5, 2100), ImageProblem::TooLarge,
          ImageProblem::None },
        { "a jpeg that ends before its first scan", endsBeforeFirstScan(picturebytes::manyScanJpeg(64, 64, 2)),
          ImageProblem::NotReadable, ImageProblem::NotReadable },
        { "a table segment too short to be one",
          picturebytes::beforeFirstScan(picturebytes::manyScanJpeg(64, 64, 2), { 0xFF, 0xDB, 0, 0 }),
          ImageProblem::NotReadable, ImageProblem::NotReadable },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::header(c.bytes, ImageKind::Small).problem, c.small);
        EXPECT_EQ(Image::header(c.bytes, ImageKind::Photo).problem, c.photo);
    }
}

TEST(ImageLimitsTest, AThousandScanJpegIsRefusedWithinATenthOfASecond)
{
    // 6000 x 6000: within the photo cap, so the scans alone refuse it.
    const auto bytes = picturebytes::manyScanJpeg(6000, 6000, 1000);
    const double start = threadSeconds();
    ImageProblem problem = ImageProblem::None;
    const auto image = Image::decode(bytes, ImageKind::Photo, {}, 1.0, &problem);
    const double spent = threadSeconds() - start;
    EXPECT_TRUE(image->isEmpty());
    EXPECT_EQ(problem, ImageProblem::NotReadable);
    EXPECT_LT(spent, 0.1);
}

TEST(ImageLimitsTest, ManyScanJpegsWithinTheLimitStillDecode)
{
    // The same shape of file is a picture the loader reads: what refuses the
    // longer one is the count alone.
    ImageProblem problem = ImageProblem::NotReadable;
    const auto image = Image::decode(picturebytes::manyScanJpeg(64, 48, 20), ImageKind::Small, {}, 1.0, &problem);
    EXPECT_EQ(problem, ImageProblem::None);
    EXPECT_EQ(image->size(), (Size { 64, 48 }));
}

// A w x h JPEG or PNG, tagged with an Exif orientation when `tag` is not 0.
std::vector<std::uint8_t> picture(bool jpeg, int w, int h, int tag = 0)
{
    const auto image = Image::filled(gfx::Color::red(), { double(w), double(h) });
    auto bytes = jpeg ? image->jpegData(0.9) : image->pngData();
    if (tag) {
        const std::uint8_t exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8,
                                      0, 1, 0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, std::uint8_t(tag), 0, 0, 0, 0, 0, 0, 0,
                                      0 };
        bytes.insert(bytes.begin() + 2, std::begin(exif), std::end(exif));
    }
    return bytes;
}

TEST(ImageLimitsTest, APictureIsKeptAtTheSizeItIsDrawnItsHeaderTellingTheSizeShown)
{
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Size fit;            // pixels
        Size header;         // as shown
        int pixelWidth;      // as stored
        int pixelHeight;
        Size shown;          // at scale 2
    };
    const Case cases[] = {
        { "jpeg scaled while it loads", picture(true, 800, 600), { 200, 300 }, { 800, 600 }, 200, 150, { 100, 75 } },
        { "png scaled after", picture(false, 800, 600), { 200, 300 }, { 800, 600 }, 200, 150, { 100, 75 } },
        { "a smaller picture is not enlarged", picture(false, 40, 30), { 200, 300 }, { 40, 30 }, 40, 30, { 20, 15 } },
        { "no box: its own size", picture(true, 80, 60), {}, { 80, 60 }, 80, 60, { 40, 30 } },
        // Turned a quarter: shown 300 x 400, stored 400 x 300.
        { "a jpeg turned by its tag", picture(true, 400, 300, 6), { 150, 400 }, { 300, 400 }, 200, 150, { 75, 100 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const gfx::ImageHeader header = Image::header(c.bytes, ImageKind::Photo);
        EXPECT_EQ(header.problem, ImageProblem::None);
        EXPECT_EQ(header.size, c.header);
        const auto image = Image::decode(c.bytes, ImageKind::Photo, c.fit, 2.0);
        ASSERT_FALSE(image->isEmpty());
        EXPECT_EQ(image->pixelWidth(), c.pixelWidth);
        EXPECT_EQ(image->pixelHeight(), c.pixelHeight);
        EXPECT_EQ(image->size(), c.shown);
        // Still the picture, not a blank of its size.
        EXPECT_GT(image->pixelAt(image->pixelWidth() / 2, image->pixelHeight() / 2).r(), 0.9);
    }
}

TEST(ImageLimitsTest, LiveBytesCountEachBitmapOnceWhileAnImageHoldsIt)
{
    const std::int64_t before = Image::liveBytes();
    auto image = Image::filled(gfx::Color::red(), { 100, 50 });
    EXPECT_EQ(Image::liveBytes() - before, 100 * 50 * 4);
    auto copy = image->withScale(2.0); // the same pixels
    EXPECT_EQ(Image::liveBytes() - before, 100 * 50 * 4);
    image.reset();
    EXPECT_EQ(Image::liveBytes() - before, 100 * 50 * 4);
    copy.reset();
    EXPECT_EQ(Image::liveBytes(), before);
}

} // namespace
} // namespace imagelimits_test
