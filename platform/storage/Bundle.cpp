/*
 * Finds resource files and translated strings in a bundle directory, trying language folders in
 * order of preference. Both lookups take m_mutex, bring the directory up to date through
 * directoryLocked and walk the list from languageFoldersLocked. String tables are parsed by
 * StringsReader on first use and cached in m_tables until the directory changes. Methods ending in
 * Locked expect the caller to hold the mutex. Names from callers are checked before they become
 * part of a path.
 */
#include "platform/storage/Bundle.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/storage/UserDefaults.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace platform {

namespace {

constexpr std::string_view kDefaultTable = "Localizable";

// Writes one code point as one to four bytes: the lead byte holds the top bits and each further
// byte six more. U+00E9 becomes C3 A9, U+4E2D becomes E4 B8 AD and U+1F600 becomes F0 9F 98 80.
void appendUtf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xc0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xe0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    } else {
        out.push_back(static_cast<char>(0xf0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3f)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3f)));
    }
}

// A cursor over the text of a strings table: m_text is the part still unread and shrinks from the
// front. It is only a view, so the text must outlive the reader.
class StringsReader {
public:
    explicit StringsReader(std::string_view text)
        : m_text(text)
    {
        // Drops a UTF-8 byte order mark, which would otherwise stand before the first key and end
        // the parsing at once.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF")
            m_text.remove_prefix(3);
    }

    // Skips white space and comments; false at the end of the text.
    bool skipToToken()
    {
        for (;;) {
            while (!m_text.empty() && std::string_view(" \t\r\n\f\v").find(m_text.front()) != std::string_view::npos)
                m_text.remove_prefix(1);
            if (m_text.starts_with("/*")) {
                const auto end = m_text.find("*/", 2);
                m_text.remove_prefix(end == std::string_view::npos ? m_text.size() : end + 2);
            } else if (m_text.starts_with("//")) {
                const auto end = m_text.find('\n');
                m_text.remove_prefix(end == std::string_view::npos ? m_text.size() : end + 1);
            } else {
                return !m_text.empty();
            }
        }
    }

    bool take(char c)
    {
        // On a mismatch only white space and comments are consumed, so the caller can try another
        // character next, as parseStringsTable does with ";" and then "=".
        if (!skipToToken() || m_text.front() != c)
            return false;
        m_text.remove_prefix(1);
        return true;
    }

    std::optional<std::string> quoted()
    {
        if (!take('"'))
            return std::nullopt;
        // From here the characters are read directly, not through skipToToken, so spaces and
        // comment marks inside the quotes are kept.
        std::string out;
        while (!m_text.empty()) {
            const char c = m_text.front();
            m_text.remove_prefix(1);
            if (c == '"')
                return out;
            if (c != '\\') {
                out.push_back(c);
                continue;
            }
            if (m_text.empty())
                break;
            const char escaped = m_text.front();
            m_text.remove_prefix(1);
            switch (escaped) {
            case 'n': out.push_back('\n'); break;
            case 't': out.push_back('\t'); break;
            case 'r': out.push_back('\r'); break;
            case 'u':
            case 'U': appendUtf8(out, unicodeEscape()); break;
            default: out.push_back(escaped); break;
            }
        }
        // The text ended before the closing quote; the partial string is discarded.
        return std::nullopt;
    }

private:
    std::optional<char32_t> hex4()
    {
        if (m_text.size() < 4)
            return std::nullopt;
        char32_t value = 0;
        for (char c : m_text.substr(0, 4)) {
            const auto digit = std::string_view("0123456789abcdef").find(static_cast<char>(std::tolower(c)));
            if (digit == std::string_view::npos)
                return std::nullopt;
            value = value * 16 + static_cast<char32_t>(digit);
        }
        m_text.remove_prefix(4);
        return value;
    }

    // After "\u": four hex digits, joined with a following "\uDC00".."\uDFFF".
    char32_t unicodeEscape()
    {
        constexpr char32_t replacement = 0xfffd;
        const auto first = hex4();
        if (!first)
            return replacement;
        if (*first < 0xd800 || *first > 0xdfff)
            return *first;
        // A low surrogate on its own, or a high one without another escape after it, has no
        // character of its own and becomes U+FFFD.
        if (*first > 0xdbff || !(m_text.starts_with("\\u") || m_text.starts_with("\\U")))
            return replacement;
        const std::string_view before = m_text;
        m_text.remove_prefix(2);
        const auto second = hex4();
        if (!second || *second < 0xdc00 || *second > 0xdfff) {
            m_text = before;
            return replacement;
        }
        return 0x10000 + ((*first - 0xd800) << 10) + (*second - 0xdc00);
    }

    std::string_view m_text;
};

// The folder's base language: "zh" of "zh-Hans", "en" of "en_US".
std::string baseLanguage(const std::string& language) { return language.substr(0, language.find_first_of("-_")); }

// Checks the path part by part. An empty path passes and stands for the bundle directory itself; a
// trailing slash is accepted too.
bool isPlainRelativePath(std::string_view path)
{
    while (!path.empty()) {
        const auto slash = path.find('/');
        if (!isPlainFileComponent(path.substr(0, slash)))
            return false;
        path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    }
    return true;
}

std::string resourceFileName(std::string_view name, std::string_view type)
{
    std::string file(name);
    if (!type.empty())
        file.append(".").append(type);
    // The bare name is checked as well as the joined one, because adding the type could make an
    // unacceptable name look acceptable. An empty return means refused.
    return isPlainFileComponent(name) && isPlainFileComponent(file) ? file : std::string();
}

}  // namespace

Bundle& Bundle::mainBundle()
{
    static Bundle bundle { FollowDeviceRoot {} };
    return bundle;
}

Bundle::Bundle(std::string directory)
    : m_directory(std::move(directory))
{
}

Bundle::Bundle(FollowDeviceRoot)
    : m_directory(DeviceFolder::Bundle)
{
}

const std::string& Bundle::directoryLocked()
{
    // The cache keys name only the language folder and table, not the directory, so tables from
    // the old directory would be served if they were kept.
    if (m_directory.follow())
        m_tables.clear();
    return m_directory.path();
}

std::string Bundle::bundlePath()
{
    std::lock_guard lock(m_mutex);
    return directoryLocked();
}

void Bundle::setPreferredLanguages(std::vector<std::string> languages)
{
    std::lock_guard lock(m_mutex);
    // The cached tables can stay: they are stored per language folder, and the order of folders is
    // worked out again at each lookup. An empty list brings back the AppleLanguages default.
    m_preferredLanguages = std::move(languages);
}

std::vector<std::string> Bundle::languageFoldersLocked()
{
    std::vector<std::string> languages = m_preferredLanguages;
    if (languages.empty()) {
        const Value stored = UserDefaults::standard().objectForKey("AppleLanguages");
        for (const Value& language : stored.array())
            if (language.isString())
                languages.push_back(language.string());
    }
    // The development language comes after the user's choices, so it fills in only what they lack.
    languages.push_back(kDevelopmentLanguage);

    std::vector<std::string> folders;
    const auto add = [&folders](const std::string& language) {
        const std::string folder = language + ".lproj";
        // Duplicates are dropped and the first position counts. "zh-Hans" gives zh-Hans.lproj and
        // then zh.lproj, while "en" is its own base language and gives en.lproj once.
        if (isPlainFileComponent(language) && std::find(folders.begin(), folders.end(), folder) == folders.end())
            folders.push_back(folder);
    };
    for (const std::string& language : languages) {
        add(language);
        add(baseLanguage(language));
    }
    add("Base");
    return folders;
}

std::string Bundle::pathForResourceOfType(std::string_view name, std::string_view type)
{
    return pathForResourceOfTypeInDirectory(name, type, {});
}

std::string Bundle::pathForResourceOfTypeInDirectory(std::string_view name, std::string_view type,
                                                     std::string_view subdirectory)
{
    const std::string file = resourceFileName(name, type);
    if (file.empty() || !isPlainRelativePath(subdirectory))
        return {};
    const std::string inner = subdirectory.empty() ? file : std::string(subdirectory) + "/" + file;

    std::lock_guard lock(m_mutex);
    const std::string& directory = directoryLocked();
    // The copy outside the language folders is tried first and wins over a localized one. For
    // logo.png in img the order is img/logo.png, then zh-Hans.lproj/img/logo.png and so on.
    std::vector<std::string> candidates { directory + "/" + inner };
    for (const std::string& folder : languageFoldersLocked())
        candidates.push_back(directory + "/" + folder + "/" + inner);
    std::error_code error;
    // With the error code, exists does not throw; a path that cannot be checked counts as absent
    // and the next one is tried.
    for (const std::string& candidate : candidates)
        if (std::filesystem::exists(candidate, error))
            return candidate;
    return {};
}

const std::map<std::string, std::string>& Bundle::tableLocked(const std::string& folder, const std::string& table)
{
    const std::string key = folder + "/" + table;
    auto found = m_tables.find(key);
    if (found == m_tables.end()) {
        // Uses the path as it stands, so the caller must have called directoryLocked under the
        // same lock. A file that cannot be read is cached as an empty table and is not tried again
        // until the cache is cleared.
        const auto text = Files::read(m_directory.path() + "/" + key + ".strings");
        found = m_tables.emplace(key, text ? parseStringsTable(*text) : std::map<std::string, std::string>()).first;
    }
    return found->second;
}

std::string Bundle::localizedStringForKeyValueTable(std::string_view key, std::string_view value,
                                                    std::string_view table)
{
    const std::string tableName(table.empty() ? kDefaultTable : table);
    if (isPlainFileComponent(tableName)) {
        std::lock_guard lock(m_mutex);
        // Called for its effect alone: it drops stale tables before tableLocked reads the cache.
        directoryLocked();
        for (const std::string& folder : languageFoldersLocked()) {
            // The fallback works key by key: a key missing from zh-Hans.lproj can still come from
            // zh.lproj or the development language. A translation that is present but empty is
            // returned as it is.
            const auto& strings = tableLocked(folder, tableName);
            const auto found = strings.find(std::string(key));
            if (found != strings.end())
                return found->second;
        }
    }
    return std::string(value.empty() ? key : value);
}

std::string Bundle::localizedString(std::string_view key)
{
    return mainBundle().localizedStringForKeyValueTable(key);
}

std::map<std::string, std::string> Bundle::parseStringsTable(std::string_view text)
{
    std::map<std::string, std::string> strings;
    StringsReader reader(text);
    // Parsing stops at the first malformed entry and keeps what was read before it. When a key
    // occurs twice, the later entry replaces the earlier one.
    while (reader.skipToToken()) {
        auto key = reader.quoted();
        if (!key)
            break;
        // A lone "key"; stands for itself.
        if (reader.take(';')) {
            strings.insert_or_assign(*key, *key);
            continue;
        }
        std::optional<std::string> value;
        if (!reader.take('=') || !(value = reader.quoted()) || !reader.take(';'))
            break;
        strings.insert_or_assign(std::move(*key), std::move(*value));
    }
    return strings;
}

}  // namespace platform
