// The call-screening extension's reader of the hand-off file the application
// leaves in the shared folder: Base64, UTF-8, JSON, the members and the
// enterprise's escapes, and the check of the database path it names.

#include "tests/fuzz/FuzzSupport.h"

#include "extension/CallerData.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static const std::string path = [] {
        const std::string folder = ringward::sharedDataFolder();
        std::filesystem::create_directories(folder);
        return folder + "/corvela.txt";
    }();
    // A plain write: the reader sees whole files only, and atomic replacement
    // would cost a disk flush per input.
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);

    const auto record = ringward::getContent();
    if (const auto enterprise = ringward::getEnterprise(); enterprise && enterprise->empty())
        std::abort(); // an empty name counts as none
    if (record && record->tokenValue && record->tokenValue->empty())
        std::abort();
    // No database exists, so nothing may be found whatever "sql" names.
    if (ringward::queryEContactsByPhone("13800000000") || !ringward::queryMyDB("SELECT 1").empty())
        std::abort();
    return 0;
}
