// The caller-data requests against the loopback server: the four plain
// requests (key, resources, status, package address) and the package
// transfer with its inflation, header check and caps.

#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/contacts/ContactsDownloadCommand.h"
#include "logic/contacts/IContacts.h"
#include "logic/core/MessageCacheCenter.h"
#include "logic/core/Settings.h"
#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/net/UrlConnection.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/logic/command/AnswerLog.h"
#include "tests/server/CallerDataRoutes.h"
#include "tests/server/CallerDirectory.h"
#include "tests/platform/net/TlsServer.h"
#include "tests/logic/contacts/ContactsTestSupport.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

// Named: the unity build puts this file beside the other command tests.
namespace callerdata_commands {

using testserver::CallerDirectory;
using testserver::PackageForm;
using testserver::Response;

// Letters, digits, a hyphen and an underscore pass through percent-encoding unchanged, so the
// request target can be compared with this text as it stands.
constexpr const char* kToken = "Caller-Token_7";
// SetUp stores this key and the next one, and database() seals its records with them, so a written
// package can be read back. Both are also searched for in the log and on the console.
constexpr const char* kHashKey = "hash-key-SECRET-1";
constexpr const char* kInfoKey = "info-key-SECRET-2";

using contactstest::Answer;

// Sends the requests through the real contacts module to a loopback server and collects the
// answers in `recorder`. The contact database, the module, the trust anchors and the package caps
// are shared by the whole process, so TearDown puts them back for the next test.
class CallerDataCommandsTest : public testing::Test {
protected:
    void SetUp() override
    {
        resetContactDBForTesting();
        // A delivered package goes straight into the real writeDB, so the tests can check
        // `written` and existDB() after a download.
        recorder.takePackage = writeDB;
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        // The enterprise has to be set before the keys: their Keychain entries are named after its
        // id, and without an enterprise both setters return false.
        setEnterpriseName("演示企业");
        ASSERT_TRUE(setHashKeyValue(kHashKey));
        ASSERT_TRUE(setInfoKeyValue(kInfoKey));
    }

    void TearDown() override
    {
        // Zero stands for the built-in cap, so this undoes what a test has set.
        ContactsDownloadCommand::setPackageCapsForTesting(0, 0);
        platform::UrlConnection::clearTrustAnchorsForTesting();
        ManagerModule::resetForTesting();
        MCC_close();
        resetContactDBForTesting();
    }

    static IContacts& module() { return *ManagerModule::sharedManagerModule()->getIContactsInstance(); }

    // Runs `send`, waits for its single answer and checks that the module holds no command
    // afterwards, so a command that stays registered after answering fails the test. The result
    // can be empty, which is why callers assert it before reading it.
    std::optional<Answer> answerOf(const std::function<void()>& send)
    {
        auto answer = commandtest::oneAnswer(recorder.answers, send, 0);
        EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
        return answer;
    }

    // Only the address is filled in; the answer arrives after the transfer, the inflation and the
    // database check, and after writeDB if the package was accepted.
    std::optional<Answer> download(const std::string& url)
    {
        IContacts::ContactsDownloadRequestStruct request;
        request.file_url = url;
        return answerOf([&] { module().contactsDownloadMyContacts(&recorder, request); });
    }

    // Serves `body` as the package and downloads it.
    std::optional<Answer> downloadServed(const std::string& body)
    {
        // The body is scripted before the request is sent, so each call can serve a different
        // package under the same address.
        server.script("GET", "/pkg/directory.db.gz", { testserver::packageResponse(body) });
        return download(server.baseUrl() + "pkg/directory.db.gz");
    }

    static std::string logText() { return test::logFileText(getDocumentDir()); }

    // Forty generated people, sealed under the keys that SetUp stores. Tests that need a different
    // valid database build one with another number of people.
    static std::string database()
    {
        return CallerDirectory::database(CallerDirectory::generatedPersons(40, 3), { kHashKey, kInfoKey });
    }

    testserver::HttpServer server;
    contactstest::RecordingCallback recorder;
};

// Runs the four requests through one table: each case names the path, the served answer, the call
// to make and the check of the members read. What they share, the GET with an empty body and the
// token as sole query parameter, is checked once in the loop.
TEST_F(CallerDataCommandsTest, PlainRequestsCarryTheTokenAndReadTheirMembers)
{
    struct Case {
        const char* path;
        std::string answer;
        std::function<ICommand*()> send;
        std::function<void(const Answer&)> check;
    };
    const Case cases[] = {
        { "/contacts/get_key.json",
          std::string(R"({"code":0,"msg":"ok","zumet":{"result_code":"3","phone_hash_key":")") + kHashKey
              + R"(","info_key":")" + kInfoKey + R"(","desc":"not read"}})",
          [&] { return module().contactsGetKey(&recorder); },
          [](const Answer& a) {
              // The server sent result_code as the text "3", which still has to read as the number
              // 3.
              EXPECT_EQ(a.key.result_code, 3);
              EXPECT_EQ(a.key.phone_hash_key, kHashKey);
              EXPECT_EQ(a.key.info_key, kInfoKey);
              EXPECT_EQ(a.key.desc, "");
          } },
        { "/contacts/get_accessiable_resources.json",
          R"({"code":0,"msg":"ok","zumet":{"result_code":4,"desc":"x","resources":{
              "download_org_contacts_db":{"accessiable":true},"search_org_contacts":{"accessiable":false}}}})",
          [&] { return module().contactsGetAccessiableResourcesy(&recorder); },
          [](const Answer& a) {
              EXPECT_TRUE(a.resources.download_org_contacts_db);
              EXPECT_FALSE(a.resources.search_org_contacts);
              // The answer carries result_code 4 and desc "x" beside the resources. This request
              // takes over neither, so both keep their initial values.
              EXPECT_EQ(a.resources.result_code, 0);
              EXPECT_EQ(a.resources.desc, "");
          } },
        { "/contacts/get_my_contacts_status.json",
          R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"最新","result":{
              "last_update_time":"1700000123","latest_data_version":"v9"}}})",
          [&] { return module().contactsGetStatus(&recorder); },
          [](const Answer& a) {
              // Here desc is read from the payload itself, while the two version members come from
              // the nested "result" object.
              EXPECT_EQ(a.status.desc, "最新");
              EXPECT_EQ(a.status.last_update_time, "1700000123");
              EXPECT_EQ(a.status.latest_data_version, "v9");
          } },
        { "/contacts/get_my_contacts.json",
          R"({"code":0,"msg":"ok","zumet":{"result_code":1,"desc":"d","file_size":"2048",
              "file_url":"http://127.0.0.1:1/pkg/a.gz"}})",
          [&] { return module().contactsGetMyContacts(&recorder); },
          [](const Answer& a) {
              EXPECT_EQ(a.address.result_code, 1);
              EXPECT_EQ(a.address.desc, "d");
              EXPECT_EQ(a.address.file_size, "2048");
              EXPECT_EQ(a.address.file_url, "http://127.0.0.1:1/pkg/a.gz");
          } },
    };
    // The capture spans all four requests, so the search below covers the console output of each.
    testing::internal::CaptureStderr();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        server.route("GET", c.path, Response::json(c.answer));
        const auto answer = answerOf([&] { c.send(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, 0);
        EXPECT_EQ(answer->msg, "ok");
        c.check(*answer);
        const auto request = server.lastRequestTo(c.path);
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "GET");
        // The whole target is compared, so an additional or repeated query parameter would fail as
        // well.
        EXPECT_EQ(request->target, std::string(c.path) + "?token=" + kToken);
        EXPECT_EQ(request->header("Content-Type"), "application/x-www-form-urlencoded");
        EXPECT_TRUE(request->body.empty());
    }
    const std::string console = testing::internal::GetCapturedStderr();
    const std::string log = logText();
    // The request line has to be in the log with its token masked; otherwise an empty log would
    // pass the search for secrets.
    EXPECT_NE(log.find("get_my_contacts_status.json?token=***"), std::string::npos);
    EXPECT_NE(log.find("1700000123"), std::string::npos); // the other answers are logged
    // The token travels in every query and the two keys come in the get_key answer. Since the line
    // above shows that the body of the status answer is logged, the body with the keys needs its
    // own treatment to stay out.
    for (const char* secret : { kToken, kHashKey, kInfoKey }) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(console.find(secret), std::string::npos) << secret;
    }
}

// A member that is missing or has the wrong type costs only itself: it reads as empty, false or
// zero, while the code, the message and the other members still arrive.
TEST_F(CallerDataCommandsTest, AnswersAreReadTolerantly)
{
    struct Case {
        const char* name;
        const char* path;
        std::string answer;
        std::function<ICommand*()> send;
        int code;
        std::string msg;
        std::function<void(const Answer&)> check;
    };
    // Shared by the key cases in which no key may come through: no payload, a server error and a
    // body that is not JSON.
    const auto emptyKeys = [](const Answer& a) {
        EXPECT_EQ(a.key.result_code, 0);
        EXPECT_EQ(a.key.phone_hash_key, "");
        EXPECT_EQ(a.key.info_key, "");
    };
    // The server error case does carry both keys in its payload, so it shows that a code other
    // than 0 keeps the payload from being read. A body that is not JSON has no code of its own and
    // is reported as -1 with the general data error.
    const Case cases[] = {
        { "accessiable as the string true", "/contacts/get_accessiable_resources.json",
          R"({"code":0,"msg":"","zumet":{"resources":{"download_org_contacts_db":{"accessiable":"true"},
              "search_org_contacts":{"accessiable":1}}}})",
          [&] { return module().contactsGetAccessiableResourcesy(&recorder); }, 0, "",
          [](const Answer& a) {
              // Only the JSON value true grants access. The text "true" and the number 1 both read
              // as false, so an oddly typed answer denies rather than allows.
              EXPECT_FALSE(a.resources.download_org_contacts_db);
              EXPECT_FALSE(a.resources.search_org_contacts);
          } },
        { "status without result", "/contacts/get_my_contacts_status.json",
          R"({"code":0,"msg":"","zumet":{"result_code":0,"desc":"ok"}})",
          [&] { return module().contactsGetStatus(&recorder); }, 0, "",
          [](const Answer& a) {
              EXPECT_EQ(a.status.desc, "ok");
              EXPECT_EQ(a.status.last_update_time, "");
              EXPECT_EQ(a.status.latest_data_version, "");
          } },
        { "update time as a number", "/contacts/get_my_contacts_status.json",
          R"({"code":0,"msg":"","zumet":{"result":{"last_update_time":1700000123,"latest_data_version":"7"}}})",
          [&] { return module().contactsGetStatus(&recorder); }, 0, "",
          [](const Answer& a) {
              // A number is not turned into text here, although a result_code sent as text is
              // turned into a number. The well-formed version beside it is still read.
              EXPECT_EQ(a.status.last_update_time, "");
              EXPECT_EQ(a.status.latest_data_version, "7");
          } },
        { "key answer without payload", "/contacts/get_key.json", R"({"code":0,"msg":"无"})",
          [&] { return module().contactsGetKey(&recorder); }, 0, "无", emptyKeys },
        { "key answer with a server error", "/contacts/get_key.json",
          R"({"code":5,"msg":"失败","zumet":{"phone_hash_key":"h","info_key":"i"}})",
          [&] { return module().contactsGetKey(&recorder); }, 5, "失败", emptyKeys },
        { "no JSON", "/contacts/get_key.json", "<html>busy</html>",
          [&] { return module().contactsGetKey(&recorder); }, -1, "数据错误,请重试", emptyKeys },
        { "address with numbers for texts", "/contacts/get_my_contacts.json",
          R"({"code":0,"msg":"","zumet":{"file_size":2048,"file_url":null}})",
          [&] { return module().contactsGetMyContacts(&recorder); }, 0, "",
          [](const Answer& a) {
              EXPECT_EQ(a.address.file_size, "");
              EXPECT_EQ(a.address.file_url, "");
          } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Several cases share a path, so each scripts its own answer just before its request.
        server.script("GET", c.path, { Response::json(c.answer) });
        const auto answer = answerOf([&] { c.send(); });
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, c.code);
        EXPECT_EQ(answer->msg, c.msg);
        c.check(*answer);
    }
}

TEST_F(CallerDataCommandsTest, OnlyASqliteDatabaseIsHandedOnAndWritten)
{
    const std::string db = database();
    // Both caps become four times the size of the database. The valid packages fit, the bomb is
    // built for eight times that size, and the raw body with its padding comes to five times.
    ContactsDownloadCommand::setPackageCapsForTesting(4 * db.size(), 4 * db.size());
    struct Case {
        const char* name;
        std::string body;
        // The two flags are independent. A raw database does not inflate but is accepted as it
        // came, while a gzipped JSON error inflates well and is then refused because it is no
        // database.
        bool passes;
        bool dezipFails;
    };
    const Case cases[] = {
        { "gzip", CallerDirectory::package(db, PackageForm::Gzip), true, false },
        { "zlib", CallerDirectory::package(db, PackageForm::Zlib), true, false },
        { "raw database", CallerDirectory::package(db, PackageForm::Raw), true, true },
        { "gzipped JSON error", CallerDirectory::gzippedJsonError(), false, false },
        { "plain JSON error", CallerDirectory::jsonError(), false, true },
        { "HTML page", CallerDirectory::htmlPage(), false, true },
        { "long text page", CallerDirectory::htmlPage() + std::string(5000, 'x'), false, true },
        { "empty body", "", false, true },
        { "truncated gzip", CallerDirectory::truncatedGzip(db), false, true },
        { "bomb over the cap", CallerDirectory::bomb(8 * db.size()), false, true },
        { "raw body over the cap", db + std::string(4 * db.size(), 'x'), false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh state and an enterprise of its own for each case keep existDB() from seeing the
        // database that an earlier case wrote. The keys are stored again because they belong to
        // the enterprise.
        resetContactDBForTesting();
        setEnterpriseName(c.name);
        ASSERT_TRUE(setHashKeyValue(kHashKey));
        ASSERT_TRUE(setInfoKeyValue(kInfoKey));
        // The log file keeps growing over the cases, so only the part added after this point is
        // searched.
        const std::size_t logBefore = logText().size();
        const auto answer = downloadServed(c.body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->operation, "download");
        const std::string log = logText().substr(logBefore);
        EXPECT_EQ(log.find("dezip failed!!!!") != std::string::npos, c.dezipFails);
        if (c.passes) {
            EXPECT_EQ(answer->code, 0);
            EXPECT_EQ(answer->msg, "");
            // The length is that of the inflated database and not of the transferred package. For
            // gzip and zlib the two differ.
            EXPECT_EQ(answer->length, static_cast<long>(db.size()));
            EXPECT_EQ(answer->bytes, db);
            EXPECT_TRUE(answer->written);
            EXPECT_TRUE(existDB());
        } else {
            EXPECT_EQ(answer->code, -1);
            EXPECT_EQ(answer->msg, "数据错误,请重试");
            EXPECT_EQ(answer->length, 0);
            // A refused package delivers no bytes at all, not even an empty buffer, so a receiver
            // cannot take it for data.
            EXPECT_FALSE(answer->bytes);
            EXPECT_FALSE(existDB());
        }
        // A body that did not inflate shows in the log only in part.
        const auto shown = log.find("pstrBody:");
        // The body is logged exactly when inflation failed, which includes the raw database that
        // is accepted afterwards.
        EXPECT_EQ(shown != std::string::npos, c.dezipFails);
        if (shown != std::string::npos) {
            // The label has 9 characters, so its line may be at most 265 long. The page padded
            // with 5000 characters would exceed this if it were logged whole.
            EXPECT_LE(log.find('\n', shown) - shown, std::string("pstrBody:").size() + 256);
        }
    }
}

TEST_F(CallerDataCommandsTest, FailedTransfersGiveTheDataError)
{
    test::TempDir dir;
    const std::string gzip = CallerDirectory::package(database(), PackageForm::Gzip);
    // The handler captures `gzip` by reference, so the package is declared before the server and
    // outlives it. Whatever is requested, the reply is the complete package with its length.
    const nettest::TlsServer tls(dir.file("ca.pem"), "IP:127.0.0.1", [&](const std::string&) {
        return "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(gzip.size()) + "\r\nConnection: close\r\n\r\n" + gzip;
    });
    const std::string httpsUrl = "https://127.0.0.1:" + std::to_string(tls.port()) + "/pkg/directory.db.gz";
    // The body says "gone" under status 404, so the transfer itself completes and the case still
    // has to end as a data error.
    server.route("GET", "/pkg/missing.gz", Response::text("gone", 404));
    struct Case {
        const char* name;
        std::string url;
        bool trustTestAuthority;
        int code;
    };
    // The last two cases use the same address and the same package. Trusting the test authority is
    // the only difference, so it alone decides between -1 and 0.
    const Case cases[] = {
        { "file address", "file://" + getDocumentDir() + "/ravo.log", false, -1 },
        { "another scheme", "ftp://127.0.0.1/directory.db.gz", false, -1 },
        { "no address", "", false, -1 },
        { "not found", server.baseUrl() + "pkg/missing.gz", false, -1 },
        { "https from an unknown authority", httpsUrl, false, -1 },
        { "https from the trusted test authority", httpsUrl, true, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetContactDBForTesting();
        // Each case gets its own enterprise, and with it its own database file, so the existDB()
        // check at the end speaks for this case alone.
        setEnterpriseName(c.name);
        if (c.trustTestAuthority)
            platform::UrlConnection::addTrustAnchorsForTesting(dir.file("ca.pem"));
        // This loop calls the module directly instead of using answerOf(), because it needs a
        // longer wait. The answers are therefore cleared by hand, and their number is checked
        // below.
        recorder.answers.clear();
        IContacts::ContactsDownloadRequestStruct request;
        request.file_url = c.url;
        module().contactsDownloadMyContacts(&recorder, request);
        // Loading trust stores is slow under the sanitizers.
        ASSERT_TRUE(test::pumpUntil([&] { return !recorder.answers.empty(); }, 60));
        // Removed before the next assertion can leave the test, and before the next case runs, so
        // that trust given to one case does not carry over.
        platform::UrlConnection::clearTrustAnchorsForTesting();
        ASSERT_EQ(recorder.answers.size(), 1u);
        EXPECT_EQ(recorder.answers[0].code, c.code);
        // Bytes, `written` and existDB() all have to agree with the code: everything is there on
        // success and nothing on failure.
        EXPECT_EQ(recorder.answers[0].bytes.has_value(), c.code == 0);
        EXPECT_EQ(recorder.answers[0].written, c.code == 0);
        if (c.code != 0) {
            EXPECT_EQ(recorder.answers[0].msg, "数据错误,请重试");
        }
        EXPECT_EQ(existDB(), c.code == 0);
    }
}

TEST_F(CallerDataCommandsTest, SilentServerEndsAtTheTwentySecondWatchdog)
{
    // Listens but never accepts: the request is sent and nothing comes back.
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(listener, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof address;
    // The port was left at zero, so bind lets the system choose a free one. The getsockname call
    // below reads it back for the address.
    ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
    // The system completes connections to a listening socket by itself, so the client connects and
    // can send although accept is not called here. That leads to the wait for an answer and not to
    // a connection error.
    ASSERT_EQ(::listen(listener, 4), 0);
    ASSERT_EQ(::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size), 0);

    IContacts::ContactsDownloadRequestStruct request;
    request.file_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/pkg/directory.db.gz";
    module().contactsDownloadMyContacts(&recorder, request);
    // The condition cannot become true, so this simply runs the loop for 0.2 seconds of real time
    // and lets the request go out before the clock is moved.
    test::pumpUntil([] { return false; }, 0.2);
    // Moves the run loop's clock forward instead of waiting. At 19.9 seconds no answer may have
    // come; the further 0.1 makes 20.0, and exactly one answer has to be there.
    platform::RunLoop::main().advance(19.9);
    EXPECT_TRUE(recorder.answers.empty());
    platform::RunLoop::main().advance(0.1);
    ASSERT_EQ(recorder.answers.size(), 1u);
    EXPECT_EQ(recorder.answers[0].code, -1);
    EXPECT_EQ(recorder.answers[0].msg, "数据错误,请重试");
    EXPECT_FALSE(existDB());
    ::close(listener);
}

// Walks the whole way in the order the data depend on each other: the keys, the permission, the
// version, the package address, the download and then the look-ups. Each step uses values from the
// answer before it rather than constants, so a member read wrongly breaks a later step.
TEST_F(CallerDataCommandsTest, SequenceAgainstTheLoopbackDirectoryFindsThePeople)
{
    const std::vector<testserver::CallerPerson> persons = CallerDirectory::generatedPersons(25, 11);
    const std::string db = CallerDirectory::database(persons, { "server-hash-key", "server-info-key" });
    testserver::CallerDataSite site;
    // These keys differ from those that SetUp stored. The look-ups at the end can succeed only if
    // the keys from the answer were stored and used.
    site.keys = { "server-hash-key", "server-info-key" };
    site.lastUpdateTime = "1700000500";
    testserver::serveCallerData(server, site, CallerDirectory::package(db, PackageForm::Zlib));

    resetContactDBForTesting();
    // A new enterprise has no keys, no version and no database, so the sequence starts from
    // nothing.
    setEnterpriseName("环回企业");
    auto answer = answerOf([&] { module().contactsGetKey(&recorder); });
    ASSERT_TRUE(answer);
    ASSERT_TRUE(setHashKeyValue(answer->key.phone_hash_key.c_str()));
    ASSERT_TRUE(setInfoKeyValue(answer->key.info_key.c_str()));
    answer = answerOf([&] { module().contactsGetAccessiableResourcesy(&recorder); });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->resources.download_org_contacts_db);
    answer = answerOf([&] { module().contactsGetStatus(&recorder); });
    ASSERT_TRUE(answer);
    // Nothing has been stored for this enterprise yet, and a missing version counts as overdue.
    ASSERT_TRUE(isDbVersionOverdue(answer->status.last_update_time.c_str()));
    // This only remembers the version. The successful write after the download stores it, which is
    // why the same version is no longer overdue below.
    setTemplateVersion(answer->status.last_update_time.c_str());
    answer = answerOf([&] { module().contactsGetMyContacts(&recorder); });
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->address.file_url, server.baseUrl() + "pkg/directory.db.gz");
    answer = download(answer->address.file_url);
    ASSERT_TRUE(answer);
    ASSERT_EQ(answer->code, 0);
    EXPECT_TRUE(answer->written);
    EXPECT_FALSE(isDbVersionOverdue("1700000500"));

    for (const testserver::CallerPerson& person : persons) {
        // Every number of a person has its own row, so each one is looked up and has to lead to
        // the same record.
        for (const std::string& number : person.numbers) {
            SCOPED_TRACE(number);
            const ContactBrief brief = queryEContactsByPhone(number.c_str());
            EXPECT_TRUE(brief.found);
            EXPECT_EQ(brief.name, person.name);
            EXPECT_EQ(brief.department, person.department);
            EXPECT_EQ(brief.station, person.station);
            EXPECT_EQ(brief.vem_code, person.vemCode);
            EXPECT_EQ(brief.possible_assistant, person.possibleAssistant);
        }
    }
}

TEST_F(CallerDataCommandsTest, APackageOverEitherCapIsRefusedAndTheLastGoodDataStay)
{
    // What a phone can hold: the package in memory whole, on the wire and inflated.
    EXPECT_EQ(ContactsDownloadCommand::wireCap(), 64u << 20);
    // The wire cap above is 64 MiB, or 67108864 bytes; this one is four times as much, 268435456
    // bytes.
    EXPECT_EQ(ContactsDownloadCommand::inflatedCap(), 256u << 20);
    const std::string good = database();
    ASSERT_TRUE(downloadServed(CallerDirectory::package(good, PackageForm::Gzip))->written);
    // The database file carries the enterprise id in its name. Reading it directly shows its exact
    // bytes, which a successful look-up would not.
    const std::string stored = getDocumentDir() + "/MYDB_" + currentEnterpriseId() + ".sqlite";
    ASSERT_EQ(platform::Files::read(stored), good);

    // Sixty people instead of forty make this database differ from the stored one, so the file
    // content tells which of the two is in place.
    const std::string newer = CallerDirectory::database(CallerDirectory::generatedPersons(60, 3), { kHashKey, kInfoKey });
    const std::string gzipped = CallerDirectory::package(newer, PackageForm::Gzip);
    const std::string raw = CallerDirectory::package(newer, PackageForm::Raw);
    struct Case {
        const char* name;
        std::string body;
        std::size_t wireCap;
        std::size_t inflatedCap;
    };
    // Each case sets one cap a single byte below what it limits and leaves the other at zero,
    // which means the built-in cap. A refusal can therefore come only from the cap under test. The
    // raw database is limited by the wire cap because it is not inflated.
    const Case cases[] = {
        { "inflates past its cap", gzipped, 0, newer.size() - 1 },
        { "gzip body past the wire cap", gzipped, gzipped.size() - 1, 0 },
        { "uncompressed database past the wire cap", raw, raw.size() - 1, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ContactsDownloadCommand::setPackageCapsForTesting(c.wireCap, c.inflatedCap);
        const auto answer = downloadServed(c.body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, -1);
        EXPECT_EQ(answer->msg, "数据错误,请重试");
        EXPECT_FALSE(answer->written);
        // Refusing the package must leave the stored database byte for byte as it was.
        EXPECT_EQ(platform::Files::read(stored), good);
    }
    // At the caps themselves each passes.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Adding the byte back makes the cap equal to the size, so the limit itself is allowed. A
        // zero has to stay zero here: adding one to it would set a cap of one byte.
        ContactsDownloadCommand::setPackageCapsForTesting(c.wireCap ? c.wireCap + 1 : 0,
                                                          c.inflatedCap ? c.inflatedCap + 1 : 0);
        const auto answer = downloadServed(c.body);
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->code, 0);
        EXPECT_TRUE(answer->written);
        EXPECT_EQ(platform::Files::read(stored), newer);
    }
}

// A package belongs to the enterprise for which it was requested. If it were accepted after a
// change, its people would end up under the name of another enterprise.
TEST_F(CallerDataCommandsTest, PackageArrivingAfterTheEnterpriseChangedIsDropped)
{
    const std::string db = database();
    // The delay of 200 milliseconds leaves time to change the enterprise while the transfer is
    // still under way.
    server.route("GET", "/pkg/late.gz",
                 Response::text(CallerDirectory::package(db, PackageForm::Gzip)).delayedBy(std::chrono::milliseconds(200)));
    IContacts::ContactsDownloadRequestStruct request;
    request.file_url = server.baseUrl() + "pkg/late.gz";
    module().contactsDownloadMyContacts(&recorder, request);
    // Noted before the change, because afterwards currentEnterpriseId() gives the new id and the
    // old file name could no longer be built.
    const std::string first = currentEnterpriseId();
    setEnterpriseName("另一家企业");
    ASSERT_TRUE(test::pumpUntil([&] { return !recorder.answers.empty(); }));
    EXPECT_EQ(recorder.answers[0].code, -1);
    EXPECT_FALSE(recorder.answers[0].bytes);
    // existDB() speaks for the new enterprise and the file check below for the first one. The
    // package may be written for neither.
    EXPECT_FALSE(existDB());
    EXPECT_FALSE(platform::Files::read(getDocumentDir() + "/MYDB_" + first + ".sqlite"));
}

} // namespace callerdata_commands
