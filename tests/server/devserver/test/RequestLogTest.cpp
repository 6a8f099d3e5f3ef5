/*
 * Pins the text of the demo server's request log: method, path, query and form pairs, then the
 * status, with secret values shown as *** and the others percent-encoded. Most tests build a
 * request by hand and compare the whole line. The last one runs a sign-in and a password change
 * against a live server, collects the lines through the enterprise's observer, and searches them
 * for both tokens and both passwords.
 */
#include "tests/server/devserver/RequestLog.h"

#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

namespace devserver::test {
namespace {

using testserver::Pairs;
using testserver::Request;

// Leaves the envelope unset, so a form built here is logged as form{...}; the sealed case further
// down sets the envelope afterwards.
Request request(std::string method, std::string path, Pairs query, Pairs form) {
  Request r;
  r.method = std::move(method);
  r.path = std::move(path);
  r.queryPairs = std::move(query);
  r.form = std::move(form);
  return r;
}

TEST(RequestLogTest, SecretsAreMaskedAndValuesReencoded) {
  struct Case {
    Request request;
    int status;
    std::string line;
  };
  const std::vector<Case> cases{
      {request("GET", "/interface2/account/policy.json", {{"token", "abc123"}}, {}), 200,
       "GET /interface2/account/policy.json?token=*** -> 200"},
      {request("POST", "/interface2/account/update_userpsw.json", {},
               {{"token", "t"}, {"oldpsw", "old pass"}, {"newpsw", "new&pass"}}),
       200, "POST /interface2/account/update_userpsw.json form{token=***&oldpsw=***&newpsw=***} -> 200"},
      {request("POST", "/interface2/account/update_userstatus.json", {},
               {{"status", "2"}, {"desc", "出差\r\nX"}}),
       200, "POST /interface2/account/update_userstatus.json form{status=2&desc=%E5%87%BA%E5%B7%AE%0D%0AX} -> 200"},
      {request("GET", "/interface2/app/route.json", {{"domain", "demo"}}, {}), 200,
       "GET /interface2/app/route.json?domain=demo -> 200"},
      {request("POST", "/x\n\x1b", {{"rkey", "K"}, {"body", "B"}, {"iToken", "P"}}, {}), 404,
       "POST /x???rkey=***&body=***&iToken=*** -> 404"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(requestLogLine(c.request, c.status), c.line);
  }

  Request sealed = request("POST", "/interface2/account/verify_credentials.json", {},
                           {{"user_name", "zhangsan"}, {"user_password", "demo123"}});
  // The pairs still come from the form; an opened envelope only changes their label from form to
  // envelope.
  sealed.envelope = testserver::OpenedEnvelope{};
  EXPECT_EQ(requestLogLine(sealed, 200),
            "POST /interface2/account/verify_credentials.json "
            "envelope{user_name=zhangsan&user_password=***} -> 200");
}

TEST(RequestLogTest, ALongValueShowsOnlyItsSize) {
  testserver::Request post;
  post.method = "POST";
  post.path = "/microblog/2/statuses/update.json";
  // The two sizes sit on either side of the limit: 512 bytes are printed in full, 513 become "(513
  // bytes)", whose space is then encoded like that of a value.
  post.form = {{"status", "hello"}, {"pic", std::string(513, 'A')}, {"short", std::string(512, 'B')}};
  EXPECT_EQ(requestLogLine(post, 200), "POST /microblog/2/statuses/update.json form{status=hello&pic=(513%20bytes)&short=" +
                                           std::string(512, 'B') + "} -> 200");
}

TEST(RequestLogTest, PushOpeningShowsTheDeviceButNotTheToken) {
  // The raw opening line keeps its carriage return, which is shown as '?', and no status follows
  // the pairs.
  EXPECT_EQ(openingLogLine("POST /aliveconnection.json HTTP/1.1\r", {{"imei", "DEV 1"}, {"token", "abc"}}),
            "POST /aliveconnection.json HTTP/1.1? form{imei=DEV%201&token=***}");
}

TEST(RequestLogTest, SecretFieldNames) {
  for (const char* name : {"token", "itoken", "TOKEN", "user_password", "oldpsw", "newpsw", "rkey", "body",
                           "access_token", "client_secret", "oauth_consumer_secret", "oauth_token_secret",
                           "oauth_verifier"}) {
    EXPECT_TRUE(isSecretField(name)) << name;
  }
  // Near misses: a secret word with a letter more or less, such as "tokens" or "oken", must stay
  // readable.
  for (const char* name : {"user_name", "tokens", "imei", "pt", "desc", "oken", "client_id", "secrets", ""}) {
    EXPECT_FALSE(isSecretField(name)) << name;
  }
}

TEST(RequestLogTest, NoLineOfASignInCarriesTheTokenOrThePassword) {
  testserver::PushServer push;
  testserver::HttpServer server;
  DemoEnterprise enterprise(server, push.address(), testSettings());
  std::mutex mutex;
  std::vector<std::string> lines;
  enterprise.setObserver([&](const Request& r, const testserver::Response& response) {
    std::lock_guard lock(mutex);
    lines.push_back(requestLogLine(r, response.status));
  });

  DemoClient client(enterprise.apiAddress());
  const SignIn signIn = client.signIn("zhangsan", "demo123");
  // An empty token would be "found" in every line by the search at the end, so stop here.
  ASSERT_FALSE(signIn.token.empty());
  client.get("account/policy.json?token=" + signIn.token);
  client.post("account/update_userpsw.json?", "token=" + signIn.token + "&oldpsw=demo123&newpsw=second-pw");
  const std::string second = enterprise.currentToken();
  client.get("account/detail.json?token=" + second);

  std::lock_guard lock(mutex);
  // Must stop on a wrong count, because lines[2] is read next.
  ASSERT_EQ(lines.size(), 6u);  // route, key, credentials, policy, password, detail
  EXPECT_NE(lines[2].find("user_password=***"), std::string::npos) << lines[2];
  for (const auto& line : lines) {
    for (const std::string& secret : {signIn.token, second, std::string("demo123"), std::string("second-pw")}) {
      EXPECT_EQ(line.find(secret), std::string::npos) << line;
    }
  }
}

}  // namespace
}  // namespace devserver::test
