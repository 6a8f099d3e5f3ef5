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

} // namespace
