/*
 * Flattens the invite module's separately typed callbacks into one list of answers, so that tests
 * for any operation can wait and compare in the same way. A test passes the fixture's callback to
 * a request on the module; the request goes to the address held in the user defaults, and the
 * reply comes back through an override that files it under a short operation name. Address, token,
 * module manager and time-out are shared by the whole process, so SetUp writes the first two
 * before a test sends anything and TearDown resets the last two.
 */
#pragma once
// What the invite command tests share: a callback that records every answer
// with the live-command count at that moment, and a fixture that points the
// API address at a loopback server, stores a token and waits for the one
// answer of a request.

#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "logic/invite/IInvite.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>

#include <functional>
#include <list>
#include <optional>
#include <string>
#include <vector>

namespace invitetest {

using CB = IInviteCallback;

// One record serves all operations: operation tells which payload member was filled, and the
// others keep their default values. An empty list or a zero in a member that belongs to another
// operation therefore says nothing about the reply.
struct Answer {
    std::string operation;
    int code { 0 };
    std::string msg;
    CB::SendAgainResponseStruct sendAgain;
    CB::ContactsSyncResponseStruct sync;
    CB::GroupOperateResponseStruct group;
    std::list<CB::GroupResponseStruct> groups;
    std::list<CB::GroupAllResponseStruct> allGroups;
    std::list<ContactsStruct> contacts;
    CB::AddContactsToGroupResponseStruct added;
    CB::DeleteContactsFromGroupResponseStruct deleted;
    CB::LazyGroupContactsSyncResponseStruct lazy;
    CB::getContanctsResponseStruct page; // look-up or restore segment
    CB::getServiceListResponseStruct services;
    CB::AddressBookResponseStruct backup;
    std::size_t liveCommands { 0 };
};

class RecordingCallback : public IInviteCallback {
public:
    void sendAgainCallback(const int& c, const std::string& m, const SendAgainResponseStruct& r) override
    {
        record("send_again", c, m).sendAgain = r;
    }
    void contactsSyncCallback(const int& c, const std::string& m, const ContactsSyncResponseStruct& r) override
    {
        record("sync", c, m).sync = r;
    }
    void groupUpdateCallback(const int& c, const std::string& m, const GroupOperateResponseStruct& r) override
    {
        record("group_update", c, m).group = r;
    }
    void groupDeleteCallback(const int& c, const std::string& m, const GroupOperateResponseStruct& r) override
    {
        record("group_del", c, m).group = r;
    }
    void groupListCallback(const int& c, const std::string& m, const std::list<GroupResponseStruct>& r) override
    {
        record("group_list", c, m).groups = r;
    }
    void groupListAllCallback(const int& c, const std::string& m, const std::list<GroupAllResponseStruct>& r) override
    {
        record("group_list_all", c, m).allGroups = r;
    }
    void getContactsByGroupCallback(const int& c, const std::string& m, const std::list<ContactsStruct>& r) override
    {
        record("by_group", c, m).contacts = r;
    }
    void addContactsToGroupCallback(const int& c, const std::string& m,
                                    const AddContactsToGroupResponseStruct& r) override
    {
        record("add", c, m).added = r;
    }
    void deleteContactsFromGroupCallback(const int& c, const std::string& m,
                                         const DeleteContactsFromGroupResponseStruct& r) override
    {
        record("del", c, m).deleted = r;
    }
    void lazyGroupContactsSyncCallback(const int& c, const std::string& m,
                                       const LazyGroupContactsSyncResponseStruct& r) override
    {
        record("lazy", c, m).lazy = r;
    }
    // The product look-up and the address book restore both fill page, so a test has to tell them
    // apart by the operation names "lookup" and "restore". The contacts restore is different
    // again: it delivers a plain list and fills contacts.
    void getZumetContanctsCallback(const int& c, const std::string& m, const getContanctsResponseStruct& r) override
    {
        record("lookup", c, m).page = r;
    }
    void getContanctsCallback(const int& c, const std::string& m, const std::list<ContactsStruct>& r) override
    {
        record("contacts_restore", c, m).contacts = r;
    }
    void getServiceListCallback(const int& c, const std::string& m, const getServiceListResponseStruct& r) override
    {
        record("services", c, m).services = r;
    }
    void addressBookCallback(const int& c, const std::string& m, const AddressBookResponseStruct& r) override
    {
        record("backup", c, m).backup = r;
    }
    void addressBookRestoreCallback(const int& c, const std::string& m, const getContanctsResponseStruct& r) override
    {
        record("restore", c, m).page = r;
    }

    std::vector<Answer> answers;
    // Not owned: the vector must outlive every callback that points to it. Each answer appends
    // this object's label, so callbacks sharing one vector show in which order their answers came
    // in.
    std::vector<std::string>* order { nullptr }; // shared by several callbacks when set
    std::string label;

private:
    // Appends the common part and returns the new entry for the override to add its payload. The
    // reference points into answers and is invalid once another entry makes the vector grow, so
    // the overrides assign through it at once and do not keep it.
    Answer& record(const char* operation, int code, const std::string& msg)
    {
        if (order)
            order->push_back(label);
        Answer& a = answers.emplace_back();
        a.operation = operation;
        a.code = code;
        a.msg = msg;
        // Read while the callback is running, because a count taken after the wait could not tell
        // whether the command was still registered when it reported.
        a.liveCommands = ManagerModule::sharedManagerModule()->commandCount();
        return a;
    }
};

class InviteTest : public testing::Test {
protected:
    static constexpr const char* kToken = "Inv1te-Token_77";

    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
    }

    // Runs before the fixture's members are destroyed, so the manager is reset while the callback
    // and the server still exist. The time-out is reset here too, because answerOfSilentServer
    // leaves early when no answer comes.
    void TearDown() override
    {
        ManagerModule::resetForTesting();
        HttpConnection::setTimeoutForTesting(0);
    }

    static IInvite& module() { return *ManagerModule::sharedManagerModule()->getIInviteInstance(); }

    // The one answer of a one-request step; clears the answers first.
    std::optional<Answer> answerOf(const std::function<void()>& send)
    {
        return commandtest::oneAnswer(callback.answers, send);
    }

    // The one answer of `send` when the server accepts the connection and
    // never answers: the transport's time-out, on the virtual clock.
    std::optional<Answer> answerOfSilentServer(const std::function<void()>& send)
    {
        // Port 0 lets the system pick a free port. Nothing calls accept: the listening socket's
        // backlog completes the connection, and the request is never read. The acceptor has to
        // stay in scope until the answer is in, or the client would see a closed port instead of
        // silence.
        asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                         asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
        platform::UserDefaults::standard().setObjectForKey(
            "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/", "kAddress");
        HttpConnection::setTimeoutForTesting(1);
        callback.answers.clear();
        send();
        // The condition is never true, so this just runs the loop for its 0.05 limit. The request
        // gets under way before the virtual clock moves; a timer set after the jump would not be
        // reached by it.
        test::pumpUntil([] { return false; }, 0.05);
        platform::RunLoop::main().advance(1);
        if (!test::pumpUntil([&] { return !callback.answers.empty(); }))
            return std::nullopt;
        // Moves the clock far past the time-out of 1 and runs the loop again, so that a second
        // answer to the same request would arrive before the count is checked.
        platform::RunLoop::main().advance(60);
        test::pumpUntil([] { return false; }, 0.05);
        // Does not stop the function on failure, so the address and the time-out below are still
        // put back and the test can go on talking to the loopback server.
        EXPECT_EQ(callback.answers.size(), 1u);
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        HttpConnection::setTimeoutForTesting(0);
        return callback.answers.front();
    }

    testserver::HttpServer server;
    RecordingCallback callback;
};

} // namespace invitetest
