// The picture generator against the tree: the program redraws every picture of
// its catalogue into a temporary folder, and each must match the committed
// file, so a drawing changed without `make art` fails here.

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/Image.h"
#include "platform/core/Files.h"
#include "tests/platform/graphics/Pixels.h"
#include "tests/support/TestSupport.h"
#include "tools/art/Catalogue.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

const art::Folders kCommitted { CORVELA_SOURCE_DIR "/resources", CORVELA_SOURCE_DIR "/tests/server/devserver/pictures",
                                CORVELA_SOURCE_DIR "/app/run/seed" };

// Runs the generator with `args`; its exit status, or -1 when it did not run
// or did not exit normally.
int runGenerator(const std::vector<std::string>& args)
{
    std::vector<std::string> all { CORVELA_ART_PROGRAM };
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& arg : all)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

using test::comparePixels;
using test::PixelComparison;

// Equal within the pixel tolerance, and one pixel in a thousand (text edges)
// beyond that.
bool closeEnough(const PixelComparison& c)
{
    return c.sameSize && c.differing * 1000 <= c.total;
}

std::shared_ptr<gfx::Image> solid(const gfx::Color& color, const gfx::Color& spot)
{
    auto context = gfx::DrawingContext::createBitmap({ 50, 40 }, 2);
    context->fillRect({ 0, 0, 50, 40 }, color);
    context->fillRect({ 10, 10, 6, 4 }, spot);
    return context->makeImage();
}

TEST(PixelComparisonTest, SmallShiftsPassAndChangedDrawingsFail)
{
    const auto base = solid(gfx::Color::fromHex(0x4a8ad8), gfx::Color::white());
    EXPECT_TRUE(closeEnough(comparePixels(*base, *base)));
    // A colour a couple of levels off is the same picture.
    EXPECT_TRUE(closeEnough(comparePixels(*base, *solid(gfx::Color::fromHex(0x4c8ad6), gfx::Color::white()))));
    // A changed spot of 12 x 8 pixels in 100 x 80 is a changed drawing.
    const PixelComparison spot
        = comparePixels(*base, *solid(gfx::Color::fromHex(0x4a8ad8), gfx::Color::black()));
    EXPECT_EQ(spot.differing, 96);
    EXPECT_FALSE(closeEnough(spot));
    const auto other = gfx::DrawingContext::createBitmap({ 50, 41 }, 2)->makeImage();
    EXPECT_FALSE(comparePixels(*base, *other).sameSize);
    EXPECT_FALSE(comparePixels(*base, *gfx::Image::empty()).sameSize);
}

TEST(GeneratedPicturesTest, EveryPictureMatchesItsCommittedFile)
{
    test::TempDir out;
    const art::Folders fresh { out.file("bundle"), out.file("devserver"), out.file("seed") };
    ASSERT_EQ(runGenerator({ "--bundle", fresh.bundle, "--devserver", fresh.devServer, "--seed", fresh.seed }), 0);
    const auto& pictures = art::catalogue();
    ASSERT_FALSE(pictures.empty());
    for (const auto& picture : pictures) {
        SCOPED_TRACE(picture.fileName());
        const auto drawn = gfx::Image::fromFile(art::outputPath(picture, fresh));
        const auto committed = gfx::Image::fromFile(art::outputPath(picture, kCommitted));
        ASSERT_FALSE(drawn->isEmpty());
        ASSERT_FALSE(committed->isEmpty()) << "missing or unreadable; run make art";
        EXPECT_EQ(drawn->pixelWidth(), picture.pixelWidth());
        EXPECT_EQ(drawn->pixelHeight(), picture.pixelHeight());
        const PixelComparison c = comparePixels(*drawn, *committed);
        EXPECT_TRUE(closeEnough(c)) << (c.sameSize ? std::to_string(c.differing) + " of " + std::to_string(c.total)
                                                         + " pixels differ"
                                                   : "sizes differ")
                                    << "; run make art";
    }
}

// Every picture file in the two folders comes from the catalogue, so none is
// left behind by a picture that was renamed or dropped.
TEST(GeneratedPicturesTest, CommittedPicturesAreAllInTheCatalogue)
{
    std::set<std::string> expected;
    for (const auto& picture : art::catalogue())
        expected.insert(art::outputPath(picture, kCommitted));
    for (const std::string& root : { kCommitted.bundle, kCommitted.devServer }) {
        ASSERT_TRUE(fs::is_directory(root)) << root;
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            const std::string extension = entry.path().extension().string();
            if (entry.is_regular_file() && (extension == ".png" || extension == ".jpg")) {
                EXPECT_TRUE(expected.contains(entry.path().string())) << entry.path() << " is drawn by nothing";
            }
        }
    }
}

TEST(GeneratedPicturesTest, CatalogueEntriesAreConsistent)
{
    std::set<std::string> files;
    for (const auto& picture : art::catalogue()) {
        const std::string file = picture.fileName();
        SCOPED_TRACE(file);
        EXPECT_TRUE(files.insert(art::outputPath(picture, kCommitted)).second) << "listed twice";
        EXPECT_TRUE(static_cast<bool>(picture.draw));
        EXPECT_FALSE(picture.name.empty());
        EXPECT_EQ(picture.name.find(".."), std::string::npos);
        EXPECT_NE(picture.name.front(), '/');
        EXPECT_EQ(file.ends_with(".jpg"), picture.format == art::Format::JPEG);
        EXPECT_EQ(file.ends_with(".png"), picture.format == art::Format::PNG);
        // Whole pixels, so the picture is exactly its size in points at its scale.
        EXPECT_DOUBLE_EQ(picture.pixelWidth(), picture.size.width * picture.scale);
        EXPECT_DOUBLE_EQ(picture.pixelHeight(), picture.size.height * picture.scale);
        EXPECT_EQ(file.find("@2x.") != std::string::npos,
            picture.naming == art::Naming::Suffixed && picture.scale == 2);
    }
}

TEST(GeneratedPicturesTest, FileNamesCarryTheScaleMark)
{
    art::Picture picture;
    picture.name = "skin2/login_button.png";
    picture.scale = 2;
    picture.naming = art::Naming::Suffixed;
    EXPECT_EQ(picture.fileName(), "skin2/login_button@2x.png");
    picture.name = "skin2/getback_button 2.png";
    EXPECT_EQ(picture.fileName(), "skin2/getback_button 2@2x.png");
    picture.naming = art::Naming::Plain;
    EXPECT_EQ(picture.fileName(), "skin2/getback_button 2.png");
    picture.naming = art::Naming::Suffixed;
    picture.scale = 1;
    EXPECT_EQ(picture.fileName(), "skin2/getback_button 2.png");
    picture.scale = 3;
    picture.name = "a.b/portrait";
    EXPECT_EQ(picture.fileName(), "a.b/portrait@3x");
}

// Named pictures only: the rest of the folder stays untouched, and a name the
// catalogue lacks is an error.
TEST(GeneratedPicturesTest, ProgramDrawsOnlyTheNamedPictures)
{
    test::TempDir out;
    const art::Folders fresh { out.file("bundle"), out.file("devserver"), {} };
    ASSERT_EQ(runGenerator({ "--bundle", fresh.bundle, "--devserver", fresh.devServer, "skin2/title_bar.png" }), 0);
    std::vector<std::string> written;
    for (const auto& entry : fs::recursive_directory_iterator(out.path()))
        if (entry.is_regular_file())
            written.push_back(fs::relative(entry.path(), out.path()).string());
    EXPECT_EQ(written, std::vector<std::string> { "bundle/skin2/title_bar.png" });
    const auto bar = gfx::Image::fromFile(out.file("bundle/skin2/title_bar.png"));
    EXPECT_EQ(bar->pixelWidth(), 320);
    EXPECT_EQ(bar->pixelHeight(), 44);

    EXPECT_EQ(runGenerator({ "--bundle", fresh.bundle, "--devserver", fresh.devServer, "skin2/no_such.png" }), 1);
    EXPECT_EQ(runGenerator({ "--bundle", fresh.bundle }), 2);
}

TEST(GeneratedPicturesTest, UnwritableFolderFails)
{
    test::TempDir out;
    // A file where the folder should be.
    ASSERT_TRUE(platform::Files::writeAtomically(out.file("blocked"), "x", 0644));
    EXPECT_EQ(runGenerator({ "--bundle", out.file("blocked"), "--devserver", out.file("dev"), "blueArrow.png" }), 1);
}

} // namespace
