/*
 * Checks the conversion of Chinese text to upper-case Latin letters. One table drives the full
 * reading, the first letters and the first letter over the same inputs. A second test computes
 * answers on one thread and then expects four threads to reproduce them.
 */
#include "platform/text/Pinyin.h"

#include <thread>
#include <vector>

#include <gtest/gtest.h>

using namespace platform::text;

namespace {

struct PinyinCase {
  const char* text;
  const char* pinyin;
  const char* firstLetters;
  const char* firstLetter;
};

TEST(PinyinTest, ConvertsCharacterByCharacter)
{
  // Characters without a reading pass through whole, so "李a1" gives LIA1 and LA1, and a leading
  // emoji is its own first letter.
  const PinyinCase cases[] = {
    { "张三", "ZHANGSAN", "ZS", "Z" },
    { "王小明", "WANGXIAOMING", "WXM", "W" },
    { "Ann Lee", "ANN LEE", "ANN LEE", "A" },
    { "李a1", "LIA1", "LA1", "L" },
    { "张😀三", "ZHANG😀SAN", "Z😀S", "Z" },
    { "😀张", "😀ZHANG", "😀Z", "😀" },
    { "1号", "1HAO", "1H", "1" },
    { "绿", "LU", "L", "L" },
    { "", "", "", "" },
  };
  for (const auto& c : cases) {
    EXPECT_EQ(pinyin(c.text), c.pinyin) << c.text;
    EXPECT_EQ(pinyinFirstLetters(c.text), c.firstLetters) << c.text;
    EXPECT_EQ(pinyinFirstLetter(c.text), c.firstLetter) << c.text;
  }
}

TEST(PinyinTest, SameAnswersFromManyThreads)
{
  const std::string names[] = { "张三", "李四", "王五", "赵六", "欧阳修" };
  std::vector<std::string> expected;
  for (const auto& n : names)
    expected.push_back(pinyin(n) + "/" + pinyinFirstLetters(n));

  std::vector<std::vector<std::string>> got(4);
  std::vector<std::thread> threads;
  for (auto& out : got) {
    threads.emplace_back([&out, &names] {
      for (int round = 0; round < 50; ++round)
        for (const auto& n : names)
          out.push_back(pinyin(n) + "/" + pinyinFirstLetters(n));
    });
  }
  for (auto& t : threads)
    t.join();
  // Each thread appends the five names in order, so entry 7 belongs to name 7 % 5 = 2, "王五".
  for (const auto& out : got)
    for (std::size_t i = 0; i < out.size(); ++i)
      ASSERT_EQ(out[i], expected[i % std::size(names)]);
  EXPECT_EQ(expected[4], "OUYANGXIU/OYX");
}

}  // namespace
