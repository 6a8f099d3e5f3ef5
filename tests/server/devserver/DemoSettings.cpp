/*
 * Collects the demo server's settings from environment variables, reads a password from a file,
 * and makes or checks passwords. Reading the environment starts from the built-in defaults and
 * replaces a value only when its variable parses, so a number that is malformed or out of range is
 * passed over silently.
 */
#include "tests/server/devserver/DemoSettings.h"
#include "tests/server/devserver/DemoDirectory.h"

#include <algorithm>
#include <charconv>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include <openssl/rand.h>

namespace devserver {

namespace {

// More than any password line needs; a larger file is not read further.
constexpr std::streamsize kMaxLineBytes = 4096;

}  // namespace

DemoSettings DemoSettings::fromEnvironment() {
  DemoSettings settings;
  if (const char* password = std::getenv(kPasswordVariable); password && *password) {
    settings.password = password;
  }
  if (const char* persons = std::getenv(kPersonsVariable); persons && *persons) {
    if (const auto size = parsePersons(persons)) settings.persons = *size;
  }
  if (const char* quota = std::getenv(kNoteQuotaVariable); quota && *quota) {
    if (const auto value = parseNoteQuota(quota)) settings.noteQuota = *value;
  }
  // Only the exact text "1" turns this on; "true" leaves it off.
  if (const char* refuse = std::getenv(kRefuseUploadsVariable)) settings.refuseUploads = std::string_view(refuse) == "1";
  if (const char* simulator = std::getenv(kPaymentSimulatorVariable)) {
    settings.paymentSimulator = std::string_view(simulator) == "1";
  }
  return settings;
}

std::optional<int> DemoSettings::parseNoteQuota(std::string_view text) {
  int value = 0;
  // Success needs the whole text to be used, so "20x" and " 20" are refused; empty text fails in
  // from_chars itself.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < 0 || value > kMaxNoteQuota) {
    return std::nullopt;
  }
  return value;
}

std::optional<int> DemoSettings::parsePersons(std::string_view text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || value < DemoDirectory::kMinPersons || value > DemoDirectory::kMaxPersons) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::string> DemoSettings::passwordFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line(static_cast<size_t>(kMaxLineBytes), '\0');
  in.read(line.data(), kMaxLineBytes);
  // A file shorter than the buffer puts the stream in a failed state, but gcount() still tells how
  // much arrived; without the cut the zero filler would stay in the password.
  line.resize(static_cast<size_t>(in.gcount()));
  // Stopping at either character handles both line-end styles. A file that starts with an empty
  // line gives none.
  line.erase(std::find_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }),
             line.end());
  if (line.empty()) return std::nullopt;
  return line;
}

std::string DemoSettings::randomPassword() {
  static constexpr char kAlphabet[] = "abcdefghijkmnpqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
  constexpr size_t kLength = 12;
  // Leaves out the terminating zero, giving 56 characters. 256 % 56 is 32, so bytes from 224 up
  // are skipped.
  constexpr size_t kLetters = sizeof kAlphabet - 1;
  std::string password;
  while (password.size() < kLength) {
    unsigned char bytes[32];
    // Failure throws, so no password is made from an unfilled buffer.
    if (RAND_bytes(bytes, sizeof bytes) != 1) throw std::runtime_error("no random bytes");
    for (unsigned char byte : bytes) {
      // Bytes past the last whole multiple of the alphabet are skipped, so
      // every character is equally likely.
      if (byte >= 256 - 256 % kLetters) continue;
      if (password.size() < kLength) password += kAlphabet[byte % kLetters];
    }
  }
  return password;
}

bool DemoSettings::isUsablePassword(std::string_view password) {
  // Characters, not bytes, of a UTF-8 text.
  const auto characters = std::count_if(password.begin(), password.end(), [](char c) {
    // UTF-8 continuation bytes have the top bits 10 and are not counted: "密码" is six bytes but two
    // characters.
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  return characters >= 6 && characters <= 16 &&
         std::none_of(password.begin(), password.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace devserver
