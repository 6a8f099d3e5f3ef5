#pragma once

// A compiled regular expression in ICU syntax (possessive quantifiers such as
// "*+" and "{1,}+", \p{...} classes) over UTF-8 text. Spans are reported in
// UTF-8 byte offsets and in UTF-16 units. A Regex is immutable once compiled;
// one object may be used from several threads at once.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::text {

struct TextRange {
  std::size_t begin { 0 };
  std::size_t end { 0 };

  std::size_t size() const { return end - begin; }
  bool operator==(const TextRange&) const = default;
};

struct RegexGroup {
  bool matched { false };  // false for a group that took no part in the match
  std::string text;
  TextRange bytes;  // UTF-8 byte offsets into the searched text
  TextRange utf16;  // the same span in UTF-16 units
};

struct RegexMatch {
  std::vector<RegexGroup> groups;  // [0] is the whole match, [n] capture group n

  const std::string& text() const { return groups.front().text; }
  const TextRange& bytes() const { return groups.front().bytes; }
  const TextRange& utf16() const { return groups.front().utf16; }
};

class Regex {
public:
  enum Flags : unsigned {
    None = 0,
    CaseInsensitive = 1u << 0,
    Multiline = 1u << 1,  // ^ and $ match at line breaks
    DotAll = 1u << 2,     // . matches line breaks
  };

  // Nothing for a pattern ICU refuses; `error`, when given, receives why.
  static std::optional<Regex> compile(std::string_view pattern, unsigned flags = None, std::string* error = nullptr);

  // Whether the whole text matches.
  bool fullMatch(std::string_view text) const;
  std::optional<RegexMatch> findFirst(std::string_view text) const;
  // All matches, left to right, without overlap.
  std::vector<RegexMatch> findAll(std::string_view text) const;
  // Replaces every match; "$n" in the replacement stands for group n and "\$"
  // for a dollar sign. The text comes back unchanged when the replacement
  // names a group the pattern lacks.
  std::string replaceAll(std::string_view text, std::string_view replacement) const;

  const std::string& pattern() const { return m_pattern; }

private:
  struct Impl;
  Regex(std::string pattern, std::shared_ptr<const Impl> impl);

  std::string m_pattern;
  std::shared_ptr<const Impl> m_impl;
};

}  // namespace platform::text
