/*
 * Checks that each module call becomes one command, which the manager lists until its answer has
 * been delivered, and that it sends one HTTP request to the expected path. Requests go to the
 * fixture's loopback server, and replies come in while the main run loop is pumped. The recording
 * callback notes how many commands are listed as it runs, so the tests can see a command's
 * lifetime from inside its answer. The record test at the end needs no server and looks at the
 * plain data types alone.
 */
#include "tests/logic/shortcutremind/ShortcutRemindTestSupport.h"

#include "logic/shortcutremind/ShortcutRemindModule.h"

#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

namespace remindtest {
namespace {

using testserver::Response;

class ShortcutRemindModuleTest : public ShortcutCommandTest {};

TEST_F(ShortcutRemindModuleTest, EachOperationListsOneCommandOfItsOwnPath)
{
    struct Case {
        const char* name;
        std::function<ICommand*()> send;
        const char* path;
        const char* operation; // the callback that answers
    };
    // The set row expects the path and the callback of a read, because shortcutSet sends a read
    // request for its id.
    const Case cases[] = {
        { "add", [&] { return add(); }, kAddPath, "add" },
        { "delete", [&] { return remove("9"); }, kDeletePath, "delete" },
        { "read", [&] { return read("9"); }, kReadPath, "read" },
        { "set", [&] { return module().shortcutSet(&callback, { "9" }); }, kReadPath, "read" },
        { "accept", [&] { return accept("9", 1); }, kAcceptPath, "accept" },
        { "restore", [&] { return restore(0, 20); }, kRestorePath, "restore" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, requests from earlier rows would count towards the single request expected
        // below.
        server.clearRecords();
        ICommand* key = nullptr;
        // The checks in the lambda run right after sending and before answerOf pumps the run loop,
        // so the command must still be listed there.
        const auto a = answerOf([&] {
            key = c.send();
            EXPECT_NE(key, nullptr);
            EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(key));
            EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 1u);
        });
        ASSERT_TRUE(a);
        EXPECT_EQ(a->operation, c.operation);
        EXPECT_EQ(a->liveCommands, 1u); // still listed while it answers
        // After the answer the pointer is good only as a lookup key; it must not be dereferenced.
        EXPECT_FALSE(ManagerModule::sharedManagerModule()->findCommand(key));
        ASSERT_EQ(server.requestCount(), 1u);
        EXPECT_EQ(server.lastRequest()->path, c.path);
    }
}

TEST_F(ShortcutRemindModuleTest, SetSendsTheReadOfItsIdAndAnswersAsARead)
{
    // Gives this path a body that holds a shortcut, in place of the fixture's general success, so
    // that there is an id to find in the answer.
    server.route("GET", kReadPath, Response::json(R"({"code":0,"zumet":{"result":{"shortcut":{"shortcut_id":"12"}}}})"));
    const auto a = answerOf([&] { module().shortcutSet(&callback, { "12" }); });
    ASSERT_TRUE(a);
    EXPECT_EQ(a->operation, "read");
    EXPECT_EQ(a->read.shortcut_id, "12");
    const auto request = server.lastRequestTo(kReadPath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("shortcut_id"), "12");
}

TEST_F(ShortcutRemindModuleTest, DeleteAndReadOfOneRecordAreTwoCommandsEachAnsweredOnce)
{
    // Both requests use the same id, so they differ only in their operation and neither may
    // replace the other.
    const IShortcutRemind::ShortcutRequestStruct record { "33" };
    ICommand* deleting = module().shortcutDelete(&callback, record);
    ICommand* reading = module().shortcutRead(&callback, record);
    ASSERT_NE(deleting, reading);
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    // The condition never holds, so this just runs the loop for 0.1 s more. A repeated answer
    // would show up as a third entry.
    test::pumpUntil([] { return false; }, 0.1);
    ASSERT_EQ(callback.answers.size(), 2u);
    // The two replies may arrive in either order, so the names are sorted before they are
    // compared.
    std::vector<std::string> operations { callback.answers[0].operation, callback.answers[1].operation };
    std::sort(operations.begin(), operations.end());
    EXPECT_EQ(operations, (std::vector<std::string> { "delete", "read" }));
    EXPECT_EQ(server.hits("GET", kDeletePath), 1);
    EXPECT_EQ(server.hits("GET", kReadPath), 1);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ShortcutRemindModuleTest, ACallbackThatStartsARequestLeavesBothAnsweredOnce)
{
    ICommand* second = nullptr;
    // Runs inside the read's callback, so the add is sent while the read is still being answered.
    // The hook is used up by that call, and the add's own answer starts nothing more.
    callback.onNextAnswer = [&] { second = add(); };
    ICommand* first = read("5");
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    test::pumpUntil([] { return false; }, 0.1);
    ASSERT_EQ(callback.answers.size(), 2u);
    EXPECT_EQ(callback.answers[0].operation, "read");
    EXPECT_EQ(callback.answers[1].operation, "add");
    // The read is still listed while its callback sends the add, so both commands exist at once
    // and cannot share an address.
    EXPECT_NE(first, second);
    // The one listed command is the add itself; the read must have left the list by then.
    EXPECT_EQ(callback.answers[1].liveCommands, 1u);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST(ShortcutRemindRecordsTest, RecordsCopyEveryFieldAndStartEmpty)
{
    // The person is copied by construction and the group below by assignment, so both kinds of
    // copy are covered.
    const RemindContactsStruct person { "1", "李四", "13900139000", "销售部", "经理" };
    RemindContactsStruct copy = person;
    EXPECT_EQ(copy.id, "1");
    EXPECT_EQ(copy.name, "李四");
    EXPECT_EQ(copy.main_phone, "13900139000");
    EXPECT_EQ(copy.department, "销售部");
    EXPECT_EQ(copy.station, "经理");
    const RemindDepartmentStruct group { "d-7", "研发部" };
    RemindDepartmentStruct groupCopy;
    groupCopy = group;
    EXPECT_EQ(groupCopy.group_uuid, "d-7");
    EXPECT_EQ(groupCopy.group_name, "研发部");

    IShortcutRemind::ShortcutAddRequestStruct request;
    EXPECT_EQ(request.repeat_count, 0);
    EXPECT_TRUE(request.contacts.empty() && request.departments.empty());
    request.contacts.push_back(person);
    request.departments.push_back(group);
    const IShortcutRemind::ShortcutAddRequestStruct requestCopy = request;
    request.contacts.front().name = "changed";
    EXPECT_EQ(requestCopy.contacts.front().name, "李四"); // lists copy their elements
    EXPECT_EQ(requestCopy.departments.size(), 1u);

    const IShortcutRemindCallback::ShortcutReadResponseStruct reminder;
    EXPECT_EQ(reminder.remind_status, 0);
    EXPECT_EQ(reminder.result_code, -1); // no success until an answer says so
    EXPECT_TRUE(reminder.contacts.empty());
    // Checked at compile time: deleting an implementation through its interface pointer needs a
    // virtual destructor.
    static_assert(std::has_virtual_destructor_v<IShortcutRemind>);
    static_assert(std::has_virtual_destructor_v<IShortcutRemindCallback>);
}

} // namespace
} // namespace remindtest
