/*
 * Exercises the store of the phone's contacts through its loads: a test puts people in the
 * platform's address book, gets or reloads the shared store, and runs the main loop until the
 * expected number of change notifications has arrived. The reading happens away from the main
 * thread and the result is put in place by the main loop, so a load can be finished but not yet
 * visible. Holding the access answers keeps a load pending for as long as a test needs. The shared
 * store and address book outlive a single test, so the fixture releases them around each one.
 */
#include "app/contacts/ContactsStores.h"

#include "app/contacts/browser/ContactsShowTableView.h"
#include "tests/app/contacts/AddressBookFixture.h"
#include "tests/app/contacts/LocalMatching.h"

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
        // The given name comes first, then the family name: { "三", "张" } is loaded as "张三" and
        // filed under Z, "Ann" under A. The counts the tests expect start from these two.
        store({ { "三", "张", { { "mobile", "13800138000" } } }, { "Ann", "", { { "mobile", "555" } } } });
    }

    void TearDown() override
    {
        // A load that still waits for its access answer would keep the store alive, and the wait
        // below would run into its time limit.
        AddressBook::holdAccessAnswers(false);
        // Only a weak pointer is kept, so that after attemptDealloc nothing here holds the store.
        std::weak_ptr<Store> last = Store::shareLocationGetContactsStruct();
        Store::attemptDealloc();
        // The wait comes before the address book is released, so that no load is still running
        // when it goes.
        waitUntilGone(last);
        VkrAddressBook::releaseAddressBook();
        AddressBookFixture::TearDown();
    }

    // Waits (without running the main loop) until nothing holds the store
    // any more: its load, if any, has ended.
    static void waitUntilGone(const std::weak_ptr<Store>& store)
    {
        // The limit turns a load that never ends into a failure instead of a test that hangs.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!store.expired() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        ASSERT_TRUE(store.expired());
    }

    // Does not run the main loop, so a caller can look at the state between the end of the loading
    // and its hand-over.
    static void waitUntilLoaded(const Store& store)
    {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (store.isLoading() && std::chrono::steady_clock::now() < limit)
            std::this_thread::yield();
        // A failure here leaves only this function; the calling test goes on.
        ASSERT_FALSE(store.isLoading());
    }

    // The first load done and handed over.
    std::shared_ptr<Store> loadedStore()
    {
        // Getting the store starts its first load. The wait is for exactly one change, so this
        // must come before any other load of the test. The check is an EXPECT because an ASSERT
        // cannot be used in a function that returns a value.
        auto shared = Store::shareLocationGetContactsStruct();
        EXPECT_TRUE(test::pumpUntil([&] { return changed() == 1; }));
        return shared;
    }

    std::size_t changed() const { return countOf(Store::kChangedNotification); }
    std::size_t willChange() const { return countOf(Store::kWillChangeNotification); }

    std::size_t countOf(const std::string& name) const
    {
        std::size_t count = 0;
        // The comparison adds 1 for a post of this name and 0 for any other.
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

    // Created with the fixture object, before SetUp, so its counts cover the whole test, across
    // all the stores the test uses.
    test::PostRecorder recorder { { Store::kChangedNotification, Store::kWillChangeNotification } };
};

TEST_F(LocationGetContactsStructTest, TheFirstLoadFillsTheContainersAndAReloadDuringItIsDropped)
{
    // With the answer held back the first load cannot end, so the reload is sure to fall into it.
    AddressBook::holdAccessAnswers(true);
    const auto shared = Store::shareLocationGetContactsStruct();
    EXPECT_TRUE(shared->isLoading());
    // The application becoming active right after start-up.
    shared->reloadLocationGetContactsStruct();
    AddressBook::holdAccessAnswers(false);
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 1; }));
    settle();

    // The reload left no trace: there is one change, and no announcement of a coming change, which
    // the first load does not post.
    EXPECT_EQ(changed(), 1u);
    EXPECT_EQ(willChange(), 0u);
    EXPECT_EQ(names(*shared->locationContactsDataArray()), (std::vector<std::string> { "Ann", "张三" }));
    EXPECT_EQ(*shared->locationContactsDataFirstWords(), (std::vector<std::string> { "A", "Z" }));
    const auto& index = *shared->locationContactsDataSourceDicMapping();
    ASSERT_TRUE(index.contains("Z"));
    EXPECT_EQ(names(index.at("Z")), (std::vector<std::string> { "张三" }));
    // The mapping also holds a key that is missing from the list of first letters above.
    EXPECT_TRUE(index.contains("depart"));
}

TEST_F(LocationGetContactsStructTest, TwoQuickReloadsMakeOneLoadInTheSameContainers)
{
    const auto shared = loadedStore();
    // The containers are taken before the reload, to compare the pointers afterwards: whoever
    // keeps one of them sees the new contacts without asking the store again.
    const auto nodes = shared->locationContactsDataArray();
    const auto keys = shared->locationContactsDataFirstWords();
    const auto index = shared->locationContactsDataSourceDicMapping();
    // Adds to the people stored by SetUp and does not replace them, so the reload finds three.
    store({ { "四", "李", { { "mobile", "13900139000" } } } });

    // Both reloads are made while the access answer is held, so the second one meets a load that
    // is still pending.
    AddressBook::holdAccessAnswers(true);
    shared->reloadLocationGetContactsStruct();
    shared->reloadLocationGetContactsStruct();
    AddressBook::holdAccessAnswers(false);
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    settle();

    EXPECT_EQ(willChange(), 1u);
    EXPECT_EQ(changed(), 2u);
    // The first change belongs to loadedStore; the reload then posts its announcement before its
    // own change.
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
    // Running the loop performs the hand-over: two contacts and one change become three contacts
    // and two changes.
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    EXPECT_EQ(shared->locationContactsDataArray()->size(), 3u);
}

TEST_F(LocationGetContactsStructTest, ALoadWithoutAListKeepsTheContactsAndStillPosts)
{
    const auto shared = loadedStore();
    // Without access the load has no list to hand over. The change is posted all the same, which
    // is what ends the wait below, and the containers keep what the first load put there.
    AddressBook::setAuthorizationStatus(platform::AddressBookAuthorization::Denied);
    shared->reloadLocationGetContactsStruct();
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    EXPECT_EQ(names(*shared->locationContactsDataArray()), (std::vector<std::string> { "Ann", "张三" }));
    EXPECT_EQ(*shared->locationContactsDataFirstWords(), (std::vector<std::string> { "A", "Z" }));
}

TEST_F(LocationGetContactsStructTest, EveryLoadHandsOverNamesWithTheirPinyin)
{
    const auto shared = loadedStore();
    std::map<std::string, std::pair<std::string, std::string>> forms;
    const auto collect = [&] {
        // Cleared so that the second call does not count names left over from the first.
        forms.clear();
        for (const auto& node : *shared->locationContactsDataArray()) {
            const auto* kept = node->keptNamePinyin();
            EXPECT_NE(kept, nullptr) << node->name().value_or("");
            // The EXPECT above does not stop the test, so a missing form must be skipped here
            // before it is dereferenced.
            if (kept)
                forms[node->name().value_or("")] = { kept->full, kept->initials };
        }
    };
    collect();
    // A Latin name is put in capitals and serves as both forms; a Chinese name gives one initial
    // for each character, so "张三" becomes "ZHANGSAN" and "ZS".
    EXPECT_EQ(forms, (std::map<std::string, std::pair<std::string, std::string>> {
                         { "Ann", { "ANN", "ANN" } }, { "张三", { "ZHANGSAN", "ZS" } } }));

    store({ { "小明", "欧阳", { { "mobile", "13900139000" } } } });
    shared->reloadLocationGetContactsStruct();
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    collect();
    EXPECT_EQ(forms.size(), 3u);
    // The surname has two characters and so gives two initials: 欧阳 and 小明 make "OYXM".
    EXPECT_EQ(forms["欧阳小明"], (std::pair<std::string, std::string> { "OUYANGXIAOMING", "OYXM" }));
}

TEST_F(LocationGetContactsStructTest, SearchingTheLoadedContactsAgreesWithConvertingEachTime)
{
    const char* surnames[] = { "张", "王", "李", "赵", "刘", "陈", "杨", "黄", "周", "吴", "欧阳", "孙" };
    const char* given[] = { "三", "伟", "芳", "娜", "敏", "静", "丽", "强", "磊", "军", "洋", "勇", "艳", "杰" };
    std::vector<Someone> people;
    // The surname changes with every person and the given name after each twelve, so the 168 pairs
    // repeat within the thousand and many names occur more than once. Every seventh person gets a
    // second given character: person 0 is "张三三", person 13 is "王伟".
    for (int i = 0; i < 1000; ++i) {
        std::string first = given[(i / 12) % 14];
        if (i % 7 == 0)
            first += given[i % 14];
        // The numbers run from 13500000000 for person 0 to 13507911081 for person 999, so the key
        // "135" finds everyone made here.
        platform::AddressBookMultiValue phones { { "mobile", "13" + std::to_string(500000000 + i * 7919) } };
        // Every fifth person has a second number, and only these contain "010-6", so that key
        // fails if the search looks at the first number alone.
        if (i % 5 == 0)
            phones.push_back({ "work", "010-" + std::to_string(60000000 + i) });
        people.push_back({ first, surnames[i % 12], phones });
    }
    store(people);
    const auto shared = loadedStore();
    // With the two the fixture stores.
    ASSERT_EQ(shared->locationContactsDataArray()->size(), 1002u);

    // The list a search bar fills from the store.
    const auto list = ContactsShowTableView::initWithLocationContactsView(ui::Rect(0, 0, 320, 400));
    // The list searches the store's own container, the same one the plain matching walks below.
    list->m_locationContactsDataArray = shared->locationContactsDataArray();
    // The keys cover full pinyin and initials in both cases, Chinese characters, parts of numbers,
    // and the empty key, for which the plain matching gives no names.
    for (const char* key : { "zh", "zs", "ZS", "oy", "wang", "L", "张", "欧阳", "伟", "135", "010-6", "79", "an", "q", "" }) {
        SCOPED_TRACE(key);
        std::vector<std::string> found;
        for (const auto& node : list->searchFromLocationAddressBook(key))
            found.push_back(node->name().value_or(""));
        // Compares element by element, so the order and repeated names must agree as well.
        EXPECT_EQ(found, contactstest::plainLocalMatches(*shared->locationContactsDataArray(), key));
    }
    // Two empty results would agree too; this makes sure that at least the key "oy" finds someone.
    EXPECT_FALSE(contactstest::plainLocalMatches(*shared->locationContactsDataArray(), "oy").empty());
}

TEST_F(LocationGetContactsStructTest, ReleasingTheStoreDuringASlowLoadIsSafe)
{
    auto shared = loadedStore();
    AddressBook::holdAccessAnswers(true);
    shared->reloadLocationGetContactsStruct();
    std::weak_ptr<Store> released = shared;
    // Keeps the container alive after its store is gone, so its contents can still be checked.
    const auto nodes = shared->locationContactsDataArray();
    // The test's pointer and the shared one are both given up, which leaves the pending load as
    // the holder.
    shared.reset();
    Store::attemptDealloc();
    // The load holds the store until it ends.
    EXPECT_FALSE(released.expired());

    AddressBook::holdAccessAnswers(false);
    // The main loop stands still until the store is gone; settle then gives a hand-over still in
    // the queue its chance to run.
    waitUntilGone(released);
    settle();
    // Nothing was handed over to the store that is gone.
    EXPECT_EQ(changed(), 1u);
    EXPECT_EQ(nodes->size(), 2u);
    // A new store loads afresh.
    const auto fresh = Store::shareLocationGetContactsStruct();
    // The recorder spans both stores: the first change came from the released one, the second
    // comes from the new one.
    ASSERT_TRUE(test::pumpUntil([&] { return changed() == 2; }));
    EXPECT_EQ(fresh->locationContactsDataArray()->size(), 2u);
}

} // namespace
