#include "platform/core/DeviceRoot.h"

#include "platform/core/Files.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <optional>
#include <random>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef CORVELA_SOURCE_RESOURCES
#define CORVELA_SOURCE_RESOURCES "resources"
#endif

namespace platform {

namespace {

namespace fs = std::filesystem;

constexpr const char* kIdentifierFile = "/system/unique-identifier";
constexpr std::size_t kMaxIdentifierLength = 128;

std::mutex gMutex;
std::string gRoot;   // guarded by gMutex; "" until chosen
std::string gBundle; // guarded by gMutex; "" means the repository's resources

// The data folder as last decided, so that the files asked for on every
// request do not each pay three stats for it. Guarded by gMutex.
struct DataFolder {
    std::string root;
    bool jailbroken { false };
    std::string path;
};
std::optional<DataFolder> gDataFolder;

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string defaultRoot()
{
    std::string dataHome = environment("XDG_DATA_HOME");
    if (dataHome.empty() || dataHome.front() != '/') {
        std::string home = environment("HOME");
        if (home.empty()) {
            if (const passwd* entry = getpwuid(getuid()))
                home = entry->pw_dir;
        }
        dataHome = home + "/.local/share";
    }
    return dataHome + "/corvela/device";
}

std::string ensured(std::string path)
{
    Files::makeDirectories(path);
    return path;
}

bool isValidIdentifier(const std::string& identifier)
{
    if (identifier.empty() || identifier.size() > kMaxIdentifierLength)
        return false;
    for (unsigned char c : identifier) {
        if (c <= ' ' || c >= 0x7f)
            return false;
    }
    return true;
}

std::string makeUuid()
{
    std::random_device device;
    unsigned char bytes[16];
    for (auto& byte : bytes)
        byte = static_cast<unsigned char>(device() & 0xff);
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0f) | 0x40); // version 4
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3f) | 0x80); // RFC 4122 variant
    std::string text;
    char hex[3];
    for (int i = 0; i < 16; ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            text += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

std::string readSmallFile(const std::string& path)
{
    std::string content = Files::read(path).value_or(std::string());
    while (!content.empty() && (content.back() == '\n' || content.back() == '\r'))
        content.pop_back();
    return content;
}

} // namespace

bool isPlainFileComponent(std::string_view name)
{
    return !name.empty() && name != "." && name != ".." && name.find_first_of(std::string_view("/\\\0", 3)) == std::string_view::npos;
}

bool DeviceRoot::configure(std::string_view option)
{
    std::string chosen(option);
    if (chosen.empty())
        chosen = environment(kEnvironmentVariable);
    if (chosen.empty())
        chosen = defaultRoot();
    std::error_code error;
    fs::path absolute = fs::absolute(chosen, error).lexically_normal();
    if (error)
        return false;
    std::string root = absolute.string();
    while (root.size() > 1 && root.back() == '/')
        root.pop_back();
    {
        std::lock_guard lock(gMutex);
        gRoot = root;
        gDataFolder.reset();
    }
    return Files::makeDirectories(root) && Files::makeDirectories(root + "/home/Documents")
        && Files::makeDirectories(root + "/Library");
}

std::string DeviceRoot::optionFromArguments(int argc, const char* const* argv)
{
    const std::string_view option(kOption);
    std::string value;
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view argument(argv[i]);
        if (argument == option && i + 1 < argc && argv[i + 1])
            value = argv[++i];
        else if (argument.size() > option.size() && argument.substr(0, option.size()) == option
                 && argument[option.size()] == '=')
            value = std::string(argument.substr(option.size() + 1));
    }
    return value;
}

std::string DeviceRoot::path()
{
    {
        std::lock_guard lock(gMutex);
        if (!gRoot.empty())
            return gRoot;
    }
    configure();
    std::lock_guard lock(gMutex);
    return gRoot;
}

std::string DeviceRoot::homeDirectory()
{
    return ensured(path() + "/home");
}

std::string DeviceRoot::documentsDirectory()
{
    return ensured(path() + "/home/Documents");
}

std::string DeviceRoot::temporaryDirectory()
{
    return ensured(path() + "/home/tmp");
}

std::string DeviceRoot::dataDirectory()
{
    const std::string root = path();
    {
        std::lock_guard lock(gMutex);
        if (gDataFolder && gDataFolder->root == root)
            return gDataFolder->path;
    }
    const bool jailbroken = isJailbroken();
    std::string folder = jailbroken ? ensured(homeDirectory() + "/Document") : documentsDirectory();
    std::lock_guard lock(gMutex);
    if (gRoot == root)
        gDataFolder = DataFolder { root, jailbroken, folder };
    return folder;
}

std::string DeviceRoot::libraryDirectory()
{
    return ensured(path() + "/Library");
}

std::string DeviceRoot::bundleDirectory()
{
    std::lock_guard lock(gMutex);
    return gBundle.empty() ? std::string(CORVELA_SOURCE_RESOURCES) : gBundle;
}

void DeviceRoot::setBundleDirectory(std::string directory)
{
    std::lock_guard lock(gMutex);
    gBundle = std::move(directory);
}

std::string DeviceRoot::resolve(std::string_view devicePath)
{
    if (devicePath.empty() || devicePath.front() != '/')
        return "";
    std::string resolved = path();
    std::size_t start = 0;
    while (start < devicePath.size()) {
        std::size_t end = devicePath.find('/', start);
        if (end == std::string_view::npos)
            end = devicePath.size();
        const std::string_view component = devicePath.substr(start, end - start);
        start = end + 1;
        if (component.empty() || component == ".")
            continue;
        if (!isPlainFileComponent(component))
            return "";
        resolved += '/';
        resolved += component;
    }
    return resolved;
}

bool DeviceRoot::isJailbroken()
{
    std::error_code error;
    const std::string root = path();
    const bool jailbroken = fs::exists(resolve(kJailbreakMarker), error)
        || fs::is_directory(resolve(kAptMarker), error);
    // Markers that came or went since the data folder was decided decide it again.
    std::lock_guard lock(gMutex);
    if (gDataFolder && (gDataFolder->root != root || gDataFolder->jailbroken != jailbroken))
        gDataFolder.reset();
    return jailbroken;
}

std::string DeviceRoot::uniqueIdentifier()
{
    const std::string file = path() + kIdentifierFile;
    std::lock_guard lock(gMutex); // one identifier even when two threads ask first
    std::string identifier = readSmallFile(file);
    if (isValidIdentifier(identifier))
        return identifier;
    identifier = makeUuid();
    Files::writeAtomically(file, identifier + "\n", 0600, Files::Parent::MakePrivate);
    return identifier;
}

bool DeviceRoot::setUniqueIdentifier(const std::string& identifier)
{
    if (!isValidIdentifier(identifier))
        return false;
    const std::string file = path() + kIdentifierFile;
    std::lock_guard lock(gMutex);
    return Files::writeAtomically(file, identifier + "\n", 0600, Files::Parent::MakePrivate);
}

} // namespace platform
