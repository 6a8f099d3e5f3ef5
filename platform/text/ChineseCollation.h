#pragma once

// Comparing and sorting names in Chinese (pinyin) collation order, as a
// Chinese-language phone lists them: "阿" before "张". Any thread: the shared
// collator is created once and only read afterwards.

#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

// Negative, zero or positive as a sorts before, with or after b.
int compareChinese(std::string_view a, std::string_view b);

// Stable: texts that collate equal keep their order.
void sortChinese(std::vector<std::string>& texts);

}  // namespace platform::text
