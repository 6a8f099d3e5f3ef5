#pragma once

// Chinese characters to pinyin, character by character with the ICU
// transliterator "Han-Latin; Latin-ASCII": no tone marks, no separators,
// upper-cased. A character without pinyin is kept as it is ("张三 Ann" ->
// "ZHANGSAN ANN"). Any thread: the shared transliterator is created once and
// used under a lock.

#include <string>
#include <string_view>

namespace platform::text {

// "张三" -> "ZHANGSAN".
std::string pinyin(std::string_view text);

// The first letter of each character's pinyin: "张三" -> "ZS", "Ann" -> "ANN".
std::string pinyinFirstLetters(std::string_view text);

// The first letter of the first character's pinyin: "张三" -> "Z"; "" for "".
std::string pinyinFirstLetter(std::string_view text);

}  // namespace platform::text
