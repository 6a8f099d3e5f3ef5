/*
 * Puts pictures into the shared photo library and checks what lands in its folder. The write
 * helper starts one write and pumps the run loop until the completion has delivered its result;
 * names then lists the stored pictures without their folder. Exact lists and counts are compared,
 * so each test relies on starting with no pictures in the library.
 */
#include "platform/device/PhotoLibrary.h"

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>

using platform::ImageSource;
using platform::PhotoLibrary;

namespace {

// Keeps the order in which pictures() returns the paths, so comparing the result with a list
// checks the order too.
std::vector<std::string> names()
{
    std::vector<std::string> out;
    for (const std::string& path : PhotoLibrary::shared().pictures())
        out.push_back(std::filesystem::path(path).filename().string());
    return out;
}

// Writes and runs the loop until the completion came; what it was told.
std::optional<bool> write(std::string_view bytes, std::string_view extension = "JPG")
{
    std::optional<bool> outcome;
    // The completion holds a reference to the local outcome, so this function must not return
    // before it has run; the pump below waits for it.
    PhotoLibrary::shared().writePicture(bytes, extension, [&](bool written) { outcome = written; });
    // An optional converts to true when it holds any value, so even a reported false would fail
    // here.
    EXPECT_FALSE(outcome) << "the completion runs on a later pass";
    test::pumpUntil([&] { return outcome.has_value(); });
    return outcome;
}

} // namespace

TEST(PhotoLibraryTest, WritesNewFilesAfterTheHighestNumberAndReportsLater)
{
    ASSERT_TRUE(platform::Files::makeDirectories(PhotoLibrary::folder()));
    // The seeded number is 7 with another extension, so the next JPGs must be 8 and 9: numbering
    // runs across extensions. The text file must not be listed.
    ASSERT_TRUE(platform::Files::writeAtomically(PhotoLibrary::folder() + "/IMG_0007.PNG", "seeded"));
    ASSERT_TRUE(platform::Files::writeAtomically(PhotoLibrary::folder() + "/notes.txt", "not a picture"));

    EXPECT_EQ(write("one"), true);
    EXPECT_EQ(write("two"), true);
    EXPECT_EQ(names(), (std::vector<std::string> { "IMG_0007.PNG", "IMG_0008.JPG", "IMG_0009.JPG" }));
    EXPECT_EQ(platform::Files::read(PhotoLibrary::folder() + "/IMG_0009.JPG"), "two");
    // Masked to the permission bits, the mode must be 0600: read and write for the owner, nothing
    // for others.
    const auto mode = std::filesystem::status(PhotoLibrary::folder() + "/IMG_0008.JPG").permissions();
    EXPECT_EQ(mode & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

TEST(PhotoLibraryTest, FailedWritesLeaveNothing)
{
    const struct {
        const char* name;
        std::string bytes;
        std::string extension;
        bool failNext;
    } cases[] = {
        { "test hook", "picture", "JPG", true },
        { "nothing to write", "", "JPG", false },
        { "extension with a path", "picture", "/../x", false },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failNext)
            PhotoLibrary::shared().failNextWrite();
        // Comparing with false demands a reported failure: an outcome that never came is an empty
        // optional, which does not equal false.
        EXPECT_EQ(write(c.bytes, c.extension), false);
        EXPECT_TRUE(names().empty());
    }
    // The hook fails one write only.
    EXPECT_EQ(write("picture"), true);
    EXPECT_EQ(names().size(), 1u);
}

TEST(PhotoLibraryTest, ANewPhoneHasTheLibraryButNoCamera)
{
    auto& library = PhotoLibrary::shared();
    EXPECT_TRUE(library.isSourceAvailable(ImageSource::PhotoLibrary));
    EXPECT_TRUE(library.isSourceAvailable(ImageSource::SavedPhotosAlbum));
    EXPECT_FALSE(library.isSourceAvailable(ImageSource::Camera));
    library.setSourceAvailable(ImageSource::Camera, true);
    library.setSourceAvailable(ImageSource::PhotoLibrary, false);
    EXPECT_TRUE(library.isSourceAvailable(ImageSource::Camera));
    EXPECT_FALSE(library.isSourceAvailable(ImageSource::PhotoLibrary));
}
