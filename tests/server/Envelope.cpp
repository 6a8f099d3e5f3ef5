/*
 * Builds and opens the encrypted request envelope and its reply. Both directions start from the
 * session key text: deriveDesKey turns it into the DES key, and desCbc is the one cipher pass that
 * encryption and decryption share. Bad input from the peer comes back as none or as an error text,
 * while a missing algorithm or a failed encryption throws. No state is kept between calls.
 */
#include "tests/server/Envelope.h"

#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>
#include <utility>

#include "tests/server/RsaKeyPair.h"
#include "tests/server/SslContext.h"

namespace testserver {

namespace {

constexpr size_t kDesKeySize = 8;

// One deleter for three handle types; the overload follows from the pointer type.
struct CipherDeleter {
  void operator()(EVP_CIPHER* cipher) const { EVP_CIPHER_free(cipher); }
  void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
  void operator()(EVP_MD* md) const { EVP_MD_free(md); }
};

std::optional<std::string> desCbc(std::string_view key, std::string_view input, bool encrypt) {
  // Only the first 8 bytes are used, so a longer key is accepted; a shorter one would be read past
  // its end.
  if (key.size() < kDesKeySize) return std::nullopt;
  std::unique_ptr<EVP_CIPHER, CipherDeleter> cipher(EVP_CIPHER_fetch(sslContext(), "DES-CBC", nullptr));
  std::unique_ptr<EVP_CIPHER_CTX, CipherDeleter> ctx(EVP_CIPHER_CTX_new());
  if (!cipher || !ctx) throw std::runtime_error("DES-CBC is not available");
  const auto* k = reinterpret_cast<const unsigned char*>(key.data());
  // The protocol uses the key bytes as the IV as well.
  if (EVP_CipherInit_ex2(ctx.get(), cipher.get(), k, k, encrypt ? 1 : 0, nullptr) != 1) {
    return std::nullopt;
  }
  // Padding can add a whole block: 16 bytes in make 24 out.
  std::string out(input.size() + kDesKeySize, '\0');
  int length = 0;
  int tail = 0;
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  // Final writes behind what Update produced and, when decrypting, is where bad padding shows up.
  if (EVP_CipherUpdate(ctx.get(), o, &length, reinterpret_cast<const unsigned char*>(input.data()),
                       static_cast<int>(input.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + length, &tail) != 1) {
    return std::nullopt;
  }
  // Encrypting 10 bytes gives 8 from Update and 8 from Final, so the 18-byte buffer shrinks to 16.
  out.resize(static_cast<size_t>(length + tail));
  return out;
}

}  // namespace

bool isSessionKey(std::string_view text) {
  if (text.size() != 36) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (i == 8 || i == 13 || i == 18 || i == 23) {
      if (c != '-') return false;
    } else if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) {
      return false;
    }
  }
  return true;
}

std::string newSessionKey() {
  unsigned char bytes[16];
  if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("RAND_bytes failed");
  // Sets the version 4 and variant bits of a random UUID: 0x3A becomes 0x4A here, and 0xFF becomes
  // 0xBF in the next line.
  bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
  bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string text;
  for (int i = 0; i < 16; ++i) {
    // Two digits per byte put these hyphens at text positions 8, 13, 18 and 23, where isSessionKey
    // expects them.
    if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
    text += kHex[bytes[i] >> 4];
    text += kHex[bytes[i] & 15];
  }
  return text;
}

std::string deriveDesKey(std::string_view sessionKey) {
  std::unique_ptr<EVP_MD, CipherDeleter> md5(EVP_MD_fetch(sslContext(), "MD5", nullptr));
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int size = 0;
  // Hashes the text as it stands, hyphens included, so a lower-case spelling of the same UUID
  // would give another key.
  if (!md5 || EVP_Digest(sessionKey.data(), sessionKey.size(), digest, &size, md5.get(), nullptr) != 1) {
    throw std::runtime_error("MD5 is not available");
  }
  return std::string(reinterpret_cast<const char*>(digest), kDesKeySize);
}

std::string desCbcEncrypt(std::string_view key, std::string_view plain) {
  auto cipher = desCbc(key, plain, true);
  if (!cipher) throw std::runtime_error("DES-CBC encryption failed");
  return std::move(*cipher);
}

std::optional<std::string> desCbcDecrypt(std::string_view key, std::string_view cipher) {
  // Padded ciphertext is one or more whole blocks, so 0 or 12 bytes cannot be valid.
  if (cipher.empty() || cipher.size() % kDesKeySize != 0) return std::nullopt;
  return desCbc(key, cipher, false);
}

EnvelopeResult openEnvelope(const RsaKeyPair& key, const Pairs& fields) {
  const auto rkeyText = findValue(fields, "rkey");
  const auto bodyText = findValue(fields, "body");
  if (!rkeyText || !bodyText) return {std::nullopt, "rkey or body missing"};
  const auto rkey = base64Decode(*rkeyText);
  if (!rkey) return {std::nullopt, "rkey is not Base64"};
  const auto body = base64Decode(*bodyText);
  if (!body) return {std::nullopt, "body is not Base64"};
  auto sessionKey = key.decrypt(*rkey);
  if (!sessionKey) return {std::nullopt, "rkey does not decrypt with the server key"};
  // Checked before deriving, because MD5 would turn any text into a key.
  if (!isSessionKey(*sessionKey)) return {std::nullopt, "session key is not an upper-case UUID"};
  auto formText = desCbcDecrypt(deriveDesKey(*sessionKey), *body);
  if (!formText) return {std::nullopt, "body does not decrypt under the session key"};
  OpenedEnvelope opened;
  opened.form = parseForm(*formText);
  opened.sessionKey = std::move(*sessionKey);
  opened.formText = std::move(*formText);
  return {std::move(opened), {}};
}

std::optional<std::string> sealEnvelope(std::string_view publicKeyBase64,
                                        std::string_view sessionKey, std::string_view formText) {
  const auto rkey = RsaKeyPair::encryptFor(publicKeyBase64, sessionKey);
  if (!rkey) return std::nullopt;
  const std::string body = desCbcEncrypt(deriveDesKey(sessionKey), formText);
  // Base64 may contain "+", which parseForm would read as a space; escaped as "%2B" it survives.
  return "rkey=" + percentEncode(base64Encode(*rkey)) + "&body=" + percentEncode(base64Encode(body));
}

std::string sealReply(std::string_view sessionKey, std::string_view text) {
  return base64Encode(desCbcEncrypt(deriveDesKey(sessionKey), text));
}

std::optional<std::string> openReply(std::string_view sessionKey, std::string_view reply) {
  const auto cipher = base64Decode(reply);
  if (!cipher) return std::nullopt;
  return desCbcDecrypt(deriveDesKey(sessionKey), *cipher);
}

}  // namespace testserver
