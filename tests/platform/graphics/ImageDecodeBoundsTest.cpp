// What bounds a decode where the decode is done: the decoder's own count of
// a JPEG's scans, the thread's CPU time, and the memory all decodes under
// way reserve together; and the ordinary pictures that must still show.

#include "platform/graphics/Image.h"

#include "platform/graphics/ImageCodec.h"
#include "tests/support/PictureBytes.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <ctime>
#include <latch>
#include <thread>

namespace imagedecodebounds_test {
namespace {

using gfx::Image;
using gfx::ImageKind;
using gfx::ImageProblem;
using gfx::Size;

double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The header walk off for the test's length: what refuses is the decoder.
struct WithoutHeaderWalk {
    WithoutHeaderWalk() { gfx::detail::setJpegHeaderWalk(false); }
    ~WithoutHeaderWalk() { gfx::detail::setJpegHeaderWalk(true); }
};

// Segments the decoder reads past when their length is below 2.
const std::vector<std::uint8_t> kShortSegments[] = {
    {},
    { 0xFF, 0xEF, 0, 0 }, // APP15
    { 0xFF, 0xFE, 0, 0 }, // COM
    { 0xFF, 0xE0, 0, 0 }, // APP0
};

TEST(ImageDecodeBoundsTest, TheDecoderRefusesAJpegOfMoreThan32ScansWithinTheCpuBudgetOfItsKind)
{
    struct Case {
        int scans;
        bool decodes;
    };
    const Case cases[] = { { 32, true }, { 33, false }, { 1000, false }, { 10000, false } };
    // Within both caps, and a pass over it per scan.
    constexpr unsigned kSide = 1024;
    for (const Case& c : cases) {
        const auto plain = picturebytes::manyScanJpeg(kSide, kSide, c.scans);
        for (const auto& segment : kShortSegments) {
            const auto bytes = picturebytes::beforeFirstScan(plain, segment);
            // The walk, on, refuses them too: it reads a short segment as the decoder does.
            EXPECT_EQ(Image::header(bytes, ImageKind::Photo).problem,
                      c.decodes ? ImageProblem::None : ImageProblem::NotReadable)
                << c.scans << " scans, segment of " << segment.size() << " bytes";
            WithoutHeaderWalk walkOff;
            for (const ImageKind kind : { ImageKind::Small, ImageKind::Photo }) {
                for (const Size fit : { Size {}, Size { 240, 240 } }) {
                    SCOPED_TRACE(testing::Message() << c.scans << " scans, segment " << segment.size()
                                                    << " bytes, kind " << int(kind) << ", fit " << fit.width);
                    ImageProblem problem = ImageProblem::None;
                    const double start = threadSeconds();
                    const auto image = Image::decode(bytes, kind, fit, 1.0, &problem);
                    const double spent = threadSeconds() - start;
                    EXPECT_EQ(problem, c.decodes ? ImageProblem::None : ImageProblem::NotReadable);
                    EXPECT_EQ(image->isEmpty(), !c.decodes);
                    EXPECT_LT(spent, Image::decodeSeconds(kind));
                }
            }
        }
    }
}

TEST(ImageDecodeBoundsTest, ADecodePastItsCpuBudgetIsNotReadable)
{
    // A JPEG and a PNG that decode within a generous budget and not within
    // a millisecond of CPU time.
    const auto jpeg = picturebytes::manyScanJpeg(2000, 2000, 32);
    const auto png = Image::filled(gfx::Color::red(), { 2000, 2000 })->pngData();
    for (const auto* bytes : { &jpeg, &png }) {
        const auto budget = [&](double seconds) {
            return gfx::detail::decodeImage(*bytes, Image::kMaxPixels, 0, 0, seconds);
        };
        gfx::detail::Decoded within = budget(60);
        EXPECT_EQ(within.problem, ImageProblem::None);
        if (within.surface)
            cairo_surface_destroy(within.surface);
        gfx::detail::Decoded past = budget(0.001);
        EXPECT_EQ(past.problem, ImageProblem::NotReadable);
        EXPECT_EQ(past.surface, nullptr);
        if (past.surface)
            cairo_surface_destroy(past.surface);
    }
}

// Made once for the binary: a few of them take a second to write.
struct StillShown {
    const char* name;
    std::vector<std::uint8_t> bytes;
    Size shown; // pixels, upright
    bool redLeft; // red left half, blue right; else plain grey halves
};

const std::vector<StillShown>& stillShown()
{
    static const std::vector<StillShown> pictures = [] {
        using picturebytes::JpegColor;
        using picturebytes::photoJpeg;
        std::vector<StillShown> out;
        out.push_back({ "a 12 MP baseline phone photo", photoJpeg(4000, 3000, false), { 4000, 3000 }, true });
        out.push_back({ "a 12 MP progressive phone photo", photoJpeg(4000, 3000, true), { 4000, 3000 }, true });
        // Exif orientation 8: stored 400 x 300, shown 300 x 400, its left
        // half now at the bottom.
        auto turned = photoJpeg(400, 300, false);
        const std::vector<std::uint8_t> exif { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0,
                                               0,    0,    8,    0,    1,   0x01, 0x12, 0, 3, 0, 0, 0, 1, 0,   8,
                                               0,    0,    0,    0,    0,   0,   0,   0 };
        turned.insert(turned.begin() + 2, exif.begin(), exif.end());
        out.push_back({ "an Exif-turned photo", turned, { 300, 400 }, true });
        out.push_back({ "a grey jpeg", photoJpeg(640, 480, false, JpegColor::Grey), { 640, 480 }, false });
        out.push_back({ "a cmyk jpeg", photoJpeg(640, 480, false, JpegColor::Cmyk), { 640, 480 }, true });
        out.push_back({ "a ycck jpeg", photoJpeg(640, 480, true, JpegColor::Ycck), { 640, 480 }, true });
        out.push_back({ "a 480 x 480 gif of 70 frames", picturebytes::framesGif(70, 480), { 480, 480 }, false });
        out.push_back({ "a 480 x 480 gif of 300 frames", picturebytes::framesGif(300, 480), { 480, 480 }, false });
        out.push_back({ "a 4000 x 4000 png", Image::filled(gfx::Color::red(), { 4000, 4000 })->pngData(),
                        { 4000, 4000 }, false });
        return out;
    }();
    return pictures;
}

TEST(ImageDecodeBoundsTest, OrdinaryPhotosGreyAndCmykJpegsChatGifsAndLargePngsStillShow)
{
    for (const StillShown& picture : stillShown()) {
        for (const Size fit : { Size {}, Size { 480, 480 } }) {
            SCOPED_TRACE(testing::Message() << picture.name << ", fit " << fit.width);
            ImageProblem problem = ImageProblem::NotReadable;
            Size natural;
            const auto image = Image::decode(picture.bytes, ImageKind::Photo, fit, 1.0, &problem, &natural);
            ASSERT_EQ(problem, ImageProblem::None);
            EXPECT_EQ(natural, picture.shown);
            const double factor = fit.isEmpty() ? 1.0
                                                : std::min({ 1.0, fit.width / picture.shown.width,
                                                             fit.height / picture.shown.height });
            EXPECT_NEAR(image->size().width, picture.shown.width * factor, 1);
            EXPECT_NEAR(image->size().height, picture.shown.height * factor, 1);
            if (!picture.redLeft)
                continue;
            // Upright, the red half is where it was drawn: on the left, or at
            // the bottom once turned a quarter anticlockwise.
            const bool turned = picture.shown.width < picture.shown.height;
            const auto upright = turned ? image->upright() : image;
            const int w = upright->pixelWidth(), h = upright->pixelHeight();
            const gfx::Color red = turned ? upright->pixelAt(w / 2, h * 3 / 4) : upright->pixelAt(w / 4, h / 2);
            const gfx::Color blue = turned ? upright->pixelAt(w / 2, h / 4) : upright->pixelAt(w * 3 / 4, h / 2);
            EXPECT_GT(red.r(), 0.7);
            EXPECT_LT(red.b(), 0.3);
            EXPECT_GT(blue.b(), 0.7);
            EXPECT_LT(blue.r(), 0.3);
        }
    }
}

TEST(ImageDecodeBoundsTest, FourLargeJpegDecodesAtOnceStayWithinTheDecodeBudget)
{
    // Progressive: the decoder holds the whole picture's coefficients at full
    // resolution (72 MB for this grey one), however small the output.
    const auto bytes = picturebytes::manyScanJpeg(6000, 6000, 10);
    gfx::detail::resetDecodeReservationHighWater();
    constexpr int kDecodes = 4;
    std::latch start(kDecodes);
    ImageProblem problems[kDecodes] {};
    std::vector<std::thread> threads;
    for (int i = 0; i < kDecodes; ++i) {
        threads.emplace_back([&, i] {
            start.arrive_and_wait();
            // As the team-message intake makes them: its thumbnail, fitted.
            const auto image = Image::decode(bytes, ImageKind::Photo, { 100, 100 }, 1.0, &problems[i]);
            (void)image;
        });
    }
    for (auto& thread : threads)
        thread.join();
    for (const ImageProblem problem : problems)
        EXPECT_EQ(problem, ImageProblem::None);
    EXPECT_GT(gfx::detail::decodeReservationHighWater(), 72'000'000);
    EXPECT_LE(gfx::detail::decodeReservationHighWater(), gfx::detail::kDecodeBudgetBytes);
}

TEST(ImageDecodeBoundsTest, AJpegDecodeNeedingMoreThanTheWholeBudgetIsRefusedAtOnce)
{
    // 7000 x 5000 within the photo cap, but a full-size progressive decode
    // needs its 140 MB bitmap and 70 MB of coefficients.
    const auto bytes = picturebytes::manyScanJpeg(7000, 5000, 2);
    ImageProblem problem = ImageProblem::None;
    const double start = threadSeconds();
    EXPECT_TRUE(Image::decode(bytes, ImageKind::Photo, {}, 1.0, &problem)->isEmpty());
    EXPECT_EQ(problem, ImageProblem::TooLarge);
    EXPECT_LT(threadSeconds() - start, 0.5);
    // Fitted, the same file decodes.
    EXPECT_FALSE(Image::decode(bytes, ImageKind::Photo, { 700, 500 }, 1.0, &problem)->isEmpty());
    EXPECT_EQ(problem, ImageProblem::None);
}

} // namespace
} // namespace imagedecodebounds_test
