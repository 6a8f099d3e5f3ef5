/*
 * Compiles ICU patterns and runs them over UTF-8 text. Each search builds its own Utf8Search, with
 * its own matcher, so searches have only the compiled pattern in common. Matches report byte
 * offsets and UTF-16 offsets side by side. replaceAll instead converts the text to UTF-16 and
 * back.
 */
#include "platform/text/Regex.h"

#include <unicode/regex.h>
#include <unicode/utext.h>

#include "platform/text/IcuSupport.h"
#include "platform/text/Utf8.h"

namespace platform::text {

struct Regex::Impl {
  std::unique_ptr<icu::RegexPattern> pattern;
};

namespace {

// utext_openUTF8 allocates the UText when given null, and utext_close frees it.
struct UTextCloser {
  void operator()(UText* t) const { utext_close(t); }
};

// ICU matches directly on the UTF-8 bytes, so its native indices are byte
// offsets. The UText must outlive the matcher that reads it.
class Utf8Search {
public:
  Utf8Search(const icu::RegexPattern& pattern, std::string_view text)
      : m_text(text)
  {
    // An empty view may carry a null data pointer, so ICU gets a valid address instead.
    static const char kEmpty[] = "";
    m_utext.reset(utext_openUTF8(nullptr, text.empty() ? kEmpty : text.data(), static_cast<int64_t>(text.size()),
                                 &m_status));
    // m_status carries through the steps, so a failed one skips those after it.
    if (U_SUCCESS(m_status))
      m_matcher.reset(pattern.matcher(m_status));
    if (U_SUCCESS(m_status))
      m_matcher->reset(m_utext.get());
  }

  // Must be true before matches() or find(), which use m_matcher unchecked.
  bool ok() const { return U_SUCCESS(m_status) && m_matcher; }
  bool matches() { return m_matcher->matches(m_status) && U_SUCCESS(m_status); }
  bool find() { return m_matcher->find(m_status) && U_SUCCESS(m_status); }

  // Call only after a successful find() or matches(). groupCount() leaves out group 0, the whole
  // match, hence the extra entry.
  RegexMatch current()
  {
    RegexMatch match;
    const int32_t count = m_matcher->groupCount();
    match.groups.resize(static_cast<std::size_t>(count) + 1);
    for (int32_t g = 0; g <= count; ++g) {
      UErrorCode status = U_ZERO_ERROR;
      const int64_t begin = m_matcher->start64(g, status);
      const int64_t end = m_matcher->end64(g, status);
      // A group that took no part starts at -1 and keeps its unmatched entry: "(a)|(b)" on "b"
      // leaves group 1 unmatched and gives group 2 bytes 0 to 1.
      if (U_FAILURE(status) || begin < 0 || end < begin)
        continue;
      RegexGroup& group = match.groups[static_cast<std::size_t>(g)];
      group.matched = true;
      group.bytes = { static_cast<std::size_t>(begin), static_cast<std::size_t>(end) };
      group.text = std::string(m_text.substr(group.bytes.begin, group.bytes.size()));
      // Braces evaluate left to right, so the begin is counted before the end and the count runs
      // forward.
      group.utf16 = { unitsAt(group.bytes.begin), unitsAt(group.bytes.end) };
    }
    return match;
  }

private:
  // UTF-16 units before `byte`; counts on from the last answer, since the
  // offsets asked for mostly increase.
  std::size_t unitsAt(std::size_t byte)
  {
    // Groups can step back: for "(a)b" on "xab", group 0 ends at 3 and group 1 begins at 1, so
    // counting restarts from 0.
    if (byte < m_countedBytes) {
      m_countedBytes = 0;
      m_countedUnits = 0;
    }
    m_countedUnits += utf16Length(m_text.substr(m_countedBytes, byte - m_countedBytes));
    m_countedBytes = byte;
    return m_countedUnits;
  }

  // Only a view: the caller's text must outlive the search.
  std::string_view m_text;
  UErrorCode m_status { U_ZERO_ERROR };
  std::unique_ptr<UText, UTextCloser> m_utext;
  // Declared after m_utext so that it is destroyed first, as it reads from it.
  std::unique_ptr<icu::RegexMatcher> m_matcher;
  std::size_t m_countedBytes { 0 };
  std::size_t m_countedUnits { 0 };
};

uint32_t icuFlags(unsigned flags)
{
  uint32_t out = 0;
  if (flags & Regex::CaseInsensitive)
    out |= UREGEX_CASE_INSENSITIVE;
  if (flags & Regex::Multiline)
    out |= UREGEX_MULTILINE;
  if (flags & Regex::DotAll)
    out |= UREGEX_DOTALL;
  return out;
}

}  // namespace

Regex::Regex(std::string pattern, std::shared_ptr<const Impl> impl)
    : m_pattern(std::move(pattern))
    , m_impl(std::move(impl))
{
}

std::optional<Regex> Regex::compile(std::string_view pattern, unsigned flags, std::string* error)
{
  UErrorCode status = U_ZERO_ERROR;
  UParseError parseError {};
  auto impl = std::make_shared<Impl>();
  impl->pattern.reset(icu::RegexPattern::compile(detail::toUnicode(pattern), icuFlags(flags), parseError, status));
  if (U_FAILURE(status) || !impl->pattern) {
    // The caller may pass no error string; it is written only on failure.
    if (error)
      *error = std::string(u_errorName(status)) + " at offset " + std::to_string(parseError.offset);
    return std::nullopt;
  }
  return Regex(std::string(pattern), std::move(impl));
}

bool Regex::fullMatch(std::string_view text) const
{
  Utf8Search search(*m_impl->pattern, text);
  return search.ok() && search.matches();
}

std::optional<RegexMatch> Regex::findFirst(std::string_view text) const
{
  Utf8Search search(*m_impl->pattern, text);
  if (!search.ok() || !search.find())
    return std::nullopt;
  return search.current();
}

std::vector<RegexMatch> Regex::findAll(std::string_view text) const
{
  std::vector<RegexMatch> matches;
  Utf8Search search(*m_impl->pattern, text);
  if (!search.ok())
    return matches;
  // ICU steps past an empty match by itself, so the loop ends. A failure midway keeps the matches
  // found so far.
  while (search.find())
    matches.push_back(search.current());
  return matches;
}

std::string Regex::replaceAll(std::string_view text, std::string_view replacement) const
{
  UErrorCode status = U_ZERO_ERROR;
  // The matcher refers to this string without copying it, so it must stay alive until the
  // replacement is done.
  const icu::UnicodeString input = detail::toUnicode(text);
  std::unique_ptr<icu::RegexMatcher> matcher(m_impl->pattern->matcher(input, status));
  if (U_FAILURE(status))
    return std::string(text);
  // The replacement follows ICU's syntax: "$1" inserts group 1 and a backslash escapes. A group
  // the pattern lacks is an error, which returns the text unchanged.
  const icu::UnicodeString result = matcher->replaceAll(detail::toUnicode(replacement), status);
  if (U_FAILURE(status))
    return std::string(text);
  return detail::toUtf8(result);
}

}  // namespace platform::text
