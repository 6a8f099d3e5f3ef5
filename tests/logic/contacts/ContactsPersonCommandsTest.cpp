// The my-department, person-detail and search commands against the loopback
// server: what each puts on the wire, which keys each list reads, which
// answers the cache keeps, and that the token stays out of the log.

#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/MessageCacheCenter.h"
#include "logic/core/Settings.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/logic/contacts/ContactsTestSupport.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace contacts_person_test {
namespace {

using testserver::Response;
using Contact = IContactsCallback::EnterpriseContactStruct;
using MyDepartment = IContactsCallback::ContactsMyDepartmentResponseStruct;
using Search = IContactsCallback::ContactsSearchResponseStruct;
using PersonDetail = IContactsCallback::ContactsPersonDetailResponseStruct;

// The three paths serve twice: each is registered as a route on the loopback server and compared
// with the target the request arrived at, so a command that builds another path fails in both
// places.
constexpr const char* kMyDepartmentPath = "/contacts/get_my_department.json";
constexpr const char* kPersonDetailPath = "/contacts/person_detail.json";
constexpr const char* kSearchPath = "/contacts/search_all.json";
// The message expected together with code -1 when the body is not JSON, such as an HTML page
// served with status 200.
constexpr const char* kDataError = "数据错误,请重试";

using contactstest::Answer;
using contactstest::RecordingCallback;

// A node carrying every key name any list might read; the values tell which
// key a member was taken from.
std::string fullNode(const std::string& id, const std::string& type = "person")
{
    // Look-alike keys carry different values: mail gives m@x but email e@x, main_phone 111 but
    // main_number 222, work_state ws but wrok_state wr. The misspelt key is deliberate, since
    // search reads it while the domain flag is off. sub_children_self is a text and its two
    // neighbours are numbers, so reading 2 from it shows that both forms are accepted.
    return R"({"id":")" + id + R"(","type":")" + type
        + R"(","name":"王五","station":"架构师","department":"研发部","place":"北京总部","mail":"m@x",)"
          R"("email":"e@x","main_phone":"111","main_number":"222","work_state":"ws","wrok_state":"wr",)"
          R"("user_name":"wangwu","sub_depart_number":1,"sub_children_self":"2","sub_children_all":7})";
}

// Wraps finished JSON objects in the object with a "contact" array that the lists use. The nodes
// are pasted as they are, without escaping, so each must already be valid JSON. No nodes gives
// {"contact":[]}.
std::string contactList(const std::vector<std::string>& nodes)
{
    std::string text = R"({"contact":[)";
    for (std::size_t i = 0; i < nodes.size(); ++i)
        text += (i ? "," : "") + nodes[i];
    return text + "]}";
}

// Pastes the payload unquoted, so it must be a complete JSON value. The outer code is 0 here and
// is separate from the result_code inside the payload; the tests check the two independently.
std::string answerWith(const std::string& zumet) { return R"({"code":0,"msg":"ok","zumet":)" + zumet + "}"; }

// resultCode is the inner code, while the outer one stays 0. Without a manager the key is left out
// altogether instead of being sent as an empty list. The first letter of each id names the list it
// sits in, so a list read from the wrong key shows up in the ids.
std::string myDepartmentAnswer(int resultCode = 0, bool withManager = true)
{
    std::string result = "{";
    if (withManager)
        result += R"("manager":)" + contactList({ fullNode("m1"), fullNode("m2") }) + ",";
    // The parents node says "person" on purpose: the type "depart" expected from that list then
    // cannot have come from the answer and must be set by the reading code.
    result += R"("same_manager":)" + contactList({ fullNode("s1") }) + R"(,"contacts":)"
        + contactList({ fullNode("c1") }) + R"(,"parents":)" + contactList({ fullNode("p1", "person") })
        + R"(,"direct_reports":)" + contactList({ fullNode("d1") }) + "}";
    return answerWith(R"({"result_code":)" + std::to_string(resultCode) + R"(,"desc":"成功","result":)" + result
                      + "}");
}

// A person in the domain shape: two typed calls (and one whose type only
// looks like a work number), and reporting lines with one id-less entry.
std::string domainPerson(const std::string& resultCode = "0")
{
    // The result code is pasted raw, so a caller can pass a number or, with its own quotes, a
    // text. In this shape the person sits under "result" and the job title is in "station";
    // "vocation" holds a decoy. The third call's type ends in a space, so it does not equal the
    // work type and its number is expected among the personal phones.
    return answerWith(R"({"result_code":)" + resultCode + R"(,"desc":"成功","result":{"person":{)"
                      R"("person_id":"10002","id_code":"E10002","email":"wangwu@example.com","department":"研发部",)"
                      R"("place":"北京总部","station":"架构师","vocation":"旧职位","name":"王五","work_state":"正常上班",)"
                      R"("all_calls":{"calls":[{"phone_number":"010-88881002","phone_type":"工作电话"},)"
                      R"({"phone_number":"13700137000","phone_type":"私人电话"},)"
                      R"({"phone_number":"010-1","phone_type":"工作电话 "}]},)"
                      R"("manager":{"contact":[)" + fullNode("10000") + R"(,{"name":"无编号"},)" + fullNode("10009")
                      + R"(]},"same_manager":)" + contactList({ fullNode("10003") }) + R"(,"direct_reports":)"
                      + contactList({ fullNode("10101") }) + "}}}");
}

std::string olderPerson()
{
    // In the older shape the person sits directly in the payload with no "result" around it, the
    // title comes from "vocation" and "station" is the decoy. Phones come ready sorted in three
    // arrays. The manager list is there to show that this shape does not read it.
    return answerWith(R"({"result_code":0,"desc":"成功","person":{)"
                      R"("person_id":"10002","id_code":"E10002","email":"wangwu@example.com","department":"研发部",)"
                      R"("place":"北京总部","station":"不读","vocation":"架构师","name":"王五","work_state":"正常上班",)"
                      R"("all_calls":{"matched_phones":[{"number":"010-88881002"}],)"
                      R"("business_phones":[{"number":"010-88880000"},{"number":"010-88880001"}],)"
                      R"("personal_phones":[{"number":"13700137000"}]},)"
                      R"("manager":)" + contactList({ fullNode("10000") }) + "}}");
}

// A valid person answer of exactly `size` bytes.
std::string personOfSize(std::size_t size)
{
    const std::string head = R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":")";
    const std::string tail = R"(","person":{"name":"王五"}}})";
    // The padding goes into desc, leaving the person readable at every size. The size counts
    // bytes, so the two-character name takes six in UTF-8. It must be at least head plus tail: a
    // smaller one would wrap the unsigned subtraction and the string constructor would throw.
    return head + std::string(size - head.size() - tail.size(), 'x') + tail;
}

// Holds one loopback server and one recording callback per test, and points the process-wide
// settings at them. Those settings outlive a test, so SetUp writes each one again instead of
// relying on what the previous test left behind.
class ContactsPersonCommandsTest : public testing::Test {
protected:
    // Made only of characters that percent encoding leaves alone, so the same text can be expected
    // in forms and query strings and searched for in the logs.
    static constexpr const char* kToken = "Pers0n-Token_77";

    void SetUp() override
    {
        // The address and the key come from this test's own server, so both must be stored before
        // the first command is sent.
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        platform::UserDefaults::standard().setObjectForKey(server.publicKeyBase64(), "rsakey");
        // Chinese with the domain flag off is the base state; tests that need English or the
        // domain shape switch from here.
        setLanguage("zh-Hans");
        setDomain(false);
        // A fatal failure in SetUp makes the test framework skip the test body, so no test runs
        // with a leftover token.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
    }

    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the server and the callback
        // still exist while the module is reset.
        ManagerModule::resetForTesting();
        // The answer cache stays open on the previous case's device root otherwise.
        MCC_close();
    }

    static void setLanguage(const char* language)
    {
        // The setting is a list of languages, hence the one-element array around the single value.
        platform::UserDefaults::standard().setObjectForKey(platform::Array { language }, "AppleLanguages");
    }
    static void setDomain(bool on)
    {
        // The commands look at this flag at different moments: person detail fixes its shape when
        // the request is made, search looks when the answer is read. Two tests flip it in between
        // to pin that down.
        platform::UserDefaults::standard().setObjectForKey(platform::Value(on), "kDomainEnter");
    }

    // Looked up on each call instead of being kept, so no reference is carried across the reset in
    // TearDown.
    static IContacts& module() { return *ManagerModule::sharedManagerModule()->getIContactsInstance(); }

    // The returned pointer serves the tests only as a key for findCommand. The command may already
    // be gone when the call returns, as with an answer from the cache, so it must not be
    // dereferenced.
    ICommand* myDepartment() { return module().contactsMyDepartment(&callback); }
    // The main number is not expected in any of the request forms, and the cache test shows that
    // changing it still finds the stored answer. That is why most calls can leave it at the
    // default.
    ICommand* personDetail(const std::string& searchInfo, const std::string& mainNumber = "13900000000")
    {
        IContacts::ContactsPersonDetailRequestStruct r;
        r.search_info = searchInfo;
        r.main_number = mainNumber;
        return module().contactsPersonDetail(&callback, r);
    }
    ICommand* search(const std::string& key, int page)
    {
        IContacts::ContactsSearchRequestStruct r;
        r.search_key = key;
        r.page = page;
        return module().contactsSearch(&callback, r);
    }

    // The one answer of a one-request step; clears the answers first.
    std::optional<Answer> answerOf(const std::function<void()>& send)
    {
        return commandtest::oneAnswer(callback.answers, send, 0);
    }

    // Sends, then lets `meanwhile` run before the answer can arrive.
    std::optional<Answer> answerAfter(const std::function<void()>& send, const std::function<void()>& meanwhile)
    {
        // Works only for requests that go to the server. An answer from the cache would arrive
        // inside send() and fail the next check, so callers use a search text not seen before or a
        // command that is not cached.
        callback.answers.clear();
        send();
        EXPECT_TRUE(callback.answers.empty());
        meanwhile();
        // Answers are delivered while the loop is pumped, so whatever meanwhile changed is in
        // place before the answer is read. If none arrives in time the result is empty, and
        // callers assert on it before using it.
        if (!test::pumpUntil([&] { return !callback.answers.empty(); }))
            return std::nullopt;
        return callback.answers.front();
    }

    static std::string logText() { return test::logFileText(getDocumentDir()); }

    // Declared before the callback and therefore destroyed after it.
    testserver::HttpServer server;
    RecordingCallback callback;
};

// Keeps the order and keeps entries without an id as empty texts, so comparing the result checks
// the number, the order and the missing ids of a list in one step.
std::vector<std::string> idsOf(const std::list<Contact>& list)
{
    std::vector<std::string> ids;
    for (const Contact& contact : list)
        ids.push_back(contact.id);
    return ids;
}

// ---- my department ----

TEST_F(ContactsPersonCommandsTest, MyDepartmentSendsVersionAlwaysAndTheLanguageOnlyInEnglish)
{
    // The answer comes in an envelope here and as plain JSON in the next test; the command has to
    // read both.
    server.route("POST", kMyDepartmentPath, Response::json(myDepartmentAnswer()).inEnvelope());
    struct Case {
        const char* language;
        std::string form;
        int hits; // the English request is not answered from the Chinese one's cache
    };
    // The expected form has its keys in alphabetical order and an ampersand after each pair, the
    // last one included. English therefore puts language in front of token, while version is there
    // in both cases.
    const Case cases[] = {
        { "zh-Hans", std::string("token=") + kToken + "&version=2&", 1 },
        { "en", std::string("language=en&token=") + kToken + "&version=2&", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        const auto answer = answerOf([&] { myDepartment(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "my department");
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->department.contacts.size(), 1u);
        // The count runs on over both cases. A second value of 1 would mean that the English
        // request was served the stored Chinese answer.
        EXPECT_EQ(server.hits("POST", kMyDepartmentPath), c.hits);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        // The target equals the bare path, so nothing travels in the query string; the whole form
        // is inside the envelope in the body.
        EXPECT_EQ(request->target, kMyDepartmentPath);
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request->header("Content-Security"), "1");
        ASSERT_TRUE(request->envelope) << request->envelopeError;
        EXPECT_EQ(request->envelope->formText, c.form);
    }
    // Finding the path first proves that the request was logged at all. Without that, the missing
    // token would prove nothing.
    const std::string log = logText();
    EXPECT_NE(log.find("contacts/get_my_department.json"), std::string::npos);
    EXPECT_EQ(log.find(kToken), std::string::npos);
}

TEST_F(ContactsPersonCommandsTest, MyDepartmentListsReadTheirOwnKeysAndParentsAreDepartments)
{
    server.route("POST", kMyDepartmentPath, Response::json(myDepartmentAnswer()));
    const auto answer = answerOf([&] { myDepartment(); });
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->code, 0);
    const MyDepartment& d = answer->department;
    EXPECT_EQ(d.result_code, 0);
    EXPECT_EQ(d.desc, "成功");
    EXPECT_EQ(idsOf(d.manager), (std::vector<std::string> { "m1", "m2" }));
    EXPECT_EQ(idsOf(d.same_manager), std::vector<std::string> { "s1" });
    EXPECT_EQ(idsOf(d.contacts), std::vector<std::string> { "c1" });
    EXPECT_EQ(idsOf(d.parents), std::vector<std::string> { "p1" });
    EXPECT_EQ(idsOf(d.direct_reports), std::vector<std::string> { "d1" });

    struct Case {
        const char* list;
        // A reference into the answer above, so that answer must outlive the table. The front()
        // calls that fill it need non-empty lists, which the id checks look at first.
        const Contact& got;
        std::string mainPhone;
        std::string type;
        int counts; // all three
    };
    // contacts and parents take the phone from main_number and so expect 222; the other three take
    // it from main_phone and expect 111. A count of -1 stands for the node's own values 1, 2 and
    // 7, and 0 for parents, whose three counts stay zero although the node carries them.
    const Case cases[] = {
        { "manager", d.manager.front(), "111", "person", -1 },
        { "same_manager", d.same_manager.front(), "111", "person", -1 },
        { "direct_reports", d.direct_reports.front(), "111", "person", -1 },
        { "contacts", d.contacts.front(), "222", "person", -1 },
        { "parents", d.parents.front(), "222", "depart", 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.list);
        EXPECT_EQ(c.got.mail, "m@x");
        EXPECT_EQ(c.got.main_phone, c.mainPhone);
        EXPECT_EQ(c.got.work_state, "ws");
        EXPECT_EQ(c.got.user_name, "wangwu");
        EXPECT_EQ(c.got.type, c.type);
        EXPECT_EQ(c.got.name, "王五");
        EXPECT_EQ(c.got.station, "架构师");
        EXPECT_EQ(c.got.department, "研发部");
        EXPECT_EQ(c.got.place, "北京总部");
        if (c.counts == 0) {
            EXPECT_EQ(c.got.sub_depart_number, 0);
            EXPECT_EQ(c.got.sub_children_self, 0);
            EXPECT_EQ(c.got.sub_children_all, 0);
        } else {
            EXPECT_EQ(c.got.sub_depart_number, 1);
            EXPECT_EQ(c.got.sub_children_self, 2);
            EXPECT_EQ(c.got.sub_children_all, 7);
        }
    }
}

TEST_F(ContactsPersonCommandsTest, MyDepartmentKeepsWhatAnIncompleteAnswerHolds)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        std::size_t managers, others; // others: each of the four other lists
        int resultCode;
    };
    // Missing parts become empty lists, not errors. A result code sent as the text "3" is read as
    // 3, and a manager value that is an array instead of an object gives no managers. With outer
    // code 5 the payload is not read at all: its result_code is 0, yet the record keeps -1.
    const Case cases[] = {
        { "no manager", Response::json(myDepartmentAnswer(0, false)), 0, "ok", 0, 1, 0 },
        { "no result", Response::json(answerWith(R"({"result_code":"3","desc":"无"})")), 0, "ok", 0, 0, 3 },
        { "lists without contact",
          Response::json(answerWith(R"({"result_code":0,"result":{"manager":[{"id":"1"}],"contacts":{}}})")), 0, "ok",
          0, 0, 0 },
        { "server code 5", Response::json(R"({"code":5,"msg":"无权限","zumet":{"result_code":0}})"), 5, "无权限", 0, 0,
          -1 },
        { "HTML page", Response::text("<html><body>502</body></html>"), -1, kDataError, 0, 0, -1 },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A token of its own, so no case is answered from another's cache entry.
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "token-" + std::to_string(++n)));
        server.route("POST", kMyDepartmentPath, c.response);
        const auto answer = answerOf([&] { myDepartment(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_EQ(answer->msg, c.msg);
        const MyDepartment& d = answer->department;
        EXPECT_EQ(d.result_code, c.resultCode);
        EXPECT_EQ(d.manager.size(), c.managers);
        for (const auto* list : { &d.same_manager, &d.contacts, &d.parents, &d.direct_reports })
            EXPECT_EQ(list->size(), c.others);
    }
}

TEST_F(ContactsPersonCommandsTest, MyDepartmentIsReusedWithinTheHourButNotAfterAnExpiredLogin)
{
    // Both scripted answers have outer code 0 and differ in the inner one: 2 in the first, 0 in
    // the second. The outer code alone therefore cannot decide what is stored.
    server.script("POST", kMyDepartmentPath,
                  { Response::json(myDepartmentAnswer(2)).inEnvelope(), Response::json(myDepartmentAnswer()).inEnvelope() });
    const auto expired = answerOf([&] { myDepartment(); });
    ASSERT_TRUE(expired);
    // An expired login is still delivered as a normal answer with its lists filled; only keeping
    // it is refused.
    EXPECT_EQ(expired->code, 0);
    EXPECT_EQ(expired->department.result_code, 2);
    EXPECT_EQ(expired->department.contacts.size(), 1u);
    ASSERT_TRUE(answerOf([&] { myDepartment(); }));
    // The second request reached the server, so the first answer was not stored. This second
    // answer is the one reused below.
    EXPECT_EQ(server.hits("POST", kMyDepartmentPath), 2);

    // Answered before the operation returned, with the command listed while
    // its callback ran and gone afterwards.
    callback.answers.clear();
    // Nothing is pumped between this call and the size check, so an answer found there was
    // delivered inside the call itself.
    const ICommand* key = myDepartment();
    ASSERT_EQ(callback.answers.size(), 1u);
    EXPECT_EQ(callback.answers[0].code, 0);
    EXPECT_EQ(callback.answers[0].liveCommands, 1u);
    EXPECT_EQ(callback.answers[0].department.manager.size(), 2u);
    EXPECT_FALSE(ManagerModule::sharedManagerModule()->findCommand(key));
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    EXPECT_EQ(server.hits("POST", kMyDepartmentPath), 2);
}

// ---- person detail ----

TEST_F(ContactsPersonCommandsTest, PersonDetailIsAGetWithTheEnvelopeAfterTheQuestionMark)
{
    // One older-shape answer serves all four cases, the domain one included. This test looks only
    // at the request and the outer code, so it does not matter that the domain case finds no
    // person in it.
    server.route("GET", kPersonDetailPath, Response::json(olderPerson()).inEnvelope());
    struct Case {
        const char* name;
        bool domain;
        const char* language;
        std::string searchInfo;
        std::string form;
    };
    const std::string token = std::string("token=") + kToken;
    // Each case differs from the others in search text, flag or language. Were one answered from
    // the cache, lastRequest would still show the previous form and the comparison would fail. In
    // the last case the plus becomes %2B, the space %20 and the ampersand %26; a bare ampersand
    // would end the value after 137.
    const Case cases[] = {
        { "older", false, "zh-Hans", "wangwu", "search_info=wangwu&" + token + "&" },
        { "domain", true, "zh-Hans", "wangwu", "search_info=wangwu&" + token + "&version=2&" },
        { "older, English", false, "en", "wangwu", "language=en&search_info=wangwu&" + token + "&" },
        { "a number", false, "zh-Hans", "+86 137&0013", "search_info=%2B86%20137%260013&" + token + "&" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDomain(c.domain);
        setLanguage(c.language);
        const auto answer = answerOf([&] { personDetail(c.searchInfo); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "person detail");
        EXPECT_EQ(answer->code, 0);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        EXPECT_EQ(request->path, kPersonDetailPath);
        // rfind with start 0 can match only at the very beginning, so this checks that the query
        // starts with rkey=.
        EXPECT_EQ(request->query.rfind("rkey=", 0), 0u) << request->query;
        // The first and the last question mark are the same one, so the envelope adds no second.
        EXPECT_EQ(request->target.find('?'), request->target.rfind('?'));
        EXPECT_TRUE(request->body.empty());
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_EQ(request->header("Content-Security"), "1");
        ASSERT_TRUE(request->envelope) << request->envelopeError;
        EXPECT_EQ(request->envelope->formText, c.form);
        EXPECT_EQ(testserver::findValue(request->envelope->form, "search_info"), c.searchInfo);
    }
    const std::string log = logText();
    // This URL may be logged with its query because the token in it is inside the envelope. Search
    // sends its token in the clear, and its URL must stay out of the log.
    EXPECT_NE(log.find("contacts/person_detail.json?"), std::string::npos);
    EXPECT_EQ(log.find(kToken), std::string::npos);
}

TEST_F(ContactsPersonCommandsTest, PersonDetailReadsTheShapeItAskedFor)
{
    struct Case {
        const char* name;
        bool domain;
        std::string answer;
        std::string station;
        std::vector<std::string> matched, business, personal;
        std::vector<std::string> managers, sameManager, reports;
    };
    // In the domain shape the work number goes to the matched phones, the other two to the
    // personal ones, and the business list stays empty. Of the three manager entries the one
    // without an id is dropped, leaving 10000 and 10009. The older case expects no managers
    // although its answer lists one.
    const Case cases[] = {
        { "domain", true, domainPerson(), "架构师", { "010-88881002" }, {}, { "13700137000", "010-1" },
          { "10000", "10009" }, { "10003" }, { "10101" } },
        { "older", false, olderPerson(), "架构师", { "010-88881002" }, { "010-88880000", "010-88880001" },
          { "13700137000" }, {}, {}, {} },
        // Asked in one shape, answered in the other: only the result is read.
        { "domain asked, older answered", true, olderPerson(), "", {}, {}, {}, {}, {}, {} },
        { "older asked, domain answered", false, domainPerson(), "", {}, {}, {}, {}, {}, {} },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setDomain(c.domain);
        server.route("GET", kPersonDetailPath, Response::json(c.answer));
        // A new search text for each case keeps the cache from answering with the previous case's
        // person.
        const auto answer = answerOf([&] { personDetail("p" + std::to_string(++n)); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->code, 0);
        const PersonDetail& p = answer->person;
        // The result code and desc sit in the payload itself in both shapes, so they are read even
        // when the person is not found where it was expected.
        EXPECT_EQ(p.result_code, 0);
        EXPECT_EQ(p.desc, "成功");
        EXPECT_EQ(p.station, c.station);
        // An empty expected station doubles as the sign that no person was read, and then all the
        // other fields must be empty too.
        const bool read = !c.station.empty();
        EXPECT_EQ(p.name, read ? "王五" : "");
        EXPECT_EQ(p.person_id, read ? "10002" : "");
        EXPECT_EQ(p.id_code, read ? "E10002" : "");
        EXPECT_EQ(p.email, read ? "wangwu@example.com" : "");
        EXPECT_EQ(p.department, read ? "研发部" : "");
        EXPECT_EQ(p.place, read ? "北京总部" : "");
        EXPECT_EQ(p.work_state, read ? "正常上班" : "");
        EXPECT_EQ(std::vector<std::string>(p.matched_phones.begin(), p.matched_phones.end()), c.matched);
        EXPECT_EQ(std::vector<std::string>(p.business_phones.begin(), p.business_phones.end()), c.business);
        EXPECT_EQ(std::vector<std::string>(p.personal_phones.begin(), p.personal_phones.end()), c.personal);
        EXPECT_EQ(idsOf(p.manager), c.managers);
        EXPECT_EQ(idsOf(p.same_manager), c.sameManager);
        EXPECT_EQ(idsOf(p.direct_reports), c.reports);
        if (!p.manager.empty()) {
            const Contact& manager = p.manager.front();
            EXPECT_EQ(manager.mail, "m@x");
            EXPECT_EQ(manager.main_phone, "111");
            EXPECT_EQ(manager.work_state, "ws");
            EXPECT_EQ(manager.user_name, "wangwu");
        }
    }
}

TEST_F(ContactsPersonCommandsTest, PersonDetailShapeIsFixedWhenTheRequestIsMade)
{
    struct Case {
        bool domainAtRequest;
        std::string answer;
        std::string station;
    };
    // Each answer has the shape that fits the flag at request time. If the flag were looked up
    // again on arrival, the person would be sought in the wrong place and the station would come
    // out empty, as in the crossed cases of the test before.
    const Case cases[] = {
        { true, domainPerson(), "架构师" },
        { false, olderPerson(), "架构师" },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domainAtRequest ? "domain, then not" : "not, then domain");
        server.route("GET", kPersonDetailPath, Response::json(c.answer));
        setDomain(c.domainAtRequest);
        const auto answer = answerAfter([&] { personDetail("q" + std::to_string(++n)); },
                                        [&] { setDomain(!c.domainAtRequest); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->person.station, c.station);
        EXPECT_EQ(answer->person.matched_phones.size(), 1u);
    }
}

TEST_F(ContactsPersonCommandsTest, PersonDetailCacheKeepsOnlySuccessesOfTheSameTokenUnder40000Bytes)
{
    // A text result code of "0" counts as 0 and is kept.
    server.route("GET", kPersonDetailPath, Response::json(domainPerson(R"("0")")).inEnvelope());
    setDomain(true);
    ASSERT_TRUE(answerOf([&] { personDetail("wangwu"); }));
    callback.answers.clear();
    const ICommand* key = personDetail("wangwu");
    ASSERT_EQ(callback.answers.size(), 1u);
    EXPECT_EQ(callback.answers[0].person.name, "王五");
    EXPECT_EQ(callback.answers[0].liveCommands, 1u);
    EXPECT_FALSE(ManagerModule::sharedManagerModule()->findCommand(key));
    // Still one hit after two requests: the second was answered from the store before its call
    // returned.
    EXPECT_EQ(server.hits("GET", kPersonDetailPath), 1);

    // The main number is no part of the key; the token is.
    ASSERT_TRUE(answerOf([&] { personDetail("wangwu", "another number"); }));
    EXPECT_EQ(server.hits("GET", kPersonDetailPath), 1);
    // The new token stays in force for the cases below, which are unaffected because each asks for
    // a text of its own.
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", "a-newer-token"));
    ASSERT_TRUE(answerOf([&] { personDetail("wangwu"); }));
    EXPECT_EQ(server.hits("GET", kPersonDetailPath), 2);

    struct Case {
        const char* name;
        Response response;
        bool kept;
        std::string person; // the name delivered
    };
    // The size limit is exclusive: 39999 bytes are kept and 40000 are not, though both deliver the
    // person. The other three are refused for their content: a non-zero inner code, a non-zero
    // outer code and a body that is not JSON.
    const Case cases[] = {
        { "39999 bytes", Response::json(personOfSize(39999)), true, "王五" },
        { "40000 bytes", Response::json(personOfSize(40000)), false, "王五" },
        { "result code 1", Response::json(answerWith(R"({"result_code":1,"desc":"无此人"})")), false, "" },
        { "server code 5", Response::json(R"({"code":5,"msg":"无权限"})"), false, "" },
        { "HTML page", Response::text("<html><body>维护中</body></html>"), false, "" },
    };
    // The sized answers carry the person directly in the payload, which only the older shape
    // reads.
    setDomain(false);
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string who = "r" + std::to_string(++n);
        server.route("GET", kPersonDetailPath, c.response);
        const auto first = answerOf([&] { personDetail(who); });
        ASSERT_TRUE(first);
        EXPECT_EQ(first->person.name, c.person);
        // Taken between the two requests, so only the second counts: a stored answer leaves the
        // number as it is, a refused one raises it by one.
        const int hits = server.hits("GET", kPersonDetailPath);
        const auto second = answerOf([&] { personDetail(who); });
        ASSERT_TRUE(second);
        EXPECT_EQ(server.hits("GET", kPersonDetailPath), c.kept ? hits : hits + 1);
        EXPECT_EQ(second->code, first->code);
    }
}

TEST_F(ContactsPersonCommandsTest, PersonDetailFailuresKeepAFreshRecord)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
    };
    // Each case fails at another stage. The code 5 answer holds a complete person that must be
    // ignored, and the status 500 answer holds a valid body that must not be read. A missing
    // payload is no error by itself: code and message come through as sent and the record stays
    // empty.
    const Case cases[] = {
        { "HTML page with status 200", Response::text("<!DOCTYPE html><html><body>登录</body></html>"), -1, kDataError },
        { "server code 5", Response::json(R"({"code":5,"msg":"无权限","zumet":{"result_code":0,"person":{"name":"x"}}})"),
          5, "无权限" },
        { "no payload", Response::json(R"({"code":0,"msg":"空"})"), 0, "空" },
        { "status 500", Response::json(olderPerson(), 500), -2, HttpClient::kNot200Message },
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kPersonDetailPath, c.response);
        const auto answer = answerOf([&] { personDetail("f" + std::to_string(++n)); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_EQ(answer->msg, c.msg);
        EXPECT_EQ(answer->person.name, "");
        EXPECT_TRUE(answer->person.matched_phones.empty());
        // A failed command must leave the manager's list just as a successful one does.
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
}

// ---- search ----

TEST_F(ContactsPersonCommandsTest, SearchPutsTheKeyEncodedOnceAfterTheTokenAndLogsNoUrl)
{
    server.route("GET", kSearchPath, Response::json(answerWith(R"({"result_code":0})")));
    struct Case {
        const char* language;
        std::string key;
        int page;
        std::string query;
    };
    const std::string token = std::string("token=") + kToken;
    // Unlike the enveloped forms, the order is fixed and not alphabetical, there is no closing
    // ampersand, and version comes only together with English. The Chinese key becomes its three
    // UTF-8 bytes, %E5%BC%A0; encoding twice would give %25E5 and so on. In the last key the
    // ampersand, plus, space and percent sign become %26, %2B, %20 and %25.
    const Case cases[] = {
        { "zh-Hans", "张", 2, token + "&search_key=%E5%BC%A0&page=2" },
        { "en", "张", 2, token + "&search_key=%E5%BC%A0&page=2&version=2&language=en" },
        { "zh-Hans", "a&b+c %", 1, token + "&search_key=a%26b%2Bc%20%25&page=1" },
    };
    // The console is captured around all the requests, the failing one included, because a URL
    // could be printed there as well as written to the log file.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        setLanguage(c.language);
        const auto answer = answerOf([&] { search(c.key, c.page); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "search");
        EXPECT_EQ(answer->code, 0);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // Comparing the whole target pins the order of the parameters and rules out extra ones.
        EXPECT_EQ(request->target, std::string(kSearchPath) + "?" + c.query);
        EXPECT_EQ(request->queryValue("search_key"), c.key);
        EXPECT_TRUE(request->body.empty());
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        // The header is absent because nothing is enveloped here: the query above is readable as
        // it stands.
        EXPECT_FALSE(request->header("Content-Security"));
    }
    // A failed exchange logs nothing of the URL either.
    server.route("GET", kSearchPath, Response::json("{}", 404));
    const auto failed = answerOf([&] { search("张", 1); });
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->code, -2);
    // The encoded key is looked for as well, so a line that printed only the query would also be
    // caught.
    for (const std::string& text : { out, err, logText() }) {
        EXPECT_EQ(text.find(kToken), std::string::npos);
        EXPECT_EQ(text.find("search_all.json"), std::string::npos);
        EXPECT_EQ(text.find("%E5%BC%A0"), std::string::npos);
    }
}

TEST_F(ContactsPersonCommandsTest, SearchReadsEveryContactAndThePagerUnlessItIsAnArray)
{
    struct Case {
        const char* name;
        std::string zumet;
        std::vector<std::string> ids;
        int curPage, totalCount, totalPages;
    };
    // A total_count sent as text is read as 45. A pager that is an array, or is missing, leaves
    // three zeros, and a pager holding only cur_page sets just that. An element without an id
    // stays in the list with an empty id, unlike in the manager list of the person detail.
    const Case cases[] = {
        { "full page",
          R"({"result_code":0,"desc":"成功","result":{"contacts":)" + contactList({ fullNode("1"), fullNode("2") })
              + R"(,"pager":{"cur_page":2,"total_count":"45","total_pages":3}}})",
          { "1", "2" }, 2, 45, 3 },
        { "pager an empty array",
          R"({"result_code":0,"desc":"成功","result":{"contacts":)" + contactList({ fullNode("1") })
              + R"(,"pager":[]}})",
          { "1" }, 0, 0, 0 },
        { "element without id",
          R"({"result_code":0,"desc":"成功","result":{"contacts":{"contact":[{"name":"总部前台","type":"public_res"},)"
              + fullNode("2") + "]}}}",
          { "", "2" }, 0, 0, 0 },
        { "contacts without contact", R"({"result_code":0,"desc":"成功","result":{"contacts":{},"pager":{"cur_page":1}}})",
          {}, 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kSearchPath, Response::json(answerWith(c.zumet)));
        // Key and page are the same in each case, yet each gets its own answer, so search results
        // are not reused from a cache.
        const auto answer = answerOf([&] { search("王", 1); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->code, 0);
        const Search& s = answer->search;
        EXPECT_EQ(s.result_code, 0);
        EXPECT_EQ(s.desc, "成功");
        EXPECT_EQ(idsOf(s.contacts), c.ids);
        EXPECT_EQ(s.cur_page, c.curPage);
        EXPECT_EQ(s.total_count, c.totalCount);
        EXPECT_EQ(s.total_pages, c.totalPages);
        if (!s.contacts.empty()) {
            // The last element is used because it is a full node in each case that has contacts;
            // in the case with the missing id the first one has none of these keys.
            const Contact& last = s.contacts.back();
            EXPECT_EQ(last.mail, "m@x");
            EXPECT_EQ(last.main_phone, "111");
            EXPECT_EQ(last.user_name, "wangwu");
            EXPECT_EQ(last.sub_children_all, 7);
        }
    }
}

TEST_F(ContactsPersonCommandsTest, SearchWorkStateKeyFollowsTheDomainFlagWhenTheAnswerIsRead)
{
    // Three nodes separate the two keys: the first carries both, the second only work_state, the
    // third only wrok_state. A reader that fell back from one key to the other would fill a gap
    // that is expected to stay empty.
    const std::string zumet = R"({"result_code":0,"result":{"contacts":)"
        + contactList({ fullNode("1"), R"({"id":"2","work_state":"only ws"})", R"({"id":"3","wrok_state":"only wr"})" })
        + "}}";
    server.route("GET", kSearchPath, Response::json(answerWith(zumet)));
    struct Case {
        bool domainAtRequest;
        std::vector<std::string> states;
    };
    // The flag is flipped before the answer is read, so false here means on at reading time. Then
    // work_state is used and the third node has nothing to give. In the other case wrok_state is
    // used and the second node stays empty. Person detail behaves the other way round and keeps to
    // the flag at request time.
    const Case cases[] = {
        // Domain when the answer is read: "work_state".
        { false, { "ws", "only ws", "" } },
        { true, { "wr", "", "only wr" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.domainAtRequest ? "domain, then not" : "not, then domain");
        setDomain(c.domainAtRequest);
        const auto answer = answerAfter([&] { search("王", 1); }, [&] { setDomain(!c.domainAtRequest); });
        ASSERT_TRUE(answer);
        std::vector<std::string> states;
        for (const Contact& contact : answer->search.contacts)
            states.push_back(contact.work_state);
        EXPECT_EQ(states, c.states);
    }
}

TEST_F(ContactsPersonCommandsTest, SearchFailuresKeepAFreshRecord)
{
    struct Case {
        const char* name;
        Response response;
        bool silent;
        int code;
        std::string msg;
    };
    // A complete, successful answer, so the empty list expected in the silent case shows that the
    // timeout came first and that nothing of this answer was used.
    const std::string filled = answerWith(R"({"result_code":0,"result":{"contacts":)" + contactList({ fullNode("1") })
                                          + R"(,"pager":{"cur_page":1,"total_count":1,"total_pages":1}}})");
    const Case cases[] = {
        { "silent server", Response::json(filled).delayedBy(std::chrono::seconds(60)), true, -3,
          HttpClient::kTimeoutMessage },
        { "not JSON", Response::text("<html>搜索服务维护中</html>"), false, -1, kDataError },
        { "server code 5", Response::json(R"({"code":5,"msg":"无权限","zumet":{"result_code":0,"result":{}}})"), false,
          5, "无权限" },
        { "no payload", Response::json(R"({"code":0,"msg":"空"})"), false, 0, "空" },
    };
    // No failure puts the URL or the token on a log or console line either.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kSearchPath, c.response);
        // Read before sending, so the wait below recognises the new request whatever was counted
        // earlier.
        const int hits = server.hits("GET", kSearchPath);
        callback.answers.clear();
        search("王", 1);
        if (c.silent) {
            // The clock may move only once the server has the request. Otherwise the timeout could
            // strike before the request was out, and the case would not test a server that stays
            // silent.
            ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kSearchPath) > hits; }));
            // Moves the main loop's time on by the connection's own limit instead of waiting for
            // it, so the test stays quick and follows the limit if that changes.
            platform::RunLoop::main().advance(HttpConnection::timeoutSeconds());
        }
        ASSERT_TRUE(test::pumpUntil([&] { return !callback.answers.empty(); }));
        const Answer& answer = callback.answers.front();
        EXPECT_EQ(answer.code, c.code);
        EXPECT_EQ(answer.msg, c.msg);
        // -1 is what a fresh record holds. The code 5 answer carries an inner 0, so a 0 here would
        // mean that its payload had been read.
        EXPECT_EQ(answer.search.result_code, -1);
        EXPECT_TRUE(answer.search.contacts.empty());
        EXPECT_EQ(answer.search.total_count, 0);
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    }
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    for (const std::string& text : { out, err, logText() }) {
        EXPECT_EQ(text.find(kToken), std::string::npos);
        EXPECT_EQ(text.find("search_all.json"), std::string::npos);
    }
}

} // namespace
} // namespace contacts_person_test
