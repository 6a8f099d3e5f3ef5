/*
 * Checks the JSON text layer over JsonCpp: toStyledString for writing and parseJson for reading.
 * The writer is compared with JsonCpp's own StyledWriter on ASCII documents, and with literal
 * texts where Chinese or control characters matter. The parser must report bad input through its
 * return value and not by an exception.
 */
#include "logic/core/StyledJson.h"

#include <gtest/gtest.h>

#include <json/writer.h>

namespace {

// A text that does not parse is recorded as a failure, but the function still returns the value
// and the test goes on with it.
Json::Value parsedValue(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(logic::parseJson(text, value)) << text;
    return value;
}

std::string classicStyled(const Json::Value& value)
{
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    Json::StyledWriter writer;
    return writer.write(value);
#pragma GCC diagnostic pop
}

TEST(StyledJson, MatchesTheClassicLayoutOnAsciiDocuments)
{
    // Covers numbers beyond 32 bits, escapes and empty containers at several depths. Arrays are
    // the delicate part of the layout: the row of 26 digits is broken into lines for its count,
    // the three long strings for their width.
    const char* documents[] = {
        "null",
        "12",
        "-9000000000",
        "18446744073709551615",
        "2.5",
        "true",
        "\"a\\\"b\\\\c\\n\\t\\u0001/\"",
        "[]",
        "{}",
        "[1, 2, 3]",
        "[1, [2], {}]",
        "[1, [], {\"a\": 1}]",
        "{\"b\": 1, \"a\": [true, null], \"c\": {\"z\": \"x\", \"y\": []}}",
        "[\"aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa\", \"bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb\", \"cccccccccc\"]",
        "[0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5,6,7,8,9,0,1,2,3,4,5]",
        "{\"code\": -3, \"msg\": \"timeout\", \"op\": \"netError\"}",
        "[[1, 2], [3, [4, {\"k\": [5, 6]}]]]",
    };
    for (const char* text : documents) {
        const Json::Value value = parsedValue(text);
        EXPECT_EQ(logic::toStyledString(value), classicStyled(value)) << text;
    }
}

TEST(StyledJson, KeepsChineseAsUtf8)
{
    Json::Value value(Json::objectValue);
    value["msg"] = "网络错误";
    value["code"] = -4;
    EXPECT_EQ(logic::toStyledString(value), "{\n   \"code\" : -4,\n   \"msg\" : \"网络错误\"\n}\n");
}

TEST(StyledJson, OrdersMembersByName)
{
    const std::string text = logic::toStyledString(parsedValue("{\"op\":1,\"code\":2,\"msg\":3}"));
    EXPECT_LT(text.find("\"code\""), text.find("\"msg\""));
    EXPECT_LT(text.find("\"msg\""), text.find("\"op\""));
}

TEST(StyledJson, EscapesControlCharactersInText)
{
    // The length 4 keeps the NUL inside the text; a plain C string would end after the first
    // letter.
    Json::Value value(std::string("a\0b\x1f", 4));
    EXPECT_EQ(logic::toStyledString(value), "\"a\\u0000b\\u001f\"\n");
}

TEST(ParseJson, AcceptsAnyRootAndRejectsNonJson)
{
    Json::Value value;
    EXPECT_TRUE(logic::parseJson("[1]", value));
    EXPECT_TRUE(value.isArray());
    EXPECT_TRUE(logic::parseJson("\"x\"", value));
    EXPECT_TRUE(value.isString());
    EXPECT_FALSE(logic::parseJson("not json", value));
    // The value still held the string parsed before, so a failed parse must clear it.
    EXPECT_TRUE(value.isNull());
    EXPECT_FALSE(logic::parseJson("", value));
}

TEST(ParseJson, DeepNestingFailsWithoutThrowing)
{
    // JsonCpp throws once its nesting limit is passed, and 5000 levels are well beyond it.
    // parseJson has to turn that into a plain false.
    const std::string deep = std::string(5000, '[') + std::string(5000, ']');
    Json::Value value;
    EXPECT_NO_THROW(EXPECT_FALSE(logic::parseJson(deep, value)));
}

}  // namespace
