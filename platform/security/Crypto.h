#pragma once
// Digests, the server protocol's DES-CBC, Base64, hex and randomness on top of
// libcrypto. Byte strings are std::string (any byte, NUL included). Every
// function is stateless and may be called from any thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class Crypto {
public:
    Crypto() = delete;

    enum class HexCase { lower, upper };

    static std::string md5(std::string_view data);     // 16 raw bytes
    static std::string sha1(std::string_view data);    // 20 raw bytes
    static std::string sha256(std::string_view data);  // 32 raw bytes
    static std::string hmacSha1(std::string_view key, std::string_view data);
    static std::string md5Hex(std::string_view data, HexCase hexCase = HexCase::lower);

    static std::string hexEncode(std::string_view bytes, HexCase hexCase = HexCase::lower);

    // Single DES in CBC mode with PKCS#7 padding. The server protocol speaks it;
    // never use it to protect stored data.
    // REQUIRES: key and iv are 8 bytes each, otherwise there is no result.
    static std::optional<std::string> desCbcEncrypt(std::string_view key, std::string_view iv,
                                                    std::string_view plain);
    // No result for a wrong key size, a length that is not a whole number of
    // blocks, or bad padding.
    static std::optional<std::string> desCbcDecrypt(std::string_view key, std::string_view iv,
                                                    std::string_view cipher);

    // Standard alphabet with padding, no line breaks.
    static std::string base64Encode(std::string_view bytes);
    // Skips every character outside the alphabet (line breaks, spaces, '=') and
    // accepts missing padding; a dangling sixth bit group is dropped.
    static std::string base64Decode(std::string_view text);
    // Only the standard alphabet, a length that is a multiple of 4 and at
    // most two "=" at the very end; no result for anything else (a line
    // break or space included). For stored values that must decode exactly.
    static std::optional<std::string> base64DecodeStrict(std::string_view text);

    // Cryptographically strong; aborts the process rather than return weak bytes.
    static std::string randomBytes(std::size_t count);
    // Random (version 4) UUID, upper-case, 36 characters.
    static std::string uuidString();
};

}  // namespace platform
