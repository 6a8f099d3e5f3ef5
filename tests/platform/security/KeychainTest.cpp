#include "platform/security/Keychain.h"

#include "platform/core/DeviceRoot.h"
#include "platform/security/Crypto.h"
#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <thread>
#include <vector>

using platform::Crypto;
using platform::DeviceRoot;
using platform::Files;
using platform::Keychain;

namespace {


class KeychainTest : public testing::Test {
protected:
    std::string directory() const { return m_folder.file("keychain"); }
    test::TempDir m_folder;
};

}  // namespace

TEST_F(KeychainTest, SetGetRemoveAndReopen)
{
    {
        Keychain keychain(directory());
        EXPECT_FALSE(keychain.get("kToken"));
        EXPECT_TRUE(keychain.set("kToken", "tok-123"));
        EXPECT_TRUE(keychain.set("kPass", "密码 with spaces"));
        EXPECT_TRUE(keychain.set("empty", ""));
        EXPECT_TRUE(keychain.set("kToken", "tok-456"));
        EXPECT_EQ(keychain.get("kToken"), "tok-456");
    }
    Keychain reopened(directory());
    EXPECT_EQ(reopened.get("kToken"), "tok-456");
    EXPECT_EQ(reopened.get("kPass"), "密码 with spaces");
    EXPECT_EQ(reopened.get("empty"), "");
    EXPECT_TRUE(reopened.remove("kPass"));
    EXPECT_TRUE(reopened.remove("never-set"));

    Keychain again(directory());
    EXPECT_FALSE(again.get("kPass"));
    EXPECT_EQ(again.get("kToken"), "tok-456");
}

TEST_F(KeychainTest, FilesArePrivateAndHoldNoValueInClear)
{
    Keychain keychain(directory());
    const std::string secret = "s3cr3t-token-value-0123456789";
    ASSERT_TRUE(keychain.set("kToken", secret));

    EXPECT_EQ(int(std::filesystem::status(directory()).permissions()), 0700);
    EXPECT_EQ(int(std::filesystem::status(keychain.itemsPath()).permissions()), 0600);
    EXPECT_EQ(int(std::filesystem::status(keychain.keyPath()).permissions()), 0600);
    const auto items = Files::read(keychain.itemsPath());
    ASSERT_TRUE(items);
    for (const std::string& form : { secret, Crypto::base64Encode(secret), Crypto::hexEncode(secret) })
        EXPECT_EQ(items->find(form), std::string::npos) << form;
    EXPECT_EQ(Files::read(keychain.keyPath())->size(), 32u);

    // The same value sealed again looks different (fresh nonce).
    ASSERT_TRUE(keychain.set("kToken", secret));
    EXPECT_NE(Files::read(keychain.itemsPath()), items);
}

TEST_F(KeychainTest, TamperedOrMovedItemsDoNotOpen)
{
    std::string itemsPath;
    {
        Keychain keychain(directory());
        ASSERT_TRUE(keychain.set("a", "value-a"));
        ASSERT_TRUE(keychain.set("b", "value-b"));
        itemsPath = keychain.itemsPath();
    }
    const std::string original = *Files::read(itemsPath);
    // A header line, then "<name> <sealed>" lines for a and b.
    std::vector<std::string> lines;
    for (std::size_t at = 0, end; (end = original.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(original.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u);
    const std::string sealedA = lines[1].substr(lines[1].find(' ') + 1);

    // b's name with a's sealed value: the name is bound to the value.
    ASSERT_TRUE(Files::writeAtomically(itemsPath, lines[0] + "\n" + lines[1] + "\n" + Crypto::base64Encode("b") + " "
                                                      + sealedA + "\n"));
    EXPECT_FALSE(Keychain(directory()).get("b"));
    EXPECT_EQ(Keychain(directory()).get("a"), "value-a");

    std::string flipped = sealedA;
    flipped[flipped.size() / 2] = flipped[flipped.size() / 2] == 'A' ? 'B' : 'A';
    ASSERT_TRUE(Files::writeAtomically(itemsPath, lines[0] + "\n" + lines[1].substr(0, lines[1].find(' ') + 1)
                                                      + flipped + "\n"));
    EXPECT_FALSE(Keychain(directory()).get("a"));
}

TEST_F(KeychainTest, ALostKeySetsTheItemsAsideAndStartsAfresh)
{
    std::string keyPath;
    std::string itemsPath;
    {
        Keychain keychain(directory());
        ASSERT_TRUE(keychain.set("kToken", "old"));
        keyPath = keychain.keyPath();
        itemsPath = keychain.itemsPath();
    }
    const std::string oldItems = *Files::read(itemsPath);
    std::filesystem::remove(keyPath);
    Keychain keychain(directory());
    EXPECT_FALSE(keychain.get("kToken"));
    EXPECT_TRUE(keychain.set("kPass", "new"));
    Keychain reopened(directory());
    EXPECT_EQ(reopened.get("kPass"), "new");
    EXPECT_FALSE(reopened.get("kToken"));
    EXPECT_EQ(test::setAsideContents(itemsPath), std::vector<std::string> { oldItems });
}

TEST_F(KeychainTest, DamagedFilesAreKeptAside)
{
    Keychain keychain(directory());
    ASSERT_TRUE(keychain.set("kToken", "old"));
    const struct {
        const char* what;
        std::string path;
        std::string content;
    } cases[] = {
        { "items without the header", keychain.itemsPath(), "not a keychain\n" },
        { "an item line without its value", keychain.itemsPath(), "corvela-keychain 1\nbroken\n" },
        { "a key of the wrong size", keychain.keyPath(), "short" },
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(Files::writeAtomically(c.path, c.content)) << c.what;
        Keychain damaged(directory());
        EXPECT_FALSE(damaged.get("kToken")) << c.what;
        EXPECT_TRUE(damaged.set("kToken", "fresh")) << c.what;
        EXPECT_EQ(Keychain(directory()).get("kToken"), "fresh") << c.what;
        const auto aside = test::setAsideContents(c.path);
        EXPECT_TRUE(!aside.empty() && aside.back() == c.content) << c.what;
        for (const auto& entry : std::filesystem::directory_iterator(directory()))
            if (entry.path().string().find(".corrupt-") != std::string::npos)
                std::filesystem::remove(entry.path());
    }
}

TEST_F(KeychainTest, AFailedFirstReadLoadsNothingAndMakesNoNewKey)
{
    std::string keyPath;
    {
        Keychain earlier(directory());
        ASSERT_TRUE(earlier.set("kToken", "tok-1"));
        ASSERT_TRUE(earlier.set("kPass", "pw-1"));
        keyPath = earlier.keyPath();
    }
    const std::string key = *Files::read(keyPath);
    Keychain keychain(directory());
    {
        test::NoFreeDescriptors exhausted;
        EXPECT_FALSE(keychain.get("kToken"));
        EXPECT_FALSE(keychain.set("kLater", "lost"));
        EXPECT_FALSE(keychain.remove("kPass"));
    }
    EXPECT_TRUE(keychain.set("kLater", "kept"));
    EXPECT_EQ(Files::read(keyPath), key);
    Keychain reopened(directory());
    EXPECT_EQ(reopened.get("kToken"), "tok-1");
    EXPECT_EQ(reopened.get("kPass"), "pw-1");
    EXPECT_EQ(reopened.get("kLater"), "kept");
}

TEST_F(KeychainTest, SharedLivesInTheLibraryAndSurvivesClearingDocuments)
{
    Keychain& keychain = Keychain::shared();
    ASSERT_TRUE(keychain.set("kToken", "tok"));
    const std::string items = keychain.itemsPath();
    EXPECT_TRUE(items.starts_with(DeviceRoot::libraryDirectory() + "/")) << items;
    EXPECT_FALSE(items.starts_with(DeviceRoot::homeDirectory() + "/")) << items;

    std::filesystem::remove_all(DeviceRoot::documentsDirectory());
    std::filesystem::remove_all(DeviceRoot::dataDirectory());
    Keychain reopened(std::filesystem::path(items).parent_path().string());
    EXPECT_EQ(reopened.get("kToken"), "tok");
}

TEST_F(KeychainTest, SharedFollowsTheDeviceRoot)
{
    Keychain& keychain = Keychain::shared();
    const std::string firstRoot = DeviceRoot::path();
    ASSERT_TRUE(keychain.set("kToken", "first"));

    ASSERT_TRUE(DeviceRoot::configure(m_folder.file("other-root")));
    EXPECT_FALSE(keychain.get("kToken"));
    ASSERT_TRUE(keychain.set("kToken", "second"));

    ASSERT_TRUE(DeviceRoot::configure(firstRoot));
    EXPECT_EQ(keychain.get("kToken"), "first");
}

TEST_F(KeychainTest, ChangeCountMovesWhenWhatItAnswersMayHaveChanged)
{
    Keychain& keychain = Keychain::shared();
    const std::string firstRoot = DeviceRoot::path();
    const struct {
        const char* what;
        std::function<bool()> act;
        bool moves;
    } steps[] = {
        { "a read", [&] { return !keychain.get("kToken"); }, false },
        { "a store", [&] { return keychain.set("kToken", "tok"); }, true },
        { "another read", [&] { return keychain.get("kToken") == "tok"; }, false },
        { "the same value stored again", [&] { return keychain.set("kToken", "tok"); }, true },
        { "a removal", [&] { return keychain.remove("kToken"); }, true },
        { "a move of the device root", [&] { return DeviceRoot::configure(m_folder.file("other-root")); }, true },
        { "a move back", [&] { return DeviceRoot::configure(firstRoot); }, true },
    };
    std::uint64_t count = keychain.changeCount();
    EXPECT_NE(count, 0u);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.act());
        const std::uint64_t after = keychain.changeCount();
        EXPECT_NE(after, 0u);
        EXPECT_EQ(after != count, step.moves);
        count = after;
    }

    // Files that cannot be read: no count a reader could keep anything by.
    Keychain unread(directory());
    test::NoFreeDescriptors exhausted;
    EXPECT_EQ(unread.changeCount(), 0u);
}

TEST_F(KeychainTest, AFailedWriteKeepsTheOldValue)
{
    Keychain keychain(directory());
    ASSERT_TRUE(keychain.set("kToken", "kept"));
    // A folder in place of the items file makes every replacement fail.
    const std::string items = keychain.itemsPath();
    std::filesystem::remove(items);
    std::filesystem::create_directories(items + "/blocker");

    EXPECT_FALSE(keychain.set("kToken", "lost"));
    EXPECT_FALSE(keychain.remove("kToken"));
    EXPECT_EQ(keychain.get("kToken"), "kept");
}

TEST_F(KeychainTest, ItemsFromSeveralThreadsAllLand)
{
    Keychain keychain(directory());
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&keychain, t] {
            for (int i = 0; i < 5; ++i)
                keychain.set("item" + std::to_string(t * 10 + i), std::to_string(i));
        });
    for (std::thread& thread : threads)
        thread.join();
    Keychain reopened(directory());
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(reopened.get("item" + std::to_string(t * 10 + i)), std::to_string(i));
}
