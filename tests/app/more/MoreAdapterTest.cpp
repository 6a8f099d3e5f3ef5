/*
 * Sends the More adapter's requests to a test server and checks the notifications made from the
 * answers, along with what each answer changes in shared state. The fixture observes five
 * notification names and appends whatever arrives to one list; exchange sets a route, sends a
 * request and waits for that list to grow. Help answers may change the stored help address, and
 * category answers may replace the tree in the contacts store. The adapter and the store are
 * singletons, so TearDown discards both to give the next test fresh ones.
 */
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/more/MoreAdapter.h"
#include "app/contacts/PhoneNumberEntity.h"
#include "app/contacts/PublicResourceEntity.h"

#include "app/shell/AppUtility.h"
#include "app/shell/ConsoleBuffer.h"
#include "logic/core/FixedText.h"
#include "platform/core/NotificationCenter.h"
#include "platform/security/Keychain.h"
#include "tests/logic/command/CommandTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using namespace commandtest;
using platform::Dictionary;
using platform::Value;
using testserver::Response;

// Entities of a "dataList" as (type, id, name, [number/kind...]).
std::vector<std::string> describeEntity(const PublicResourceEntity& entity)
{
    // Flattens an entity into strings so that one comparison covers it and its children. The first
    // four are type, id, name and parent id; a phone child adds "number/kind" and a nested
    // resource "type:id:name:parent", as in "2:3:杭州:7". An entity without a detail array gives
    // just the first four, and children of other classes are passed over.
    std::vector<std::string> out { std::to_string(entity.type()), entity.resourceId(), entity.resourceName(),
                                   entity.resourceParentId() };
    for (const auto& child : entity.detailArray().value_or(PublicResourceEntity::Children {})) {
        if (auto number = std::dynamic_pointer_cast<PhoneNumberEntity>(child))
            out.push_back(number->phoneNumber() + "/" + number->phoneType());
        else if (auto sub = std::dynamic_pointer_cast<PublicResourceEntity>(child))
            out.push_back(std::to_string(sub->type()) + ":" + sub->resourceId() + ":" + sub->resourceName() + ":"
                          + sub->resourceParentId());
    }
    return out;
}

// A user-info value; null when absent.
const Value& field(const platform::Notification& n, const std::string& key)
{
    // The result refers into the notification's own dictionary, so it is valid only as long as
    // that notification stays where it is.
    auto found = n.userInfo.find(key);
    return found == n.userInfo.end() ? Value::null() : found->second;
}

class MoreAdapterTest : public CommandTest {
protected:
    void SetUp() override
    {
        CommandTest::SetUp();
        // ASSERT ends SetUp at once if the token cannot be stored, so no observers are added in
        // that case.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        // The console buffer is shared by the whole process. Clearing it ensures that the
        // "feedback:" text looked for later was written by the current test.
        ConsoleBuffer::shareSingleton().clearConsole();
        for (const char* name : { MoreAdapter::kVersionNotification, MoreAdapter::kFeedbackNotification,
                                  MoreAdapter::kHelpNotification, MoreAdapter::kCategoryNotification,
                                  MoreAdapter::kPhoneNumberNotification }) {
            // The callback captures the fixture, which is also the key under which it is
            // registered, so a single removeObserver(this) in TearDown drops all five before the
            // fixture is destroyed.
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posted.push_back(n); });
        }
    }

    void TearDown() override
    {
        // Observers go first, so nothing posted while the singletons are taken down can reach the
        // list.
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        MoreAdapter::resetForTesting();
        EnterPriseGetContactsStruct::attemptDealloc();
        CommandTest::TearDown();
    }

    // Asks for the singleton on every call and keeps no copy, because TearDown resets it.
    MoreAdapter& adapter() { return *MoreAdapter::sharedMoreAdapter(); }

    // Answers `path` with `answer`, runs `send` and waits for its notification.
    const platform::Notification& exchange(const std::string& path, Response answer, const std::function<void()>& send)
    {
        // The route takes any method and is set before sending, so a test can call this repeatedly
        // on one path with different answers. The returned reference points into posted, and a
        // later notification may move the vector's storage; callers therefore finish with one
        // result before they start the next exchange.
        server.route("*", path, std::move(answer));
        const std::size_t before = posted.size();
        send();
        EXPECT_TRUE(test::pumpUntil([&] { return posted.size() > before; }));
        return posted.back();
    }

    // Looks the tree up afresh each time, so a caller sees the current one even after the tree or
    // the whole store has been replaced.
    static std::shared_ptr<PublicResourceEntity> tree()
    {
        return EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct()->publicResourceStruct();
    }

    std::vector<platform::Notification> posted;
};

TEST_F(MoreAdapterTest, VersionAndFeedbackPostTheirTexts)
{
    // There are two desc values in this answer. The one inside result must win over the outer one
    // beside result_code.
    const auto& version = exchange("/app/version.json", Response::json(R"({"code":0,"msg":"ok","zumet":{
        "result_code":0,"desc":"outer","result":{"version_name":"2.1","desc":"新版本"}}})"),
                                   [&] { adapter().getVersion(); });
    EXPECT_EQ(version.name, "getVersion_Notification");
    // Comparing the whole dictionary also catches additional keys, not just wrong values.
    EXPECT_EQ(version.userInfo, (Dictionary { { "iErrorCode", "0" }, { "strErrorMsg", "ok" },
                                              { "version_name", "2.1" }, { "desc", "新版本" } }));

    IMore::FeedbackRequestStruct request;
    // bug_content is a fixed-size field, so it is filled through the helper and not by assignment.
    logic::setFixedText(request.bug_content, "text");
    const auto& feedback = exchange("/app/reportbug.json",
                                    Response::json(R"({"code":0,"msg":"","zumet":{"result_code":3,"desc":"no"}})"),
                                    [&] { adapter().feedback(request); });
    EXPECT_EQ(feedback.name, "feedback_Notification");
    // The refusal in result_code 3 is passed on as text, while iErrorCode stays "0" because the
    // exchange itself worked.
    EXPECT_EQ(feedback.userInfo, (Dictionary { { "iErrorCode", "0" }, { "strErrorMsg", "" },
                                               { "result_code", "3" }, { "desc", "no" } }));
    EXPECT_NE(ConsoleBuffer::shareSingleton().text().find("feedback:"), std::string::npos);
}

TEST_F(MoreAdapterTest, OnlyASuccessfulHelpAnswerStoresTheAddress)
{
    // A known address is stored first, so that any failure which overwrites it will show.
    AppUtility::setHelpUrl(std::string("http://old/"));
    struct Case {
        const char* name;
        Response answer;
        const char* errorCode;
        const char* resultCode;
    };
    // The two codes fail separately. A result_code of "-2" is reported when the payload is not
    // used: the first case carries an inner 0, yet its outer code 4 means that 0 is not passed on.
    // Text that is not JSON gives error "-1", and an HTTP 500 gives "-2".
    const Case failures[] = {
        { "server code", Response::json(R"({"code":4,"msg":"x","zumet":{"result_code":0,"result":{"href":"h"}}})"), "4", "-2" },
        { "result code", Response::json(R"({"code":0,"zumet":{"result_code":1,"result":{"href":"h"}}})"), "0", "1" },
        { "no payload", Response::json(R"({"code":0})"), "0", "-2" },
        { "not JSON", Response::text("oops"), "-1", "-2" },
        { "HTTP 500", Response::json("{}", 500), "-2", "-2" },
    };
    for (const auto& c : failures) {
        SCOPED_TRACE(c.name);
        const auto& n = exchange("/app/help.json", c.answer, [&] { adapter().getHelp(); });
        EXPECT_EQ(n.name, "HELP_NOTIFICATION");
        EXPECT_EQ(field(n, "iErrorCode"), Value(c.errorCode));
        EXPECT_EQ(field(n, "result_code"), Value(c.resultCode));
        EXPECT_EQ(AppUtility::getHelpUrl(), "http://old/");
    }
    // The last notification belongs to the HTTP 500 case, whose message is a fixed text and does
    // not come from the answer body.
    EXPECT_EQ(field(posted.back(), "strErrorMsg"), Value("服务器请求失败"));

    exchange("/app/help.json", Response::json(R"({"code":0,"zumet":{"result_code":0,"result":{"href":"http://help/"}}})"),
             [&] { adapter().getHelp(); });
    EXPECT_EQ(AppUtility::getHelpUrl(), "http://help/");
    // A success that carries no address keeps the stored one.
    for (const char* empty : { R"({"code":0,"zumet":{"result_code":0}})",
                               R"({"code":0,"zumet":{"result_code":0,"result":{"href":""}}})" }) {
        SCOPED_TRACE(empty);
        exchange("/app/help.json", Response::json(empty), [&] { adapter().getHelp(); });
        EXPECT_EQ(AppUtility::getHelpUrl(), "http://help/");
    }
}

TEST_F(MoreAdapterTest, ANewStoreHoldsAnEmptyRootStampedZero)
{
    auto root = tree();
    ASSERT_TRUE(root);
    EXPECT_EQ(root->type(), PublicResourceEntity::Root);
    EXPECT_EQ(root->timestamp(), "0");
    ASSERT_TRUE(root->detailArray());
    EXPECT_TRUE(root->detailArray()->empty());
    // Nothing of a tree outlives its store.
    root->setTimestamp("55");
    root->setDetailArray(
        PublicResourceEntity::Children { PublicResourceEntity::initWithGroup({ 3, "G", { { 4, "C", "3", "" } } }) });
    EnterPriseGetContactsStruct::attemptDealloc();
    EXPECT_EQ(tree()->timestamp(), "0");
    ASSERT_TRUE(tree()->detailArray());
    EXPECT_TRUE(tree()->detailArray()->empty());
    // Nothing was written to the user defaults, so the tree cannot come back by that way either.
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey("UserDefaultsPublicResourceData").isNull());
}

TEST_F(MoreAdapterTest, ACategoryAnswerReplacesTheTreeOnlyOnSuccess)
{
    auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    // Marks the request as not completed, so the true status checked below has to come from the
    // adapter handling the answer.
    store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::PublicResourceRequest);

    const auto& ok = exchange("/org/orgpublicrescategory.json", Response::json(R"({"code":0,"msg":"","zumet":{
        "result_code":0,"desc":"d","timestamp":"1700","result":{"groups":{"group":[
          {"id":7,"name":"区域","categorys":{"category":[{"id":3,"name":"杭州","pid":"7"},{"id":1,"name":"宁波","pid":"7"}]}},
          {"id":2,"name":"类型"}]}}}})"),
                              [&] { adapter().orgPublicResCategory(*tree()->timestamp()); });
    // The stamp of the untouched tree travels in the query; a new store therefore asks with "0".
    EXPECT_EQ(server.lastRequest()->queryValue("timestamp"), "0");
    EXPECT_EQ(ok.name, "OrgPublicResCategory_NOTIFICATION");
    EXPECT_EQ(ok.userInfo, (Dictionary { { "iErrorCode", "0" }, { "strErrorMsg", "" },
                                         { "RequstResultCode", "0" }, { "RequstResultDesc", "d" } }));
    EXPECT_TRUE(store->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest));
    EXPECT_EQ(tree()->timestamp(), "1700");
    ASSERT_TRUE(tree()->detailArray());
    ASSERT_EQ(tree()->detailArray()->size(), 2u);
    auto first = std::dynamic_pointer_cast<PublicResourceEntity>(tree()->detailArray()->at(0));
    auto second = std::dynamic_pointer_cast<PublicResourceEntity>(tree()->detailArray()->at(1));
    ASSERT_TRUE(first && second);
    // Numeric ids in the answer arrive as strings, and the categories keep the order of the
    // answer: 杭州 with id 3 stays ahead of 宁波 with id 1.
    EXPECT_EQ(describeEntity(*first), (std::vector<std::string> { "3", "7", "区域", "", "2:3:杭州:7", "2:1:宁波:7" }));
    // A group without a categorys part is still accepted and simply has no children.
    EXPECT_EQ(describeEntity(*second), (std::vector<std::string> { "3", "2", "类型", "" }));

    // Failures leave the tree yet end the request.
    for (Response answer : { Response::json(R"({"code":5,"msg":"x","zumet":{"result_code":0,"timestamp":"9"}})"),
                             Response::json(R"({"code":0})"), Response::text("garbage") }) {
        store->completeRequestWithResultType(false, EnterPriseGetContactsStruct::PublicResourceRequest);
        exchange("/org/orgpublicrescategory.json", answer, [&] { adapter().orgPublicResCategory("1700"); });
        EXPECT_TRUE(store->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest));
        EXPECT_EQ(tree()->timestamp(), "1700");
        ASSERT_TRUE(tree()->detailArray());
        EXPECT_EQ(tree()->detailArray()->size(), 2u);
    }

    // A success without groups keeps the tree and its stamp; one whose
    // groups are there and empty empties it.
    exchange("/org/orgpublicrescategory.json",
             Response::json(R"({"code":0,"zumet":{"result_code":0,"timestamp":"1800"}})"),
             [&] { adapter().orgPublicResCategory("1700"); });
    // The stamp must describe the tree that is held. Since no groups came, 1800 is dropped
    // together with the rest of the answer.
    EXPECT_EQ(tree()->timestamp(), "1700");
    ASSERT_TRUE(tree()->detailArray());
    EXPECT_EQ(tree()->detailArray()->size(), 2u);
    exchange("/org/orgpublicrescategory.json",
             Response::json(R"({"code":0,"zumet":{"result_code":0,"timestamp":"1900","result":{"groups":{}}}})"),
             [&] { adapter().orgPublicResCategory("1700"); });
    // An empty groups object is real data, unlike a missing one: the stamp moves to 1900 and the
    // child list is present but empty.
    EXPECT_EQ(tree()->timestamp(), "1900");
    ASSERT_TRUE(tree()->detailArray());
    EXPECT_TRUE(tree()->detailArray()->empty());
}

TEST_F(MoreAdapterTest, PhoneNumbersArriveAsEntitiesWithTheirPaging)
{
    IMore::OrgPublicPhoneNumberRequestStruct request;
    request.page = 2;
    // One call entry can hold several numbers. "0571 1、 0571 2、" is split at the 、 and loses its
    // spaces, which gives 05711 and 05712, while the empty entry adds nothing. Calls come before
    // mails in the entity although the answer lists the mails first.
    const auto& n = exchange("/org/public_phone_number.json", Response::json(R"({"code":0,"msg":"","zumet":{
        "result_code":0,"desc":"d","result":{"contacts":{"contact":[
          {"id":"5","type":"t","title":"前台","desc":"x","mails":{"mail":[{"phone_number":"a@b"}]},
           "calls":{"call":[{"phone_number":"0571 1、 0571 2、"},{"phone_number":""}]}}]},
        "pager":{"total_pages":3,"total_count":21,"cur_page":2}}}})"),
                             [&] { adapter().orgPublicPhoneNumber(request); });
    EXPECT_EQ(n.name, "OrgPublicPhoneNumber_NOTIFICATION");
    // The paging numbers are JSON integers in the answer but reach observers as strings.
    for (auto [key, text] : { std::pair { "iErrorCode", "0" }, { "RequstResultCode", "0" }, { "RequstResultDesc", "d" },
                              { "cur_page", "2" }, { "total_count", "21" }, { "total_pages", "3" } })
        EXPECT_EQ(field(n, key), Value(text)) << key;
    const auto& list = field(n, "dataList").array();
    ASSERT_EQ(list.size(), 1u);
    auto entity = list[0].objectAs<PublicResourceEntity>();
    ASSERT_TRUE(entity);
    EXPECT_EQ(describeEntity(*entity),
              (std::vector<std::string> { "1", "5", "前台", "", "05711/电话", "05712/电话", "a@b/邮箱" }));
    EXPECT_EQ(entity->resourceType(), "t");
    EXPECT_EQ(entity->resourceDesc(), "x");

    // The earlier results are no longer used from here on, since this exchange may move the
    // notifications they refer to.
    const auto& bad = exchange("/org/public_phone_number.json", Response::text("<html>"),
                               [&] { adapter().orgPublicPhoneNumber(request); });
    EXPECT_EQ(field(bad, "iErrorCode"), Value("-1"));
    EXPECT_EQ(field(bad, "strErrorMsg"), Value("数据错误,请重试"));
    // Even after a failure dataList is an array, so an observer can go through it without checking
    // for null.
    EXPECT_TRUE(field(bad, "dataList").isArray());
    EXPECT_EQ(field(bad, "dataList").size(), 0u);
}

TEST_F(MoreAdapterTest, TwoPhoneRequestsInFlightPostTheirOwnResults)
{
    // The answer is built from the page in the request, so the id and cur_page in a notification
    // show which request it belongs to.
    server.route("*", "/org/public_phone_number.json", [](const testserver::Request& r) {
        const std::string page = r.formValue("page").value_or("?");
        return Response::json(R"({"code":0,"zumet":{"result_code":0,"result":{"contacts":{"contact":[{"id":"p)" + page
                              + R"("}]},"pager":{"cur_page":)" + page + "}}}}");
    });
    IMore::OrgPublicPhoneNumberRequestStruct request;
    request.page = 1;
    adapter().orgPublicPhoneNumber(request);
    request.page = 2;
    // Sent without pumping in between, so both requests are open together. A result kept in a
    // place shared by the two would mix up their pages.
    adapter().orgPublicPhoneNumber(request);
    ASSERT_TRUE(test::pumpUntil([&] { return posted.size() >= 2; }));
    std::vector<std::string> seen;
    for (const auto& n : posted)
        seen.push_back(field(n, "cur_page").string() + ":" + field(n, "dataList")[0].objectAs<PublicResourceEntity>()->resourceId());
    // The answers may arrive in either order, so the pairs are sorted before comparison. "1:p2"
    // would mean that one request's list was posted with the other's paging.
    std::sort(seen.begin(), seen.end());
    EXPECT_EQ(seen, (std::vector<std::string> { "1:p1", "2:p2" }));
}

TEST_F(MoreAdapterTest, TextsThatAreNotUtf8LeaveTheirKeyOut)
{
    // A separate adapter is used and its callback is called directly, so no server takes part. The
    // notification is posted before the callback returns, which is why nothing is pumped here.
    MoreAdapter local(nullptr);
    IMoreCallback::VersionResponseStruct response;
    // The byte 0xff cannot occur in UTF-8. Its key is left out of the user info, while the valid
    // description is still delivered.
    response.version_name = "bad\xff";
    response.version_desc = "ok";
    local.getVersionCallback(0, "msg", response);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_FALSE(posted[0].userInfo.contains("version_name"));
    EXPECT_EQ(posted[0].userInfo.at("desc"), Value("ok"));
}

} // namespace
