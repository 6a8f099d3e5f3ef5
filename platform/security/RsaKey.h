#pragma once
// An RSA key parsed once and kept in memory: PKCS#1 v1.5 encryption and
// SHA-1 signatures for the server protocol and payment results. A key is
// immutable after parsing and may be used from any thread.

#include <memory>
#include <optional>
#include <string>
#include <string_view>

typedef struct evp_pkey_st EVP_PKEY;

namespace platform {

class RsaKey {
public:
    // Accepts a PEM block ("PUBLIC KEY" or "RSA PUBLIC KEY", any line length)
    // or the bare Base64 of either form; line breaks and spaces are ignored.
    static std::optional<RsaKey> fromPublicKey(std::string_view text);
    // A PEM private key (PKCS#8 or PKCS#1, not encrypted) or its bare Base64.
    static std::optional<RsaKey> fromPrivateKey(std::string_view text);
    static std::optional<RsaKey> generate(int bits);

    bool hasPrivateKey() const { return m_private; }
    int bits() const;

    // PKCS#1 v1.5 padding; no result when the plain text is too long
    // (more than the key size in bytes minus 11).
    std::optional<std::string> encrypt(std::string_view plain) const;
    // REQUIRES: hasPrivateKey()
    std::optional<std::string> decrypt(std::string_view cipher) const;

    // RSASSA-PKCS1-v1_5 over SHA-1.
    bool verifySha1(std::string_view message, std::string_view signature) const;
    // REQUIRES: hasPrivateKey()
    std::optional<std::string> signSha1(std::string_view message) const;

    // SubjectPublicKeyInfo PEM, 64-character lines.
    std::string publicKeyPem() const;
    // PKCS#8 PEM; empty for a public key.
    std::string privateKeyPem() const;

private:
    RsaKey(EVP_PKEY* key, bool isPrivate);

    std::shared_ptr<EVP_PKEY> m_key;
    bool m_private { false };
};

}  // namespace platform
