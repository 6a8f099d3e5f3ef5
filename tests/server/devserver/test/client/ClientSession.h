#pragma once
// What the client tests against the demo enterprise share: the account
// answers they read and a sign-in through the application's own commands,
// stored between its steps as the login screen stores it. Main thread.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "logic/account/IAccount.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/MessageCacheCenter.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/test/TestSettings.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/support/TestSupport.h"

namespace devserver::test {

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

// The demo enterprise on loopback servers, with the API address set where
// the client sends its first route request.
class ClientSession : public ::testing::Test {
 protected:
  void SetUp() override {
    // Before any route is known the route request goes to the configured
    // address; the route answer then names the server.
    platform::UserDefaults::standard().setObjectForKey(enterprise_.apiAddress(), "kAddress");
  }

  void TearDown() override {
    ManagerModule::resetForTesting();
    // The answer cache stays open on the previous case's device root otherwise.
    MCC_close();
  }

  static IAccount& account() { return *ManagerModule::sharedManagerModule()->getIAccountInstance(); }

  // Route, key and credentials with the settings stored between them as the
  // login screen stores them; the token of the sign-in, empty on failure.
  std::string signIn();

  bool waitForAnswers(size_t count) {
    return ::test::pumpUntil([&] { return callback_.codes.size() >= count; }, 30);
  }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  AccountAnswers callback_;
};

}  // namespace devserver::test
