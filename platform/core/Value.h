#pragma once
// A dynamically typed value: null, bool, 64-bit integer, real, UTF-8 string,
// bytes, date, array, dictionary (keys in order) or a shared reference to an
// object, so that user-info dictionaries can carry entities. Accessors never
// throw: asking for the wrong type gives the neutral value (false, 0, "",
// empty). A value is not synchronised; share it across threads only by copy.

#include <concepts>
#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace platform {

// Base of anything a Value carries by reference. Compared by identity.
class Object {
public:
    virtual ~Object() = default;
};

class Value;
using Array = std::vector<Value>;
using Dictionary = std::map<std::string, Value>;
using Data = std::vector<std::uint8_t>;

struct Date {
    double secondsSinceEpoch { 0 };
    static Date now(); // the clock's current date
    auto operator<=>(const Date&) const = default;
};

// GCC 12 warns falsely (-Wmaybe-uninitialized) about the variant's
// alternatives in Value's implicit move and copy, wherever they are inlined;
// those constructors are declared here, at the class head.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
class Value {
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
public:
    enum class Type { Null, Bool, Integer, Real, String, Data, Date, Array, Dictionary, Object };

    Value() = default;
    Value(std::nullptr_t) {}
    Value(bool value) : m_storage(value) {}
    template <std::integral T>
        requires(!std::same_as<T, bool>)
    Value(T value) : m_storage(static_cast<std::int64_t>(value)) {}
    Value(double value) : m_storage(value) {}
    Value(const char* text) : m_storage(std::string(text ? text : "")) {}
    Value(std::string text) : m_storage(std::move(text)) {}
    Value(std::string_view text) : m_storage(std::string(text)) {}
    Value(Data bytes) : m_storage(std::move(bytes)) {}
    Value(Date date) : m_storage(date) {}
    Value(Array array) : m_storage(std::move(array)) {}
    Value(Dictionary dictionary) : m_storage(std::move(dictionary)) {}
    template <std::derived_from<Object> T>
    Value(std::shared_ptr<T> object) : m_storage(std::shared_ptr<Object>(std::move(object))) {}
    // Any other pointer would silently become a bool.
    template <class T>
    Value(T*) = delete;

    Type type() const { return static_cast<Type>(m_storage.index()); }
    bool isNull() const { return type() == Type::Null; }
    bool isBool() const { return type() == Type::Bool; }
    bool isInteger() const { return type() == Type::Integer; }
    bool isReal() const { return type() == Type::Real; }
    bool isNumber() const { return isInteger() || isReal() || isBool(); }
    bool isString() const { return type() == Type::String; }
    bool isData() const { return type() == Type::Data; }
    bool isDate() const { return type() == Type::Date; }
    bool isArray() const { return type() == Type::Array; }
    bool isDictionary() const { return type() == Type::Dictionary; }
    bool isObject() const { return type() == Type::Object; }

    // Numbers convert among themselves (a bool reads as 0 or 1, a real is
    // truncated and clamped); every other type reads as false or 0.
    bool boolValue() const;
    std::int64_t integerValue() const;
    double realValue() const;

    const std::string& string() const;
    const Data& data() const;
    Date date() const;
    const Array& array() const;
    const Dictionary& dictionary() const;
    const std::shared_ptr<Object>& object() const;
    template <class T>
    std::shared_ptr<T> objectAs() const { return std::dynamic_pointer_cast<T>(object()); }

    // Null when this is no dictionary or the key is absent, or the index is
    // out of range.
    const Value& operator[](std::string_view key) const;
    const Value& operator[](std::size_t index) const;
    bool contains(std::string_view key) const;
    // Element count of an array or dictionary, bytes of data, else 0.
    std::size_t size() const;

    // For editing in place; nullptr when of another type.
    Array* mutableArray();
    Dictionary* mutableDictionary();

    // Same type and content. Integers and reals compare by numeric value;
    // objects by identity.
    bool operator==(const Value& other) const;

    static const Value& null();

private:
    std::variant<std::monostate, bool, std::int64_t, double, std::string, Data, Date, Array, Dictionary,
                 std::shared_ptr<Object>>
        m_storage;
};

// A readable form for logs and test failures.
std::string describe(const Value& value);
std::ostream& operator<<(std::ostream& out, const Value& value);

} // namespace platform
