#pragma once
// Byte strings as the unsigned char pointers that libcrypto takes. Private to
// the security library.

#include <string>
#include <string_view>

namespace platform::openssl {

inline const unsigned char* bytes(std::string_view s) { return reinterpret_cast<const unsigned char*>(s.data()); }
inline unsigned char* bytes(std::string& s) { return reinterpret_cast<unsigned char*>(s.data()); }

}  // namespace platform::openssl
