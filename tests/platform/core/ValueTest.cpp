/*
 * Pins down the behaviour of Value, a container for one of several types: null, bool, integer,
 * real, text, data, date, array, dictionary or shared object. The tests follow a value from
 * construction through reading, subscripting and comparing to editing and printing. Reading is
 * lenient throughout: a wrong type, a missing key or an index past the end gives a neutral or null
 * result, so lookups can be chained without checks in between.
 */
#include "platform/core/Value.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using platform::Array;
using platform::Data;
using platform::Date;
using platform::Dictionary;
using platform::Value;

namespace {

// Carries a name so that a test can tell which object came back; OtherEntity exists to be the
// wrong type in a cast.
struct Entity : platform::Object {
    explicit Entity(std::string n) : name(std::move(n)) {}
    std::string name;
};
struct OtherEntity : platform::Object {};

// C++ converts any object pointer to bool implicitly, so without this guard a stray pointer would
// quietly become a Bool value.
static_assert(!std::is_constructible_v<Value, const int*>, "a pointer must not turn into a bool");
static_assert(!std::is_constructible_v<Value, Entity*>, "objects are carried by shared_ptr only");

TEST(Value, LiteralsMakeTheExpectedTypes)
{
    const auto entity = std::make_shared<Entity>("e");
    // Covers the literal forms that overload resolution could send astray. A string literal decays
    // to a pointer, which converts to bool more readily than to std::string, and 1 << 40 needs
    // more than 32 bits.
    const struct {
        Value value;
        Value::Type type;
    } cases[] = {
        { Value(), Value::Type::Null },
        { nullptr, Value::Type::Null },
        { true, Value::Type::Bool },
        { 7, Value::Type::Integer },
        { 7u, Value::Type::Integer },
        { std::int64_t { 1 } << 40, Value::Type::Integer },
        { 2.5, Value::Type::Real },
        { "text", Value::Type::String },
        { std::string("text"), Value::Type::String },
        { std::string_view("text"), Value::Type::String },
        { Data { 1, 2 }, Value::Type::Data },
        { Date { 5 }, Value::Type::Date },
        { Array { 1, "a" }, Value::Type::Array },
        { Dictionary { { "k", 1 } }, Value::Type::Dictionary },
        { entity, Value::Type::Object },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value.type(), c.type) << c.value;
}

TEST(Value, WrongTypeAccessorsGiveNeutralValues)
{
    // Value("1") is included because text is not parsed: its number and bool readings are neutral
    // like the others.
    const Value values[] = { Value(), Value("1"), Value(Data { 1 }), Value(Date { 3 }), Value(Array { 1 }),
                             Value(Dictionary { { "a", 1 } }), Value(std::make_shared<Entity>("e")) };
    for (const auto& value : values) {
        SCOPED_TRACE(describe(value));
        EXPECT_FALSE(value.boolValue());
        EXPECT_EQ(value.integerValue(), 0);
        EXPECT_EQ(value.realValue(), 0.0);
        // From here on each accessor is tried on the values that do not hold its type; the
        // matching one is left out since it returns real content.
        if (!value.isString()) {
            EXPECT_EQ(value.string(), "");
        }
        if (!value.isData()) {
            EXPECT_TRUE(value.data().empty());
        }
        if (!value.isDate()) {
            EXPECT_EQ(value.date(), Date {});
        }
        if (!value.isArray()) {
            EXPECT_TRUE(value.array().empty());
        }
        if (!value.isDictionary()) {
            EXPECT_TRUE(value.dictionary().empty());
        }
        if (!value.isObject()) {
            EXPECT_EQ(value.object(), nullptr);
        }
    }
    EXPECT_EQ(Value(5).string(), "") << "numbers never read as text";
}

TEST(Value, NumbersConvertAmongThemselves)
{
    EXPECT_EQ(Value(true).integerValue(), 1);
    // Fractions are cut off toward zero, not rounded, so 3.9 gives 3 and -3.9 gives -3.
    EXPECT_EQ(Value(3.9).integerValue(), 3);
    EXPECT_EQ(Value(-3.9).integerValue(), -3);
    // Casting an out-of-range double or a NaN to an integer is undefined in C++, so the conversion
    // has to clamp to the nearest limit and turn NaN into 0.
    EXPECT_EQ(Value(1e30).integerValue(), std::numeric_limits<std::int64_t>::max());
    EXPECT_EQ(Value(-1e30).integerValue(), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(Value(std::nan("")).integerValue(), 0);
    EXPECT_TRUE(Value(2).boolValue());
    EXPECT_FALSE(Value(0.0).boolValue());
    EXPECT_DOUBLE_EQ(Value(7).realValue(), 7.0);
}

TEST(Value, SubscriptsGiveNullWhenAbsent)
{
    const Value tree = Dictionary { { "list", Array { "a", Dictionary { { "inner", 9 } } } }, { "n", 1 } };
    EXPECT_EQ(tree["list"][1]["inner"].integerValue(), 9);
    EXPECT_EQ(tree["list"][0].string(), "a");
    EXPECT_TRUE(tree["missing"].isNull());
    EXPECT_TRUE(tree["list"][2].isNull());
    // The first step yields an integer, which has no keys. It answers with null instead of
    // failing, as the missing key and the index past the end do.
    EXPECT_TRUE(tree["n"]["x"].isNull());
    EXPECT_TRUE(tree[std::size_t { 0 }].isNull()) << "a dictionary has no index";
    EXPECT_TRUE(tree.contains("n"));
    EXPECT_FALSE(tree["list"].contains("n"));
    EXPECT_EQ(tree.size(), 2u);
    EXPECT_EQ(tree["list"].size(), 2u);
    // Only containers have a size here; the length of a text is not reported.
    EXPECT_EQ(Value("text").size(), 0u);
}

TEST(Value, EqualityComparesContentAndObjectsByIdentity)
{
    Dictionary first;
    // The two dictionaries are filled in opposite order, and equality must not depend on that.
    first["b"] = 2;
    first["a"] = Array { 1, "x" };
    Dictionary second;
    second["a"] = Array { 1, "x" };
    second["b"] = 2;
    EXPECT_EQ(Value(first), Value(second));
    second["b"] = 3;
    EXPECT_NE(Value(first), Value(second));

    const auto entity = std::make_shared<Entity>("same");
    EXPECT_EQ(Value(entity), Value(entity));
    // Same content but another object, hence unequal: objects compare by identity alone.
    EXPECT_NE(Value(entity), Value(std::make_shared<Entity>("same")));

    EXPECT_EQ(Value(1), Value(1.0));
    EXPECT_NE(Value(1), Value(1.5));
    // Reading 1e30 as an integer clamps to this very maximum, so a comparison made through
    // integerValue would wrongly find the two equal.
    EXPECT_NE(Value(std::numeric_limits<std::int64_t>::max()), Value(1e30));
    EXPECT_NE(Value(1), Value("1"));
    // Integers and reals compare by number, but a bool stays apart even though its integerValue is
    // 1.
    EXPECT_NE(Value(1), Value(true));
    EXPECT_NE(Value(), Value(0));
    EXPECT_EQ(Value(Data { 1, 2 }), Value(Data { 1, 2 }));
    EXPECT_EQ(Value(Date { 10 }), Value(Date { 10 }));
}

TEST(Value, CarriesSharedObjects)
{
    auto entity = std::make_shared<Entity>("pushed");
    const Value info = Dictionary { { "kMessageContent", entity } };
    // One owner is the local variable and the other the value inside the dictionary; the
    // temporaries made while building it have let go.
    EXPECT_EQ(entity.use_count(), 2);
    ASSERT_NE(info["kMessageContent"].objectAs<Entity>(), nullptr);
    EXPECT_EQ(info["kMessageContent"].objectAs<Entity>()->name, "pushed");
    EXPECT_EQ(info["kMessageContent"].objectAs<OtherEntity>(), nullptr);
    EXPECT_EQ(info["missing"].objectAs<Entity>(), nullptr);
}

TEST(Value, EditsInPlaceOnlyTheMatchingType)
{
    Value list = Array { 1 };
    // The pointer leads to the value's own content, so a change made through it shows in the
    // value. For another type it is null, and the value is not converted.
    ASSERT_NE(list.mutableArray(), nullptr);
    list.mutableArray()->push_back("two");
    EXPECT_EQ(list, Value(Array { 1, "two" }));
    EXPECT_EQ(list.mutableDictionary(), nullptr);

    Value map = Dictionary {};
    (*map.mutableDictionary())["k"] = true;
    EXPECT_TRUE(map["k"].boolValue());
    EXPECT_EQ(Value("x").mutableArray(), nullptr);
}

TEST(Value, DescribesItself)
{
    const Value value = Dictionary { { "a", Array { 1, 2.5, "q\"", nullptr, false } }, { "d", Data { 0xab, 1 } } };
    // Data prints as two hex digits per byte, so the byte 1 appears as 01, and quotes inside text
    // are escaped.
    EXPECT_EQ(describe(value), R"({"a": [1, 2.5, "q\"", null, false], "d": <ab01>})");
}

} // namespace
