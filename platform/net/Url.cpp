/*
 * Splits URLs with libcurl's parser behind a stricter gate: text with a byte that needs escaping
 * is refused before libcurl sees it. needsEscape() is the one rule both for refusing and for
 * escaping, so whatever escapeInvalidCharacters() returns passes that gate. loggableUrl() chains
 * the steps: escape, parse, then join the parts that may be logged.
 */
#include "platform/net/Url.h"

#include "platform/net/CurlUrlHandle.h"

#include <curl/curl.h>

#include <cctype>
#include <memory>

namespace platform {

namespace {

bool isHexDigit(char c)
{
    // isxdigit is undefined for negative values, which a plain char can hold, hence the cast.
    return std::isxdigit(static_cast<unsigned char>(c)) != 0;
}

// True for the byte at `i` when it cannot stand in a URL as it is.
bool needsEscape(std::string_view text, std::size_t i)
{
    const auto c = static_cast<unsigned char>(text[i]);
    if (c <= 0x20 || c >= 0x7f)
        return true;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return true;
    case '%':
        // A "%" stands only before two hex digits: "a%20b" passes, while "100%" and "%2" need it
        // escaped.
        return !(i + 2 < text.size() && isHexDigit(text[i + 1]) && isHexDigit(text[i + 2]));
    default:
        return false;
    }
}

// The index of the first byte that needs escaping; the size when none does.
std::size_t firstToEscape(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && !needsEscape(text, i))
        ++i;
    return i;
}

std::optional<std::string> part(CURLU* handle, CURLUPart which)
{
    char* value = nullptr;
    if (curl_url_get(handle, which, &value, 0) != CURLUE_OK || !value)
        return std::nullopt;
    std::string result(value);
    curl_free(value);
    return result;
}

// libcurl's parse of an absolute URL with a scheme; none when parse() fails.
CurlUrlHandle parsedHandle(std::string_view text, std::string* scheme)
{
    if (firstToEscape(text) != text.size())
        return nullptr;
    CurlUrlHandle handle(curl_url());
    if (!handle)
        return nullptr;
    // libcurl wants a terminated string, which a view need not be.
    const std::string copy(text);
    // Schemes libcurl has no support for are accepted, and "/../" in a path is kept as written.
    if (curl_url_set(handle.get(), CURLUPART_URL, copy.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_PATH_AS_IS)
        != CURLUE_OK)
        return nullptr;
    *scheme = part(handle.get(), CURLUPART_SCHEME).value_or("");
    if (scheme->empty())
        return nullptr;
    return handle;
}

} // namespace

std::optional<Url> Url::parse(std::string_view text)
{
    Url url;
    const CurlUrlHandle handle = parsedHandle(text, &url.scheme);
    if (!handle)
        return std::nullopt;
    url.host = part(handle.get(), CURLUPART_HOST).value_or("");
    if (auto port = part(handle.get(), CURLUPART_PORT))
        url.port = static_cast<unsigned>(std::stoul(*port));
    url.path = part(handle.get(), CURLUPART_PATH).value_or("");
    url.query = part(handle.get(), CURLUPART_QUERY).value_or("");
    return url;
}

bool Url::isValid(std::string_view text)
{
    std::string scheme;
    return parsedHandle(text, &scheme) != nullptr;
}

std::string Url::escapeInvalidCharacters(std::string_view text)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const std::size_t first = firstToEscape(text);
    if (first == text.size())
        return std::string(text);
    std::string escaped(text.substr(0, first));
    escaped.reserve(text.size() + 16);
    for (std::size_t i = first; i < text.size(); ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Judged on the input, not on the output, so an added "%" is not escaped again. The two
        // UTF-8 bytes C3 A9 become "%C3%A9".
        if (needsEscape(text, i)) {
            escaped += '%';
            escaped += kHex[c >> 4];
            escaped += kHex[c & 0x0f];
        } else {
            escaped += static_cast<char>(c);
        }
    }
    return escaped;
}

std::string Url::schemeHostPath() const
{
    std::string text = scheme + "://" + host;
    if (port)
        text += ":" + std::to_string(*port);
    return text + path;
}

std::string loggableUrl(std::string_view text)
{
    const auto url = Url::parse(Url::escapeInvalidCharacters(text));
    return url ? url->schemeHostPath() : std::string();
}

} // namespace platform
