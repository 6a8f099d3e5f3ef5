#pragma once
// RSA step of the request envelope: encrypts a short text (the envelope key)
// with the server's public key, PKCS#1 v1.5. The key file
// "Token-RSAPublicKey" in the data folder is written on every step unless
// it is still the file this process wrote with the same text; encryption
// uses the key parsed in memory from the same PEM text, so the file cannot be
// swapped in between. Main thread.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

class RSADataPublicEncrypt {
public:
    explicit RSADataPublicEncrypt(std::string publicKeyText) : m_publicKeyText(std::move(publicKeyText)) {}

    // rkey: percent-encoded Base64 of the ciphertext; none when the key is
    // missing or unusable.
    std::optional<std::string> encryptString(std::string_view plain) const;

    // The key file's PEM block: CR and LF removed, 76-character lines.
    static std::string formatPublicKey(std::string_view keyText);

private:
    std::string m_publicKeyText;
};

std::unique_ptr<RSADataPublicEncrypt> CreateRSADataPublicEncrypt(const std::string& publicKeyText);

// Result codes of the RSA step.
enum : int {
    kRsaEncryptOk = 1,
    kRsaKeyFileMissing = -1,
    kRsaKeyUnreadable = -2,  // also: the encryption failed
    kRsaOutTooSmall = -3,
};

// Encrypts `plain` (up to its first NUL) with the PEM public key in the file
// at `keyFilePath`. `length` is the capacity of `out` on entry and the
// ciphertext's size on success.
int rsa_encrypt(std::string_view plain, const std::string& keyFilePath, unsigned char* out, std::size_t& length);
// The same with the PEM text already in memory.
int rsa_encrypt_pem(std::string_view plain, std::string_view pemText, unsigned char* out, std::size_t& length);
