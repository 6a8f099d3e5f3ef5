/*
 * Turns a form text into the encrypted request body and turns the server's answer back into text.
 * RSAEncryptRequest and RSADecryptResponse both begin with derivedKey, so the caller has to keep
 * the envelope key from GetEncryptKey and pass the same text to both. Outgoing text goes through
 * DES, Base64 and percent-encoding; an answer goes through Base64 decoding, DES and a UTF-8 check,
 * with no percent-decoding. The one state kept between calls is the last derived key, held per
 * thread.
 */
#include "logic/core/RequestEnvelope.h"

#include "logic/core/RSADataPublicEncrypt.h"
#include "logic/core/Settings.h"
#include "logic/core/TextDigest.h"
#include "platform/security/Crypto.h"
#include "platform/text/Utf8.h"

namespace {

constexpr std::size_t kDesKeySize = 8;

// The first 8 bytes of MD5(envelope key): DES key and IV alike. A request
// and its answer use the same envelope key, so the last one is kept.
std::string derivedKey(std::string_view envelopeKey)
{
    thread_local std::string lastEnvelopeKey;
    thread_local std::string lastDerived;
    // The empty test makes the first call compute even for an empty envelope key, which would
    // otherwise match the initial lastEnvelopeKey.
    if (lastDerived.empty() || lastEnvelopeKey != envelopeKey) {
        lastDerived = platform::Crypto::md5(envelopeKey).substr(0, kDesKeySize);
        // When the digest fails the remembered text is cleared too, so a failure is not kept as a
        // result and the next call tries again.
        lastEnvelopeKey = lastDerived.empty() ? std::string() : std::string(envelopeKey);
    }
    return lastDerived;
}

std::string_view keyBytes(const unsigned char* key)
{
    return std::string_view(reinterpret_cast<const char*>(key), kDesKeySize);
}

const unsigned char* asBytes(const std::string& text)
{
    return reinterpret_cast<const unsigned char*>(text.data());
}

}  // namespace

std::string generateUuidString()
{
    return platform::Crypto::uuidString();
}

std::string GetEncryptKey()
{
    return generateUuidString();
}

// The caller's buffer must hold at least eight readable bytes, because the length argument is
// ignored.
void DESEncryptWithKey(const unsigned char* key, std::size_t, std::string_view plain, std::string& out,
                       std::size_t& outLength)
{
    if (!key)
        return;
    std::optional<std::string> cipher = platform::Crypto::desCbcEncrypt(keyBytes(key), keyBytes(key), plain);
    if (!cipher)
        return;
    // The size is taken before the move, which leaves the source string with unspecified content.
    outLength = cipher->size();
    out = std::move(*cipher);
}

void DESDecryptWithKey(const unsigned char* key, std::size_t, std::string_view cipher, std::string& out)
{
    if (!key)
        return;
    std::optional<std::string> plain = platform::Crypto::desCbcDecrypt(keyBytes(key), keyBytes(key), cipher);
    if (!plain)
        return;
    trim(*plain);
    out = std::move(*plain);
}

std::string urlEncodedString(std::string_view data)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(data.size() * 3);
    for (const char c : data) {
        // Without the unsigned cast a byte from 0x80 up could be negative and index outside kHex.
        const auto byte = static_cast<unsigned char>(c);
        const bool plain = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || (byte >= '0' && byte <= '9');
        if (plain) {
            out += c;
        } else {
            out += '%';
            out += kHex[byte >> 4];
            out += kHex[byte & 0x0F];
        }
    }
    return out;
}

// This is not the URL-safe Base64 alphabet: the bytes FB FF give "+/8=", which leaves here as
// "%2B%2F8%3D".
std::string Base64UrlEncode(std::string_view data)
{
    return urlEncodedString(platform::Crypto::base64Encode(data));
}

std::string RSAEncryptRequest(std::string_view formText, std::string_view envelopeKey)
{
    const std::string key = derivedKey(envelopeKey);
    std::string cipher;
    // Stays 0 when DES fails, and that is what selects the empty body below.
    std::size_t cipherLength = 0;
    DESEncryptWithKey(asBytes(key), key.size(), formText, cipher, cipherLength);
    const std::string body = cipherLength ? Base64UrlEncode(std::string_view(cipher).substr(0, cipherLength))
                                          : std::string();
    const std::optional<std::string> rkey = CreateRSADataPublicEncrypt(getPublicKey())->encryptString(envelopeKey);
    // Without an rkey the request still goes out; the server then answers
    // with its own error.
    return "rkey=" + rkey.value_or(std::string()) + "&body=" + body;
}

std::optional<std::string> RSADecryptResponse(std::string_view answer, std::string_view envelopeKey)
{
    const std::string key = derivedKey(envelopeKey);
    const std::string cipher = platform::Crypto::base64Decode(answer);
    std::string plain;
    DESDecryptWithKey(asBytes(key), key.size(), cipher, plain);
    // The answer is read as a NUL-terminated text.
    plain.resize(std::min(plain.size(), plain.find('\0')));
    if (!platform::text::isValidUtf8(plain))
        return std::nullopt;
    return plain;
}
