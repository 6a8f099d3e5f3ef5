/*
 * Appends each encoded pair to one string, so the text is complete after every add.
 */
#include "platform/text/QueryBuilder.h"

#include "platform/text/PercentEncoding.h"

namespace platform::text {

QueryBuilder::QueryBuilder(std::initializer_list<std::pair<std::string_view, std::string_view>> pairs)
{
  for (const auto& [key, value] : pairs)
    add(key, value);
}

QueryBuilder& QueryBuilder::add(std::string_view key, std::string_view value)
{
  // Each pair writes at least "=", so even an empty key and value make the next pair get its
  // separator.
  if (!m_text.empty())
    m_text += '&';
  m_text += percentEncode(key);
  m_text += '=';
  m_text += percentEncode(value);
  return *this;
}

QueryBuilder& QueryBuilder::add(std::string_view key, std::int64_t value)
{
  return add(key, std::string_view(std::to_string(value)));
}

}  // namespace platform::text
