/*
 * Signs the demo user in by running three account commands in a fixed order, each waiting for its
 * answer before the next is sent. The stored settings link the steps: the route answer supplies
 * the addresses, the key request follows, and its key is stored before the credentials go out. A
 * missing answer returns an empty token, while a wrong value is only recorded by EXPECT, since
 * ASSERT cannot be used in a function that returns a value.
 */
#include "tests/server/devserver/test/client/ClientSession.h"

#include "logic/core/Settings.h"
#include "platform/security/Keychain.h"

namespace devserver::test {

std::string ClientSession::signIn() {
  IAccount::RouteRequestStruct route{};
  IAccount::fillText(route.domain, "demo");
  account().route(&callback_, route);
  if (!waitForAnswers(1)) return {};
  if (callback_.routes.size() != 1) return {};
  const auto& found = callback_.routes[0];
  EXPECT_EQ(callback_.codes[0], 0);
  EXPECT_EQ(found.result_code, 0);
  EXPECT_EQ(found.alive_address, push_.address());
  EXPECT_EQ(found.org_name, "demo");
  // As the login screen stores the route for the logic library.
  auto& defaults = platform::UserDefaults::standard();
  defaults.setObjectForKey(found.address + "/interface2/", "kAddress");
  defaults.setObjectForKey(found.alive_address, "kAliveAddress");
  defaults.setObjectForKey(found.public_key, "kPublicKeyAddress");
  EXPECT_EQ(getAddress(), enterprise_.apiAddress());

  account().getPublicKey(&callback_);
  if (!waitForAnswers(2) || callback_.keys.size() != 1) return {};
  EXPECT_FALSE(callback_.keys[0].key_str.empty());
  defaults.setObjectForKey(callback_.keys[0].key_str, "rsakey");

  IAccount::VerifyCredentialsRequestStruct credentials{};
  IAccount::fillText(credentials.user_name, "zhangsan");
  IAccount::fillText(credentials.user_password, kTestPassword);
  IAccount::fillText(credentials.domain, found.org_name);
  account().verifyCredentials(&callback_, credentials);
  if (!waitForAnswers(3) || callback_.credentials.size() != 1) return {};
  const auto& signedIn = callback_.credentials[0];
  EXPECT_EQ(callback_.codes[2], 0);
  EXPECT_EQ(signedIn.result_code, 0) << signedIn.desc;
  EXPECT_EQ(signedIn.uid, "10001");
  EXPECT_EQ(signedIn.token, enterprise_.currentToken());
  // Copied, because `signedIn` refers into `callback_`, which is replaced below.
  const std::string token = signedIn.token;
  EXPECT_TRUE(platform::Keychain::shared().set("kToken", token));
  // Starts the lists afresh, so a test's waitForAnswers(1) means its own first answer, not the
  // route's.
  callback_ = AccountAnswers{};
  return token;
}

}  // namespace devserver::test
