#include "platform/device/DeviceToken.h"

namespace platform {

std::string DeviceToken::description() const
{
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = "<";
    for (std::size_t i = 0; i < m_bytes.size(); ++i) {
        if (i > 0 && i % 4 == 0)
            text += ' ';
        const auto byte = static_cast<unsigned char>(m_bytes[i]);
        text += kDigits[byte >> 4];
        text += kDigits[byte & 0x0f];
    }
    text += '>';
    return text;
}

}  // namespace platform
