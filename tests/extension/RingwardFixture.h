/*
 * Signs in once per test with a directory built in memory, so that the extension reads files made
 * by the application's own code. SetUp clears shared state, stores the address, enterprise name
 * and token, and then signs in, which produces the database and the hand-off file. The hand-off
 * text is kept, and tests derive altered versions from it, each time starting from that text. The
 * blacklist is not part of SetUp; a test that needs it creates the table first and then adds
 * numbers.
 */
#pragma once
// The files the extension reads, written by the application's own writers on
// a jailbroken device root: the caller database and the hand-off file
// through the caller-data handle, the blacklist through its facade. The
// system log is captured for each case.

#include "extension/CallerData.h"

#include "app/shell/BlackListDB.h"
#include "app/shell/SqlBlackListDabase.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/core/SystemLog.h"
#include "platform/security/Crypto.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/CallerDirectory.h"
#include "tests/support/TestSupport.h"

#include <cjson/cJSON.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace ringwardtest {

using testserver::CallerDirectory;
using testserver::CallerPerson;

// Holds a multi-byte character, a blank, a percent sign and a plus, each of which the escaping has
// to carry through.
inline constexpr const char* kEnterprise = "华 X%+";
inline constexpr const char* kAddress = "http://127.0.0.1:9/interface2/";
// This key and the next both build the directory and go into the hand-off file; if the two uses
// differed, look-ups would miss or give empty records.
inline constexpr const char* kHashKey = "phone-hash-KEY-77";
inline constexpr const char* kInfoKey = "info-KEY-88";
inline constexpr const char* kToken = "tok-4f1c9a-secret";

// The count is of units, not bytes: a Chinese character repeated 700 times takes 2100 bytes in
// UTF-8.
inline std::string repeated(const std::string& unit, std::size_t times)
{
    std::string out;
    for (std::size_t i = 0; i < times; ++i)
        out += unit;
    return out;
}

class RingwardTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The contact database and the blacklist outlive a test, so both are reset before this
        // one's files are made.
        resetContactDBForTesting();
        SqlBlackListDabase::Destroy();
        // This folder is what makes the device root count as jailbroken, which is asserted next.
        std::filesystem::create_directories(platform::DeviceRoot::resolve("/Applications/Cydia.app"));
        ASSERT_TRUE(platform::DeviceRoot::isJailbroken());
        platform::UserDefaults::standard().setObjectForKey(kAddress, "kAddress");
        platform::UserDefaults::standard().setObjectForKey(kEnterprise, "kEenterpriseName");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
        signIn(directoryBytes());
        // An ASSERT that fails inside signIn() returns from that function alone, so the outcome is
        // checked again here.
        ASSERT_TRUE(std::filesystem::exists(handOffPath()));
        originalHandOff = platform::Files::read(handOffPath()).value_or("");
        // Capture begins last, which keeps the lines of the sign-in out of what a test sees.
        platform::SystemLog::beginCapture();
    }

    void TearDown() override
    {
        platform::SystemLog::endCapture();
        resetContactDBForTesting();
        SqlBlackListDabase::Destroy();
    }

    // The application's sign-in with a downloaded database: it writes the
    // database and then the hand-off file.
    static void signIn(const std::string& database)
    {
        // The name, keys and version have to be in place before writeDB(), which writes the
        // hand-off file that carries them.
        setEnterpriseName(kEnterprise);
        ASSERT_TRUE(setHashKeyValue(kHashKey));
        ASSERT_TRUE(setInfoKeyValue(kInfoKey));
        setTemplateVersion("1700000000");
        ASSERT_TRUE(writeDB(static_cast<long>(database.size()), database.data()));
    }

    // Filled by directoryBytes(): the people and numbers of the one directory.
    static const CallerPerson& zhang()
    {
        static const CallerPerson person { "vem001", "张三", "研发部", "软件工程师", { "13800000001" }, 1 };
        return person;
    }
    static const CallerPerson& li()
    {
        static const CallerPerson person { "vem002", "李四", "市场部", "经理", { "+8613900000002" }, 0 };
        return person;
    }
    static const CallerPerson& quoted()
    {
        static const CallerPerson person { "vem003", "王五", "财务部", "专员", { "138'0\"0003" }, 0 };
        return person;
    }
    static const CallerPerson& longRecord()
    {
        // The department takes 700 x 3 bytes and the title 2048, together 4148, so the record
        // passes 4096 bytes before its other members are counted.
        static const CallerPerson person { "vem004", "赵六", repeated("部", 700), repeated("x", 2048), { "13800000004" },
                                           0 };
        return person;
    }
    static constexpr const char* kSecondCandidate = "13800000005"; // first candidate has no record
    static constexpr const char* kNotBase64 = "13800000006";
    static constexpr const char* kTrailing = "13800000007"; // record ends in blanks and NULs
    // The length 6 is given because the text would otherwise end at the first NUL.
    static std::string trailingRecord() { return CallerDirectory::recordJson(zhang()) + std::string(" \t\r\n\0\0", 6); }

    static std::string directoryBytes()
    {
        CallerDirectory directory({ kHashKey, kInfoKey });
        directory.add(zhang());
        directory.add(li());
        directory.add(quoted());
        directory.add(longRecord());
        // The order matters: the number gets a row without a record first and the good one second,
        // so a look-up that stopped at the first would find nothing.
        directory.addPhone(kSecondCandidate, 999999);
        directory.addPhone(kSecondCandidate, directory.add({ "vem005", "钱七", "人事部", "主管", {}, 0 }));
        // Stored as it is, without sealRecord(), so the number is found but its record cannot be
        // decoded.
        directory.addPhone(kNotBase64, directory.addRecord("这不是Base64!!"));
        directory.addPhone(kTrailing, directory.addRecord(CallerDirectory::sealRecord(trailingRecord(), kInfoKey)));
        for (const CallerPerson& person : CallerDirectory::generatedPersons(20, 3))
            directory.add(person);
        return directory.bytes();
    }

    static std::string folder() { return ringward::sharedDataFolder(); }
    static std::string handOffPath() { return folder() + "/corvela.txt"; }
    // The name follows the enterprise id current at the time of the call, so take the path after
    // signing in.
    static std::string databasePath() { return folder() + "/MYDB_" + currentEnterpriseId() + ".sqlite"; }
    static std::string blackListPath() { return folder() + "/myblacklist.sqlite3"; }

    static void writeFile(const std::string& path, const std::string& content)
    {
        ASSERT_TRUE(platform::Files::writeAtomically(path, content, 0600, platform::Files::Parent::MakePrivate));
    }

    // The application's document with `change` applied to its "zumet" object.
    void rewriteHandOff(const std::function<void(cJSON* zumet)>& change)
    {
        // Starts from the text kept at sign-in and not from the file on disk, so successive
        // changes do not add up.
        const std::string json = platform::Crypto::base64Decode(originalHandOff);
        cJSON* root = cJSON_Parse(json.c_str());
        ASSERT_NE(root, nullptr);
        change(cJSON_GetObjectItemCaseSensitive(root, "zumet"));
        char* text = cJSON_PrintUnformatted(root);
        writeFile(handOffPath(), platform::Crypto::base64Encode(text));
        // The printed text belongs to the caller and is released apart from the tree.
        cJSON_free(text);
        cJSON_Delete(root);
    }

    static void setMember(cJSON* zumet, const char* name, const std::string& value)
    {
        // cJSON would append a second member of the same name, and a look-up would still find the
        // old one first. Removing a name that is absent does nothing.
        cJSON_DeleteItemFromObjectCaseSensitive(zumet, name);
        cJSON_AddStringToObject(zumet, name, value.c_str());
    }

    static std::vector<std::string> log() { return platform::SystemLog::captured(); }
    static bool logged(const std::string& line)
    {
        // The whole line has to match; a part of it is not enough.
        for (const std::string& written : log()) {
            if (written == line)
                return true;
        }
        return false;
    }

    // The blacklist as the application keeps it, written through its facade,
    // closed again after each write.
    static void createBlackList()
    {
        BlackListDB::shareDB().CreateTableBySqlWithTableName(
            "CREATE TABLE IF NOT EXISTS %@ (\"id\" INTEGER PRIMARY KEY, \"number\" VARCHAR(20), "
            "\"column1\" VARCHAR(20), \"column2\" VARCHAR(20), \"column3\" VARCHAR(60))",
            "BlackList");
        // Closed so that the extension's own connection finds no other one open on the file.
        SqlBlackListDabase::Instance()->closeDataBase();
    }
    static void blockNumber(const std::string& id, const std::string& number)
    {
        // Opens the database itself, since createBlackList() and earlier calls leave it closed.
        // The id is passed as text and becomes a number in the INTEGER column.
        ASSERT_TRUE(SqlBlackListDabase::Instance()->openDataBase());
        ASSERT_TRUE(BlackListDB::shareDB().InsertFieldsValues("BlackList", { "id", "number" }, { id, number }));
        SqlBlackListDabase::Instance()->closeDataBase();
    }

    // Set once in SetUp; a later signIn() does not refresh it, so rewriteHandOff() would then go
    // back to the first document.
    std::string originalHandOff;
};

} // namespace ringwardtest
