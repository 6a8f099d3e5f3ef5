/*
 * Answers of the team commands arrive as callback calls and are stored here as comparable records.
 * The fixture writes the loopback address to the user defaults and the token to the keychain, and
 * both must be in place before the first command is sent. A test then sends a command through
 * module() and reads its answer from answerOf or from the callback's list. The shared manager is
 * reset after each test.
 */
#pragma once
// What the project-team command tests share: a callback that keeps a copy of
// every answer with the operation that received it, and a fixture with the
// loopback server as the API address and a stored token. Main thread.

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/projectteam/IProjectTeam.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace projectteamtest {

// Several operations share a payload type, so the field follows the type and not the operation:
// single holds add and update, result holds del, quit and creator_quit, sent holds note and chat.
struct Answer {
    std::string operation;
    int code { 0 };
    std::string msg;
    // The listing answers with AddGroupResponseStruct, while adding a group answers with
    // getSingleGroupResponseStruct, so the type names do not tell which operation a field belongs
    // to.
    IProjectTeamCallback::AddGroupResponseStruct list;
    IProjectTeamCallback::getSingleGroupResponseStruct single;
    IProjectTeamCallback::deleteGroupResponseStruct result;
    IProjectTeamCallback::groupChatOrNoteResponseStruct sent;
    IProjectTeamCallback::sendImageResponseStruct image;
};

class RecordingCallback : public IProjectTeamCallback, public commandtest::AnswerLog<Answer> {
public:
    void deleteGroupCallback(const int& code, const std::string& msg, const deleteGroupResponseStruct& r) override
    {
        record("del", code, msg).result = r;
    }
    void updateGroupCallback(const int& code, const std::string& msg, const getSingleGroupResponseStruct& r) override
    {
        record("update", code, msg).single = r;
    }
    void addGroupCallback(const int& code, const std::string& msg, const getSingleGroupResponseStruct& r) override
    {
        record("add", code, msg).single = r;
    }
    void getGroupAndMemberCallback(const int& code, const std::string& msg, const AddGroupResponseStruct& r) override
    {
        record("list", code, msg).list = r;
    }
    void quitGroupCallback(const int& code, const std::string& msg, const deleteGroupResponseStruct& r) override
    {
        record("quit", code, msg).result = r;
    }
    void createUserQuitGroupCallback(const int& code, const std::string& msg,
                                     const deleteGroupResponseStruct& r) override
    {
        record("creator_quit", code, msg).result = r;
    }
    void groupSendNoteCallback(const int& code, const std::string& msg,
                               const groupChatOrNoteResponseStruct& r) override
    {
        record("note", code, msg).sent = r;
    }
    void groupSendChatCallback(const int& code, const std::string& msg,
                               const groupChatOrNoteResponseStruct& r) override
    {
        record("chat", code, msg).sent = r;
    }
    void sendImageCallback(const int& code, const std::string& msg, const sendImageResponseStruct& r) override
    {
        record("image", code, msg).image = r;
    }
    // The payload is dropped because Answer has no field for it; the record still shows that the
    // call came.
    void updateDataCallback(const int& code, const std::string& msg, const updateDataResponseStruct&) override
    {
        record("update_data", code, msg);
    }
};

class ProjectTeamCommandTest : public testing::Test {
protected:
    // Letters, digits, "-" and "_" pass form encoding unchanged, so a search for this text also
    // finds the token inside an encoded query or body.
    static constexpr const char* kToken = "Team-Token_4711";

    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        // The quoted kToken is the keychain key, the other one is the value. A failed write is
        // fatal in SetUp, so the test body does not run without its token.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
    }
    void TearDown() override { ManagerModule::resetForTesting(); }

    static IProjectTeam& module() { return *ManagerModule::sharedManagerModule()->getIProjectTeamInstance(); }

    // The one answer of a one-request step; clears the answers first.
    std::optional<Answer> answerOf(const std::function<void()>& send)
    {
        return commandtest::oneAnswer(callback.answers, send);
    }

    static std::string logText() { return test::logFileText(getDocumentDir()); }

    testserver::HttpServer server;
    RecordingCallback callback;
};

} // namespace projectteamtest
