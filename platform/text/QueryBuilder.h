#pragma once

// Builds a query string or form body ("a=1&b=2") from ordered key-value
// pairs. Callers pass raw text; each key and value is percent-encoded exactly
// once here (see PercentEncoding.h), so a value is never encoded twice and
// plain values stay byte-identical. One builder per thread at a time.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform::text {

class QueryBuilder {
public:
  QueryBuilder() = default;
  QueryBuilder(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs);

  QueryBuilder& add(std::string_view key, std::string_view value);
  QueryBuilder& add(std::string_view key, const char* value) { return add(key, std::string_view(value)); }
  QueryBuilder& add(std::string_view key, std::int64_t value);

  bool empty() const { return m_text.empty(); }
  // The pairs in the order added, joined by "&"; empty for no pairs.
  const std::string& str() const { return m_text; }

private:
  std::string m_text;
};

}  // namespace platform::text
