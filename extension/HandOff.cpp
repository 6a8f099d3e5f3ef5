/*
 * Reads the hand-off file and turns it into a HandOffRecord. The path runs from file bytes through
 * Base64, a UTF-8 check and JSON parsing to the members of the "zumet" object, and a failure at
 * any stage yields none. The single-value getters each call getContent afresh, so two calls in a
 * row may see different files; code that needs several matching values should take them from one
 * record.
 */
#include "extension/CallerData.h"
#include "extension/JsonDocument.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/SystemLog.h"
#include "platform/security/Crypto.h"
#include "platform/text/PercentEncoding.h"
#include "platform/text/Utf8.h"

#include <cjson/cJSON.h>

#include <cerrno>
#include <memory>

namespace ringward {

namespace {

constexpr const char* kHandOffFileName = "corvela.txt";

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

std::string_view withoutSurroundingSpace(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Base64 -> UTF-8 -> exactly one JSON value; none otherwise.
JsonDocument parseDocument(std::string_view base64)
{
    const std::optional<std::string> text = platform::Crypto::base64DecodeStrict(withoutSurroundingSpace(base64));
    // A null document is how the caller learns of a decoding failure, the same as for text that
    // does not parse.
    if (!text || !platform::text::isValidUtf8(*text))
        return { nullptr, &cJSON_Delete };
    return parseJsonDocument(*text);
}

std::optional<std::string> stringMember(const cJSON* object, const char* name)
{
    // cJSON returns null for an absent member and cJSON_IsString accepts null, so absence and a
    // wrong type share one test. The text is copied because the document is freed when getContent
    // returns.
    const cJSON* item = cJSON_GetObjectItemCaseSensitive(object, name);
    if (!cJSON_IsString(item) || !item->valuestring || item->valuestring[0] == '\0')
        return std::nullopt;
    return std::string(item->valuestring);
}

} // namespace

std::string sharedDataFolder()
{
    return platform::DeviceRoot::homeDirectory() + "/Document";
}

std::optional<HandOffRecord> getContent()
{
    const std::string path = sharedDataFolder() + "/" + kHandOffFileName;
    int error = 0;
    const std::optional<std::string> content = platform::Files::read(path, &error);
    if (!content) {
        // Only an absent file is logged as not found; other errors, such as missing permission,
        // get their own message.
        if (error == ENOENT)
            platform::SystemLog::write(std::string("没有找到") + kHandOffFileName);
        else
            platform::SystemLog::write(std::string("无法读取") + kHandOffFileName);
        return std::nullopt;
    }
    const auto document = parseDocument(*content);
    if (!document) {
        platform::SystemLog::write("JSON解析失败");
        return std::nullopt;
    }
    const cJSON* zumet = cJSON_GetObjectItemCaseSensitive(document.get(), "zumet");
    if (!cJSON_IsObject(zumet))
        return std::nullopt;
    HandOffRecord record;
    record.tokenValue = stringMember(zumet, "tokenValue");
    record.enterprise = stringMember(zumet, "enterprise");
    record.address = stringMember(zumet, "address");
    record.hasnKeyValue = stringMember(zumet, "hasnKeyValue");
    record.infoKeyValue = stringMember(zumet, "infoKeyValue");
    record.sql = stringMember(zumet, "sql");
    return record;
}

std::optional<std::string> getTokenValue()
{
    const std::optional<HandOffRecord> record = getContent();
    return record ? record->tokenValue : std::nullopt;
}

std::optional<std::string> getEnterprise()
{
    const std::optional<HandOffRecord> record = getContent();
    if (!record || !record->enterprise)
        return std::nullopt;
    // Plus signs are kept as they are, so "A%2BB+C" becomes "A+B+C" and not "A+B C".
    std::optional<std::string> name = platform::text::percentDecode(*record->enterprise, platform::text::PlusMeans::Plus);
    if (!name || name->empty())
        return std::nullopt;
    return name;
}

std::optional<std::string> getRouter()
{
    const std::optional<HandOffRecord> record = getContent();
    return record ? record->address : std::nullopt;
}

std::optional<std::string> getHasnKeyValue()
{
    const std::optional<HandOffRecord> record = getContent();
    return record ? record->hasnKeyValue : std::nullopt;
}

} // namespace ringward
