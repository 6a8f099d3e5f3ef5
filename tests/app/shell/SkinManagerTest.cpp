/*
 * Checks the picture cache behind the skins, and the stored name and title of the current skin.
 * Each test points the bundle at a temporary folder, writes small PNG files into its skin folder
 * and asks for them by name or by full path. The cache is shared by the whole process, so it is
 * reset before and after each test. A sweep on the main run loop drops pictures that nobody
 * outside the cache holds, and the tests drive it by hand with poll() and advance().
 */
#include "app/shell/SkinManager.h"

#include "app/shell/ConsoleBuffer.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

namespace {

// What a missing picture is answered with: never null, and empty.
bool emptyPicture(const std::shared_ptr<gfx::Image>& picture)
{
    // The pointer is tested first, so a null answer fails the expectation instead of crashing the
    // test.
    return picture && picture->isEmpty();
}

class SkinManagerTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::DeviceRoot::setBundleDirectory(bundle.path());
        // The skin folder has to exist before a test calls writeSkin(), which writes straight into
        // it.
        std::filesystem::create_directories(bundle.file(SkinManager::kSkinFolder));
        SkinManager::resetCache();
        ConsoleBuffer::shareSingleton().clearConsole();
    }

    void TearDown() override { SkinManager::resetCache(); }

    std::string skinPath(const std::string& name) const
    {
        return bundle.file(std::string(SkinManager::kSkinFolder) + "/" + name);
    }

    // A failed write is recorded as a fatal failure, but ASSERT_TRUE returns from this helper
    // only, and the calling test goes on.
    void writeSkin(const std::string& name, const gfx::Color& color)
    {
        ASSERT_TRUE(gfx::Image::filled(color, { 4, 4 })->writePNG(skinPath(name)));
    }

    // Looks at one inner pixel, with some room for rounding in the colour values.
    static bool isRed(const gfx::Image& image) { return image.pixelAt(1, 1).r() > 0.9 && image.pixelAt(1, 1).b() < 0.1; }

    static platform::RunLoop& loop() { return platform::RunLoop::main(); }
    static const std::string& console() { return ConsoleBuffer::shareSingleton().text(); }

    test::TempDir bundle;
};

TEST_F(SkinManagerTest, TwoRequestsShareOneImageAndOneSweepDropsItOnceNoScreenHoldsIt)
{
    writeSkin("title_bar.png", gfx::Color::red());

    auto first = SkinManager::getImageWithName("title_bar.png");
    auto second = SkinManager::getImageWithName("title_bar.png");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), second.get());
    EXPECT_TRUE(isRed(*first));

    // The sweep's first firing is due at once; a held image stays.
    loop().poll();
    EXPECT_EQ(SkinManager::cachedImageCount(), 1u);
    // Moves on to the next firing. Both pointers still hold the picture, so the count stays at 1.
    loop().advance(SkinManager::kSweepInterval);
    EXPECT_EQ(SkinManager::cachedImageCount(), 1u);

    first.reset();
    second.reset();
    // Letting go of a picture removes nothing by itself. The entry goes only when the next sweep
    // finds that the cache is its last owner.
    EXPECT_EQ(SkinManager::cachedImageCount(), 1u);
    loop().advance(SkinManager::kSweepInterval);
    EXPECT_EQ(SkinManager::cachedImageCount(), 0u);

    // The next request reads the file again.
    writeSkin("title_bar.png", gfx::Color::blue());
    auto again = SkinManager::getImageWithName("title_bar.png");
    ASSERT_NE(again, nullptr);
    // The file was rewritten in blue, so a red pixel here would mean that the old picture had come
    // back.
    EXPECT_FALSE(isRed(*again));
}

TEST_F(SkinManagerTest, AFullPathIsCachedUnderThatPath)
{
    test::TempDir pictures;
    const std::string path = pictures.file("photo.png");
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), { 4, 4 })->writePNG(path));

    auto first = SkinManager::getImageWithCustomPathName(path);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first.get(), SkinManager::getImageWithCustomPathName(path).get());
    // Not a skin image of the same name.
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithName("photo.png")));
    // Only the picture read by its full path counts; the failed lookup by name added no entry.
    EXPECT_EQ(SkinManager::cachedImageCount(), 1u);
}

TEST_F(SkinManagerTest, AMissingImageIsLoggedNotCachedAndReadOnALaterRequest)
{
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithName("header_bg.png")));
    // The warning carries the name just as it was asked for. A request by full path logs the full
    // path, as checked further down.
    EXPECT_NE(console().find("warning ======= image load failed!!\nheader_bg.png\n"), std::string::npos) << console();
    EXPECT_EQ(SkinManager::cachedImageCount(), 0u);

    writeSkin("header_bg.png", gfx::Color::red());
    // The earlier miss left nothing in the cache, so this request goes to the disk again and finds
    // the new file.
    auto image = SkinManager::getImageWithName("header_bg.png");
    ASSERT_NE(image, nullptr);
    EXPECT_TRUE(isRed(*image));

    test::TempDir pictures;
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithCustomPathName(pictures.file("none.jpg"))));
    EXPECT_NE(console().find("image load failed!!\n" + pictures.file("none.jpg")), std::string::npos);
}

TEST_F(SkinManagerTest, NoNameAnswersTheEmptyPictureAndLogsNothing)
{
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithName("")));
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithCustomPathName("")));
    EXPECT_TRUE(console().empty());
}

TEST_F(SkinManagerTest, AMissingPictureGoesThroughTheDrawingCallsAndDrawsNothing)
{
    const auto missing = SkinManager::getImageWithName("publicNumber_box_title.png");
    ASSERT_TRUE(emptyPicture(missing));
    EXPECT_EQ(missing->pixelWidth(), 0);
    EXPECT_EQ(missing->size().width, 0);
    // Deriving a picture from an empty one gives another empty one, not null, so screens can chain
    // these calls without a check.
    EXPECT_TRUE(emptyPicture(missing->stretchable(15, 0)));
    EXPECT_TRUE(emptyPicture(missing->withScale(2.0)));
}

TEST_F(SkinManagerTest, ANameOutsideTheSkinFolderReadsAsMissing)
{
    // A real picture lies in the bundle folder, above the skin folder, so the empty answers below
    // do not come merely from there being no such file. Climbing by one and by two levels covers a
    // skin folder that is one or two levels deep.
    ASSERT_TRUE(gfx::Image::filled(gfx::Color::red(), { 4, 4 })->writePNG(bundle.file("outside.png")));
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithName("../outside.png")));
    EXPECT_TRUE(emptyPicture(SkinManager::getImageWithName("../../outside.png")));
}

TEST_F(SkinManagerTest, SkinNameAndTitleFallBackToTheDefaultsWhenAbsentOrEmpty)
{
    auto& defaults = platform::UserDefaults::standard();
    // These defaults show only while nothing is stored under either key, so this has to come
    // before the first setSkinTitle().
    EXPECT_EQ(SkinManager::getSkinName(), "skin1");
    EXPECT_EQ(SkinManager::getSkinTitle(), "水滴风格");

    // An empty string that was stored counts the same as no value at all.
    SkinManager::setSkinTitle("", "");
    EXPECT_EQ(SkinManager::getSkinName(), "skin1");
    EXPECT_EQ(SkinManager::getSkinTitle(), "水滴风格");

    SkinManager::setSkinTitle("skin3", "星空风格");
    EXPECT_EQ(defaults.stringForKey("SKINNAME"), "skin3");
    EXPECT_EQ(defaults.stringForKey("SKINTITLE"), "星空风格");
    EXPECT_EQ(SkinManager::getSkinName(), "skin3");
    EXPECT_EQ(SkinManager::getSkinTitle(), "星空风格");
}

TEST_F(SkinManagerTest, StartingTheSweepTwiceLeavesOneTimer)
{
    writeSkin("a.png", gfx::Color::red());
    auto held = SkinManager::getImageWithName("a.png"); // starts the sweep
    startCacheClearTimeTick();
    startCacheClearTimeTick();
    // One stop ends every sweep: no second timer is left to drop the image.
    endCacheTime();
    held.reset();
    // With no sweep running, three whole intervals leave the released picture in place. A timer
    // left over from the extra starts would bring the count to 0.
    loop().advance(3 * SkinManager::kSweepInterval);
    EXPECT_EQ(SkinManager::cachedImageCount(), 1u);

    // A new start fires at once again, so a poll is enough and the clock need not move.
    startCacheClearTimeTick();
    loop().poll();
    EXPECT_EQ(SkinManager::cachedImageCount(), 0u);
}

TEST_F(SkinManagerTest, WorkerThreadsShareTheSameImage)
{
    writeSkin("shared.png", gfx::Color::red());
    // Sized before the threads start, so the vector never reallocates and each thread writes only
    // its own element. That is why no lock is needed here.
    std::vector<std::shared_ptr<gfx::Image>> seen(8);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = SkinManager::getImageWithName("shared.png"); });
    for (auto& thread : threads)
        thread.join();
    for (const auto& image : seen) {
        ASSERT_NE(image, nullptr);
        // Even when several threads ask before the file has been read, all of them must end up
        // with the same object, not with copies of their own.
        EXPECT_EQ(image.get(), seen.front().get());
    }
    EXPECT_EQ(SkinManager::cachedImageCount(), 1u);
}

} // namespace
