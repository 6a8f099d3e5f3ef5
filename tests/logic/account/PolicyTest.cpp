/*
 * Checks the policy request and the rules for turning its JSON payload into a record. answerWith()
 * installs a payload, sends the request and returns the record; withPolicy() builds the usual
 * payload around a policy object. The central test is a table of payloads, each with its own
 * check, covering wrong types, missing parts and odd numbers. Two more tests cover a result code
 * that cannot be read, which leaves the record unfilled, and the warning logged when the policy
 * lacks the enterprise type field.
 */
#include "AccountTestSupport.h"

#include <functional>

namespace {

using namespace accounttest;
using testserver::Response;
using Policy = IAccountCallback::PolicyResponseStruct;

class PolicyTest : public AccountTest {
protected:
    // Sends the request with the given payload and returns the one record.
    Policy answerWith(const std::string& zumet)
    {
        // Each call gets a fresh callback, so the size check of one below holds even when a test
        // calls this in a loop.
        callback = RecordingCallback {};
        server.answer("/account/policy.json",
                      Response::json(R"({"code":0,"msg":"ok","zumet":)" + zumet + "}"));
        account().getPolicy(&callback);
        EXPECT_TRUE(waitForAnswers(1));
        EXPECT_EQ(callback.policies.size(), 1u);
        // EXPECT lets the function go on after a failed wait, so an empty list must be caught
        // before it is indexed.
        if (callback.policies.empty())
            return {};
        // A strange payload is not a failed request: the outer code is 0 for every payload sent
        // through here.
        EXPECT_EQ(callback.answers[0].code, 0);
        return callback.policies[0];
    }

    // Gives only the "zumet" value. Its two closing braces end "result" and the payload;
    // answerWith() adds the one for the outer answer. The policy text is inserted as it is and
    // must be valid JSON.
    static std::string withPolicy(const std::string& policy, int resultCode = 0)
    {
        return R"({"result_code":)" + std::to_string(resultCode) + R"(,"userid":"u7","desc":"d","result":{"policy":)" +
               policy + "}}";
    }
};

TEST_F(PolicyTest, GetsThePolicyWithTheToken)
{
    account().getPolicy(&callback);
    ASSERT_TRUE(waitForAnswers(1));
    const auto request = server.lastRequestTo("/account/policy.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    // An exact comparison, so any further parameter would fail the test.
    EXPECT_EQ(request->query, std::string("token=") + kToken);
    EXPECT_TRUE(request->body.empty());
}

TEST_F(PolicyTest, AFullPolicyFillsEveryField)
{
    // Every text has a value of its own where possible, so two fields read from each other's keys
    // would show. The second display item has a title alone, to show that missing members do not
    // drop the item.
    const Policy p = answerWith(withPolicy(R"({
        "accusation":"1","caller_id_display_update_freq":"24","caller_id_display_update_time":"03:00",
        "display_org_structure":"yes","display_warning_message":"warn","erase_client_data":"0",
        "handle_unknown_number":"ask","maintain_user_info":"m","share_client_info":"s",
        "upload_client_info":"u","user_can_use_zumet":"z","permit_display_construction":2,
        "displayitems":[{"title":"通讯录","type":"1","class_name":"Contacts","function":"f","icon":"i.png",
                         "extra":{"b":"2","a":"1"}},
                        {"title":"second"}],
        "callitems":[{"dbcolumn":"mobile","display_name":"手机","index":1}],
        "assistants":[{"ass_u_id":"a1","ass_name":"秘书","ass_desc":"desc","ass_icon":"a.png"}]})"));
    EXPECT_EQ(p.result_code, 0);
    EXPECT_EQ(p.userid, "u7");
    EXPECT_EQ(p.desc, "d");
    EXPECT_EQ(p.accusation, "1");
    EXPECT_EQ(p.caller_id_display_update_freq, "24");
    EXPECT_EQ(p.caller_id_display_update_time, "03:00");
    EXPECT_EQ(p.display_org_structure, "yes");
    EXPECT_EQ(p.display_warning_message, "warn");
    EXPECT_EQ(p.erase_client_data, "0");
    EXPECT_EQ(p.handle_unknown_number, "ask");
    EXPECT_EQ(p.maintain_user_info, "m");
    EXPECT_EQ(p.share_client_info, "s");
    EXPECT_EQ(p.upload_client_info, "u");
    EXPECT_EQ(p.user_can_use_zumet, "z");
    EXPECT_EQ(p.permit_display_construction, 2);
    ASSERT_EQ(p.displayitems.size(), 2u);
    EXPECT_EQ(p.displayitems[0].title, "通讯录");
    EXPECT_EQ(p.displayitems[0].type, "1");
    EXPECT_EQ(p.displayitems[0].class_name, "Contacts");
    EXPECT_EQ(p.displayitems[0].function, "f");
    EXPECT_EQ(p.displayitems[0].icon, "i.png");
    EXPECT_EQ(p.displayitems[1].title, "second");
    // A missing "extra" reads as an empty map.
    EXPECT_TRUE(p.displayitems[1].extra.empty());
    ASSERT_EQ(p.callitems.size(), 1u);
    EXPECT_EQ(p.callitems[0].dbcolumn, "mobile");
    EXPECT_EQ(p.callitems[0].display_name, "手机");
    EXPECT_EQ(p.callitems[0].index, 1);
    ASSERT_EQ(p.assistants.size(), 1u);
    EXPECT_EQ(p.assistants[0].ass_u_id, "a1");
    EXPECT_EQ(p.assistants[0].ass_name, "秘书");
    EXPECT_EQ(p.assistants[0].ass_desc, "desc");
    EXPECT_EQ(p.assistants[0].ass_icon, "a.png");
}

TEST_F(PolicyTest, ReadingRules)
{
    using Extra = std::map<std::string, std::string>;
    // The check is a function, as each payload concerns other fields; it receives the record that
    // answerWith() returned.
    struct Case {
        const char* name;
        std::string zumet;
        std::function<void(const Policy&)> check;
    };
    const Case cases[] = {
        { "numbers and booleans where texts are expected give empty texts",
          withPolicy(R"({"accusation":5,"display_org_structure":true,"user_can_use_zumet":null,
                         "permit_display_construction":1,
                         "displayitems":[{"title":7,"icon":false}],"assistants":[{"ass_name":1.5}]})"),
          [](const Policy& p) {
              // Texts are not made from other types: 5, true and null each give an empty text,
              // where a conversion would give "5" or "true".
              EXPECT_EQ(p.accusation, "");
              EXPECT_EQ(p.display_org_structure, "");
              EXPECT_EQ(p.user_can_use_zumet, "");
              // A wrongly typed member empties that member only; the item itself stays in the
              // list.
              ASSERT_EQ(p.displayitems.size(), 1u);
              EXPECT_EQ(p.displayitems[0].title, "");
              EXPECT_EQ(p.displayitems[0].icon, "");
              ASSERT_EQ(p.assistants.size(), 1u);
              EXPECT_EQ(p.assistants[0].ass_name, "");
          } },
        { "numeric texts, booleans and fractions for integers",
          withPolicy(R"({"permit_display_construction":"0",
                         "callitems":[{"index":"3"},{"index":true},{"index":2.5},{"index":"x9"},
                                      {"index":9999999999},{"index":"12abc"}]})"),
          [](const Policy& p) {
              // The text "0" is read as a number. It must not end up as 1, the value used when the
              // field is missing.
              EXPECT_EQ(p.permit_display_construction, 0);
              std::vector<int> indexes;
              for (const auto& c : p.callitems)
                  indexes.push_back(c.index);
              // In order: "3" gives 3; true, the fraction 2.5 and "x9", which has no leading
              // digits, give 0; 9999999999 does not fit an int and gives 0; "12abc" gives its
              // leading 12. A bad index never removes its entry, so six values remain.
              EXPECT_EQ(indexes, (std::vector<int> { 3, 0, 0, 0, 0, 12 }));
          } },
        { "extra in key order",
          withPolicy(R"({"permit_display_construction":1,"displayitems":[
                         {"extra":{"b":"2","a":"1","n":7}},{"extra":{}},{"extra":"text"},{}]})"),
          [](const Policy& p) {
              ASSERT_EQ(p.displayitems.size(), 4u);
              // The payload has b before a, but a std::map is ordered by key. The number under "n"
              // keeps its key and gets an empty text, by the same rule as the other texts.
              EXPECT_EQ(p.displayitems[0].extra, (Extra { { "a", "1" }, { "b", "2" }, { "n", "" } }));
              // An empty object, a text and a missing "extra" all come out the same.
              EXPECT_TRUE(p.displayitems[1].extra.empty());
              EXPECT_TRUE(p.displayitems[2].extra.empty());
              EXPECT_TRUE(p.displayitems[3].extra.empty());
          } },
        { "lists that are not arrays are empty",
          withPolicy(R"({"permit_display_construction":1,"displayitems":[],"callitems":{"index":1},
                         "assistants":"none"})"),
          [](const Policy& p) {
              // An empty array, an object and a text are all accepted as a list with no elements;
              // the object is not taken as a single entry.
              EXPECT_TRUE(p.displayitems.empty());
              EXPECT_TRUE(p.callitems.empty());
              EXPECT_TRUE(p.assistants.empty());
          } },
        { "missing permit_display_construction is 1", withPolicy(R"({"accusation":"a"})"),
          [](const Policy& p) {
              // The value 1 applies when a policy object is present without this field. With no
              // policy at all the field stays 0, as the absent result case below shows.
              EXPECT_EQ(p.permit_display_construction, 1);
              EXPECT_EQ(p.accusation, "a");
          } },
        { "permit_display_construction 0 stays 0", withPolicy(R"({"permit_display_construction":0})"),
          [](const Policy& p) { EXPECT_EQ(p.permit_display_construction, 0); } },
        { "absent policy fills only the payload's own fields",
          R"({"result_code":0,"userid":"u7","desc":"d","result":{"other":{}}})",
          [](const Policy& p) {
              // Starts from a new record and sets the three payload fields, so the comparison of
              // the descriptions also proves that every other field is untouched.
              Policy expected;
              expected.result_code = 0;
              expected.userid = "u7";
              expected.desc = "d";
              EXPECT_EQ(describe(p), describe(expected));
          } },
        { "absent result likewise", R"({"result_code":4,"userid":"u7","desc":"d"})",
          [](const Policy& p) {
              EXPECT_EQ(p.result_code, 4);
              EXPECT_EQ(p.permit_display_construction, 0);
          } },
        { "result code 2 still fills the lists",
          withPolicy(R"({"permit_display_construction":1,"displayitems":[{"title":"t"}],
                         "callitems":[{"dbcolumn":"c"}],"assistants":[{"ass_u_id":"a"}]})",
                     2),
          [](const Policy& p) {
              // Unlike the person detail answer, where code 2 yields no person, the policy is
              // still read in full.
              EXPECT_EQ(p.result_code, 2);
              EXPECT_EQ(p.displayitems.size(), 1u);
              EXPECT_EQ(p.callitems.size(), 1u);
              EXPECT_EQ(p.assistants.size(), 1u);
          } },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An ASSERT that fails inside a check returns from that function only, so the remaining
        // cases still run.
        c.check(answerWith(c.zumet));
    }
}

TEST_F(PolicyTest, APayloadWithoutAUsableResultCodeLeavesTheRecordUnfilled)
{
    // The values fall into three groups: payloads that are no object, an object without the code,
    // and codes of a type or text that gives no integer. Note that 0.5 is refused and not cut down
    // to 0, which would look like success.
    for (const std::string& zumet :
         { std::string("{}"), std::string("null"), std::string("[]"), std::string(R"("text")"),
           std::string(R"({"userid":"u7","desc":"d","result":{"policy":{"displayitems":[{"title":"t"}]}}})"),
           std::string(R"({"result_code":true,"userid":"u7"})"), std::string(R"({"result_code":null})"),
           std::string(R"({"result_code":"ok"})"), std::string(R"({"result_code":{}})"),
           std::string(R"({"result_code":0.5})"), std::string(R"({"result_code":[0]})") }) {
        SCOPED_TRACE(zumet);
        const Policy p = answerWith(zumet);
        // -2 is the starting value, so the code was never written.
        EXPECT_EQ(p.result_code, -2);
        EXPECT_TRUE(p.userid.empty());
        // One payload does carry a display item, which shows that reading stops before the lists
        // when the code is unusable.
        EXPECT_TRUE(p.displayitems.empty());
    }
    // A number in a text still counts, as the reading rules say.
    EXPECT_EQ(answerWith(R"({"result_code":" 0","userid":"u7"})").result_code, 0);
    // The sign and the leading digits count and the rest is ignored, so "-3x" gives -3.
    EXPECT_EQ(answerWith(R"({"result_code":"-3x"})").result_code, -3);
}

TEST_F(PolicyTest, AMissingEnterpriseTypeIsLoggedAtWarn)
{
    // An empty policy object is enough to trigger the warning; the record itself is not needed.
    answerWith(withPolicy("{}"));
    const std::string log = readLog();
    const auto line = log.find(">>>>>>无法识别企业类型,默认组织结构~");
    ASSERT_NE(line, std::string::npos) << log;
    // Finds the newline before the message. None exists if the message is in the first line of the
    // log, in which case the searches below start at 0.
    const auto lineStart = log.rfind('\n', line);
    EXPECT_NE(log.find("[WARN:]", lineStart == std::string::npos ? 0 : lineStart), std::string::npos);
    // A tag found after the line's start but before the message must be on the message's own line.
    // Without this, a tag from a later line would pass.
    EXPECT_LT(log.find("[WARN:]", lineStart == std::string::npos ? 0 : lineStart), line);
}

} // namespace
