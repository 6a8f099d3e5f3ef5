/*
 * Pins down how the JSON helpers treat members that are missing, of another type or out of range.
 * Texts are parsed first and the resulting value is handed to the readers, which answer with a
 * neutral value such as 0, false or an empty string instead of throwing. The result code reader is
 * the exception: it reports whether it found a code and otherwise leaves the caller's variable
 * alone.
 */
#include "logic/core/JsonReaders.h"

#include <gtest/gtest.h>

#include "logic/core/StyledJson.h"

namespace {

// A parse failure is reported with the text but does not stop the test, so later checks then run
// on whatever value is left.
Json::Value parsed(const std::string& text)
{
    Json::Value value;
    EXPECT_TRUE(logic::parseJson(text, value)) << text;
    return value;
}

struct IntCase {
    const char* member;  // JSON text of the member "v"
    int expected;
    std::int64_t expected64;
};

// Numbers and texts differ when they do not fit. The number 1099511627776 gives 0 as a 32-bit
// value, while the same digits as text stop at the limit, 2147483647. Text is read as far as it is
// numeric, so "  12abc" gives 12, but the number 2048.5 is not cut to 2048 and gives 0.
TEST(JsonReaders, IntegersFromNumbersAndNumericTexts)
{
    const IntCase cases[] = {
        { "42", 42, 42 },
        { "-7", -7, -7 },
        { "\"42\"", 42, 42 },
        { "\"  12abc\"", 12, 12 },
        { "\"x\"", 0, 0 },
        { "\"\"", 0, 0 },
        { "true", 0, 0 },
        { "2048.5", 0, 0 },
        { "null", 0, 0 },
        { "[1]", 0, 0 },
        { "{\"a\":1}", 0, 0 },
        { "2147483647", 2147483647, 2147483647 },
        { "2147483648", 0, 2147483648LL },
        { "1099511627776", 0, 1099511627776LL },
        { "\"1099511627776\"", 2147483647, 1099511627776LL },
        { "\"-99999999999999999999999\"", -2147483647 - 1, INT64_MIN },
        { "18446744073709551615", 0, 0 },
    };
    for (const IntCase& c : cases) {
        const Json::Value root = parsed(std::string("{\"v\":") + c.member + "}");
        EXPECT_EQ(JSON_GET_INT(root, "v"), c.expected) << c.member;
        EXPECT_EQ(JSON_GET_INT64(root, "v"), c.expected64) << c.member;
    }
    EXPECT_EQ(JSON_GET_INT(parsed("{}"), "v"), 0);
}

// Code 0 is a real answer, so nothing unreadable may turn into it. That is why the variable starts
// at -5 and must keep it on failure. The number 4294967296 is 2 to the power of 32 and would
// become 0 if it were simply cut to 32 bits; 0.5 and false would also convert to 0.
TEST(JsonReaders, AResultCodeIsReadOnlyWhereTheAnswerGivesOne)
{
    struct Case {
        const char* answer;
        bool read;
        int code; // the code afterwards; -5 is the record's own start
    };
    const Case cases[] = {
        { R"({"result_code":0})", true, 0 },
        { R"({"result_code":3})", true, 3 },
        { R"({"result_code":"0"})", true, 0 },
        { R"({"result_code":" -2 "})", true, -2 },
        { R"({"result_code":"12abc"})", true, 12 },
        { R"({})", false, -5 },
        { R"({"result_code":null})", false, -5 },
        { R"({"result_code":""})", false, -5 },
        { R"({"result_code":"ok"})", false, -5 },
        { R"({"result_code":"-"})", false, -5 },
        { R"({"result_code":false})", false, -5 },
        { R"({"result_code":0.5})", false, -5 },
        { R"({"result_code":[0]})", false, -5 },
        { R"({"result_code":{}})", false, -5 },
        { R"({"result_code":4294967296})", false, -5 },
        { R"([0])", false, -5 },
    };
    for (const Case& c : cases) {
        std::int32_t code = -5;
        EXPECT_EQ(JSON_GET_RESULT_CODE(parsed(c.answer), code), c.read) << c.answer;
        EXPECT_EQ(code, c.code) << c.answer;
    }
    std::int32_t code = -5;
    // The optional third argument names another member to read instead of result_code.
    EXPECT_TRUE(JSON_GET_RESULT_CODE(parsed(R"({"return_code":0})"), code, "return_code"));
    EXPECT_EQ(code, 0);
}

// An object may arrive wrapped in a JSON string, in which case its content is parsed a second
// time. out still holds the object with a = 2 when the refused texts begin, so the first of them
// shows that a failure clears it.
TEST(JsonReaders, ParsedObjectsFromTheirTextOrAStringHoldingIt)
{
    Json::Value out;
    ASSERT_TRUE(logic::parseJsonObject(R"({"a":1})", out));
    EXPECT_EQ(out["a"].asInt(), 1);
    ASSERT_TRUE(logic::parseJsonObject(R"("{\"a\":2}")", out));
    EXPECT_EQ(out["a"].asInt(), 2);
    for (const char* text : { "[1]", "\"abc\"", "\"[1]\"", "x", "", "3" }) {
        EXPECT_FALSE(logic::parseJsonObject(text, out)) << text;
        EXPECT_TRUE(out.isNull()) << text;
    }
}

// The readers do not convert between types: the number 5 is neither a text nor true, and the text
// "abc" is not true either.
TEST(JsonReaders, TextsBoolsAndMembership)
{
    const Json::Value root = parsed("{\"s\":\"abc\",\"n\":5,\"b\":true,\"f\":false,\"o\":{\"k\":\"中文\"}}");
    EXPECT_EQ(JSON_GET_STRING(root, "s"), "abc");
    EXPECT_EQ(JSON_GET_STRING(root, "n"), "");
    EXPECT_EQ(JSON_GET_STRING(root, "missing"), "");
    EXPECT_TRUE(JSON_GET_BOOL(root, "b"));
    EXPECT_FALSE(JSON_GET_BOOL(root, "f"));
    EXPECT_FALSE(JSON_GET_BOOL(root, "n"));
    EXPECT_FALSE(JSON_GET_BOOL(root, "s"));
    EXPECT_TRUE(JSON_IsMember(root, "o"));
    EXPECT_FALSE(JSON_IsMember(root, "missing"));
}

// A text member comes back bare, without quotes or line break, while every other kind present here
// is written in styled form and ends with a line break. Code that compares or stores these results
// depends on that difference.
TEST(JsonReaders, ObjectMembersInStyledForm)
{
    const Json::Value root = parsed("{\"s\":\"abc\",\"n\":5,\"o\":{\"k\":\"中文\"},\"a\":[1,2]}");
    EXPECT_EQ(JSON_GET_OBJECT(root, "s"), "abc");
    EXPECT_EQ(JSON_GET_OBJECT(root, "n"), "5\n");
    EXPECT_EQ(JSON_GET_OBJECT(root, "o"), "{\n   \"k\" : \"中文\"\n}\n");
    EXPECT_EQ(JSON_GET_OBJECT(root, "a"), "[ 1, 2 ]\n");
    EXPECT_EQ(JSON_GET_OBJECT(root, "missing"), "");
}

// By default jsoncpp throws when a member is looked up in a number, text or array, so the readers
// have to check the root first. getErrorInfo must also overwrite the old 99 and "old" rather than
// leave them standing.
TEST(JsonReaders, RootsThatAreNoObjectGiveNeutralValues)
{
    for (const char* text : { "123", "\"code\"", "[1,2]", "null", "true", "1.5" }) {
        const Json::Value root = parsed(text);
        EXPECT_NO_THROW({
            EXPECT_FALSE(JSON_IsMember(root, "code"));
            EXPECT_EQ(JSON_GET_INT(root, "code"), 0);
            EXPECT_EQ(JSON_GET_INT64(root, "code"), 0);
            EXPECT_EQ(JSON_GET_STRING(root, "code"), "");
            EXPECT_EQ(JSON_GET_OBJECT(root, "code"), "");
            EXPECT_FALSE(JSON_GET_BOOL(root, "code"));
            int code = 99;
            std::string message = "old";
            getErrorInfo(root, code, message);
            EXPECT_EQ(code, 0);
            EXPECT_EQ(message, "");
        }) << text;
    }
}

TEST(JsonReaders, ErrorInfoReadsCodeTextAndMessage)
{
    int code = 0;
    std::string message;
    getErrorInfo(parsed("{\"code\":\"3000\",\"msg\":\"账号无效\"}"), code, message);
    EXPECT_EQ(code, 3000);
    EXPECT_EQ(message, "账号无效");
    // Both variables still hold the previous answer here. The numeric msg is not a text, so
    // message has to become empty instead of keeping the earlier one.
    getErrorInfo(parsed("{\"code\":2,\"msg\":7}"), code, message);
    EXPECT_EQ(code, 2);
    EXPECT_EQ(message, "");
}

}  // namespace
