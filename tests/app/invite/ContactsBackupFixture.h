#pragma once
// The two screens that back the saved contacts up and restore them share one
// server exchange: a demo enterprise with zhangsan signed in, the helper
// installed and no backup made yet; answers a test plays in place of the
// server's; and what the server read and what the phone holds afterwards.

#include "platform/device/DeviceFacts.h"
#include "tests/app/invite/InviteScreenFixture.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

#include <sqlite3.h>

#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace backuptest {

using Contact = std::pair<std::string, std::string>; // name, number

inline constexpr const char* kBackupPath = "/interface2/contacts/addressbook.json";
inline constexpr const char* kRestorePath = "/interface2/contacts/addressbook_restore.json";
inline constexpr const char* kInstalledKey = "KLittleHelperContactIsInstalled";
inline constexpr const char* kBackupDateKey = "BackupDate";
inline constexpr const char* kRestoreNotification = "RESTORE_NOTIFICATION";

using invitetest::zumetAnswer;

inline testserver::Response backupAnswer(int result, const std::string& date = "2026-03-04T05:06:07")
{
    Json::Value zumet(Json::objectValue);
    zumet["result_code"] = result;
    zumet["desc"] = "x";
    zumet["result"]["contacts"]["date"] = date;
    return zumetAnswer(zumet);
}

inline testserver::Response restoreAnswer(int total, const std::vector<Contact>& contacts, int result = 0)
{
    Json::Value zumet(Json::objectValue);
    zumet["result_code"] = result;
    zumet["desc"] = "x";
    zumet["result"]["contacts"]["count"] = total;
    Json::Value list(Json::arrayValue);
    for (const auto& [name, number] : contacts) {
        Json::Value c(Json::objectValue);
        c["display_name"] = name;
        c["phone_number"] = number;
        list.append(c);
    }
    zumet["result"]["contacts"]["contact"] = list;
    return zumetAnswer(zumet);
}

class ContactsBackupFixture : public invitetest::InviteScreenTest {
public:
    void SetUp() override
    {
        InviteScreenTest::SetUp();
        enterprise = std::make_unique<devserver::DemoEnterprise>(server, "127.0.0.1:1", devserver::test::testSettings());
        const std::string token = devserver::test::DemoClient(enterprise->apiAddress())
                                      .signIn("zhangsan", devserver::test::kTestPassword)
                                      .token;
        ASSERT_FALSE(token.empty());
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", token));
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(enterprise->apiAddress(), "kAddress");
        defaults.setObjectForKey(platform::Value(std::string("1")), kInstalledKey);
        defaults.removeObjectForKey(kBackupDateKey);
        platform::DeviceFacts::setSystemVersion("6.0");
        server.clearRecords();
    }

    std::vector<testserver::Request> requestsTo(const std::string& path) const
    {
        std::vector<testserver::Request> out;
        for (const auto& r : server.requests())
            if (r.path == path)
                out.push_back(r);
        return out;
    }

    // (display_name, phone_number) of one backup request as the server read them.
    static std::vector<Contact> contactsOf(const testserver::Request& request)
    {
        Json::Value list;
        EXPECT_TRUE(Json::Reader().parse(request.fieldValue("contacts"), list));
        std::vector<Contact> out;
        for (const Json::Value& c : list)
            out.push_back({ c.get("display_name", "").asString(), c.get("phone_number", "").asString() });
        return out;
    }

    // The phone's people as (name, first number).
    static std::multiset<Contact> phoneBook()
    {
        std::multiset<Contact> out;
        auto book = platform::AddressBook::createForDevice();
        for (const auto& person : book->copyAllPeople())
            out.insert({ person->lastName.value_or("") + person->firstName.value_or(""),
                         person->phones.empty() ? "" : person->phones.front().value });
        return out;
    }

    // From now on the phone's address book refuses to store a person with
    // this first name: a save that holds one writes nothing.
    static void refuseToStore(const std::string& firstName)
    {
        ASSERT_TRUE(platform::AddressBook::createForDevice()); // the file and its tables
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(platform::AddressBook::pathForCurrentRoot().c_str(), &db), SQLITE_OK);
        // A trigger takes no bound value: the name goes in as a quoted literal.
        std::string quoted;
        for (const char c : firstName)
            quoted += c == '\'' ? std::string("''") : std::string(1, c);
        const std::string sql = "CREATE TRIGGER refuse_person BEFORE INSERT ON people WHEN NEW.first = '" + quoted
                                + "' BEGIN SELECT RAISE(ABORT, 'refused'); END";
        char* error = nullptr;
        EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
        sqlite3_free(error);
        sqlite3_close(db);
    }

    std::unique_ptr<devserver::DemoEnterprise> enterprise;
    test::PostRecorder restorePosts { { kRestoreNotification } };
};

} // namespace backuptest
