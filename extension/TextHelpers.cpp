/*
 * Makes MD5 digests as raw bytes or hex text and edits C strings in place, with all state in the
 * arguments and results.
 */
#include "extension/TextHelpers.h"

#include "platform/security/Crypto.h"

#include <cstdlib>
#include <cstring>

namespace ringward {

std::string md5Encode(std::string_view text, bool raw)
{
    const std::string digest = platform::Crypto::md5(text);
    return raw ? digest : platform::Crypto::hexEncode(digest, platform::Crypto::HexCase::upper);
}

void md5Encode2ByteArray(std::string_view text, unsigned char digest[16])
{
    const std::string bytes = platform::Crypto::md5(text);
    std::memcpy(digest, bytes.data(), 16);
}

char* bytes2HexString(const unsigned char* bytes, std::size_t length)
{
    if (!bytes || length == 0)
        return nullptr;
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Two digits per byte and the final NUL: 3 bytes need 7.
    char* text = static_cast<char*>(std::malloc(2 * length + 1));
    if (!text)
        return nullptr;
    for (std::size_t i = 0; i < length; ++i) {
        // The high four bits come first, so 0xAF gives "A" and then "F".
        text[2 * i] = kDigits[bytes[i] >> 4];
        text[2 * i + 1] = kDigits[bytes[i] & 0x0f];
    }
    text[2 * length] = '\0';
    return text;
}

std::size_t trim(char* buffer, std::size_t length)
{
    std::size_t kept = length;
    while (kept > 0) {
        const char c = buffer[kept - 1];
        if (c != '\0' && c != '\t' && c != '\n' && c != '\r' && c != ' ')
            break;
        --kept;
    }
    // The NUL is written only inside the given length; when nothing was trimmed, buffer[length]
    // may lie outside the buffer.
    if (kept < length)
        buffer[kept] = '\0';
    return kept;
}

} // namespace ringward
