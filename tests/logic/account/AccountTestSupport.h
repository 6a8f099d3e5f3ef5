#pragma once
// Shared pieces of the account service tests: a callback that records every
// answer (records copied as text, so a test can compare them with a fresh
// record), a loopback server with the account endpoints, and a fixture that
// points the settings at it.

#include "logic/account/IAccount.h"
#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace accounttest {

using CB = IAccountCallback;

// One line per field, so two descriptions compare equal exactly when the
// records do.
std::string describe(const CB::VerifyCredentialsResponseStruct& r);
std::string describe(const CB::PersonDetailResponseStruct& r);
std::string describe(const PersonDetailStruct& p);
std::string describe(const PersonDetailStruct::contactInfo& c);
std::string describe(const CB::PolicyResponseStruct& r);
std::string describe(const CB::VerifyTokenResponseStruct& r);
std::string describe(const CB::UpdateUserPwdResponseStruct& r);
std::string describe(const CB::forgetResponseStruct& r);
std::string describe(const CB::UpPtResponseStruct& r);
std::string describe(const CB::RouteResponseStruct& r);
std::string describe(const CB::GetPublicKeyResponseStruct& r);

// What one callback operation received.
struct Answer {
    std::string operation; // the callback operation's name
    int code { 0 };
    std::string msg;
    std::string record;   // describe() of the record
    bool pristine { false }; // the record equals a new one
    const ICommand* command { nullptr };
    bool commandListed { false }; // still listed with the manager during the callback
};

class RecordingCallback : public IAccountCallback {
public:
    void verifyCredentialsCallback(const std::int32_t& code, const std::string& msg,
                                   const VerifyCredentialsResponseStruct& r, const ICommand* c) override
    {
        add("verifyCredentialsCallback", code, msg, r, c);
        credentials.push_back(r);
    }
    void getPersonDetailCallback(const std::int32_t& code, const std::string& msg,
                                 const PersonDetailResponseStruct& r, const ICommand* c) override
    {
        add("getPersonDetailCallback", code, msg, r, c);
        details.push_back(r);
        details.back().person = nullptr;
        persons.push_back(r.person ? std::optional<PersonDetailStruct>(*r.person) : std::nullopt);
    }
    void policyCallback(const std::int32_t& code, const std::string& msg, const PolicyResponseStruct& r,
                        const ICommand* c) override
    {
        add("policyCallback", code, msg, r, c);
        policies.push_back(r);
    }
    void verifyTokenCallback(const std::int32_t& code, const std::string& msg, const VerifyTokenResponseStruct& r,
                             const ICommand* c) override
    {
        add("verifyTokenCallback", code, msg, r, c);
        tokens.push_back(r);
    }
    void updateUserPswCallback(const std::int32_t& code, const std::string& msg,
                               const UpdateUserPwdResponseStruct& r, const ICommand* c) override
    {
        add("updateUserPswCallback", code, msg, r, c);
        passwords.push_back(r);
    }
    void updateUserStatusCallback(const std::int32_t& code, const std::string& msg,
                                  const VerifyTokenResponseStruct& r, const ICommand* c) override
    {
        add("updateUserStatusCallback", code, msg, r, c);
        statuses.push_back(r);
    }
    void forgetPwdCallback(const std::int32_t& code, const std::string& msg, const forgetResponseStruct& r,
                           const ICommand* c) override
    {
        add("forgetPwdCallback", code, msg, r, c);
        reminders.push_back(r);
    }
    void upPtCallback(const std::int32_t& code, const std::string& msg, const UpPtResponseStruct& r,
                      const ICommand* c) override
    {
        add("upPtCallback", code, msg, r, c);
        uploads.push_back(r);
    }
    void routeCallback(const std::int32_t& code, const std::string& msg, const RouteResponseStruct& r,
                       const ICommand* c) override
    {
        add("routeCallback", code, msg, r, c);
        routes.push_back(r);
    }
    void getPublicKeyCallback(const std::int32_t& code, const std::string& msg, const GetPublicKeyResponseStruct& r,
                              const ICommand* c) override
    {
        add("getPublicKeyCallback", code, msg, r, c);
        keys.push_back(r);
    }

    std::vector<Answer> answers;
    std::vector<VerifyCredentialsResponseStruct> credentials;
    std::vector<PersonDetailResponseStruct> details; // person pointers cleared; see persons
    std::vector<std::optional<PersonDetailStruct>> persons;
    std::vector<PolicyResponseStruct> policies;
    std::vector<VerifyTokenResponseStruct> tokens;
    std::vector<UpdateUserPwdResponseStruct> passwords;
    std::vector<VerifyTokenResponseStruct> statuses;
    std::vector<forgetResponseStruct> reminders;
    std::vector<UpPtResponseStruct> uploads;
    std::vector<RouteResponseStruct> routes;
    std::vector<GetPublicKeyResponseStruct> keys;

private:
    template <class Record>
    void add(const char* operation, int code, const std::string& msg, const Record& r, const ICommand* c)
    {
        const bool listed = ManagerModule::sharedManagerModule()->findCommand(c);
        answers.push_back({ operation, code, msg, describe(r), describe(r) == describe(Record {}), c, listed });
    }
};

// The account endpoints on a loopback server. Each answers a success by
// default; a test replaces an answer with answer(). The credentials route
// sees the opened envelope (the server opens it with its key) and answers
// in the envelope when asked.
class AccountServer {
public:
    static constexpr const char* kPublicKeyPath = "/keys/server_pub.json";

    AccountServer();

    testserver::HttpServer& http() { return server; }
    std::string baseUrl() const { return server.baseUrl(); }
    std::string publicKeyAddress() const { return server.baseUrl() + std::string(kPublicKeyPath).substr(1); }

    // Every request to `path` (any method) gets `response` from now on.
    void answer(const std::string& path, testserver::Response response);
    std::optional<testserver::Request> lastRequestTo(const std::string& path) const;

    // The default answers.
    static std::string routeAnswer();
    static std::string credentialsAnswer();

private:
    testserver::HttpServer server;
};

class AccountTest : public testing::Test {
protected:
    void SetUp() override
    {
        useAddress(server.baseUrl());
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(server.publicKeyAddress(), "kPublicKeyAddress");
        defaults.setObjectForKey(server.http().publicKeyBase64(), "rsakey");
        setToken(kToken);
    }

    void TearDown() override
    {
        ManagerModule::resetForTesting();
        HttpConnection::setTimeoutForTesting(0);
    }

    static constexpr const char* kToken = "Tok3n-Secret_9876";

    static IAccount& account() { return *ManagerModule::sharedManagerModule()->getIAccountInstance(); }
    static void useAddress(const std::string& address)
    {
        platform::UserDefaults::standard().setObjectForKey(address, "kAddress");
    }
    static void setToken(const std::string& token) { ASSERT_TRUE(platform::Keychain::shared().set("kToken", token)); }
    static void setDomainEnterprise(bool on) { platform::UserDefaults::standard().setObjectForKey(platform::Value(on), "kDomainEnter"); }

    bool waitForAnswers(std::size_t count)
    {
        return test::pumpUntil([&] { return callback.answers.size() >= count; });
    }
    // The only answer of a one-request test.
    const Answer& onlyAnswer()
    {
        EXPECT_TRUE(waitForAnswers(1));
        static const Answer none;
        return callback.answers.empty() ? none : callback.answers.front();
    }

    static std::string readLog()
    {
        return test::logFileText(getDocumentDir());
    }

    AccountServer server;
    RecordingCallback callback;
};

} // namespace accounttest
