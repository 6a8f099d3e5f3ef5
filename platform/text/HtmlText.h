#pragma once
// Text put into an HTML page: the five characters that could end a text or a
// quoted attribute value become entities. Header only, so the loopback
// servers use it too. Pure function, any thread.

#include <string>
#include <string_view>

namespace platform::text {

inline std::string escapedHtml(std::string_view text)
{
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
        case '&': escaped += "&amp;"; break;
        case '<': escaped += "&lt;"; break;
        case '>': escaped += "&gt;"; break;
        case '"': escaped += "&quot;"; break;
        case '\'': escaped += "&#39;"; break;
        default: escaped += c;
        }
    }
    return escaped;
}

} // namespace platform::text
