#include "tests/server/devserver/DemoSettings.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>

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
  return settings;
}

std::optional<std::string> DemoSettings::passwordFromFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string line(static_cast<size_t>(kMaxLineBytes), '\0');
  in.read(line.data(), kMaxLineBytes);
  line.resize(static_cast<size_t>(in.gcount()));
  line.erase(std::find_if(line.begin(), line.end(), [](char c) { return c == '\n' || c == '\r'; }),
             line.end());
  if (line.empty()) return std::nullopt;
  return line;
}

bool DemoSettings::isUsablePassword(std::string_view password) {
  // Characters, not bytes, of a UTF-8 text.
  const auto characters = std::count_if(password.begin(), password.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  });
  return characters >= 6 && characters <= 16 &&
         std::none_of(password.begin(), password.end(),
                      [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

}  // namespace devserver
