// The phone relay and the message read: their requests and what their
// answers give.

#include "logic/assistant/IAssistant.h"
#include "logic/command/ManagerModule.h"
#include "tests/logic/assistant/AssistantTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace assistanttest {
namespace {

using testserver::Response;
using Item = IAssistantCallback::MessageReadItemStruct;

constexpr const char* kRelayPath = "/message/telsend.json";
constexpr const char* kReadPath = "/message/read.json";

// Covers two commands that differ in almost everything: the relay is a POST that sends the token,
// the read a GET that sends neither token nor device id. SetUp() gives both a success, and the
// answer tests put their own route over it.
class RelayAndReadTest : public AssistantCommandTest {
protected:
    void SetUp() override
    {
        AssistantCommandTest::SetUp();
        // The relay's result_code is a number here and the read's is a text. For the read the type
        // matters: its answers keep only a text code, as the numeric row further down shows.
        server.route("POST", kRelayPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0}})"));
        server.route("GET", kReadPath, Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":"0"}})"));
    }

    // An empty argument means that the field is not set and is left out of the query. The three
    // are texts, so "0" is a value of its own and is sent.
    ICommand* read(std::string sinceId, std::string count, std::string readDeal)
    {
        IAssistant::MessageReadRequestStruct request;
        request.since_id = std::move(sinceId);
        request.count = std::move(count);
        request.read_deal = std::move(readDeal);
        return assistant().messageRead(&callback, request);
    }
};

TEST_F(RelayAndReadTest, RelayIsAnEmptyFormPostWithTheTokenInTheQuery)
{
    // The token holds the two characters that would suffer if sent raw: "&" would end the
    // parameter, and "+" is commonly decoded as a space.
    setSecret("kToken", "a+b&c");
    assistant().telsend(&callback);
    ASSERT_TRUE(onlyAnswer());
    const auto request = server.lastRequestTo(kRelayPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // Checks the text as sent, with + as %2B and & as %26; the next check sees that it decodes
    // back to the original token.
    EXPECT_EQ(request->target, std::string(kRelayPath) + "?token=a%2Bb%26c");
    EXPECT_EQ(request->queryValue("token"), "a+b&c");
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    EXPECT_TRUE(request->body.empty());
    EXPECT_EQ(request->header("Content-Length").value_or("0"), "0");
}

TEST_F(RelayAndReadTest, ReadAsksOnlyForTheFieldsThatAreSet)
{
    struct Case {
        std::string sinceId, count, readDeal;
        std::string target;
    };
    // A field that is set adds "&name=value" with its own "&", so the query starts with "?&", and
    // with nothing set a bare "?" remains. The order is since_id, count, read_deal. An "&" inside
    // a value goes out as %26.
    const Case cases[] = {
        { "", "", "1", "/message/read.json?&read_deal=1" },
        { "", "", "", "/message/read.json?" },
        { "120", "20", "0", "/message/read.json?&since_id=120&count=20&read_deal=0" },
        { "5", "", "", "/message/read.json?&since_id=5" },
        { "a&b", "", "", "/message/read.json?&since_id=a%26b" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        callback.answers.clear();
        server.clearRecords();
        read(c.sinceId, c.count, c.readDeal);
        ASSERT_TRUE(onlyAnswer());
        const auto request = server.lastRequestTo(kReadPath);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(request->target, c.target);
        // No identification travels with the read, in contrast to the relay with its token.
        EXPECT_FALSE(request->queryValue("token"));
        EXPECT_FALSE(request->queryValue("imei"));
        EXPECT_TRUE(request->body.empty());
    }
}

TEST_F(RelayAndReadTest, RelayAnswerFillsTheMessageRecord)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        IAssistantCallback::TelsendeResponseStruct record;
    };
    IAssistantCallback::TelsendeResponseStruct relayed;
    relayed.message_id = "m-9";
    relayed.recorde_time = "2026-12-16 10:00:00";
    relayed.deal_time = "2026-12-16 10:00:02";
    relayed.imei = "DEV";
    relayed.client_mess_id = "C-9";
    relayed.result_code = 0;
    relayed.desc = "已转接";
    // result_code and desc lie directly in zumet, outside result, so they are read even when there
    // is no message.
    IAssistantCallback::TelsendeResponseStruct withoutResult;
    withoutResult.result_code = 4;
    withoutResult.desc = "无人接听";
    // The message fields come from zumet.result.message. A message_id sent as the number 9 is not
    // turned into text, so that row expects a default record. The 404 row expects one as well,
    // along with the code -2.
    const std::vector<Case> cases = {
        { "relayed", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"已转接","result":{"message":{
              "message_id":"m-9","recorde_time":"2026-12-16 10:00:00","deal_time":"2026-12-16 10:00:02","imei":"DEV",
              "client_mess_id":"C-9"}}}})"),
          0, relayed },
        { "without result", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":4,"desc":"无人接听"}})"), 0,
          withoutResult },
        { "numeric message id", Response::json(R"({"code":0,"zumet":{"result":{"message":{"message_id":9}}}})"), 0, {} },
        { "not found", Response::json("{}", 404), -2, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callback.answers.clear();
        // Replaces the route from SetUp() or from the row before, and so has to come ahead of the
        // call.
        server.route("POST", kRelayPath, c.response);
        assistant().telsend(&callback);
        const auto a = onlyAnswer();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, "telsend");
        EXPECT_EQ(a->code, c.code);
        EXPECT_EQ(a->relay.message_id, c.record.message_id);
        EXPECT_EQ(a->relay.recorde_time, c.record.recorde_time);
        EXPECT_EQ(a->relay.deal_time, c.record.deal_time);
        EXPECT_EQ(a->relay.imei, c.record.imei);
        EXPECT_EQ(a->relay.client_mess_id, c.record.client_mess_id);
        EXPECT_EQ(a->relay.result_code, c.record.result_code);
        EXPECT_EQ(a->relay.desc, c.record.desc);
    }
}

Item item(std::string name, std::string alias, std::string memo, std::string resultCode, std::string desc)
{
    Item i;
    i.name = std::move(name);
    i.alias = std::move(alias);
    // The one memo argument fills memo and remark, because the answer is expected to give the same
    // text in both. It is copied first and moved after that; the other way round memo would be
    // taken from a moved-from string.
    i.memo = memo;
    i.remark = std::move(memo);
    i.result_code = std::move(resultCode);
    i.desc = std::move(desc);
    return i;
}

TEST_F(RelayAndReadTest, ReadAnswerGivesOneItemPerElement)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::vector<Item> items;
    };
    // result_code and desc belong to the whole answer, yet they are expected again on each item.
    // Numbers are not turned into text: num 3 and result_code 0 both give empty texts. Members of
    // an object come by key, "a" before "b". The element "x" is no object but still gives an item,
    // with just the shared code "1".
    const std::vector<Case> cases = {
        { "array", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":"0","desc":"成功","result":{"message":[
              {"name":"鲜花","alias":"flower","num":"2","price":"1.00","file_url":"http://x/f.png","memo":"送给助理"},
              {"name":"咖啡","alias":"coffee","memo":"提神"}]}}})"),
          0,
          { [] {
               // item() has no parameters for num, price and file_url, so this lambda, called on
               // the spot, fills them in for the one row that needs them.
               Item i = item("鲜花", "flower", "送给助理", "0", "成功");
               i.num = "2";
               i.price = "1.00";
               i.file_url = "http://x/f.png";
               return i;
           }(),
            item("咖啡", "coffee", "提神", "0", "成功") } },
        { "object walked in key order", Response::json(R"({"code":0,"zumet":{"result_code":"0","desc":"d","result":{"message":{
              "b":{"name":"第二"},"a":{"name":"第一","num":3}}}}})"),
          0, { item("第一", "", "", "0", "d"), item("第二", "", "", "0", "d") } },
        { "numeric result code", Response::json(R"({"code":0,"zumet":{"result_code":0,"desc":"d","result":{"message":[{"name":"n"}]}}})"),
          0, { item("n", "", "", "", "d") } },
        { "element that is no object", Response::json(R"({"code":0,"zumet":{"result_code":"1","result":{"message":["x"]}}})"),
          0, { item("", "", "", "1", "") } },
        { "no elements", Response::json(R"({"code":0,"zumet":{"result_code":"0","desc":"d","result":{"message":[]}}})"), 0, {} },
        { "no result", Response::json(R"({"code":0,"zumet":{"result_code":"0","desc":"d"}})"), 0, {} },
        { "message is a text", Response::json(R"({"code":0,"zumet":{"result":{"message":"none"}}})"), 0, {} },
        { "not found", Response::json("{}", 404), -2, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        callback.answers.clear();
        server.route("GET", kReadPath, c.response);
        // The request is the same for all rows; only the answer changes.
        read("", "", "1");
        const auto a = onlyAnswer();
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, "messageRead");
        EXPECT_EQ(a->code, c.code);
        // Must be fatal, since the loop moves `got` once per expected item and relies on equal
        // lengths.
        ASSERT_EQ(a->read.items.size(), c.items.size());
        auto got = a->read.items.begin();
        for (const Item& want : c.items) {
            EXPECT_EQ(got->name, want.name);
            EXPECT_EQ(got->file_url, want.file_url);
            EXPECT_EQ(got->memo, want.memo);
            EXPECT_EQ(got->alias, want.alias);
            EXPECT_EQ(got->num, want.num);
            EXPECT_EQ(got->price, want.price);
            EXPECT_EQ(got->remark, want.remark);
            EXPECT_EQ(got->result_code, want.result_code);
            EXPECT_EQ(got->desc, want.desc);
            ++got;
        }
    }
}

} // namespace
} // namespace assistanttest
