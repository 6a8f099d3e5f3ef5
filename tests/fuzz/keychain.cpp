// The keychain's two files as found on the device: the first 32 bytes are
// the install key file (shorter inputs give a short key file), the rest the
// items file. The keychain must read them, set aside what does not open, and
// afterwards still store and return a new item.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/security/Keychain.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

constexpr std::size_t kKeySize = 32;

void writeFile(const std::filesystem::path& path, std::string_view bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static const std::filesystem::path folder = std::filesystem::temp_directory_path()
        / ("corvela-fuzz-keychain-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all);

    const std::string_view input = fuzz::textOf(data, size);
    writeFile(folder / "install.key", input.substr(0, kKeySize));
    if (size > kKeySize)
        writeFile(folder / "items", input.substr(kKeySize));

    {
        platform::Keychain keychain(folder.string());
        for (const char* name : { "token", "password", "" })
            (void)keychain.get(name);
        // Whatever was found, the keychain stays usable.
        if (!keychain.set("token", "fresh") || keychain.get("token") != std::optional<std::string>("fresh"))
            std::abort();
    }
    std::filesystem::remove_all(folder);
    return 0;
}
