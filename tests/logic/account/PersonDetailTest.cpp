/*
 * Checks how the person detail request depends on the domain enterprise setting and how one
 * payload is read differently in the two versions. The setting has to be made before the request,
 * since it decides both the query and the fields that are read. Most tests pass a person through
 * answerWith(), which sets up the answer, sends the request and hands back the copied person; the
 * other fields of the record are then read from callback.details. An empty optional stands for an
 * answer without a person.
 */
#include "AccountTestSupport.h"

namespace {

using namespace accounttest;
using testserver::Response;

class PersonDetailTest : public AccountTest {
protected:
    // The person of one answer with `person` as "result" -> "person".
    std::optional<PersonDetailStruct> answerWith(const std::string& person, int resultCode = 0)
    {
        // Starts the counts again, so a test may call this more than once.
        callback = RecordingCallback {};
        server.answer("/account/detail.json",
                      Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":)" + std::to_string(resultCode) +
                                     R"(,"userid":"u9","desc":"d","result":{"person":)" + person + "}}}"));
        account().getPersonDetail(&callback);
        // EXPECT and not ASSERT, because ASSERT returns without a value and cannot be used in a
        // function that returns one. The empty() test below then guards the index.
        EXPECT_TRUE(waitForAnswers(1));
        EXPECT_EQ(callback.persons.size(), 1u);
        return callback.persons.empty() ? std::nullopt : callback.persons[0];
    }

    // Both phone shapes, the manager with two colleagues, and direct reports.
    static std::string fullPerson()
    {
        // One start time is a text and the end time a number, so both forms of an integer are
        // covered. The phones come in both shapes at once, which lets the same payload show what
        // each version leaves out.
        return R"({"person_id":"p1","id_code":"E-7","email":"z@example.test","department":"研发",
            "place":"上海","station":"工程师","name":"张三","work_state":"1",
            "work_state_start":"1700000000","work_state_end":1700003600,"work_state_desc":"出差",
            "all_calls":{"business_phones":[{"number":"010-1"},{"type":"no number"}],
                         "personal_phones":[{"number":"138"}],
                         "calls":[{"phone_type":"mobile","phone_number":"139"}]},
            "manager":{"contact":[{"department":"d","id":"m1","main_phone":"100","name":"李四","place":"p",
                                   "station":"s","type":"t","user_name":"lisi","work_state":"0"},
                                  {"id":"m2","name":"王五"}]},
            "direct_reports":{"contact":[{"id":"r1"}]}})";
    }
};

TEST_F(PersonDetailTest, AsksForVersionTwoExactlyForADomainEnterprise)
{
    for (const bool domain : { false, true }) {
        SCOPED_TRACE(domain);
        callback = RecordingCallback {};
        setDomainEnterprise(domain);
        account().getPersonDetail(&callback);
        ASSERT_TRUE(waitForAnswers(1));
        const auto request = server.lastRequestTo("/account/detail.json");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // The whole target is compared, so the order of the parameters and the absence of extra
        // ones count too.
        EXPECT_EQ(request->target,
                  std::string("/account/detail.json?token=") + kToken + (domain ? "&version=2" : ""));
        ASSERT_EQ(callback.details.size(), 1u);
        EXPECT_EQ(callback.details[0].isDomain, domain);
    }
}

TEST_F(PersonDetailTest, VersionOneReadsTheTwoPhoneLists)
{
    // The setting is not touched here; the test depends on it being off at the start.
    const auto p = answerWith(fullPerson());
    ASSERT_TRUE(p);
    EXPECT_EQ(callback.details[0].result_code, 0);
    EXPECT_EQ(callback.details[0].userid, "u9");
    EXPECT_FALSE(callback.details[0].isDomain);
    EXPECT_EQ(p->person_id, "p1");
    EXPECT_EQ(p->id_code, "E-7");
    EXPECT_EQ(p->email, "z@example.test");
    EXPECT_EQ(p->department, "研发");
    EXPECT_EQ(p->place, "上海");
    EXPECT_EQ(p->station, "工程师");
    EXPECT_EQ(p->name, "张三");
    EXPECT_EQ(p->work_state, "1");
    EXPECT_EQ(p->work_state_start, 1700000000);
    EXPECT_EQ(p->work_state_end, 1700003600);
    EXPECT_EQ(p->work_state_desc, "出差");
    // An element without "number" still adds an entry.
    EXPECT_EQ(p->business_phones, (std::vector<std::string> { "010-1", "" }));
    EXPECT_EQ(p->personal_phones, (std::vector<std::string> { "138" }));
    // The payload does contain a "calls" entry, a manager and a direct report, but version one
    // leaves all three unread.
    EXPECT_TRUE(p->calls.empty());
    EXPECT_EQ(describe(p->manager), describe(PersonDetailStruct::contactInfo {}));
    EXPECT_TRUE(p->direct_reports.empty());
}

TEST_F(PersonDetailTest, VersionTwoReadsTypedPhonesAndTheFirstManager)
{
    setDomainEnterprise(true);
    const auto p = answerWith(fullPerson());
    ASSERT_TRUE(p);
    EXPECT_TRUE(callback.details[0].isDomain);
    EXPECT_TRUE(p->business_phones.empty());
    EXPECT_TRUE(p->personal_phones.empty());
    // The same payload now gives the typed entry, and the two older lists stay empty although they
    // are filled in the answer.
    ASSERT_EQ(p->calls.size(), 1u);
    EXPECT_EQ(p->calls[0].phone_type, "mobile");
    EXPECT_EQ(p->calls[0].phone_number, "139");
    // The contact list holds m1 and m2; the first one is taken and the second is dropped.
    EXPECT_EQ(p->manager.id, "m1");
    EXPECT_EQ(p->manager.name, "李四");
    EXPECT_EQ(p->manager.department, "d");
    EXPECT_EQ(p->manager.main_phone, "100");
    EXPECT_EQ(p->manager.place, "p");
    EXPECT_EQ(p->manager.station, "s");
    EXPECT_EQ(p->manager.type, "t");
    EXPECT_EQ(p->manager.user_name, "lisi");
    EXPECT_EQ(p->manager.work_state, "0");
    // Direct reports stay empty in this version as well, even with r1 in the payload.
    EXPECT_TRUE(p->direct_reports.empty());
}

TEST_F(PersonDetailTest, OddValues)
{
    setDomainEnterprise(true);
    // Null becomes 0, "12x" gives its leading digits 12, an empty contact list leaves the manager
    // blank, and an object in place of the "calls" array counts as no calls.
    const auto p = answerWith(R"({"work_state_start":null,"work_state_end":"12x","manager":{"contact":[]},
                                  "all_calls":{"calls":{"phone_type":"not a list"}}})");
    ASSERT_TRUE(p);
    EXPECT_EQ(p->work_state_start, 0);
    EXPECT_EQ(p->work_state_end, 12);
    EXPECT_TRUE(p->calls.empty());
    EXPECT_EQ(p->manager.id, "");
}

TEST_F(PersonDetailTest, AnExpiredSignInGivesNoPerson)
{
    // The full person is sent along, so it is result code 2 that suppresses it and not a lack of
    // data.
    const auto p = answerWith(fullPerson(), 2);
    EXPECT_FALSE(p);
    EXPECT_EQ(callback.answers[0].code, 0);
    EXPECT_EQ(callback.details[0].result_code, 2);
    EXPECT_EQ(callback.details[0].userid, "u9");
}

TEST_F(PersonDetailTest, AnUnreadableAnswerStillSaysWhichVersionWasAsked)
{
    setDomainEnterprise(true);
    server.answer("/account/detail.json", Response::text("oops"));
    account().getPersonDetail(&callback);
    const Answer& a = onlyAnswer();
    EXPECT_EQ(a.code, -1);
    ASSERT_EQ(callback.details.size(), 1u);
    // The record is not quite a new one: the version flag is set even when nothing could be read,
    // while the result code keeps its starting value of -2.
    EXPECT_TRUE(callback.details[0].isDomain);
    EXPECT_EQ(callback.details[0].result_code, -2);
    // The callback adds to details and persons together, so the size check above covers this index
    // too.
    EXPECT_FALSE(callback.persons[0]);
}

} // namespace
