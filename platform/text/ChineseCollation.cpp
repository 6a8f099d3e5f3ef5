/*
 * Orders UTF-8 texts with one shared ICU collator for "zh", and falls back to plain byte order
 * when ICU cannot compare. Sorting uses the same comparison.
 */
#include "platform/text/ChineseCollation.h"

#include <algorithm>
#include <memory>

#include <unicode/coll.h>

namespace platform::text {

namespace {

// Compare through a const collator is thread-safe; only creation needs the
// one-time guard of the static.
const icu::Collator* chineseCollator()
{
  // A failed creation is kept as null and not tried again, so later comparisons stay on byte
  // order.
  static const std::unique_ptr<icu::Collator> collator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::Collator> c(icu::Collator::createInstance(icu::Locale("zh"), status));
    return U_SUCCESS(status) ? std::move(c) : nullptr;
  }();
  return collator.get();
}

icu::StringPiece piece(std::string_view s) { return icu::StringPiece(s.data(), static_cast<int32_t>(s.size())); }

}  // namespace

int compareChinese(std::string_view a, std::string_view b)
{
  if (const icu::Collator* collator = chineseCollator()) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = collator->compareUTF8(piece(a), piece(b), status);
    // UCollationResult is -1, 0 or 1, so it already serves as the sign.
    if (U_SUCCESS(status))
      return r;
  }
  return a.compare(b);
}

void sortChinese(std::vector<std::string>& texts)
{
  std::stable_sort(texts.begin(), texts.end(),
                   [](const std::string& a, const std::string& b) { return compareChinese(a, b) < 0; });
}

}  // namespace platform::text
