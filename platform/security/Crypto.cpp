/*
 * Wraps libcrypto's digests, HMAC, DES-CBC and random generator, and does hex and Base64 itself.
 * The digest calls and the two DES calls each go through one shared helper, which sizes a buffer
 * for the largest result, lets OpenSSL write into it and then cuts it to the length reported.
 * Fetched algorithms sit in function-local statics, so they are looked up on first use and then
 * shared by all threads. Failure shows as an empty string from digests and HMAC, as no value from
 * DES and the strict Base64 decoder, and as an abort from the random generator.
 */
#include "platform/security/Crypto.h"
#include "platform/security/OpensslBytes.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/provider.h>
#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace platform {

namespace {

using openssl::bytes;

std::string digest(const EVP_MD* md, std::string_view data)
{
    // Room for the largest digest OpenSSL has; the real length comes back in length and the string
    // is cut to it, so SHA-1 ends up with 20 bytes.
    std::string out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), bytes(out), &length, md, nullptr) != 1) {
        // Only a broken library installation gets here; an empty digest can never match.
        ERR_clear_error();
        return {};
    }
    out.resize(length);
    return out;
}

// DES lives in the legacy provider. It is loaded into a library context of our
// own so that the rest of the process keeps the default provider set.
const EVP_CIPHER* desCbcCipher()
{
    // Runs once, and a null result is kept too, so a failed fetch is not tried again in this
    // process. The context is not freed after a successful fetch because the cipher and its
    // providers live in it.
    static const EVP_CIPHER* const cipher = [] {
        OSSL_LIB_CTX* context = OSSL_LIB_CTX_new();
        if (!context)
            return static_cast<EVP_CIPHER*>(nullptr);
        OSSL_PROVIDER_load(context, "legacy");
        // Loading a provider by hand stops OpenSSL from loading the default one into that context
        // by itself, so it is named here as well.
        OSSL_PROVIDER_load(context, "default");
        EVP_CIPHER* fetched = EVP_CIPHER_fetch(context, "DES-CBC", nullptr);
        if (!fetched) {
            std::fprintf(stderr, "crypto: DES-CBC is not available (OpenSSL legacy provider missing)\n");
            ERR_clear_error();
        }
        return fetched;
    }();
    return cipher;
}

std::optional<std::string> desCbc(std::string_view key, std::string_view iv, std::string_view input, bool encrypt)
{
    constexpr std::size_t blockSize = 8;
    // OpenSSL reads key and iv through bare pointers and cannot see their sizes, so both are
    // checked here. Lengths are passed as int, and the margin of one block keeps the padded output
    // length within int too.
    if (key.size() != blockSize || iv.size() != blockSize || input.size() > INT_MAX - blockSize)
        return std::nullopt;
    const EVP_CIPHER* cipher = desCbcCipher();
    if (!cipher)
        return std::nullopt;

    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            &EVP_CIPHER_CTX_free);
    // Padding adds 1 to 8 bytes when encrypting: 13 bytes become 16, and 16 become 24. One extra
    // block therefore covers both directions.
    std::string out(input.size() + blockSize, '\0');
    int updated = 0;
    int finished = 0;
    // The final call writes after the bytes already produced. When encrypting it emits the padded
    // last block; when decrypting it is the step that refuses bad padding or a partial block.
    const bool ok = context
        && EVP_CipherInit_ex2(context.get(), cipher, bytes(key), bytes(iv), encrypt ? 1 : 0, nullptr) == 1
        && EVP_CipherUpdate(context.get(), bytes(out), &updated, bytes(input), static_cast<int>(input.size())) == 1
        && EVP_CipherFinal_ex(context.get(), bytes(out) + updated, &finished) == 1;
    if (!ok) {
        // OpenSSL's error queue belongs to the thread, so entries left here could be taken for the
        // failure of a later, unrelated call.
        ERR_clear_error();
        return std::nullopt;
    }
    out.resize(static_cast<std::size_t>(updated + finished));
    return out;
}

constexpr std::string_view base64Alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Reverse table built at compile time: 'A' gives 0, '/' gives 63, and a byte outside the alphabet
// gives -1, which the decoders test by sign.
constexpr std::array<signed char, 256> base64Values()
{
    std::array<signed char, 256> values {};
    values.fill(-1);
    for (std::size_t i = 0; i < base64Alphabet.size(); ++i)
        values[static_cast<unsigned char>(base64Alphabet[i])] = static_cast<signed char>(i);
    return values;
}

}  // namespace

// EVP_md5() and its kind make OpenSSL look the algorithm up among its
// providers on every digest; fetched once, an algorithm is kept for the
// process (the built-in one stands in should the fetch fail).
#define CORVELA_FETCHED_DIGEST(name, builtIn)                                        \
    [] {                                                                             \
        static EVP_MD* const fetched = EVP_MD_fetch(nullptr, name, nullptr);         \
        return fetched ? static_cast<const EVP_MD*>(fetched) : builtIn();            \
    }()

// Each use of the macro is a lambda of its own with its own static, so the three digests are
// fetched separately, each on its first call.
std::string Crypto::md5(std::string_view data) { return digest(CORVELA_FETCHED_DIGEST("MD5", EVP_md5), data); }
std::string Crypto::sha1(std::string_view data) { return digest(CORVELA_FETCHED_DIGEST("SHA1", EVP_sha1), data); }
std::string Crypto::sha256(std::string_view data)
{
    return digest(CORVELA_FETCHED_DIGEST("SHA2-256", EVP_sha256), data);
}

#undef CORVELA_FETCHED_DIGEST

std::string Crypto::md5Hex(std::string_view data, HexCase hexCase) { return hexEncode(md5(data), hexCase); }

std::string Crypto::hmacSha1(std::string_view key, std::string_view data)
{
    std::string out(EVP_MAX_MD_SIZE, '\0');
    unsigned int length = 0;
    // HMAC takes the key length as an int, so a longer key is refused before the cast can change
    // it.
    if (key.size() > INT_MAX
        || !HMAC(EVP_sha1(), key.data(), static_cast<int>(key.size()), bytes(data), data.size(), bytes(out), &length)) {
        ERR_clear_error();
        return {};
    }
    out.resize(length);
    return out;
}

std::string Crypto::hexEncode(std::string_view data, HexCase hexCase)
{
    const char* digits = hexCase == HexCase::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out;
    out.reserve(data.size() * 2);
    // Going through unsigned char keeps the shift positive: 0xAF gives indexes 10 and 15, where a
    // signed char could give a negative index.
    for (unsigned char c : data) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 0x0f]);
    }
    return out;
}

std::optional<std::string> Crypto::desCbcEncrypt(std::string_view key, std::string_view iv, std::string_view plain)
{
    return desCbc(key, iv, plain, true);
}

std::optional<std::string> Crypto::desCbcDecrypt(std::string_view key, std::string_view iv, std::string_view cipher)
{
    return desCbc(key, iv, cipher, false);
}

std::string Crypto::base64Encode(std::string_view data)
{
    std::string out;
    out.reserve((data.size() + 2) / 3 * 4);
    std::size_t i = 0;
    for (; i + 3 <= data.size(); i += 3) {
        // The casts stop bytes from 0x80 up from spreading sign bits over the group. "Man" is
        // 0x4D616E, which splits into 19, 22, 5 and 46, giving "TWFu".
        const unsigned group = static_cast<unsigned char>(data[i]) << 16 | static_cast<unsigned char>(data[i + 1]) << 8
            | static_cast<unsigned char>(data[i + 2]);
        out.push_back(base64Alphabet[group >> 18]);
        out.push_back(base64Alphabet[(group >> 12) & 0x3f]);
        out.push_back(base64Alphabet[(group >> 6) & 0x3f]);
        out.push_back(base64Alphabet[group & 0x3f]);
    }
    const std::size_t rest = data.size() - i;
    // One or two bytes remain, and the absent ones count as zero bits. "M" gives "TQ==" and "Ma"
    // gives "TWE=".
    if (rest > 0) {
        unsigned group = static_cast<unsigned char>(data[i]) << 16;
        if (rest == 2)
            group |= static_cast<unsigned char>(data[i + 1]) << 8;
        out.push_back(base64Alphabet[group >> 18]);
        out.push_back(base64Alphabet[(group >> 12) & 0x3f]);
        out.push_back(rest == 2 ? base64Alphabet[(group >> 6) & 0x3f] : '=');
        out.push_back('=');
    }
    return out;
}

std::string Crypto::base64Decode(std::string_view text)
{
    static constexpr std::array<signed char, 256> values = base64Values();
    // Upper bound for the unchecked writes below: up to three letters beyond the whole groups add
    // at most two bytes, so 7 letters need 5 bytes and get 5.
    std::string out(text.size() / 4 * 3 + 2, '\0');
    std::size_t written = 0;
    unsigned group = 0;
    int groupBits = 0;
    const auto at = [&text](std::size_t i) { return values[static_cast<unsigned char>(text[i])]; };
    for (std::size_t i = 0; i < text.size();) {
        // Four letters of the alphabet on a group boundary make three bytes at once;
        // anything else (padding, line breaks, stray characters) goes a letter at a time.
        if (groupBits == 0 && i + 4 <= text.size()) {
            const int a = at(i), b = at(i + 1), c = at(i + 2), d = at(i + 3);
            // A single -1 among the four makes the whole OR negative, so one test covers them all.
            if ((a | b | c | d) >= 0) {
                const unsigned quad = static_cast<unsigned>(a) << 18 | static_cast<unsigned>(b) << 12
                    | static_cast<unsigned>(c) << 6 | static_cast<unsigned>(d);
                out[written++] = static_cast<char>(quad >> 16);
                out[written++] = static_cast<char>((quad >> 8) & 0xff);
                out[written++] = static_cast<char>(quad & 0xff);
                i += 4;
                continue;
            }
        }
        const int value = at(i++);
        if (value < 0)
            continue;
        // Fewer than 8 bits are pending between letters, so 16 bits are plenty and older ones fall
        // off. For "TQ", 19 and 16 make 1232 in 12 bits; shifted right by 4 that is 77, or 'M',
        // with 4 bits left that are dropped at the end.
        group = ((group << 6) | static_cast<unsigned>(value)) & 0xffff;
        groupBits += 6;
        if (groupBits >= 8) {
            groupBits -= 8;
            out[written++] = static_cast<char>((group >> groupBits) & 0xff);
        }
    }
    out.resize(written);
    return out;
}

std::optional<std::string> Crypto::base64DecodeStrict(std::string_view text)
{
    static constexpr std::array<signed char, 256> values = base64Values();
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::size_t padding = 0;
    // Stops at two, so a third '=' stays in the body and fails the alphabet check. Empty text
    // passes and decodes to an empty string.
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    const std::string_view body = text.substr(0, text.size() - padding);
    for (unsigned char c : body) {
        if (values[c] < 0)
            return std::nullopt;
    }
    // Everything is in the alphabet now, so the lenient decoder reads it the same.
    return base64Decode(body);
}

std::string Crypto::randomBytes(std::size_t count)
{
    std::string out(count, '\0');
    for (std::size_t done = 0; done < count;) {
        // RAND_bytes takes an int count, so large requests go in pieces of at most 1 MiB:
        // 2,500,000 bytes take two full pieces and one of 402,848.
        const int chunk = static_cast<int>(std::min<std::size_t>(count - done, 1 << 20));
        if (RAND_bytes(bytes(out) + done, chunk) != 1) {
            std::fprintf(stderr, "crypto: the random generator failed\n");
            std::abort();
        }
        done += static_cast<std::size_t>(chunk);
    }
    return out;
}

std::string Crypto::uuidString()
{
    std::string raw = randomBytes(16);
    // The high half of byte 6 becomes the version, 4, and the top two bits of byte 8 become the
    // variant, binary 10. So 0xB7 turns into 0x47 and 0xFF into 0xBF, and the fourth group starts
    // with 8, 9, A or B.
    raw[6] = static_cast<char>((raw[6] & 0x0f) | 0x40);
    raw[8] = static_cast<char>((raw[8] & 0x3f) | 0x80);
    const std::string hex = hexEncode(raw, HexCase::upper);
    return hex.substr(0, 8) + '-' + hex.substr(8, 4) + '-' + hex.substr(12, 4) + '-' + hex.substr(16, 4) + '-'
        + hex.substr(20);
}

}  // namespace platform
