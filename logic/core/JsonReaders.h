#pragma once
// Typed readers of JSON answer members. A value that is not an object has no
// members; a member of the wrong type reads as the neutral value (0, empty
// text, false). None of them throws. Stateless; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include <json/value.h>

bool JSON_IsMember(const Json::Value& value, std::string_view name);

// An integer member that fits 32 bits; a text member converted as atoi does
// (leading digits, clamped to the int range); 0 otherwise.
int JSON_GET_INT(const Json::Value& value, std::string_view name);
// The same rule over 64 bits, for integers that are turned into text.
std::int64_t JSON_GET_INT64(const Json::Value& value, std::string_view name);

std::string JSON_GET_STRING(const Json::Value& value, std::string_view name);
// An object or any non-text member in the styled form; a text member as it is.
std::string JSON_GET_OBJECT(const Json::Value& value, std::string_view name);
bool JSON_GET_BOOL(const Json::Value& value, std::string_view name);

// A service's result code: an integer member that fits 32 bits, or a text
// that starts with a number (read as JSON_GET_INT reads it). Anything else
// (missing, null, "", "ok", a boolean) leaves `out` as it was and answers
// false: records start from a code that is no success, so an answer that
// does not say it succeeded never reads as if it did.
bool JSON_GET_RESULT_CODE(const Json::Value& value, std::int32_t& out, std::string_view name = "result_code");
// For the few answers whose missing code has a meaning of its own: `out`
// becomes `whenMissing` when `value` has no "result_code" (or is no object),
// and is read as JSON_GET_RESULT_CODE reads it otherwise.
bool JSON_GET_RESULT_CODE_OR(const Json::Value& value, std::int32_t& out, std::int32_t whenMissing);

// code = JSON_GET_INT of "code"; message = JSON_GET_STRING of "msg".
void getErrorInfo(const Json::Value& root, int& code, std::string& message);
