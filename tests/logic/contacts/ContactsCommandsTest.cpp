/*
 * Sends the contacts commands to a local HTTP server and checks two things: the request that
 * arrived and the answer the callback recorded. A case first sets the server's response for a
 * path, then sends a command through a fixture helper and mostly lets answerOf wait for the one
 * answer. Structure and department detail share a path but differ in how the request travels, in
 * the key names they read and in whether a success is reused for an hour. Settings, token, command
 * list and answer cache are shared by the whole process, so the fixture sets or clears them around
 * each test.
 */
#include "logic/command/AbstractLogic.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactsDepartDetailCommand.h"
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

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace {

using testserver::Response;
using Contact = IContactsCallback::EnterpriseContactStruct;
using Structure = IContactsCallback::ContactsStructureResponseStruct;
using Accusation = IContactsCallback::ContactsAccusationResponseStruct;
using Uppackage = IContactsCallback::ContactsGetMyContactsUppackageResponseStruct;

// The structure and the department-detail commands both post here, so a hit count on this path
// does not tell them apart; the Content-Security header does.
constexpr const char* kStructurePath = "/contacts/structure.json";
constexpr const char* kAccusationPath = "/contacts/accusation.json";
constexpr const char* kUppackagePath = "/contacts/get_my_contacts_uppackage.json";

using contactstest::Answer;
using contactstest::RecordingCallback;

// The department-detail command with its destructions counted.
class CountedDetailCommand : public ContactsDepartDetailCommand {
public:
    // Static because the command is created and destroyed out of the test's sight, leaving no
    // object to ask. It outlives a test, which is why SetUp sets it back to zero.
    static inline int destroyed = 0;
    // Runs once per destroyed command, so a count of 2 after two calls shows that neither command
    // was left over nor destroyed twice.
    ~CountedDetailCommand() override { ++destroyed; }
};

// A node carrying every key name any list might read.
constexpr const char* kFullNode = R"({"id":"%ID%","type":"person","name":"张三","station":"软件工程师",
    "department":"研发部","place":"北京总部","mail":"m@x","email":"e@x","main_phone":"111","main_number":"222",
    "work_state":"ws","wrok_state":"wr","user_name":"zhangsan","sub_depart_number":1,"sub_children_self":"2",
    "sub_children_all":3})";

// Rival keys hold different values, such as "m@x" under "mail" and "e@x" under "email", so a test
// can see from the value which key was read.
std::string node(const std::string& id)
{
    std::string text = kFullNode;
    // The 4 is the length of "%ID%". If the placeholder were missing, find would return npos and
    // replace would throw std::out_of_range.
    text.replace(text.find("%ID%"), 4, id);
    return text;
}

// The result goes in as raw JSON, so callers pass a complete value. The outer code stays 0 and
// resultCode sets only the inner one: ("{}", 2) gives "code":0 outside and "result_code":2 with
// "result":{} inside "zumet".
std::string structureAnswer(const std::string& result, int resultCode = 0)
{
    return R"({"code":0,"msg":"ok","zumet":{"result_code":)" + std::to_string(resultCode)
        + R"(,"desc":"成功","result":)" + result + "}}";
}

// Both lists in the plain layout, or both in the enveloped layout.
std::string plainLists() { return structureAnswer(R"({"contacts":{"contact":[)" + node("c1") + R"(]},"parents":[)" + node("p1") + "]}"); }
// Only "parents" differs from plainLists: here it is an object holding a "contact" array, there it
// is the array itself. "contacts" has the same shape in both.
std::string envelopedLists(int resultCode = 0)
{
    return structureAnswer(R"({"contacts":{"contact":[)" + node("c1") + R"(]},"parents":{"contact":[)" + node("p1")
                               + "]}}",
                           resultCode);
}

// Server and callback are members and so are new for each test, while the defaults, the keychain
// and the command manager carry over from one test to the next.
class ContactsCommandsTest : public testing::Test {
protected:
    // Made only of letters, digits, a hyphen and an underscore, which URL encoding leaves as they
    // are. The tests can therefore compare it with request text and search the log for it
    // unchanged.
    static constexpr const char* kToken = "C0ntacts-Token_42";

    void SetUp() override
    {
        // The server member is constructed before SetUp runs, so its address and key can be stored
        // before a test sends its first command.
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        platform::UserDefaults::standard().setObjectForKey(server.publicKeyBase64(), "rsakey");
        // Some tests end with the language set to "en". Starting from zh-Hans matters because
        // requests in English carry extra version and language fields.
        setLanguage("zh-Hans");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        CountedDetailCommand::destroyed = 0;
    }

    void TearDown() override
    {
        // Tests that expect a command count of 0, or a single live command, read this shared
        // manager, so nothing listed by an earlier test may remain.
        ManagerModule::resetForTesting();
        // The answer cache stays open on the previous case's device root otherwise.
        MCC_close();
    }

    static void setLanguage(const char* language)
    {
        // AppleLanguages is a list of languages in order of preference, hence an array even for a
        // single language.
        platform::UserDefaults::standard().setObjectForKey(platform::Array { language }, "AppleLanguages");
    }

    // Asks the manager on each call instead of keeping a pointer, so no reference is held across
    // the reset in TearDown.
    static IContacts& module() { return *ManagerModule::sharedManagerModule()->getIContactsInstance(); }

    // The request struct ends with this helper, while a network answer is recorded later, when the
    // run loop is pumped. The callback is a fixture member and is still there by then.
    ICommand* structure(const std::string& id)
    {
        IContacts::ContactsStructureRequestStruct r;
        r.contacts_id = id;
        return module().contactsStructure(&callback, r);
    }
    ICommand* detail(const std::string& id)
    {
        IContacts::ContactsDepartDetailRequestStruct r;
        r.contacts_id = id;
        return module().contactsDepartDetail(&callback, r);
    }
    // Calls AbstractLogic directly rather than through module(), because the command type is a
    // template argument here and the object created must be the counting subclass.
    ICommand* countedDetail(const std::string& id)
    {
        IContacts::ContactsDepartDetailRequestStruct r;
        r.contacts_id = id;
        return AbstractLogic<CountedDetailCommand>::executeLogic(&callback, &r, nullptr);
    }
    ICommand* accuse(const std::string& number, const std::string& type, const std::string& desc)
    {
        IContacts::ContactsAccusationRequestStruct r;
        r.accusation_number = number;
        r.accusation_type = type;
        r.accusation_desc = desc;
        return module().contactsAccusation(&callback, r);
    }
    // The string argument must not show up in the request: the uppackage test expects a query with
    // nothing but the token.
    ICommand* uppackage() { return module().contactsGetMyContactsUppackage(&callback, "ignored"); }

    // The one answer of a one-request step; clears the answers first.
    std::optional<Answer> answerOf(const std::function<void()>& send)
    {
        // The call is passed in as a function so that clearing comes before sending. A cached
        // answer is recorded inside the call itself and would be wiped if the order were reversed.
        // Callers check the optional before reading it.
        return commandtest::oneAnswer(callback.answers, send, 0);
    }

    // An answer taken from the cache leaves this count unchanged, which is how the cache tests
    // tell reuse from a new request.
    int structureHits() const { return server.hits("POST", kStructurePath); }

    // Tests with a table of cases read this once after their loop, so one search for the token
    // covers the requests of all rows.
    static std::string logText() { return test::logFileText(getDocumentDir()); }

    testserver::HttpServer server;
    // Outlives TearDown, since gtest destroys the fixture only afterwards. The manager is thus
    // reset while the callback given to its commands still exists.
    RecordingCallback callback;
};

TEST_F(ContactsCommandsTest, StructureIsAPostWithTheQueryAndNoBodyAndLogsNoToken)
{
    server.route("POST", kStructurePath, Response::json(plainLists()));
    struct Case {
        const char* language;
        std::string query;
    };
    // The whole target is compared, so field order counts: id, then token, then version and
    // language for English only.
    const Case cases[] = {
        { "zh-Hans", std::string("contacts_id=0&token=") + kToken },
        { "en", std::string("contacts_id=0&token=") + kToken + "&version=2&language=en" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        setLanguage(c.language);
        // Without this, a row that sent nothing would find the previous row's request in
        // lastRequest() and be checked against that.
        server.clearRecords();
        const auto answer = answerOf([&] { structure("0"); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "structure");
        EXPECT_EQ(answer->code, 0);
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        EXPECT_EQ(request->target, std::string(kStructurePath) + "?" + c.query);
        // The fields travel in the query, so the body is empty although the content type still
        // names a form.
        EXPECT_TRUE(request->body.empty());
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_FALSE(request->header("Content-Security"));
    }
    const std::string log = logText();
    // The URL is logged with the token's value masked as ***. Together with the next check this
    // shows that the line is present and the value is not.
    EXPECT_NE(log.find("contacts/structure.json?contacts_id=0&token=***"), std::string::npos);
    EXPECT_EQ(log.find(kToken), std::string::npos);
}

TEST_F(ContactsCommandsTest, DetailTravelsInTheEnvelopeAndTakesPlainAndSealedAnswers)
{
    struct Case {
        const char* name;
        const char* language;
        Response response;
        // Differs in each row because a successful detail answer is kept for an hour; with a
        // repeated id the later row would send no request.
        std::string id;
        // The form text the server read out of the envelope. Its fields are in alphabetical order
        // and each ends in '&', the last one too, unlike the structure query, where token comes
        // before version and language.
        std::string form;
    };
    const Case cases[] = {
        { "plain answer", "zh-Hans", Response::json(envelopedLists()), "D7",
          std::string("contacts_id=D7&token=") + kToken + "&" },
        { "sealed answer", "zh-Hans", Response::json(envelopedLists()).inEnvelope(), "D8",
          std::string("contacts_id=D8&token=") + kToken + "&" },
        { "sealed answer, English", "en", Response::json(envelopedLists()).inEnvelope(), "D9",
          std::string("contacts_id=D9&language=en&token=") + kToken + "&version=2&" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setLanguage(c.language);
        server.route("POST", kStructurePath, c.response);
        const auto answer = answerOf([&] { detail(c.id); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "structure");
        EXPECT_EQ(answer->code, 0);
        ASSERT_EQ(answer->structure.contacts.size(), 1u);
        // "e@x" stands under "email" in the node, so the value shows that the detail command's key
        // names apply to plain and sealed answers alike.
        EXPECT_EQ(answer->structure.contacts.front().mail, "e@x");
        const auto request = server.lastRequest();
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        // The target is the bare path: id and token are inside the envelope and not in the URL.
        EXPECT_EQ(request->target, kStructurePath);
        EXPECT_EQ(request->header("Content-Security"), "1");
        ASSERT_TRUE(request->envelope) << request->envelopeError;
        EXPECT_EQ(request->envelope->formText, c.form);
    }
    EXPECT_EQ(logText().find(kToken), std::string::npos);
}

TEST_F(ContactsCommandsTest, EachListReadsItsOwnKeyNames)
{
    struct Expected {
        std::string mail, mainPhone, workState, userName;
    };
    struct Case {
        const char* name; // also the department id, so no answer comes from the cache
        bool enveloped;
        std::string answer;
        std::size_t contacts, parents;
        Expected content, parent;
    };
    // The two commands are mirror images for user_name: structure reads it for parents but not for
    // contacts, detail for contacts but not for parents. The layouts also differ in keys, with
    // "222" coming from "main_number" and "wr" from "wrok_state".
    const Expected plainNoUser { "m@x", "111", "ws", "" };
    const Expected plainUser { "m@x", "111", "ws", "zhangsan" };
    const Expected envUser { "e@x", "222", "wr", "zhangsan" };
    const Expected envNoUser { "e@x", "222", "wr", "" };
    const Case cases[] = {
        { "structure", false, plainLists(), 1, 1, plainNoUser, plainUser },
        { "detail", true, envelopedLists(), 1, 1, envUser, envNoUser },
        // Each command's parents in the other's layout: the plain command
        // takes the object's one member value (an array) as a record with
        // nothing in it; the enveloped one finds no "contact" in an array.
        { "structure, parents under contact", false, envelopedLists(), 1, 1, plainNoUser, {} },
        { "detail, parents an array", true, plainLists(), 1, 0, envUser, {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", kStructurePath, Response::json(c.answer));
        const auto answer = answerOf([&] { c.enveloped ? detail(c.name) : structure(c.name); });
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->code, 0);
        const Structure& s = answer->structure;
        EXPECT_EQ(s.result_code, 0);
        EXPECT_EQ(s.desc, "成功");
        ASSERT_EQ(s.contacts.size(), c.contacts);
        ASSERT_EQ(s.parents.size(), c.parents);
        const auto check = [](const Contact& got, const Expected& want, const std::string& id) {
            EXPECT_EQ(got.mail, want.mail);
            EXPECT_EQ(got.main_phone, want.mainPhone);
            EXPECT_EQ(got.work_state, want.workState);
            EXPECT_EQ(got.user_name, want.userName);
            EXPECT_EQ(got.id, id);
            // An empty id stands for a blank record, which has no name, station or counts to
            // compare.
            if (id.empty())
                return;
            EXPECT_EQ(got.type, "person");
            EXPECT_EQ(got.name, "张三");
            EXPECT_EQ(got.station, "软件工程师");
            EXPECT_EQ(got.department, "研发部");
            EXPECT_EQ(got.place, "北京总部");
            EXPECT_EQ(got.sub_depart_number, 1);
            // The node gives this count as the text "2" and the other two as numbers; all three
            // must come out as integers.
            EXPECT_EQ(got.sub_children_self, 2);
            EXPECT_EQ(got.sub_children_all, 3);
        };
        check(s.contacts.front(), c.content, "c1");
        // Skipped for an empty list, where front() would be undefined. An expected parent with no
        // mail marks a blank record, so "" is passed as its id in place of "p1".
        if (c.parents)
            check(s.parents.front(), c.parent, c.parent.mail.empty() ? "" : "p1");
    }
}

TEST_F(ContactsCommandsTest, AnswersAreReadTolerantly)
{
    struct Case {
        const char* name;
        Response response;
        int code;
        std::string msg;
        // Looks at the lists only; the loop compares code and msg for every row. A failed ASSERT
        // inside returns from this function, and the loop goes on to the next row.
        std::function<void(const Structure&)> check;
    };
    // Puts the given members into a single contact: "id":10001 becomes
    // {"contacts":{"contact":[{"id":10001}]}}, with no parents at all.
    const auto one = [](const char* member) {
        return Response::json(structureAnswer(std::string(R"({"contacts":{"contact":[{)") + member + "}]}}"));
    };
    // Counts accept whole numbers and number texts: "12" gives 12, while 12.5 and true both give
    // 0. A value of the wrong type blanks that field alone and does not fail the answer.
    const Case cases[] = {
        { "count as a number text", one(R"("sub_children_all":"12")"), 0, "ok",
          [](const Structure& s) { ASSERT_EQ(s.contacts.size(), 1u); EXPECT_EQ(s.contacts.front().sub_children_all, 12); } },
        { "count as a fraction", one(R"("sub_children_all":12.5)"), 0, "ok",
          [](const Structure& s) { ASSERT_EQ(s.contacts.size(), 1u); EXPECT_EQ(s.contacts.front().sub_children_all, 0); } },
        { "count as a boolean", one(R"("sub_children_all":true)"), 0, "ok",
          [](const Structure& s) { ASSERT_EQ(s.contacts.size(), 1u); EXPECT_EQ(s.contacts.front().sub_children_all, 0); } },
        { "id as a number", one(R"("id":10001,"name":"张三")"), 0, "ok",
          [](const Structure& s) {
              ASSERT_EQ(s.contacts.size(), 1u);
              // Text fields do not convert numbers, so 10001 leaves the id empty while the name
              // beside it is still read.
              EXPECT_EQ(s.contacts.front().id, "");
              EXPECT_EQ(s.contacts.front().name, "张三");
          } },
        { "contact an object", Response::json(structureAnswer(R"({"contacts":{"contact":{"a":{"id":"1"},"b":{"id":"2"},"c":7}}})")),
          0, "ok",
          [](const Structure& s) {
              // An object in place of the array is read by its member values in order. "a" and "b"
              // give records 1 and 2, and "c", which is the number 7, gives a blank third one.
              ASSERT_EQ(s.contacts.size(), 3u);
              EXPECT_EQ(s.contacts.front().id, "1");
              EXPECT_EQ(std::next(s.contacts.begin())->id, "2");
              EXPECT_EQ(s.contacts.back().id, "");
          } },
        { "server code 5", Response::json(R"({"code":5,"msg":"部门不存在","zumet":{"result_code":9,"result":{"contacts":{"contact":[{"id":"1"}]}}}})"),
          5, "部门不存在",
          [](const Structure& s) {
              EXPECT_EQ(s.result_code, -1); // nothing said it succeeded
              // The answer does carry a contact and a result code of 9, but with a non-zero outer
              // code neither reaches the callback.
              EXPECT_TRUE(s.contacts.empty());
          } },
        { "empty body", Response::text(""), -1, "数据错误,请重试",
          [](const Structure& s) { EXPECT_TRUE(s.contacts.empty() && s.parents.empty() && s.desc.empty()); } },
        { "no result", Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":"3","desc":"无"}})"), 0, "ok",
          [](const Structure& s) {
              // The result code came as the text "3". A missing "result" empties the lists but
              // leaves the code and desc readable.
              EXPECT_EQ(s.result_code, 3);
              EXPECT_EQ(s.desc, "无");
              EXPECT_TRUE(s.contacts.empty());
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", kStructurePath, c.response);
        // The same id works in every row because structure answers are not reused. A kept first
        // answer would give the second row a count of 12 where it expects 0.
        const auto answer = answerOf([&] { structure("D1"); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_EQ(answer->msg, c.msg);
        c.check(answer->structure);
    }
}

TEST_F(ContactsCommandsTest, SecondDetailWithinTheHourComesFromTheCacheInsideTheCall)
{
    server.route("POST", kStructurePath, Response::json(envelopedLists()).inEnvelope());
    const auto first = answerOf([&] { countedDetail("D1"); });
    ASSERT_TRUE(first);
    EXPECT_EQ(structureHits(), 1);
    // The first command is already destroyed by the time its answer has been waited for, so the
    // count of 2 further down belongs to the second one.
    EXPECT_EQ(CountedDetailCommand::destroyed, 1);

    // Cleared by hand because the next call does not go through answerOf, and the size check would
    // otherwise count the first answer as well.
    callback.answers.clear();
    // Used only as a key for findCommand. The command is destroyed before the call returns, so the
    // pointer must not be dereferenced.
    const ICommand* key = countedDetail("D1");
    // Answered before the operation returned, with the command still listed
    // while its callback ran, and gone exactly once afterwards.
    ASSERT_EQ(callback.answers.size(), 1u);
    EXPECT_EQ(callback.answers[0].code, 0);
    EXPECT_EQ(callback.answers[0].liveCommands, 1u);
    ASSERT_EQ(callback.answers[0].structure.contacts.size(), 1u);
    EXPECT_EQ(callback.answers[0].structure.parents.size(), 1u);
    EXPECT_EQ(CountedDetailCommand::destroyed, 2);
    EXPECT_FALSE(ManagerModule::sharedManagerModule()->findCommand(key));
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
    // The condition is never met, so this pumps for the full 0.2 seconds and gives a late request
    // time to show up in the hit count.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(structureHits(), 1);

    // A cached answer is not stored again: an hour after the first it is
    // asked for anew, however recently it was used.
    platform::RunLoop::main().advance(1800);
    ASSERT_TRUE(answerOf([&] { detail("D1"); }));
    EXPECT_EQ(structureHits(), 1);
    // 1800 + 1801 = 3601 seconds since the first answer, just past the hour. Had the reuse at 1800
    // stored the answer again, it would be only 1801 seconds old here and no second request would
    // be sent.
    platform::RunLoop::main().advance(1801);
    ASSERT_TRUE(answerOf([&] { detail("D1"); }));
    EXPECT_EQ(structureHits(), 2);
}

TEST_F(ContactsCommandsTest, OnlyASuccessForTheSameTokenAndLanguageIsReused)
{
    // Four responses, handed out one per request. The five detail calls below use exactly four of
    // them, because one call is answered from the cache.
    server.script("POST", kStructurePath,
                  { Response::json(envelopedLists(2)), Response::json(envelopedLists()),
                    Response::json(envelopedLists()), Response::json(envelopedLists()) });
    // Result code 2 arrives with its lists but is not kept.
    const auto expired = answerOf([&] { detail("D1"); });
    ASSERT_TRUE(expired);
    // The outer code is 0 although the result code is 2. The callback sees both, and it is the
    // inner code that decides whether the answer is kept.
    EXPECT_EQ(expired->code, 0);
    EXPECT_EQ(expired->structure.result_code, 2);
    EXPECT_EQ(expired->structure.contacts.size(), 1u);
    EXPECT_EQ(expired->structure.parents.size(), 1u);
    ASSERT_TRUE(answerOf([&] { detail("D1"); }));
    // The repeated call reached the server, which shows that the answer with result code 2 was not
    // stored.
    EXPECT_EQ(structureHits(), 2);

    // Now kept; a new token or another language is another key.
    ASSERT_TRUE(answerOf([&] { detail("D1"); }));
    EXPECT_EQ(structureHits(), 2);
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", "another-token"));
    ASSERT_TRUE(answerOf([&] { detail("D1"); }));
    EXPECT_EQ(structureHits(), 3);
    // The token stays "another-token", so the language is the only thing that differs from the key
    // just stored.
    setLanguage("en");
    ASSERT_TRUE(answerOf([&] { detail("D1"); }));
    EXPECT_EQ(structureHits(), 4);
}

TEST_F(ContactsCommandsTest, ReportBodyStartsWithAQuestionMarkAndIsNeverLogged)
{
    server.route("POST", kAccusationPath,
                 Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":"4"}})"));
    const auto answer = answerOf([&] { accuse("+86 138-0013-8000", "骚扰", ""); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->operation, "accusation");
    EXPECT_EQ(answer->code, 0);
    // The result code arrives as the text "4" and is read as a number. The answer has no desc,
    // which gives an empty string.
    EXPECT_EQ(answer->accusation.result_code, 4);
    EXPECT_EQ(answer->accusation.desc, "");

    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->target, kAccusationPath);
    EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
    // '+' becomes %2B and a space becomes %20, not '+', while hyphens stay. The two Chinese
    // characters become their six UTF-8 bytes, and the empty description is still sent as
    // "accusation_desc=".
    EXPECT_EQ(request->body,
              std::string("?accusation_number=%2B86%20138-0013-8000&accusation_type=%E9%AA%9A%E6%89%B0"
                          "&accusation_desc=&token=")
                  + kToken);
    // Checked before the leading character is cut off. If it were left in place, the first field
    // would be parsed under the name "?accusation_number" and not be found.
    ASSERT_EQ(request->body.front(), '?');
    const testserver::Pairs form = testserver::parseForm(std::string_view(request->body).substr(1));
    EXPECT_EQ(testserver::findValue(form, "accusation_number"), "+86 138-0013-8000");
    EXPECT_EQ(testserver::findValue(form, "accusation_type"), "骚扰");
    EXPECT_EQ(testserver::findValue(form, "accusation_desc"), "");
    EXPECT_EQ(testserver::findValue(form, "token"), kToken);

    const std::string log = logText();
    EXPECT_NE(log.find("contacts/accusation.json"), std::string::npos);
    EXPECT_EQ(log.find(kToken), std::string::npos);
    // The log names the path but holds no field name from the body, so the reported number and the
    // reason stay out of it too.
    EXPECT_EQ(log.find("accusation_number"), std::string::npos);
}

TEST_F(ContactsCommandsTest, AReportAnswerThatDoesNotSayItWasAcceptedIsNoSuccess)
{
    struct Case {
        const char* name;
        std::string answer;
        int resultCode;
    };
    // The outer code is 0 in every row, so only the result code shows whether the report was
    // accepted. It starts at -1 and changes only for a number or a number text; false and null
    // must not pass for 0.
    const Case cases[] = {
        { "accepted", R"({"code":0,"zumet":{"result_code":0,"desc":"已受理"}})", 0 },
        { "accepted, as text", R"({"code":0,"zumet":{"result_code":"0"}})", 0 },
        { "no result code", R"({"code":0,"zumet":{"desc":"已受理"}})", -1 },
        { "a result code that is no number", R"({"code":0,"zumet":{"result_code":"ok"}})", -1 },
        { "a null result code", R"({"code":0,"zumet":{"result_code":null}})", -1 },
        { "a boolean result code", R"({"code":0,"zumet":{"result_code":false}})", -1 },
        { "no payload", R"({"code":0,"msg":"ok"})", -1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("POST", kAccusationPath, Response::json(c.answer));
        const auto answer = answerOf([&] { accuse("95588", "骚扰", ""); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->accusation.result_code, c.resultCode);
    }
}

TEST_F(ContactsCommandsTest, UppackageReadsThePackageFieldsTolerantly)
{
    struct Case {
        const char* name;
        std::string answer;
        // Rows fill this in the order result code, desc, file URL, file size, file version, up
        // time. Of these only the result code and the version are numbers.
        Uppackage want;
    };
    // The version accepts the text "7" as 7 but turns true into 0. The size is a text field, so
    // 123 in quotes is kept and the bare number 5 gives an empty string.
    const Case cases[] = {
        { "no result", R"({"code":0,"zumet":{"result_code":0,"desc":"无更新"}})", { 0, "无更新", "", "", 0, "" } },
        { "version as text",
          R"({"code":0,"zumet":{"result_code":0,"desc":"d","result":{"file_url":"http://h/p.gz","file_size":"123","file_version":"7","up_time":"1700000000"}}})",
          { 0, "d", "http://h/p.gz", "123", 7, "1700000000" } },
        { "version as a boolean", R"({"code":0,"zumet":{"result_code":1,"result":{"file_version":true,"file_size":5}}})",
          { 1, "", "", "", 0, "" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.route("GET", kUppackagePath, Response::json(c.answer));
        const auto answer = answerOf([&] { uppackage(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "uppackage");
        EXPECT_EQ(answer->code, 0);
        const Uppackage& got = answer->uppackage;
        EXPECT_EQ(got.result_code, c.want.result_code);
        EXPECT_EQ(got.desc, c.want.desc);
        EXPECT_EQ(got.file_url, c.want.file_url);
        EXPECT_EQ(got.file_size, c.want.file_size);
        EXPECT_EQ(got.file_version, c.want.file_version);
        EXPECT_EQ(got.up_time, c.want.up_time);
    }
    // One check after the loop is enough, because the rows differ only in the server's answer and
    // send the same request.
    const auto request = server.lastRequest();
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "GET");
    EXPECT_EQ(request->target, std::string(kUppackagePath) + "?token=" + kToken);
    EXPECT_EQ(logText().find(kToken), std::string::npos);
}

TEST_F(ContactsCommandsTest, TwoRequestsAreTwoCommandsEachAnsweredOnce)
{
    server.route("POST", kStructurePath, Response::json(plainLists()));
    // Both go out before the run loop is pumped, with the same id, so neither can be answered
    // before the other exists.
    const ICommand* first = structure("0");
    const ICommand* second = structure("0");
    // Both commands are still alive here, so their addresses must differ; once one is destroyed,
    // its address could be used again.
    ASSERT_NE(first, second);
    EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(first));
    EXPECT_TRUE(ManagerModule::sharedManagerModule()->findCommand(second));
    ASSERT_TRUE(test::pumpUntil([&] { return callback.answers.size() >= 2; }));
    // Goes on pumping after both answers have come, so that a third, repeated answer would be
    // caught by the exact count below.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(callback.answers.size(), 2u);
    EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

} // namespace
