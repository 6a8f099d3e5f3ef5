// What the assistant adapter posts for each answer, called the way the
// module calls it, and what it keeps of the sends under way: a failed send
// is posted with the client id of the message it was for.

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantMessageResponseEntity.h"
#include "app/assistant/AssistantPhizItem.h"
#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <asio.hpp>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using testserver::Response;
using Callback = IAssistantCallback;

// Feeds answers to the assistant adapter and examines the notifications it posts. Some tests call
// the callbacks directly, which post before returning, so the result can be read at once. Others
// start real requests and pump the main run loop until the posts arrive. The fixture observes the
// adapter's notifications and collects them in arrival order in `posts`, which the tests clear
// between cases. The address stored under kAddress decides whether a request reaches the local
// test server or a socket that stays silent, and it must be set before the request starts.
constexpr const char* kTextSendPath = "/message/textsend.json";
constexpr const char* kVoiceSendPath = "/message/audiosend.json";

// The server, the silent socket and the collected posts are new for each test, but the adapter,
// the module, the timeout and the notification center are shared by the whole process, so TearDown
// has to put them back.
class AdapterAnswersTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok-answers"));
        // One handler serves all the names and copies each notification, so the order in `posts`
        // is the order of posting across the different kinds.
        for (const char* name :
             { AssistantAdapter::kSendMessageNotification, AssistantAdapter::kImSureReadNotification,
               AssistantAdapter::kGetAssistantNotification, AssistantAdapter::kUpdateAssistantNotification,
               AssistantAdapter::kIntroduceNotification, AssistantAdapter::kGiftBuyNotification,
               AssistantAdapter::kGiftUseNotification, AssistantAdapter::kGiftRestoreNotification,
               AssistantAdapter::kGetPhizNotification, AssistantAdapter::kTelsendNotification })
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posts.push_back(n); });
    }

    void TearDown() override
    {
        // The handler captures this fixture, so it has to be gone before the fixture is destroyed.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        // The timeout is a static setting; the 20 that some tests choose would otherwise carry
        // over into the next one.
        HttpConnection::setTimeoutForTesting(0);
        AssistantAdapter::resetForTesting();
        ManagerModule::resetForTesting();
    }

    static AssistantAdapter& adapter() { return *AssistantAdapter::sharedAssistantAdapter(); }

    // A key that is missing gives "<absent>", which keeps it apart from a key that holds empty
    // text.
    static std::string text(const platform::Dictionary& info, const std::string& key)
    {
        const auto found = info.find(key);
        return found == info.end() ? std::string("<absent>") : found->second.string();
    }

    // Gives null when the post has no dataDetail, so tests assert the pointer before they read its
    // fields.
    static std::shared_ptr<AssistantMessageResponseEntity> sendEntity(const platform::Notification& post)
    {
        const auto found = post.userInfo.find("dataDetail");
        return found == post.userInfo.end() ? nullptr : found->second.objectAs<AssistantMessageResponseEntity>();
    }

    void sendText(const std::string& clientId)
    {
        IAssistant::TextsendRequestStruct request;
        request.tmessage = "你好";
        request.client_mess_id = clientId;
        request.ua_id = 7;
        adapter().textsend(request);
    }

    void sendVoice(const std::string& clientId)
    {
        // The request takes a bare pointer and a length, so the bytes are static and stay valid
        // however long the send is under way.
        static const std::string bytes = "RIFF voice bytes";
        IAssistant::AudiosendRequestStruct request;
        request.data = bytes.data();
        request.length = static_cast<int>(bytes.size());
        request.filename = "voice-1.amr";
        request.client_mess_id = clientId;
        request.ua_id = 7;
        adapter().audiosend(request);
    }

    // Satisfied by at least `count` posts. Tests that allow no extra post check the exact size
    // afterwards.
    bool waitForPosts(std::size_t count)
    {
        return test::pumpUntil([&] { return posts.size() >= count; });
    }

    // An address that accepts connections and never answers.
    std::string silentAddress() const
    {
        return "http://127.0.0.1:" + std::to_string(silent.local_endpoint().port()) + "/";
    }

    testserver::HttpServer server;
    // Port 0 lets the system pick a free port, which silentAddress reads back. The socket listens
    // but no accept is ever started on it: the system completes the connection by itself, and the
    // client then waits for an answer that does not come.
    asio::ip::tcp::acceptor silent { platform::RunLoop::main().context(),
                                     asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0) };
    std::vector<platform::Notification> posts;
};

TEST_F(AdapterAnswersTest, EveryCallbackButTheMessageReadPostsItsNotification)
{
    struct Case {
        const char* notification;
        const char* payloadKey;
        // The callbacks differ in their parameters, so each case wraps its own in a function that
        // takes only the code and the message.
        std::function<void(AssistantAdapter&, int, const std::string&)> answer;
        std::function<bool(const platform::Value&)> payloadIsRight;
    };
    // The argument is a null pointer that serves only to carry the type; the returned check asks
    // whether the payload holds an object of that class.
    auto isObject = [](auto typed) {
        return [typed](const platform::Value& v) { return v.objectAs<typename decltype(typed)::element_type>() != nullptr; };
    };
    // Most cases pass an empty answer, since only the kind of payload matters. An empty list must
    // still arrive as an array, and an empty answer as an object, for failures as well as for
    // success.
    const Case cases[] = {
        { AssistantAdapter::kSendMessageNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.textsendCallback(c, m, {}, nullptr); },
          isObject(std::shared_ptr<AssistantMessageResponseEntity>()) },
        { AssistantAdapter::kSendMessageNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.audiosendCallback(c, m, {}, nullptr); },
          isObject(std::shared_ptr<AssistantMessageResponseEntity>()) },
        { AssistantAdapter::kImSureReadNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.imSureReadCallback(c, m, {}); },
          isObject(std::shared_ptr<AssistantResponseObject>()) },
        { AssistantAdapter::kGetAssistantNotification, "dataList",
          [](AssistantAdapter& a, int c, const std::string& m) { a.getAssistantCallback(c, m, {}); },
          [](const platform::Value& v) { return v.isArray(); } },
        { AssistantAdapter::kUpdateAssistantNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.updateAssistantCallback(c, m, {}); },
          isObject(std::shared_ptr<AssistantResponseObject>()) },
        { AssistantAdapter::kIntroduceNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) {
              Callback::AssistantIntroduceResponseStruct r;
              r.ua_id = "7";
              r.introduce = "你好,我是小薇";
              a.assistantIntroduceCallback(c, m, r);
          },
          [](const platform::Value& v) {
              return v["ua_id"] == platform::Value("7") && v["introduce"] == platform::Value("你好,我是小薇");
          } },
        { AssistantAdapter::kGiftBuyNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.giftBuyCallback(c, m, {}, nullptr); },
          isObject(std::shared_ptr<AssistantResponseObject>()) },
        { AssistantAdapter::kGiftUseNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.giftUseCallback(c, m, {}, nullptr); },
          isObject(std::shared_ptr<AssistantResponseObject>()) },
        { AssistantAdapter::kGiftRestoreNotification, "dataList",
          [](AssistantAdapter& a, int c, const std::string& m) { a.giftRestoreCallback(c, m, {}); },
          [](const platform::Value& v) { return v.isArray(); } },
        { AssistantAdapter::kGetPhizNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) { a.getPhizCallback(c, m, {}); },
          isObject(std::shared_ptr<AssistantPhizItem>()) },
        { AssistantAdapter::kTelsendNotification, "dataDetail",
          [](AssistantAdapter& a, int c, const std::string& m) {
              Callback::TelsendeResponseStruct r;
              r.message_id = "m-9";
              r.recorde_time = "2026-12-16 10:00:00";
              r.deal_time = "2026-12-16 10:00:01";
              // This field is filled in to show that it is left behind: the payload check requires
              // exactly three entries.
              r.imei = "not posted";
              a.telsendCallback(c, m, r);
          },
          [](const platform::Value& v) {
              return v.size() == 3 && v["message_id"] == platform::Value("m-9")
                  && v["recorde_time"] == platform::Value("2026-12-16 10:00:00")
                  && v["deal_time"] == platform::Value("2026-12-16 10:00:01");
          } },
    };
    // One success, one negative code with a message, and one positive code whose message is empty.
    // In the last case strErrorMsg has to be present with empty text, because a missing key would
    // read as "<absent>".
    const std::pair<int, std::string> outcomes[] = { { 0, "ok" }, { -3, "服务器响应超时" }, { 17, "" } };
    for (const Case& c : cases) {
        for (const auto& [code, msg] : outcomes) {
            SCOPED_TRACE(std::string(c.notification) + " " + std::to_string(code));
            posts.clear();
            c.answer(adapter(), code, msg);
            ASSERT_EQ(posts.size(), 1u);
            EXPECT_EQ(posts[0].name, c.notification);
            const platform::Dictionary& info = posts[0].userInfo;
            // The code, the message and the payload, and nothing else.
            EXPECT_EQ(info.size(), 3u);
            EXPECT_EQ(text(info, "iErrorCode"), std::to_string(code));
            EXPECT_EQ(text(info, "strErrorMsg"), msg);
            // Stops here when the payload is missing, as at() on the next line would throw.
            ASSERT_TRUE(info.count(c.payloadKey));
            EXPECT_TRUE(c.payloadIsRight(info.at(c.payloadKey)));
        }
    }

    posts.clear();
    // The read receipt is the exception: it posts under none of the observed names.
    adapter().messageReadCallback(0, "ok", {});
    EXPECT_TRUE(posts.empty());
}

TEST_F(AdapterAnswersTest, AMessageTextThatIsNotUtf8LeavesItsKeyOut)
{
    // The length covers two bytes that are not valid UTF-8 and the four characters after them.
    // Only the message is dropped; the code and the payload are still posted.
    adapter().imSureReadCallback(-1, std::string("\xff\xfe bad", 6), {});
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(text(posts[0].userInfo, "iErrorCode"), "-1");
    EXPECT_FALSE(posts[0].userInfo.count("strErrorMsg"));
    EXPECT_TRUE(posts[0].userInfo.count("dataDetail"));
}

TEST_F(AdapterAnswersTest, TheFirstAssistantBecomesTheChiefOnlyWhenTheListNamesNone)
{
    struct Case {
        const char* name;
        std::vector<std::string> statuses;
        std::vector<int> posted;
    };
    // Status 2 marks the chief. Statuses 1, 0, 1 contain none, so the first entry is raised and 2,
    // 0, 1 are posted. When a 2 is already present, the list passes unchanged. A first entry of
    // status 0 is raised as well, and an empty list stays empty.
    const Case cases[] = {
        { "no chief", { "1", "0", "1" }, { 2, 0, 1 } },
        { "chief in the middle", { "1", "2", "0" }, { 1, 2, 0 } },
        { "one switched off", { "0" }, { 2 } },
        { "empty", {}, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        std::list<Callback::AssistantResponseStruct> list;
        for (std::size_t i = 0; i < c.statuses.size(); ++i) {
            Callback::AssistantResponseStruct record;
            // Ids count up from 101 with the position, so the checks below can tell a reordered
            // list from a wrong status.
            record.ua_id = std::to_string(101 + i);
            record.status = c.statuses[i];
            list.push_back(record);
        }
        adapter().getAssistantCallback(0, "ok", list);
        ASSERT_EQ(posts.size(), 1u);
        const platform::Value& posted = posts[0].userInfo.at("dataList");
        ASSERT_EQ(posted.size(), c.posted.size());
        for (std::size_t i = 0; i < c.posted.size(); ++i) {
            const auto entity = posted[i].objectAs<AssistantEntity>();
            ASSERT_TRUE(entity);
            EXPECT_EQ(entity->m_ua_id, std::to_string(101 + i)) << "answer order";
            EXPECT_EQ(entity->status(), c.posted[i]) << i;
        }
    }
}

TEST_F(AdapterAnswersTest, TheMadeChiefHasNoPendingChangeToRollBack)
{
    Callback::AssistantResponseStruct record;
    record.ua_id = "101";
    record.status = "1";
    adapter().getAssistantCallback(0, "ok", { record });
    // Holding the shared pointer keeps the entity alive after the callback, so the refused update
    // can still reach it.
    const auto chief = posts.at(0).userInfo.at("dataList")[0].objectAs<AssistantEntity>();
    ASSERT_TRUE(chief);
    // A refused update of some other assistant reaches every entity.
    adapter().updateAssistantCallback(-3, "服务器响应超时", {});
    // The status was raised from 1 to 2 by the adapter. If that had been recorded as a change
    // awaiting confirmation, the refusal would have set it back to 1.
    EXPECT_EQ(chief->status(), 2);
}

TEST_F(AdapterAnswersTest, GiftListEntriesCarryTheirFieldsAndFramesInOrder)
{
    // Several fields change their name on the way out: alias becomes code, file_url becomes path,
    // num becomes number and gif_images becomes gift_images. Price and number remain text.
    Callback::GiftRestoreResponseStruct rose;
    rose.alias = "rose";
    rose.name = "玫瑰";
    rose.file_url = "http://127.0.0.1/gift/rose.png";
    rose.price = "2";
    rose.num = "3";
    rose.memo = "送你一朵花";
    rose.gif_images = { "http://127.0.0.1/gift/rose1.png", "http://127.0.0.1/gift/rose2.png" };
    // Only the alias is set here, to show that gift_images is posted as an empty array when there
    // are no frames, so readers need not check for the key.
    Callback::GiftRestoreResponseStruct plain;
    plain.alias = "cake";
    adapter().giftRestoreCallback(0, "ok", { rose, plain });

    ASSERT_EQ(posts.size(), 1u);
    const platform::Value& list = posts[0].userInfo.at("dataList");
    ASSERT_EQ(list.size(), 2u);
    const platform::Value& first = list[0];
    EXPECT_EQ(first["code"], platform::Value("rose"));
    EXPECT_EQ(first["name"], platform::Value("玫瑰"));
    EXPECT_EQ(first["path"], platform::Value("http://127.0.0.1/gift/rose.png"));
    EXPECT_EQ(first["price"], platform::Value("2"));
    EXPECT_EQ(first["number"], platform::Value("3"));
    EXPECT_EQ(first["memo"], platform::Value("送你一朵花"));
    EXPECT_EQ(first["gift_images"], platform::Value(platform::Array { "http://127.0.0.1/gift/rose1.png",
                                                                       "http://127.0.0.1/gift/rose2.png" }));
    EXPECT_EQ(list[1]["code"], platform::Value("cake"));
    EXPECT_TRUE(list[1]["gift_images"].isArray());
    EXPECT_EQ(list[1]["gift_images"].size(), 0u);
}

TEST_F(AdapterAnswersTest, OnlyAGiftUseCarriesItsGiftUuid)
{
    Callback::GiftResponseStruct gift;
    // This is the gift's own result, separate from the request's code: the callbacks below report
    // 0 for the request while the gift was refused with 4.
    gift.result_code = 4;
    gift.desc = "礼物不足";
    gift.gift_uuid = "6f1c2a9e-0000-4000-8000-000000000001";
    // Use and purchase get the same answer, uuid included, so a difference between their posts can
    // only come from the callback.
    adapter().giftUseCallback(0, "ok", gift, nullptr);
    adapter().giftBuyCallback(0, "ok", gift, nullptr);
    adapter().imSureReadCallback(0, "ok", {});
    adapter().updateAssistantCallback(0, "ok", {});
    ASSERT_EQ(posts.size(), 4u);

    const auto use = posts[0].userInfo.at("dataDetail").objectAs<AssistantResponseObject>();
    ASSERT_TRUE(use);
    EXPECT_EQ(use->m_iCode, 4);
    EXPECT_EQ(use->m_strMsg, "礼物不足");
    EXPECT_EQ(use->gift_uuid, gift.gift_uuid);
    // Starts at 1 because the first post is the gift use, the one that carries the uuid. In the
    // others the field has to be unset.
    for (std::size_t i = 1; i < posts.size(); ++i) {
        SCOPED_TRACE(posts[i].name);
        const auto other = posts[i].userInfo.at("dataDetail").objectAs<AssistantResponseObject>();
        ASSERT_TRUE(other);
        EXPECT_FALSE(other->gift_uuid);
    }
    // The purchase drops the uuid but still passes on the gift's result code and text.
    const auto buy = posts[1].userInfo.at("dataDetail").objectAs<AssistantResponseObject>();
    EXPECT_EQ(buy->m_iCode, 4);
    EXPECT_EQ(buy->m_strMsg, "礼物不足");
}

TEST_F(AdapterAnswersTest, AnEmoticonAndASendAnswerAreCopiedIntoTheirObjects)
{
    Callback::GetPhizResponseStruct phiz;
    phiz.phiz_code = "[choumei]";
    phiz.phiz_desc = "愁眉";
    phiz.phiz_url = "http://127.0.0.1/phiz/choumei.png";
    phiz.gif_images = { "f1.png", "f2.png", "f3.png" };
    adapter().getPhizCallback(0, "ok", phiz);

    Callback::MessageResponseStruct sent;
    sent.message_id = "m-77";
    sent.imei = "DEV";
    sent.content = "c";
    sent.recorde_time = "2026-12-16 10:00:00";
    sent.deal_time = "2026-12-16 10:00:01";
    sent.audio_url = "http://127.0.0.1/a.amr";
    sent.client_mess_id = "C-1";
    // The result code reaches the entity as m_iCode, but the description does not: m_error has to
    // stay empty.
    sent.result_code = 9;
    sent.desc = "not copied";
    adapter().textsendCallback(0, "ok", sent, nullptr);

    ASSERT_EQ(posts.size(), 2u);
    const auto item = posts[0].userInfo.at("dataDetail").objectAs<AssistantPhizItem>();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->phiz_code, "[choumei]");
    EXPECT_EQ(item->phiz_desc, "愁眉");
    EXPECT_EQ(item->phiz_url, "http://127.0.0.1/phiz/choumei.png");
    EXPECT_EQ(item->gif_images, (std::vector<std::string> { "f1.png", "f2.png", "f3.png" }));

    const auto entity = sendEntity(posts[1]);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->m_message_id, "m-77");
    EXPECT_EQ(entity->m_imei, "DEV");
    EXPECT_EQ(entity->m_content, "c");
    EXPECT_EQ(entity->m_recorde_time, "2026-12-16 10:00:00");
    EXPECT_EQ(entity->m_deal_time, "2026-12-16 10:00:01");
    EXPECT_EQ(entity->m_audio_url, "http://127.0.0.1/a.amr");
    EXPECT_EQ(entity->m_client_mess_id, "C-1");
    EXPECT_EQ(entity->m_iCode, 9);
    EXPECT_EQ(entity->m_error, "");
}

TEST_F(AdapterAnswersTest, ATextSendEchoedByTheServerPostsItsClientId)
{
    // The handler builds its answer from the id in the request, so the id in the post has made the
    // whole trip to the server and back. It is pasted into the JSON as it stands, which suits an
    // id without quotes or backslashes.
    server.route("POST", kTextSendPath, [](const testserver::Request& request) {
        return Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"已发送","result":{"message":{)"
                              R"("message_id":"m-1","deal_time":"2026-12-16 10:00:01","client_mess_id":")"
                              + request.fieldValue("client_mess_id")
                              + R"(","imei":"DEV","recorde_time":"2026-12-16 10:00:00"}}}})");
    });
    sendText("0b7e5a36-1c1f-4b8e-9a57-5d2c8c3f0a11");
    // The send counts as under way as soon as it is started, before the run loop has handled any
    // answer, and stops counting once its answer is posted.
    EXPECT_EQ(adapter().sendsUnderWay(), 1u);
    ASSERT_TRUE(waitForPosts(1));
    EXPECT_EQ(posts[0].name, AssistantAdapter::kSendMessageNotification);
    EXPECT_EQ(text(posts[0].userInfo, "iErrorCode"), "0");
    const auto entity = sendEntity(posts[0]);
    ASSERT_TRUE(entity);
    EXPECT_EQ(entity->m_client_mess_id, "0b7e5a36-1c1f-4b8e-9a57-5d2c8c3f0a11");
    EXPECT_EQ(entity->m_message_id, "m-1");
    EXPECT_EQ(adapter().sendsUnderWay(), 0u);
}

TEST_F(AdapterAnswersTest, AFailedSendIsPostedWithTheIdItWasSentWith)
{
    struct Case {
        const char* name;
        bool voice;
        // When set, the request goes to the silent address, and the answer of the case is never
        // used.
        bool silent;
        Response answer;
        std::string iErrorCode;
    };
    // Each kind of failure has its own code: -3 for no answer in time, -2 for an HTTP error
    // status, -1 for a body that cannot be parsed. The last case is different: the request itself
    // succeeded with 0 and the refusal is inside the answer. None of them returns the client id,
    // so the posted one must come from what the adapter kept when sending.
    const Case cases[] = {
        { "text send times out", false, true, Response::empty(), "-3" },
        { "voice send answered with 500", true, false, Response::json("{}", 500), "-2" },
        { "text send answered unreadably", false, false, Response::text("<html>busy</html>"), "-1" },
        { "text send refused without an echo", false, false,
          Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":5,"desc":"发送失败"}})"), "0" },
    };
    // The same amount by which the run loop is advanced below, so the silent case runs into its
    // timeout.
    HttpConnection::setTimeoutForTesting(20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        posts.clear();
        // Both paths get the same answer; the case decides which one is used.
        server.route("POST", kTextSendPath, c.answer);
        server.route("POST", kVoiceSendPath, c.answer);
        // Has to be set before the send, and anew for each case, since the silent case would
        // otherwise leave its address to the next one.
        platform::UserDefaults::standard().setObjectForKey(c.silent ? silentAddress() : server.baseUrl(), "kAddress");
        const std::string clientId = std::string("C-") + c.name;
        c.voice ? sendVoice(clientId) : sendText(clientId);
        if (c.silent)
            platform::RunLoop::main().advance(20);
        ASSERT_TRUE(waitForPosts(1));
        // waitForPosts would accept more, so this rules out a second post for the same failure.
        ASSERT_EQ(posts.size(), 1u);
        EXPECT_EQ(text(posts[0].userInfo, "iErrorCode"), c.iErrorCode);
        const auto entity = sendEntity(posts[0]);
        ASSERT_TRUE(entity);
        EXPECT_EQ(entity->m_client_mess_id, clientId);
        // A failed send is forgotten like a successful one. An entry left behind would show up in
        // the count of the next case.
        EXPECT_EQ(adapter().sendsUnderWay(), 0u);
    }
}

TEST_F(AdapterAnswersTest, SendsAnsweredInReverseOrderEachCarryTheirOwnId)
{
    HttpConnection::setTimeoutForTesting(20);
    server.route("POST", kVoiceSendPath, Response::json("{}", 500));
    // The first goes where nothing answers, the second to the server.
    platform::UserDefaults::standard().setObjectForKey(silentAddress(), "kAddress");
    // The address is changed right after this send, yet the send still ends in a timeout: it keeps
    // the address that was current when it started.
    sendText("C-first");
    platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
    sendVoice("C-second");
    EXPECT_EQ(adapter().sendsUnderWay(), 2u);

    // Time has not been advanced yet, so the first post can only be the server's error for the
    // second send.
    ASSERT_TRUE(waitForPosts(1));
    platform::RunLoop::main().advance(20);
    ASSERT_TRUE(waitForPosts(2));
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(text(posts[0].userInfo, "iErrorCode"), "-2");
    // The answers arrive in the opposite order to the sends. Handing out ids by order of sending
    // would give this post "C-first", so each answer has to be tied to its own request.
    EXPECT_EQ(sendEntity(posts[0])->m_client_mess_id, "C-second");
    EXPECT_EQ(text(posts[1].userInfo, "iErrorCode"), "-3");
    EXPECT_EQ(sendEntity(posts[1])->m_client_mess_id, "C-first");
    EXPECT_EQ(adapter().sendsUnderWay(), 0u);
}

TEST_F(AdapterAnswersTest, TheForwardingOperationsReachTheServerAndPostTheAnswer)
{
    struct Case {
        const char* path;
        std::function<void(AssistantAdapter&)> start;
        const char* notification;
    };
    // The purchase and the use capture this one request by reference, so it has to outlive the
    // loop that runs the cases.
    IAssistant::GiftRequestStruct gift;
    gift.gift = "rose";
    gift.num = 1;
    gift.ua_id = "7";
    gift.uuid = "6f1c2a9e-0000-4000-8000-000000000002";
    const Case cases[] = {
        { "/account/get_assistant.json", [](AssistantAdapter& a) { a.getAssistant(); },
          AssistantAdapter::kGetAssistantNotification },
        { "/gift/buy.json", [&](AssistantAdapter& a) { a.giftBuy(gift); }, AssistantAdapter::kGiftBuyNotification },
        { "/gift/use.json", [&](AssistantAdapter& a) { a.giftUse(gift); }, AssistantAdapter::kGiftUseNotification },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        posts.clear();
        // Any method is accepted, as only the path is being checked. The answer holds just a code
        // and a message, which shows that a notification is posted even when the result part is
        // missing.
        server.route("*", c.path, Response::json(R"({"code":0,"msg":"ok"})"));
        c.start(adapter());
        ASSERT_TRUE(waitForPosts(1));
        EXPECT_EQ(posts[0].name, c.notification);
        // One call makes exactly one request. Each path is used by a single case, so the count
        // needs no reset.
        EXPECT_EQ(server.hits("*", c.path), 1);
    }
}

} // namespace
