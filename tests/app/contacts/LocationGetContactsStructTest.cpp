#include "app/contacts/ContactsStores.h"

#include "tests/app/contacts/AddressBookFixture.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

using platform::AddressBook;
using Store = LocationGetContactsStruct;

class LocationGetContactsStructTest : public contactstest::AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        VkrAddressBook::releaseAddressBook();
        store({ { "三", "张", { { "mobile", "13800138000" } } }, { "Ann", "", { { "mobile", "555" } } } });
    }

    void TearDown() override
    {
        AddressBook::holdAccessAnswers(false);
        std::weak_ptr<Store> last = Store::shareLocationGetContactsStruct();
        Store::attemptDealloc();
        waitUntilGone(last);
        VkrAddressBook::releaseAddressBook();
        AddressBookFixture::TearDown();
    }

    // Waits (without running the main loop) until nothing holds the store
    // any more: its load, if any, has ended.
    static void waitUntilGone(const std::weak_ptr<Store>& store)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!store.expired() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_TRUE(store.expired());
    }

    static void waitUntilLoaded(const Store& store)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (store.isLoading() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_FALSE(store.isLoading());
    }

    // The first load done and handed over.
    std::shared_ptr<Store> loadedStore()
    {
        auto shared = Store::shareLocationGetContactsStruct();
        EXPECT_TRUE(test::pumpUntil([&] { return changed() == 1; }));
        return shared;
    }

    std::size_t changed() const { return countOf(Store::kChangedNotification); }
    std::size_t willChange() const { return countOf(Store::kWillChangeNotification); }

    std::size_t countOf(const std::string& name) const
    {
        std::size_t count = 0;
        for (const auto& post : recorder.posts)
            count += post.name == name;
        return count;
    }

    // Sorted: the order is the bridge's.
    static std::vector<std::string> names(const ContactEntityList& nodes)
    {
        std::vector<std::string> out;
        for (const auto& node : nodes)
            out.push_back(node->name().value_or("<absent>"));
        std::sort(out.begin(), out.end());
        return out;
    }

    // Lets late posts arrive.
    static void settle() { test::pumpUntil([] { return false; }, 0.1); }

    test::PostRecorder recorder { { Store::kChangedNotification, Store::kWillChangeNotification } };
};

TEST_F(LocationGetContactsStructTest, TheFirstLoadFillsTheContainersAndAReloadDuringItIsDropped)
{
    AddressBook::holdAccessAnswers(true);
    const auto shared = Store::shareLocationGetContactsStruct();
    EXPECT_TRUE(shared->isLoading());
    // The application becoming active right after start-up.
    shared->reloadLocationGetContactsStruct();
    AddressBook::holdAccessAnswers(false);
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 1; }));
    settle();

    EXPECT_EQ(changed(), 1u);
    EXPECT_EQ(willChange(), 0u);
    EXPECT_EQ(names(*shared->locationContactsDataArray()), (std::vector<std::string> { "Ann", "张三" }));
    EXPECT_EQ(*shared->locationContactsDataFirstWords(), (std::vector<std::string> { "A", "Z" }));
    const auto& index = *shared->locationContactsDataSourceDicMapping();
    ASSERT_TRUE(index.contains("Z"));
    EXPECT_EQ(names(index.at("Z")), (std::vector<std::string> { "张三" }));
    EXPECT_TRUE(index.contains("depart"));
}

TEST_F(LocationGetContactsStructTest, TwoQuickReloadsMakeOneLoadInTheSameContainers)
{
    const auto shared = loadedStore();
    const auto nodes = shared->locationContactsDataArray();
    const auto keys = shared->locationContactsDataFirstWords();
    const auto index = shared->locationContactsDataSourceDicMapping();
    store({ { "四", "李", { { "mobile", "13900139000" } } } });

    AddressBook::holdAccessAnswers(true);
    shared->reloadLocationGetContactsStruct();
    shared->reloadLocationGetContactsStruct();
    AddressBook::holdAccessAnswers(false);
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    settle();

    EXPECT_EQ(willChange(), 1u);
    EXPECT_EQ(changed(), 2u);
    EXPECT_EQ(recorder.names(), (std::vector<std::string> { Store::kChangedNotification, Store::kWillChangeNotification,
                                                            Store::kChangedNotification }));
    EXPECT_EQ(shared->locationContactsDataArray(), nodes);
    EXPECT_EQ(shared->locationContactsDataFirstWords(), keys);
    EXPECT_EQ(shared->locationContactsDataSourceDicMapping(), index);
    EXPECT_EQ(names(*nodes), (std::vector<std::string> { "Ann", "张三", "李四" }));
    EXPECT_EQ(*keys, (std::vector<std::string> { "A", "L", "Z" }));
}

TEST_F(LocationGetContactsStructTest, TheResultIsHandedOverOnTheMainThread)
{
    const auto shared = loadedStore();
    store({ { "四", "李", { { "mobile", "13900139000" } } } });
    shared->reloadLocationGetContactsStruct();
    waitUntilLoaded(*shared);
    // Loaded, but not yet in place until the main loop runs.
    EXPECT_EQ(shared->locationContactsDataArray()->size(), 2u);
    EXPECT_EQ(changed(), 1u);
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    EXPECT_EQ(shared->locationContactsDataArray()->size(), 3u);
}

TEST_F(LocationGetContactsStructTest, ALoadWithoutAListKeepsTheContactsAndStillPosts)
{
    const auto shared = loadedStore();
    AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Denied);
    shared->reloadLocationGetContactsStruct();
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    EXPECT_EQ(names(*shared->locationContactsDataArray()), (std::vector<std::string> { "Ann", "张三" }));
    EXPECT_EQ(*shared->locationContactsDataFirstWords(), (std::vector<std::string> { "A", "Z" }));
}

TEST_F(LocationGetContactsStructTest, ReleasingTheStoreDuringASlowLoadIsSafe)
{
    auto shared = loadedStore();
    AddressBook::holdAccessAnswers(true);
    shared->reloadLocationGetContactsStruct();
    std::weak_ptr<Store> released = shared;
    const auto nodes = shared->locationContactsDataArray();
    shared.reset();
    Store::attemptDealloc();
    // The load holds the store until it ends.
    EXPECT_FALSE(released.expired());

    AddressBook::holdAccessAnswers(false);
    waitUntilGone(released);
    settle();
    // Nothing was handed over to the store that is gone.
    EXPECT_EQ(changed(), 1u);
    EXPECT_EQ(nodes->size(), 2u);
    // A new store loads afresh.
    const auto fresh = Store::shareLocationGetContactsStruct();
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    EXPECT_EQ(fresh->locationContactsDataArray()->size(), 2u);
}

} // namespace
