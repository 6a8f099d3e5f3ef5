/*
 * Drives the contacts adapter against a scripted test server and checks what each request leaves
 * behind: the notification posted, the alerts raised, and the contents of the store, the key
 * storage and the caller database. A test routes an answer to a path, sends through the adapter,
 * and then either takes the one resulting notification from the recorder or counts how many came.
 * The first fixture supplies those two ways of waiting plus helpers for the signed-in user's own
 * nodes. The second builds on it with stored keys and the status overlay, for downloads. Store,
 * recorder, server and delegate counts carry over between steps of one test, so the order of the
 * steps matters.
 */
#include "app/contacts/ContactsAdapter.h"

#include "app/shell/CycleLabel.h"

#include "tests/app/contacts/DirectoryFixture.h"
#include "tests/server/CallerDataRoutes.h"
#include "tests/server/CallerDirectory.h"

#include <functional>

namespace {

using namespace contactstest;
using platform::Dictionary;
using platform::Value;
using testserver::Response;

// Names the department request in the store's record of completed requests; the tests both read
// and preset that record through it.
constexpr int kDepartmentFlag = EnterPriseGetContactsStruct::MyDepartmentRequest;

// Looks up a user info entry without inserting it; a missing key reads as the null value, so a
// comparison fails instead of throwing. The result can refer into the notification, which must
// therefore outlive it.
const Value& field(const platform::Notification& n, const std::string& key)
{
    const auto found = n.userInfo.find(key);
    return found == n.userInfo.end() ? Value::null() : found->second;
}

// Turns the asynchronous adapter into something a test can check in sequence: one helper for
// requests that must post, one for requests that must stay silent, and helpers that prepare and
// read the store's own nodes.
class ContactsAdapterTest : public DirectoryFixture {
protected:
    // Sends, waits for one more notification and returns it; nothing when
    // none came.
    std::optional<platform::Notification> postOf(const std::function<void()>& send)
    {
        // Counted before sending, so a notification posted during the call itself is not missed.
        const std::size_t before = recorder.posts.size();
        send();
        // The argument is a total and not an increment: with 3 posts so far it waits for the 4th.
        if (!waitForPosts(before + 1))
            return std::nullopt;
        // A surplus notification marks the test as failed, but the latest one is still returned so
        // the remaining checks can run.
        EXPECT_EQ(recorder.posts.size(), before + 1);
        return recorder.posts.back();
    }

    // Sends and lets every answer arrive; the number of notifications posted.
    std::size_t postsAfter(const char* method, const char* path, const std::function<void()>& send)
    {
        const std::size_t before = recorder.posts.size();
        const int hits = server.hits(method, path);
        send();
        // A hit only shows that the request reached the server. Its answer still has to travel
        // back and be handled, which the pumping below allows for.
        EXPECT_TRUE(waitForHit(method, path, hits));
        // The condition never holds, so the loop runs for its full limit. Silence can't be waited
        // for as an event, and stopping earlier could miss a late notification.
        test::pumpUntil([] { return false; }, 0.2);
        return recorder.posts.size() - before;
    }

    static void structure(const std::string& id)
    {
        IContacts::ContactsStructureRequestStruct request;
        request.contacts_id = id;
        adapter().contactsStructure(request);
    }

    // The self node and department as the personal information leaves them,
    // without sending the department request.
    static void giveStoreItsOwnNodes()
    {
        // Id and type go in first because the card is then built from this same node.
        auto self = store()->selfEntityData();
        self->setContact_id("10002");
        self->setType(ContactEntityData::Person);
        self->setDetail(ContactPersonEntity::initWithContactData(*self));
        auto department = std::make_shared<ContactEntityData>();
        department->setType(ContactEntityData::Department);
        department->setDetail(std::make_shared<ContactDepartmentEntity>());
        store()->setMyDepartment(department);
    }

    // Gathers the five lists a department answer fills, in the order manager, same manager, direct
    // reports, children, parents. It dereferences both nodes and their details unchecked, so
    // giveStoreItsOwnNodes must have run before.
    static std::vector<std::vector<std::string>> ownLists()
    {
        const auto card = store()->selfEntityData()->detailAs<ContactPersonEntity>();
        const auto department = store()->myDepartment()->detailAs<ContactDepartmentEntity>();
        return { idsOf(card->manager()), idsOf(card->same_manager()), idsOf(card->direct_reports()),
                 idsOf(department->childrenArray()), idsOf(department->parentsArray()) };
    }
};

// The alert count accumulates over the three requests: structure brings it to 1, search to 2, and
// the department request leaves it at 2. None of the three posts a notification.
TEST_F(ContactsAdapterTest, ExpiredSignInRaisesTheAlertOnlyWhereItShould)
{
    // Result code 2 is the one treated as an expired sign-in; other non-zero codes in these tests
    // lead to an ordinary notification.
    const std::string expired = jsonAnswer(R"({"result_code":2,"desc":"登录过期"})");
    server.route("POST", kStructurePath, Response::json(expired));
    EXPECT_EQ(postsAfter("POST", kStructurePath, [] { structure("0"); }), 0u);
    EXPECT_EQ(delegate->alerts, 1);

    server.route("GET", kSearchPath, Response::json(expired));
    EXPECT_EQ(postsAfter("GET", kSearchPath, [] { adapter().contactsSearch({ "王", 1 }); }), 0u);
    EXPECT_EQ(delegate->alerts, 2);

    // The department answer ends silently and leaves its request open.
    server.route("POST", kMyDepartmentPath, Response::json(myDepartmentAnswer(2, "x")));
    // Preset to completed, so that the false read at the end shows the request reopened it and the
    // expired answer did not complete it again.
    store()->completeRequestWithResultType(true, kDepartmentFlag);
    EXPECT_EQ(postsAfter("POST", kMyDepartmentPath, [] { adapter().contactsMyDepartment(); }), 0u);
    EXPECT_EQ(delegate->alerts, 2);
    EXPECT_FALSE(store()->getRequestStatus(kDepartmentFlag));
}

// The department is assembled from two parts of the answer: its id and name come from the parents
// entry D0, its children from the contacts. Of P1, D1 and the id "null", the last is dropped and
// D1 comes out ahead of P1, although the answer lists P1 first.
TEST_F(ContactsAdapterTest, DepartmentDetailArrivesAsAStructureNotification)
{
    const std::string answer = jsonAnswer(R"({"result_code":0,"desc":"成功","result":{"contacts":)"
                                          + jsonList({ jsonNode("P1"), jsonNode("D1", "depart"), jsonNode("null") })
                                          + R"(,"parents":)" + jsonList({ jsonNode("D0", "depart", "总部") }) + "}}");
    server.route("POST", kStructurePath, Response::json(answer).inEnvelope());
    // Drawn before sending, so the same id can go into the request and be compared with the one
    // read back from the notification.
    const ContactsAdapter::RequestId asked = ContactsAdapter::newRequestId();
    const auto posted = postOf([asked] {
        IContacts::ContactsDepartDetailRequestStruct request;
        request.contacts_id = "D0";
        adapter().contactsDepartDetail(request, asked);
    });
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->name, ContactsAdapter::kStructureNotification);
    // The answer names the request it answers.
    EXPECT_NE(asked, 0u);
    EXPECT_EQ(ContactsAdapter::answeredRequest(posted->userInfo), asked);
    EXPECT_EQ(field(*posted, "iErrorCode"), Value("0"));
    EXPECT_EQ(field(*posted, "RequstResultCode"), Value("0"));
    EXPECT_EQ(field(*posted, "RequstResultDesc"), Value("成功"));
    EXPECT_EQ(field(*posted, "strErrorMsg"), Value("ok"));
    const auto department = field(*posted, "dataDetail").objectAs<ContactDepartmentEntity>();
    ASSERT_TRUE(department);
    EXPECT_EQ(department->contact_id(), "D0");
    EXPECT_EQ(department->name(), "总部");
    EXPECT_EQ(idsOf(department->childrenArray()), (std::vector<std::string> { "D1", "P1" }));

    // A failed request still delivers a department, with the id "0".
    server.route("POST", kStructurePath, Response::text("<html>维护中</html>"));
    // The body is not JSON, which gives the error code -1. D0 was asked for, yet the placeholder
    // department does not take over that id; observers get an object with an empty child list and
    // not a null.
    const auto failed = postOf([] { structure("D0"); });
    ASSERT_TRUE(failed);
    EXPECT_EQ(field(*failed, "iErrorCode"), Value("-1"));
    const auto empty = field(*failed, "dataDetail").objectAs<ContactDepartmentEntity>();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->contact_id(), "0");
    EXPECT_TRUE(empty->childrenArray()->empty());
}

// Four nodes go in and three come out: only the one with the id "null" is removed. Unlike the
// department's children, the results keep the order of the answer.
TEST_F(ContactsAdapterTest, SearchKeepsPublicNumbersAndDropsNullIds)
{
    server.route("GET", kSearchPath,
                 Response::json(jsonAnswer(R"({"result_code":0,"desc":"成功","result":{"contacts":)"
                                           + jsonList({ jsonNode("null"), jsonNode("R1", "public_res", "总机"),
                                                        jsonNode("P1"), jsonNode("D1", "depart") })
                                           + R"(,"pager":{"cur_page":1,"total_count":"3","total_pages":1}}})")));
    const auto posted = postOf([] { adapter().contactsSearch({ "总", 1 }); });
    ASSERT_TRUE(posted);
    EXPECT_EQ(posted->name, ContactsAdapter::kSearchNotification);
    // A reference into the notification, valid because posted lives until the end of the test.
    const Value& list = field(*posted, "dataList");
    ASSERT_EQ(list.size(), 3u);
    std::vector<std::pair<std::string, int>> found;
    for (const Value& each : list.array()) {
        const auto node = each.objectAs<ContactEntityData>();
        ASSERT_TRUE(node);
        found.emplace_back(*node->contact_id(), node->type());
    }
    EXPECT_EQ(found, (std::vector<std::pair<std::string, int>> { { "R1", 4 }, { "P1", 1 }, { "D1", 2 } }));
    // The pager mixes a quoted "3" with plain numbers, but all three values arrive as strings, so
    // observers need not handle both forms.
    EXPECT_EQ(field(*posted, "total_count"), Value("3"));
    EXPECT_EQ(field(*posted, "total_pages"), Value("1"));
    EXPECT_EQ(field(*posted, "cur_page"), Value("1"));
    EXPECT_EQ(field(*posted, "RequstResultCode"), Value("0"));
}

// Checks that success, refusal and an unreadable body all deliver a card, with the same code under
// both error keys. A refusal passes the server's own code on, here 7, while a body that can't be
// parsed becomes -1.
TEST_F(ContactsAdapterTest, PersonDetailCarriesItsCardAndCodeTwice)
{
    const std::string person = jsonAnswer(
        R"({"result_code":0,"desc":"成功","person":{"person_id":"10002","id_code":"E10002","name":"王五",)"
        R"("department":"研发部","all_calls":{"business_phones":[{"number":""},{"number":"010-1"}]}}})");
    struct Case {
        const char* label;
        Response answer;
        const char* code;
    };
    const Case cases[] = {
        { "success", Response::json(person), "0" },
        { "server refusal", Response::json(R"({"code":7,"msg":"无权限"})"), "7" },
        { "unreadable", Response::text("garbage"), "-1" },
    };
    int round = 0;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        // Gives person-token-1 to person-token-3, so no two rounds share a token.
        useToken("person-token-" + std::to_string(++round));
        server.route("GET", kPersonDetailPath, each.answer);
        const auto posted = postOf([] { adapter().contactsPersonDetail({ "13900000000", "E10002" }); });
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->name, ContactsAdapter::kPersonDetailNotification);
        EXPECT_EQ(field(*posted, "PersonDetailErrorCode"), Value(each.code));
        EXPECT_EQ(field(*posted, "iErrorCode"), Value(each.code));
        const auto card = field(*posted, "dataDetail").objectAs<ContactPersonEntity>();
        // Holds for the failed rounds too: observers may rely on a card whose three lists exist,
        // even if they are empty.
        ASSERT_TRUE(card);
        ASSERT_TRUE(card->manager());
        ASSERT_TRUE(card->same_manager());
        ASSERT_TRUE(card->direct_reports());
        if (std::string(each.code) == "0") {
            EXPECT_EQ(card->contact_id(), "10002");
            // The answer holds two business phones, one with an empty number; that entry is
            // skipped and only 010-1 remains.
            EXPECT_EQ(card->business_phones(), (std::vector<std::string> { "010-1" }));
        }
        // The older answer shape carries no reporting lines: empty lists.
        EXPECT_TRUE(card->manager()->empty());
    }
}

// Follows the store through three stages: no nodes to fill, a successful fill, and failures that
// must not disturb what was filled. The request counts as completed after each of them, whether or
// not anything was stored.
TEST_F(ContactsAdapterTest, MyDepartmentFillsTheStoreOnlyOnSuccess)
{
    // Before the personal information there is nothing to fill.
    server.route("POST", kMyDepartmentPath, Response::json(myDepartmentAnswer(0, "a")));
    ASSERT_TRUE(postOf([] { adapter().contactsMyDepartment(); }));
    // The notification is posted even so, but the answer creates neither a department nor a card;
    // it only fills nodes that already exist.
    EXPECT_EQ(store()->myDepartment(), nullptr);
    EXPECT_EQ(store()->selfEntityData()->detail(), nullptr);
    EXPECT_TRUE(store()->getRequestStatus(kDepartmentFlag));

    giveStoreItsOwnNodes();
    useToken("department-token-2");
    const auto filled = postOf([] { adapter().contactsMyDepartment(); });
    ASSERT_TRUE(filled);
    EXPECT_EQ(filled->name, ContactsAdapter::kMyDepartmentNotification);
    // The notification is a bare signal. Observers read the new lists from the store.
    EXPECT_TRUE(filled->userInfo.empty());
    // The letter passed to myDepartmentAnswer prefixes each id, so "a" yields am, as, ad, ac and
    // ap. The failing answers below use b and c, which would show up here if one of them were
    // stored.
    const std::vector<std::vector<std::string>> fromA { { "am" }, { "as" }, { "ad" }, { "ac" }, { "ap" } };
    EXPECT_EQ(ownLists(), fromA);
    EXPECT_TRUE(store()->getRequestStatus(kDepartmentFlag));

    struct Case {
        const char* label;
        Response answer;
        bool silent;
    };
    // The delayed answer would be a success if it were used, so unchanged lists show that the
    // time-out won. The last case has result code 0 but no lists, and must not empty the stored
    // ones.
    const Case failures[] = {
        { "time-out", Response::json(myDepartmentAnswer(0, "b")).delayedBy(std::chrono::seconds(60)), true },
        { "server refusal", Response::json(R"({"code":9,"msg":"忙"})"), false },
        { "result code", Response::json(myDepartmentAnswer(5, "c")), false },
        { "no lists", Response::json(jsonAnswer(R"({"result_code":0,"desc":""})")), false },
    };
    // Continues after department-token-2 used above; the four cases get the numbers 3 to 6.
    int round = 2;
    for (const Case& each : failures) {
        SCOPED_TRACE(each.label);
        useToken("department-token-" + std::to_string(++round));
        server.route("POST", kMyDepartmentPath, each.answer);
        // Reopened before each round, so the true read at the end comes from this failure and not
        // from an earlier round.
        store()->completeRequestWithResultType(false, kDepartmentFlag);
        // postOf does not fit here, because the time-out case has to move the clock between
        // sending and waiting.
        const std::size_t before = recorder.posts.size();
        const int hits = server.hits("POST", kMyDepartmentPath);
        adapter().contactsMyDepartment();
        if (each.silent) {
            // The request must have reached the server before the clock moves, so that the
            // time-out strikes while an answer is pending.
            ASSERT_TRUE(waitForHit("POST", kMyDepartmentPath, hits));
            platform::RunLoop::main().advance(HttpConnection::timeoutSeconds());
        }
        ASSERT_TRUE(waitForPosts(before + 1));
        EXPECT_EQ(recorder.posts.back().name, ContactsAdapter::kMyDepartmentNotification);
        EXPECT_EQ(ownLists(), fromA);
        EXPECT_TRUE(store()->getRequestStatus(kDepartmentFlag));
    }
}

// Two codes travel side by side: errorCode tells whether an answer was obtained, result_code what
// the answer said. A refusal reads 0 and 3. The HTTP 500 reads -2 and 0, so result_code alone does
// not prove success, and keys are stored only when both are 0.
TEST_F(ContactsAdapterTest, KeysAreStoredOnlyForAFullSuccessAndAlwaysPosted)
{
    setEnterpriseName("远景科技");
    struct Case {
        const char* label;
        Response answer;
        const char* errorCode;
        const char* resultCode;
        bool stored;
    };
    // The granted case must stay last: once it has stored keys, isHaveKey would be true for any
    // case after it. The refused and expired answers carry keys as well, to show that the code
    // decides and not their presence.
    const Case cases[] = {
        { "refused", Response::json(jsonAnswer(R"({"result_code":3,"desc":"无权","phone_hash_key":"h1","info_key":"i1"})")),
          "0", "3", false },
        { "transport", Response::json("{}", 500), "-2", "0", false },
        { "expired", Response::json(jsonAnswer(R"({"result_code":2,"phone_hash_key":"h2","info_key":"i2"})")), "0",
          "2", false },
        { "granted", Response::json(jsonAnswer(R"({"result_code":0,"phone_hash_key":"h3","info_key":"i3"})")), "0",
          "0", true },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        server.route("GET", "/contacts/get_key.json", each.answer);
        const auto posted = postOf([] { adapter().contactsGetKey(); });
        ASSERT_TRUE(posted);
        EXPECT_EQ(posted->name, ContactsAdapter::kKeyNotification);
        EXPECT_EQ(field(*posted, "errorCode"), Value(each.errorCode));
        EXPECT_EQ(field(*posted, "result_code"), Value(each.resultCode));
        EXPECT_EQ(isHaveKey(), each.stored);
    }
    // The digits tell the answers apart: h1 or h2 here would mean that a refused or expired answer
    // had been stored.
    EXPECT_EQ(getHasnKeyValue(), "h3");
    EXPECT_EQ(getInfoKeyValue(), "i3");
    // No alert for an expired key answer.
    EXPECT_EQ(delegate->alerts, 0);
}

// The two keys are replaced together or not at all. Every answer here is posted with errorCode 0,
// so an observer can't tell from that field that nothing was stored.
TEST_F(ContactsAdapterTest, AnAnswerWithoutBothKeysLeavesTheStoredKeys)
{
    setEnterpriseName("远景科技");
    server.route("GET", "/contacts/get_key.json",
                 Response::json(jsonAnswer(R"({"result_code":0,"phone_hash_key":"good-hash","info_key":"good-info"})")));
    ASSERT_TRUE(postOf([] { adapter().contactsGetKey(); }));
    // The starting pair has to be in place, otherwise the checks in the loop would say nothing
    // about keeping it.
    ASSERT_EQ(getHasnKeyValue(), "good-hash");

    struct Case {
        const char* label;
        std::string body;
    };
    // In the last two cases one usable key arrives alone. Storing other-info or other-hash would
    // pair it with the old partner, so both old values must survive.
    const Case cases[] = {
        // Read as code 0 and result code 0 with empty keys.
        { "no zumet", R"({"code":0,"msg":"ok"})" },
        { "no result code, no keys", jsonAnswer(R"({"desc":"成功"})") },
        { "a success with no keys", jsonAnswer(R"({"result_code":0,"desc":"成功"})") },
        { "one key empty", jsonAnswer(R"({"result_code":0,"phone_hash_key":"","info_key":"other-info"})") },
        { "one key missing", jsonAnswer(R"({"result_code":0,"phone_hash_key":"other-hash"})") },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.label);
        server.route("GET", "/contacts/get_key.json", Response::json(each.body));
        const auto posted = postOf([] { adapter().contactsGetKey(); });
        ASSERT_TRUE(posted);
        EXPECT_EQ(field(*posted, "errorCode"), Value("0"));
        EXPECT_EQ(getHasnKeyValue(), "good-hash");
        EXPECT_EQ(getInfoKeyValue(), "good-info");
        EXPECT_TRUE(isHaveKey());
    }
}

// Serves one description of the caller data and reads it back through three requests: permission,
// status and package address.
TEST_F(ContactsAdapterTest, ResourcesAndStatusAndPackageAddressCarryTheirFields)
{
    testserver::CallerDataSite site;
    site.keys = { "hash-key", "info-key" };
    site.downloadAllowed = false;
    site.lastUpdateTime = "1700001234";
    site.dataVersion = "7";
    testserver::serveCallerData(server, site, "package bytes");

    const auto resources = postOf([] { adapter().contactsGetAccessiableResourcesy(); });
    ASSERT_TRUE(resources);
    EXPECT_EQ(resources->name, ContactsAdapter::kResourcesNotification);
    EXPECT_EQ(field(*resources, "accessiable_db"), Value(false));
    // Pins the type as well: this entry is a real boolean, while the codes, sizes and versions
    // around it are strings.
    EXPECT_TRUE(field(*resources, "accessiable_db").isBool());
    EXPECT_EQ(field(*resources, "errorCode"), Value("0"));

    const auto status = postOf([] { adapter().contactsGetStatus(); });
    ASSERT_TRUE(status);
    EXPECT_EQ(status->name, ContactsAdapter::kStatusNotification);
    // Compares the whole dictionary, so an extra entry fails the test just as a missing or changed
    // one does.
    EXPECT_EQ(status->userInfo, (Dictionary { { "errorCode", "0" }, { "strErrorMsg", "success" },
                                              { "RequstResultCode", "0" }, { "last_update_time", "1700001234" },
                                              { "latest_data_version", "7" } }));

    const auto address = postOf([] { adapter().contactsGetMyContacts(); });
    ASSERT_TRUE(address);
    EXPECT_EQ(address->name, ContactsAdapter::kPackageAddressNotification);
    EXPECT_EQ(field(*address, "file_url"), Value(server.baseUrl() + "pkg/directory.db.gz"));
    // The size is the length of the served body: "package bytes" has 13 characters.
    EXPECT_EQ(field(*address, "file_size"), Value("13"));
    EXPECT_EQ(field(*address, "result_code"), Value("0"));

    site.downloadAllowed = true;
    // Served again so that the route answers with the changed permission; the first check covered
    // false, this one covers true.
    testserver::serveCallerData(server, site, "package bytes");
    const auto allowed = postOf([] { adapter().contactsGetAccessiableResourcesy(); });
    ASSERT_TRUE(allowed);
    EXPECT_EQ(field(*allowed, "accessiable_db"), Value(true));
}

// Prepares what a download needs before it can be judged: stored keys that match those the test
// packages are built with, and a hidden overlay, so that any visible text comes from the download
// under test.
class ContactsDownloadTest : public ContactsAdapterTest {
protected:
    void SetUp() override
    {
        ContactsAdapterTest::SetUp();
        setEnterpriseName("远景科技");
        // These are the keys packageOf uses to build its databases. With other stored keys, a
        // lookup by phone number could fail even after a good write.
        ASSERT_TRUE(setHashKeyValue(keys.phoneHashKey.c_str()));
        ASSERT_TRUE(setInfoKeyValue(keys.infoKey.c_str()));
        bar = CustomStatueBar::shareCustomStatueBar();
        // The bar is a shared object, so an earlier user may have left it visible; overlay would
        // then report text that no download here produced.
        bar->setHidden(true);
    }

    // Downloads from `path` and returns the notification's user info.
    Dictionary download(const std::string& path)
    {
        // The base address already ends in a slash, so callers pass pkg/first.db.gz for the route
        // /pkg/first.db.gz.
        const auto posted = postOf([&] { adapter().contactsDownloadMyContacts({ server.baseUrl() + path }); });
        // An ASSERT can't be used in a function that returns a value, hence the check followed by
        // an explicit early return.
        EXPECT_TRUE(posted);
        if (!posted)
            return {};
        EXPECT_EQ(posted->name, ContactsAdapter::kDownloadNotification);
        return posted->userInfo;
    }

    // The overlay's text once its opening has played; nothing while hidden.
    std::optional<std::string> overlay()
    {
        // Moves past the show delay and the opening, plus a margin of 0.1, so a bar still hidden
        // afterwards was never asked to open.
        platform::RunLoop::main().advance(CustomStatueBar::kShowDelay + CustomStatueBar::kOpenDuration + 0.1);
        if (bar->isHidden())
            return std::nullopt;
        // Copied before the clock runs on through the hide delay. That lets the bar close again,
        // and the next call does not mistake this message for a new one.
        std::string text = bar->defaultLabel().text();
        platform::RunLoop::main().advance(CustomStatueBar::kHideDelay);
        return text;
    }

    static bool knowsZhang() { return queryEContactsByPhone("13800138000").found; }

    testserver::CallerKeys keys { "hash-key-1", "info-key-1" };
    testserver::CallerPerson zhang { "E1", "张三", "研发部", "工程师", { "13800138000" } };
    std::shared_ptr<CustomStatueBar> bar;
};

// Runs three downloads in a fixed order: a failed transfer with no database yet, a good package,
// and a package whose write fails. The last needs the database of the second, since it checks that
// the old contents survive.
TEST_F(ContactsDownloadTest, TheSuccessMessageFollowsOnlyAWrittenDatabase)
{
    // Builds a database for the given people with the fixture's keys and wraps it as a gzip
    // package, so each route can serve a distinct set of people.
    const auto packageOf = [this](const std::vector<testserver::CallerPerson>& people) {
        return testserver::packageResponse(testserver::CallerDirectory::package(
            testserver::CallerDirectory::database(people, keys), testserver::PackageForm::Gzip));
    };
    server.route("GET", "/pkg/gone.db.gz", Response::json("{}", 500));
    server.route("GET", "/pkg/first.db.gz", packageOf({ zhang }));
    server.route("GET", "/pkg/second.db.gz", packageOf({ { "E2", "李四", "市场部", "经理", { "13900139000" } } }));

    // A transport failure: no write, no overlay.
    Dictionary failed = download("pkg/gone.db.gz");
    // An HTTP 500 reads as -1 for a download, whereas the same status gives -2 for the key
    // request.
    EXPECT_EQ(failed["errorCode"], Value("-1"));
    EXPECT_EQ(failed["iErrorCode"], Value("-1"));
    EXPECT_EQ(overlay(), std::nullopt);
    EXPECT_FALSE(existDB());

    Dictionary written = download("pkg/first.db.gz");
    EXPECT_EQ(written["errorCode"], Value("0"));
    EXPECT_EQ(written["iErrorCode"], Value("0"));
    EXPECT_EQ(written["result_code"], Value("0"));
    EXPECT_EQ(overlay(), std::string(ContactsAdapter::kDownloadSucceededMessage));
    EXPECT_TRUE(knowsZhang());

    // A package the database write refuses reads as a failure, and the
    // database written before stays.
    setDatabaseWriteFailsForTesting(true);
    // The forced write failure covers just this download and is switched off before the checks, so
    // it can't affect later writes.
    Dictionary refused = download("pkg/second.db.gz");
    setDatabaseWriteFailsForTesting(false);
    // result_code stays 0 because the transfer itself succeeded; only the two error codes reveal
    // that the package was not written.
    EXPECT_EQ(refused, (Dictionary { { "errorCode", "-1" }, { "strErrorMsg", ContactsAdapter::kDataErrorMessage },
                                     { "result_code", "0" }, { "iErrorCode", "-1" } }));
    EXPECT_EQ(overlay(), std::nullopt);
    // Both lookups are needed: the first shows that the old database is still readable, the second
    // that nothing of the refused package got in.
    EXPECT_TRUE(knowsZhang());
    EXPECT_FALSE(queryEContactsByPhone("13900139000").found);
}

} // namespace
