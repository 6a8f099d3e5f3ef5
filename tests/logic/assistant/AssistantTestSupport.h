/*
 * Gives the assistant command tests one recording path: an operation is started through
 * assistant(), its answer reaches RecordingCallback, and the payload is copied into an Answer that
 * the test reads afterwards. The answers arrive while the test pumps, so a test has to wait,
 * usually through onlyAnswer(), before it looks at them. The fixture owns the server and the
 * callback, and the command manager is reset between tests so that no command carries over.
 */
#pragma once
// What the assistant command tests share: a callback that keeps a copy of
// every answer (with the command it named and how many commands were listed
// at that moment) and a fixture that points the API address at a loopback
// server with a stored token.

#include "logic/assistant/IAssistant.h"
#include "logic/command/ManagerModule.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace assistanttest {

// One answer of whichever operation; only the payload member belonging to that operation is
// filled, and the others keep their defaults.
struct Answer {
    std::string operation; // the IAssistant operation's name, e.g. "textsend", "giftBuy"
    int code { 0 };
    std::string msg;
    IAssistantCallback::MessageResponseStruct message;
    IAssistantCallback::ImSureReadResponseStruct receipt;
    IAssistantCallback::TelsendeResponseStruct relay;
    IAssistantCallback::MessageReadResponseStruct read;
    std::list<IAssistantCallback::AssistantResponseStruct> assistants;
    IAssistantCallback::UpdateAssistantResponseStruct update;
    IAssistantCallback::AssistantIntroduceResponseStruct introduction;
    IAssistantCallback::GiftResponseStruct gift; // a purchase or a use
    std::list<IAssistantCallback::GiftRestoreResponseStruct> gifts;
    IAssistantCallback::GetPhizResponseStruct phiz;
    // Serves as an identity to compare with the pointer a send returned. The command leaves the
    // manager's list after its callback, so don't dereference it later.
    const ICommand* command { nullptr }; // what a send named
    // Includes the command being answered: a lone send gives 1, since it is taken off the list
    // only after its callback.
    std::size_t liveCommands { 0 };
};

// Every override calls record(), which starts an Answer with the operation's name, code and
// message and hands it back by reference, and then copies the payload into it. The copy matters
// because tests read the answers after the callback has returned.
class RecordingCallback : public IAssistantCallback, public commandtest::AnswerLog<Answer> {
public:
    void textsendCallback(const int& code, const std::string& msg, const MessageResponseStruct& r,
                          const ICommand* command) override
    {
        Answer& a = record("textsend", code, msg);
        a.message = r;
        a.command = command;
    }
    void audiosendCallback(const int& code, const std::string& msg, const MessageResponseStruct& r,
                           const ICommand* command) override
    {
        Answer& a = record("audiosend", code, msg);
        a.message = r;
        a.command = command;
    }
    void imSureReadCallback(const int& code, const std::string& msg, const ImSureReadResponseStruct& r) override
    {
        record("imSureRead", code, msg).receipt = r;
    }
    void getAssistantCallback(const int& code, const std::string& msg,
                              const std::list<AssistantResponseStruct>& r) override
    {
        record("getAssistant", code, msg).assistants = r;
    }
    void updateAssistantCallback(const int& code, const std::string& msg, const UpdateAssistantResponseStruct& r) override
    {
        record("updateAssistant", code, msg).update = r;
    }
    void assistantIntroduceCallback(const int& code, const std::string& msg,
                                    const AssistantIntroduceResponseStruct& r) override
    {
        record("assistantIntroduce", code, msg).introduction = r;
    }
    // The command argument is dropped for gift purchase and gift use, so Answer::command stays
    // null for them.
    void giftBuyCallback(const int& code, const std::string& msg, const GiftResponseStruct& r,
                         const ICommand*) override
    {
        record("giftBuy", code, msg).gift = r;
    }
    void giftUseCallback(const int& code, const std::string& msg, const GiftResponseStruct& r,
                         const ICommand*) override
    {
        record("giftUse", code, msg).gift = r;
    }
    void giftRestoreCallback(const int& code, const std::string& msg,
                             const std::list<GiftRestoreResponseStruct>& r) override
    {
        record("giftRestore", code, msg).gifts = r;
    }
    void getPhizCallback(const int& code, const std::string& msg, const GetPhizResponseStruct& r) override
    {
        record("getPhiz", code, msg).phiz = r;
    }
    void telsendCallback(const int& code, const std::string& msg, const TelsendeResponseStruct& r) override
    {
        record("telsend", code, msg).relay = r;
    }
    void messageReadCallback(const int& code, const std::string& msg, const MessageReadResponseStruct& r) override
    {
        record("messageRead", code, msg).read = r;
    }
};

class AssistantCommandTest : public testing::Test {
protected:
    static constexpr const char* kToken = "Assist-Token_4711";

    // The server is a member and therefore already running its constructor's result when this asks
    // for its address. A derived fixture that overrides SetUp has to call this one, or its
    // operations lack the address and the token.
    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        setSecret("kToken", kToken);
    }

    // Runs before the members are destroyed, so the manager is reset while the callback its
    // commands were given still exists.
    void TearDown() override { ManagerModule::resetForTesting(); }

    // A failed ASSERT here returns from this helper only; the test is marked as failed but carries
    // on.
    static void setSecret(const char* item, const std::string& value)
    {
        ASSERT_TRUE(platform::Keychain::shared().set(item, value));
    }

    static IAssistant& assistant() { return *ManagerModule::sharedManagerModule()->getIAssistantInstance(); }

    // The one answer of a one-request test.
    std::optional<Answer> onlyAnswer()
    {
        // A wait that runs out gives nullopt, so callers wrap the result in ASSERT_TRUE. A test
        // that sends several times must clear callback.answers first, or the old answer ends the
        // wait at once.
        if (!test::pumpUntil([&] { return !callback.answers.empty(); }))
            return std::nullopt;
        // ASSERT_EQ would not compile in a function that returns a value.
        EXPECT_EQ(callback.answers.size(), 1u);
        return callback.answers.front();
    }

    testserver::HttpServer server;
    RecordingCallback callback;
};

} // namespace assistanttest
