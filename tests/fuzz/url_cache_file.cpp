// The URL cache's reader of its own files, which any process with the
// folder's owner may have changed: the fields, their numbers and times, the
// headers, the body's length, and what a lookup then serves or removes.
// With an odd first byte the rest gets a valid checksum, so that the search
// reaches past it.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/net/UrlCache.h"
#include "platform/security/Crypto.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static const std::string url = "http://127.0.0.1:1/picture.png";
    static const std::string key = platform::UrlCache::fileNameOf(url);
    static const std::string folder = [] {
        const std::string path = platform::DeviceRoot::homeDirectory() + "/url-cache-fuzz";
        std::filesystem::create_directories(path);
        return path;
    }();
    const bool withChecksum = fuzz::takeByte(data, size) & 1;
    std::string contents(fuzz::textOf(data, size));
    if (withChecksum)
        contents = "corvela-url-cache 1\n" + platform::Crypto::hexEncode(platform::Crypto::sha256(contents)) + "\n"
            + contents;

    const auto read = platform::UrlCache::readFile(key, contents);
    if (read && read->statusCode > 999)
        std::abort();

    // A plain write: the reader sees whole files only.
    const std::string path = folder + "/" + key;
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        std::abort();
    if (!contents.empty() && std::fwrite(contents.data(), 1, contents.size(), file) != contents.size())
        std::abort();
    std::fclose(file);

    platform::UrlCache cache(1 << 20, 10 << 20, folder);
    const auto found = cache.lookup(url, platform::UrlRequest { .url = url }, platform::Clock::now());
    // Only what the reader takes is ever served, and served as it was read;
    // what it does not take is removed.
    if (found.kind != platform::UrlCache::Lookup::Kind::Miss && (!read || found.entry.body != read->body))
        std::abort();
    if (!read && std::filesystem::exists(path))
        std::abort();
    std::filesystem::remove(path);
    return 0;
}
