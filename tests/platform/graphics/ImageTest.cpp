#include "platform/graphics/Image.h"

#include "platform/core/DeviceRoot.h"
#include "platform/graphics/DrawingContext.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>

namespace {

using gfx::Color;
using gfx::Image;
using gfx::ImageOrientation;
using gfx::Rect;
using gfx::Size;

void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

// A w x h picture, blue, with its top-left pixel red: shows any turn or mirror.
std::shared_ptr<Image> markedImage(int w, int h)
{
    auto context = gfx::DrawingContext::createBitmap({ double(w), double(h) });
    context->fillRect({ 0, 0, double(w), double(h) }, Color::blue());
    context->fillRect({ 0, 0, 1, 1 }, Color::red());
    return context->makeImage();
}

std::shared_ptr<Image> drawnInto(const Image& image, Size canvas, const Rect& rect)
{
    auto context = gfx::DrawingContext::createBitmap(canvas);
    image.draw(*context, rect);
    return context->makeImage();
}

TEST(ImageTest, MissingOrBrokenImagesAreEmptyAndDrawNothing)
{
    test::TempDir dir;
    writeBytes(dir.file("garbage.png"), { 'n', 'o', 't', ' ', 'p', 'n', 'g' });
    platform::DeviceRoot::setBundleDirectory(dir.path());
    const std::shared_ptr<Image> images[] = {
        Image::fromFile(dir.file("missing.png")),
        Image::fromFile(dir.file("garbage.png")),
        Image::fromData({}),
        Image::named("missing.png"),
        Image::named("../garbage.png"),
        Image::named("/etc/passwd"),
        Image::fromFile(dir.path()),
    };
    for (const auto& image : images) {
        ASSERT_NE(image, nullptr);
        EXPECT_TRUE(image->isEmpty());
        EXPECT_EQ(image->size(), (Size { 0, 0 }));
        EXPECT_TRUE(image->stretchable(5, 5)->isEmpty());
        EXPECT_TRUE(image->scaledTo({ 10, 10 })->isEmpty());
        EXPECT_TRUE(image->pngData().empty());
        auto canvas = drawnInto(*image, { 20, 20 }, { 0, 0, 20, 20 });
        EXPECT_TRUE(test::inkBounds(*canvas).isEmpty());
    }
}

TEST(ImageTest, PngAndJpegRoundTrip)
{
    auto original = Image::filled(Color::fromRGB255(200, 40, 40), { 30, 20 });
    auto png = Image::fromData(original->pngData());
    ASSERT_FALSE(png->isEmpty());
    EXPECT_EQ(png->size(), (Size { 30, 20 }));
    EXPECT_TRUE(test::near(png->pixelAt(5, 5), Color::fromRGB255(200, 40, 40), 0.005));

    auto jpeg = Image::fromData(original->jpegData(0.9));
    ASSERT_FALSE(jpeg->isEmpty());
    EXPECT_EQ(jpeg->size(), (Size { 30, 20 }));
    EXPECT_TRUE(test::near(jpeg->pixelAt(15, 10), Color::fromRGB255(200, 40, 40), 0.05));
}

std::vector<std::uint8_t> bytesOf(std::string_view text)
{
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

// 1 x 1, its one pixel red (index 0 of a two-colour table).
const std::string_view kRedGif("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                               "\x21\xf9\x04\x00\x00\x00\x00\x00"
                               "\x2c\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00\x3b",
                               43);

// 1 x 1, 24 bits, its one pixel red.
const std::string_view kRedBmp("BM\x3a\x00\x00\x00\x00\x00\x00\x00\x36\x00\x00\x00"
                               "\x28\x00\x00\x00\x01\x00\x00\x00\x01\x00\x00\x00\x01\x00\x18\x00"
                               "\x00\x00\x00\x00\x04\x00\x00\x00\x13\x0b\x00\x00\x13\x0b\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\xff\x00",
                               58);

// 1 x 1, 32 bits, its one pixel red and opaque.
const std::string_view kRedIco("\x00\x00\x01\x00\x01\x00"
                               "\x01\x01\x00\x00\x01\x00\x20\x00\x30\x00\x00\x00\x16\x00\x00\x00"
                               "\x28\x00\x00\x00\x01\x00\x00\x00\x02\x00\x00\x00\x01\x00\x20\x00"
                               "\x00\x00\x00\x00\x08\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\x00\x00\x00\x00\x00\x00"
                               "\x00\x00\xff\xff"
                               "\x00\x00\x00\x00",
                               70);

TEST(ImageTest, OnlyPngJpegAndGifAreDecoded)
{
    auto red = Image::filled(Color::red(), { 4, 3 });
    const std::vector<std::uint8_t> png = red->pngData();
    const std::vector<std::uint8_t> jpeg = red->jpegData(0.9);
    std::vector<std::uint8_t> pngThenGarbage(png.begin(), png.begin() + 16);
    pngThenGarbage.resize(200, 0x5a);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        Size size; // zero: refused
    };
    const Case cases[] = {
        { "png", png, { 4, 3 } },
        { "jpeg", jpeg, { 4, 3 } },
        { "gif", bytesOf(kRedGif), { 1, 1 } },
        { "bmp", bytesOf(kRedBmp), { 0, 0 } },
        { "ico", bytesOf(kRedIco), { 0, 0 } },
        { "svg", bytesOf("<?xml version=\"1.0\"?><svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\">"
                         "<rect width=\"4\" height=\"3\" fill=\"red\"/></svg>"),
          { 0, 0 } },
        { "svg without a prolog", bytesOf("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"4\" height=\"3\"/>"), { 0, 0 } },
        { "png signature, then garbage", pngThenGarbage, { 0, 0 } },
        { "garbage", bytesOf("certainly not a picture"), { 0, 0 } },
        { "signature only", bytesOf("GIF89a"), { 0, 0 } },
        { "empty", {}, { 0, 0 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto image = Image::fromData(c.bytes);
        EXPECT_EQ(image->size(), c.size);
        EXPECT_EQ(image->isEmpty(), c.size.width == 0);
        if (!image->isEmpty()) {
            EXPECT_TRUE(test::near(image->pixelAt(0, 0), Color::red(), 0.05));
        }
    }
}

TEST(ImageTest, LowerJpegQualityMakesFewerBytes)
{
    // Fine detail, which a low quality throws away.
    auto context = gfx::DrawingContext::createBitmap({ 64, 64 });
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            context->fillRect({ double(x), double(y), 1, 1 }, Color::fromWhite(((x * 7 + y * 13) % 17) / 16.0));
    auto image = context->makeImage();
    auto high = image->jpegData(0.95);
    auto low = image->jpegData(0.2);
    ASSERT_FALSE(low.empty());
    EXPECT_LT(low.size(), high.size());
}

TEST(ImageTest, ReadsFilesAndPrefersTheDoubleScaleBundleImage)
{
    test::TempDir dir;
    platform::DeviceRoot::setBundleDirectory(dir.path());
    writeBytes(dir.file("skin2/plain.png"), Image::filled(Color::green(), { 12, 8 })->pngData());
    writeBytes(dir.file("skin2/sharp.png"), Image::filled(Color::green(), { 10, 10 })->pngData());
    writeBytes(dir.file("skin2/sharp@2x.png"), Image::filled(Color::green(), { 20, 20 })->pngData());

    auto plain = Image::named("skin2/plain.png");
    EXPECT_EQ(plain->size(), (Size { 12, 8 }));
    EXPECT_EQ(plain->scale(), 1.0);
    EXPECT_EQ(Image::fromFile(dir.file("skin2/plain.png"))->size(), (Size { 12, 8 }));

    auto sharp = Image::named("skin2/sharp.png");
    EXPECT_EQ(sharp->size(), (Size { 10, 10 }));
    EXPECT_EQ(sharp->scale(), 2.0);
    EXPECT_EQ(sharp->pixelWidth(), 20);
}

TEST(ImageTest, JpegOrientationTagIsReadAndUprightTurnsThePicture)
{
    auto jpeg = markedImage(4, 2)->jpegData(1.0);
    // An Exif block saying "turn 90 degrees clockwise to view" (tag 6).
    const std::uint8_t exif[] = { 0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'M', 'M', 0, 42, 0, 0, 0, 8, 0, 1,
        0x01, 0x12, 0, 3, 0, 0, 0, 1, 0, 6, 0, 0, 0, 0, 0, 0, 0, 0 };
    std::vector<std::uint8_t> tagged(jpeg.begin(), jpeg.begin() + 2);
    tagged.insert(tagged.end(), std::begin(exif), std::end(exif));
    tagged.insert(tagged.end(), jpeg.begin() + 2, jpeg.end());

    auto image = Image::fromData(tagged);
    ASSERT_FALSE(image->isEmpty());
    EXPECT_EQ(image->orientation(), ImageOrientation::Right);
    EXPECT_EQ(image->size(), (Size { 2, 4 }));
    auto upright = image->upright();
    EXPECT_EQ(upright->orientation(), ImageOrientation::Up);
    EXPECT_EQ(upright->pixelWidth(), 2);
    EXPECT_EQ(upright->pixelHeight(), 4);
}

TEST(ImageTest, UprightMovesTheTopLeftPixelWhereEachOrientationSays)
{
    // Stored 3 x 2; where its top-left pixel lands once upright.
    const struct {
        ImageOrientation orientation;
        int x, y;
    } cases[] = {
        { ImageOrientation::Up, 0, 0 },
        { ImageOrientation::UpMirrored, 2, 0 },
        { ImageOrientation::Down, 2, 1 },
        { ImageOrientation::DownMirrored, 0, 1 },
        { ImageOrientation::Right, 1, 0 },
        { ImageOrientation::Left, 0, 2 },
        { ImageOrientation::LeftMirrored, 0, 0 },
        { ImageOrientation::RightMirrored, 1, 2 },
    };
    auto stored = markedImage(3, 2);
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.orientation));
        auto upright = stored->withOrientation(c.orientation)->upright();
        Size expected
            = (c.orientation == ImageOrientation::Up || c.orientation == ImageOrientation::UpMirrored
                  || c.orientation == ImageOrientation::Down || c.orientation == ImageOrientation::DownMirrored)
            ? Size { 3, 2 }
            : Size { 2, 3 };
        ASSERT_EQ(upright->size(), expected);
        for (int y = 0; y < upright->pixelHeight(); ++y)
            for (int x = 0; x < upright->pixelWidth(); ++x)
                EXPECT_TRUE(test::near(upright->pixelAt(x, y), x == c.x && y == c.y ? Color::red() : Color::blue()))
                    << x << "," << y;
    }
}

TEST(ImageTest, StretchingKeepsTheCaps)
{
    // 9 x 9: a red frame 3 pixels wide around a blue middle.
    auto context = gfx::DrawingContext::createBitmap({ 9, 9 });
    context->fillRect({ 0, 0, 9, 9 }, Color::red());
    context->fillRect({ 3, 3, 3, 3 }, Color::blue());
    auto framed = context->makeImage();

    auto resizable = framed->resizable({ 3, 3, 3, 3 });
    auto stretched = drawnInto(*resizable, { 30, 30 }, { 0, 0, 30, 30 });
    EXPECT_TRUE(test::near(stretched->pixelAt(1, 15), Color::red()));
    EXPECT_TRUE(test::near(stretched->pixelAt(5, 15), Color::blue()));
    EXPECT_TRUE(test::near(stretched->pixelAt(15, 15), Color::blue()));
    EXPECT_TRUE(test::near(stretched->pixelAt(28, 15), Color::red()));
    EXPECT_TRUE(test::near(stretched->pixelAt(15, 28), Color::red()));
    // Plain scaling widens the frame instead.
    auto scaled = drawnInto(*framed, { 30, 30 }, { 0, 0, 30, 30 });
    EXPECT_TRUE(test::near(scaled->pixelAt(5, 15), Color::red()));

    auto capped = framed->stretchable(3, 4);
    EXPECT_EQ(capped->leftCapWidth(), 3);
    EXPECT_EQ(capped->topCapHeight(), 4);
    EXPECT_EQ(capped->capInsets(), (gfx::EdgeInsets { 4, 3, 4, 5 }));
    EXPECT_EQ(capped->size(), framed->size());
    EXPECT_EQ(framed->stretchable(0, 0)->capInsets(), gfx::EdgeInsets {});
}

TEST(ImageTest, RedrawsScaleClipAndGrey)
{
    auto red = Image::filled(Color::red(), { 40, 40 });

    auto thumb = red->scaledTo({ 10, 5 });
    EXPECT_EQ(thumb->size(), (Size { 10, 5 }));
    EXPECT_TRUE(test::near(thumb->pixelAt(5, 2), Color::red()));
    auto sharp = red->scaledTo({ 10, 5 }, 2.0);
    EXPECT_EQ(sharp->size(), (Size { 10, 5 }));
    EXPECT_EQ(sharp->pixelWidth(), 20);

    auto half = red->withScale(2.0);
    EXPECT_EQ(half->size(), (Size { 20, 20 }));

    auto rounded = red->roundedClip(10);
    EXPECT_EQ(rounded->size(), red->size());
    EXPECT_EQ(rounded->pixelAt(0, 0).a(), 0);
    EXPECT_EQ(rounded->pixelAt(39, 39).a(), 0);
    EXPECT_TRUE(test::near(rounded->pixelAt(20, 20), Color::red()));
    EXPECT_TRUE(test::near(rounded->pixelAt(20, 0), Color::red()));

    auto grey = red->grayscale();
    EXPECT_TRUE(test::near(grey->pixelAt(3, 3), Color::fromRGB255(77, 77, 77), 0.005));
    auto faintGrey = Image::filled(Color::green().withAlpha(0.5), { 2, 2 })->grayscale();
    EXPECT_NEAR(faintGrey->pixelAt(0, 0).a(), 0.5, 0.01);
    EXPECT_NEAR(faintGrey->pixelAt(0, 0).r(), 0.59, 0.02);
}

TEST(ImageTest, WritesPngFiles)
{
    test::TempDir dir;
    auto image = Image::filled(Color::blue(), { 7, 3 });
    ASSERT_TRUE(image->writePNG(dir.file("out.png")));
    EXPECT_EQ(Image::fromFile(dir.file("out.png"))->size(), (Size { 7, 3 }));
    EXPECT_FALSE(Image::empty()->writePNG(dir.file("empty.png")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("empty.png")));
    EXPECT_FALSE(image->writePNG(dir.file("no/such/folder/out.png")));

    // A second picture replaces the first whole, readable by all, with no
    // temporary file left beside it.
    ASSERT_TRUE(Image::filled(Color::red(), { 5, 9 })->writePNG(dir.file("out.png")));
    EXPECT_EQ(Image::fromFile(dir.file("out.png"))->size(), (Size { 5, 9 }));
    EXPECT_EQ(std::filesystem::status(dir.file("out.png")).permissions() & std::filesystem::perms::all,
              std::filesystem::perms(0644));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        names.push_back(entry.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string> { "out.png" });
}

std::uint32_t crc(const std::vector<std::uint8_t>& bytes, std::size_t from)
{
    return crc32(0, bytes.data() + from, bytes.size() - from);
}

void appendChunk(std::vector<std::uint8_t>& png, const char* type, const std::vector<std::uint8_t>& data)
{
    auto be32 = [&](std::uint32_t v) {
        for (int s = 24; s >= 0; s -= 8)
            png.push_back((v >> s) & 0xff);
    };
    be32(data.size());
    std::size_t start = png.size();
    png.insert(png.end(), type, type + 4);
    png.insert(png.end(), data.begin(), data.end());
    be32(crc(png, start));
}

// A valid grey PNG of 7000 x 6000 (42 megapixels) that compresses to little.
std::vector<std::uint8_t> hugePng()
{
    const std::uint32_t w = 7000, h = 6000;
    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<std::uint8_t> header { 0, 0, 0x1b, 0x58, 0, 0, 0x17, 0x70, 8, 0, 0, 0, 0 };
    appendChunk(png, "IHDR", header);
    std::vector<std::uint8_t> raw(std::size_t(h) * (w + 1), 0);
    uLongf size = compressBound(raw.size());
    std::vector<std::uint8_t> packed(size);
    compress(packed.data(), &size, raw.data(), raw.size());
    packed.resize(size);
    appendChunk(png, "IDAT", packed);
    appendChunk(png, "IEND", {});
    return png;
}

// The red GIF on its 1 x 1 screen, its one frame claiming `side` x `side`
// pixels; `stray` puts a byte that starts no block before the frame.
std::vector<std::uint8_t> gifWithFrameOf(std::uint16_t side, bool stray)
{
    std::vector<std::uint8_t> gif = bytesOf(kRedGif);
    constexpr std::size_t kFrame = 27;
    for (std::size_t at : { kFrame + 5, kFrame + 7 }) {
        gif[at] = side & 0xff;
        gif[at + 1] = side >> 8;
    }
    if (stray)
        gif.insert(gif.begin() + kFrame, 0x00);
    return gif;
}

TEST(ImageTest, RefusesImagesOfTooManyPixels)
{
    const std::pair<const char*, std::vector<std::uint8_t>> cases[] = {
        { "png", hugePng() },
        { "gif frame larger than its screen", gifWithFrameOf(8000, false) },
        { "the same after a stray byte", gifWithFrameOf(8000, true) },
    };
    for (const auto& [name, bytes] : cases)
        EXPECT_TRUE(Image::fromData(bytes)->isEmpty()) << name;
    // A frame within the cap still reads.
    EXPECT_FALSE(Image::fromData(gifWithFrameOf(1, true))->isEmpty());
}

// A PNG signature and IHDR naming `w` x `h`, 1-bit grey, and nothing after.
std::vector<std::uint8_t> pngHeaderOnly(std::uint32_t w, std::uint32_t h)
{
    std::vector<std::uint8_t> png { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n' };
    std::vector<std::uint8_t> header;
    for (std::uint32_t v : { w, h })
        for (int s = 24; s >= 0; s -= 8)
            header.push_back((v >> s) & 0xff);
    header.insert(header.end(), { 1, 0, 0, 0, 0 });
    appendChunk(png, "IHDR", header);
    return png;
}

// A JPEG start, an APP0 segment, and a baseline frame header naming `w` x
// `h` with one component, and nothing after.
std::vector<std::uint8_t> jpegHeaderOnly(std::uint16_t w, std::uint16_t h)
{
    std::vector<std::uint8_t> jpeg { 0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I', 'F', 0, 1, 1, 0, 0, 1, 0, 1, 0, 0 };
    jpeg.insert(jpeg.end(), { 0xFF, 0xC0, 0, 11, 8, std::uint8_t(h >> 8), std::uint8_t(h & 0xff),
                              std::uint8_t(w >> 8), std::uint8_t(w & 0xff), 1, 1, 0x11, 0 });
    return jpeg;
}

TEST(ImageTest, TheHeaderAloneTellsAPictureTooLargeOrUnreadable)
{
    using gfx::ImageProblem;
    std::vector<std::uint8_t> bigScreenGif = bytesOf(kRedGif);
    bigScreenGif[6] = bigScreenGif[7] = bigScreenGif[8] = bigScreenGif[9] = 0xff;
    std::vector<std::uint8_t> progressive = jpegHeaderOnly(9000, 9000);
    progressive[21] = 0xC2;
    std::vector<std::uint8_t> scanFirst = jpegHeaderOnly(10, 10);
    scanFirst[21] = 0xDA;
    const std::vector<std::uint8_t> smallPng = Image::filled(Color::red(), { 3, 2 })->pngData();
    const std::vector<std::uint8_t> smallJpeg = Image::filled(Color::red(), { 3, 2 })->jpegData(0.9);
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        ImageProblem header;
        ImageProblem decoded;
    };
    const Case cases[] = {
        { "png of 60000 x 60000", pngHeaderOnly(60000, 60000), ImageProblem::TooLarge, ImageProblem::TooLarge },
        { "png one pixel over the cap", pngHeaderOnly(40'000'001, 1), ImageProblem::TooLarge, ImageProblem::TooLarge },
        { "png whose sizes overflow their product", pngHeaderOnly(0xFFD8FFFFu, 0xD0FFE000u), ImageProblem::TooLarge,
          ImageProblem::TooLarge },
        { "jpeg of 10000 x 10000", jpegHeaderOnly(10000, 10000), ImageProblem::TooLarge, ImageProblem::TooLarge },
        { "progressive jpeg of 9000 x 9000", progressive, ImageProblem::TooLarge, ImageProblem::TooLarge },
        { "gif screen of 65535 x 65535", bigScreenGif, ImageProblem::TooLarge, ImageProblem::TooLarge },
        { "png of 0 x 10", pngHeaderOnly(0, 10), ImageProblem::NotReadable, ImageProblem::NotReadable },
        { "png cut inside its header", std::vector<std::uint8_t>(smallPng.begin(), smallPng.begin() + 20),
          ImageProblem::NotReadable, ImageProblem::NotReadable },
        { "jpeg scan before any frame", scanFirst, ImageProblem::NotReadable, ImageProblem::NotReadable },
        { "jpeg of no segment", { 0xFF, 0xD8, 0xFF }, ImageProblem::NotReadable, ImageProblem::NotReadable },
        { "text", bytesOf("not a picture"), ImageProblem::NotReadable, ImageProblem::NotReadable },
        // Within the cap the header passes; the missing pixels fail the decode.
        { "png of 100 x 100 without rows", pngHeaderOnly(100, 100), ImageProblem::None, ImageProblem::NotReadable },
        { "small png", smallPng, ImageProblem::None, ImageProblem::None },
        { "small jpeg", smallJpeg, ImageProblem::None, ImageProblem::None },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Image::checkHeader(c.bytes), c.header);
        ImageProblem problem = ImageProblem::None;
        const auto image = Image::fromData(c.bytes, &problem);
        EXPECT_EQ(problem, c.decoded);
        EXPECT_EQ(image->isEmpty(), c.decoded != ImageProblem::None);
    }
}

TEST(ImageTest, AFileThatIsMissingIsNotReadable)
{
    test::TempDir dir;
    gfx::ImageProblem problem = gfx::ImageProblem::None;
    EXPECT_TRUE(Image::fromFile(dir.file("missing.png"), &problem)->isEmpty());
    EXPECT_EQ(problem, gfx::ImageProblem::NotReadable);
}

} // namespace
