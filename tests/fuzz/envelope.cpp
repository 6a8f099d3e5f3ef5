// The answer side of the request envelope: Base64, then DES-CBC under the
// envelope key, then the NUL cut and the UTF-8 check. The first byte says how
// many of the following bytes form the envelope key (of any length); the
// rest is the answer.

#include "tests/fuzz/FuzzSupport.h"

#include "logic/command/HttpClient.h"
#include "logic/core/RequestEnvelope.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::size_t keyLength = std::min<std::size_t>(fuzz::takeByte(data, size), size);
    const std::string_view key = fuzz::textOf(data, keyLength);
    const std::string_view answer = fuzz::textOf(data + keyLength, size - keyLength);

    if (const auto plain = RSADecryptResponse(answer, key)) {
        if (plain->find('\0') != std::string::npos)
            std::abort();
    }

    // The raw cipher with the key bytes themselves, when there are eight.
    if (key.size() >= 8) {
        std::string plain;
        DESDecryptWithKey(reinterpret_cast<const unsigned char*>(key.data()), key.size(), answer, plain);
        // What was encrypted decrypts to itself, trailing blanks aside.
        std::string cipher;
        std::size_t cipherLength = 0;
        DESEncryptWithKey(reinterpret_cast<const unsigned char*>(key.data()), key.size(), answer, cipher,
                          cipherLength);
        if (cipherLength > 0) {
            std::string back;
            DESDecryptWithKey(reinterpret_cast<const unsigned char*>(key.data()), key.size(),
                              std::string_view(cipher.data(), cipherLength), back);
            std::string expected(answer);
            expected.erase(expected.find_last_not_of(std::string_view("\0\t\n\r ", 5)) + 1);
            if (back != expected)
                std::abort();
        }
    }

    // A client that has sent nothing enveloped holds no key: a plain JSON
    // answer passes as it is, anything else has no answer.
    HttpClient client;
    std::optional<std::string> out;
    client.DecryptResponse(answer, out);
    return 0;
}
