// The paging rule of a contacts restore: what ends it, and what it gathers.

#include "app/invite/RestorePaging.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(RestorePagingTest, APageThatAddsNothingNewEndsTheRestore)
{
    RestorePaging paging;
    paging.beginPage();
    EXPECT_TRUE(paging.add("张三", "13800000001"));
    EXPECT_TRUE(paging.add("李四", "13800000002"));
    // The same name and number again, in the page or a later one, is no contact more.
    EXPECT_FALSE(paging.add("张三", "13800000001"));
    EXPECT_TRUE(paging.asksForMore(10000));
    paging.beginPage();
    EXPECT_FALSE(paging.add("李四", "13800000002"));
    EXPECT_FALSE(paging.asksForMore(10000));
    // Another name on a known number, or another number, is new.
    paging.beginPage();
    EXPECT_TRUE(paging.add("李四四", "13800000002"));
    EXPECT_TRUE(paging.asksForMore(10000));
    // The total reached ends it too.
    EXPECT_FALSE(paging.asksForMore(3));
}

TEST(RestorePagingTest, ThePageCapEndsARestoreThatAlwaysBringsMore)
{
    RestorePaging paging;
    int asked = 0;
    do {
        paging.beginPage();
        ++asked;
        ASSERT_TRUE(paging.add("n", std::to_string(asked)));
    } while (paging.asksForMore(1'000'000) && asked < 10 * RestorePaging::kMaxPages);
    EXPECT_EQ(asked, RestorePaging::kMaxPages);
    EXPECT_EQ(paging.pages(), RestorePaging::kMaxPages);
    paging.reset();
    paging.beginPage();
    EXPECT_TRUE(paging.add("n", "1"));
    EXPECT_TRUE(paging.asksForMore(2));
}

// A server that claims 2^40 contacts and sends 5,000 new ones on every page.
TEST(RestorePagingTest, TheGatheredContactsAreCappedWhateverTheTotalSays)
{
    const long long claimed = 1LL << 40;
    RestorePaging paging;
    std::size_t gathered = 0;
    int page = 0;
    do {
        paging.beginPage();
        for (int i = 0; i < 5000; ++i)
            gathered += paging.add("联系人", std::to_string(page) + "-" + std::to_string(i)) ? 1 : 0;
        ++page;
    } while (paging.asksForMore(claimed) && page < RestorePaging::kMaxPages);
    EXPECT_EQ(gathered, RestorePaging::kMaxContacts);
    EXPECT_EQ(paging.gathered(), RestorePaging::kMaxContacts);
    EXPECT_EQ(page, static_cast<int>(RestorePaging::kMaxContacts / 5000) + 1);
    EXPECT_FALSE(paging.asksForMore(claimed));
    // A new restore starts empty.
    paging.reset();
    paging.beginPage();
    EXPECT_TRUE(paging.add("联系人", "1"));
    EXPECT_TRUE(paging.asksForMore(claimed));
}

TEST(RestorePagingTest, TheGatheredBytesAreCappedToo)
{
    const long long claimed = 1LL << 40;
    const std::string name(64 * 1024, 'n'); // 64 KiB a contact: 1,024 of them fill the cap
    RestorePaging paging;
    std::size_t gathered = 0;
    int page = 0;
    do {
        paging.beginPage();
        for (int i = 0; i < 20; ++i)
            gathered += paging.add(name, std::to_string(page * 20 + i)) ? 1 : 0;
        ++page;
    } while (paging.asksForMore(claimed) && page < RestorePaging::kMaxPages);
    EXPECT_LT(gathered, 1024u);
    EXPECT_GT(gathered, 1000u);
    EXPECT_LE(paging.gatheredBytes(), RestorePaging::kMaxBytes);
    EXPECT_LT(page, RestorePaging::kMaxPages);
    EXPECT_FALSE(paging.asksForMore(claimed));
    // Nothing more is gathered, however small.
    paging.beginPage();
    EXPECT_FALSE(paging.add("a", "1"));
}

} // namespace
