#pragma once
// Values in the user info of notifications. Writing: a text goes in only when
// it is valid UTF-8 (one that does not convert leaves its key out, never a
// broken dictionary). Reading: an absent key or a value of another type
// reads as nothing. Any thread.

#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/text/Utf8.h"

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

inline void setUserInfoText(platform::Dictionary& info, const std::string& key, std::string_view text)
{
    if (platform::text::isValidUtf8(text))
        info[key] = std::string(text);
}

// Posts a notification with `info` on the default centre.
inline void postUserInfo(const char* name, platform::Dictionary info)
{
    platform::NotificationCenter::defaultCenter().post(name, std::move(info));
}

// A user info of texts, each written as setUserInfoText writes it.
inline platform::Dictionary userInfoTexts(std::initializer_list<std::pair<const char*, std::string_view>> texts)
{
    platform::Dictionary info;
    for (const auto& [key, text] : texts)
        setUserInfoText(info, key, text);
    return info;
}

inline void setUserInfoNumber(platform::Dictionary& info, const std::string& key, long long number)
{
    info[key] = std::to_string(number);
}

// "iErrorCode" and "strErrorMsg", the outcome every "more" and assistant
// notification starts with.
inline platform::Dictionary errorUserInfo(long long code, std::string_view msg)
{
    platform::Dictionary info = userInfoTexts({ { "strErrorMsg", msg } });
    setUserInfoNumber(info, "iErrorCode", code);
    return info;
}

// "errorCode" and "errorMessage", with which the invite and team
// notifications start.
inline platform::Dictionary errorCodeUserInfo(long long code, std::string_view msg)
{
    platform::Dictionary info = userInfoTexts({ { "errorMessage", msg } });
    setUserInfoNumber(info, "errorCode", code);
    return info;
}

// The text under `key`; nothing when absent or not a text.
inline std::optional<std::string> userInfoString(const platform::Dictionary& info, const std::string& key)
{
    const auto found = info.find(key);
    if (found == info.end() || !found->second.isString())
        return std::nullopt;
    return found->second.string();
}

// The text under `key`, or "".
inline std::string userInfoText(const platform::Dictionary& info, const std::string& key)
{
    return userInfoString(info, key).value_or(std::string());
}

// The object of type T under `key`; null when absent or of another type.
template <class T>
std::shared_ptr<T> userInfoObject(const platform::Dictionary& info, const std::string& key)
{
    const auto found = info.find(key);
    return found == info.end() ? nullptr : found->second.objectAs<T>();
}

// The value as an integer the way a number is read from a text: a number,
// or the integer at the start of a text; nothing when absent or null.
inline std::optional<long long> userInfoInt(const platform::Dictionary& info, const std::string& key)
{
    const auto found = info.find(key);
    if (found == info.end() || found->second.isNull())
        return std::nullopt;
    if (found->second.isString())
        return std::strtoll(found->second.string().c_str(), nullptr, 10);
    return found->second.integerValue();
}

// The service's "result_code" of an answer: a number, or a text that starts
// with one. Absent, null, any other value or text is -1: an answer that does not
// say it succeeded never reads as a success.
inline long long userInfoResultCode(const platform::Dictionary& info, const std::string& key = "result_code")
{
    const auto found = info.find(key);
    if (found == info.end())
        return -1;
    if (found->second.isInteger() || found->second.isReal())
        return found->second.integerValue();
    if (!found->second.isString())
        return -1;
    const std::string& text = found->second.string();
    std::size_t at = text.find_first_not_of(" \t\n\v\f\r");
    if (at != std::string::npos && (text[at] == '+' || text[at] == '-'))
        ++at;
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return -1;
    return std::strtoll(text.c_str(), nullptr, 10);
}
