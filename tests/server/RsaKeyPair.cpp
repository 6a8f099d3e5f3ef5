/*
 * Generates an RSA key in the constructor, keeps its public half as Base64 text and uses the
 * private half for decrypting and signing. Decryption and encryptFor() share runPkcs1(), which
 * takes the matching init and run functions of OpenSSL as arguments; signing goes through the
 * digest API instead. Failures while constructing throw, while later operations report them
 * through an empty optional or an empty string.
 */
#include "tests/server/RsaKeyPair.h"

#include <openssl/evp.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <stdexcept>

#include "tests/server/Codec.h"
#include "tests/server/SslContext.h"

namespace testserver {

namespace {

struct ContextDeleter {
  void operator()(EVP_PKEY_CTX* ctx) const { EVP_PKEY_CTX_free(ctx); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, ContextDeleter>;

// Runs one PKCS#1 v1.5 encryption or decryption with `key`.
template <typename Init, typename Run>
std::optional<std::string> runPkcs1(EVP_PKEY* key, std::string_view input, Init init, Run run) {
  PkeyContext ctx(EVP_PKEY_CTX_new_from_pkey(sslContext(), key, nullptr));
  if (!ctx || init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0) {
    return std::nullopt;
  }
  // OpenSSL is asked twice: with a null output it only reports an upper bound for the size, then
  // it writes the bytes and sets the true size. With a 1024-bit key the bound is 128, so
  // decrypting a 5-byte text allocates 128 bytes and the final resize cuts them to 5. Without that
  // cut the text would end in stray zero bytes.
  const auto* in = reinterpret_cast<const unsigned char*>(input.data());
  size_t size = 0;
  if (run(ctx.get(), nullptr, &size, in, input.size()) <= 0) return std::nullopt;
  std::string out(size, '\0');
  if (run(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &size, in, input.size()) <= 0) {
    return std::nullopt;
  }
  out.resize(size);
  return out;
}

}  // namespace

void RsaKeyPair::KeyDeleter::operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }

RsaKeyPair::RsaKeyPair(int bits) : bits_(bits) {
  PkeyContext ctx(EVP_PKEY_CTX_new_from_name(sslContext(), "RSA", nullptr));
  EVP_PKEY* key = nullptr;
  if (!ctx || EVP_PKEY_keygen_init(ctx.get()) <= 0 ||
      EVP_PKEY_CTX_set_rsa_keygen_bits(ctx.get(), bits) <= 0 ||
      EVP_PKEY_generate(ctx.get(), &key) <= 0) {
    throw std::runtime_error("RSA key generation failed");
  }
  // Ownership starts here, so the key is freed even if encoding it below throws.
  key_.reset(key);

  unsigned char* der = nullptr;
  // With a null pointer passed in, i2d_PUBKEY allocates the buffer itself, which is why it has to
  // go back through OPENSSL_free.
  const int length = i2d_PUBKEY(key_.get(), &der);
  if (length <= 0) throw std::runtime_error("cannot encode the public key");
  publicKeyBase64_ = base64Encode({reinterpret_cast<const char*>(der), static_cast<size_t>(length)});
  OPENSSL_free(der);
}

RsaKeyPair::~RsaKeyPair() = default;

std::string RsaKeyPair::publicKeyPem() const {
  std::string pem = "-----BEGIN PUBLIC KEY-----\n";
  // PEM wants lines of 64 characters; substr shortens the last one by itself. 216 characters give
  // three full lines and one of 24.
  for (size_t i = 0; i < publicKeyBase64_.size(); i += 64) {
    pem += publicKeyBase64_.substr(i, 64);
    pem += '\n';
  }
  pem += "-----END PUBLIC KEY-----\n";
  return pem;
}

std::optional<std::string> RsaKeyPair::decrypt(std::string_view cipher) const {
  return runPkcs1(key_.get(), cipher, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}

std::string RsaKeyPair::signSha1(std::string_view message) const {
  std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
  const auto* in = reinterpret_cast<const unsigned char*>(message.data());
  size_t length = 0;
  if (!context || EVP_DigestSignInit(context.get(), nullptr, EVP_sha1(), nullptr, key_.get()) <= 0 ||
      EVP_DigestSign(context.get(), nullptr, &length, in, message.size()) <= 0) {
    return {};
  }
  std::string signature(length, '\0');
  if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, in,
                     message.size()) <= 0) {
    return {};
  }
  signature.resize(length);
  return signature;
}

std::optional<std::string> RsaKeyPair::encryptFor(std::string_view publicKeyBase64,
                                                  std::string_view plain) {
  const auto der = base64Decode(publicKeyBase64);
  if (!der) return std::nullopt;
  // The decoder moves this pointer forward as it reads, so it gets a copy and not the string's
  // own.
  const auto* p = reinterpret_cast<const unsigned char*>(der->data());
  std::unique_ptr<EVP_PKEY, KeyDeleter> key(
      d2i_PUBKEY_ex(nullptr, &p, static_cast<long>(der->size()), sslContext(), nullptr));
  if (!key) return std::nullopt;
  return runPkcs1(key.get(), plain, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
}

}  // namespace testserver
