/*
 * Builds the state that code working with pushed messages reads: user settings, a token, an open
 * database and a server reply. That state lives in process-wide stores, so it is filled before
 * each test, and the observer, adapter, module manager and database are reset after it. Tests make
 * messages with the builders, and the adapter's receipt notification raises `answered`.
 * `receiptIds` waits on that counter before it reads the server's request log.
 */
#pragma once
// A signed-in user with the message tables on a real main database, the
// local time pinned, and a loopback server that answers read receipts, so
// that items built from pushed content send their receipts to it.

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/PictureCheck.h"
#include "app/shell/SqlDabase.h"
#include "logic/command/ManagerModule.h"
#include "logic/push/Messager.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace conversation_test {

inline constexpr const char* kReceiptPath = "/im/sure_read.json";
inline constexpr const char* kOwnNumber = "13800000001";
// The virtual start date in the pinned zone (UTC+8).
inline constexpr const char* kVirtualNow = "2023-11-15 06:13:20";

class ConversationTest : public testing::Test {
protected:
    // A failed ASSERT here ends this method and gtest then skips the test body, but `TearDown`
    // still runs.
    void SetUp() override
    {
        picturecheck::forgetFetches();
        picturecheck::forgetPictures();
        auto& defaults = platform::UserDefaults::standard();
        // The server is a member, so it is already constructed when its address is written for the
        // code under test to find.
        defaults.setObjectForKey(server.baseUrl(), "kAddress");
        defaults.setObjectForKey("u1", "kUserID");
        defaults.setObjectForKey(kOwnNumber, "kPhoneNo");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok-1"));
        server.route("*", kReceiptPath, testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":""}})"));
        platform::NotificationCenter::defaultCenter().addObserver(
            this, AssistantAdapter::kImSureReadNotification, [this](const platform::Notification&) { ++answered; });
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        // Needs the database opened by `initData` just before.
        SessionDataHandle::createSessionTable();
    }

    void TearDown() override
    {
        // The observer captures `this`, so it has to go before gtest destroys the fixture.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        AssistantAdapter::resetForTesting();
        ManagerModule::resetForTesting();
        SqlDabase::Destroy();
    }

    // Waits for `count` receipts to be answered and answers the ids the
    // server was sent, sorted (requests may overtake each other).
    std::vector<std::string> receiptIds(std::size_t count)
    {
        // `answered` counts over the whole test, so `count` is cumulative: after two receipts,
        // waiting for one more means passing 3. On a timeout the failure is recorded and the ids
        // seen so far are still returned.
        EXPECT_TRUE(test::pumpUntil([&] { return answered >= count; }));
        std::vector<std::string> ids;
        for (const auto& request : server.requests())
            if (request.path == kReceiptPath)
                ids.push_back(request.queryValue("msg_id").value_or("<none>"));
        // Text order, so "10" comes before "9"; `sorted` puts expected ids in the same order.
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static std::vector<std::string> sorted(std::vector<std::string> ids)
    {
        std::sort(ids.begin(), ids.end());
        return ids;
    }

    static std::shared_ptr<AssistantEntity> assistant(const std::string& ua_id)
    {
        IAssistantCallback::AssistantResponseStruct record;
        record.ua_id = ua_id;
        record.name = "助理" + ua_id;
        return AssistantEntity::initWithAssistantResponseStruct(record);
    }

    // Messages built with the default `clientMessId` all share "srv-c1"; pass another where they
    // must differ.
    static Messager pushed10(const std::string& msgId, const std::string& text, const std::string& ua_id = "7",
                             const std::string& clientMessId = "srv-c1")
    {
        auto content = std::make_shared<MessagerContent10>();
        content->message = text;
        content->ua_id = ua_id;
        content->client_mess_id = clientMessId;
        Messager message;
        message.msg_type = 10;
        message.msg_id = msgId;
        message.msg_content = content;
        return message;
    }

    // `msg_type` has to agree with the content class, here 80 with `MessagerContent80`.
    static Messager pushed80(const std::string& msgId, int code, const std::string& content,
                             const std::string& extra = {}, const std::string& ua_id = "7")
    {
        auto body = std::make_shared<MessagerContent80>();
        body->act_code = code;
        body->act_content = content;
        body->act_extra = extra;
        body->ua_id = ua_id;
        Messager message;
        message.msg_type = 80;
        message.msg_id = msgId;
        message.msg_content = body;
        return message;
    }

    test::PinnedTimeZone zone;
    testserver::HttpServer server;
    std::size_t answered { 0 };
};

} // namespace conversation_test
