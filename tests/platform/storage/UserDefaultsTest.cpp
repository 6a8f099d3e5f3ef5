/*
 * Checks that settings written through UserDefaults reach their file and are found by a second
 * object opened on the same path, which plays the part of a restarted program. storeSettings() and
 * expectSettings() belong together: what one writes, the other looks for. standard() hands out a
 * shared object, so the tests that damage the file, block its folder or use up the descriptors
 * work on paths of their own. The remaining tests cover typed reads, removal, a change of device
 * root and writes from several threads.
 */
#include "platform/storage/UserDefaults.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <thread>
#include <vector>

using platform::Array;
using platform::DeviceRoot;
using platform::Dictionary;
using platform::UserDefaults;
using platform::Value;

namespace {


// Stores a string, a flag, an array and a nested dictionary, so that a reload is tried on scalars
// and containers alike. A change here needs the same change in expectSettings().
void storeSettings(UserDefaults& defaults)
{
    EXPECT_TRUE(defaults.setObjectForKey("http://127.0.0.1:8080/", "kAddress"));
    EXPECT_TRUE(defaults.setObjectForKey(true, "kDomainEnter"));
    EXPECT_TRUE(defaults.setObjectForKey(Array { "zh-Hans", "en" }, "AppleLanguages"));
    EXPECT_TRUE(defaults.setObjectForKey(Dictionary { { "企业", Dictionary { { "port", 9000 } } } }, "domains"));
    EXPECT_TRUE(defaults.synchronize());
}

void expectSettings(UserDefaults& defaults)
{
    EXPECT_EQ(defaults.stringForKey("kAddress"), "http://127.0.0.1:8080/");
    EXPECT_TRUE(defaults.boolForKey("kDomainEnter"));
    EXPECT_EQ(defaults.objectForKey("AppleLanguages"), Value(Array { "zh-Hans", "en" }));
    EXPECT_EQ(defaults.objectForKey("domains")["企业"]["port"].integerValue(), 9000);
}

}  // namespace

TEST(UserDefaults, StandardLivesInTheLibraryOutsideDocuments)
{
    UserDefaults& defaults = UserDefaults::standard();
    storeSettings(defaults);
    const std::string path = defaults.path();
    EXPECT_TRUE(path.starts_with(DeviceRoot::libraryDirectory() + "/")) << path;
    EXPECT_FALSE(path.starts_with(DeviceRoot::homeDirectory() + "/")) << path;
    EXPECT_EQ(int(std::filesystem::status(path).permissions()), 0600);
    EXPECT_EQ(int(std::filesystem::status(std::filesystem::path(path).parent_path()).permissions()), 0700);

    // With the documents and data directories gone, a fresh object still has to find the settings,
    // which shows that the file depends on neither of them.
    std::filesystem::remove_all(DeviceRoot::documentsDirectory());
    std::filesystem::remove_all(DeviceRoot::dataDirectory());
    UserDefaults reopened(path);
    expectSettings(reopened);
}

TEST(UserDefaults, SurvivesARestart)
{
    test::TempDir folder;
    // The prefs folder does not exist yet, so UserDefaults has to create it before the first write
    // can succeed.
    const std::string path = folder.file("prefs/defaults.plist");
    {
        UserDefaults defaults(path);
        storeSettings(defaults);
        // This pair follows the synchronize() inside storeSettings(), so the removal has to hold
        // after a restart without a further explicit call.
        defaults.setObjectForKey(1, "temporary");
        defaults.removeObjectForKey("temporary");
    }
    UserDefaults reopened(path);
    expectSettings(reopened);
    EXPECT_TRUE(reopened.objectForKey("temporary").isNull());
}

TEST(UserDefaults, FollowsTheDeviceRoot)
{
    UserDefaults& defaults = UserDefaults::standard();
    const std::string firstRoot = DeviceRoot::path();
    defaults.setObjectForKey("first", "who");

    test::TempDir other;
    // The same reference now serves another root. Values held in memory for the first root must
    // not show through, hence the null below.
    ASSERT_TRUE(DeviceRoot::configure(other.path()));
    EXPECT_TRUE(defaults.objectForKey("who").isNull());
    defaults.setObjectForKey("second", "who");

    // Going back shows that "second" was written under the other root only. It also leaves the
    // shared object pointing away from the temporary folder.
    ASSERT_TRUE(DeviceRoot::configure(firstRoot));
    EXPECT_EQ(defaults.stringForKey("who"), "first");
}

// Strings give the integer they start with after leading blanks, so " 42abc" reads as 42 and "YES"
// as 0, and a number too large stops at INT64_MAX. As a flag, "YES" and "true" count as true
// although their integer is 0. Reals lose their fraction as integers but not as flags: 0.25 reads
// as 0 and true. Containers give the empty results.
TEST(UserDefaults, TypedReadsConvertLikeThePhone)
{
    UserDefaults& defaults = UserDefaults::standard();
    struct Case {
        Value stored;
        std::string asString;
        std::int64_t asInteger;
        bool asBool;
    };
    const Case cases[] = {
        { Value(), "", 0, false },
        { "abc", "abc", 0, false },
        { " 42abc", " 42abc", 42, true },
        { "-7", "-7", -7, true },
        { "YES", "YES", 0, true },
        { "true", "true", 0, true },
        { "no", "no", 0, false },
        { "007", "007", 7, true },
        { "0", "0", 0, false },
        { "99999999999999999999", "99999999999999999999", INT64_MAX, true },
        { 15, "15", 15, true },
        { 0, "0", 0, false },
        { true, "1", 1, true },
        { 2.5, "2.5", 2, true },
        { 0.25, "0.25", 0, true },
        { Array { 1 }, "", 0, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(platform::describe(c.stored));
        // The one key is overwritten on each pass. Storing the null of the first case removes it,
        // so that case reads an absent key.
        defaults.setObjectForKey(c.stored, "k");
        EXPECT_EQ(defaults.stringForKey("k"), c.asString);
        EXPECT_EQ(defaults.integerForKey("k"), c.asInteger);
        EXPECT_EQ(defaults.boolForKey("k"), c.asBool);
    }
}

TEST(UserDefaults, SettingNullRemovesAndUnstorableValuesAreRefused)
{
    UserDefaults& defaults = UserDefaults::standard();
    ASSERT_TRUE(defaults.setObjectForKey("v", "k"));
    // A refused value must leave the old one in place, whereas the null below is accepted and
    // means removal.
    EXPECT_FALSE(defaults.setObjectForKey(Array { Value() }, "k"));
    EXPECT_EQ(defaults.stringForKey("k"), "v");
    EXPECT_TRUE(defaults.setObjectForKey(Value(), "k"));
    EXPECT_TRUE(defaults.objectForKey("k").isNull());
    UserDefaults reopened(defaults.path());
    EXPECT_TRUE(reopened.objectForKey("k").isNull());
}

TEST(UserDefaults, RemoveAllClearsThePersistentDomain)
{
    UserDefaults& defaults = UserDefaults::standard();
    storeSettings(defaults);
    // There is no synchronize() after this call, yet a second object on the same path must already
    // find the settings gone.
    defaults.removeAll();
    EXPECT_TRUE(defaults.objectForKey("kAddress").isNull());
    UserDefaults reopened(defaults.path());
    EXPECT_TRUE(reopened.objectForKey("kAddress").isNull());
    EXPECT_TRUE(reopened.objectForKey("domains").isNull());
}

TEST(UserDefaults, ACorruptFileIsKeptAsideAndTheDefaultsStartEmpty)
{
    test::TempDir folder;
    const std::string path = folder.file("defaults.plist");
    const std::string damaged = "<plist><dict><key>half";
    ASSERT_TRUE(platform::Files::writeAtomically(path, damaged));
    UserDefaults defaults(path);
    // Capturing starts after the constructor and still sees the message, because the file is read
    // on first use and not on construction. Loading earlier would make this test fail.
    testing::internal::CaptureStdout();
    EXPECT_TRUE(defaults.objectForKey("half").isNull());
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_NE(said.find("kept as " + path + ".corrupt-"), std::string::npos) << said;
    ASSERT_TRUE(defaults.setObjectForKey(1, "fresh"));
    UserDefaults reopened(path);
    EXPECT_EQ(reopened.integerForKey("fresh"), 1);
    EXPECT_EQ(test::setAsideContents(path), std::vector<std::string> { damaged });
}

TEST(UserDefaults, AFailedFirstReadLoadsNothingAndOverwritesNothing)
{
    test::TempDir folder;
    const std::string path = folder.file("defaults.plist");
    {
        UserDefaults earlier(path);
        storeSettings(earlier);
    }
    UserDefaults defaults(path);
    {
        // While no descriptor can be opened, the first read fails. A change must then be refused,
        // since writing without the stored settings would replace them with the new key alone.
        test::NoFreeDescriptors exhausted;
        EXPECT_TRUE(defaults.objectForKey("kAddress").isNull());
        EXPECT_FALSE(defaults.setObjectForKey("lost", "kLater"));
        EXPECT_FALSE(defaults.synchronize());
    }
    // The read is tried again once descriptors are free, so this value joins the earlier settings.
    // A file that merely could not be opened is not taken for a corrupt one, so nothing is set
    // aside.
    EXPECT_TRUE(defaults.setObjectForKey("kept", "kLater"));
    UserDefaults reopened(path);
    expectSettings(reopened);
    EXPECT_EQ(reopened.stringForKey("kLater"), "kept");
    EXPECT_TRUE(test::setAsideContents(path).empty());
}

TEST(UserDefaults, SynchronizeRetriesAFailedWrite)
{
    test::TempDir folder;
    const std::string blocked = folder.file("blocked");
    ASSERT_TRUE(platform::Files::writeAtomically(blocked, "a file where the folder should be"));
    UserDefaults defaults(blocked + "/defaults.plist");
    // Success here means only that the value is held in memory; synchronize() is the call that
    // tells whether it reached the disk.
    EXPECT_TRUE(defaults.setObjectForKey("v", "k")) << "kept in memory";
    EXPECT_EQ(defaults.stringForKey("k"), "v");
    EXPECT_FALSE(defaults.synchronize());

    std::filesystem::remove(blocked);
    EXPECT_TRUE(defaults.synchronize());
    UserDefaults reopened(blocked + "/defaults.plist");
    EXPECT_EQ(reopened.stringForKey("k"), "v");
}

TEST(UserDefaults, ChangesFromSeveralThreadsAllLand)
{
    UserDefaults& defaults = UserDefaults::standard();
    std::vector<std::thread> threads;
    // Four threads write ten distinct keys each, so 40 entries must be in the file. If one thread
    // saved a stale copy of the whole set over another's change, a key would be missing.
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&defaults, t] {
            for (int i = 0; i < 10; ++i)
                defaults.setObjectForKey(i, "t" + std::to_string(t) + "-" + std::to_string(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    // Reading through a new object checks the file rather than the memory the threads shared, and
    // it must wait until they have all been joined.
    UserDefaults reopened(defaults.path());
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(reopened.objectForKey("t" + std::to_string(t) + "-" + std::to_string(i)), Value(i));
}
