#pragma once
// The server side of the envelope's RSA step: a key pair generated at start,
// its public half as the Base64 SubjectPublicKeyInfo that clients store, and
// PKCS#1 v1.5 decryption and signing. Immutable after construction; any thread.

#include <openssl/types.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace testserver {

class RsaKeyPair {
 public:
  explicit RsaKeyPair(int bits = 1024);
  ~RsaKeyPair();
  RsaKeyPair(const RsaKeyPair&) = delete;
  RsaKeyPair& operator=(const RsaKeyPair&) = delete;

  int bits() const { return bits_; }
  // Base64 (no line breaks) of the DER SubjectPublicKeyInfo.
  const std::string& publicKeyBase64() const { return publicKeyBase64_; }
  // The same key as a "-----BEGIN PUBLIC KEY-----" block.
  std::string publicKeyPem() const;

  // PKCS#1 v1.5; none when the ciphertext was not made for this key.
  std::optional<std::string> decrypt(std::string_view cipher) const;
  // PKCS#1 v1.5 signature over SHA-1 of `message`; empty when it cannot be
  // made.
  std::string signSha1(std::string_view message) const;

  // The client's half, for tests and tools: PKCS#1 v1.5 encryption with a
  // public key given as Base64 SubjectPublicKeyInfo; none for an unusable key.
  static std::optional<std::string> encryptFor(std::string_view publicKeyBase64,
                                               std::string_view plain);

 private:
  struct KeyDeleter {
    void operator()(EVP_PKEY* key) const;
  };

  int bits_ = 0;
  std::unique_ptr<EVP_PKEY, KeyDeleter> key_;
  std::string publicKeyBase64_;
};

}  // namespace testserver
