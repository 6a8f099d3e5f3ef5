/*
 * Turns a reply body into a ServerReply, going from the whole text to the "zumet" object and then
 * field by field. Only a body without that object gives none; a missing or mistyped field keeps
 * its default, so callers must still test the result code.
 */
#include "extension/ServerReply.h"
#include "extension/JsonDocument.h"

#include <cjson/cJSON.h>

#include <charconv>
#include <cmath>
#include <string>

namespace ringward {

namespace {

std::string textOf(const cJSON* item)
{
    return cJSON_IsString(item) && item->valuestring ? item->valuestring : std::string();
}

} // namespace

std::optional<ServerReply> parseServerReply(std::string_view body)
{
    const JsonDocument root = parseJsonDocument(body);
    const cJSON* zumet = cJSON_IsObject(root.get()) ? cJSON_GetObjectItemCaseSensitive(root.get(), "zumet") : nullptr;
    if (!cJSON_IsObject(zumet))
        return std::nullopt;
    ServerReply reply;
    const cJSON* code = cJSON_GetObjectItemCaseSensitive(zumet, "result_code");
    // Whole numbers below 9e15 lie under 2^53, so the double holds them exactly and the cast
    // cannot overflow; 1.5 is refused.
    if (cJSON_IsNumber(code) && std::isfinite(code->valuedouble) && code->valuedouble == std::trunc(code->valuedouble)
        && std::fabs(code->valuedouble) < 9e15) {
        reply.resultCode = static_cast<std::int64_t>(code->valuedouble);
        reply.resultCodeText = std::to_string(*reply.resultCode);
    } else if (cJSON_IsString(code) && code->valuestring) {
        const std::string digits = code->valuestring;
        std::int64_t value = 0;
        const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
        // The number must use up the whole text: "12a" stops at "a", leaving the code unset while
        // the text is still kept.
        if (error == std::errc() && end == digits.data() + digits.size() && !digits.empty())
            reply.resultCode = value;
        reply.resultCodeText = digits;
    }
    if (const cJSON* desc = cJSON_GetObjectItemCaseSensitive(zumet, "desc"); cJSON_IsString(desc) && desc->valuestring)
        reply.desc = desc->valuestring;
    reply.result = textOf(cJSON_GetObjectItemCaseSensitive(zumet, "result"));
    return reply;
}

} // namespace ringward
