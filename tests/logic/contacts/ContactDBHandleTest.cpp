// The caller database and the hand-off file, on a plain and on a jailbroken
// device root: enterprise id and key entries, look-ups over a database made
// by the caller-directory builder, the version, database replacement, and
// the hand-off document as the call-screening extension reads it.

#include "logic/contacts/ContactDBHandle.h"

#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/security/Keychain.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/PercentEncoding.h"
#include "tests/server/CallerDirectory.h"
#include "tests/server/Codec.h"
#include "tests/server/Envelope.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace contact_db_handle_test {

using testserver::CallerDirectory;
using testserver::CallerPerson;

// Has a character outside ASCII, a space and a percent sign, each of which must be percent-encoded
// in the hand-off document: the whole becomes %E5%8D%8E%20X%25.
constexpr const char* kEnterprise = "华 X%";
// md5 of the UTF-8 bytes of kEnterprise.
constexpr const char* kEnterpriseId = "7940828560e9cab73dea0c95236c1d57";
constexpr const char* kHashKey = "phone-hash-KEY-77";
constexpr const char* kInfoKey = "info-KEY-88";
// The quote and the control byte have to be escaped in JSON, while the slash stays as it is. The
// slash also ends the hex escape, which would otherwise take in following hex digits.
constexpr const char* kToken = "tok\"en\x01/x";

constexpr const char* kZhangSan = "13800000001";
// One number is stored in the national and the other in the international form, so that tests can
// show that neither form is converted to the other.
constexpr const char* kInternational = "+8613800000002";
constexpr const char* kAfterBadRecord = "13900000003";
constexpr const char* kAfterNonBase64 = "13900000004";
constexpr const char* kLongTexts = "13900000005";

std::string repeated(const std::string& unit, int times)
{
    std::string out;
    for (int i = 0; i < times; ++i)
        out += unit;
    return out;
}

// The fixture database: 张三 with a national and an international number;
// a number whose first candidate has a record under a wrong key; one whose
// first candidate is not Base64; a person with over-long texts; and some
// generated people.
std::string fixtureDatabase(const std::string& zhangSanStation = "软件工程师")
{
    CallerDirectory directory({ kHashKey, kInfoKey });
    // Both numbers lead to the same record, so either of them has to give the same person.
    directory.add({ "vem001", "张三", "研发部", zhangSanStation, { kZhangSan, kInternational }, 1 });

    const CallerPerson second { "vem002", "李四", "市场部", "经理", {}, 0 };
    // This record is valid Base64 but sealed under a different info key, so it fails only at
    // decryption. It describes the same person as the good record added below.
    const int64_t wrongKey = directory.addRecord(
        CallerDirectory::sealRecord(CallerDirectory::recordJson(second), "another info key"));
    // The order of the three rows matters: a row without a record, one that does not decrypt, then
    // the good one. A look-up has to pass over the first two to reach the person.
    directory.addPhone(kAfterBadRecord, 999999); // no such record
    directory.addPhone(kAfterBadRecord, wrongKey);
    const int64_t good = directory.add(second);
    directory.addPhone(kAfterBadRecord, good);

    // This row comes before the good one of the same number. It ends the look-up, so the person
    // added next is not found by that number.
    const int64_t notBase64 = directory.addRecord("这不是Base64!!");
    directory.addPhone(kAfterNonBase64, notBase64);
    directory.add({ "vem003", "王五", "财务部", "专员", { kAfterNonBase64 }, 0 });

    // Each of these characters takes three bytes in UTF-8, so the texts have 180, 150 and 300
    // bytes and exceed the fields of ContactBrief.
    directory.add({ repeated("码", 60), repeated("长", 50), repeated("部", 100), "站", { kLongTexts }, 0 });
    for (const CallerPerson& person : CallerDirectory::generatedPersons(30, 9))
        directory.add(person);
    return directory.bytes();
}

// The extension's reader, written from its own description: the hand-off
// file in the data folder, Base64 of JSON; the database at "sql" opened
// read-only; the same search key and record key. The record's text, or none.
std::optional<std::string> extensionLookUp(const std::string& number)
{
    // Any failure up to opening the database gives no result: a missing file, broken Base64 or
    // JSON, or an empty path or key.
    const auto file = platform::Files::read(getDocumentDir() + "/corvela.txt");
    if (!file)
        return std::nullopt;
    const auto document = testserver::base64Decode(*file);
    Json::Value root;
    if (!document || !Json::Reader().parse(*document, root) || !root.isObject())
        return std::nullopt;
    const Json::Value zumet = root["zumet"];
    const std::string sql = zumet["sql"].asString();
    // The member name is spelled this way in the document that is written, so writer and reader
    // have to agree on it as it stands.
    const std::string hashKey = zumet["hasnKeyValue"].asString();
    const std::string infoKey = zumet["infoKeyValue"].asString();
    if (sql.empty() || hashKey.empty() || infoKey.empty())
        return std::nullopt;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(sql.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails, and it has to be closed
        // as well.
        sqlite3_close(db);
        return std::nullopt;
    }
    std::optional<std::string> found;
    const std::string key = CallerDirectory::searchKey(number, hashKey);
    sqlite3_stmt* phones = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM EmployeePhones WHERE phone_number = ?", -1, &phones, nullptr);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the key, so the binding does not depend
    // on the lifetime of the string.
    sqlite3_bind_text(phones, 1, key.c_str(), -1, SQLITE_TRANSIENT);
    // Goes through the rows of the number until one leads to a record. A row whose record is
    // missing is passed over, but the first record that holds text ends the search, whether or not
    // it decrypts.
    while (!found && sqlite3_step(phones) == SQLITE_ROW) {
        // The second column holds the record id, so a row without one cannot be followed. No inner
        // statement exists yet at this point, so continuing leaves nothing to finalize.
        if (sqlite3_column_count(phones) < 2)
            continue;
        sqlite3_stmt* info = nullptr;
        sqlite3_prepare_v2(db, "SELECT employ_info FROM EmployeeInfo WHERE _id = ?", -1, &info, nullptr);
        sqlite3_bind_int64(info, 1, sqlite3_column_int64(phones, 1));
        if (sqlite3_step(info) == SQLITE_ROW && sqlite3_column_type(info, 0) == SQLITE_TEXT) {
            const auto cipher
                = testserver::base64Decode(reinterpret_cast<const char*>(sqlite3_column_text(info, 0)));
            if (cipher) {
                // A failed decryption becomes an empty text that still counts as found. It
                // therefore ends the loop, unlike in queryEContactsByPhone, which goes on to the
                // next row.
                std::string plain
                    = testserver::desCbcDecrypt(testserver::deriveDesKey(infoKey), *cipher).value_or("");
                // The length of 5 includes the terminating zero of the literal, so zero bytes at
                // the end are trimmed along with spaces, tabs and line ends.
                while (!plain.empty() && std::string_view(" \t\r\n", 5).find(plain.back()) != std::string_view::npos)
                    plain.pop_back();
                found = plain;
            } else {
                // A record that is not Base64 also counts as found, with an empty text.
                found = std::string();
            }
        }
        sqlite3_finalize(info);
    }
    sqlite3_finalize(phones);
    sqlite3_close(db);
    return found;
}

// Every test runs twice, with the parameter telling whether the device root is jailbroken. This
// changes the data folder, so all paths are built from getDocumentDir() and none is fixed in the
// helpers.
class ContactDBHandleTest : public testing::TestWithParam<bool> {
protected:
    void SetUp() override
    {
        resetContactDBForTesting();
        // The marker has to exist before isJailbroken() is asked. The assertion that follows
        // confirms that the parameter took effect, as otherwise both runs would test the same
        // root.
        if (GetParam())
            std::filesystem::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
        ASSERT_EQ(isJailbroken(), GetParam());
        platform::UserDefaults::standard().setObjectForKey("http://127.0.0.1:9/interface2/", "kAddress");
        platform::UserDefaults::standard().setObjectForKey(kEnterprise, "kEenterpriseName");
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", kToken));
    }

    void TearDown() override { resetContactDBForTesting(); }

    // A sign-in of `enterprise` with both keys and a written database.
    void signIn(const char* enterprise, const std::string& database, const char* version = "1700000000")
    {
        // The order matters. The key entries are named after the enterprise id, so the enterprise
        // comes first, and a write stores the version remembered at that time, so the version
        // comes before it.
        setEnterpriseName(enterprise);
        ASSERT_TRUE(setHashKeyValue(kHashKey));
        ASSERT_TRUE(setInfoKeyValue(kInfoKey));
        setTemplateVersion(version);
        ASSERT_TRUE(writeDB(static_cast<long>(database.size()), database.data()));
    }

    static std::string databasePath() { return getDocumentDir() + "/MYDB_" + currentEnterpriseId() + ".sqlite"; }
    static std::string handOffPath() { return getDocumentDir() + "/corvela.txt"; }
    // The version is kept in the user defaults under the Base64 of the database file name. Since
    // that name contains the enterprise id, each enterprise has a version of its own.
    static std::string versionEntry() { return testserver::base64Encode("MYDB_" + currentEnterpriseId() + ".sqlite"); }
    static std::string storedVersion() { return platform::UserDefaults::standard().stringForKey(versionEntry()); }
    static std::string logText() { return test::logFileText(getDocumentDir()); }

    // A missing file and one that does not decode give two different texts, so a failed comparison
    // shows which of them happened.
    static std::string handOffDocument()
    {
        const auto file = platform::Files::read(handOffPath());
        return file ? testserver::base64Decode(*file).value_or("not Base64") : "no file";
    }
};

INSTANTIATE_TEST_SUITE_P(DeviceRoots, ContactDBHandleTest, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Jailbroken" : "Plain"; });

TEST_P(ContactDBHandleTest, IdAndKeyEntriesAreNamedAfterTheEnterprise)
{
    setEnterpriseName(kEnterprise);
    EXPECT_EQ(currentEnterpriseId(), kEnterpriseId);
    ASSERT_TRUE(setHashKeyValue(kHashKey));
    ASSERT_TRUE(setInfoKeyValue(kInfoKey));
    platform::Keychain& keychain = platform::Keychain::shared();
    // Both the name of the entry and its value are Base64, so the expected texts are built here
    // independently of the getters.
    EXPECT_EQ(keychain.get(testserver::base64Encode(std::string("kHashKey_") + kEnterpriseId)),
              testserver::base64Encode(kHashKey));
    EXPECT_EQ(keychain.get(testserver::base64Encode(std::string("kInfoKey_") + kEnterpriseId)),
              testserver::base64Encode(kInfoKey));
    EXPECT_EQ(getHasnKeyValue(), kHashKey);
    EXPECT_EQ(getInfoKeyValue(), kInfoKey);
    EXPECT_TRUE(isHaveKey());

    setTemplateVersion("1700000000");
    const std::string db = fixtureDatabase();
    ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    // Reads the defaults file as raw text. The version entry must be in it, but neither key may
    // be, plain or in Base64, because keys belong in the Keychain only.
    const std::string defaults = platform::Files::read(platform::UserDefaults::standard().path()).value_or("");
    EXPECT_NE(defaults.find(versionEntry()), std::string::npos);
    for (const char* key : { kHashKey, kInfoKey }) {
        EXPECT_EQ(defaults.find(key), std::string::npos) << key;
        EXPECT_EQ(defaults.find(testserver::base64Encode(key)), std::string::npos) << key;
    }

    // A value that is not exact Base64 reads as no key.
    ASSERT_TRUE(keychain.set(testserver::base64Encode(std::string("kInfoKey_") + kEnterpriseId), "aW5m\nbw=="));
    // The stored value has a line break in its middle. A lenient decoder would skip it, but here
    // it has to read as no key.
    EXPECT_EQ(getInfoKeyValue(), std::nullopt);

    // Null takes the enterprise away. Without an id there is no entry name to store under, so both
    // setters refuse.
    setEnterpriseName(nullptr);
    EXPECT_EQ(currentEnterpriseId(), "");
    EXPECT_FALSE(setHashKeyValue(kHashKey));
    EXPECT_FALSE(setInfoKeyValue(kInfoKey));
    // The refusal must not leave an entry that has the prefix alone as its name, as every state
    // without an enterprise would share it.
    EXPECT_FALSE(keychain.get(testserver::base64Encode("kHashKey_")));
    EXPECT_FALSE(isHaveKey());
    setEnterpriseName(kEnterprise);
    // With the enterprise back in place, only the null key can be the reason for this refusal.
    EXPECT_FALSE(setHashKeyValue(nullptr));
}

TEST_P(ContactDBHandleTest, LookUpFindsTheRecordOfTheNumberAsGiven)
{
    signIn(kEnterprise, fixtureDatabase());
    struct Case {
        const char* number;
        const char* name; // null: not found
    };
    // The number is searched exactly as given, without adding or removing a country code. The two
    // numbers of one person show this in both directions.
    const Case cases[] = {
        { kZhangSan, "张三" },
        { "+8613800000001", nullptr }, // stored in the national form only
        { kInternational, "张三" },
        { "13800000002", nullptr }, // stored in the international form only
        { kAfterBadRecord, "李四" }, // a missing and an undecryptable candidate first
        { kAfterNonBase64, nullptr }, // the first candidate is not Base64: the look-up stops
        { "13000000000", nullptr },
        { "", nullptr },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.number);
        const ContactBrief brief = queryEContactsByPhone(c.number);
        EXPECT_EQ(brief.found, c.name != nullptr);
        EXPECT_STREQ(brief.name, c.name ? c.name : "");
        // A look-up that finds nothing has to leave the fields empty and zero, so that a caller
        // who reads them without checking `found` shows no remains of a candidate.
        if (!c.name) {
            EXPECT_STREQ(brief.department, "");
            EXPECT_EQ(brief.possible_assistant, 0);
        }
    }
    const ContactBrief zhang = queryEContactsByPhone(kZhangSan);
    EXPECT_STREQ(zhang.vem_code, "vem001");
    EXPECT_STREQ(zhang.department, "研发部");
    EXPECT_STREQ(zhang.station, "软件工程师");
    EXPECT_EQ(zhang.possible_assistant, 1);

    // Texts longer than their fields end on a whole character, terminated.
    const ContactBrief longTexts = queryEContactsByPhone(kLongTexts);
    // At three bytes per character, 42 of them fill 126 of the 127 usable bytes, and a 43rd would
    // need 129. The 255 bytes of the department divide evenly into 85 characters.
    ASSERT_TRUE(longTexts.found);
    EXPECT_EQ(std::string(longTexts.name), repeated("长", 42)); // 126 of 127 bytes
    EXPECT_EQ(std::string(longTexts.department), repeated("部", 85)); // all 255 bytes
    EXPECT_EQ(std::string(longTexts.vem_code), repeated("码", 42));

    // The extension's own reader finds the same people through the hand-off file.
    // (Its first candidate with a record decides, so the number whose first
    // record is under a wrong key is left out.)
    for (const char* number : { kZhangSan, kInternational, kLongTexts }) {
        SCOPED_TRACE(number);
        const auto record = extensionLookUp(number);
        ASSERT_TRUE(record);
        Json::Value parsed;
        ASSERT_TRUE(Json::Reader().parse(*record, parsed));
        // The extension's reader gives the full name, while the brief holds at most 126 bytes of
        // these characters. Cutting to that length makes the 150-byte name comparable and does not
        // touch the short ones.
        EXPECT_EQ(parsed["name"].asString().substr(0, 126), queryEContactsByPhone(number).name);
    }
    EXPECT_FALSE(extensionLookUp("13000000000"));
}

TEST_P(ContactDBHandleTest, LookUpWithoutKeysOrDatabaseFindsNothingAndCreatesNothing)
{
    setEnterpriseName(kEnterprise);
    EXPECT_FALSE(queryEContactsByPhone(kZhangSan).found);
    EXPECT_FALSE(existDB());
    ASSERT_TRUE(setHashKeyValue(kHashKey));
    ASSERT_TRUE(setInfoKeyValue(kInfoKey));
    EXPECT_FALSE(queryEContactsByPhone(kZhangSan).found);
    EXPECT_FALSE(queryMyDB("SELECT 1"));
    // By default SQLite creates a missing file on opening. The file system is therefore checked
    // directly, to show that the look-up and the query above left no empty database behind.
    struct stat status {};
    EXPECT_NE(::stat(databasePath().c_str(), &status), 0);

    // With an empty info key every record decrypts to nothing.
    const std::string db = fixtureDatabase();
    ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    ASSERT_TRUE(queryEContactsByPhone(kZhangSan).found);
    // A changed info key is the one the next look-up decrypts with.
    ASSERT_TRUE(setInfoKeyValue("another info key"));
    EXPECT_FALSE(queryEContactsByPhone(kZhangSan).found);
    // The second candidate of this number was sealed under exactly this key, so it now decrypts,
    // while the good record no longer would. The name shows that the new key was really used and
    // not merely that the old one was dropped.
    EXPECT_STREQ(queryEContactsByPhone(kAfterBadRecord).name, "李四");
    ASSERT_TRUE(setInfoKeyValue(kInfoKey));
    ASSERT_TRUE(queryEContactsByPhone(kZhangSan).found);
    // An empty key can be stored and is not the same as a missing entry, so this takes a different
    // path from the look-ups at the start of the test.
    ASSERT_TRUE(setInfoKeyValue(""));
    EXPECT_FALSE(queryEContactsByPhone(kZhangSan).found);
}

TEST_P(ContactDBHandleTest, LookUpReadsWithTheKeysAsTheyAreAfterEachStoreOrRemoval)
{
    // The database is under new keys; the old ones are stored first and a
    // look-up reads them before anything changes.
    constexpr const char* kNewHashKey = "new-phone-hash-key";
    constexpr const char* kNewInfoKey = "new-info-key";
    // Sealed under the new keys, while signIn() stores the old ones. Nothing can be found until
    // both keys have been replaced.
    CallerDirectory directory({ kNewHashKey, kNewInfoKey });
    directory.add({ "vem001", "张三", "研发部", "软件工程师", { kZhangSan }, 1 });
    signIn(kEnterprise, directory.bytes());
    platform::Keychain& keychain = platform::Keychain::shared();
    // The entry names are built here so that steps can change the Keychain directly, without the
    // setters of the contact database.
    const std::string hashEntry = testserver::base64Encode(std::string("kHashKey_") + kEnterpriseId);
    const std::string infoEntry = testserver::base64Encode(std::string("kInfoKey_") + kEnterpriseId);
    // The steps build on each other and must keep their order, since each starts from the keys the
    // one before it left. Some go through the setters and others straight to the Keychain, so a
    // look-up that kept keys in memory and renewed them only in the setters would fail.
    const struct {
        const char* what;
        std::function<bool()> change;
        bool found;
    } steps[] = {
        { "the old keys", [] { return true; }, false },
        // The phone row is found now, but its record does not decrypt.
        { "a new hash key", [] { return setHashKeyValue(kNewHashKey); }, false },
        { "a new info key", [] { return setInfoKeyValue(kNewInfoKey); }, true },
        { "the hash key removed", [&] { return keychain.remove(hashEntry); }, false },
        { "the hash key stored by another path",
          [&] { return keychain.set(hashEntry, testserver::base64Encode(kNewHashKey)); }, true },
        { "the info key removed", [&] { return keychain.remove(infoEntry); }, false },
        { "the info key stored again", [] { return setInfoKeyValue(kNewInfoKey); }, true },
        { "both removed", [&] { return keychain.remove(hashEntry) && keychain.remove(infoEntry); }, false },
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        ASSERT_TRUE(step.change());
        // A look-up follows each step, so whatever it might keep from the keys of that step is out
        // of date when the next one changes them.
        const ContactBrief brief = queryEContactsByPhone(kZhangSan);
        EXPECT_EQ(brief.found, step.found);
        EXPECT_STREQ(brief.name, step.found ? "张三" : "");
    }
}

TEST_P(ContactDBHandleTest, VersionIsOverdueOnlyWhenMissingOrOlder)
{
    setEnterpriseName(kEnterprise);
    struct Case {
        const char* stored; // null: no entry
        const char* server;
        bool overdue;
    };
    // Covers both sides of the comparison. A missing or empty stored version is overdue against
    // any real one, while an empty or null version from the server gives no reason to download.
    const Case cases[] = {
        { nullptr, "1700000000", true },
        { "1699999999", "1700000000", true },
        { "1700000000", "1700000000", false },
        { "1700000001", "1700000000", false },
        { "1700000000", "", false },
        { "1700000000", nullptr, false },
        { "9", "10", true }, // numbers, not texts
        { "", "1", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << (c.stored ? c.stored : "none") << " / " << (c.server ? c.server : "null"));
        // An empty Value stands for the case without an entry, which also clears what the previous
        // case stored.
        platform::UserDefaults::standard().setObjectForKey(c.stored ? platform::Value(c.stored) : platform::Value(),
                                                           versionEntry());
        EXPECT_EQ(isDbVersionOverdue(c.server), c.overdue);
    }
}

TEST_P(ContactDBHandleTest, WriteStoresTheRememberedVersionOnly)
{
    const std::string db = fixtureDatabase();
    signIn(kEnterprise, db, "1700000000");
    EXPECT_EQ(storedVersion(), "1700000000");
    // With no version remembered, a write replaces the database but leaves the stored version as
    // it was.
    setTemplateVersion(nullptr);
    ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    EXPECT_EQ(storedVersion(), "1700000000");
    setTemplateVersion("1800000000");
    // Writes twice after setting the version once. The second write must not clear or change what
    // the first one stored.
    ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    EXPECT_EQ(storedVersion(), "1800000000");
    EXPECT_FALSE(isDbVersionOverdue("1800000000"));
}

TEST_P(ContactDBHandleTest, FailedWriteKeepsTheOldDatabaseHandOffAndVersion)
{
    const std::string old = fixtureDatabase();
    signIn(kEnterprise, old, "1700000000");
    // Kept as raw file content, so that any rewrite shows, even one that would decode to a similar
    // document.
    const std::string oldHandOff = platform::Files::read(handOffPath()).value_or("");
    ASSERT_FALSE(oldHandOff.empty());

    CallerDirectory empty({ kHashKey, kInfoKey });
    // Differs from the old database in the station of one person, which tells later which of the
    // two a look-up reads.
    const std::string newer = fixtureDatabase("新岗位");
    std::string cut = newer.substr(0, 100); // the header and a little more
    struct Case {
        const char* name;
        std::string bytes;
        bool writeFails;
    };
    const Case cases[] = {
        { "JSON", CallerDirectory::jsonError(), false },
        { "HTML", CallerDirectory::htmlPage(), false },
        { "empty", "", false },
        { "header and garbage", std::string("SQLite format 3\0", 16) + std::string(4000, 'x'), false },
        { "cut short", cut, false },
        { "no caller tables", [] {
              // Builds a database that is valid in every way but lacks the caller tables, so only
              // a check for the tables can refuse it.
              sqlite3* db = nullptr;
              sqlite3_open(":memory:", &db);
              sqlite3_exec(db, "CREATE TABLE Other(x)", nullptr, nullptr, nullptr);
              sqlite3_int64 size = 0;
              unsigned char* data = sqlite3_serialize(db, "main", &size, 0);
              std::string bytes(reinterpret_cast<char*>(data), static_cast<std::size_t>(size));
              // sqlite3_serialize returns memory that the caller has to release with sqlite3_free.
              // The bytes are copied into the string before that.
              sqlite3_free(data);
              sqlite3_close(db);
              return bytes;
          }(), false },
        { "a page of the tables broken", [&] {
              // The last page is a table page; an invalid page type there
              // leaves the schema readable, so only the quick check tells.
              std::string bytes = newer;
              // The page size is a big-endian number in bytes 16 and 17 of the header: 0x10 and
              // 0x00 give 4096. The casts to an unsigned byte keep a value of 0x80 or more from
              // being extended with its sign.
              const std::size_t pageSize = (std::size_t(std::uint8_t(bytes[16])) << 8) | std::uint8_t(bytes[17]);
              // Overwrites the first byte of the last page, where SQLite keeps the type of a table
              // page.
              bytes[bytes.size() - pageSize] = '\x77';
              return bytes;
          }(), false },
        { "write fails", newer, true },
    };
    // A rewrite of the hand-off file would now differ.
    ASSERT_TRUE(platform::Keychain::shared().set("kToken", "a-newer-token"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A newer version is remembered before each attempt. It may not reach the stored entry, or
        // the old database would count as current and the next download would be skipped.
        setTemplateVersion("1800000000");
        // Only the last case turns this on, and with a valid database. The others have to be
        // refused for their content.
        setDatabaseWriteFailsForTesting(c.writeFails);
        EXPECT_FALSE(writeDB(static_cast<long>(c.bytes.size()), c.bytes.data()));
        setDatabaseWriteFailsForTesting(false);
        EXPECT_EQ(platform::Files::read(databasePath()), old);
        EXPECT_EQ(platform::Files::read(handOffPath()), oldHandOff);
        EXPECT_EQ(storedVersion(), "1700000000");
        // Equal files are not enough: the old database also has to be usable again right after the
        // failed attempt.
        const ContactBrief brief = queryEContactsByPhone(kZhangSan);
        EXPECT_TRUE(brief.found);
        EXPECT_STREQ(brief.station, "软件工程师");
    }
    // A negative length and null data are refused before anything is read.
    EXPECT_FALSE(writeDB(-1, old.data()));
    EXPECT_FALSE(writeDB(10, nullptr));

    ASSERT_TRUE(writeDB(static_cast<long>(newer.size()), newer.data()));
    EXPECT_STREQ(queryEContactsByPhone(kZhangSan).station, "新岗位");
    // The version remembered in the loop above survived the failed writes and is stored with this
    // successful one.
    EXPECT_EQ(storedVersion(), "1800000000");
}

TEST_P(ContactDBHandleTest, TheDatabaseIsOpenedDistrustingItsSchemaAndCheckingCells)
{
    signIn(kEnterprise, fixtureDatabase());
    // The setting belongs to the connection, so it is asked for through queryMyDB and not over one
    // opened by the test. SQLite normally trusts the schema, so a 0 means that this was switched
    // off on opening.
    const auto trusted = queryMyDB("PRAGMA trusted_schema");
    ASSERT_TRUE(trusted && trusted->size() == 1);
    EXPECT_EQ(trusted->begin()->second, std::vector<std::string> { "0" });
    // This check is off by default in SQLite, so the 1 shows that it was switched on as well.
    const auto checked = queryMyDB("PRAGMA cell_size_check");
    ASSERT_TRUE(checked && checked->size() == 1);
    EXPECT_EQ(checked->begin()->second, std::vector<std::string> { "1" });
}

TEST_P(ContactDBHandleTest, TheDatabaseIsOpenedDefensively)
{
    signIn(kEnterprise, fixtureDatabase());
    // Defensive mode refuses to run without a journal, which a read-only
    // connection otherwise accepts; the mode stays what it was.
    const auto journal = queryMyDB("PRAGMA journal_mode = OFF");
    ASSERT_TRUE(journal && journal->size() == 1);
    EXPECT_EQ(journal->begin()->second, std::vector<std::string> { "delete" });
    // Asked again without a change, so that the result rests on the state of the connection and
    // not only on the reply to the attempt.
    const auto after = queryMyDB("PRAGMA journal_mode");
    ASSERT_TRUE(after && after->size() == 1);
    EXPECT_EQ(after->begin()->second, std::vector<std::string> { "delete" });
    // Look-ups still work.
    EXPECT_TRUE(queryEContactsByPhone(kZhangSan).found);
}

TEST_P(ContactDBHandleTest, HandOffFileHoldsTheDocumentAsOneBase64Line)
{
    setEnterpriseName(kEnterprise);
    // The two roots differ in more than their parent: a jailbroken one uses "Document" in the home
    // directory, without the final s.
    const std::string expectedFolder
        = GetParam() ? platform::DeviceRoot::homeDirectory() + "/Document" : platform::DeviceRoot::documentsDirectory();
    ASSERT_EQ(getDocumentDir(), expectedFolder);

    // Before any key: the keys are empty.
    writeIncomingShowFile();
    const std::string sql = expectedFolder + "/MYDB_" + kEnterpriseId + ".sqlite";
    // Compared as exact text, so the order of the members, the escaping and the closing line break
    // all count. The line break belongs to the JSON and is encoded with it; the file itself has
    // none.
    const std::string expected = R"({"zumet":{"address":"http://127.0.0.1:9/interface2/","enterprise":"%E5%8D%8E%20X%25",)"
                                 R"("hasnKeyValue":"","infoKeyValue":"","sql":")"
        + sql + R"(","tokenValue":"tok\"en\u0001/x"}})" + "\n";
    EXPECT_EQ(handOffDocument(), expected);
    const std::string file = platform::Files::read(expectedFolder + "/corvela.txt").value_or("");
    // Some Base64 encoders break long lines, so the raw file is searched for line ends.
    EXPECT_EQ(file.find_first_of("\r\n"), std::string::npos);

    Json::Value root;
    ASSERT_TRUE(Json::Reader().parse(handOffDocument(), root));
    // Decoding the member has to give back the name with its space and percent sign, which a name
    // encoded twice would not.
    EXPECT_EQ(platform::text::percentDecode(root["zumet"]["enterprise"].asString()), kEnterprise);

    struct stat first {};
    ASSERT_EQ(::stat(handOffPath().c_str(), &first), 0);
    // The document holds the keys and the token, so only the owner may read or write it.
    EXPECT_EQ(first.st_mode & 0777, 0600u);

    ASSERT_TRUE(setHashKeyValue(kHashKey));
    ASSERT_TRUE(setInfoKeyValue(kInfoKey));
    writeIncomingShowFile();
    struct stat second {};
    ASSERT_EQ(::stat(handOffPath().c_str(), &second), 0);
    EXPECT_NE(second.st_ino, first.st_ino); // a new file renamed over the old one
    // A renamed file brings its own mode with it, so the mode has to be right on each new file and
    // not just on the first.
    EXPECT_EQ(second.st_mode & 0777, 0600u);
    EXPECT_NE(handOffDocument().find(std::string(R"("hasnKeyValue":")") + kHashKey + R"(","infoKeyValue":")" + kInfoKey + "\""),
              std::string::npos);
}

TEST_P(ContactDBHandleTest, SecondSignInRewritesUnderTheOldIdThenLooksUpUnderTheNewOne)
{
    signIn("第一家", fixtureDatabase(), "1700000000");
    // Noted now because the id changes with the next enterprise, and the hand-off document has to
    // be checked against the old one.
    const std::string firstId = currentEnterpriseId();

    // What the login screen does for the next sign-in in the same process.
    closeDB();
    // The enterprise has not changed yet, so the database found is still that of the first one,
    // and closing it does not prevent the rewrite.
    writeIncomingShowFileIfDownloadDb();
    EXPECT_NE(handOffDocument().find("MYDB_" + firstId + ".sqlite"), std::string::npos);
    setEnterpriseName("第二家");
    EXPECT_NE(currentEnterpriseId(), firstId);
    // Keys, database and version are all kept per enterprise, so the second one starts without any
    // of them. The version that was current for the first is overdue here.
    EXPECT_FALSE(isHaveKey());
    EXPECT_FALSE(existDB());
    EXPECT_TRUE(isDbVersionOverdue("1700000000"));
    EXPECT_FALSE(queryEContactsByPhone(kZhangSan).found);

    // Without a database of the new enterprise the hand-off file is left alone.
    const std::string before = handOffDocument();
    writeIncomingShowFileIfDownloadDb();
    // The document therefore still names the database of the first enterprise and does not point
    // to a file that does not exist.
    EXPECT_EQ(handOffDocument(), before);
}

TEST_P(ContactDBHandleTest, NoLogOrConsoleLineHoldsTheKeysTokenOrDocument)
{
    // Log lines also go to standard output, console lines to standard error.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    signIn(kEnterprise, fixtureDatabase());
    writeIncomingShowFile();
    EXPECT_TRUE(queryEContactsByPhone(kZhangSan).found);
    // This number leads to a record that is not Base64, which produces the log message looked for
    // below.
    EXPECT_FALSE(queryEContactsByPhone(kAfterNonBase64).found);
    isDbVersionOverdue("1");
    const std::string console = testing::internal::GetCapturedStderr();
    const std::string log = testing::internal::GetCapturedStdout() + logText();
    // This message and the next show that both channels were really recorded, as empty texts would
    // pass the search for secrets.
    EXPECT_NE(console.find("打开私有数据库成功"), std::string::npos);
    EXPECT_NE(log.find("RSA -> base64 failed!"), std::string::npos);
    const std::string handOff = platform::Files::read(handOffPath()).value_or("");
    ASSERT_FALSE(handOff.empty());
    // Besides the plain keys, this covers the hash key as it is stored in the Keychain, the token
    // up to its control byte, and the first 40 characters of the hand-off file.
    for (const std::string& secret : { std::string(kHashKey), std::string(kInfoKey), std::string("tok\"en"),
                                       testserver::base64Encode(kHashKey), handOff.substr(0, 40) }) {
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
        EXPECT_EQ(console.find(secret), std::string::npos) << secret;
    }
}

} // namespace contact_db_handle_test
