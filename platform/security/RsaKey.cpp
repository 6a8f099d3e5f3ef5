/*
 * Turns key text into OpenSSL key objects and runs RSA encryption and SHA-1 signatures on them.
 * Text is reduced to DER, the DER is parsed, and only a key that proves to be RSA is wrapped in an
 * RsaKey; generated keys enter through the same constructor. Operations that need the private half
 * check m_private first. Failures come back as no result, false or empty text, and the thread's
 * OpenSSL error queue is emptied so that later OpenSSL callers do not see stale errors.
 */
#include "platform/security/RsaKey.h"

#include "platform/security/Crypto.h"
#include "platform/security/OpensslBytes.h"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

namespace platform {

namespace {

using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

using openssl::bytes;

// The DER inside a PEM block, or inside bare Base64. Keys arrive with line
// breaks of any length, with spaces in place of line breaks, or on one line.
std::string derFromText(std::string_view text)
{
    constexpr std::string_view beginMarker = "-----BEGIN";
    constexpr std::string_view dashes = "-----";
    const auto begin = text.find(beginMarker);
    if (begin != std::string_view::npos) {
        // The search starts past "-----BEGIN", so it finds the dashes that close the label. For
        // "-----BEGIN PUBLIC KEY-----" at the start of the text they are at 21, and 26 characters
        // are dropped.
        const auto labelEnd = text.find(dashes, begin + beginMarker.size());
        if (labelEnd == std::string_view::npos)
            return {};
        text.remove_prefix(labelEnd + dashes.size());
        // Without an end marker find gives npos and the rest of the text is kept.
        text = text.substr(0, text.find("-----END"));
    }
    return Crypto::base64Decode(text);
}

// A key parsed by one of the d2i functions, kept only when it is RSA and the
// DER held nothing after it.
template <typename Parse>
EVP_PKEY* parseRsaDer(const std::string& der, Parse parse)
{
    // The parser moves p past what it consumed, so p equals the end of the DER only when nothing
    // follows the key. The caller owns the key returned; a rejected one is freed here, and freeing
    // null does nothing.
    const unsigned char* p = bytes(der);
    EVP_PKEY* key = parse(&p, static_cast<long>(der.size()));
    if (key && p == bytes(der) + der.size() && EVP_PKEY_is_a(key, "RSA"))
        return key;
    EVP_PKEY_free(key);
    return nullptr;
}

// Tries SubjectPublicKeyInfo first, then the bare PKCS#1 form. Each attempt starts again from the
// first byte.
EVP_PKEY* parsePublicDer(const std::string& der)
{
    if (EVP_PKEY* key = parseRsaDer(der, [](const unsigned char** p, long n) { return d2i_PUBKEY(nullptr, p, n); }))
        return key;
    return parseRsaDer(der, [](const unsigned char** p, long n) { return d2i_PublicKey(EVP_PKEY_RSA, nullptr, p, n); });
}

EVP_PKEY* parsePrivateDer(const std::string& der)
{
    return parseRsaDer(der, [](const unsigned char** p, long n) { return d2i_AutoPrivateKey(nullptr, p, n); });
}

using CryptInit = int (*)(EVP_PKEY_CTX*);
using CryptOperation = int (*)(EVP_PKEY_CTX*, unsigned char*, size_t*, const unsigned char*, size_t);

// Runs init, padding, a size query and the real operation, in that order: the padding can only be
// set once init has chosen the operation.
std::optional<std::string> pkcs1Crypt(EVP_PKEY* key, CryptInit init, CryptOperation operation, std::string_view input)
{
    PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr), &EVP_PKEY_CTX_free);
    size_t length = 0;
    std::string out;
    bool ok = context && init(context.get()) == 1
        && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_PKCS1_PADDING) == 1
        && operation(context.get(), nullptr, &length, bytes(input), input.size()) == 1;
    if (ok) {
        // The size query gives an upper bound, and the second call replaces it with the true
        // length. Decrypting 5 bytes with a 2048-bit key makes a 256-byte buffer that is cut to 5
        // at the end.
        out.resize(length);
        ok = operation(context.get(), bytes(out), &length, bytes(input), input.size()) == 1;
    }
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    out.resize(length);
    return out;
}

template <typename Write>
std::string pemText(Write write)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || write(bio.get()) != 1) {
        ERR_clear_error();
        return {};
    }
    char* data = nullptr;
    // The bytes belong to the BIO, so they are copied into the string before it is freed on
    // return.
    const long length = BIO_get_mem_data(bio.get(), &data);
    return std::string(data, static_cast<std::size_t>(length));
}

}  // namespace

// Takes ownership of the key. Copies of an RsaKey share it, and the last one frees it.
RsaKey::RsaKey(EVP_PKEY* key, bool isPrivate)
    : m_key(key, &EVP_PKEY_free)
    , m_private(isPrivate)
{
}

std::optional<RsaKey> RsaKey::fromPublicKey(std::string_view text)
{
    EVP_PKEY* key = parsePublicDer(derFromText(text));
    // Cleared on success too, since a PKCS#1 key leaves the errors of the first failed attempt
    // behind.
    ERR_clear_error();
    if (!key)
        return std::nullopt;
    return RsaKey(key, false);
}

std::optional<RsaKey> RsaKey::fromPrivateKey(std::string_view text)
{
    EVP_PKEY* key = parsePrivateDer(derFromText(text));
    ERR_clear_error();
    if (!key)
        return std::nullopt;
    return RsaKey(key, true);
}

std::optional<RsaKey> RsaKey::generate(int bits)
{
    // The check comes before the cast, which would turn a negative size into a huge one.
    EVP_PKEY* key = bits > 0 ? EVP_RSA_gen(static_cast<unsigned>(bits)) : nullptr;
    if (!key) {
        ERR_clear_error();
        return std::nullopt;
    }
    return RsaKey(key, true);
}

int RsaKey::bits() const { return EVP_PKEY_get_bits(m_key.get()); }

std::optional<std::string> RsaKey::encrypt(std::string_view plain) const
{
    return pkcs1Crypt(m_key.get(), &EVP_PKEY_encrypt_init, &EVP_PKEY_encrypt, plain);
}

std::optional<std::string> RsaKey::decrypt(std::string_view cipher) const
{
    if (!m_private)
        return std::nullopt;
    return pkcs1Crypt(m_key.get(), &EVP_PKEY_decrypt_init, &EVP_PKEY_decrypt, cipher);
}

bool RsaKey::verifySha1(std::string_view message, std::string_view signature) const
{
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    // Only 1 means a match; a mismatch gives 0 and other errors may be negative, so the result
    // must not be tested as a plain truth value.
    const bool ok = context
        && EVP_DigestVerifyInit(context.get(), nullptr, EVP_sha1(), nullptr, m_key.get()) == 1
        && EVP_DigestVerify(context.get(), bytes(signature), signature.size(), bytes(message), message.size()) == 1;
    ERR_clear_error();
    return ok;
}

std::optional<std::string> RsaKey::signSha1(std::string_view message) const
{
    if (!m_private)
        return std::nullopt;
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    size_t length = 0;
    std::string signature;
    bool ok = context && EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, m_key.get()) == 1
        && EVP_DigestSign(context.get(), nullptr, &length, bytes(message), message.size()) == 1;
    // The first call only asked for the size and left the message unsigned, so the same context
    // can go on to sign.
    if (ok) {
        signature.resize(length);
        ok = EVP_DigestSign(context.get(), bytes(signature), &length, bytes(message), message.size()) == 1;
    }
    if (!ok) {
        ERR_clear_error();
        return std::nullopt;
    }
    signature.resize(length);
    return signature;
}

std::string RsaKey::publicKeyPem() const
{
    // Works for a private key as well and writes only its public half.
    return pemText([this](BIO* bio) { return PEM_write_bio_PUBKEY(bio, m_key.get()); });
}

std::string RsaKey::privateKeyPem() const
{
    if (!m_private)
        return {};
    return pemText([this](BIO* bio) {
        // The null cipher and passphrase arguments write the key unencrypted.
        return PEM_write_bio_PrivateKey(bio, m_key.get(), nullptr, nullptr, 0, nullptr, nullptr);
    });
}

}  // namespace platform
