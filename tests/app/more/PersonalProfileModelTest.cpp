/*
 * Checks how profile and contact records are filled from dictionaries and property list files, and
 * how a profile is written back. A sample login dictionary and the record expected from it are
 * shared by the reading, file and round-trip tests, with one helper comparing records field by
 * field. Fields are optional, so a missing key or a value of the wrong type has to leave its field
 * absent. Writing takes its file name from the user id in the defaults, which must be set before
 * the call.
 */
#include "app/contacts/ContactModel.h"
#include "app/more/PersonalProfileModel.h"
#include "app/shell/Utility.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <sys/stat.h>

namespace {

using platform::Array;
using platform::Dictionary;
using platform::Value;

using Phones = PersonalProfileModel::PhoneList;
using Calls = PersonalProfileModel::CallList;

// The cache file of a domain login as the account service writes it.
Dictionary domainProfile()
{
    // Includes \"isDomain\" and \"manager\" although neither reaches the record, so the tests also
    // show that reading passes over them.
    return Dictionary {
        { "person_id", "p-7" }, { "id_code", "E1001" }, { "email", "zs@example.cn" }, { "department", "研发部" },
        { "place", "北京" }, { "station", "软件工程师" }, { "name", "张三" }, { "isDomain", true },
        { "work_state", "出差" }, { "work_state_start", "2024-03-01" }, { "work_state_end", "2024-03-05" },
        { "work_state_desc", "去上海" },
        { "calls", Array { Dictionary { { "办公", "010-1" } }, Dictionary { { "手机", "138" } } } },
        { "manager", Dictionary { { "name", "李四" }, { "id", "p-1" } } },
    };
}

struct InitCase {
    const char* name;
    Dictionary input;
    PersonalProfileModel expected;
};

// Must be kept in step with domainProfile(). The two phone lists stay unset because that
// dictionary has no keys for them, and manager stays null although the dictionary has one.
PersonalProfileModel expectedDomain()
{
    PersonalProfileModel m;
    m.strPersonID = "p-7";
    m.strIDCode = "E1001";
    m.strEmail = "zs@example.cn";
    m.strDepartment = "研发部";
    m.strPlace = "北京";
    m.strStation = "软件工程师";
    m.strName = "张三";
    m.strWorkState = "出差";
    m.strWorkStateStart = "2024-03-01";
    m.strWorkStateEnd = "2024-03-05";
    m.strWorkStateDesc = "去上海";
    m.mArrayCalls = Calls { { { "办公", "010-1" } }, { { "手机", "138" } } };
    return m;
}

// Compares field by field, so a failure names the field that differs. The manager must be null in
// the actual record whatever the expected one holds, because reading does not fill it.
void expectSame(const PersonalProfileModel& actual, const PersonalProfileModel& expected)
{
    EXPECT_EQ(actual.strPersonID, expected.strPersonID);
    EXPECT_EQ(actual.strIDCode, expected.strIDCode);
    EXPECT_EQ(actual.strDepartment, expected.strDepartment);
    EXPECT_EQ(actual.strEmail, expected.strEmail);
    EXPECT_EQ(actual.strPlace, expected.strPlace);
    EXPECT_EQ(actual.strStation, expected.strStation);
    EXPECT_EQ(actual.strName, expected.strName);
    EXPECT_EQ(actual.strWorkState, expected.strWorkState);
    EXPECT_EQ(actual.strWorkStateStart, expected.strWorkStateStart);
    EXPECT_EQ(actual.strWorkStateEnd, expected.strWorkStateEnd);
    EXPECT_EQ(actual.strWorkStateDesc, expected.strWorkStateDesc);
    EXPECT_EQ(actual.mArrayPersonalPhones, expected.mArrayPersonalPhones);
    EXPECT_EQ(actual.mArrayBusinessPhones, expected.mArrayBusinessPhones);
    EXPECT_EQ(actual.mArrayCalls, expected.mArrayCalls);
    EXPECT_EQ(actual.manager, nullptr);
}

TEST(PersonalProfileModelTest, InitWithDicTakesKeysOfTheRightTypeOnly)
{
    PersonalProfileModel phonesOnly;
    phonesOnly.strName = "王五";
    phonesOnly.mArrayBusinessPhones = Phones { "010-2" };
    phonesOnly.mArrayPersonalPhones = Phones { "139", "137" };

    PersonalProfileModel nameOnly;
    nameOnly.strName = "赵六";

    // In the last case one wrong element drops the whole list: \"139\" beside the number 5 gives
    // no personal phones, not a list of one. A single string is not turned into a list either, and
    // a number is not turned into text.
    const InitCase cases[] = {
        { "empty dictionary", Dictionary {}, PersonalProfileModel {} },
        { "domain login cache file", domainProfile(), expectedDomain() },
        { "plain login with both phone lists",
          Dictionary { { "name", "王五" },
                       { "business_phones", Array { "010-2" } },
                       { "personal_phones", Array { "139", "137" } } },
          phonesOnly },
        { "wrong types stay absent",
          Dictionary { { "name", "赵六" },
                       { "person_id", 7 },
                       { "work_state", Array { "出差" } },
                       { "work_state_start", Dictionary {} },
                       { "email", true },
                       { "business_phones", "010-2" },
                       { "personal_phones", Array { "139", 5 } },
                       { "calls", Array { "010-1" } } },
          nameOnly },
    };
    for (const InitCase& c : cases) {
        SCOPED_TRACE(c.name);
        expectSame(PersonalProfileModel::initWithDic(c.input), c.expected);
    }
}

// Covers three ways to fail: text that cannot be parsed, a well-formed list whose root is an
// array, and a missing file. Each gives an empty record and not an error.
TEST(PersonalProfileModelTest, AFileThatIsNoPropertyListGivesAnEmptyRecord)
{
    test::TempDir dir;
    const std::string garbage = dir.file("garbage.xml");
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before it is read.
    std::ofstream(garbage) << "<plist><dict><key>name";
    const std::string arrayRoot = dir.file("array.xml");
    ASSERT_TRUE(platform::PropertyList::writeFile(arrayRoot, Value(Array { "张三" })));
    for (const std::string& path : { garbage, arrayRoot, dir.file("missing.xml") }) {
        SCOPED_TRACE(path);
        expectSame(PersonalProfileModel::initWithFile(path), PersonalProfileModel {});
    }
    const std::string good = dir.file("good.xml");
    ASSERT_TRUE(platform::PropertyList::writeFile(good, Value(domainProfile())));
    expectSame(PersonalProfileModel::initWithFile(good), expectedDomain());
}

TEST(PersonalProfileModelTest, WriteToFileKeepsOnlyThePresentFieldsPrivately)
{
    // The id becomes the start of the file name, so \"u42\" leads to u42_profile.xml in the
    // documents directory.
    platform::UserDefaults::standard().setObjectForKey("u42", "kUserID");
    const std::string path = Utility::getDocumentsDirectory() + "/u42_profile.xml";
    std::filesystem::create_directories(Utility::getDocumentsDirectory());
    // An older file is replaced whole, not merged.
    ASSERT_TRUE(platform::PropertyList::writeFile(path, Value(domainProfile())));

    PersonalProfileModel record;
    record.strName = "张三";
    ASSERT_TRUE(record.profileWirteToFile());

    std::optional<Value> written = platform::PropertyList::readFile(path);
    ASSERT_TRUE(written && written->isDictionary());
    // Equality with a single entry shows two things: absent fields are left out and not written as
    // empty text, and nothing of the older file remains.
    EXPECT_EQ(written->dictionary(), (Dictionary { { "name", "张三" } }));
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // No temporary file is left beside it.
    int files = 0;
    // Counts each entry whose name contains u42_profile, so a leftover with an added prefix or
    // suffix would raise the total above 1.
    for (const auto& entry : std::filesystem::directory_iterator(Utility::getDocumentsDirectory()))
        files += entry.path().filename().string().find("u42_profile") != std::string::npos;
    EXPECT_EQ(files, 1);

    // A full record goes back in through initWithDic unchanged.
    PersonalProfileModel full = expectedDomain();
    full.mArrayBusinessPhones = Phones { "010-2" };
    // An empty contact is enough here, since the point is that a manager that is set still does
    // not get into the file.
    full.manager = std::make_shared<ContactModel>();
    ASSERT_TRUE(full.profileWirteToFile());
    written = platform::PropertyList::readFile(path);
    ASSERT_TRUE(written && written->isDictionary());
    EXPECT_FALSE(written->contains("manager"));
    EXPECT_FALSE(written->contains("isDomain"));
    // The file carries no manager and expectSame wants null, so it is cleared to make the record
    // match what can be read back.
    full.manager.reset();
    expectSame(PersonalProfileModel::initWithDic(written->dictionary()), full);
}

// With \"../u42\" the path would lead out of the documents directory. The write reports false, so
// callers have to look at the result.
TEST(PersonalProfileModelTest, WriteToFileRefusesAUserIdThatIsNoPlainName)
{
    platform::UserDefaults::standard().setObjectForKey("../u42", "kUserID");
    PersonalProfileModel record;
    record.strName = "张三";
    EXPECT_FALSE(record.profileWirteToFile());
}

// The key \"extra\" has no field and is ignored. In the sparse contact the numeric id is not
// converted to text, so strPersonID stays nullopt just like the phone that was never given.
TEST(ContactModelTest, FillsItsNineFieldsFromADictionary)
{
    const ContactModel contact = ContactModel::initWithDictionary(Dictionary {
        { "department", "研发部" }, { "id", "p-1" }, { "main_phone", "010-9" }, { "name", "李四" },
        { "place", "上海" }, { "station", "经理" }, { "type", "1" }, { "user_name", "lisi" },
        { "work_state", "病假" }, { "extra", "x" } });
    EXPECT_EQ(contact.strDepartment, "研发部");
    EXPECT_EQ(contact.strPersonID, "p-1");
    EXPECT_EQ(contact.strMainPhone, "010-9");
    EXPECT_EQ(contact.strName, "李四");
    EXPECT_EQ(contact.strPlace, "上海");
    EXPECT_EQ(contact.strStation, "经理");
    EXPECT_EQ(contact.strType, "1");
    EXPECT_EQ(contact.strUserName, "lisi");
    EXPECT_EQ(contact.strWorkState, "病假");

    const ContactModel sparse = ContactModel::initWithDictionary(Dictionary { { "name", "王五" }, { "id", 3 } });
    EXPECT_EQ(sparse.strName, "王五");
    EXPECT_EQ(sparse.strPersonID, std::nullopt);
    EXPECT_EQ(sparse.strMainPhone, std::nullopt);
}

} // namespace
