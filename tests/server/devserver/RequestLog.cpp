#include "tests/server/devserver/RequestLog.h"

#include <array>

#include "platform/text/AsciiCase.h"

namespace devserver {

namespace {

constexpr size_t kLongestLoggedValue = 512;

// Percent-encoding that keeps the unreserved characters, so plain names and
// values read as they were sent.
std::string encoded(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0f];
    }
  }
  return out;
}

// Method and path are logged as sent, but without control characters.
std::string printable(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return out;
}

std::string maskedPairs(const testserver::Pairs& pairs) {
  std::string text;
  for (const auto& [name, value] : pairs) {
    if (!text.empty()) text += '&';
    text += encoded(name);
    text += '=';
    if (isSecretField(name)) {
      text += "***";
    } else if (value.size() > kLongestLoggedValue) {
      // A picture's Base64 and the like: its size says enough.
      text += "(" + std::to_string(value.size()) + "%20bytes)";
    } else {
      text += encoded(value);
    }
  }
  return text;
}

}  // namespace

bool isSecretField(std::string_view name) {
  // "itoken" (the device's push token) goes with the tokens; "rkey" and
  // "body" are the envelope's encrypted session key and form.
  static constexpr std::array kSecrets{"user_password", "oldpsw", "newpsw", "password",
                                       "rkey", "body", "oauth_verifier"};
  if (platform::text::endsWithIgnoringAsciiCase(name, "token") ||
      platform::text::endsWithIgnoringAsciiCase(name, "secret")) {
    return true;
  }
  for (const char* secret : kSecrets) {
    if (testserver::equalsIgnoringAsciiCase(name, secret)) return true;
  }
  return false;
}

std::string openingLogLine(std::string_view requestLine, const testserver::Pairs& form) {
  return printable(requestLine) + " form{" + maskedPairs(form) + "}";
}

std::string requestLogLine(const testserver::Request& request, int status) {
  std::string line = printable(request.method) + " " + printable(request.path);
  if (!request.queryPairs.empty()) line += "?" + maskedPairs(request.queryPairs);
  if (request.envelope) {
    line += " envelope{" + maskedPairs(request.form) + "}";
  } else if (!request.envelopeError.empty()) {
    line += " envelope{unreadable}";
  } else if (!request.form.empty()) {
    line += " form{" + maskedPairs(request.form) + "}";
  }
  line += " -> " + std::to_string(status);
  return line;
}

}  // namespace devserver
