#include "platform/text/Pinyin.h"

#include <memory>
#include <mutex>
#include <unordered_map>

#include <unicode/locid.h>
#include <unicode/translit.h>

#include "platform/text/IcuSupport.h"
#include "platform/text/Utf8.h"

namespace platform::text {

namespace {

// Creating the transliterator takes long and it is not safe to share between
// threads, so one instance serves all under a lock. Answers are kept per
// character: contact search converts every name on every keystroke.
class PinyinTable {
public:
  static PinyinTable& shared()
  {
    static PinyinTable table;
    return table;
  }

  // The upper-cased pinyin of one character, or the character itself
  // (upper-cased) when it has none.
  std::string syllable(char32_t c)
  {
    std::lock_guard lock(m_mutex);
    if (auto it = m_cache.find(c); it != m_cache.end())
      return it->second;
    icu::UnicodeString s(static_cast<UChar32>(c));
    if (m_transliterator)
      m_transliterator->transliterate(s);
    if (s.isEmpty())
      s = icu::UnicodeString(static_cast<UChar32>(c));
    s.toUpper(icu::Locale::getRoot());
    std::string out = detail::toUtf8(s);
    if (m_cache.size() < kCacheLimit)
      m_cache.emplace(c, out);
    return out;
  }

private:
  PinyinTable()
  {
    UErrorCode status = U_ZERO_ERROR;
    m_transliterator.reset(icu::Transliterator::createInstance("Han-Latin; Latin-ASCII", UTRANS_FORWARD, status));
    if (U_FAILURE(status))
      m_transliterator.reset();
  }

  static constexpr std::size_t kCacheLimit = 65536;

  std::mutex m_mutex;
  std::unique_ptr<icu::Transliterator> m_transliterator;
  std::unordered_map<char32_t, std::string> m_cache;
};

// First code point of a non-empty UTF-8 text.
std::string firstCharacter(std::string_view text)
{
  return std::string(text.substr(0, decodeUtf8(text, 0).size));
}

template<typename Each>
void forEachSyllable(std::string_view text, Each each)
{
  PinyinTable& table = PinyinTable::shared();
  for (std::size_t i = 0; i < text.size();) {
    const Utf8Char c = decodeUtf8(text, i);
    each(table.syllable(c.codePoint));
    i += c.size;
  }
}

}  // namespace

std::string pinyin(std::string_view text)
{
  std::string out;
  forEachSyllable(text, [&](const std::string& s) { out += s; });
  return out;
}

std::string pinyinFirstLetters(std::string_view text)
{
  std::string out;
  forEachSyllable(text, [&](const std::string& s) { out += firstCharacter(s); });
  return out;
}

std::string pinyinFirstLetter(std::string_view text)
{
  if (text.empty())
    return {};
  return firstCharacter(PinyinTable::shared().syllable(decodeUtf8(text, 0).codePoint));
}

}  // namespace platform::text
