/*
 * The tests here load seed folders through DemoSeed, put them into the device root and check the
 * result from outside, through the platform's own readers and, for the call history and the
 * blacklist, plain SQL on the files. The order is read, then apply or applyIfFresh: read parses a
 * folder into the seed object and explains a failure in the error text, and the apply calls write
 * what was read. Several tests start by relying on a root that nothing has used yet. Those on the
 * bundled seed read the real folder in the source tree, so an edit to that data can break the
 * counts and values expected here.
 */
#include "app/application/DemoSeed.h"
#include "app/shell/Utility.h"
#include "platform/graphics/Image.h"
#include "platform/storage/UserDefaults.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/PhotoLibrary.h"
#include "platform/device/PositionSource.h"
#include "platform/device/ReverseGeocoder.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <set>

namespace {

// The rows of `sql` on the file at `path`, each as its columns' texts.
std::vector<std::vector<std::string>> rowsOf(const std::string& path, const std::string& sql)
{
    std::vector<std::vector<std::string>> rows;
    sqlite3* db = nullptr;
    // Read-only without the create flag: a missing file fails to open instead of being created,
    // and the caller gets no rows.
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK) {
            // The loop ends on an error just as it does after the last row, so a failed step
            // returns the rows read so far.
            while (sqlite3_step(statement) == SQLITE_ROW) {
                std::vector<std::string> row;
                for (int i = 0; i < sqlite3_column_count(statement); ++i) {
                    // SQL NULL comes back as a null pointer and is stored as "", so callers cannot
                    // tell NULL from an empty text. The text has to be copied here because the
                    // next step invalidates the pointer.
                    const auto* text = sqlite3_column_text(statement, i);
                    row.push_back(text ? reinterpret_cast<const char*>(text) : "");
                }
                rows.push_back(std::move(row));
            }
        }
        // Finalizing a null statement does nothing, so this also covers a failed prepare.
        sqlite3_finalize(statement);
    }
    // Closed outside the success branch because SQLite usually hands out a handle even when
    // opening fails.
    sqlite3_close(db);
    return rows;
}

// The address book keeps state for the whole process, so it is reset on both sides of each test;
// otherwise one test's people could show up in the next.
class DemoSeedTest : public testing::Test {
protected:
    void SetUp() override { platform::AddressBook::resetProcessState(); }
    void TearDown() override { platform::AddressBook::resetProcessState(); }

    // Builds its own address book object on each call, so the tests compare what was stored rather
    // than what the seed holds in memory.
    static std::vector<platform::AddressBookRecord> book()
    {
        return platform::AddressBook::createForDevice()->copyAllPeople();
    }

    void write(const std::string& name, const std::string& text)
    {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_TRUE(platform::Files::writeAtomically(m_seed.file(name), text));
    }

    test::TempDir m_seed;
};

TEST_F(DemoSeedTest, TheBundledBookGoesIntoAFreshRoot)
{
    DemoSeed seed;
    std::string error;
    ASSERT_TRUE(seed.read(std::string(CORVELA_SOURCE_DIR) + "/app/run/seed", &error)) << error;
    // Has to be checked before apply, because applying the seed is what ends the fresh state, as
    // the last line of the test confirms.
    ASSERT_TRUE(DemoSeed::isFreshRoot());
    ASSERT_TRUE(seed.apply(&error)) << error;

    const auto people = book();
    EXPECT_EQ(people.size(), seed.people().size());
    // Each predicate asks for at least one matching person, and different predicates may be met by
    // different people.
    const auto has = [&](auto predicate) { return std::any_of(people.begin(), people.end(), predicate); };
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) {
        return person->lastName == "李" && person->firstName == "四" && !person->phones.empty()
            && person->phones[0].value == "13900139000";
    }));
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) {
        return !person->phones.empty() && person->phones[0].value.starts_with("+86");
    }));
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) { return person->phones.size() == 2; }));
    EXPECT_TRUE(has([](const platform::AddressBookRecord& person) {
        // A first byte below 0x80 is an ASCII character in UTF-8, so this looks for a name in
        // Latin letters. The cast matters where char is signed: "李" starts with 0xE6, which is 230
        // as unsigned but -26 as signed and would wrongly pass.
        return person->firstName && !person->firstName->empty() && static_cast<unsigned char>((*person->firstName)[0]) < 0x80;
    }));
    EXPECT_FALSE(DemoSeed::isFreshRoot());
}

TEST_F(DemoSeedTest, TheBundledPhoneIsJailbrokenWithACallLogAndABlacklist)
{
    DemoSeed seed;
    std::string error;
    ASSERT_TRUE(seed.read(std::string(CORVELA_SOURCE_DIR) + "/app/run/seed", &error)) << error;
    // Lower bounds, so the bundled data may grow without a change here.
    EXPECT_GE(seed.people().size(), 100u);
    EXPECT_GE(seed.calls().size(), 120u);
    // Shows that the jailbroken state found after apply comes from the seed.
    ASSERT_FALSE(platform::DeviceRoot::isJailbroken());
    // The seed gives call times as days and minutes ago, so the clock is read on both sides of
    // apply and the stored dates are checked against that bracket.
    const std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
    ASSERT_TRUE(seed.apply(&error)) << error;
    const std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));

    EXPECT_TRUE(platform::DeviceRoot::isJailbroken());
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(DemoSeed::kLocaleKey), "zh_CN");
    EXPECT_TRUE(std::filesystem::is_directory(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker)));

    // The calls of the last 30 days, today included, of every kind.
    const auto calls = platform::CallHistory::readAll();
    ASSERT_EQ(calls.size(), seed.calls().size());
    std::set<std::string> kinds;
    bool today = false, withPrefix = false;
    for (const platform::CallHistoryRecord& call : calls) {
        EXPECT_LE(call.date, after) << call.address;
        // 30 × 86400 is 2592000 seconds. With before at 10000000, a call has to be dated later
        // than 7408000.
        EXPECT_GT(call.date, before - 30 * 86400) << call.address;
        // "Today" means the 24 hours before the end of apply, not the calendar day.
        today = today || call.date > after - 86400;
        withPrefix = withPrefix || call.address.starts_with("+86");
        // Flags 4 covers two kinds, told apart by duration: 0 seconds counts as missed, anything
        // longer as an answered incoming call. An unlisted value fails the test.
        if (call.flags == 4)
            kinds.insert(call.duration > 0 ? "in" : "missed");
        else if (call.flags == 1769476)
            kinds.insert("missed, other code");
        else if (call.flags == 5 || call.flags == 65541 || call.flags == 1769477)
            kinds.insert("out");
        else
            ADD_FAILURE() << "flags " << call.flags;
    }
    EXPECT_TRUE(today);
    EXPECT_TRUE(withPrefix);
    // Only four labels can be inserted above, so a size of four means that each of them occurred.
    EXPECT_EQ(kinds.size(), 4u);
    const std::string history = platform::CallHistory::pathForCurrentRoot();
    // If one of these columns were missing, the statement would not prepare and rowsOf would
    // return nothing, so the count also checks the column names.
    EXPECT_EQ(rowsOf(history, "SELECT address, date, duration, flags FROM call").size(), calls.size());

    // The two numbers in the data folder's blacklist, in the application's table.
    const std::string blacklist = platform::DeviceRoot::dataDirectory() + "/myblacklist.sqlite3";
    EXPECT_NE(blacklist.find("/home/Document/"), std::string::npos) << blacklist;
    const auto numbers = rowsOf(blacklist, "SELECT id, number, column1 FROM BlackList ORDER BY id");
    ASSERT_EQ(numbers.size(), 2u);
    // The ids follow the order of the seed's list, starting at 1. The last column may be NULL or
    // empty, since rowsOf returns "" for both.
    EXPECT_EQ(numbers[0], (std::vector<std::string> { "1", seed.blacklist()[0], "" }));
    EXPECT_EQ(numbers[1], (std::vector<std::string> { "2", seed.blacklist()[1], "" }));
    std::vector<std::string> columns;
    // Each row of table_info describes one column, with its name at index 1 and its declared type
    // at index 2. The rows come in table order, so the comparison below checks the order too.
    for (const auto& column : rowsOf(blacklist, "PRAGMA table_info(BlackList)"))
        columns.push_back(column[1] + " " + column[2]);
    EXPECT_EQ(columns, (std::vector<std::string> { "id INTEGER", "number VARCHAR(20)", "column1 VARCHAR(20)",
                                                   "column2 VARCHAR(20)", "column3 VARCHAR(60)" }));

    // A second seeding finds the root in use and adds nothing.
    bool loaded = true;
    // Skipping a used root counts as success, so the return value is true and only loaded tells
    // that nothing was written. It starts as true so that the call itself has to clear it.
    ASSERT_TRUE(seed.applyIfFresh(&loaded, &error)) << error;
    EXPECT_FALSE(loaded);
    EXPECT_EQ(platform::CallHistory::readAll().size(), calls.size());
    EXPECT_EQ(rowsOf(blacklist, "SELECT id FROM BlackList").size(), 2u);
    EXPECT_EQ(book().size(), seed.people().size());

    // Two people of the book share a number with a colleague.
    int shared = 0;
    for (const platform::AddressBookRecord& person : book()) {
        // Each matching phone entry adds 1, so the sum counts entries, not people.
        for (const auto& phone : person->phones)
            shared += phone.value == "13900139000" || phone.value == "13700137000";
    }
    EXPECT_EQ(shared, 2);
}

TEST_F(DemoSeedTest, TheBundledPhoneIsInABeijingDistrictItsGeocoderKnows)
{
    DemoSeed seed;
    std::string error;
    ASSERT_TRUE(seed.read(std::string(CORVELA_SOURCE_DIR) + "/app/run/seed", &error)) << error;
    ASSERT_TRUE(seed.location());
    ASSERT_TRUE(seed.apply(&error)) << error;

    const std::optional<platform::Location> position = platform::PositionSource::shared().position();
    ASSERT_TRUE(position);
    // The tolerance accepts latitudes from 39.88 to 39.98 and longitudes from 116.36 to 116.46, so
    // the seeded point may move a little.
    EXPECT_NEAR(position->latitude, 39.93, 0.05);
    EXPECT_NEAR(position->longitude, 116.41, 0.05);
    // Looks up the position read back from the device, so the seed's position and its placemarks
    // have to fit together.
    const std::optional<platform::Placemark> place
        = platform::ReverseGeocoder::lookUp(position->latitude, position->longitude);
    ASSERT_TRUE(place);
    EXPECT_EQ(place->administrativeArea, "北京市");
    EXPECT_EQ(place->locality, "东城区");
}

TEST_F(DemoSeedTest, ARootInUseIsNotFresh)
{
    EXPECT_TRUE(DemoSeed::isFreshRoot());
    // One ordinary file in the documents folder is enough to make the root count as used.
    ASSERT_TRUE(platform::Files::writeAtomically(platform::DeviceRoot::documentsDirectory() + "/ravo.log", "x"));
    EXPECT_FALSE(DemoSeed::isFreshRoot());
}

TEST_F(DemoSeedTest, ABrokenOrUnknownFileIsNamedAndNothingIsTaken)
{
    struct Case {
        const char* name;
        const char* text;
        const char* reason;
    };
    // Each reason is a fragment expected in the error text. Several values sit just past a limit:
    // daysAgo 30, minutesAgo 1440, duration -1, latitude 91. The photo rows show that the name
    // picks the loader: photo-1.jpg is refused for its content, photo-1.png for having no loader.
    const Case cases[] = {
        { "address-book.json", R"({"people": [)", "not valid JSON" },
        { "address-book.json", R"({"people": []} extra)", "not valid JSON" },
        { "address-book.json", "// note\n{\"people\": []}", "not valid JSON" },
        { "address-book.json", R"({"people": [{"firstName": 5}]})", "person 0" },
        { "address-book.json", R"({"people": [{"phones": [{"label": "mobile"}]}]})", "person 0" },
        { "address-book.json", R"([])", "\"people\"" },
        { "photos.json", "{}", "no loader" },
        { "device.json", R"({"jailbroken": "yes"})", "\"jailbroken\"" },
        { "device.json", R"({"jailbroken": false, "locale": "zh_CN; rm"})", "\"locale\"" },
        { "device.json", R"({"jailbroken": false, "locale": 5})", "\"locale\"" },
        { "call-log.json", R"({"calls": [{"daysAgo": 30, "minutesAgo": 0, "address": "1", "duration": 0, "flags": 4}]})",
          "call 0" },
        { "call-log.json", R"({"calls": [{"daysAgo": 0, "minutesAgo": 1440, "address": "1", "duration": 0, "flags": 4}]})",
          "call 0" },
        { "call-log.json", R"({"calls": [{"daysAgo": 0, "minutesAgo": 0, "duration": 0, "flags": 4}]})", "call 0" },
        { "call-log.json", R"({"calls": [{"daysAgo": 0, "minutesAgo": 0, "address": "1", "duration": -1, "flags": 4}]})",
          "call 0" },
        { "blacklist.json", R"({"numbers": ["1", ""]})", "not empty" },
        { "blacklist.json", R"({"numbers": "1"})", "\"numbers\"" },
        { "location.json", R"([])", "\"position\"" },
        { "location.json", R"({"position": {"latitude": 91, "longitude": 0}})", "position" },
        { "location.json", R"({"placemarks": {}})", "\"placemarks\"" },
        { "location.json", R"({"placemarks": [{"latitude": 1, "longitude": 2, "locality": 3}]})", "placemark 0" },
        { "location.json", R"({"placemarks": [{"longitude": 2}]})", "placemark 0" },
        { "WeiBoShareImage.png", "not a picture", "not a picture" },
        { "photo-1.jpg", "not a picture", "not a picture" },
        { "photo-1.png", "{}", "no loader" },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string(each.name) + " " + each.text);
        // A new folder for each case keeps a bad file of an earlier round from causing the
        // failure.
        test::TempDir folder;
        ASSERT_TRUE(platform::Files::writeAtomically(folder.file(each.name), each.text));
        // The other files are tried beside a valid book with one empty person. The failure can
        // then only come from the file under test, and the check for no people shows that the good
        // file was not kept either.
        if (std::string(each.name) != "address-book.json") {
            ASSERT_TRUE(platform::Files::writeAtomically(folder.file("address-book.json"), R"({"people": [{}]})"));
        }
        DemoSeed seed;
        std::string error;
        EXPECT_FALSE(seed.read(folder.path(), &error));
        EXPECT_NE(error.find(folder.file(each.name)), std::string::npos) << error;
        EXPECT_NE(error.find(each.reason), std::string::npos) << error;
        EXPECT_TRUE(seed.people().empty());
    }

    DemoSeed seed;
    std::string error;
    // A folder that does not exist is an error naming that folder, not an empty seed.
    EXPECT_FALSE(seed.read(m_seed.file("missing"), &error));
    EXPECT_NE(error.find(m_seed.file("missing")), std::string::npos) << error;
}

TEST_F(DemoSeedTest, TheSharePictureGoesIntoTheDocumentsFolder)
{
    DemoSeed seed;
    std::string error;
    const std::string folder = std::string(CORVELA_SOURCE_DIR) + "/app/run/seed";
    ASSERT_TRUE(seed.read(folder, &error)) << error;
    ASSERT_FALSE(seed.sharePicture().empty());
    ASSERT_TRUE(seed.apply(&error)) << error;
    const auto placed = platform::Files::read(Utility::getDocumentsDirectory() + "/WeiBoShareImage.png");
    ASSERT_TRUE(placed);
    // The picture has to arrive byte for byte; the next check makes sure that it also decodes as
    // an image.
    EXPECT_EQ(*placed, platform::Files::read(folder + "/WeiBoShareImage.png").value_or(""));
    EXPECT_FALSE(gfx::Image::fromFile(Utility::getDocumentsDirectory() + "/WeiBoShareImage.png")->isEmpty());
}

TEST_F(DemoSeedTest, TheBundledPhotosGoIntoThePhotoFolderOfAFreshRoot)
{
    DemoSeed seed;
    std::string error;
    const std::string folder = std::string(CORVELA_SOURCE_DIR) + "/app/run/seed";
    ASSERT_TRUE(seed.read(folder, &error)) << error;
    // An exact count: a photo added to the seed folder means changing this number and the one for
    // the library below.
    ASSERT_EQ(seed.photos().size(), 2u);
    bool loaded = false;
    ASSERT_TRUE(seed.applyIfFresh(&loaded, &error)) << error;
    EXPECT_TRUE(loaded);
    const auto pictures = platform::PhotoLibrary::shared().pictures();
    ASSERT_EQ(pictures.size(), 2u);
    for (const std::string& path : pictures) {
        // Pairs the files by name, so the order in which the library lists them does not matter.
        const std::string name = std::filesystem::path(path).filename().string();
        EXPECT_EQ(platform::Files::read(path), platform::Files::read(folder + "/" + name)) << name;
        EXPECT_FALSE(gfx::Image::fromFile(path)->isEmpty()) << name;
    }
}

TEST_F(DemoSeedTest, LabelsAndHiddenFilesAreOptional)
{
    // The first phone has no label and must come back without one. The value, by contrast, is
    // required, as the table of broken files shows.
    write("address-book.json", R"({"people": [{"firstName": "甲", "phones": [{"value": "1"}, {"label": "work", "value": "2"}]}]})");
    // Neither JSON nor a known name, so read can only succeed by passing over names that begin
    // with a dot.
    write(".hidden", "not json");
    DemoSeed seed;
    std::string error;
    ASSERT_TRUE(seed.read(m_seed.path(), &error)) << error;
    ASSERT_TRUE(seed.apply(&error)) << error;
    ASSERT_EQ(book().size(), 1u);
    EXPECT_EQ(book()[0]->phones,
              (platform::AddressBookMultiValue { { std::nullopt, "1" }, { platform::AddressBookLabel::kWork, "2" } }));
}

} // namespace
