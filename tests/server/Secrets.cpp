/*
 * Makes random hex tokens, compares secrets and builds a small HTML page, as free functions
 * without shared state.
 */
#include "tests/server/Secrets.h"

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <stdexcept>
#include <vector>

namespace testserver {

std::string randomHex(size_t bytes) {
  std::vector<unsigned char> raw(bytes);
  if (RAND_bytes(raw.data(), static_cast<int>(raw.size())) != 1) throw std::runtime_error("no random bytes");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (unsigned char b : raw) {
    // High half first, so byte 0x3f becomes "3f" and 16 bytes give 32 characters.
    out += kHex[b >> 4];
    out += kHex[b & 0x0f];
  }
  return out;
}

bool sameSecret(std::string_view a, std::string_view b) {
  // The sizes must match first, since CRYPTO_memcmp reads a.size() bytes from both.
  return !a.empty() && a.size() == b.size() && CRYPTO_memcmp(a.data(), b.data(), a.size()) == 0;
}

std::string htmlPage(const std::string& title, const std::string& text) {
  return "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>" + title + "</title></head>\n<body><h1>" + title +
         "</h1>\n<p>" + text + "</p></body></html>\n";
}

}  // namespace testserver
