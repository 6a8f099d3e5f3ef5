/*
 * Looks up one member of a JSON answer and converts it to a plain C++ type, with a neutral value
 * when that fails. The readers share one lookup, `member`, which yields null for a missing name,
 * and the integer readers share `leadingInteger` for numbers sent as text. The result-code readers
 * also tell whether a code was obtained, since a neutral 0 would read as success.
 */
#include "logic/core/JsonReaders.h"

#include <cstdlib>
#include <limits>

#include "logic/core/StyledJson.h"

namespace {

const Json::Value* member(const Json::Value& value, std::string_view name)
{
    // JsonCpp's find raises an error on an array, a text or a number, so those are answered here.
    if (!value.isObject())
        return nullptr;
    return value.find(name.data(), name.data() + name.size());
}

bool isIntegerType(const Json::Value& value)
{
    // The type is compared because JsonCpp's isInt also accepts a real with a whole value; 5.0
    // therefore reads as 0 in JSON_GET_INT.
    return value.type() == Json::intValue || value.type() == Json::uintValue;
}

// atoi's reading (leading blanks, a sign, digits) without its overflow;
// `read`, when given, says whether there were digits to read.
std::int64_t leadingInteger(const Json::Value& text, bool* read = nullptr)
{
    if (read)
        *read = false;
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!text.getString(&begin, &end))
        return 0;
    const std::string copy(begin, end);  // strtoll needs the NUL
    char* stop = nullptr;
    const std::int64_t value = std::strtoll(copy.c_str(), &stop, 10);  // saturates on overflow
    // Without digits strtoll leaves `stop` at the start: "12ab" gives 12 and true, "ok" gives 0
    // and false.
    if (read)
        *read = stop != copy.c_str();
    return value;
}

int clampedToInt(std::int64_t n)
{
    if (n > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (n < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(n);
}

}  // namespace

bool JSON_IsMember(const Json::Value& value, std::string_view name)
{
    return member(value, name) != nullptr;
}

int JSON_GET_INT(const Json::Value& value, std::string_view name)
{
    const Json::Value* m = member(value, name);
    if (!m)
        return 0;
    // An integer too wide for int reads as 0, while the same number as text is clamped: 3000000000
    // gives 0, "3000000000" gives 2147483647.
    if (isIntegerType(*m))
        return m->isInt() ? m->asInt() : 0;
    if (m->isString())
        return clampedToInt(leadingInteger(*m));
    return 0;
}

std::int64_t JSON_GET_INT64(const Json::Value& value, std::string_view name)
{
    const Json::Value* m = member(value, name);
    if (!m)
        return 0;
    if (isIntegerType(*m))
        return m->isInt64() ? m->asInt64() : 0;
    if (m->isString())
        return leadingInteger(*m);
    return 0;
}

std::string JSON_GET_STRING(const Json::Value& value, std::string_view name)
{
    const Json::Value* m = member(value, name);
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!m || !m->isString() || !m->getString(&begin, &end))
        return std::string();
    return std::string(begin, end);
}

std::string JSON_GET_OBJECT(const Json::Value& value, std::string_view name)
{
    const Json::Value* m = member(value, name);
    if (!m)
        return std::string();
    if (m->isString())
        return JSON_GET_STRING(value, name);
    return logic::toStyledString(*m);
}

bool JSON_GET_BOOL(const Json::Value& value, std::string_view name)
{
    const Json::Value* m = member(value, name);
    return m && m->isBool() && m->asBool();
}

bool JSON_GET_RESULT_CODE(const Json::Value& value, std::int32_t& out, std::string_view name)
{
    const Json::Value* m = member(value, name);
    if (!m)
        return false;
    if (isIntegerType(*m) && m->isInt()) {
        out = m->asInt();
        return true;
    }
    bool read = false;
    const std::int64_t n = m->isString() ? leadingInteger(*m, &read) : 0;
    // Written only after digits were found, so "" or an integer beyond 32 bits leaves the caller's
    // starting code in place.
    if (read)
        out = clampedToInt(n);
    return read;
}

bool JSON_GET_RESULT_CODE_OR(const Json::Value& value, std::int32_t& out, std::int32_t whenMissing)
{
    // A member that is present but null does not count as missing; it goes on to
    // JSON_GET_RESULT_CODE, which answers false.
    if (!member(value, "result_code")) {
        out = whenMissing;
        return true;
    }
    return JSON_GET_RESULT_CODE(value, out);
}

void getErrorInfo(const Json::Value& root, int& code, std::string& message)
{
    code = JSON_GET_INT(root, "code");
    message = JSON_GET_STRING(root, "msg");
}
