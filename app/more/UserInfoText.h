#pragma once
// Texts in the user info of the services' notifications: a text goes in
// only when it is valid UTF-8 (one that does not convert leaves its key out,
// never a broken or truncated dictionary). Any thread.

#include "platform/core/Value.h"
#include "platform/text/Utf8.h"

#include <string>
#include <string_view>

inline void setUserInfoText(platform::Dictionary& info, const std::string& key, std::string_view text)
{
    if (platform::text::isValidUtf8(text))
        info[key] = std::string(text);
}

inline void setUserInfoNumber(platform::Dictionary& info, const std::string& key, long long number)
{
    info[key] = std::to_string(number);
}
