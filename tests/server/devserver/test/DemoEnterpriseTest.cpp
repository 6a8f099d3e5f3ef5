/*
 * Runs a development server with a demo enterprise on it and checks its answers over HTTP, from
 * sign-in to teams, announcements, uploads and pushed messages. A typical test signs in, takes the
 * 32-character token and sends it in the query or body of later requests; a further sign-in or a
 * password change makes the earlier token stale. An answer is judged on two levels: code() for the
 * request as a whole and resultCode() for the outcome of the service, where 2 means a stale or
 * unknown token. Pushes are read either by draining the enterprise's pending queue or through a
 * sender callback that the test installs. The remaining tests cover the settings read from files
 * and environment variables, and the route table.
 */
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/PictureFolder.h"
#include "tests/server/MicroblogService.h"

#include <gtest/gtest.h>
#include <json/reader.h>

#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <mutex>
#include <set>
#include <cctype>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/server/Codec.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"
#include "tests/server/test/CurlSession.h"
#include "tests/support/Fixtures.h"

namespace devserver::test {
namespace {

using testserver::percentEncode;

// The order of the members matters, because C++ constructs them as declared: the enterprise needs
// the HTTP server and the push server's address, and the client needs the enterprise's address.
// Destruction runs the other way, so the enterprise goes before the two servers it was given.
// GoogleTest builds a fresh fixture for each test, so teams, passwords and tokens changed by one
// test do not reach the next.
class DemoEnterpriseTest : public ::testing::Test {
 protected:
  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  DemoClient client_{enterprise_.apiAddress()};

  // Gives an empty string when the sign-in is refused, so a caller can use the result as a yes or
  // no as well as a token. A successful call replaces the enterprise's current token, and a token
  // obtained earlier in the same test is then answered with result code 2.
  std::string signInToken(const std::string& password = "demo123") {
    return client_.signIn("zhangsan", password).token;
  }
};

// Keeps the order and any duplicates, so a comparison with the result also checks the order of the
// items. An item without a title contributes an empty string, since jsoncpp reads a missing member
// as null and null as "".
std::vector<std::string> titles(const Json::Value& items) {
  std::vector<std::string> result;
  for (const auto& item : items) result.push_back(item["title"].asString());
  return result;
}

// Walks the whole chain in the client's order: the route lookup gives the address, the credentials
// go to that address, and the token from their answer opens the policy.
TEST_F(DemoEnterpriseTest, FullSignInFromRouteToPolicy) {
  const SignIn signIn = client_.signIn("zhangsan", "demo123");

  // The route names this server (without the API prefix, which the client
  // appends), the push server and the public-key address.
  const Json::Value& route = signIn.route.zumet()["result"];
  EXPECT_EQ(signIn.route.code(), 0);
  EXPECT_EQ(route["address"].asString(), "http://127.0.0.1:" + std::to_string(server_.port()));
  EXPECT_EQ(route["alive_address"].asString(), push_.address());
  EXPECT_EQ(route["org_name"].asString(), "demo");
  EXPECT_EQ(signIn.apiAddress, enterprise_.apiAddress());

  // The credentials went in the envelope and the answer came back in it.
  const auto request = server_.requests().back();
  // The request was taken as the last one the server had seen at that point. It has to be read
  // before the policy is fetched below, because that adds a further request to the list.
  EXPECT_EQ(request.path, "/interface2/account/verify_credentials.json");
  ASSERT_TRUE(request.envelope.has_value());
  // The raw body must not contain the password as plain text; the assertion before it makes sure
  // that the server recognised an envelope at all.
  EXPECT_EQ(request.body.find("demo123"), std::string::npos);
  EXPECT_EQ(signIn.credentials.code(), 0);
  EXPECT_EQ(signIn.credentials.resultCode(), 0);
  const Json::Value& result = signIn.credentials.zumet()["result"];
  EXPECT_EQ(result["uid"].asString(), "10001");
  EXPECT_EQ(result["remain_time"].asString(), "604800");
  EXPECT_FALSE(result["service"].asString().empty());
  // Fatal, because the requests below are built from this token and would fail for a misleading
  // reason without it.
  ASSERT_EQ(signIn.token.size(), 32u);
  EXPECT_EQ(signIn.token, enterprise_.currentToken());

  const Answer policy = client_.get("account/policy.json?token=" + signIn.token);
  EXPECT_EQ(policy.code(), 0);
  EXPECT_EQ(policy.resultCode(), 0);
  const Json::Value& rules = policy.zumet()["result"]["policy"];
  // The comparison covers order as well as content. The ninth item has an empty title and still
  // counts as an item.
  EXPECT_EQ(titles(rules["displayitems"]),
            (std::vector<std::string>{"通讯录", "通话记录", "企业助理", "待办事项", "项目组",
                                      "快捷提醒", "企业公告", "个人信息", ""}));
  EXPECT_EQ(rules["assistants"].size(), 2u);
  EXPECT_EQ(rules["callitems"].size(), 3u);
  EXPECT_EQ(rules["permit_display_construction"].asInt(), 1);

  // The token travels in the query here and the body stays empty, although the request is a POST.
  EXPECT_EQ(client_.post("account/verify_token.json?token=" + signIn.token, "").resultCode(), 0);
}

// A refusal is a normal answer: the outer code stays 0, the result code is 1, and the same text
// stands in "desc" and in the outer "msg".
TEST_F(DemoEnterpriseTest, RefusedSignInsIssueNoToken) {
  struct Case {
    const char* user;
    const char* password;
    const char* desc;
  };
  // The rows are a password one character too long, an empty password, a user who cannot sign in
  // with this password, and the right name in capitals. The last one shows that user names are
  // compared with regard to case. The text is the same in the four rows, so the answer does not
  // tell whether the name or the password was wrong.
  for (const Case& c : {Case{"zhangsan", "demo1234", "用户名或密码错误"},
                        Case{"zhangsan", "", "用户名或密码错误"},
                        Case{"lisi", "demo123", "用户名或密码错误"},
                        Case{"ZHANGSAN", "demo123", "用户名或密码错误"}}) {
    SCOPED_TRACE(std::string(c.user) + "/" + c.password);
    const SignIn signIn = client_.signIn(c.user, c.password);
    EXPECT_EQ(signIn.credentials.code(), 0);
    EXPECT_EQ(signIn.credentials.resultCode(), 1);
    EXPECT_EQ(signIn.credentials.zumet()["desc"].asString(), c.desc);
    // The client shows "msg" when a request fails.
    EXPECT_EQ(signIn.credentials.json["msg"].asString(), c.desc);
    EXPECT_TRUE(signIn.token.empty());
  }
  // No sign-in in this test succeeded, so the enterprise must still be without a token. A token
  // here would mean that one was created before the password was checked.
  EXPECT_TRUE(enterprise_.currentToken().empty());
}

// An unknown domain is reported in the result code, with the outer code still 0, and the "result"
// member is left out altogether rather than sent empty.
TEST_F(DemoEnterpriseTest, UnknownEnterpriseHasNoRoute) {
  const Answer route = client_.get("app/route.json?domain=acme");
  EXPECT_EQ(route.code(), 0);
  EXPECT_EQ(route.resultCode(), 1);
  EXPECT_FALSE(route.zumet().isMember("result"));
}

// Here the outer code is 1, unlike the refused sign-ins above, where it is 0 and the result code
// carries the refusal. The user name and password in the plain form are the right ones, so the
// refusal comes from the missing envelope alone.
TEST_F(DemoEnterpriseTest, CredentialsOutsideTheEnvelopeAreRefused) {
  const Answer plain =
      client_.post("account/verify_credentials.json",
                   "user_name=zhangsan&user_password=demo123&imei=X&domain=demo&app_type=ios&itoken=");
  EXPECT_EQ(plain.code(), 1);
  EXPECT_TRUE(enterprise_.currentToken().empty());

  // Goes through its own curl session, because the header is set by hand on a body that DemoClient
  // did not build. The Answer is then put together from the same three parts: status, raw body and
  // parsed JSON.
  const Answer unreadable = [&] {
    testserver::client::CurlSession session;
    const auto fetched = session.fetch(
        enterprise_.apiAddress() + "account/verify_credentials.json",
        testserver::client::FetchOptions::send("POST", "rkey=AAAA&body=BBBB",
                                               {"Content-Security: 1"}));
    return Answer{fetched.status, fetched.body, parseJson(fetched.body)};
  }();
  // The failure is told in the JSON; the HTTP status stays 200.
  EXPECT_EQ(unreadable.status, 200);
  EXPECT_EQ(unreadable.code(), 1);
}

// Every request that carries a token, with the path and body it is sent with;
// "%s" stands for the token.
struct TokenRequest {
  // Compared with "GET" in send(); any other value is sent as a POST.
  const char* method;
  // Relative to the API address, and may hold the placeholder or leave it to the body.
  const char* path;
  // Used for POST requests; send() drops it for a GET.
  const char* body;
};

// Replaces the first "%s" and returns a pattern without one unchanged: "page=1&token=%s" with
// "abc" becomes "page=1&token=abc". A plain search is needed instead of a printf-style call,
// because the bodies contain percent escapes such as "%5B%22" that a format function would take
// for conversions.
std::string withToken(const char* pattern, const std::string& token) {
  std::string text = pattern;
  if (const auto at = text.find("%s"); at != std::string::npos) text.replace(at, 2, token);
  return text;
}

// The order is part of the test data. One test sends the whole table to a single enterprise, so an
// entry sees what the earlier ones changed; group_del, for instance, needs the team that group_add
// created. An entry that changes the password needs a matching step in that test, or the following
// sign-ins fail. An added entry must be accepted with a current token and refused with result code
// 2 otherwise, since both table tests run through it.
const std::vector<TokenRequest> kTokenRequests{
    {"POST", "account/verify_token.json?token=%s", ""},
    {"GET", "account/policy.json?token=%s", ""},
    {"GET", "account/detail.json?token=%s&version=2", ""},
    {"POST", "account/update_userpsw.json?", "token=%s&oldpsw=demo123&newpsw=newpass1"},
    {"POST", "account/update_userstatus.json?", "token=%s&status=2&stime=1&etime=2&desc=x"},
    {"GET", "app/version.json?token=%s&app_type=iphone", ""},
    {"POST", "app/reportbug.json", "token=%s&bug_type=1&bug_content=hi&bug_report_date="},
    {"GET", "app/help.json?app_type=ios&token=%s", ""},
    {"GET", "org/orgpublicrescategory.json?timestamp=0&token=%s", ""},
    {"POST", "org/public_phone_number.json?", "page=1&token=%s"},
    {"GET", "org/broadcast.json?imei=X&token=%s&timestamp=0", ""},
    {"GET", "org/orgpubliccontractlist.json?token=%s&timestamp=0&version=2", ""},
    {"POST", "org/public_res_commit.json?", "&token=%s&title=t&desc=&number0=1&number1=&number2=&number3=&number4=&mail="},
    {"GET", "contacts/get_key.json?token=%s", ""},
    {"GET", "contacts/get_accessiable_resources.json?token=%s", ""},
    {"GET", "contacts/get_my_contacts_status.json?token=%s", ""},
    {"GET", "im/sure_read.json?token=%s&msg_id=m-1", ""},
    {"POST", "message/textsend.json",
     "imei=TEST-DEVICE-1&tmessage=hi&client_mess_id=c1&remind_type=0&ua_id=101&token=%s"},
    {"POST", "message/telsend.json?token=%s", ""},
    {"POST", "app/sendSMS.json", "phoneNumber=13900139000&token=%s"},
    {"POST", "shortcut/add.json",
     "imei=X&token=%s&shortcut_remind_type=a&title=t&repeat_condition=&repeat_count=0&remind_time=1"
     "&operate_time=1&desc_text=&extra_info=&word=&contacts_person=&contacts_group="},
    {"GET", "shortcut/read.json?token=%s&shortcut_id=1", ""},
    {"GET", "shortcut/restore.json?token=%s&count=20", ""},
    {"GET", "shortcut/del.json?imei=X&token=%s&shortcut_id=3", ""},
    {"GET", "shortcut/confirm_accept.json?imei=X&shortcut_id=4&token=%s&accept=1", ""},
    // The team requests change the demo user's teams in this order: 301 is
    // the user's own team, 302 and 303 the user's memberships, 304 the new one.
    {"POST", "group/group_person_read.json?token=%s&group_id=", ""},
    {"POST", "group/group_add.json?", "token=%s&group_name=A%26B&group_member=%5B%2210002%22%5D"},
    {"POST", "group/group_update.json?", "token=%s&group_id=301&group_name=R&group_member=%5B%2210000%22%5D"},
    {"POST", "group/group_sendnote.json?", "token=%s&group_id=301&note_content=hi"},
    {"POST", "group/group_sendchat.json?", "token=%s&group_id=301&note_content=hi"},
    {"POST", "group/group_quit.json?token=%s&group_id=302", ""},
    // Leaving as a form post is served too.
    {"POST", "group/group_quit.json?", "token=%s&group_id=303"},
    {"POST", "group/group_create_user_quit.json?token=%s&group_id=301&create_user=10000", ""},
    {"POST", "group/group_del.json?token=%s&group_id=304", ""},
};

// Fills the token into the path and, for a POST, into the body, so a table entry can carry its
// placeholder in either place.
Answer send(DemoClient& client, const TokenRequest& request, const std::string& token) {
  const std::string path = withToken(request.path, token);
  return std::string(request.method) == "GET" ? client.get(path)
                                              : client.post(path, withToken(request.body, token));
}

// Signs in twice so that a token exists which was once valid and has since been replaced.
TEST_F(DemoEnterpriseTest, EveryTokenRequestNeedsTheCurrentToken) {
  const std::string first = signInToken();
  const std::string second = signInToken();
  ASSERT_FALSE(second.empty());
  // Fatal, because with equal tokens the "stale" case below would in truth send the current one.
  ASSERT_NE(first, second);
  for (const auto& request : kTokenRequests) {
    SCOPED_TRACE(request.path);
    // Three kinds of bad token: none at all, the one replaced by the second sign-in, and one that
    // was never issued. They must be indistinguishable in the answer, which has result code 2 and
    // the same text for the three.
    for (const std::string& token : {std::string(), first, std::string("0123456789abcdef")}) {
      const Answer answer = send(client_, request, token);
      EXPECT_EQ(answer.code(), 0);
      EXPECT_EQ(answer.resultCode(), 2);
      EXPECT_EQ(answer.zumet()["desc"].asString(), "登录已过期，请重新登录");
    }
  }
  // None of the refused requests changed anything.
  EXPECT_EQ(enterprise_.currentToken(), second);
  // Signing in with the original password proves that the refused password change in the table had
  // no effect. It comes after the token check, because this sign-in replaces the current token
  // itself.
  EXPECT_EQ(client_.signIn("zhangsan", "demo123").credentials.resultCode(), 0);
}

// Sends the table in order to one enterprise, so state builds up from entry to entry.
TEST_F(DemoEnterpriseTest, EveryTokenRequestIsServedWithTheCurrentToken) {
  for (const auto& request : kTokenRequests) {
    SCOPED_TRACE(request.path);
    // A password change replaces the token, so each request gets a fresh one.
    const std::string token = signInToken();
    const Answer answer = send(client_, request, token);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.code(), 0);
    EXPECT_EQ(answer.resultCode(), 0) << answer.body;
    // rfind with position 0 can match at the start alone, which makes it a prefix test. The path
    // in the table goes on with ".json?", so an equality test would not match.
    if (std::string(request.path).rfind("account/update_userpsw", 0) == 0) {
      // Put the password back for the next sign-in.
      const std::string next = answer.zumet()["token"].asString();
      // Uses the token from the answer, since the change has already made the one from the sign-in
      // stale. Fatal, because with "newpass1" still in place signInToken() would return an empty
      // token for the entries that follow.
      ASSERT_EQ(client_.post("account/update_userpsw.json?",
                             "token=" + next + "&oldpsw=newpass1&newpsw=demo123")
                    .resultCode(),
                0);
    }
  }
}

// What the application asks right after a sign-in, in its order, up to the
// home grid, with the members it reads from each answer.
TEST_F(DemoEnterpriseTest, RequestsAfterSignInFindWhatTheClientReads) {
  const std::string token = signInToken();
  const Json::Value keys = client_.get("contacts/get_key.json?token=" + token).zumet();
  EXPECT_EQ(keys["result_code"].asInt(), 0);
  EXPECT_TRUE(keys["info_key"].isString());
  EXPECT_FALSE(keys["info_key"].asString().empty());
  EXPECT_FALSE(keys["phone_hash_key"].asString().empty());
  // The two keys must differ, so one value served under both names would fail here.
  EXPECT_NE(keys["info_key"], keys["phone_hash_key"]);

  EXPECT_EQ(client_.get("account/policy.json?token=" + token).zumet()["result"]["policy"]["displayitems"].size(), 9u);
  EXPECT_FALSE(client_.get("app/help.json?app_type=ios&token=" + token).zumet()["result"]["href"].asString().empty());
  // This timestamp is a JSON number, whereas the one of the public resource categories is a
  // string; the types are checked because the client reads them as such.
  EXPECT_TRUE(client_.get("org/broadcast.json?imei=X&token=" + token + "&timestamp=0").zumet()["timestamp"].isIntegral());
  EXPECT_TRUE(client_.get("account/detail.json?token=" + token).zumet()["result"].isMember("person"));
  EXPECT_EQ(client_.get("org/orgpublicrescategory.json?timestamp=0&token=" + token).resultCode(), 0);

  // The caller data may be downloaded: the status names the server's start
  // as the version, and the package address is on the same server.
  const Json::Value resources =
      client_.get("contacts/get_accessiable_resources.json?token=" + token).zumet()["resources"];
  EXPECT_EQ(resources["download_org_contacts_db"]["accessiable"], Json::Value(true));
  EXPECT_EQ(resources["search_org_contacts"]["accessiable"], Json::Value(true));
  // Taken before the request. The server started earlier still, so its start time cannot be later
  // than this value.
  const int64_t before = std::time(nullptr);
  const Json::Value status = client_.get("contacts/get_my_contacts_status.json?token=" + token).zumet();
  // Fatal, because the next two lines convert the text with std::stoll, which throws on text that
  // is not a number.
  ASSERT_TRUE(status["result"]["last_update_time"].isString());
  EXPECT_LE(std::stoll(status["result"]["last_update_time"].asString()), before);
  // The start must lie within the last 600 seconds. With a start at 5000 and this test reading the
  // clock at 5003, 5000 is at most 5003 and above 4403, so both checks hold; a constant or zero
  // version would fail the lower one.
  EXPECT_GT(std::stoll(status["result"]["last_update_time"].asString()), before - 600);
  EXPECT_TRUE(status["result"]["latest_data_version"].isString());
  const Answer package = client_.get("contacts/get_my_contacts.json?token=" + token);
  ASSERT_EQ(package.code(), 0) << package.body;
  const std::string url = package.zumet()["file_url"].asString();
  EXPECT_EQ(url, "http://127.0.0.1:" + std::to_string(server_.port()) + "/pkg/directory.db.gz");
  const testserver::client::Fetched file = testserver::client::fetch(url);
  ASSERT_EQ(file.status, 200);
  // The announced size is that of the compressed file as it is transferred, not of the database
  // inside it, so it is compared before unpacking.
  EXPECT_EQ(package.zumet()["file_size"].asString(), std::to_string(file.body.size()));
  const auto database = testserver::gzipDecompress(file.body);
  ASSERT_TRUE(database);
  // The header of a SQLite file is 16 bytes long and ends in a NUL. The explicit length keeps that
  // NUL in the expected string; a conversion from the literal alone would stop at 15 characters.
  EXPECT_EQ(database->substr(0, 16), std::string("SQLite format 3\0", 16));
  EXPECT_EQ(client_.get("contacts/get_my_contacts.json?token=stale").resultCode(), 2);

  // The token is valid, so the empty message id is what brings result code 1.
  EXPECT_EQ(client_.get("im/sure_read.json?token=" + token + "&msg_id=").resultCode(), 1);
}

TEST_F(DemoEnterpriseTest, TextMessagesAreStoredUnderNewIdsOrRefused) {
  const std::string token = signInToken();
  // Builds the form of a text message. The text is percent-encoded because it may hold Chinese
  // characters or a separator, while "extra" is appended as it stands and must bring its own
  // leading "&" and encoding.
  const auto form = [&](const std::string& text, const std::string& assistant, const std::string& extra = "") {
    return "imei=PHONE-7&tmessage=" + percentEncode(text) + "&client_mess_id=C-1&remind_type=0&ua_id=" + assistant +
           "&token=" + token + extra;
  };
  const Answer first = client_.post("message/textsend.json", form("你好", "101"));
  ASSERT_EQ(first.resultCode(), 0) << first.body;
  const Json::Value& message = first.zumet()["result"]["message"];
  EXPECT_EQ(message["client_mess_id"].asString(), "C-1");
  EXPECT_EQ(message["imei"].asString(), "PHONE-7");
  EXPECT_EQ(message["recorde_time"].asString().size(), 19u);
  // A message just stored has been dealt with at the moment it was recorded, so the two times are
  // equal.
  EXPECT_EQ(message["deal_time"], message["recorde_time"]);
  // The optional contacts decode to "[]", an empty JSON array, which is accepted. The refused
  // forms below send "{}" and "x" in the same place.
  const Answer second = client_.post("message/textsend.json", form("再见", "102", "&contacts=%5B%5D"));
  ASSERT_EQ(second.resultCode(), 0) << second.body;
  // The client message id is "C-1" both times, so the server's own id cannot be derived from it
  // alone.
  EXPECT_NE(second.zumet()["result"]["message"]["message_id"], message["message_id"]);

  // In order: an empty text, an unknown assistant, no assistant, contacts that are an object
  // instead of an array, and contacts that are not JSON. The token is valid throughout, so the
  // result code is 1 and not 2.
  for (const std::string& refused : {form("", "101"), form("hi", "103"), form("hi", ""),
                                     form("hi", "101", "&contacts=%7B%7D"), form("hi", "101", "&contacts=x")}) {
    SCOPED_TRACE(refused);
    const Answer answer = client_.post("message/textsend.json", refused);
    EXPECT_EQ(answer.code(), 0);
    EXPECT_EQ(answer.resultCode(), 1);
    EXPECT_FALSE(answer.zumet()["desc"].asString().empty());
    EXPECT_FALSE(answer.zumet().isMember("result"));
  }
}

// Uses EXPECT because the fatal ASSERT macros return without a value and cannot stand in a
// function with a result. After a parse error the test is marked as failed but goes on with
// whatever was parsed, so callers may see missing members. The reader is created on the heap by
// jsoncpp and belongs to the caller, hence the unique_ptr.
Json::Value parsedFrame(const std::string& json) {
  Json::Value frame;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  EXPECT_TRUE(reader->parse(json.data(), json.data() + json.size(), &frame, &errors)) << json;
  return frame;
}

TEST_F(DemoEnterpriseTest, ThePolicysAssistantsShowTheServedPortraits) {
  const std::string token = signInToken();
  const Json::Value assistants = client_.get("account/policy.json?token=" + token).zumet()["result"]["policy"]["assistants"];
  // Without this check an empty list would let the loop below pass without looking at a single
  // portrait.
  ASSERT_EQ(assistants.size(), 2u);
  const PictureFolder folder(PictureFolder::treeFolder());
  for (const Json::Value& assistant : assistants) {
    const std::string icon = assistant["ass_icon"].asString();
    // The base address already ends in a slash, so the first character of the prefix is cut off
    // before the two are joined. The lookup in the folder further down takes the prefix uncut, as
    // a path on the server.
    const std::string prefix = server_.baseUrl() + std::string(PictureFolder::kPrefix.substr(1));
    ASSERT_EQ(icon.rfind(prefix, 0), 0u) << icon;
    // Ties the file name to the id: assistant "101" must point to "assistants/101_head.png".
    EXPECT_EQ(icon.substr(prefix.size()), "assistants/" + assistant["ass_u_id"].asString() + "_head.png");
    EXPECT_TRUE(folder.serves(std::string(PictureFolder::kPrefix) + icon.substr(prefix.size()))) << icon;
  }
}

// Covers both ways out for a push: the queue that a sign-in fills and the sender that gets the
// replies.
TEST_F(DemoEnterpriseTest, TheChiefAssistantWelcomesOnceAndRepliesToEachTextMessage) {
  const std::string token = signInToken();
  // Taking the pushes also empties the queue, so the result has to be kept for the checks that
  // follow.
  const std::vector<std::string> pushes = enterprise_.takePendingPushes();
  ASSERT_GE(pushes.size(), 2u);
  // A frame of type 80 comes before the welcome, which has type 10; the positions are fixed, so
  // pushes[1] must be the welcome.
  EXPECT_EQ(parsedFrame(pushes[0])["msg_type"].asInt(), 80);
  const Json::Value welcome = parsedFrame(pushes[1]);
  EXPECT_EQ(welcome["msg_type"].asInt(), 10);
  EXPECT_FALSE(welcome["msg_id"].asString().empty());
  EXPECT_EQ(welcome["msg_content"]["ua_id"].asString(), "101");
  EXPECT_EQ(welcome["msg_content"]["message"].asString(), DemoEnterprise::kWelcomeText);
  for (const std::string& json : enterprise_.takePendingPushes()) EXPECT_NE(parsedFrame(json)["msg_type"].asInt(), 10);

  // The sender is called on behalf of a request that the server handles, possibly on another
  // thread, so access to the collected list goes through this mutex.
  std::mutex mutex;
  std::vector<std::pair<std::string, std::chrono::milliseconds>> sent;
  // The callback captures the mutex and the list by reference. It has to be removed again before
  // the test ends, since both are gone by then.
  enterprise_.setPushSender([&](std::string json, std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex);
    sent.emplace_back(std::move(json), pause);
  });
  const auto form = [&](const std::string& text, const std::string& assistant) {
    return "imei=PHONE-7&tmessage=" + percentEncode(text) + "&client_mess_id=C-9&remind_type=0&ua_id=" + assistant +
           "&token=" + token;
  };
  // Three texts are sent and one reply is expected. This one is accepted with the sender in place;
  // the next names an unknown assistant and is refused; the last is accepted, but by then there is
  // no sender to receive its reply.
  ASSERT_EQ(client_.post("message/textsend.json", form("订明天的会议室", "102")).resultCode(), 0);
  ASSERT_EQ(client_.post("message/textsend.json", form("hi", "103")).resultCode(), 1);
  enterprise_.setPushSender(nullptr);
  ASSERT_EQ(client_.post("message/textsend.json", form("无人回复", "101")).resultCode(), 0);

  // Taken after the sender was removed and held for the rest of the test while the list is read.
  std::lock_guard lock(mutex);
  ASSERT_EQ(sent.size(), 1u);
  const Json::Value reply = parsedFrame(sent[0].first);
  EXPECT_EQ(reply["msg_type"].asInt(), 10);
  EXPECT_EQ(reply["msg_content"]["ua_id"].asString(), "102");
  // The reply quotes the text it answers, which tells it from a fixed phrase. It also has to come
  // from assistant 102, the one that was written to, not from the one that sent the welcome.
  EXPECT_NE(reply["msg_content"]["message"].asString().find("订明天的会议室"), std::string::npos);
  EXPECT_NE(reply["msg_id"], welcome["msg_id"]);
  // The sender is told to wait before delivery, so that the reply follows the answer to the
  // request.
  EXPECT_GT(sent[0].second.count(), 0);
}

// Checks the number, the order and the content of the notices that assistant 101 sends after the
// first sign-in.
TEST_F(DemoEnterpriseTest, TheChiefsSeriesEndsWithOneNoticeOfEachFurtherKind) {
  signInToken();
  std::vector<Json::Value> notices;
  for (const std::string& json : enterprise_.takePendingPushes()) {
    const Json::Value frame = parsedFrame(json);
    // Picks the frames of type 80 from assistant 101. The welcome has type 10 and the team chat
    // another sender, so neither disturbs the count.
    if (frame["msg_type"].asInt() == 80 && frame["msg_content"]["ua_id"].asString() == "101")
      notices.push_back(frame["msg_content"]);
  }
  // Fatal, because the loop below indexes the array of five codes by the number of notices.
  ASSERT_EQ(notices.size(), 5u);
  const int codes[] = {1005, 1002, 1007, 1010, 1100};
  for (size_t i = 0; i < notices.size(); ++i) EXPECT_EQ(notices[i]["act_code"].asInt(), codes[i]) << i;
  EXPECT_EQ(notices[1]["act_content"].asString(), DemoEnterprise::kAcceptedText);
  // The content of this notice is an object where the others checked here hold plain text. Asking
  // a jsoncpp string for a member throws, so the type is asserted first.
  ASSERT_TRUE(notices[3]["act_content"].isObject());
  EXPECT_EQ(notices[3]["act_content"]["city"].asString(), DemoEnterprise::kWeatherCity);
  EXPECT_EQ(notices[4]["act_content"].asString(), DemoEnterprise::kSystemText);
  // Handed out once.
  for (const std::string& json : enterprise_.takePendingPushes())
    EXPECT_NE(parsedFrame(json)["msg_content"]["ua_id"].asString(), "101");
}

TEST_F(DemoEnterpriseTest, ARefusedTextGoesThroughOnItsResendAndVoiceGetsAReply) {
  const std::string token = signInToken();
  // Discards what the sign-in queued. The replies below are counted through the sender alone.
  enterprise_.takePendingPushes();
  std::mutex mutex;
  std::vector<std::string> sent;
  enterprise_.setPushSender([&](std::string json, std::chrono::milliseconds) {
    std::lock_guard lock(mutex);
    sent.push_back(std::move(json));
  });
  // The client id is a parameter because the server recognises a resend by it.
  const auto text = [&](const std::string& words, const std::string& clientId) {
    return client_.post("message/textsend.json", "imei=PHONE-7&tmessage=" + percentEncode(words) + "&client_mess_id=" +
                                                     clientId + "&remind_type=0&ua_id=101&token=" + token);
  };
  // The text, its client id → the result code.
  const std::tuple<const char*, const char*, int> cases[] = {
      {"请拒收这条", "R-1", 5},
      {"请拒收这条", "R-1", 0},  // the resend
      {"请拒收这条", "R-2", 5},  // another message
      {"普通消息", "R-3", 0},
  };
  // The order of the rows matters: the second is accepted because the first was refused under the
  // same client id "R-1". The third has the same words under "R-2" and is refused again, so the id
  // decides and not the text.
  for (const auto& [words, clientId, code] : cases) {
    SCOPED_TRACE(clientId);
    const Answer answer = text(words, clientId);
    EXPECT_EQ(answer.code(), 0);
    EXPECT_EQ(answer.resultCode(), code) << answer.body;
  }

  // A delimiter line in a multipart body is two hyphens followed by the boundary, so this must
  // match the boundary given with the upload below.
  const std::string d = "--4c95fd1c";
  // Builds one form field: delimiter, header, an empty line, the value and a line break. The line
  // break belongs to the delimiter that comes next, not to the value.
  const auto field = [&](const std::string& name, const std::string& value) {
    return d + "\r\ncontent-disposition: form-data; name=\"" + name + "\"\r\n\r\n" + value + "\r\n";
  };
  // Three fields and the audio part, closed by the delimiter with two more hyphens after it.
  const std::string voice = field("token", token) + field("ua_id", "101") + field("client_mess_id", "V-1") + d +
                            "\r\ncontent-disposition: form-data; name=\"file_audio\"; filename=\"v.aiff\"\r\n\r\n"
                            "FORMsound\r\n" + d + "--\r\n";
  // The boundary follows a comma here, not the usual semicolon, and the server has to find it all
  // the same.
  const Answer upload = client_.post("message/audiosend.json", voice, "multipart/form-data, boundary=4c95fd1c");
  EXPECT_EQ(upload.resultCode(), 0) << upload.body;
  EXPECT_EQ(upload.zumet()["result"]["message"]["client_mess_id"].asString(), "V-1");
  enterprise_.setPushSender(nullptr);

  std::lock_guard lock(mutex);
  // The two refused texts leave no reply, so the list holds the resend of "R-1", then "R-3", then
  // the voice message, in the order they were sent.
  std::vector<std::string> replies;
  for (const std::string& json : sent) replies.push_back(parsedFrame(json)["msg_content"]["message"].asString());
  ASSERT_EQ(replies.size(), 3u);  // the accepted texts and the voice message
  // A prefix test: the reply to a text begins with this fixed phrase and then quotes the text.
  EXPECT_EQ(replies[0].rfind("收到：", 0), 0u);
  EXPECT_NE(replies[0].find("请拒收这条"), std::string::npos);
  EXPECT_NE(replies[1].find("普通消息"), std::string::npos);
  EXPECT_EQ(replies[2], "收到您的语音");
}

TEST_F(DemoEnterpriseTest, MessageReadIsOpenAndABrokenVoiceFormIsRefused) {
  // Sent without a token and answered nonetheless, which is why this path is not in
  // kTokenRequests.
  const Answer read = client_.get("message/read.json?");
  EXPECT_EQ(read.code(), 0);
  // Compares whole JSON values, so the type counts: a numeric 0 would not equal the string "0".
  EXPECT_EQ(read.zumet()["result_code"], Json::Value("0"));
  const Json::Value& records = read.zumet()["result"]["message"];
  ASSERT_EQ(records.size(), 2u);
  for (const Json::Value& record : records) {
    for (const char* member : {"name", "alias", "num", "price", "file_url", "memo"}) {
      EXPECT_TRUE(record[member].isString()) << member;
    }
  }
  // A form post where a multipart form belongs.
  const Answer voice = client_.post("message/audiosend.json", "token=" + signInToken());
  // The token is valid, so the failure comes from the form's encoding. It shows in the outer code,
  // not in the result code.
  EXPECT_NE(voice.code(), 0);
}

TEST_F(DemoEnterpriseTest, TeamImagesNeedTheTokenOfTheirFormAndAKnownTeam) {
  const std::string token = signInToken();
  const std::string d = "--4c95fd1c";
  // The team goes into the JSON unquoted, so the caller decides between the number 301 and the
  // string "301". Both spellings are sent below and both must be accepted.
  const auto form = [&](const std::string& partToken, const std::string& team) {
    // The body stops right after the last delimiter, without the two closing hyphens or a line
    // break, and must still be read as complete.
    return d + "\r\ncontent-disposition: form-data; name=\"imei\"\r\n\r\nTEST-DEVICE-1\r\n" + d +
           "\r\ncontent-disposition: form-data; name=\"token\"\r\n\r\n" + partToken + "\r\n" + d +
           "\r\ncontent-disposition: form-data; name=\"contacts\"\r\n\r\n{\"send_type\":\"group\",\"ids\":" + team +
           "}\r\n" + d + "\r\ncontent-disposition: form-data; name=\"file_audio\"; filename=\"a.jpg\"\r\n\r\nabc\r\n" + d;
  };
  const auto upload = [&](const std::string& body) {
    return client_.post("message/file.json", body, "multipart/form-data, boundary=4c95fd1c");
  };
  const Answer first = upload(form(token, "301"));
  EXPECT_EQ(first.resultCode(), 0) << first.body;
  const Answer second = upload(form(token, "\"301\""));
  EXPECT_EQ(second.resultCode(), 0) << second.body;
  // The event ids rise from one upload to the next, even for the same picture in the same team.
  EXPECT_GT(second.zumet()["result"]["event_id"].asInt(), first.zumet()["result"]["event_id"].asInt());
  // With a valid token and an unknown team the result code is 1; with an unknown token and a known
  // team, on the next line, it is 2.
  EXPECT_EQ(upload(form(token, "999")).resultCode(), 1);
  EXPECT_EQ(upload(form("0123456789abcdef", "301")).resultCode(), 2);
  // The token in the query alone is not enough.
  EXPECT_EQ(client_.post("message/file.json?token=" + token, "").code(), 1);
}

TEST_F(DemoEnterpriseTest, TheRefusalSettingRefusesEveryPictureUpload) {
  DemoSettings settings = testSettings();
  {
    // The variable is set within this block alone. The setting is read while it is set and copied
    // into "settings", which keeps it after the block ends.
    const ::test::ScopedEnv refuse(DemoSettings::kRefuseUploadsVariable, "1");
    settings.refuseUploads = DemoSettings::fromEnvironment().refuseUploads;
  }
  // Shows that the variable really reached the setting; without this the refusal at the end could
  // not be traced to it.
  ASSERT_TRUE(settings.refuseUploads);
  // Needs an HTTP server of its own, because the fixture's already carries the routes of an
  // enterprise without the refusal. The push server can be shared, as just its address is used.
  testserver::HttpServer server;
  DemoEnterprise refusing{server, push_.address(), settings};
  DemoClient client{refusing.apiAddress()};
  const std::string token = client.signIn("zhangsan", "demo123").token;
  ASSERT_FALSE(token.empty());
  const std::string d = "--4c95fd1c";
  const std::string body = d + "\r\ncontent-disposition: form-data; name=\"token\"\r\n\r\n" + token + "\r\n" + d +
                           "\r\ncontent-disposition: form-data; name=\"contacts\"\r\n\r\n{\"send_type\":\"group\",\"ids\":\"301\"}\r\n" +
                           d + "\r\ncontent-disposition: form-data; name=\"file_audio\"; filename=\"a.jpg\"\r\n\r\nabc\r\n" + d;
  const Answer refused = client.post("message/file.json", body, "multipart/form-data, boundary=4c95fd1c");
  EXPECT_EQ(refused.code(), 0) << refused.body;
  // The same kind of form, with a current token and team "301", is accepted in the test above.
  // What differs here is the setting, so the result code 1 must come from it.
  EXPECT_EQ(refused.resultCode(), 1) << refused.body;
}

TEST_F(DemoEnterpriseTest, TheDemoTeamsAreDirectoryPeopleAndANewTeamGetsTheNextId) {
  const std::string token = signInToken();
  const Json::Value teams = client_.post("group/group_person_read.json?token=" + token + "&group_id=", "").zumet()["result"];
  // The user has three teams; the first two are compared in detail below.
  ASSERT_EQ(teams.size(), 3u);
  struct Expected {
    const char* name;
    const char* creator;
    int owner;
    unsigned members;
  };
  // "owner" follows from the creator: 1 where the signed-in user made the team, 0 where somebody
  // else did.
  const Expected expected[] = {{"移动办公项目组", content::kUserId, 1, 4}, {"年会筹备组", "10004", 0, 3}};
  for (unsigned i = 0; i < 2; ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(teams[i]["group_name"].asString(), expected[i].name);
    EXPECT_EQ(teams[i]["create_user"].asString(), expected[i].creator);
    EXPECT_EQ(teams[i]["owner"].asInt(), expected[i].owner);
    EXPECT_EQ(teams[i]["group_member"].size(), expected[i].members);
  }
  // One member of the user's own team is away on a business trip; the
  // people are the directory's, with its numbers and mail addresses.
  int travelling = 0;
  for (const Json::Value& member : teams[0]["group_member"]) {
    // A comparison yields 0 or 1, so adding it counts the matches. The key is spelled "wrok_state"
    // in the answer and has to be spelled the same way here; with another spelling the count would
    // stay 0.
    travelling += member["wrok_state"].asString() == "2";
    if (member["id"].asString() == "10000") {
      EXPECT_EQ(member["name"].asString(), "李四");
      EXPECT_EQ(member["main_phone"].asString(), "13900139000");
      EXPECT_EQ(member["email"].asString(), "lisi@example.com");
      EXPECT_EQ(member["department"].asString(), "研发部");
    }
  }
  EXPECT_EQ(travelling, 1);

  const Answer created = client_.post("group/group_add.json?", "token=" + token +
                                      "&group_name=%E5%B8%82%E5%9C%BA&group_member=%5B%2210003%22%5D");
  ASSERT_EQ(created.resultCode(), 0) << created.body;
  const Json::Value& team = created.zumet()["result"];
  // The demo teams take the ids 301 to 303, so the first new team gets 304. The table of token
  // requests relies on the same number.
  EXPECT_EQ(team["group_id"].asInt(), 304);
  EXPECT_EQ(team["group_name"].asString(), "市场");
  EXPECT_EQ(team["create_user"].asString(), content::kUserId);
  EXPECT_EQ(team["owner"].asInt(), 1);
  std::vector<std::string> ids;
  for (const Json::Value& member : team["group_member"]) ids.push_back(member["id"].asString());
  // The form named "10003" alone, encoded as a JSON array. The creator is added by the server and
  // stands first.
  EXPECT_EQ(ids, (std::vector<std::string>{content::kUserId, "10003"}));
}

// Asks the static route check directly, so no server is started. It takes the method together with
// the path, and many rows show a path under both methods to prove that just one of them is served.
TEST(DemoEnterpriseRoutesTest, ServesOnlyItsOwnMethodsAndPaths) {
  struct Case {
    const char* method;
    const char* path;
    bool served;
  };
  // The prefix is part of the match in both directions: "/account/policy.json" without it is not
  // served, and neither is the help page with it. The pages for a browser, the authorization page
  // and the microblog callback live outside the API prefix.
  for (const Case& c : {Case{"GET", "/interface2/account/policy.json", true},
                        Case{"POST", "/interface2/account/policy.json", false},
                        Case{"GET", "/account/policy.json", false},
                        Case{"GET", "/interface2/contacts/get_key.json", true},
                        Case{"POST", "/interface2/message/audiosend.json", true},
                        Case{"GET", "/interface2/message/audiosend.json", false},
                        Case{"GET", "/interface2/message/read.json", true},
                        Case{"GET", "/help/index.html", true},
                        Case{"GET", "/browser/template/help/index.html", true},
                        Case{"GET", "/download/index.html", true},
                        Case{"GET", "/interface2/help/index.html", false},
                        Case{"GET", "/interface2/contacts/structure.json", false},
                        Case{"POST", "/interface2/shortcut/add.json", true},
                        Case{"GET", "/interface2/shortcut/add.json", false},
                        Case{"GET", "/interface2/shortcut/restore.json", true},
                        Case{"GET", "/interface2/shortcut/confirm_accept.json", true},
                        Case{"GET", "/interface2/shortcut/set.json", false},
                        Case{"POST", "/interface2/group/group_quit.json", true},
                        Case{"GET", "/interface2/group/group_quit.json", false},
                        Case{"POST", "/interface2/message/file.json", true},
                        Case{"GET", "/cgi-bin/authorize", true},
                        Case{"GET", "/microblog/callback", true}}) {
    EXPECT_EQ(DemoEnterprise::serves(c.method, c.path), c.served) << c.method << " " << c.path;
  }
}

// The microblog service on the development server: its authorization page
// knows only the request tokens it issued and links back with a fresh
// verifier; a post with a granted token is kept.
TEST_F(DemoEnterpriseTest, MicroblogServiceAuthorizesOnlyItsOwnTokensAndKeepsPosts) {
  // A reference, not a copy, so the posts read at the end are those the service has gathered by
  // then.
  const auto& blog = enterprise_.microblog();
  EXPECT_EQ(blog.address(), server_.baseUrl() + "microblog/");
  // Sends the forms with an explicit content type and without DemoClient, since these paths lie
  // under the microblog address and not under the API.
  auto post = [&](const std::string& path, const std::string& form) {
    return testserver::client::fetch(blog.address() + path,
                                     testserver::client::FetchOptions::send(
                                         "POST", form, {"Content-Type: application/x-www-form-urlencoded"}));
  };
  const auto request = post("oauth/request_token", "oauth_consumer_key=" + blog.consumerKey() +
                                                       "&oauth_consumer_secret=" + blog.consumerSecret());
  ASSERT_EQ(request.status, 200);
  // "oauth_token=" is 12 characters long, so the token starts at 12 and runs up to the first "&".
  // For "oauth_token=rk&oauth_token_secret=s" the "&" is at 14, which leaves 14 - 12 = 2
  // characters, "rk".
  const std::string token = request.body.substr(12, request.body.find('&') - 12);
  EXPECT_EQ(request.body.rfind("oauth_token=" + token + "&oauth_token_secret=", 0), 0u) << request.body;
  EXPECT_EQ(post("oauth/request_token", "oauth_consumer_key=" + blog.consumerKey() + "&oauth_consumer_secret=x").status,
            401);

  const auto page = testserver::client::fetch(server_.baseUrl() + "cgi-bin/authorize?oauth_token=" + token);
  EXPECT_EQ(page.status, 200);
  // The link stands in an HTML attribute, so its "&" must appear as "&amp;" in the page source.
  EXPECT_NE(page.body.find("href=\"/microblog/callback?oauth_token=" + token + "&amp;oauth_verifier="),
            std::string::npos)
      << page.body;
  // Tokens it did not issue, and anything else in the query, get no page.
  for (const char* other : {"rk-1", "a%22%3E%3Cb", ""}) {
    const auto refused = testserver::client::fetch(server_.baseUrl() + "cgi-bin/authorize?oauth_token=" + other);
    EXPECT_EQ(refused.status, 400) << other;
    // The second value decodes to a quote, a closing bracket and an opening tag. If the page
    // repeated it unescaped, it would end the attribute and start markup of its own.
    EXPECT_EQ(refused.body.find("\"><b"), std::string::npos) << refused.body;
  }

  const auto granted = post("oauth2/access_token", "client_id=" + blog.appKey() + "&client_secret=" + blog.appSecret());
  ASSERT_EQ(granted.status, 200) << granted.body;
  // The answer begins with {"access_token":" which is 17 characters, so the 32 characters of the
  // token start there. The cut relies on the JSON being written without spaces and with this
  // member first.
  const std::string access = granted.body.substr(17, 32);
  EXPECT_EQ(post("2/statuses/update.json", "access_token=" + access + "&status=%E4%BD%A0%E5%A5%BD").status, 200);
  EXPECT_EQ(post("2/statuses/update.json", "access_token=stale&status=x").status, 401);
  // Two posts were sent, but the one with the stale token got 401 and must not have been stored.
  ASSERT_EQ(blog.posts().size(), 1u);
  EXPECT_EQ(blog.posts()[0].text, "你好");
  EXPECT_TRUE(DemoEnterprise::serves("POST", "/microblog/2/statuses/update.json"));
  EXPECT_TRUE(DemoEnterprise::serves("GET", "/cgi-bin/authorize"));
  EXPECT_FALSE(DemoEnterprise::serves("GET", "/microblog/2/statuses/update.json"));
}

// The two refusals come first, so that the successful change afterwards also shows that they left
// the old token and password in force.
TEST_F(DemoEnterpriseTest, PasswordChangeIssuesANewTokenAndPassword) {
  const std::string old = signInToken();
  const Answer wrongOld =
      client_.post("account/update_userpsw.json?", "token=" + old + "&oldpsw=nope123&newpsw=s3cret-9");
  EXPECT_EQ(wrongOld.resultCode(), 1);
  // The old password is right this time; the new one has five characters, one below the minimum
  // that DemoSettings::isUsablePassword shows.
  const Answer tooShort =
      client_.post("account/update_userpsw.json?", "token=" + old + "&oldpsw=demo123&newpsw=12345");
  EXPECT_EQ(tooShort.resultCode(), 1);
  EXPECT_EQ(enterprise_.currentToken(), old);

  const Answer changed =
      client_.post("account/update_userpsw.json?", "token=" + old + "&oldpsw=demo123&newpsw=s3cret-9");
  ASSERT_EQ(changed.resultCode(), 0);
  EXPECT_EQ(changed.zumet()["uid"].asString(), "10001");
  // The answer carries the new token, so the client can go on without signing in again.
  const std::string fresh = changed.zumet()["token"].asString();
  EXPECT_EQ(fresh, enterprise_.currentToken());
  EXPECT_NE(fresh, old);
  EXPECT_EQ(client_.get("account/policy.json?token=" + old).resultCode(), 2);
  EXPECT_EQ(client_.get("account/policy.json?token=" + fresh).resultCode(), 0);

  // An empty token means that the old password no longer works. The order with the next line does
  // not matter for the password, but each successful sign-in replaces the token.
  EXPECT_TRUE(signInToken("demo123").empty());
  EXPECT_FALSE(signInToken("s3cret-9").empty());
}

// The first request leaves the version out and gets the older layout; the second asks for version
// 2.
TEST_F(DemoEnterpriseTest, PersonDetailComesInBothVersionsAndShowsTheWorkStatus) {
  const std::string token = signInToken();
  const Json::Value v1 = client_.get("account/detail.json?token=" + token).zumet()["result"]["person"];
  EXPECT_EQ(v1["name"].asString(), "张三");
  EXPECT_EQ(v1["department"].asString(), "研发部");
  EXPECT_EQ(v1["station"].asString(), "软件工程师");
  EXPECT_EQ(v1["work_state"].asString(), "正常上班");
  EXPECT_EQ(v1["work_state_desc"].asString(), "我在正常上班");
  // Read after the answer has arrived, so a period that starts at the time of the request still
  // satisfies the first comparison.
  const int64_t now = std::time(nullptr);
  EXPECT_LE(v1["work_state_start"].asInt64(), now);
  EXPECT_GE(v1["work_state_end"].asInt64(), now);
  EXPECT_EQ(v1["all_calls"]["business_phones"][0]["number"].asString(), "010-88881001");
  EXPECT_EQ(v1["all_calls"]["personal_phones"][0]["number"].asString(), "13800138000");
  // The two layouts exclude each other: version 1 has separate business and personal lists,
  // version 2 a single "calls" list and a manager.
  EXPECT_FALSE(v1["all_calls"].isMember("calls"));
  EXPECT_FALSE(v1.isMember("manager"));

  // The description arrives percent-encoded, as every form value does.
  const Answer status = client_.post(
      "account/update_userstatus.json?",
      "token=" + token + "&status=2&stime=1718000000&etime=1718600000&desc=" + percentEncode("去上海出差"));
  ASSERT_EQ(status.resultCode(), 0);
  const Json::Value v2 =
      client_.get("account/detail.json?token=" + token + "&version=2").zumet()["result"]["person"];
  EXPECT_EQ(v2["work_state"].asString(), "出差");
  // The period is returned exactly as it was sent, although it lies in the past.
  EXPECT_EQ(v2["work_state_start"].asInt64(), 1718000000);
  EXPECT_EQ(v2["work_state_end"].asInt64(), 1718600000);
  EXPECT_EQ(v2["work_state_desc"].asString(), "去上海出差");
  EXPECT_EQ(v2["all_calls"]["calls"].size(), 2u);
  EXPECT_FALSE(v2["all_calls"].isMember("business_phones"));
  EXPECT_EQ(v2["manager"]["contact"][0]["name"].asString(), "李四");
}

TEST_F(DemoEnterpriseTest, WorkStatusRefusesUnknownStatesAndBackwardPeriods) {
  const std::string token = signInToken();
  // An unknown state, an empty state, and a known state whose period ends before it begins (200 to
  // 100). Each is refused as a whole.
  for (const char* body : {"&status=7&stime=1&etime=2&desc=", "&status=&stime=1&etime=2&desc=",
                           "&status=3&stime=200&etime=100&desc="}) {
    SCOPED_TRACE(body);
    EXPECT_EQ(client_.post("account/update_userstatus.json?", "token=" + token + body).resultCode(), 1);
  }
  // Reads the status back to prove that none of the refused updates was stored in part.
  const Json::Value person = client_.get("account/detail.json?token=" + token).zumet()["result"]["person"];
  EXPECT_EQ(person["work_state"].asString(), "正常上班");
}

// No token is sent, since a user who has forgotten the password cannot have one. The address is
// found although it is written with capitals. Here the result codes are the strings "0" and "1",
// so they are compared as JSON values instead of through resultCode().
TEST_F(DemoEnterpriseTest, PasswordReminderAnswersWithTextResultCodes) {
  const Answer known = client_.post("account/getadmininfo.json?",
                                    "&email=" + percentEncode("ZhangSan@Example.com"));
  EXPECT_EQ(known.code(), 0);
  EXPECT_EQ(known.zumet()["result_code"], Json::Value("0"));
  EXPECT_FALSE(known.zumet()["result"]["desc"].asString().empty());
  const Answer unknown = client_.post("account/getadmininfo.json?", "&email=" + percentEncode("x@example.com"));
  EXPECT_EQ(unknown.zumet()["result_code"], Json::Value("1"));
  EXPECT_EQ(unknown.zumet()["result"]["desc"].asString(), "该邮箱未登记");
}

TEST_F(DemoEnterpriseTest, AnnouncementsArriveOnceAndTheirPagesNeedTheToken) {
  const std::string token = signInToken();
  const Answer all = client_.get("org/broadcast.json?imei=X&token=" + token + "&timestamp=0");
  const Json::Value& list = all.zumet()["result"]["broadcast"];
  // Fatal, because fixed positions in the list are read below.
  ASSERT_EQ(list.size(), 6u);
  EXPECT_EQ(list[0]["broad_title"].asString(), "关于春节放假安排的通知");
  // One announcement has no page: the client shows it natively.
  EXPECT_EQ(list[2]["broad_href"].asString(), "");
  EXPECT_NE(list[2]["broad_desc"].asString(), "");
  // One is already read, and one is of the year before the others.
  int read = 0;
  std::set<std::string> years;
  for (const Json::Value& item : list) {
    // Counts the read announcements by adding the result of the comparison; the status is text,
    // not a number.
    read += item["read_status"].asString() == "1";
    years.insert(item["broad_date"].asString().substr(0, 4));
  }
  EXPECT_EQ(read, 1);
  // Two distinct years are required before they are subtracted. The set is sorted, so its first
  // element is the earlier year and its last the later one.
  ASSERT_EQ(years.size(), 2u);
  EXPECT_EQ(std::stoi(*years.rbegin()) - std::stoi(*years.begin()), 1);
  const int64_t newest = all.zumet()["timestamp"].asInt64();
  EXPECT_EQ(newest, 1710483600);

  // Asks with the time just received. Announcements up to and including that time are left out, so
  // the list is empty, and the answer repeats the time instead of falling back to 0. A client that
  // stores it can therefore use it for its next request.
  const Answer none = client_.get("org/broadcast.json?imei=X&token=" + token +
                                  "&timestamp=" + std::to_string(newest));
  EXPECT_EQ(none.resultCode(), 0);
  EXPECT_EQ(none.zumet()["result"]["broadcast"].size(), 0u);
  EXPECT_EQ(none.zumet()["timestamp"].asInt64(), newest);

  // The client opens "broad_href" with "&version=2&token=" and the token added.
  const std::string href = list[0]["broad_href"].asString();
  testserver::client::CurlSession session;
  // The address already has a query with the id, so the further parameters can be added with "&".
  const auto page = session.fetch(href + "&version=2&token=" + token);
  EXPECT_EQ(page.status, 200);
  EXPECT_NE(page.body.find("2月10日"), std::string::npos);
  // The page defines the function the reply bar calls.
  EXPECT_NE(page.body.find("function getResult("), std::string::npos);
  // The announcement without a page has none to fetch either.
  const std::string pageless = href.substr(0, href.find("id=")) + "id=" + list[2]["broad_id"].asString();
  EXPECT_EQ(session.fetch(pageless + "&version=2&token=" + token).status, 404);
  // The announcement exists here, so 403 tells of the token, whereas 404 above tells of the
  // missing page.
  EXPECT_EQ(session.fetch(href + "&version=2&token=stale").status, 403);
}

// The announcement page's reply route: it checks the token and the
// announcement, keeps the reply, and later loads of the page show it escaped.
TEST_F(DemoEnterpriseTest, AnAnnouncementReplyIsKeptForItsPageWhenTheTokenHolds) {
  const std::string token = signInToken();
  // The API address ends in "interface2/", but the notice pages lie beside that prefix. Cutting
  // there leaves the server's base address with its final slash.
  const std::string base = client_.apiAddress().substr(0, client_.apiAddress().find("interface2/"));
  testserver::client::CurlSession session;
  // Returns the result code, or -1 when it is missing or not an integer. No row below expects -1,
  // so such an answer shows up as a mismatch and does not throw.
  auto post = [&](const std::string& form) {
    const auto answer = session.fetch(base + "notice/reply.json",
                                      testserver::client::FetchOptions::send(
                                          "POST", form, {"Content-Type: application/x-www-form-urlencoded"}));
    const Json::Value json = parsedFrame(answer.body);
    return json["zumet"]["result_code"].isInt() ? json["zumet"]["result_code"].asInt() : -1;
  };
  struct Case {
    std::string form;
    int resultCode;
  };
  // A stale token gives 2; an unknown announcement, an empty reply and one of 2001 characters give
  // 1. The last row decodes to a short text in bold tags and is accepted.
  const Case cases[] = {
      {"id=1&token=stale&reply=x", 2},
      {"id=99&token=" + token + "&reply=x", 1},
      {"id=1&token=" + token + "&reply=", 1},
      {"id=1&token=" + token + "&reply=" + std::string(2001, 'x'), 1},
      {"id=1&token=" + token + "&reply=%3Cb%3E%E6%94%B6%E5%88%B0%3C%2Fb%3E", 0},
  };
  for (const Case& c : cases) {
    // Shortened, so that the reply of 2001 characters does not fill the failure message.
    SCOPED_TRACE(c.form.substr(0, 60));
    EXPECT_EQ(post(c.form), c.resultCode);
  }
  // The list holds the accepted reply alone, decoded but not escaped. Escaping happens when the
  // page is written, which the check of the page below shows.
  EXPECT_EQ(enterprise_.announcementReplies("1"), (std::vector<std::string>{"<b>收到</b>"}));
  EXPECT_TRUE(enterprise_.announcementReplies("2").empty());
  const auto page = session.fetch(base + "notice/detail.html?id=1&version=2&token=" + token);
  EXPECT_NE(page.body.find("<div id=\"replies\"><p>回复：&lt;b&gt;收到&lt;/b&gt;</p></div>"), std::string::npos)
      << page.body;
}

TEST_F(DemoEnterpriseTest, CommittedPublicResourceJoinsThePublicContacts) {
  const std::string token = signInToken();
  // Asks with timestamp 0 each time, so both calls return the full list and can be compared.
  const auto contacts = [&] {
    return client_.get("org/orgpubliccontractlist.json?token=" + token + "&timestamp=0&version=2").zumet();
  };
  const Json::Value before = contacts();
  ASSERT_EQ(before["result"]["contacts"]["contact"].size(), 5u);
  EXPECT_EQ(before["result"]["contacts"]["contact"][0]["phone_number"].asString(), "010-88886666");

  // The missing title leads to a refusal, and nothing may be added. Otherwise the entry at index 5
  // below would not be the one committed afterwards.
  EXPECT_EQ(client_.post("org/public_res_commit.json?", "&token=" + token + "&title=&desc=x").resultCode(), 1);
  const Answer committed = client_.post(
      "org/public_res_commit.json?", "&token=" + token + "&title=" + percentEncode("保安室") +
                                         "&desc=&number0=010-1&number1=010-2&number2=&number3=&number4=&mail=");
  ASSERT_EQ(committed.resultCode(), 0);
  const Json::Value after = contacts();
  // Five contacts were there before, at 0 to 4, so a contact added at the end stands at index 5.
  const Json::Value& added = after["result"]["contacts"]["contact"][5];
  EXPECT_EQ(added["title"].asString(), "保安室");
  EXPECT_EQ(added["phone_number"].asString(), "010-1");
  EXPECT_EQ(added["phone_number1"].asString(), "010-2");
  // The time is text holding a number and must have grown strictly, even though both lists may be
  // fetched within the same second. An unchanged value would tell a client that there is nothing
  // new.
  EXPECT_GT(std::stoll(after["timeaspn"].asString()), std::stoll(before["timeaspn"].asString()));
}

TEST_F(DemoEnterpriseTest, PublicPhoneNumbersFollowTheChosenCategories) {
  const std::string token = signInToken();
  // Leaves the conditions out of the form when they are empty, which is not the same request as
  // sending an empty value.
  const auto lines = [&](const std::string& conditions, int page = 1) {
    std::string body = "page=" + std::to_string(page) + "&token=" + token;
    if (!conditions.empty()) body += "&conditions=" + percentEncode(conditions);
    return client_.post("org/public_phone_number.json?", body);
  };
  // The titles of the demo lines whose categories match every group named.
  const auto expected = [](const std::map<std::string, std::set<std::string>>& chosen) {
    std::set<std::string> titles;
    for (const auto& line : content::publicLines()) {
      // Groups are combined with "and", the choices within one group with "or". A line without the
      // group does not match, and an empty choice matches every line, since all_of is true for an
      // empty range.
      const bool all = std::all_of(chosen.begin(), chosen.end(), [&](const auto& group) {
        const auto found = line.categories.find(group.first);
        return found != line.categories.end() && group.second.count(found->second) > 0;
      });
      if (all) titles.insert(line.title);
    }
    return titles;
  };
  struct Case {
    std::string conditions;
    std::set<std::string> titles;
  };
  // One category; one from each of two groups, where a line must match both; and two from the same
  // group, where either will do. The null entry in the third list has to be skipped and not spoil
  // the request.
  const std::vector<Case> cases{
      {R"([{"groupid":"1","selectid":"22"}])", expected({{"1", {"22"}}})},
      {R"([{"groupid":"2","selectid":"12"},{"groupid":"1","selectid":"21"}])",
       {"北京IT服务台", "北京视频会议支持"}},
      {R"([{"groupid":"2","selectid":"11"},{"groupid":"2","selectid":"12"},null])", expected({{"2", {"11", "12"}}})},
  };
  // The titles of the second case are written out by hand. Comparing them with expected() checks
  // that helper itself, on which the other two cases rely.
  EXPECT_EQ(expected({{"2", {"12"}}, {"1", {"21"}}}), cases[1].titles);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.conditions);
    // An empty expectation would also be met by a filter that finds nothing.
    ASSERT_FALSE(c.titles.empty());
    std::set<std::string> found;
    // Starts at 1 so that the first request is made at all; the answer then sets the real number
    // of pages and with it the end of the loop.
    int pages = 1;
    for (int page = 1; page <= pages; ++page) {
      const Answer answer = lines(c.conditions, page);
      ASSERT_EQ(answer.resultCode(), 0);
      const Json::Value& pager = answer.zumet()["result"]["pager"];
      pages = pager["total_pages"].asInt();
      // The total covers all pages of the filtered result, not the contacts on the current page.
      EXPECT_EQ(pager["total_count"].asInt(), static_cast<int>(c.titles.size()));
      for (const auto& contact : answer.zumet()["result"]["contacts"]["contact"]) {
        found.insert(contact["title"].asString());
      }
    }
    EXPECT_EQ(found, c.titles);
  }

  // Without conditions: 45 lines on three pages of twenty, each line once.
  std::set<std::string> ids;
  // Counts the special cases in the demo data, so that the client's display of lines without a
  // description or number, or with several, has something to show.
  int withoutDescription = 0, withoutNumbers = 0, severalNumbers = 0, withMail = 0;
  for (int page = 1; page <= 3; ++page) {
    const Answer answer = lines("", page);
    const Json::Value& pager = answer.zumet()["result"]["pager"];
    EXPECT_EQ(pager["total_pages"].asInt(), 3);
    EXPECT_EQ(pager["total_count"].asInt(), 45);
    EXPECT_EQ(pager["cur_page"].asInt(), page);
    const Json::Value& contacts = answer.zumet()["result"]["contacts"]["contact"];
    // 45 lines in pages of 20 leave 20, 20 and 5.
    EXPECT_EQ(contacts.size(), page < 3 ? 20u : 5u);
    for (const auto& contact : contacts) {
      // insert() reports false for an id it already holds, so a line that appears on two pages is
      // caught with its id.
      EXPECT_TRUE(ids.insert(contact["id"].asString()).second) << contact["id"].asString();
      withoutDescription += contact["desc"].asString().empty();
      const auto calls = contact["calls"]["call"].size();
      withoutNumbers += calls == 0;
      severalNumbers += calls > 1;
      withMail += contact["mails"]["mail"].size() > 0;
    }
  }
  EXPECT_EQ(ids.size(), 45u);
  EXPECT_EQ(withoutDescription, 1);
  EXPECT_EQ(withoutNumbers, 1);
  EXPECT_GT(severalNumbers, 1);
  EXPECT_GT(withMail, 1);
  // Broken JSON is refused; treating it as no condition would return the full list.
  EXPECT_EQ(lines("{not json").resultCode(), 1);
}

TEST_F(DemoEnterpriseTest, MoreRequestsAnswerTheDemoVersionHelpAndCategories) {
  const std::string token = signInToken();
  const Json::Value version = client_.get("app/version.json?token=" + token + "&app_type=iphone").zumet();
  EXPECT_EQ(version["result"]["version_name"].asString(), "0.1");
  const std::string href = client_.get("app/help.json?app_type=ios&token=" + token).zumet()["result"]["href"].asString();
  // The handed-out page and the application's fallback page: a title and some text.
  for (const std::string& page : {href, server_.baseUrl() + "browser/template/help/index.html"}) {
    SCOPED_TRACE(page);
    const auto fetched = testserver::client::fetch(page);
    EXPECT_EQ(fetched.status, 200);
    EXPECT_NE(fetched.body.find("<title>帮助</title>"), std::string::npos);
    EXPECT_NE(fetched.body.find("登录后首页列出企业开通的模块"), std::string::npos);
  }
  // The bug report has a current token but no content, hence result code 1.
  EXPECT_EQ(client_.post("app/reportbug.json", "token=" + token + "&bug_type=1&bug_content=").resultCode(), 1);

  const Json::Value categories =
      client_.get("org/orgpublicrescategory.json?timestamp=0&token=" + token).zumet();
  EXPECT_TRUE(categories["timestamp"].isString());
  const Json::Value& groups = categories["result"]["groups"]["group"];
  ASSERT_EQ(groups.size(), 2u);
  // The parent id of a category is a string, while the id of its group, checked next, is an
  // integer.
  EXPECT_EQ(groups[0]["categorys"]["category"][1]["pid"], Json::Value("1"));
  EXPECT_TRUE(groups[0]["id"].isInt());
  // Group 1 the regions (地区), group 2 the categories (类别), as the
  // public-number filter lists them.
  EXPECT_EQ(groups[0]["id"].asInt(), 1);
  EXPECT_EQ(groups[0]["categorys"]["category"][0]["name"].asString(), "北京");
  EXPECT_EQ(groups[1]["id"].asInt(), 2);
  EXPECT_EQ(groups[1]["categorys"]["category"][0]["name"].asString(), "行政服务");
  for (const auto& line : content::publicLines()) {
    // Fatal, because at() throws for a missing key.
    ASSERT_EQ(line.categories.count("1"), 1u) << line.title;
    // Region ids begin with 2 and category ids with 1, the reverse of their group ids: a line with
    // "1" mapped to "21" and "2" mapped to "12" passes. Swapping the two groups in the data would
    // fail here.
    EXPECT_EQ(line.categories.at("1").front(), '2') << line.title << ": a region";
    EXPECT_EQ(line.categories.at("2").front(), '1') << line.title << ": a category";
  }
}

TEST_F(DemoEnterpriseTest, DownloadInformationNeedsTheCurrentTokenAndCarriesBase64Contacts) {
  const std::string token = signInToken();
  const Answer answer = client_.post("app/downloadapp.json", "&sys_type=ios&token=" + token + "&timestamp=1765000000");
  ASSERT_EQ(answer.code(), 0);
  const Json::Value& zumet = answer.zumet();
  // The result code's key ends in a blank, in this service only.
  EXPECT_EQ(zumet["result_code "], Json::Value(0));
  // A misspelled or doubled key would be noticed here: the usual name must be absent. For the same
  // reason the test reads the member itself and does not use resultCode().
  EXPECT_FALSE(zumet.isMember("result_code"));
  EXPECT_TRUE(zumet["timeaspn"].isIntegral());
  EXPECT_EQ(zumet["uid"].asString(), content::kUserId);
  const Json::Value& result = zumet["result"];
  EXPECT_EQ(result["downloadversion"].asString(), content::kDownloadVersion);
  EXPECT_EQ(result["downloadimg"].asString(), server_.baseUrl() + "pictures/" + content::kDownloadPicture);
  const std::string page = result["downloadurl"].asString();
  EXPECT_EQ(page, server_.baseUrl() + "download/index.html");
  const auto download = testserver::client::fetch(page);
  EXPECT_EQ(download.status, 200);
  EXPECT_NE(download.body.find("下载 Corvela 企业版"), std::string::npos) << download.body;
  // The phone number and the mail address are sent as Base64 and compared after decoding.
  EXPECT_EQ(testserver::base64Decode(result["downloadphone"].asString()), content::kServicePhone);
  EXPECT_EQ(testserver::base64Decode(result["downloademail"].asString()), content::kServiceEmail);
  // The QR picture the About screen shows is served.
  PictureFolder(PictureFolder::treeFolder()).install(server_);
  const auto code = testserver::client::fetch(result["downloadimg"].asString());
  EXPECT_EQ(code.status, 200);
  // These are the first four bytes of every PNG file. The escape ends before the "P", which is not
  // a hexadecimal digit.
  EXPECT_EQ(code.body.substr(0, 4), "\x89PNG");

  // An empty and an unknown token are refused with 2 under the same key with the blank, and no
  // contact data is sent along.
  for (const std::string& stale : {std::string(), std::string("0123456789abcdef")}) {
    const Answer refused = client_.post("app/downloadapp.json", "&sys_type=ios&token=" + stale + "&timestamp=1");
    EXPECT_EQ(refused.code(), 0);
    EXPECT_EQ(refused.zumet()["result_code "], Json::Value(2));
    EXPECT_FALSE(refused.zumet().isMember("result"));
  }
}

// The icons that the bundle's recommended-software list names, by sort id.
TEST_F(DemoEnterpriseTest, TheRecommendedSoftwareIconsAreServed) {
  // The enterprise in the fixture does not serve the pictures; they have to be installed on the
  // server first.
  PictureFolder(PictureFolder::treeFolder()).install(server_);
  for (const char* sortId : {"1", "2", "3", "10", "12"}) {
    const auto icon = testserver::client::fetch(server_.baseUrl() + "pictures/software/" + sortId + ".png");
    EXPECT_EQ(icon.status, 200) << sortId;
    EXPECT_EQ(icon.body.substr(0, 4), "\x89PNG") << sortId;
  }
  // A name that is not in the folder gives 404, so the successes above do not come from a
  // catch-all answer.
  EXPECT_EQ(testserver::client::fetch(server_.baseUrl() + "pictures/software/99.png").status, 404);
}

TEST_F(DemoEnterpriseTest, TheCallScreeningChecksTellColleaguesWithTheApplicationAndInviteTheOthers) {
  const std::string token = signInToken();
  // 李四 lacks the application, 王五 has it; 13912345678 is nobody's.
  const struct {
    // The number is sent as typed, and a landline with a hyphen is accepted as well as a mobile
    // number.
    const char* number;
    // Used for the check request alone; the text message request has no such field. "DEMO" is
    // accepted for "demo", so case does not count here.
    const char* enterprise;
    int checkCode;
    // "true" when the colleague has the application. For a known colleague smsResult is the
    // opposite, because an invitation goes to those who lack it. An unknown number gives code 3
    // and an empty result in both.
    const char* checkResult;
    int smsCode;
    const char* smsResult;
  } cases[] = {
      {"13900139000", "demo", 0, "false", 0, "true"},
      {"010-88881000", "DEMO", 0, "false", 0, "true"},
      {"13700137000", "demo", 0, "true", 0, "false"},
      {"13912345678", "demo", 3, "", 3, ""},
      {"13900139000", "another", 1, "", 0, "true"},
  };
  // Collects the numbers expected to be invited, in order and with repeats.
  std::vector<std::string> invited;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.number) + " " + c.enterprise);
    const Answer check = client_.post("app/check_phone_number.json", "phoneNumber=" + percentEncode(c.number) +
                                                                         "&org_name=" + percentEncode(c.enterprise));
    EXPECT_EQ(check.resultCode(), c.checkCode);
    EXPECT_EQ(check.zumet()["result"].asString(), c.checkResult);
    const Answer sms = client_.post("app/sendSMS.json", "phoneNumber=" + percentEncode(c.number) + "&token=" + token);
    EXPECT_EQ(sms.resultCode(), c.smsCode);
    EXPECT_EQ(sms.zumet()["result"].asString(), c.smsResult);
    if (std::string(c.smsResult) == "true") invited.push_back(c.number);
  }
  // Three rows lead to an invitation: 13900139000, 010-88881000 and 13900139000 again. The repeat
  // must be recorded a second time, so the list is not a set. The last row is invited although its
  // check failed, because the wrong enterprise appears in the check alone.
  EXPECT_EQ(enterprise_.invitations(), invited);
}

// The upload carries no sign-in token, so the device id is what the push token can be stored
// under, and an empty one is refused.
TEST_F(DemoEnterpriseTest, PushTokenUploadNeedsADeviceId) {
  const Answer stored = client_.post("push/up_pt.json", "imei=DEVICE-1&pt=abcdef&app=cios");
  EXPECT_EQ(stored.resultCode(), 0);
  EXPECT_FALSE(stored.zumet()["result_des"].asString().empty());
  EXPECT_EQ(client_.post("push/up_pt.json", "imei=&pt=abcdef&app=cios").resultCode(), 1);
}

// The enterprise is destroyed at the end of the inner block while its server keeps running. A
// handler that referred to the object itself would then use freed memory, so whatever the handlers
// need has to live on with them.
TEST(DemoEnterpriseLifetimeTest, RoutesOutliveTheEnterpriseObject) {
  testserver::HttpServer server;
  { DemoEnterprise enterprise(server, "127.0.0.1:1", testSettings()); }
  // Builds the API address from the server, since the enterprise that would give it no longer
  // exists.
  DemoClient client(server.baseUrl() + "interface2/");
  EXPECT_EQ(client.get("app/route.json?domain=demo").resultCode(), 0);
}

TEST(DemoSettingsTest, PasswordFileGivesItsFirstLine) {
  const ::test::TempDir temp;
  const std::filesystem::path dir = temp.path();
  struct Case {
    const char* name;
    std::string content;
    std::optional<std::string> password;
  };
  // The line ends at a newline, and a carriage return before it is dropped, but spaces are kept
  // because they may belong to the password. An empty first line counts as no password even when
  // text follows.
  const std::vector<Case> cases{
      {"plain", "s3cret-pw", "s3cret-pw"},
      {"newline", "s3cret-pw\nsecond line\n", "s3cret-pw"},
      {"crlf", "s3cret-pw\r\n", "s3cret-pw"},
      {"spaces kept", " pass word ", " pass word "},
      {"empty", "", std::nullopt},
      {"empty first line", "\nlater", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto path = dir / c.name;
    // Binary mode writes the line ends exactly as listed. The stream is a temporary, so the file
    // is closed at the end of this statement and complete before it is read.
    std::ofstream(path, std::ios::binary) << c.content;
    EXPECT_EQ(DemoSettings::passwordFromFile(path.string()), c.password);
  }
  // A missing file gives the same result as an empty one and does not throw.
  EXPECT_EQ(DemoSettings::passwordFromFile((dir / "missing").string()), std::nullopt);
}

TEST(DemoSettingsTest, PasswordMustFitTheSignInForm) {
  // The length may be 6 to 16, counted in characters and not in bytes: six Chinese characters take
  // 18 bytes in UTF-8 and still fit. A space is allowed.
  for (const char* usable : {"demo12", "demo123", "0123456789abcdef", "密码密码密码", "pass word"}) {
    EXPECT_TRUE(DemoSettings::isUsablePassword(usable)) << usable;
  }
  // Lengths 0, 5 and 17, then five Chinese characters, which would pass with their 15 bytes if
  // bytes were counted, and finally a tab inside a password of allowed length.
  for (const char* unusable : {"", "demo1", "0123456789abcdefg", "密码密码密", "pass\tword"}) {
    EXPECT_FALSE(DemoSettings::isUsablePassword(unusable)) << unusable;
  }
}

TEST(DemoSettingsTest, RandomPasswordsFitTheFormAndDiffer) {
  // A set drops repeats, so its size of 20 at the end means that no two passwords were equal.
  std::set<std::string> seen;
  for (int i = 0; i < 20; ++i) {
    const std::string password = DemoSettings::randomPassword();
    EXPECT_EQ(password.size(), 12u);
    EXPECT_TRUE(DemoSettings::isUsablePassword(password)) << password;
    EXPECT_TRUE(std::all_of(password.begin(), password.end(), [](char c) { return std::isalnum(c); }));
    seen.insert(password);
  }
  EXPECT_EQ(seen.size(), 20u);
}

TEST(DemoSettingsTest, WithoutAPasswordNobodySignsIn) {
  testserver::PushServer push;
  testserver::HttpServer server;
  // Settings built this way hold an empty password, which means that sign-in is closed. It must
  // not be taken as a password that an empty input matches, and the first attempt below tries
  // exactly that.
  DemoEnterprise enterprise(server, push.address(), DemoSettings{});
  DemoClient client(enterprise.apiAddress());
  EXPECT_TRUE(client.signIn("zhangsan", "").token.empty());
  EXPECT_TRUE(client.signIn("zhangsan", kTestPassword).token.empty());
}

TEST(DemoSettingsTest, PasswordComesFromTheEnvironmentWhenSet) {
  // There is no built-in password.
  {
    // A null value stands for an unset variable. The blocks keep the settings of the variable
    // apart, so that each check sees its own.
    const ::test::ScopedEnv unset("CORVELA_DEMO_PASSWORD", nullptr);
    EXPECT_EQ(DemoSettings::fromEnvironment().password, "");
  }
  {
    const ::test::ScopedEnv empty("CORVELA_DEMO_PASSWORD", "");
    EXPECT_EQ(DemoSettings::fromEnvironment().password, "");
  }
  const ::test::ScopedEnv other("CORVELA_DEMO_PASSWORD", "other-pass");
  EXPECT_EQ(DemoSettings::fromEnvironment().password, "other-pass");
}

// Follows the chat team from the three pushes queued at sign-in to the replies that go through the
// sender.
TEST_F(DemoEnterpriseTest, TheChatTeamGetsANoticeAndTwoTextsOnceAndAReplyToEachText) {
  const std::string token = signInToken();
  std::string teamId;
  // Looks the team up by name, so the test does not depend on its id.
  for (const DemoTeam& team : enterprise_.teams())
    if (team.name == DemoEnterprise::kChatTeam) teamId = std::to_string(team.id);
  ASSERT_FALSE(teamId.empty());

  std::vector<Json::Value> chat;
  for (const std::string& json : enterprise_.takePendingPushes()) {
    const Json::Value frame = parsedFrame(json);
    // Code 1013 marks the team chat; the other frames of type 80 in the queue belong to the
    // assistants.
    if (frame["msg_type"].asInt() == 80 && frame["msg_content"]["act_code"].asInt() == 1013) chat.push_back(frame);
  }
  ASSERT_EQ(chat.size(), 3u);
  std::set<std::string> ids;
  for (const Json::Value& frame : chat) {
    EXPECT_EQ(frame["msg_content"]["act_extra"].asString(), teamId);
    ids.insert(frame["msg_id"].asString());
  }
  // A set of three means that the message ids differ from one another. They are kept for the
  // comparison with the replies below.
  EXPECT_EQ(ids.size(), 3u);
  const Json::Value& notice = chat[0]["msg_content"]["act_content"];
  EXPECT_EQ(notice["type"].asInt(), 3);
  EXPECT_EQ(notice["content"].asString(), DemoEnterprise::kChatNotice);
  // The first text's content is an object, the second's the JSON text of one.
  ASSERT_TRUE(chat[1]["msg_content"]["act_content"].isObject());
  ASSERT_TRUE(chat[2]["msg_content"]["act_content"].isString());
  // Starts at 1 because chat[0] is the notice, so chat[1] belongs to kChatTexts[0] and chat[2] to
  // kChatTexts[1].
  for (size_t i = 1; i < 3; ++i) {
    const Json::Value& sent = chat[i]["msg_content"]["act_content"];
    // Brings both forms to an object: a string is parsed once more, an object is used as it is.
    const Json::Value text = sent.isString() ? parsedFrame(sent.asString()) : sent;
    EXPECT_EQ(text["type"].asInt(), 6);
    EXPECT_EQ(text["content"].asString(), DemoEnterprise::kChatTexts[i - 1]);
    EXPECT_FALSE(text["from"].asString().empty());
  }
  for (const std::string& json : enterprise_.takePendingPushes())
    EXPECT_NE(parsedFrame(json)["msg_content"]["act_code"].asInt(), 1013) << "sent once per run";

  std::mutex mutex;
  std::vector<std::pair<std::string, std::chrono::milliseconds>> sent;
  enterprise_.setPushSender([&](std::string json, std::chrono::milliseconds pause) {
    std::lock_guard lock(mutex);
    sent.emplace_back(std::move(json), pause);
  });
  // Ends up as the last team that is not the chat team; any of them would do.
  std::string otherTeam;
  for (const DemoTeam& team : enterprise_.teams())
    if (team.name != DemoEnterprise::kChatTeam) otherTeam = std::to_string(team.id);
  const auto send = [&](const std::string& team, const std::string& text) {
    return client_.post("group/group_sendchat.json",
                        "group_id=" + team + "&note_content=" + percentEncode(text) + "&token=" + token);
  };
  // Four texts, two replies: the first and the last go to the chat team and are accepted, the
  // second is empty and refused, and the third is accepted by a team in which nobody answers.
  ASSERT_EQ(send(teamId, "a b").resultCode(), 0);
  ASSERT_EQ(send(teamId, "").resultCode(), 1);
  ASSERT_EQ(send(otherTeam, "别的组").resultCode(), 0);
  ASSERT_EQ(send(teamId, "再来一条").resultCode(), 0);
  enterprise_.setPushSender(nullptr);

  std::lock_guard lock(mutex);
  ASSERT_EQ(sent.size(), 2u) << "one reply per text the chat team took";
  for (const auto& [json, pause] : sent) {
    const Json::Value reply = parsedFrame(json);
    EXPECT_EQ(reply["msg_content"]["act_code"].asInt(), 1013);
    EXPECT_EQ(reply["msg_content"]["act_extra"].asString(), teamId);
    EXPECT_EQ(reply["msg_content"]["act_content"]["type"].asInt(), 6);
    EXPECT_FALSE(reply["msg_content"]["act_content"]["content"].asString().empty());
    // A reply needs an id that none of the pushes from the sign-in had.
    EXPECT_EQ(ids.count(reply["msg_id"].asString()), 0u);
    EXPECT_EQ(pause, DemoEnterprise::kChatReplyPause);
  }
  EXPECT_NE(parsedFrame(sent[0].first)["msg_id"], parsedFrame(sent[1].first)["msg_id"]);
}

}  // namespace
}  // namespace devserver::test

namespace devserver::test {
namespace {

// The first part reads the allowance from the environment, the second uses one up. The variable
// accepts whole numbers, and 0 is a valid allowance. A negative number, trailing letters and
// 100001 are not cut to fit but replaced by the default of 20.
TEST(DemoGroupSmsTest, TheAllowanceIsASettingAndAnsweredWithFiveOnceUsedUp) {
  struct Case {
    const char* variable;  // CORVELA_DEMO_NOTE_QUOTA, null for unset
    int quota;
  };
  for (const Case& c : {Case{nullptr, 20}, Case{"2", 2}, Case{"0", 0}, Case{"-1", 20}, Case{"2x", 20},
                        Case{"100001", 20}}) {
    // The null of the first row must not be turned into a string, hence the word in its place.
    SCOPED_TRACE(c.variable ? c.variable : "unset");
    const ::test::ScopedEnv quota(DemoSettings::kNoteQuotaVariable, c.variable);
    EXPECT_EQ(DemoSettings::fromEnvironment().noteQuota, c.quota);
  }

  testserver::PushServer push;
  testserver::HttpServer server;
  DemoSettings settings = testSettings();
  // Set directly on the test settings, so this part does not depend on the environment.
  settings.noteQuota = 2;
  DemoEnterprise enterprise{server, push.address(), settings};
  DemoClient client{enterprise.apiAddress()};
  const std::string token = client.signIn("zhangsan", kTestPassword).token;
  std::vector<int> codes;
  for (int i = 0; i < 3; ++i) {
    codes.push_back(client.post("group/group_sendnote.json?", "token=" + token + "&group_id=301&note_content=hi")
                        .resultCode());
  }
  // With an allowance of 2 the first two messages give 0 and the third gives 5. The allowance is
  // then used up, yet the empty text below is answered with 1 and not with 5, so the text is
  // checked before the allowance.
  EXPECT_EQ(codes, (std::vector<int>{0, 0, 5}));
  // An empty text is refused without using the allowance.
  EXPECT_EQ(client.post("group/group_sendnote.json?", "token=" + token + "&group_id=301&note_content=").resultCode(), 1);
}

}  // namespace
}  // namespace devserver::test
