/*
 * Wraps platform::Crypto for MD5 digests and upper-case hex, and cuts trailing blanks from a
 * string in place.
 */
#include "logic/core/TextDigest.h"

#include <cstring>

#include "platform/security/Crypto.h"

void md5Encode2ByteArray(std::string_view text, unsigned char out[16])
{
    const std::string digest = platform::Crypto::md5(text);
    std::memcpy(out, digest.data(), 16);
}

std::string md5Encode(std::string_view text, bool)
{
    return platform::Crypto::md5Hex(text, platform::Crypto::HexCase::upper);
}

std::optional<std::string> bytes2HexString(const unsigned char* bytes, std::size_t length)
{
    if (!bytes)
        return std::nullopt;
    return platform::Crypto::hexEncode(std::string_view(reinterpret_cast<const char*>(bytes), length),
                                       platform::Crypto::HexCase::upper);
}

void trim(std::string& text)
{
    // The explicit length 5 keeps the leading NUL in the set; without it the literal would end
    // there. A text made only of these characters gives npos and is emptied.
    const std::size_t last = text.find_last_not_of(std::string_view("\0\t\n\r ", 5));
    text.resize(last == std::string::npos ? 0 : last + 1);
}
