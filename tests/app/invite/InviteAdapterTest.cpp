/*
 * Checks what the shared InviteAdapter reports, either by calling its callbacks directly with
 * hand-built structs or by sending requests through it to a loopback HTTP server. Results are read
 * from the notifications gathered by a recorder, from the alert count of a recording application
 * delegate, and from log and console text. Direct callback tests expect the post before the call
 * returns, while request tests pump the run loop until it arrives. The fixture stores the server
 * address and a token before each test, and afterwards resets the singletons, which would
 * otherwise carry state into the next test.
 */
#include "app/invite/InviteAdapter.h"

#include "app/shell/ConsoleBuffer.h"
#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/logic/invite/InviteLoopbackRoutes.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <asio/ip/tcp.hpp>

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;
using CB = IInviteCallback;

// The recorder is built from this list. A notification name left out here would not be watched
// for, and an expectation that nothing was posted would then prove nothing about it.
const char* const kNames[] = {
    InviteAdapter::kSynchronizeContactsNotification, InviteAdapter::kAddGroupNotification,
    InviteAdapter::kDeleteGroupNotification,         InviteAdapter::kGetGroupNotification,
    InviteAdapter::kGetGroupsAndMembersNotification, InviteAdapter::kGetMembersByGroupNotification,
    InviteAdapter::kAddMembersNotification,          InviteAdapter::kDeleteMemberNotification,
    InviteAdapter::kGetZumetNotification,            InviteAdapter::kGetServiceNotification,
    InviteAdapter::kBackupContactsNotification,      InviteAdapter::kRestoreContactsNotification,
};

// The department is the same for every contact and has no counterpart in contactInfo. Because the
// posted dictionaries are compared whole, an adapter that started to pass the department on would
// fail the tests.
ContactsStruct contact(std::string uid, std::string name, std::string number, int notice, int remind, int assist)
{
    ContactsStruct c;
    c.uid = std::move(uid);
    c.display_name = std::move(name);
    c.phone_number = std::move(number);
    c.notice_type = notice;
    c.remind_type = remind;
    c.is_assist = assist;
    c.department = "不发布";
    return c;
}

// The expected posted form of a contact built by contact(). Integers travel as decimal text, so a
// remind type of -1 has to be given here as "-1".
Dictionary contactInfo(const char* id, const char* name, const char* number, const char* notice, const char* remind,
                       const char* assist)
{
    return Dictionary { { "id", id },         { "name", name },         { "number", number },
                        { "noticeType", notice }, { "remindType", remind }, { "isAssist", assist } };
}

// The user info with "errorCode" and "errorMessage" in front of `rest`.
Dictionary withOutcome(const char* code, const char* msg, Dictionary rest)
{
    // Assignment by key would replace an entry that `rest` already holds, so rows leave these two
    // keys out of their own part.
    rest["errorCode"] = code;
    rest["errorMessage"] = msg;
    return rest;
}

// Members are constructed before SetUp runs, so the loopback server already has its base URL when
// the address is stored.
class InviteAdapterTest : public testing::Test {
protected:
    // A distinctive text, so that finding it in any output can only mean that the stored token
    // leaked there.
    static constexpr const char* kToken = "Adapter-Token-5150";

    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        // Alerts reach the test's own delegate from here on, which lets a test count them instead
        // of showing anything.
        ui::Application::shared().setDelegate(delegate);
    }

    void TearDown() override
    {
        ManagerModule::resetForTesting();
        InviteAdapter::resetForTesting();
        // Undoes the short limit that the silent server test sets, so that later tests do not time
        // out early.
        HttpConnection::setTimeoutForTesting(0);
        ui::Application::shared().reset();
    }

    static InviteAdapter& adapter() { return *InviteAdapter::sharedInviteAdapter(); }
    static std::string logText() { return test::logFileText(getDocumentDir()); }

    // Waits until at least `count` posts exist, then pumps a little longer with a condition that
    // never holds. The extra time lets surplus posts arrive, so that a later exact size check can
    // catch them. The count is the total since the last clear, not the number of new posts: a test
    // waiting for a second result passes 2. The return value tells only whether the count was
    // reached.
    bool pumpUntilPosts(std::size_t count)
    {
        const bool reached = test::pumpUntil([&] { return recorder.posts.size() >= count; });
        test::pumpUntil([] { return false; }, 0.05);
        return reached;
    }

    // Declared ahead of the routes because they take a reference to it; members are destroyed in
    // reverse order, so the server also outlives them.
    testserver::HttpServer server;
    invitetest::InviteLoopbackRoutes routes { server };
    // Shared with the application, while the test keeps its own pointer to read and reset the
    // alert count.
    std::shared_ptr<apptest::RecordingAppDelegate> delegate { std::make_shared<apptest::RecordingAppDelegate>() };
    test::PostRecorder recorder { { std::begin(kNames), std::end(kNames) } };
};

// Each row pairs one callback with the name and the complete user info it must post. Comparing
// whole dictionaries catches a missing key, an extra key and a changed spelling alike. Spelling
// matters because it differs between notifications: adding a group posts "groupID", deleting one
// posts "group_id".
TEST_F(InviteAdapterTest, EachCallbackPostsItsNotificationWithEveryKey)
{
    // The second contact has an empty uid, an empty number and a negative remind type, which shows
    // that such values are posted as they are rather than dropped.
    const std::list<ContactsStruct> two { contact("u1", "张伟", "13812345678", 1, 2, 1),
                                          contact("", "李娜", "", 0, -1, 0) };
    const Array twoInfo { contactInfo("u1", "张伟", "13812345678", "1", "2", "1"),
                          contactInfo("", "李娜", "", "0", "-1", "0") };
    // These structs are filled by position, so reordering their fields would shift values into
    // other keys. Here 7 has to come out as groupID "7".
    CB::GroupAllResponseStruct family { 7, "家人", two };
    CB::ServiceStruct drop { "p1", "短信包", "s1", "短信", "dropSms", "30", "2023-01-01", "2099-01-01", "1" };
    const Dictionary dropInfo { { "package_id", "p1" },         { "package_name", "短信包" },
                                { "service_id", "s1" },         { "service_name", "短信" },
                                { "service_alias", "dropSms" }, { "surplus_count", "30" },
                                { "start_use_time", "2023-01-01" }, { "end_use_time", "2099-01-01" },
                                { "use_type", "1" } };

    struct Row {
        const char* name;
        std::function<void(InviteAdapter&)> call;
        Dictionary expected;
    };
    // Rows that need the local structs capture them by reference, which works because every call
    // is made before this test function returns.
    const Row rows[] = {
        { InviteAdapter::kSynchronizeContactsNotification,
          [](InviteAdapter& a) { a.contactsSyncCallback(0, "ok", CB::ContactsSyncResponseStruct { 1, 12 }); },
          withOutcome("0", "ok", { { "resultCode", "1" }, { "syncCount", "12" } }) },
        { InviteAdapter::kAddGroupNotification,
          [](InviteAdapter& a) { a.groupUpdateCallback(0, "ok", CB::GroupOperateResponseStruct { 3, 12, "项目B" }); },
          withOutcome("0", "ok", { { "groupID", "12" }, { "groupName", "项目B" }, { "resultCode", "3" } }) },
        { InviteAdapter::kDeleteGroupNotification,
          [](InviteAdapter& a) { a.groupDeleteCallback(-4, "断开", CB::GroupOperateResponseStruct { 1, 4, "家人" }); },
          withOutcome("-4", "断开", { { "group_id", "4" }, { "group_name", "家人" }, { "result_code", "1" } }) },
        { InviteAdapter::kGetGroupNotification,
          [](InviteAdapter& a) {
              // The second group has an empty id and must still be posted, with "groupID" as an
              // empty string.
              a.groupListCallback(0, "", { CB::GroupResponseStruct { "8", "项目A" }, CB::GroupResponseStruct { "", "x" } });
          },
          withOutcome("0", "",
                      { { "groupData", Array { Dictionary { { "groupID", "8" }, { "groupName", "项目A" } },
                                               Dictionary { { "groupID", "" }, { "groupName", "x" } } } } }) },
        { InviteAdapter::kGetGroupsAndMembersNotification,
          [&](InviteAdapter& a) { a.groupListAllCallback(0, "", { family, CB::GroupAllResponseStruct {} }); },
          withOutcome("0", "",
                      { { "groupData",
                          Array { Dictionary { { "groupID", "7" }, { "groupName", "家人" }, { "membersArray", twoInfo } },
                                  Dictionary { { "groupID", "0" }, { "groupName", "" }, { "membersArray", Array {} } } } } }) },
        { InviteAdapter::kGetMembersByGroupNotification,
          [&](InviteAdapter& a) { a.getContactsByGroupCallback(0, "", two); },
          withOutcome("0", "", { { "zumetData", twoInfo } }) },
        { InviteAdapter::kAddMembersNotification,
          [](InviteAdapter& a) {
              // Two outcomes sit side by side: errorCode comes from the first argument,
              // result_code from the struct. Both are posted, each under its own key.
              a.addContactsToGroupCallback(0, "", CB::AddContactsToGroupResponseStruct { 0, "已添加", 2 });
          },
          withOutcome("0", "", { { "result_code", "0" }, { "code_description", "已添加" }, { "membersCount", "2" } }) },
        { InviteAdapter::kDeleteMemberNotification,
          [](InviteAdapter& a) {
              // errorCode stays "0" while result_code is "6", so a refusal inside the answer does
              // not turn the request itself into a failed one.
              a.deleteContactsFromGroupCallback(0, "", CB::DeleteContactsFromGroupResponseStruct { 6, "参数错误", 1 });
          },
          withOutcome("0", "", { { "result_code", "6" }, { "code_description", "参数错误" }, { "deleteCount", "1" } }) },
        { InviteAdapter::kGetZumetNotification,
          [&](InviteAdapter& a) { a.getZumetContanctsCallback(0, "", CB::getContanctsResponseStruct { 0, "", 45, two, 0 }); },
          withOutcome("0", "", { { "AssistantTotal", "45" }, { "zumetData", twoInfo } }) },
        { InviteAdapter::kGetServiceNotification,
          [&](InviteAdapter& a) { a.getServiceListCallback(0, "", CB::getServiceListResponseStruct { 0, "ok", { drop } }); },
          withOutcome("0", "", { { "result_code", "0" }, { "descrip", "ok" }, { "zumetData", Array { dropInfo } } }) },
        { InviteAdapter::kBackupContactsNotification,
          [](InviteAdapter& a) {
              // A result code of 5 is still posted as an ordinary result. Only the code 2 is
              // treated differently for a backup, which a separate test covers.
              a.addressBookCallback(0, "", CB::AddressBookResponseStruct { 5, "已存在", "2023-11-14", 3 });
          },
          withOutcome("0", "",
                      { { "result_code", "5" }, { "code_description", "已存在" }, { "segmentIndex", "3" },
                        { "date", "2023-11-14" } }) },
        { InviteAdapter::kRestoreContactsNotification,
          [&](InviteAdapter& a) { a.addressBookRestoreCallback(0, "", CB::getContanctsResponseStruct { 0, "ok", 45, two, 2 }); },
          withOutcome("0", "",
                      { { "result_code", "0" }, { "segmentIndex", "2" }, { "descrip", "ok" }, { "total", "45" },
                        { "zumetData", Array { Dictionary { { "name", "张伟" }, { "phone_number", "13812345678" } },
                                               Dictionary { { "name", "李娜" }, { "phone_number", "" } } } } }) },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Without this the size check below would also count the posts of earlier rows.
        recorder.posts.clear();
        row.call(adapter());
        // Must be an assertion that ends the test, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(recorder.posts.size(), 1u); // synchronously, inside the callback
        EXPECT_EQ(recorder.posts.front().name, row.name);
        EXPECT_EQ(recorder.posts.front().userInfo, row.expected);
    }
    // Covers all rows together: none of them, including backup with code 5 and restore with code
    // 0, may raise an alert.
    EXPECT_EQ(delegate->alerts, 0);
}

// An observer that loops over the list must find an array under its key even when there is nothing
// to list. A key that is absent or holds another type would fail here. The row with error -1 shows
// that the rule also holds for a failed request.
TEST_F(InviteAdapterTest, EmptyListsPostEmptyArrays)
{
    struct Row {
        const char* name;
        std::function<void(InviteAdapter&)> call;
        const char* key;
    };
    const Row rows[] = {
        { InviteAdapter::kGetGroupNotification, [](InviteAdapter& a) { a.groupListCallback(0, "", {}); }, "groupData" },
        { InviteAdapter::kGetGroupsAndMembersNotification, [](InviteAdapter& a) { a.groupListAllCallback(0, "", {}); },
          "groupData" },
        { InviteAdapter::kGetMembersByGroupNotification,
          [](InviteAdapter& a) { a.getContactsByGroupCallback(-1, "数据错误,请重试", {}); }, "zumetData" },
        { InviteAdapter::kGetZumetNotification,
          [](InviteAdapter& a) { a.getZumetContanctsCallback(0, "", CB::getContanctsResponseStruct {}); }, "zumetData" },
        { InviteAdapter::kGetServiceNotification,
          [](InviteAdapter& a) { a.getServiceListCallback(0, "", CB::getServiceListResponseStruct {}); }, "zumetData" },
        { InviteAdapter::kRestoreContactsNotification,
          [](InviteAdapter& a) { a.addressBookRestoreCallback(0, "", CB::getContanctsResponseStruct {}); },
          "zumetData" },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.posts.clear();
        row.call(adapter());
        ASSERT_EQ(recorder.posts.size(), 1u);
        // Refers into the recorder's storage, so it is valid only until the next row clears the
        // posts.
        const Dictionary& info = recorder.posts.front().userInfo;
        // The key is checked before at() reads it, and the type before array() does, so a wrong
        // post ends in a readable failure.
        ASSERT_TRUE(info.count(row.key));
        ASSERT_TRUE(info.at(row.key).isArray());
        EXPECT_TRUE(info.at(row.key).array().empty());
    }
}

// For backup and restore, a result code of 2 inside the answer raises one alert and posts nothing.
// The same 2 from a group update or the service list is posted like any other code. The last three
// rows are callbacks that neither post nor alert, whatever they are given.
TEST_F(InviteAdapterTest, ResultCodeTwoIsAnExpiredSignInOnlyForBackupAndRestore)
{
    struct Row {
        const char* name;
        std::function<void(InviteAdapter&)> call;
        int alerts;
        const char* posted; // null: nothing posted
    };
    const Row rows[] = {
        { "backup", [](InviteAdapter& a) { a.addressBookCallback(0, "", CB::AddressBookResponseStruct { 2, "", "", 1 }); },
          1, nullptr },
        { "restore",
          [](InviteAdapter& a) { a.addressBookRestoreCallback(0, "", CB::getContanctsResponseStruct { 2, "", 3, {}, 1 }); },
          1, nullptr },
        { "group update",
          [](InviteAdapter& a) { a.groupUpdateCallback(0, "", CB::GroupOperateResponseStruct { 2, 0, "" }); }, 0,
          InviteAdapter::kAddGroupNotification },
        { "service list",
          [](InviteAdapter& a) { a.getServiceListCallback(0, "", CB::getServiceListResponseStruct { 2, "", {} }); }, 0,
          InviteAdapter::kGetServiceNotification },
        // A server code of 2 with a fresh record is an ordinary failure.
        { "backup refused with code 2",
          [](InviteAdapter& a) { a.addressBookCallback(2, "登录已过期", CB::AddressBookResponseStruct { 0, "", "", 1 }); },
          0, InviteAdapter::kBackupContactsNotification },
        { "nothing for the resend", [](InviteAdapter& a) { a.sendAgainCallback(0, "", CB::SendAgainResponseStruct { 2, "x" }); },
          0, nullptr },
        { "nothing for the lazy sync",
          [](InviteAdapter& a) { a.lazyGroupContactsSyncCallback(0, "", CB::LazyGroupContactsSyncResponseStruct { 2, "", "3" }); },
          0, nullptr },
        { "nothing for the contacts restore",
          [](InviteAdapter& a) { a.getContanctsCallback(0, "", { contact("1", "a", "1", 0, 0, 0) }); }, 0, nullptr },
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        recorder.posts.clear();
        // The expected number is per row, so the count from the backup and restore rows must not
        // carry over.
        delegate->alerts = 0;
        row.call(adapter());
        EXPECT_EQ(delegate->alerts, row.alerts);
        if (!row.posted) {
            EXPECT_TRUE(recorder.posts.empty());
            continue;
        }
        ASSERT_EQ(recorder.posts.size(), 1u);
        EXPECT_EQ(recorder.posts.front().name, row.posted);
    }
    // The table checks only the name of the post. This repeat checks that observers receive the
    // code itself, as the text "2".
    recorder.posts.clear();
    adapter().groupUpdateCallback(0, "", CB::GroupOperateResponseStruct { 2, 0, "" });
    ASSERT_EQ(recorder.posts.size(), 1u);
    EXPECT_EQ(recorder.posts.front().userInfo.at("resultCode"), Value("2"));
}

// The first restore takes the path that posts, the second has result code 2 and takes the path
// that alerts instead. Both must write a LEAVE line, so an early return that skipped the exit
// trace would give two ENTER and one LEAVE.
TEST_F(InviteAdapterTest, ARestoreIsTracedOnEntryAndExit)
{
    adapter().addressBookRestoreCallback(0, "", CB::getContanctsResponseStruct {});
    adapter().addressBookRestoreCallback(0, "", CB::getContanctsResponseStruct { 2, "", 0, {}, 1 });
    const std::string log = logText();
    std::size_t enters = 0, leaves = 0;
    // Each search starts one character after the last match, so every occurrence is counted once
    // and the loop ends at npos.
    for (std::size_t at = log.find("ENTER"); at != std::string::npos; at = log.find("ENTER", at + 1))
        ++enters;
    for (std::size_t at = log.find("LEAVE"); at != std::string::npos; at = log.find("LEAVE", at + 1))
        ++leaves;
    EXPECT_EQ(enters, 2u) << log;
    EXPECT_EQ(leaves, 2u) << log;
}

// The contacts tab's paging: the next page from the "id" of the last
// contact, while fewer than "AssistantTotal" are collected.
TEST_F(InviteAdapterTest, TheContactsTabCollectsEveryProductUserPageByPage)
{
    // With 45 users and pages of 20 the ids run from 1001 to 1045. Asking from 0 gives 1001 to
    // 1020, from 1020 gives 1021 to 1040, and from 1040 gives the last five. That brings the total
    // to 45 and stops the paging after three requests.
    routes.setUsers(45);
    std::vector<std::string> collected;
    std::vector<std::string> totals;
    bool done = false;
    // The address of the local vector serves as the observer's identity, and removeObserver is
    // given the same address later.
    platform::NotificationCenter::defaultCenter().addObserver(
        &collected, InviteAdapter::kGetZumetNotification, [&](const platform::Notification& n) {
            totals.push_back(n.userInfo.at("AssistantTotal").string());
            for (const Value& c : n.userInfo.at("zumetData").array())
                collected.push_back(c["id"].string());
            const long total = std::strtol(totals.back().c_str(), nullptr, 10);
            // An empty page also ends the paging. Otherwise a total larger than the list could
            // ever supply would make the observer ask for the same page for ever.
            if (static_cast<long>(collected.size()) >= total || n.userInfo.at("zumetData").array().empty()) {
                done = true;
                return;
            }
            // The next request is sent from within the handling of the previous answer. The vector
            // cannot be empty here, since an empty page has already returned above.
            adapter().getZumetContancts({ std::atoi(collected.back().c_str()), 20 });
        });
    adapter().getZumetContancts({ 0, 20 });
    ASSERT_TRUE(test::pumpUntil([&] { return done; }));
    // The observer captures locals by reference, so it has to be gone before they are destroyed at
    // the end of the test.
    platform::NotificationCenter::defaultCenter().removeObserver(&collected);

    EXPECT_EQ(collected.size(), 45u);
    EXPECT_EQ(totals, (std::vector<std::string> { "45", "45", "45" }));
    std::vector<std::string> sinceIds;
    // Requests to other paths are ignored. A missing since_id shows up as "?" in the comparison
    // instead of being skipped unnoticed.
    for (const testserver::Request& r : server.requests())
        if (r.path == "/contacts/get_zumet_contancts.json")
            sinceIds.push_back(r.queryValue("since_id").value_or("?"));
    EXPECT_EQ(sinceIds, (std::vector<std::string> { "0", "1020", "1040" }));
    EXPECT_EQ(collected.front(), "1001");
    EXPECT_EQ(collected.back(), "1045");
}

// The request is accepted but never answered, and the timeout must still produce a complete
// notification.
TEST_F(InviteAdapterTest, ASilentServerOnTheServiceListPostsTheTimeOut)
{
    // The acceptor listens on a port picked by the system, and nothing ever calls accept or
    // replies. The connection can be made, but no response follows.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
    // Replaces the loopback server's address from SetUp, and must happen before the request is
    // sent.
    platform::UserDefaults::standard().setObjectForKey(
        "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/", "kAddress");
    // Set ahead of the request, so that the request is made under the short limit.
    HttpConnection::setTimeoutForTesting(1);
    adapter().getServiceList();
    // Gives the request time to get under way before the clock is moved, so that there is a
    // pending timeout to expire.
    test::pumpUntil([] { return false; }, 0.05);
    // Moves the run loop's time on by the whole limit instead of waiting for it.
    platform::RunLoop::main().advance(1);
    ASSERT_TRUE(pumpUntilPosts(1));
    ASSERT_EQ(recorder.posts.size(), 1u);
    const platform::Notification& n = recorder.posts.front();
    EXPECT_EQ(n.name, InviteAdapter::kGetServiceNotification);
    // With no answer to read, result_code is "-1", the description is empty and the list is an
    // empty array, so observers find the same keys as after a success.
    EXPECT_EQ(n.userInfo,
              withOutcome("-3", "服务器响应超时", { { "result_code", "-1" }, { "descrip", "" }, { "zumetData", Array {} } }));
}

// Runs a real backup and restore with the stored token in place, then searches everything that was
// printed or logged for it.
TEST_F(InviteAdapterTest, BackupAndRestoreThroughTheAdapterLeaveTheTokenOutOfLogsAndConsole)
{
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    IInvite::AddressBookRequestStruct backup;
    backup.book_uuid = "B-1";
    backup.sync_id = "1";
    backup.contacts = { contact("", "王芳", "13700002222", 0, 0, 0) };
    adapter().addressBook(backup);
    // The result is kept in a variable rather than asserted at once. An assertion that left the
    // test here would leave the output capture running.
    const bool backedUp = pumpUntilPosts(1);
    // Sent only after the backup's post has arrived, since the restore is expected to return the
    // contact just backed up.
    adapter().addressBookRestor({ 1 });
    const bool restored = pumpUntilPosts(2);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(backedUp && restored);
    ASSERT_EQ(recorder.posts.size(), 2u);
    EXPECT_EQ(recorder.posts[0].name, InviteAdapter::kBackupContactsNotification);
    EXPECT_EQ(recorder.posts[0].userInfo.at("segmentIndex"), Value("1"));
    EXPECT_EQ(recorder.posts[0].userInfo.at("date"), Value(invitetest::InviteLoopbackRoutes::kBackupDate));
    EXPECT_EQ(recorder.posts[1].name, InviteAdapter::kRestoreContactsNotification);
    // One contact went up, so the restore must report a total of "1" and give back the same name
    // and number.
    EXPECT_EQ(recorder.posts[1].userInfo.at("total"), Value("1"));
    EXPECT_EQ(recorder.posts[1].userInfo.at("zumetData"),
              Value(Array { Dictionary { { "name", "王芳" }, { "phone_number", "13700002222" } } }));
    // Checks four separate outputs: both standard streams, the log file and the in-app console
    // buffer.
    for (const std::string& output : { out, err, logText(), ConsoleBuffer::shareSingleton().text() })
        EXPECT_EQ(output.find(kToken), std::string::npos) << output;
}

} // namespace
