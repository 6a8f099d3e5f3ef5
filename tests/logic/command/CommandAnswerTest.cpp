/*
 * Checks how the body of a server reply becomes a code, a message and an optional payload.
 * `CommandAnswer::read` gets raw bytes with a length and options that pick the payload member and
 * say how strict to be about its type. Literal JSON bodies go in, and the tests compare the
 * outcome under different rules, including bodies that cannot be read. The last test covers
 * `forEachArrayElement`, the helper for walking a list inside such a reply. The tests share no
 * state, so their order does not matter.
 */
#include "logic/command/CommandAnswer.h"

#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using logic::CommandAnswer;
using logic::PayloadRule;

CommandAnswer readText(const std::string& body, PayloadRule rule)
{
    return CommandAnswer::read(body.data(), body.size(), { .payload = rule });
}

TEST(CommandAnswerTest, WhichZumetCountsAsAPayloadDependsOnTheRule)
{
    struct Case {
        const char* body;
        bool member;
        bool notNull;
        bool object;
    };
    // The rules tighten from left to right: `Member` accepts even a null, `NotNull` also takes
    // arrays and strings, `Object` takes objects only. In the last row code 5 rules out a payload
    // that would otherwise satisfy all three.
    const Case cases[] = {
        { R"({"code":0,"msg":"ok","zumet":{"result_code":3}})", true, true, true },
        { R"({"code":0,"msg":"ok","zumet":null})", true, false, false },
        { R"({"code":0,"msg":"ok","zumet":[1,2]})", true, true, false },
        { R"({"code":0,"msg":"ok","zumet":"text"})", true, true, false },
        { R"({"code":0,"msg":"ok"})", false, false, false },
        { R"({"code":5,"msg":"no","zumet":{"result_code":3}})", false, false, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        EXPECT_EQ(readText(c.body, PayloadRule::Member).hasPayload(), c.member);
        EXPECT_EQ(readText(c.body, PayloadRule::NotNull).hasPayload(), c.notNull);
        EXPECT_EQ(readText(c.body, PayloadRule::Object).hasPayload(), c.object);
    }
    const CommandAnswer answer = readText(R"({"code":0,"msg":"ok","zumet":{"result_code":3}})", PayloadRule::Object);
    EXPECT_EQ(JSON_GET_INT(answer.payload(), "result_code"), 3);
    // After a refusal `payload()` is a null value even though the body has a `zumet` object, so a
    // stale or partial payload cannot be read by mistake.
    EXPECT_TRUE(readText(R"({"code":5,"zumet":{}})", PayloadRule::Member).payload().isNull());
}

TEST(CommandAnswerTest, ACommandMayNameItsOwnPayloadMember)
{
    struct Case {
        const char* body;
        PayloadRule rule;
        bool hasPayload;
        int eventId; // "id" of the payload; 0 when there is none
    };
    // The first row has both members: id 4 rather than 9 shows that `event` is read. The second
    // has only `zumet`, which is no fallback once a name is given. A null `event` counts under
    // `Member`, yet its id reads as 0.
    const Case cases[] = {
        { R"({"code":0,"event":{"id":4},"zumet":{"id":9}})", PayloadRule::Member, true, 4 },
        { R"({"code":0,"zumet":{"id":9}})", PayloadRule::Member, false, 0 },
        { R"({"code":0,"event":null})", PayloadRule::Member, true, 0 },
        { R"({"code":0,"event":null})", PayloadRule::NotNull, false, 0 },
        { R"({"code":0,"event":[{"id":4}]})", PayloadRule::Object, false, 0 },
        { R"({"code":3,"event":{"id":4}})", PayloadRule::Member, false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        const std::string body = c.body;
        const CommandAnswer answer = CommandAnswer::read(body.data(), body.size(), { .payload = c.rule, .member = "event" });
        EXPECT_EQ(answer.hasPayload(), c.hasPayload);
        EXPECT_EQ(JSON_GET_INT(answer.payload(), "id"), c.eventId);
    }
    // Without a name the payload is "zumet".
    const std::string body = R"({"code":0,"event":{"id":4},"zumet":{"id":9}})";
    EXPECT_EQ(JSON_GET_INT(CommandAnswer::read(body.data(), body.size()).payload(), "id"), 9);
}

TEST(CommandAnswerTest, CodeAndMessageComeFromTheAnswerOrTellADataError)
{
    const CommandAnswer refused = readText(R"({"code":7,"msg":"refused"})", PayloadRule::NotNull);
    EXPECT_TRUE(refused.readable());
    EXPECT_EQ(refused.code, 7);
    EXPECT_EQ(refused.msg, "refused");

    // The last two bodies are valid JSON, but only an object can carry a code, so they end in the
    // same -1 and data error message as broken text.
    for (const char* body : { "", "not json", "[1,2]", "\"text\"" }) {
        SCOPED_TRACE(body);
        const CommandAnswer unreadable = readText(body, PayloadRule::Member);
        EXPECT_FALSE(unreadable.readable());
        EXPECT_FALSE(unreadable.hasPayload());
        EXPECT_EQ(unreadable.code, -1);
        EXPECT_EQ(unreadable.msg, HttpClient::kDataErrorMessage);
    }
    // A null body with a nonzero length must be rejected before a byte is touched.
    const CommandAnswer none = CommandAnswer::read(nullptr, 4);
    EXPECT_FALSE(none.readable());
    EXPECT_EQ(none.code, -1);
}

TEST(CommandAnswerTest, ArrayMembersAreWalkedAndAnythingElseIsSkipped)
{
    Json::Value object;
    object["list"].append(1);
    object["list"].append(2);
    object["map"]["a"] = 1;
    object["text"] = "x";
    int sum = 0;
    // Only `list` may contribute: 1 + 2 = 3. Walking `map` as well would make it 4, and looking up
    // a member in the plain string of the last call is an error in JsonCpp, so the helper has to
    // check types first.
    const auto add = [&](const Json::Value& element) { sum += element.asInt(); };
    logic::forEachArrayElement(object, "list", add);
    logic::forEachArrayElement(object, "map", add);
    logic::forEachArrayElement(object, "text", add);
    logic::forEachArrayElement(object, "missing", add);
    logic::forEachArrayElement(Json::Value("not an object"), "list", add);
    EXPECT_EQ(sum, 3);
}

} // namespace
