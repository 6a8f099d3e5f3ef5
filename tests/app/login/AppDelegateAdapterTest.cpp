/*
 * Checks the requests the login adapter sends to a local test server, and the values it takes from
 * the stores to fill them. SetUp gives each endpoint a plain success answer; a test then calls the
 * adapter and reads the recorded request through requestTo(). Since that helper expects exactly
 * one hit on the path, a test that asks the same path again must clear the records first. The
 * adapters, the contacts store and the database are shared by the process and are released after
 * each test.
 */
#include "tests/app/account/AccountTestSupport.h"

#include "app/login/AppDelegateAdapter.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/more/MoreAdapter.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/notify/AnnouncementsDataHandle.h"
#include "app/shell/SqlDabase.h"

#include <string>

namespace accounttest {
namespace {

using testserver::Response;

class AppDelegateAdapterTest : public AccountTest {
protected:
    // The routes can be added only once the base fixture has run. Each answer reports success and
    // carries no data, so the stored values are not replaced by anything from the server.
    void SetUp() override
    {
        AccountTest::SetUp();
        platform::UserDefaults::standard().setObjectForKey("u42", "kUserID");
        server.route("*", "/push/up_pt.json", Response::json(answer(R"({"result_code":0,"result_des":""})")));
        server.route("*", "/org/broadcast.json", Response::json(answer(R"({"result_code":0,"desc":""})")));
        server.route("*", "/org/orgpublicrescategory.json", Response::json(answer(R"({"result_code":0,"desc":""})")));
        server.route("*", "/account/detail.json", Response::json(answer(R"({"result_code":0,"desc":""})")));
    }

    // The adapters and stores used by these tests are released before the base fixture goes down,
    // so the next test starts with new ones.
    void TearDown() override
    {
        AnnouncementAdapter::resetForTesting();
        MoreAdapter::resetForTesting();
        EnterPriseGetContactsStruct::attemptDealloc();
        SqlDabase::Destroy();
        AccountTest::TearDown();
    }

    // The one request to `path`, once it arrived.
    std::optional<testserver::Request> requestTo(const std::string& path)
    {
        // Gives nullopt when no request arrives in time, so callers assert on the result before
        // they use it.
        if (!test::pumpUntil([&] { return server.hits("*", path) >= 1; }))
            return std::nullopt;
        // Lets a second, unwanted request arrive as well; without this the count of one could pass
        // too early.
        drain();
        EXPECT_EQ(server.hits("*", path), 1);
        for (const auto& request : server.requests()) {
            if (request.path == path)
                return request;
        }
        return std::nullopt;
    }
};

TEST_F(AppDelegateAdapterTest, PushTokenIsCutToTheFieldOnAWholeCharacter)
{
    struct Case {
        const char* name;
        std::string token;
        std::string sent;
    };
    // The limit is 255 bytes. 254 letters and the three-byte 中 make 257, and a plain cut at 255
    // would leave one byte of the character, so the whole character is dropped and 254 bytes are
    // sent. A token that fits goes unchanged, brackets and spaces included, and an empty one is
    // still sent.
    const Case cases[] = {
        { "300 bytes", std::string(300, 'a'), std::string(255, 'a') },
        { "character across the limit", std::string(254, 'b') + "中", std::string(254, 'b') },
        { "fits", "<0a1b 2c3d>", "<0a1b 2c3d>" },
        { "empty", "", "" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case posts to the same path, so the earlier request must go or requestTo() would
        // count two and return the old one.
        server.clearRecords();
        AppDelegateAdapter().sendToken(c.token);
        const auto request = requestTo("/push/up_pt.json");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->formValue("pt"), c.sent);
        EXPECT_EQ(request->formValue("app"), "cios");
    }
}

TEST_F(AppDelegateAdapterTest, AnnouncementsAskWithTheStoredTimestamp)
{
    // The database is opened, but the announcements table is not created until later, so the first
    // request also covers a missing table.
    SqlDabase::Instance();
    AppDelegateAdapter::getBroadcast();
    auto request = requestTo("/org/broadcast.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("timestamp"), "0"); // nothing stored

    AnnouncementsDataHandle::createAnnouncementsTable();
    BroadcastModel model;
    model.strBroadID = "9";
    model.strTimeaspn = "1700000123";
    ASSERT_TRUE(AnnouncementsDataHandle::insertAnnouncements(model));
    // Removes the request with timestamp 0, so that the next look-up finds the new one.
    server.clearRecords();
    AppDelegateAdapter::getBroadcast();
    request = requestTo("/org/broadcast.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("timestamp"), "1700000123");
}

TEST_F(AppDelegateAdapterTest, CategoryRequestCarriesTheStoreTimestampAndOpensTheRequest)
{
    const auto store = EnterPriseGetContactsStruct::shareEnterPriseGetContactsStruct();
    ASSERT_TRUE(store->publicResourceStruct());
    store->publicResourceStruct()->setTimestamp("1699999999");
    // The starting state is checked as true, so the false below must come from the call under
    // test.
    ASSERT_TRUE(store->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest));

    AppDelegateAdapter::getPublicResCategory();
    // Read before the server's answer is handled: the public resource flag drops as the request is
    // sent, and the department's flag stays as it was.
    EXPECT_FALSE(store->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest));
    EXPECT_TRUE(store->getRequestStatus(EnterPriseGetContactsStruct::MyDepartmentRequest));
    const auto request = requestTo("/org/orgpublicrescategory.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("timestamp"), "1699999999");
}

// No timestamp is set beforehand, so the value sent is the one a new store begins with.
TEST_F(AppDelegateAdapterTest, AFreshStoreAsksFromTimestampZero)
{
    AppDelegateAdapter::getPublicResCategory();
    const auto request = requestTo("/org/orgpublicrescategory.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->queryValue("timestamp"), "0");
}

TEST_F(AppDelegateAdapterTest, PersonDetailPositionAndLogout)
{
    PostRecorder detail({ "PERSONALINFOR_NOTIFICATION" });
    AppDelegateAdapter::getPersonDetail();
    // The command is still in flight, as its answer has not been waited for; the two calls that
    // follow are made in that state.
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 1u);
    // Neither sends anything nor touches the command in flight.
    AppDelegateAdapter().sendUsrPosition("116.400000,39.900000");
    AppDelegateAdapter::logicLogout();
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 1u);

    ASSERT_TRUE(waitForPosts(detail, 1));
    // Leaves time for stray requests, so the total of one below shows that neither the position
    // nor the logout reached the server.
    drain();
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.hits("GET", "/account/detail.json"), 1);
}

} // namespace
} // namespace accounttest
