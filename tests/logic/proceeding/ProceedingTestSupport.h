/*
 * Calls made to the proceeding callback interface are turned into plain records that a test can
 * compare. Before each test the fixture points the stored API address at a loopback server; the
 * test then sends an operation through module() with the callback, answerOf runs that step and
 * hands back the resulting Answer, and lastRequest gives access to what the server received. The
 * command manager is shared between tests, so it is reset after each one.
 */
#pragma once
// What the event command tests share: a callback that keeps a copy of every
// answer with the operation that received it and how many commands were
// listed with the module manager at that moment, and a fixture with the
// loopback server as the API address. Main thread.

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/proceeding/IProceeding.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace proceedingtest {

// One type serves all the operations, so a record has room for each payload and a callback fills
// one of them. The rest keep their defaults, so a test has to pick the field by operation: "add"
// and "update" both land in event.
struct Answer {
    std::string operation;
    int code { 0 };
    std::string msg;
    IProceedingCallback::EventsResponseStruct event;
    IProceedingCallback::EventDeleteResponseStruct deleted;
    IProceedingCallback::GetDetailByUmidResponseStruct details;
    std::list<IProceedingCallback::EventReadResponseStruct> read;
    IProceedingCallback::EventRestoreResponseStruct restore;
    IProceedingCallback::EventBackupResponseStruct backup;
    IProceedingCallback::EvnetSureReadResponseStruct sureRead;
    IProceedingCallback::EventConfirmAcceptResponseStruct accept;
    IProceedingCallback::AppDownloadAppResponseStruct download;
    std::size_t liveCommands { 0 };
};

// Operations see the IProceedingCallback side, tests read the answers kept by the AnswerLog side.
// The overrides assign the payload into the record that record() returns, so a test reads a copy
// and not the reference passed to the callback.
class RecordingCallback : public IProceedingCallback, public commandtest::AnswerLog<Answer> {
public:
    void eventAddCallback(const int& code, const std::string& msg, const EventsResponseStruct& r) override
    {
        record("add", code, msg).event = r;
    }
    void eventUpdateCallback(const int& code, const std::string& msg, const EventsResponseStruct& r) override
    {
        record("update", code, msg).event = r;
    }
    void eventDeleteCallback(const int& code, const std::string& msg, const EventDeleteResponseStruct& r) override
    {
        record("delete", code, msg).deleted = r;
    }
    void getDetailByUmidCallback(const int& code, const std::string& msg,
                                 const GetDetailByUmidResponseStruct& r) override
    {
        record("detail", code, msg).details = r;
    }
    void eventReadCallback(const int& code, const std::string& msg,
                           const std::list<EventReadResponseStruct>& r) override
    {
        record("read", code, msg).read = r;
    }
    void eventBackupCallback(const int& code, const std::string& msg, const EventBackupResponseStruct& r) override
    {
        record("backup", code, msg).backup = r;
    }
    void eventRestoreCallback(const int& code, const std::string& msg, const EventRestoreResponseStruct& r) override
    {
        record("restore", code, msg).restore = r;
    }
    void evnetSureReadCallback(const int& code, const std::string& msg, const EvnetSureReadResponseStruct& r) override
    {
        record("sure_read", code, msg).sureRead = r;
    }
    void confirmAcceptCallback(const int& code, const std::string& msg,
                               const EventConfirmAcceptResponseStruct& r) override
    {
        record("confirm_accept", code, msg).accept = r;
    }
    void appDownloadAppCallback(const int& code, const std::string& msg,
                                const AppDownloadAppResponseStruct& r) override
    {
        record("downloadapp", code, msg).download = r;
    }
};

class ProceedingCommandTest : public testing::Test {
protected:
    // The server is a member and so already exists when its address is stored. A derived fixture
    // with its own SetUp has to call this one, or the address stored earlier stays in force.
    void SetUp() override { platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress"); }
    // Runs before the members are destroyed, so the manager is reset while the callback and the
    // server still exist.
    void TearDown() override { ManagerModule::resetForTesting(); }

    static IProceeding& module() { return *ManagerModule::sharedManagerModule()->getIProceedingInstance(); }

    // The one answer of a one-request step; clears the answers first.
    std::optional<Answer> answerOf(const std::function<void()>& send)
    {
        return commandtest::oneAnswer(callback.answers, send);
    }

    std::optional<testserver::Request> lastRequest(const std::string& path) const
    {
        return server.lastRequestTo(path);
    }

    static std::string logText() { return test::logFileText(getDocumentDir()); }

    testserver::HttpServer server;
    RecordingCallback callback;
};

} // namespace proceedingtest
