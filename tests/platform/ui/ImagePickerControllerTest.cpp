// The photo library's pictures are pictures from outside: the picker's grid
// and the picked picture are decoded on workers, never on the main thread.

#include "platform/ui/ImagePickerController.h"

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/graphics/ImageCodec.h"
#include "platform/ui/ImageView.h"
#include "tests/platform/ui/UiTest.h"
#include "tests/support/PictureBytes.h"

#include <atomic>
#include <cmath>

namespace imagepicker_test {
namespace {

// Atomic because the observer adds to them from worker threads while the test reads them on the
// main one.
std::atomic<int> g_decodes { 0 };
std::atomic<int> g_mainThreadDecodes { 0 };

// Runs on the thread that does the decoding, so asking for the main thread here tells where the
// work took place.
void countDecodes(std::span<const std::uint8_t>)
{
    ++g_decodes;
    if (platform::RunLoop::isMainThread())
        ++g_mainThreadDecodes;
}

class Delegate : public ui::ImagePickerControllerDelegate {
public:
    void imagePickerControllerDidFinishPickingMediaWithInfo(ui::ImagePickerController&,
                                                            const ui::PickedMedia& info) override
    {
        picked.push_back(info);
    }
    void imagePickerControllerDidCancel(ui::ImagePickerController&) override { }

    std::vector<ui::PickedMedia> picked;
};

class ImagePickerControllerTest : public test::UiTest {
public:
    void TearDown() override
    {
        // The observer is global, so it is taken away even after a failed test, or it would go on
        // counting the decodes of later ones.
        gfx::detail::setDecodeObserver(nullptr);
        UiTest::TearDown();
    }
};

TEST_F(ImagePickerControllerTest, TheGridAndThePickedPictureAreDecodedOnWorkersThroughTheJpegDecoder)
{
    // The pictures must be in the folder before the picker is created, as its thumbnails are
    // counted straight afterwards.
    ASSERT_TRUE(platform::Files::makeDirectories(platform::PhotoLibrary::folder()));
    const std::vector<std::uint8_t> photos[] = { picturebytes::photoJpeg(1600, 1200, false),
                                                 picturebytes::photoJpeg(1200, 1600, true) };
    for (std::size_t i = 0; i < std::size(photos); ++i) {
        ASSERT_TRUE(platform::Files::writeAtomically(
            platform::PhotoLibrary::folder() + "/photo" + std::to_string(i) + ".jpg",
            std::string_view(reinterpret_cast<const char*>(photos[i].data()), photos[i].size())));
    }
    g_decodes = 0;
    g_mainThreadDecodes = 0;
    // A running total for the whole process, so only its growth from here on is compared.
    const std::int64_t jpegDecodes = gfx::detail::jpegLibraryDecodes();
    // Set before the picker exists, since creating it starts the decoding of the grid.
    gfx::detail::setDecodeObserver(&countDecodes);

    Delegate delegate;
    auto picker = ui::ImagePickerController::create();
    picker->setDelegate(&delegate);
    ASSERT_EQ(picker->thumbnailViews().size(), std::size(photos));
    ASSERT_TRUE(test::pumpUntil([&] { return picker->decodesPending() == 0; }));
    // Each cell holds a copy only as large as the cell it fills.
    const double side = std::ceil(ui::ImagePickerController::kThumbnailSide * ui::Screen::main().scale());
    for (ui::View* view : picker->thumbnailViews()) {
        const auto image = static_cast<ui::ImageView*>(view)->image();
        ASSERT_TRUE(image && !image->isEmpty());
        // The shorter side matches the cell, so the picture fills it and the longer side runs
        // over: a side of 100 gives about 133 for these 4:3 photos. One pixel is allowed for
        // rounding.
        EXPECT_NEAR(std::min(image->pixelWidth(), image->pixelHeight()), side, 1);
        EXPECT_LT(std::max(image->pixelWidth(), image->pixelHeight()), 1600);
    }

    // The picked picture, whole.
    ASSERT_TRUE(picker->pickLibraryPicture(1));
    ASSERT_TRUE(test::pumpUntil([&] { return !delegate.picked.empty(); }));
    ASSERT_TRUE(delegate.picked[0].originalImage);
    EXPECT_EQ(delegate.picked[0].originalImage->size(), (ui::Size { 1200, 1600 }));

    // Two thumbnails and one full picture. The small copy cannot serve as the picked one, so the
    // second photo is decoded twice.
    EXPECT_EQ(g_decodes, 3);
    EXPECT_EQ(g_mainThreadDecodes, 0);
    EXPECT_EQ(gfx::detail::jpegLibraryDecodes() - jpegDecodes, 3);
}

} // namespace
} // namespace imagepicker_test
