#pragma once
// The encrypted request envelope: a fresh envelope key (a UUID text) per
// request; the form text DES-CBC encrypted under the first 8 bytes of the
// key's MD5 (also the IV); the key itself RSA encrypted with the server's
// public key; "rkey=…&body=…" in place of the form. The envelope key, the
// form and the answers are never logged. Main thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

std::string generateUuidString();
std::string GetEncryptKey();

// "rkey=<rkey>&body=<body>"; rkey is empty when the RSA step has no result
// (no or bad stored key), body empty when DES fails.
std::string RSAEncryptRequest(std::string_view formText, std::string_view envelopeKey);
// The decrypted answer up to its first NUL, trailing blanks cut; the empty
// text when decryption fails; none when the bytes are not valid UTF-8.
std::optional<std::string> RSADecryptResponse(std::string_view answer, std::string_view envelopeKey);

// Eight bytes of `key` are the DES key and IV (`keyLength` is not used).
// On success `out` holds the ciphertext and `outLength` its size; on
// failure neither is written.
void DESEncryptWithKey(const unsigned char* key, std::size_t keyLength, std::string_view plain, std::string& out,
                       std::size_t& outLength);
// On success `out` holds the plain bytes with trailing NUL, tab, LF, CR and
// space cut; on failure it is not written.
void DESDecryptWithKey(const unsigned char* key, std::size_t keyLength, std::string_view cipher, std::string& out);

// Every byte but ASCII letters and digits becomes %XX (upper-case hex).
std::string urlEncodedString(std::string_view data);
// urlEncodedString of the standard Base64 text.
std::string Base64UrlEncode(std::string_view data);
