/*
 * Exercises the conversation store in three areas: filing pushed messages under an assistant,
 * sending the user's own items, and downloading received pictures. Pushed messages go in through
 * the handle calls, and the tests read the result from the session table, the posted notifications
 * and the receipts. Sent items are stored first and then passed to sendRecord(), after which the
 * server's answer decides the row's succese value. Pictures pass through one download queue that
 * the tests pump until it is empty. Much of the work finishes on the run loop, so negative checks
 * come after settle().
 */
#include "tests/app/assistant/CacheFixture.h"

#include "app/assistant/AssistantContactItem.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/shell/GlobalDB.h"
#include "logic/command/HttpConnection.h"
#include "platform/core/RunLoop.h"
#include "platform/graphics/Image.h"
#include "platform/device/AudioRecorder.h"
#include "tests/server/Codec.h"

#include <asio.hpp>

#include <filesystem>

namespace conversation_test {
namespace {

using Store = AssistantGetSessionData;
using Item = AssistantSessionItem;

// Wraps a copy of the message the way the store's handlers expect it, so the caller may change or
// drop its own message afterwards.
platform::Dictionary pushed(const Messager& message)
{
    return { { "kMessageContent", platform::Value(std::make_shared<Messager>(message)) } };
}

class SessionStoreTest : public CacheTest {
protected:
    std::shared_ptr<Store> store() { return Store::shareAssistantGetSessionData(); }

    // Stores the assistants (`chief` as status 2, the others 1) and loads the list.
    void assistants(const std::vector<std::string>& ids, const std::string& chief)
    {
        // With an empty chief no id matches, so each record gets status 1 and the list starts
        // without a chief.
        for (const std::string& id : ids) {
            IAssistantCallback::AssistantResponseStruct record;
            record.ua_id = id;
            record.name = "助理" + id;
            record.status = id == chief ? "2" : "1";
            AssaistantDataHandle::insertWithItem(*AssistantEntity::initWithAssistantResponseStruct(record));
        }
        // The records go into the table first; the reload then brings them into the list in
        // memory.
        AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray();
    }

    // (ua_id, text) of every stored message, in stored order.
    static std::vector<std::pair<std::string, std::string>> messages()
    {
        // The query's first column becomes the row key that sets the order, so id has to stay
        // first. Values 1 and 2 are then ua_id and the text.
        std::vector<std::pair<std::string, std::string>> rows;
        for (const auto& row : AssaistantDataHandle::rowsByFirstValue(
                 GlobalDB::shareDB().Query("SELECT id, ua_id, tmessage FROM \"Session_u1\"")))
            rows.emplace_back(row.at(1), row.at(2));
        return rows;
    }

    // Gives 1 for a message that counts as sent and 0 for one marked failed. Without exactly one
    // matching row it gives -1, so a missing or doubled message can pass for neither.
    static int succeseOf(const std::string& clientId)
    {
        const auto rows = GlobalDB::shareDB().Query("SELECT succese FROM \"Session_u1\" WHERE client_mess_id = ?",
                                                    { clientId });
        return rows.size() == 1 ? std::stoi(rows.begin()->second.at(0)) : -1;
    }

    // A text item of the user, stored as the conversation screen stores it.
    std::shared_ptr<Item> storedText(const std::string& text, const Item::ContactDicts& contacts = {})
    {
        // The row is written before the item is returned, so it is already there when a send's
        // answer comes to mark it.
        auto item = Item::initTextSendItem(text, contacts, *assistant("7"));
        SessionDataHandle::insertWithID(*item);
        return item;
    }

    static platform::Dictionary contact(const std::string& name, const std::string& number)
    {
        return { { "user_name", name }, { "phone_number", number }, { "notification_method", "2" },
                 { "is_assistant", "1" } };
    }

    // Counts requests to the path whatever their method, so a request sent with the wrong one
    // would be noticed too.
    int hits(const std::string& path) const { return server.hits("*", path); }
};

TEST_F(SessionStoreTest, APushedMessageIsFiledUnderItsAssistantOrTheChief)
{
    assistants({ "5", "12" }, "12");
    test::PostRecorder posts({ Store::kHandled10Notification });
    struct Case {
        std::string pushedFor;
        std::string filedUnder;
    };
    // Assistant 5 is known and keeps its message, 77 is unknown and falls to the chief, 12, and
    // the last message is for the chief itself.
    const Case cases[] = { { "5", "5" }, { "77", "12" }, { "12", "12" } };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pushedFor);
        const std::string id = "m-" + c.pushedFor;
        EXPECT_TRUE(store()->handleMESSAGE_10(pushed(pushed10(id, "你好" + c.pushedFor, c.pushedFor))));
        ++count;
        // There is no pumping in between: the message must be stored and announced by the time
        // handleMESSAGE_10() returns.
        ASSERT_EQ(posts.posts.size(), count);
        const auto item = posts.posts.back().userInfo.at("dataDetail").objectAs<Item>();
        ASSERT_TRUE(item);
        EXPECT_EQ(std::to_string(item->ua_id()), c.filedUnder);
        EXPECT_EQ(messages().back(), (std::pair<std::string, std::string> { c.filedUnder, "你好" + c.pushedFor }));
        // The assistant list opens this conversation directly.
        EXPECT_EQ(platform::UserDefaults::standard().stringForKey(c.filedUnder), c.filedUnder);
    }
    // Each stored message is acknowledged by its item and by the store.
    EXPECT_EQ(receiptIds(6), sorted({ "m-12", "m-12", "m-5", "m-5", "m-77", "m-77" }));
}

TEST_F(SessionStoreTest, WithoutAssistantsAMessageKeepsItsOwnAssistant)
{
    // No assistant has been loaded, so there is no chief to fall back on and the unknown id 42
    // stays as it came.
    store()->handleMESSAGE_10(pushed(pushed10("m1", "hi", "42")));
    EXPECT_EQ(messages(), (std::vector<std::pair<std::string, std::string>> { { "42", "hi" } }));
}

TEST_F(SessionStoreTest, ANoticeWithoutAChiefMakesTheFirstAssistantChief)
{
    assistants({ "3", "9" }, "");
    // The notice is for 77, which is not in the list, and neither 3 nor 9 is chief, so the first
    // of them has to take it.
    store()->handleMESSAGE_80(pushed(pushed80("n1", 1005, "会议改到三点", "", "77")));
    EXPECT_EQ(messages().size(), 1u);
    EXPECT_EQ(messages()[0].first, "3");
    // Assistant 3 has been raised to status 2 in the list while 9 keeps 1, so exactly one chief
    // results.
    const auto rows = AssistantGetAssistantData::shareAssistantGetSessionData()->m_dataSourceArray();
    EXPECT_EQ((*rows)[0]["dataDetail"].objectAs<AssistantEntity>()->status(), 2);
    EXPECT_EQ((*rows)[1]["dataDetail"].objectAs<AssistantEntity>()->status(), 1);
    // Only in memory: the table still names no chief.
    EXPECT_TRUE(AssaistantDataHandle::getDefualtAssaistant().empty());
    EXPECT_EQ(receiptIds(2), sorted({ "n1", "n1" }));
}

TEST_F(SessionStoreTest, SomeActionCodesBecomeMessagesAndAllReachTheTeamIntakeFirst)
{
    assistants({ "7" }, "7");
    struct Case {
        int code;
        bool message;
    };
    // The rejected codes 1006 and 1101 lie directly beside accepted ones, so a test for a range
    // instead of single codes would fail.
    const Case cases[] = { { 1005, true }, { 1007, true }, { 1100, true },
                           { 1006, false }, { 1011, false }, { 1101, false } };
    test::PostRecorder posts({ Store::kHandled80Notification });
    std::string teamLog;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        const std::size_t before = messages().size();
        // Exactly one capture has to be open when the handler returns. For an announced message
        // the observer ends this one, keeps its text and starts another; for the rest the observer
        // never runs, and this capture holds the whole output.
        testing::internal::CaptureStdout();
        bool teamFirst = false;
        // The callback refers to this round's locals, so it has to be removed before the round
        // ends.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, Store::kHandled80Notification, [&](const platform::Notification&) {
                // The team intake has already logged the code when the message is announced.
                teamLog = testing::internal::GetCapturedStdout();
                teamFirst = teamLog.find("Code = " + std::to_string(c.code)) != std::string::npos;
                testing::internal::CaptureStdout();
            });
        store()->handleMESSAGE_80(pushed(pushed80("", c.code, "通知" + std::to_string(c.code))));
        platform::NotificationCenter::defaultCenter().removeObserver(this, Store::kHandled80Notification);
        const std::string rest = testing::internal::GetCapturedStdout();
        EXPECT_EQ(messages().size(), before + (c.message ? 1 : 0));
        // For a message the order counts, so the log text taken at the announcement is checked.
        // Otherwise there is no announcement, and it is enough that the code was logged at all.
        if (c.message) {
            EXPECT_TRUE(teamFirst);
        } else {
            EXPECT_NE(rest.find("Code = " + std::to_string(c.code)), std::string::npos);
        }
    }
    EXPECT_EQ(posts.posts.size(), 3u);
    // A push without a notice's content reaches only the team intake.
    Messager bare = pushed80("x", 1005, "");
    // The message still names action 80's kind of push but carries the content type of a plain
    // message, so no notice can be read from it and the count stays at 3.
    bare.msg_content = std::make_shared<MessagerContent10>();
    store()->handleMESSAGE_80(pushed(bare));
    EXPECT_EQ(messages().size(), 3u);
}

TEST_F(SessionStoreTest, TextAndGiftItemsAreSentAndPicturesAreNot)
{
    server.route("POST", "/message/textsend.json",
                 testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":""}})"));
    server.route("GET", "/gift/use.json",
                 testserver::Response::json(R"({"code":0,"msg":"","gift":{"result_code":0,"desc":""}})"));
    // One recorder listens for both kinds of answer, so its size goes to 1 after the text and to 2
    // after the gift.
    test::PostRecorder answers({ AssistantAdapter::kSendMessageNotification, AssistantAdapter::kGiftUseNotification });

    const auto text = storedText("明早九点开会", { contact("张三", "13900000001"), contact("李四", "13900000002") });
    store()->sendRecord(text);
    ASSERT_TRUE(test::pumpUntil([&] { return answers.posts.size() == 1; }));
    ASSERT_EQ(hits("/message/textsend.json"), 1);
    const auto sent = server.lastRequestTo("/message/textsend.json");
    EXPECT_EQ(sent->formValue("tmessage"), "明早九点开会");
    EXPECT_EQ(sent->formValue("client_mess_id"), text->client_mess_id());
    EXPECT_EQ(sent->formValue("ua_id"), "7");
    // The two contacts must appear in the order in which they were given; the exact format of the
    // field is left open.
    const std::string recipients = sent->formValue("contacts").value_or("");
    const auto first = recipients.find("张三");
    const auto second = recipients.find("李四");
    EXPECT_NE(first, std::string::npos) << recipients;
    EXPECT_NE(second, std::string::npos) << recipients;
    EXPECT_LT(first, second);

    auto picture = Item::initWithType("http://127.0.0.1/p.png", *assistant("7"), Item::kPictureKind);
    picture->setCellType(Item::kPictureKind);
    // A picture item and a null item must both be passed over without a request. The hit counts at
    // the end of the test confirm it.
    store()->sendRecord(picture);
    store()->sendRecord(nullptr);

    AssistantGiftItem gift;
    gift.m_giftCode = "rose";
    gift.m_giftName = "玫瑰";
    const auto given = Item::initGiftItem(gift, *assistant("7"));
    SessionDataHandle::insertWithID(*given);
    store()->sendRecord(given);
    ASSERT_TRUE(test::pumpUntil([&] { return answers.posts.size() == 2; }));
    const auto use = server.lastRequestTo("/gift/use.json");
    ASSERT_TRUE(use);
    EXPECT_EQ(use->queryValue("gift"), "rose");
    // The gift request carries the message's client id as gift_uuid, which is how its answer can
    // be matched to the stored row.
    EXPECT_EQ(use->queryValue("gift_uuid"), given->client_mess_id());
    EXPECT_EQ(use->queryValue("ua_id"), "7");
    // Lets a wrongly sent picture reach the server before the counts are read.
    settle();
    EXPECT_EQ(hits("/message/textsend.json"), 1);
    EXPECT_EQ(hits("/message/audiosend.json"), 0);
    EXPECT_EQ(succeseOf(text->client_mess_id()), 1);
    EXPECT_EQ(succeseOf(given->client_mess_id()), 1);
}

TEST_F(SessionStoreTest, AVoiceItemUploadsItsRecordingAndOneWithoutIsMarkedFailed)
{
    server.route("POST", "/message/audiosend.json",
                 testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":""}})"));
    // A recording as the conversation screen makes it.
    ASSERT_TRUE(platform::Files::makeDirectories(Store::audioFolder()));
    const std::string path = Store::audioFolder() + "/rec1.caf";
    auto recorder = platform::AudioRecorder::initWithURLSettingsError(path, {});
    ASSERT_TRUE(recorder);
    ASSERT_TRUE(recorder->record());
    // Advancing the run loop while recording gives the file some content before stop() ends it.
    platform::RunLoop::main().advance(1.5);
    recorder->stop();
    ASSERT_TRUE(test::pumpUntil([&] { return std::filesystem::exists(path); }));
    const auto recording = contents(path);
    // The size check matters for the comparison below: an empty recording would equal any empty
    // form part and prove nothing.
    ASSERT_TRUE(recording && recording->size() > 100);

    test::PostRecorder answers({ AssistantAdapter::kSendMessageNotification });
    const auto voice = Item::initSendAudioItem("rec1.caf", {}, *assistant("7"));
    SessionDataHandle::insertWithID(*voice);
    store()->sendRecord(voice);
    ASSERT_TRUE(test::pumpUntil([&] { return answers.posts.size() == 1; }));
    const auto upload = server.lastRequestTo("/message/audiosend.json");
    ASSERT_TRUE(upload);
    const auto boundary = testserver::multipartBoundary(upload->header("Content-Type").value_or(""));
    ASSERT_TRUE(boundary);
    const auto parts = testserver::parseMultipart(upload->body, *boundary);
    ASSERT_TRUE(parts);
    // The recording may sit in any part of the form. What is pinned is that its bytes arrive
    // unchanged.
    bool carried = false;
    for (const auto& part : *parts)
        carried = carried || part.body == *recording;
    EXPECT_TRUE(carried);
    EXPECT_EQ(succeseOf(voice->client_mess_id()), 1);

    // A recording that is gone, or a name that is no file of the folder.
    for (const std::string name : { "gone.caf", "../rec1.caf" }) {
        SCOPED_TRACE(name);
        const auto lost = Item::initSendAudioItem(name, {}, *assistant("7"));
        SessionDataHandle::insertWithID(*lost);
        store()->sendRecord(lost);
        // Read straight after the call without pumping: with nothing to upload, the item is marked
        // failed before sendRecord() returns.
        EXPECT_EQ(succeseOf(lost->client_mess_id()), 0);
    }
    settle();
    // The single hit is the upload of the real recording; neither lost item reached the server.
    EXPECT_EQ(hits("/message/audiosend.json"), 1);
}

TEST_F(SessionStoreTest, ARefusedOrFailedSendIsMarkedAndASuccessIsNot)
{
    // Listens but never accepts or answers, so a client can connect and then waits in vain. Port 0
    // lets the system choose a free port, which is read back below.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
    // The same 20 is advanced in the silent case below; the two have to change together, or the
    // time-out would not be reached there.
    HttpConnection::setTimeoutForTesting(20);
    // The timeout is shared by later tests, so a destructor resets it even when a failed assertion
    // leaves this test early.
    struct DefaultTimeoutAfterwards {
        ~DefaultTimeoutAfterwards() { HttpConnection::setTimeoutForTesting(0); }
    } restore;
    // One way a send can end: the server's answer, whether to use the silent port instead, and the
    // succese value the row must have afterwards.
    struct Case {
        const char* name;
        testserver::HttpServer::Handler answer;
        bool silent;
        int succese;
    };
    // The server's answer echoes the message's id with this result code.
    auto echo = [](int result) {
        // The result is captured by value because the returned handler is called long after echo()
        // has returned.
        return [result](const testserver::Request& request) {
            return testserver::Response::json(R"({"code":0,"msg":"","zumet":{"result_code":)" + std::to_string(result)
                                              + R"(,"desc":"","result":{"message":{"client_mess_id":")"
                                              + request.fieldValue("client_mess_id") + R"("}}}})");
        };
    };
    // These answers do not name the message, so the store has to know by itself which row a
    // time-out, a status 500 or an unreadable body belongs to.
    auto fixed = [](testserver::Response response) {
        return [response](const testserver::Request&) { return response; };
    };
    const Case cases[] = {
        { "accepted", echo(0), false, 1 },
        { "refused", echo(5), false, 0 },
        { "time-out", fixed(testserver::Response::empty()), true, 0 },
        { "status 500", fixed(testserver::Response::json("{}", 500)), false, 0 },
        { "unreadable", fixed(testserver::Response::text("<html>busy</html>")), false, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", "/message/textsend.json", c.answer);
        // The silent case points the client at the acceptor, so the route set above is not reached
        // in that round. The other rounds set the address back to the test server.
        platform::UserDefaults::standard().setObjectForKey(
            c.silent ? "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/" : server.baseUrl(),
            "kAddress");
        // A new recorder for each round starts its count at 0, so the wait for one answer cannot
        // be met by the previous round's.
        test::PostRecorder answers({ AssistantAdapter::kSendMessageNotification });
        const auto item = storedText(c.name);
        store()->sendRecord(item);
        // Moves the run loop's clock over the time-out, so the test need not wait that long.
        if (c.silent)
            platform::RunLoop::main().advance(20);
        ASSERT_TRUE(test::pumpUntil([&] { return answers.posts.size() == 1; }));
        EXPECT_EQ(succeseOf(item->client_mess_id()), c.succese);
    }
}

TEST_F(SessionStoreTest, ARefusedGiftUseMarksItsMessage)
{
    AssistantGiftItem gift;
    gift.m_giftCode = "rose";
    // Result 0 must leave the row at 1 and result 2 must bring it to 0, with everything else the
    // same.
    for (int result : { 0, 2 }) {
        SCOPED_TRACE(result);
        // The handler replaces the previous round's route and sends the request's own gift_uuid
        // back, so the answer names the message it is about.
        server.route("GET", "/gift/use.json", [result](const testserver::Request& request) {
            return testserver::Response::json(R"({"code":0,"msg":"","gift":{"result_code":)" + std::to_string(result)
                                              + R"(,"desc":"","gift_uuid":")" + request.queryValue("gift_uuid").value_or("")
                                              + R"("}})");
        });
        test::PostRecorder answers({ AssistantAdapter::kGiftUseNotification });
        // Each round stores a new item, as succeseOf() needs exactly one row for the id.
        const auto given = Item::initGiftItem(gift, *assistant("7"));
        SessionDataHandle::insertWithID(*given);
        store()->sendRecord(given);
        ASSERT_TRUE(test::pumpUntil([&] { return answers.posts.size() == 1; }));
        EXPECT_EQ(succeseOf(given->client_mess_id()), result == 0 ? 1 : 0);
    }
}

class PictureQueueTest : public SessionStoreTest {
protected:
    // Encodes a real image of 3 by 2 pixels, because the store keeps only pictures that decode;
    // the colour makes the bytes differ from one picture to the next.
    static std::string png(const gfx::Color& color)
    {
        const auto bytes = gfx::Image::filled(color, { 3, 2 })->pngData();
        return std::string(bytes.begin(), bytes.end());
    }
    // A received picture message for `name`, stored unread.
    std::shared_ptr<Item> pictureMessage(const std::string& id, const std::string& url)
    {
        // The text consists of nothing but an address between img marks, which is what makes the
        // item a picture message.
        auto item = Item::initTextReceiveItemWithMessage(pushed10(id, "[img]" + url + "[/img]"));
        SessionDataHandle::insertWithID(*item);
        return item;
    }
    // Keeps the order of the requests, from which the tests read the order of the queue.
    std::vector<std::string> fetchedPictures() const
    {
        std::vector<std::string> paths;
        for (const auto& request : server.requests())
            if (request.path.rfind("/pictures/", 0) == 0)
                paths.push_back(request.path);
        return paths;
    }
    // True once nothing is running or waiting. It says nothing about success, as a failed picture
    // leaves the queue as well.
    bool drained() { return store()->downLoadingArray().empty(); }
};

TEST_F(PictureQueueTest, NewPicturesQueueBehindTheRunningDownloadAndArriveStoredAndRead)
{
    const std::string P1 = png(gfx::Color::red()), P2 = png(gfx::Color::green()), P3 = png(gfx::Color::blue());
    testserver::Response slow = testserver::Response::text(P1);
    // The delay keeps the first download running while the others are added; without it the order
    // in which they wait would not be tested.
    slow.delayedBy(std::chrono::milliseconds(200));
    server.route("GET", "/pictures/p1.png", slow);
    const auto p1 = pictureMessage("i1", address("p1.png"));
    const auto p2 = pictureMessage("i2", picture("p2.png", P2));
    const auto p3 = pictureMessage("i3", picture("p3.png", P3));
    ASSERT_EQ(p1->cellType(), Item::kPictureKind);

    std::vector<std::string> atPost;
    platform::NotificationCenter::defaultCenter().addObserver(
        this, Store::kPictureNotification, [&](const platform::Notification& n) {
            const auto item = n.userInfo.at("SessionItem").objectAs<Item>();
            const auto file = contents(Store::pictureFolder() + "/" + item->filename());
            const auto read = GlobalDB::shareDB().Query("SELECT read FROM \"Session_u1\" WHERE message_id = ?",
                                                        { item->message_id() });
            atPost.push_back(file.value_or("<none>") + "/" + (read.empty() ? "?" : read.begin()->second.at(0)));
        });
    store()->insertIntoImageDownArray(p1);
    store()->insertIntoImageDownArray(p2);
    store()->insertIntoImageDownArray(p3);
    // Already waiting, so it is not added again and the size stays at 3.
    store()->insertIntoImageDownArray(p2);
    EXPECT_EQ(store()->downLoadingArray().size(), 3u);
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    // The running download finishes first, then the newest waiting picture goes ahead: p1, p3, p2.
    // Adding p2 a second time did not move it in front of p3.
    EXPECT_EQ(fetchedPictures(), (std::vector<std::string> { "/pictures/p1.png", "/pictures/p3.png", "/pictures/p2.png" }));
    EXPECT_EQ(atPost, (std::vector<std::string> { P1 + "/1", P3 + "/1", P2 + "/1" }));
    EXPECT_EQ(modeOf(Store::pictureFolder() + "/" + p1->filename()), 0600u);
    EXPECT_EQ(modeOf(Store::pictureFolder()), 0700u);
}

TEST_F(PictureQueueTest, AFailedPictureIsDroppedAndTheNextFetched)
{
    server.route("GET", "/pictures/gone.png", testserver::Response::text("no", 404));
    const auto gone = pictureMessage("i1", address("gone.png"));
    const auto next = pictureMessage("i2", picture("next.png", png(gfx::Color::red())));
    test::PostRecorder arrived({ Store::kPictureNotification });
    store()->insertIntoImageDownArray(gone);
    store()->insertIntoImageDownArray(next);
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    ASSERT_EQ(arrived.posts.size(), 1u);
    // Compares pointers: the notification carries the very item that was queued, not a copy.
    EXPECT_EQ(arrived.posts[0].userInfo.at("SessionItem").objectAs<Item>(), next);
    EXPECT_FALSE(contents(Store::pictureFolder() + "/" + gone->filename()));
    settle();
    // After the 404 the picture is not tried again, even with time to do so.
    EXPECT_EQ(server.hits("GET", "/pictures/gone.png"), 1);
}

TEST_F(PictureQueueTest, WhatDoesNotDecodeIsNotStoredAndAnAddressIsFetchedTwiceAtMost)
{
    const std::string text = "<html>no picture</html>";
    // Fits its 10 MiB body, but names 60000 x 60000 pixels.
    std::string huge("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\xea\x60\0\0\xea\x60\x01\0\0\0\0\0\0\0\0", 33);
    huge += std::string(1000, '\0');
    const auto bad = pictureMessage("i1", picture("bad.png", text));
    const auto big = pictureMessage("i2", picture("big.png", huge));
    test::PostRecorder arrived({ Store::kPictureNotification });
    // Four rounds ask for both addresses more often than the cap allows. Each round is drained
    // before the next, since an item still waiting would not be queued again.
    for (int round = 0; round < 4; ++round) {
        store()->insertIntoImageDownArray(bad);
        store()->insertIntoImageDownArray(big);
        ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    }
    settle();
    // The plain text and the oversized image count alike: both were delivered in full and turned
    // out unusable, so both stop at the cap.
    EXPECT_EQ(fetches("bad.png"), Store::kMaxFetchesPerAddress);
    EXPECT_EQ(fetches("big.png"), Store::kMaxFetchesPerAddress);
    EXPECT_TRUE(arrived.posts.empty());
    EXPECT_FALSE(contents(Store::pictureFolder() + "/" + bad->filename()));
    EXPECT_FALSE(contents(Store::pictureFolder() + "/" + big->filename()));
}

TEST_F(PictureQueueTest, APictureWhoseFetchFailedOnTheWayIsFetchedAgainAfterAPauseAndStored)
{
    const std::string P = png(gfx::Color::red());
    // The connection closes without an answer, so nothing arrives that could be judged, unlike a
    // body that does not decode.
    server.route("GET", "/pictures/late.png", testserver::Response::closeWithoutAnswer());
    const auto item = pictureMessage("i1", address("late.png"));
    test::PostRecorder arrived({ Store::kPictureNotification });
    // Offline more often than the cap allows answers that do not decode.
    for (int round = 0; round <= Store::kMaxFetchesPerAddress; ++round) {
        SCOPED_TRACE(round);
        const int before = fetches("late.png");
        store()->insertIntoImageDownArray(item);
        ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
        settle();
        // Only asks for more requests than before, so the number of attempts within one round is
        // left open.
        EXPECT_GT(fetches("late.png"), before);
        // Asked for again within the pause: not fetched.
        const int failed = fetches("late.png");
        // Half the pause has passed, so the item leaves the queue without a request. The full
        // pause advanced at the end of the round brings the total to one and a half, and the next
        // round may fetch again.
        platform::RunLoop::main().advance(picturecheck::kPauseAfterFailedFetch / 2);
        store()->insertIntoImageDownArray(item);
        ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
        settle();
        EXPECT_EQ(fetches("late.png"), failed);
        platform::RunLoop::main().advance(picturecheck::kPauseAfterFailedFetch);
    }
    EXPECT_TRUE(arrived.posts.empty());

    // The server answers again: the picture arrives.
    server.route("GET", "/pictures/late.png", testserver::Response::text(P));
    // The last round ended by advancing past the pause, so this request goes out at once.
    store()->insertIntoImageDownArray(item);
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    settle();
    EXPECT_EQ(contents(Store::pictureFolder() + "/" + item->filename()), P);
    EXPECT_EQ(arrived.posts.size(), 1u);
}

TEST_F(PictureQueueTest, AThousandUnusableAddressesDrainOnePassAtATime)
{
    // The items are built by hand and have no rows in the table, and their ftp addresses cannot be
    // fetched, so each one is simply dropped. A queue that called itself for every dropped item
    // would nest about a thousand calls deep here.
    for (int i = 0; i < 1000; ++i) {
        auto item = std::make_shared<Item>();
        item->setUrl("ftp://127.0.0.1/" + std::to_string(i) + ".png");
        item->setFilename(std::to_string(i) + ".png");
        store()->insertIntoImageDownArray(item);
    }
    ASSERT_TRUE(test::pumpUntil([&] { return drained(); }));
    // The folder is not created in advance: with nothing stored, it must not exist.
    EXPECT_FALSE(std::filesystem::exists(Store::pictureFolder()));
}

} // namespace
} // namespace conversation_test
