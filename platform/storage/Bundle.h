#pragma once
// The application bundle: resource files by name and type, and localized
// string tables ("<language>.lproj/<table>.strings", lines of the form
// "key" = "value"; with /* */ and // comments, UTF-8). Any thread.

#include "platform/core/DevicePath.h"

#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class Bundle {
public:
    // The language of the bundle's own texts, tried after the preferred ones.
    static constexpr const char* kDevelopmentLanguage = "zh-Hans";

    // The bundle in DeviceRoot::bundleDirectory(); follows a change of it.
    static Bundle& mainBundle();
    explicit Bundle(std::string directory);

    Bundle(const Bundle&) = delete;
    Bundle& operator=(const Bundle&) = delete;

    std::string bundlePath();

    // "<name>.<type>" (just <name> when the type is empty) in the bundle's
    // folder, then in the language folders in preference order. "" when
    // missing, or when the name is not one plain file name.
    std::string pathForResourceOfType(std::string_view name, std::string_view type);
    // The same inside a relative subfolder of the bundle.
    std::string pathForResourceOfTypeInDirectory(std::string_view name, std::string_view type,
                                                 std::string_view subdirectory);

    // The text of `key` in `table` ("Localizable" when empty) of the first
    // language that has it; else `value` when not empty, else the key.
    std::string localizedStringForKeyValueTable(std::string_view key, std::string_view value = {},
                                                std::string_view table = {});
    // localizedStringForKeyValueTable of the main bundle.
    static std::string localizedString(std::string_view key);

    // Languages tried first, best first. Without them the user default
    // "AppleLanguages" (an array of language codes) is used.
    void setPreferredLanguages(std::vector<std::string> languages);

    // Parses the content of a strings table; malformed input ends the table
    // where it goes wrong, keeping the entries before.
    static std::map<std::string, std::string> parseStringsTable(std::string_view text);

private:
    struct FollowDeviceRoot {};
    explicit Bundle(FollowDeviceRoot);

    // REQUIRES: m_mutex held.
    const std::string& directoryLocked();
    std::vector<std::string> languageFoldersLocked();
    // REQUIRES: m_mutex held and directoryLocked() called.
    const std::map<std::string, std::string>& tableLocked(const std::string& folder, const std::string& table);

    std::mutex m_mutex;
    DevicePath m_directory;
    std::vector<std::string> m_preferredLanguages;
    // Parsed tables by "<folder>/<table>".
    std::map<std::string, std::map<std::string, std::string>> m_tables;
};

}  // namespace platform
