// The keychain's two files as found on the device: the first 32 bytes are
// the install key file (shorter inputs give a short key file), the rest the
// items file. The keychain must read them, set aside what does not open, and
// afterwards still store and return a new item.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/security/Keychain.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t kKeySize = 32;

void writeFile(int folder, const char* name, std::string_view bytes)
{
    const int fd = ::openat(folder, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    ::close(fd);
}

// Empties the folder: the keychain sets files it cannot use aside under new
// names, and each input starts from its own two files only. Cheaper than
// removing and making the folder again on every input.
void clearFolder(int folder)
{
    DIR* listing = ::fdopendir(::dup(folder));
    if (!listing)
        std::abort();
    // The copied descriptor shares its position with the kept one, which the
    // last listing left at the end.
    ::rewinddir(listing);
    while (const dirent* entry = ::readdir(listing)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..")
            ::unlinkat(folder, entry->d_name, 0);
    }
    ::closedir(listing);
}

std::string g_folder;

void removeFolder()
{
    std::error_code ignored;
    std::filesystem::remove_all(g_folder, ignored);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static const int folder = [] {
        g_folder = (std::filesystem::temp_directory_path() / ("corvela-fuzz-keychain-" + std::to_string(::getpid())))
                       .string();
        std::filesystem::remove_all(g_folder);
        std::filesystem::create_directories(g_folder);
        std::filesystem::permissions(g_folder, std::filesystem::perms::owner_all);
        std::atexit(removeFolder);
        return ::open(g_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    }();
    if (folder < 0)
        std::abort();
    clearFolder(folder);

    const std::string_view input = fuzz::textOf(data, size);
    writeFile(folder, "install.key", input.substr(0, kKeySize));
    if (size > kKeySize)
        writeFile(folder, "items", input.substr(kKeySize));

    {
        platform::Keychain keychain(g_folder);
        for (const char* name : { "token", "password", "" })
            (void)keychain.get(name);
        // Whatever was found, the keychain stays usable.
        if (!keychain.set("token", "fresh") || keychain.get("token") != std::optional<std::string>("fresh"))
            std::abort();
    }
    return 0;
}
