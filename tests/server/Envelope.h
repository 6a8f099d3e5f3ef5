#pragma once
// The request envelope as a peer sees it: a random session key (an upper-case
// UUID text) travels RSA-encrypted as "rkey", the form text travels DES-CBC
// encrypted as "body", both Base64 and then percent-encoded; the DES key and
// IV are the first 8 bytes of MD5 of the session key. Answers may come back
// as Base64 of the DES ciphertext under the same key. Any thread.

#include <optional>
#include <string>
#include <string_view>

#include "tests/server/Codec.h"

namespace testserver {

class RsaKeyPair;

// True for 36 characters of upper-case hex in groups 8-4-4-4-12.
bool isSessionKey(std::string_view text);
// A fresh random session key.
std::string newSessionKey();
// 8 bytes, used as both the DES key and the IV.
std::string deriveDesKey(std::string_view sessionKey);
// DES-CBC with PKCS#7 padding (always 1 to 8 bytes of it).
std::string desCbcEncrypt(std::string_view key, std::string_view plain);
// None on a wrong key, a bad length or bad padding.
std::optional<std::string> desCbcDecrypt(std::string_view key, std::string_view cipher);

struct OpenedEnvelope {
  std::string sessionKey;
  std::string formText;  // the decrypted form, as the client built it
  Pairs form;            // formText split and percent-decoded
};

struct EnvelopeResult {
  std::optional<OpenedEnvelope> opened;
  std::string error;  // why it could not be opened; empty on success
};

// `fields` are the decoded pairs of the body or query ("rkey", "body").
EnvelopeResult openEnvelope(const RsaKeyPair& key, const Pairs& fields);

// The client's half, for tests and tools: "rkey=...&body=..." for `formText`;
// none when the public key is unusable.
std::optional<std::string> sealEnvelope(std::string_view publicKeyBase64,
                                        std::string_view sessionKey, std::string_view formText);

// An enveloped answer: Base64 (not percent-encoded) of the DES ciphertext.
std::string sealReply(std::string_view sessionKey, std::string_view text);
std::optional<std::string> openReply(std::string_view sessionKey, std::string_view reply);

}  // namespace testserver
