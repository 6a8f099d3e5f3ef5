/*
 * Reads, compares and prints a dynamically typed value held in a variant. Accessors look at the
 * stored alternative and fall back to a neutral result instead of throwing, which lets lookups be
 * chained without checks. Those that return references hand out either this value's own storage or
 * a shared constant that outlives the call. Equality treats integers and reals as one numeric
 * family, and the description is built by recursion into a single output string.
 */
#include "platform/core/Value.h"

#include "platform/core/Clock.h"

#include <cmath>
#include <cstdio>
#include <limits>
#include <ostream>

namespace platform {

namespace {

// 2^63 is exact as a double, while the largest int64, 2^63 - 1, is not; range checks therefore
// compare against this with a strict upper bound.
constexpr double kTwoToThe63 = 9223372036854775808.0;

// One constant empty T per type, so accessors returning a reference have something to refer to on
// a type mismatch. It is a function-local static, so its initialisation is thread-safe.
template <class T>
const T& neutral()
{
    static const T value {};
    return value;
}

// Truncates towards zero: 2.9 gives 2 and -2.9 gives -2. The checks must come before the cast,
// since casting NaN or an out-of-range double is undefined behaviour. -2^63 itself fits and passes
// through to the cast.
std::int64_t clampToInteger(double value)
{
    if (std::isnan(value))
        return 0;
    if (value >= kTwoToThe63)
        return std::numeric_limits<std::int64_t>::max();
    if (value < -kTwoToThe63)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(value);
}

// Compares as integers, because converting the integer to double could round it: 9007199254740993
// would become 9007199254740992.0 and wrongly match that real. NaN fails the trunc test,
// infinities fail the range test, and the cast runs only after both.
bool integerEqualsReal(std::int64_t integer, double real)
{
    return real == std::trunc(real) && real >= -kTwoToThe63 && real < kTwoToThe63
        && static_cast<std::int64_t>(real) == integer;
}

void appendQuoted(std::string& out, const std::string& text)
{
    out += '"';
    for (char c : text) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Appends to `out` rather than returning a string, so nested arrays and dictionaries share one
// buffer.
void appendDescription(std::string& out, const Value& value)
{
    char buffer[64];
    switch (value.type()) {
    case Value::Type::Null:
        out += "null";
        break;
    case Value::Type::Bool:
        out += value.boolValue() ? "true" : "false";
        break;
    case Value::Type::Integer:
        out += std::to_string(value.integerValue());
        break;
    case Value::Type::Real:
        // 17 significant digits are enough to tell any two doubles apart, so 0.1 prints as
        // 0.10000000000000001. A whole real such as 2.0 prints as 2, just like the integer.
        std::snprintf(buffer, sizeof buffer, "%.17g", value.realValue());
        out += buffer;
        break;
    case Value::Type::String:
        appendQuoted(out, value.string());
        break;
    case Value::Type::Data:
        out += "<";
        for (std::size_t i = 0; i < value.data().size(); ++i) {
            // A space goes before every fourth byte except the first: 01 02 03 04 05 prints as
            // <01020304 05>.
            std::snprintf(buffer, sizeof buffer, "%s%02x", i && i % 4 == 0 ? " " : "", value.data()[i]);
            out += buffer;
        }
        out += ">";
        break;
    case Value::Type::Date:
        std::snprintf(buffer, sizeof buffer, "date(%.3f)", value.date().secondsSinceEpoch);
        out += buffer;
        break;
    case Value::Type::Array: {
        out += "[";
        const char* separator = "";
        for (const auto& element : value.array()) {
            out += separator;
            appendDescription(out, element);
            separator = ", ";
        }
        out += "]";
        break;
    }
    case Value::Type::Dictionary: {
        out += "{";
        const char* separator = "";
        for (const auto& [key, element] : value.dictionary()) {
            out += separator;
            appendQuoted(out, key);
            out += ": ";
            appendDescription(out, element);
            separator = ", ";
        }
        out += "}";
        break;
    }
    case Value::Type::Object:
        std::snprintf(buffer, sizeof buffer, "object(%p)", static_cast<const void*>(value.object().get()));
        out += buffer;
        break;
    }
}

} // namespace

Date Date::now()
{
    return Date { Clock::now() };
}

bool Value::boolValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage);
    case Type::Integer:
        return std::get<std::int64_t>(m_storage) != 0;
    case Type::Real:
        // Any nonzero real is true, so 0.5 is true here although integerValue() truncates it to 0.
        return std::get<double>(m_storage) != 0;
    default:
        return false;
    }
}

std::int64_t Value::integerValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return std::get<std::int64_t>(m_storage);
    case Type::Real:
        return clampToInteger(std::get<double>(m_storage));
    default:
        return 0;
    }
}

double Value::realValue() const
{
    switch (type()) {
    case Type::Bool:
        return std::get<bool>(m_storage) ? 1 : 0;
    case Type::Integer:
        return static_cast<double>(std::get<std::int64_t>(m_storage));
    case Type::Real:
        return std::get<double>(m_storage);
    default:
        return 0;
    }
}

const std::string& Value::string() const
{
    auto* text = std::get_if<std::string>(&m_storage);
    return text ? *text : neutral<std::string>();
}

const Data& Value::data() const
{
    auto* bytes = std::get_if<Data>(&m_storage);
    return bytes ? *bytes : neutral<Data>();
}

Date Value::date() const
{
    auto* date = std::get_if<Date>(&m_storage);
    return date ? *date : Date {};
}

const Array& Value::array() const
{
    auto* array = std::get_if<Array>(&m_storage);
    return array ? *array : neutral<Array>();
}

const Dictionary& Value::dictionary() const
{
    auto* dictionary = std::get_if<Dictionary>(&m_storage);
    return dictionary ? *dictionary : neutral<Dictionary>();
}

const std::shared_ptr<Object>& Value::object() const
{
    auto* object = std::get_if<std::shared_ptr<Object>>(&m_storage);
    return object ? *object : neutral<std::shared_ptr<Object>>();
}

// A miss returns the shared null, whose own lookups miss too, so value["a"]["b"] is fine when "a"
// is absent. The key is copied because the map's default ordering looks up by std::string.
const Value& Value::operator[](std::string_view key) const
{
    const Dictionary& entries = dictionary();
    auto found = entries.find(std::string(key));
    return found == entries.end() ? null() : found->second;
}

const Value& Value::operator[](std::size_t index) const
{
    const Array& elements = array();
    return index < elements.size() ? elements[index] : null();
}

bool Value::contains(std::string_view key) const
{
    return dictionary().count(std::string(key)) != 0;
}

std::size_t Value::size() const
{
    switch (type()) {
    case Type::Array:
        return array().size();
    case Type::Dictionary:
        return dictionary().size();
    case Type::Data:
        return data().size();
    default:
        return 0;
    }
}

Array* Value::mutableArray()
{
    return std::get_if<Array>(&m_storage);
}

Dictionary* Value::mutableDictionary()
{
    return std::get_if<Dictionary>(&m_storage);
}

// The mixed integer and real cases come first because the variant comparison calls different
// alternatives unequal. A bool gets no such treatment: true differs from 1. Arrays and
// dictionaries compare their elements through this operator, so [1] equals [1.0].
bool Value::operator==(const Value& other) const
{
    if (isInteger() && other.isReal())
        return integerEqualsReal(std::get<std::int64_t>(m_storage), std::get<double>(other.m_storage));
    if (isReal() && other.isInteger())
        return integerEqualsReal(std::get<std::int64_t>(other.m_storage), std::get<double>(m_storage));
    return m_storage == other.m_storage;
}

const Value& Value::null()
{
    static const Value value;
    return value;
}

std::string describe(const Value& value)
{
    std::string out;
    appendDescription(out, value);
    return out;
}

std::ostream& operator<<(std::ostream& out, const Value& value)
{
    return out << describe(value);
}

} // namespace platform
