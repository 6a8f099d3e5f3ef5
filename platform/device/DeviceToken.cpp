/*
 * Formats the token in groups of four bytes; the five bytes 0a 1b 2c 3d 4e give "<0a1b2c3d 4e>".
 */
#include "platform/device/DeviceToken.h"

#include "platform/security/Crypto.h"

namespace platform {

std::string DeviceToken::description() const
{
    const std::string_view bytes(m_bytes);
    std::string text = "<";
    for (std::size_t i = 0; i < bytes.size(); i += 4) {
        if (i > 0)
            text += ' ';
        text += Crypto::hexEncode(bytes.substr(i, 4));
    }
    text += '>';
    return text;
}

}  // namespace platform
