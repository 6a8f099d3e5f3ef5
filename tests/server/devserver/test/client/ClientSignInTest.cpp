// The application's own commands against the demo enterprise: the road from
// the route to the policy, and what a signed-in client asks before it shows
// the home grid (person detail, help, version, categories, announcements).

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logic/account/IAccount.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/more/IMore.h"
#include "logic/more/IMoreCallback.h"
#include "logic/notify/INotify.h"
#include "logic/notify/INotifyCallback.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/support/TestSupport.h"

namespace devserver::test {
namespace {

// Keeps a copy of the account answers the tests read; `codes` has one entry
// per answer of any kind.
struct AccountAnswers : IAccountCallback {
  void verifyCredentialsCallback(const std::int32_t& code, const std::string&,
                                 const VerifyCredentialsResponseStruct& r, const ICommand*) override {
    add(code, credentials, r);
  }
  void getPersonDetailCallback(const std::int32_t& code, const std::string&, const PersonDetailResponseStruct& r,
                               const ICommand*) override {
    persons.push_back(r.person ? std::optional<PersonDetailStruct>(*r.person) : std::nullopt);
    codes.push_back(code);
  }
  void policyCallback(const std::int32_t& code, const std::string&, const PolicyResponseStruct& r,
                      const ICommand*) override {
    add(code, policies, r);
  }
  void verifyTokenCallback(const std::int32_t& code, const std::string&, const VerifyTokenResponseStruct& r,
                           const ICommand*) override {
    add(code, tokens, r);
  }
  void updateUserPswCallback(const std::int32_t& code, const std::string&, const UpdateUserPwdResponseStruct&,
                             const ICommand*) override {
    codes.push_back(code);
  }
  void updateUserStatusCallback(const std::int32_t& code, const std::string&, const VerifyTokenResponseStruct&,
                                const ICommand*) override {
    codes.push_back(code);
  }
  void forgetPwdCallback(const std::int32_t& code, const std::string&, const forgetResponseStruct&,
                         const ICommand*) override {
    codes.push_back(code);
  }
  void upPtCallback(const std::int32_t& code, const std::string&, const UpPtResponseStruct& r,
                    const ICommand*) override {
    add(code, uploads, r);
  }
  void routeCallback(const std::int32_t& code, const std::string&, const RouteResponseStruct& r,
                     const ICommand*) override {
    add(code, routes, r);
  }
  void getPublicKeyCallback(const std::int32_t& code, const std::string&, const GetPublicKeyResponseStruct& r,
                            const ICommand*) override {
    add(code, keys, r);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<VerifyCredentialsResponseStruct> credentials;
  std::vector<std::optional<PersonDetailStruct>> persons;
  std::vector<PolicyResponseStruct> policies;
  std::vector<VerifyTokenResponseStruct> tokens;
  std::vector<UpPtResponseStruct> uploads;
  std::vector<RouteResponseStruct> routes;
  std::vector<GetPublicKeyResponseStruct> keys;

 private:
  template <typename Record>
  void add(int code, std::vector<Record>& list, const Record& record) {
    codes.push_back(code);
    list.push_back(record);
  }
};

class ClientSignInTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before any route is known the route request goes to the configured
    // address; the route answer then names the server.
    platform::UserDefaults::standard().setObjectForKey(enterprise_.apiAddress(), "kAddress");
  }

  void TearDown() override { ManagerModule::resetForTesting(); }

  static IAccount& account() { return *ManagerModule::sharedManagerModule()->getIAccountInstance(); }

  // Route, key and credentials with the settings stored between them as the
  // login screen stores them; the token of the sign-in, empty on failure.
  std::string signIn();

  bool waitForAnswers(size_t count) {
    return ::test::pumpUntil([&] { return callback_.codes.size() >= count; }, 30);
  }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), DemoSettings{}};
  AccountAnswers callback_;
};

std::string ClientSignInTest::signIn() {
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
  IAccount::fillText(credentials.user_password, DemoSettings::kDefaultPassword);
  IAccount::fillText(credentials.domain, found.org_name);
  account().verifyCredentials(&callback_, credentials);
  if (!waitForAnswers(3) || callback_.credentials.size() != 1) return {};
  const auto& signedIn = callback_.credentials[0];
  EXPECT_EQ(callback_.codes[2], 0);
  EXPECT_EQ(signedIn.result_code, 0) << signedIn.desc;
  EXPECT_EQ(signedIn.uid, "10001");
  EXPECT_EQ(signedIn.token, enterprise_.currentToken());
  const std::string token = signedIn.token;
  EXPECT_TRUE(platform::Keychain::shared().set("kToken", token));
  callback_ = AccountAnswers{};
  return token;
}

TEST_F(ClientSignInTest, RouteKeyCredentialsPolicyAndPersonDetail) {
  ASSERT_FALSE(signIn().empty());

  account().getPolicy(&callback_);
  account().getPersonDetail(&callback_);
  account().verifyToken(&callback_);
  IAccount::UpPtRequestStruct upload{};
  IAccount::fillText(upload.pt, "0123abcd 4567ef89");
  account().upPUSH_Token(&callback_, upload);
  ASSERT_TRUE(waitForAnswers(4));

  ASSERT_EQ(callback_.policies.size(), 1u);
  const auto& policy = callback_.policies[0];
  EXPECT_EQ(policy.result_code, 0);
  ASSERT_EQ(policy.displayitems.size(), 9u);
  EXPECT_EQ(policy.displayitems.front().title, "通讯录");
  EXPECT_EQ(policy.displayitems.back().title, "");
  EXPECT_EQ(policy.assistants.size(), 2u);
  EXPECT_EQ(policy.permit_display_construction, 1);

  ASSERT_EQ(callback_.persons.size(), 1u);
  ASSERT_TRUE(callback_.persons[0].has_value());
  EXPECT_EQ(callback_.persons[0]->name, "张三");
  EXPECT_EQ(callback_.persons[0]->business_phones.size(), 1u);

  ASSERT_EQ(callback_.tokens.size(), 1u);
  EXPECT_EQ(callback_.tokens[0].result_code, 0);
  ASSERT_EQ(callback_.uploads.size(), 1u);
  EXPECT_EQ(callback_.uploads[0].result_code, 0);
  EXPECT_FALSE(callback_.uploads[0].desc.empty());
}

struct MoreAnswers : IMoreCallback {
  void getVersionCallback(const int& code, const std::string&, const VersionResponseStruct& r) override {
    codes.push_back(code);
    version = r;
  }
  void feedbackCallback(const int& code, const std::string&, const FeedbackResponseStruct&) override {
    codes.push_back(code);
  }
  void helpCallback(const int& code, const std::string&, const HelpResponseStruct& r) override {
    codes.push_back(code);
    help = r;
  }
  void orgPublicResCategorypCallback(const int& code, const std::string&,
                                     const OrgPublicResCategoryResponseStruct& r) override {
    codes.push_back(code);
    categories = r;
  }
  void orgPublicPhoneNumberpCallback(const int& code, const std::string&,
                                     const OrgPublicPhoneNumberResponseStruct&) override {
    codes.push_back(code);
  }

  std::vector<int> codes;
  VersionResponseStruct version;
  HelpResponseStruct help;
  OrgPublicResCategoryResponseStruct categories;
};

struct NotifyAnswers : INotifyCallback {
  void getBroadcastCallback(const int& code, const std::string&, const GetBroadcastResponseStruct& r,
                            const ICommand*) override {
    codes.push_back(code);
    broadcasts = r;
  }
  void getPublicContactsCallback(const int& code, const std::string&,
                                 const GetPublicContactsResponseStruct&, const ICommand*) override {
    codes.push_back(code);
  }
  void commitPublicResCallback(const int& code, const std::string&, const CommitPublicResResponseStruct&,
                               const ICommand*) override {
    codes.push_back(code);
  }

  std::vector<int> codes;
  GetBroadcastResponseStruct broadcasts;
};

TEST_F(ClientSignInTest, HelpVersionCategoriesAndAnnouncementsAfterSignIn) {
  ASSERT_FALSE(signIn().empty());
  MoreAnswers more;
  NotifyAnswers notify;
  IMore& moreModule = *ManagerModule::sharedManagerModule()->getIMoreInstance();
  moreModule.getHelp(&more);
  moreModule.getVersion(&more);
  moreModule.orgPublicResCategory(&more, "0");
  INotify::GetBroadcastRequestStruct since{};
  since.timestamp[0] = '0';
  ManagerModule::sharedManagerModule()->getINotifyInstance()->getBroadcast(&notify, since);
  ASSERT_TRUE(::test::pumpUntil([&] { return more.codes.size() == 3 && notify.codes.size() == 1; }, 30));
  EXPECT_EQ(more.codes, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(notify.codes, (std::vector<int>{0}));

  EXPECT_EQ(more.help.result_code, 0);
  EXPECT_EQ(more.help.href.rfind(server_.baseUrl(), 0), 0u) << more.help.href;
  EXPECT_EQ(more.version.result_code, 0);
  EXPECT_FALSE(more.version.version_name.empty());
  EXPECT_EQ(more.categories.result_code, 0);
  EXPECT_FALSE(more.categories.timestamp.empty());
  ASSERT_EQ(more.categories.groups.size(), 2u);
  EXPECT_EQ(more.categories.groups.front().categorys.front().pid, "1");
  EXPECT_EQ(notify.broadcasts.resultCode, 0);
  EXPECT_EQ(notify.broadcasts.broadcasts.size(), 2u);
  EXPECT_GT(notify.broadcasts.timestamp, 0);
}

}  // namespace
}  // namespace devserver::test
