#include "logic/command/LogMask.h"

#include "platform/text/AsciiCase.h"

#include <algorithm>
#include <cctype>

namespace logic {

namespace {

// The endings of every name the system sends or stores a secret under:
// "token", "itoken", "user_password", "oldpsw", "newpsw", "active_pass",
// "kPass", "rkey".
constexpr std::string_view kSecretSuffixes[] = { "token", "psw", "password", "pass", "key" };
constexpr std::string_view kMask = "***";

bool endsWithSecretName(std::string_view name)
{
    return std::any_of(std::begin(kSecretSuffixes), std::end(kSecretSuffixes), [name](std::string_view suffix) {
        return platform::text::endsWithIgnoringAsciiCase(name, suffix);
    });
}

bool isNameCharacter(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
}

// The name that ends right before `end`.
std::string_view nameBefore(std::string_view text, std::size_t end)
{
    std::size_t begin = end;
    while (begin > 0 && isNameCharacter(text[begin - 1]))
        --begin;
    return text.substr(begin, end - begin);
}

} // namespace

std::string maskSecrets(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char c = text[i];
        out += c;
        ++i;
        if (c == '=' && endsWithSecretName(nameBefore(text, i - 1))) {
            // name=value: the value runs to the next separator.
            std::size_t end = text.find_first_of("& \t\r\n\"'", i);
            end = end == std::string_view::npos ? text.size() : end;
            out += kMask;
            i = end;
        } else if (c == '"' && i >= 2) {
            // "name" : "value": a closing quote of a secret name.
            const std::size_t open = text.rfind('"', i - 2);
            if (open == std::string_view::npos || !endsWithSecretName(text.substr(open + 1, i - open - 2)))
                continue;
            std::size_t j = text.find_first_not_of(" \t\r\n", i);
            if (j == std::string_view::npos || text[j] != ':')
                continue;
            j = text.find_first_not_of(" \t\r\n", j + 1);
            if (j == std::string_view::npos || text[j] == '{' || text[j] == '[')
                continue;
            if (text[j] != '"') {
                // A number (or another bare value) runs to the next delimiter.
                std::size_t end = text.find_first_of(",}] \t\r\n", j);
                end = end == std::string_view::npos ? text.size() : end;
                out.append(text.substr(i, j - i));
                out += kMask;
                i = end;
                continue;
            }
            std::size_t end = j + 1;
            while (end < text.size() && text[end] != '"')
                end += text[end] == '\\' ? 2 : 1;
            out.append(text.substr(i, j + 1 - i));
            out += kMask;
            i = std::min(end, text.size());
        }
    }
    return out;
}

} // namespace logic
