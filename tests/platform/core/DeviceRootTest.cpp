/*
 * Checks how the device root is chosen, how absolute device paths map into it, when marker folders
 * make it count as jailbroken, and how its identifier is kept. The root is process-wide state:
 * configure() replaces it, and the static calls that follow work on the new one. Several tests use
 * the root that is current when they start and expect to find no markers in it, while others leave
 * markers behind, so each test needs a fresh root.
 */
#include "platform/core/DeviceRoot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

using platform::DeviceRoot;
namespace fs = std::filesystem;

namespace {

// Returns the mode bits without the file type, or 0 if stat fails. A missing path therefore fails
// a comparison with 0700 or 0600.
unsigned permissions(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 07777) : 0;
}

// 8-4-4-4-12 upper-case hex digits, version 4, RFC 4122 variant.
bool isUpperCaseUuidV4(const std::string& text)
{
    // 32 digits and 4 dashes make 36 characters. The check also keeps the fixed indexes 14 and 19
    // below in range.
    if (text.size() != 36)
        return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Each dash follows a group: 8 digits put the first at index 8, and 4 more digits put the
        // next at 8 + 1 + 4 = 13.
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        const char c = text[i];
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    // Index 14 opens the third group and holds the version. Index 19 opens the fourth, where the
    // variant fixes the top two bits to 10, leaving 8, 9, A or B.
    return text[14] == '4' && std::string_view("89AB").find(text[19]) != std::string_view::npos;
}

TEST(PlainFileComponent, AcceptsOnlyOneHarmlessComponent)
{
    const struct {
        // A std::string and not a C string, because the last case holds a zero byte. Its explicit
        // length of 3 keeps the "b" after it.
        std::string name;
        bool plain;
    } cases[] = {
        { "mynewdb.sqlite3", true }, { "a b.jpg", true }, { "..x", true },   { "x..", true },
        { "", false },               { ".", false },      { "..", false },   { "a/b", false },
        { "/abs", false },           { "a\\b", false },   { std::string("a\0b", 3), false },
    };
    // Dots matter only when they are the whole name: "." and ".." are refused, while "..x" and
    // "x.." are ordinary names.
    for (const auto& c : cases)
        EXPECT_EQ(platform::isPlainFileComponent(c.name), c.plain) << '"' << c.name << '"';
}

TEST(DeviceRootChoice, OptionBeatsEnvironmentWhichBeatsTheDefault)
{
    test::TempDir dir;
    // Stays set for the whole test, so the default location falls inside the temporary folder and
    // not in the user's own data.
    test::ScopedEnv xdg("XDG_DATA_HOME", dir.file("xdg").c_str());
    {
        // The null value stands for an unset variable, which leaves only the default. The inner
        // block ends this override before the next one begins.
        test::ScopedEnv env(DeviceRoot::kEnvironmentVariable, nullptr);
        ASSERT_TRUE(DeviceRoot::configure());
        EXPECT_EQ(DeviceRoot::path(), dir.file("xdg/corvela/device"));
    }
    test::ScopedEnv env(DeviceRoot::kEnvironmentVariable, dir.file("from-env").c_str());
    ASSERT_TRUE(DeviceRoot::configure());
    EXPECT_EQ(DeviceRoot::path(), dir.file("from-env"));
    // The environment variable is still set here, so this shows that the option wins. The trailing
    // slash is dropped from the stored path.
    ASSERT_TRUE(DeviceRoot::configure(dir.file("from-option/")));
    EXPECT_EQ(DeviceRoot::path(), dir.file("from-option"));
    EXPECT_TRUE(fs::is_directory(dir.file("from-option")));
    EXPECT_EQ(permissions(dir.file("from-option")), 0700u);
}

TEST(DeviceRootChoice, ReadsTheOptionFromTheCommandLine)
{
    // The value may follow as its own argument or after "=". A missing value gives an empty
    // string, and so does "--device-rootx", which only begins like the option.
    const struct {
        std::vector<const char*> arguments;
        std::string value;
    } cases[] = {
        { { "corvela" }, "" },
        { { "corvela", "--device-root", "/tmp/a" }, "/tmp/a" },
        { { "corvela", "--device-root=/tmp/b", "-v" }, "/tmp/b" },
        { { "corvela", "--device-root" }, "" },
        { { "corvela", "--device-rootx=/tmp/c" }, "" },
    };
    // These arrays have no null pointer after the last argument, unlike those passed to main, so
    // the parser must stop at the count.
    for (const auto& c : cases)
        EXPECT_EQ(DeviceRoot::optionFromArguments(static_cast<int>(c.arguments.size()), c.arguments.data()), c.value);
}

TEST(DeviceRootFolders, LieUnderTheRootAndArePrivate)
{
    const std::string root = DeviceRoot::path();
    EXPECT_EQ(DeviceRoot::homeDirectory(), root + "/home");
    EXPECT_EQ(DeviceRoot::documentsDirectory(), root + "/home/Documents");
    EXPECT_EQ(DeviceRoot::libraryDirectory(), root + "/Library");
    EXPECT_EQ(DeviceRoot::temporaryDirectory(), root + "/home/tmp");
    for (const auto& folder : { DeviceRoot::homeDirectory(), DeviceRoot::documentsDirectory(),
                                DeviceRoot::libraryDirectory(), DeviceRoot::temporaryDirectory() }) {
        // The folders must exist by the time their paths have been returned; the test creates none
        // of them itself.
        EXPECT_TRUE(fs::is_directory(folder)) << folder;
        EXPECT_EQ(permissions(folder), 0700u) << folder;
    }
    // Only existence is checked: the bundle need not lie under the root or be private.
    EXPECT_TRUE(fs::exists(DeviceRoot::bundleDirectory()));
}

TEST(DeviceRootFolders, BundleDirectoryCanBeSet)
{
    test::TempDir bundle;
    DeviceRoot::setBundleDirectory(bundle.path());
    EXPECT_EQ(DeviceRoot::bundleDirectory(), bundle.path());
}

TEST(DeviceRootJailbreak, MarkersCountOnlyInsideTheRoot)
{
    // resolve() only maps the path, dropping a trailing slash, and creates nothing. That is why
    // the jailbreak check below still finds no marker.
    EXPECT_EQ(DeviceRoot::resolve("/Applications/Cydia.app"), DeviceRoot::path() + "/Applications/Cydia.app");
    EXPECT_EQ(DeviceRoot::resolve("/private/var/lib/apt/"), DeviceRoot::path() + "/private/var/lib/apt");
    EXPECT_FALSE(DeviceRoot::isJailbroken());
    EXPECT_EQ(DeviceRoot::dataDirectory(), DeviceRoot::documentsDirectory());

    // A marker in another device root does not count for this one.
    test::TempDir other;
    fs::create_directories(other.file("Applications/Cydia.app"));
    EXPECT_FALSE(DeviceRoot::isJailbroken());

    fs::create_directories(DeviceRoot::resolve("/private/var/lib/apt/"));
    EXPECT_TRUE(DeviceRoot::isJailbroken());
    // "Document" is singular here, while documentsDirectory() ends in "Documents". They are two
    // folders, so the data location really changes with the markers.
    EXPECT_EQ(DeviceRoot::dataDirectory(), DeviceRoot::homeDirectory() + "/Document");
    EXPECT_TRUE(fs::is_directory(DeviceRoot::homeDirectory() + "/Document"));
}

// The data folder is kept between calls, yet follows a new root and the
// markers as the jailbreak check last saw them, both ways.
TEST(DeviceRootJailbreak, DataFolderFollowsTheRootAndTheMarkersAsLastSeen)
{
    const std::string first = DeviceRoot::dataDirectory();
    EXPECT_EQ(first, DeviceRoot::documentsDirectory());

    test::TempDir other;
    // The kept folder belongs to the previous root and must be dropped when the root changes.
    ASSERT_TRUE(DeviceRoot::configure(other.file("device")));
    EXPECT_EQ(DeviceRoot::dataDirectory(), DeviceRoot::documentsDirectory());
    EXPECT_NE(DeviceRoot::dataDirectory(), first);

    fs::create_directories(DeviceRoot::resolve("/Applications/Cydia.app"));
    // This call has an effect as well as a result: the data folder follows what the check last
    // saw, so it must run between changing the markers and asking for the folder.
    EXPECT_TRUE(DeviceRoot::isJailbroken());
    EXPECT_EQ(DeviceRoot::dataDirectory(), DeviceRoot::homeDirectory() + "/Document");

    // Removing the parent takes the marker with it, and the next check must switch the data folder
    // back.
    fs::remove_all(DeviceRoot::resolve("/Applications"));
    EXPECT_FALSE(DeviceRoot::isJailbroken());
    EXPECT_EQ(DeviceRoot::dataDirectory(), DeviceRoot::documentsDirectory());
}

TEST(DeviceRootJailbreak, EitherMarkerIsEnough)
{
    std::ofstream(DeviceRoot::documentsDirectory() + "/unused"); // make sure the root exists
    fs::create_directories(DeviceRoot::path() + "/Applications/Cydia.app");
    EXPECT_TRUE(DeviceRoot::isJailbroken());
}

TEST(DeviceRootJailbreak, AptMarkerMustBeAFolder)
{
    // Creates only the parent, so that the marker's own name is free for a regular file.
    fs::create_directories(DeviceRoot::path() + "/private/var/lib");
    std::ofstream(DeviceRoot::path() + "/private/var/lib/apt") << "not a folder";
    EXPECT_FALSE(DeviceRoot::isJailbroken());
}

TEST(DeviceRootResolve, RefusesPathsThatCouldLeaveTheRoot)
{
    // An empty string means refusal. In "/a/../../etc/passwd" the first ".." cancels "a" and the
    // second would climb above the root; relative paths and backslashes are refused too.
    for (const char* path : { "relative/path", "", "/a/../../etc/passwd", "/..", "/a\\b" })
        EXPECT_EQ(DeviceRoot::resolve(path), "") << path;
    // The length of 4 keeps the zero byte and the "b" in the view; without it the path would read
    // as "/a".
    EXPECT_EQ(DeviceRoot::resolve(std::string_view("/a\0b", 4)), "");
    // Repeated slashes and "." parts are harmless and are simply dropped, so the result is a
    // single plain path.
    EXPECT_EQ(DeviceRoot::resolve("//a/./b"), DeviceRoot::path() + "/a/b");
    EXPECT_EQ(DeviceRoot::resolve("/"), DeviceRoot::path());
}

TEST(DeviceIdentifier, IsAnUpperCaseUuidStableAcrossReopening)
{
    const std::string root = DeviceRoot::path();
    const std::string identifier = DeviceRoot::uniqueIdentifier();
    EXPECT_TRUE(isUpperCaseUuidV4(identifier)) << identifier;
    EXPECT_EQ(DeviceRoot::uniqueIdentifier(), identifier);

    test::TempDir other;
    ASSERT_TRUE(DeviceRoot::configure(other.path()));
    const std::string otherIdentifier = DeviceRoot::uniqueIdentifier();
    EXPECT_NE(otherIdentifier, identifier);

    // Going back to the first root must bring back its own identifier, which shows that it is kept
    // per root and not made anew on each switch.
    ASSERT_TRUE(DeviceRoot::configure(root));
    EXPECT_EQ(DeviceRoot::uniqueIdentifier(), identifier);
}

TEST(DeviceIdentifier, TestsCanSetItAndItIsKeptPrivately)
{
    EXPECT_TRUE(DeviceRoot::setUniqueIdentifier("IMEI-TEST-0001"));
    EXPECT_EQ(DeviceRoot::uniqueIdentifier(), "IMEI-TEST-0001");
    // Empty text, spaces and line breaks are refused, and a refused value must leave the stored
    // one untouched, as the next check shows.
    for (const char* bad : { "", "with space", "line\nbreak" })
        EXPECT_FALSE(DeviceRoot::setUniqueIdentifier(bad)) << bad;
    EXPECT_EQ(DeviceRoot::uniqueIdentifier(), "IMEI-TEST-0001");
    EXPECT_EQ(permissions(DeviceRoot::path() + "/system/unique-identifier"), 0600u);
}

TEST(DeviceIdentifier, AnUnreadableFileIsReplaced)
{
    // The file is written directly, before the identifier is first asked for, because
    // setUniqueIdentifier would refuse a value with a space.
    fs::create_directories(DeviceRoot::path() + "/system");
    std::ofstream(DeviceRoot::path() + "/system/unique-identifier") << "bad id\n";
    const std::string identifier = DeviceRoot::uniqueIdentifier();
    EXPECT_TRUE(isUpperCaseUuidV4(identifier)) << identifier;
    // A second call must give the same value, so the replacement is kept and not generated for
    // each call.
    EXPECT_EQ(DeviceRoot::uniqueIdentifier(), identifier);
}

} // namespace
