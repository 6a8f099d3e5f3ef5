#include "platform/text/ChineseCollation.h"

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

TEST(ChineseCollationTest, ComparesByPinyin)
{
  // In UTF-8 byte order 张 (E5 BC A0) comes before 阿 (E9 98 BF).
  EXPECT_LT(compareChinese("阿", "张"), 0);
  EXPECT_GT(compareChinese("张", "阿"), 0);
  EXPECT_EQ(compareChinese("张三", "张三"), 0);
  EXPECT_LT(compareChinese("张三", "张四"), 0);
  EXPECT_LT(compareChinese("", "阿"), 0);
}

TEST(ChineseCollationTest, SortsNames)
{
  std::vector<std::string> names = { "张三", "王五", "阿明", "李四", "陈一" };
  sortChinese(names);
  EXPECT_EQ(names, (std::vector<std::string> { "阿明", "陈一", "李四", "王五", "张三" }));
}

}  // namespace
