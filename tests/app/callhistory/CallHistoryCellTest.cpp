// The call record row on a real directory database and the phone's own
// address book: who each call names, its colour, time and duration, the
// cache of directory hits, a reused row, the offer, and the rows drawn.

#include "app/callhistory/CallHistoryCell.h"

#include "app/shell/SkinManager.h"
#include "app/contacts/VkrAddressBook.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/graphics/Image.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/Render.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/contacts/AddressBookFixture.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/CallerDirectory.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace callcell_test {

constexpr const char* kCellHashKey = "cell-hash-key";
constexpr const char* kCellInfoKey = "cell-info-key";
// 00:30 on the test's day (2023-11-15, UTC+8).
constexpr double kTodayHalfPastMidnight = 1699979400;
constexpr double kDay = 86400;

// Builds a record the way the row takes it, with text for every field. The date is cut to whole
// seconds first, since std::to_string on the double itself would give "1699979400.000000".
CallRecord call(const std::string& address, const std::string& flags, const std::string& duration, double date)
{
    return { { "address", address },
             { "flags", flags },
             { "duration", duration },
             { "date", std::to_string(static_cast<long long>(date)) },
             { "ROWID", "1" } };
}

// Signs in with a directory of one colleague, 张三 under 13800138000, and an address book that has
// 王芳 and a contact with a number but no name. One cell serves a whole test, so each further record
// lands on a used row.
class CallHistoryCellTest : public contactstest::AddressBookFixture {
protected:
    void SetUp() override
    {
        AddressBookFixture::SetUp();
        // The offer's sheet goes to the application's window.
        app->setWindow(window);
        ui::Application::shared().setDelegate(app);
        // The cache of directory hits is static and outlives a test. Without these calls a
        // colleague found by an earlier test could be answered from it.
        resetContactDBForTesting();
        clearContactInfoQueryCache();
        signIn({ { "E1", "张三", "研发部", "工程师", { "13800138000" } } });
        store({ { "芳", "王", { { "mobile", "+86 139-0013-9000" } } }, { "", "", { { "mobile", "13700137000" } } } });
        // The shared book is updated after the store call, so that both contacts are in place
        // before a row asks for a name.
        const auto book = VkrAddressBook::sharAddressBook();
        book->updateAllContacts();
        book->allContactEntity();
    }

    void TearDown() override
    {
        clearContactInfoQueryCache();
        resetContactDBForTesting();
        VkrAddressBook::releaseAddressBook();
        AddressBookFixture::TearDown();
    }

    // A sign-in that brings this directory.
    static void signIn(const std::vector<testserver::CallerPerson>& people)
    {
        // The two keys set here must be the pair the database is built with below, and they are
        // set before it is written. A second call swaps the directory: the cache test signs in
        // again and then finds 李四 under the number that was 张三's. It leaves the cache of hits
        // alone.
        setEnterpriseName("远景科技");
        ASSERT_TRUE(setHashKeyValue(kCellHashKey));
        ASSERT_TRUE(setInfoKeyValue(kCellInfoKey));
        const std::string db = testserver::CallerDirectory::database(people, { kCellHashKey, kCellInfoKey });
        ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    }

    // The expected clock texts are local times, so the zone is pinned for the whole life of the
    // fixture.
    test::PinnedTimeZone zone;
    std::shared_ptr<apptest::RecordingAppDelegate> app = std::make_shared<apptest::RecordingAppDelegate>();
    std::shared_ptr<CallHistoryCell> cell = CallHistoryCell::initWithStyleReuseIdentifier(
        ui::TableViewCellStyle::Default, "CallHistoryCell");
};

TEST_F(CallHistoryCellTest, NamesTheCallerAndShowsWhenAndHowLongOnAReusedRow)
{
    struct Case {
        CallRecord record;
        const char* name;
        bool red;
        const char* department;
        const char* position;
        std::int32_t model;
        const char* vemcode;
        const char* contactName; // cellDict "name", "" when none
        const char* time;
        const char* duration;
        const char* icon;
    };
    // Duration and flags decide together. Flags 4 with 75 seconds is an incoming call, shown as
    // 00:01:15; flags 4 with 0 seconds is a missed one and turns the name red. Flags 5 is
    // outgoing, and 3725 seconds gives 1 hour, 2 minutes and 5 seconds. 1769476 and 1769477 behave
    // like 4 and 5. Hours may pass two digits: 360000 seconds is 100:00:00. Flags 7 gives no icon,
    // and a duration that is no number counts as zero.
    const Case cases[] = {
        // The directory lacks the prefix; the cache keeps the number as stored.
        { call("+8613800138000", "4", "75", kTodayHalfPastMidnight), "张三", false, "研发部", "工程师",
          CallHistoryCell::Colleague, "E1", "", "今天 00:30", "00:01:15", "incoming_icon.png" },
        { call("139-0013-9000", "5", "3725", kTodayHalfPastMidnight - kDay), "王芳", false, "", "",
          CallHistoryCell::PhoneContact, "", "王芳", "11-14 00:30", "01:02:05", "call_out_icon.png" },
        { call("13800138000", "4", "0", kTodayHalfPastMidnight + 3600), "张三", true, "研发部", "工程师",
          CallHistoryCell::Colleague, "E1", "", "今天 01:30", "00:00:00", "missed_icon.png" },
        // A contact without a name shows the number.
        { call("13700137000", "1769477", "9", kTodayHalfPastMidnight), "13700137000", false, "", "",
          CallHistoryCell::PhoneContact, "", "", "今天 00:30", "00:00:09", "call_out_icon.png" },
        // Unknown is red even when answered; the same day a year earlier is
        // not today.
        { call("10086", "4", "360000", kTodayHalfPastMidnight - 365 * kDay), "未知", true, "", "",
          CallHistoryCell::Unknown, "", "", "11-15 00:30", "100:00:00", "incoming_icon.png" },
        { call("+8613800138000", "1769476", "0", kTodayHalfPastMidnight), "张三", true, "研发部", "工程师",
          CallHistoryCell::Colleague, "E1", "", "今天 00:30", "00:00:00", "missed_icon.png" },
        { call("95555", "7", "x", kTodayHalfPastMidnight), "未知", true, "", "", CallHistoryCell::Unknown, "", "",
          "今天 00:30", "00:00:00", "" },
    };
    // The same cell takes the records in turn, so anything a record fails to reset shows up in the
    // next one: after 张三's department and position, 王芳's row must have both empty again.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.record.at("address") + " " + c.record.at("flags"));
        cell->initRecord(c.record);
        EXPECT_EQ(cell->contactName().text(), c.name);
        EXPECT_EQ(cell->contactName().textColor(), c.red ? gfx::Color::red() : gfx::Color::black());
        EXPECT_EQ(cell->department().text(), c.department);
        EXPECT_EQ(cell->position().text(), c.position);
        EXPECT_EQ(cell->choseAddressModel(), c.model);
        EXPECT_EQ(cell->vemcode(), c.vemcode);
        // A missing "name" entry counts as the empty text, which is what the table has for
        // colleagues and unknown callers.
        const auto name = cell->cellDict().find("name");
        EXPECT_EQ(name == cell->cellDict().end() ? std::string() : name->second.string(), c.contactName);
        EXPECT_EQ(cell->calltime().text(), c.time);
        EXPECT_EQ(cell->duration(), c.duration);
        EXPECT_EQ(cell->statusImgString(), c.icon);
        EXPECT_EQ(cell->callImageView().image(), SkinManager::getImageWithName(c.icon));
        EXPECT_EQ(cell->mobilephoneNumber().titleForState(ui::Normal), c.record.at("address"));
    }
    // Two entries for one colleague called with and without the prefix.
    EXPECT_EQ(CallHistoryCell::s_cache().size(), 2u);
    // The key is the address as the record has it, prefix included. Three of the seven records are
    // a colleague's, but two of those share "+8613800138000", so there are two entries; contacts
    // and unknown callers leave none.
    EXPECT_TRUE(CallHistoryCell::s_cache().count("+8613800138000"));
}

TEST_F(CallHistoryCellTest, CachedColleaguesAreNotAskedForAgainUntilTheCacheIsCleared)
{
    cell->initRecord(call("+8613800138000", "4", "0", kTodayHalfPastMidnight));
    ASSERT_EQ(cell->contactName().text(), "张三");

    // The next sign-in brings a directory in which the number is another's.
    signIn({ { "E2", "李四", "市场部", "经理", { "13800138000" } } });
    // Shows that the new directory does answer for this number. The old name on the row below
    // therefore comes from the cache and not from a sign-in that failed to take effect.
    ASSERT_TRUE(queryEContactsByPhone("13800138000").found);
    cell->initRecord(call("+8613800138000", "4", "0", kTodayHalfPastMidnight));
    EXPECT_EQ(cell->contactName().text(), "张三");
    EXPECT_EQ(cell->vemcode(), "E1");
    // A number not seen before asks the directory.
    cell->initRecord(call("13800138000", "4", "0", kTodayHalfPastMidnight));
    EXPECT_EQ(cell->contactName().text(), "李四");

    clearContactInfoQueryCache();
    EXPECT_TRUE(CallHistoryCell::s_cache().empty());
    cell->initRecord(call("+8613800138000", "4", "0", kTodayHalfPastMidnight));
    EXPECT_EQ(cell->contactName().text(), "李四");
    EXPECT_EQ(cell->department().text(), "市场部");
    EXPECT_EQ(cell->vemcode(), "E2");
    // Misses are never cached; the address book's copy stays as it was.
    cell->initRecord(call("139-0013-9000", "5", "1", kTodayHalfPastMidnight));
    EXPECT_EQ(cell->contactName().text(), "王芳");
    EXPECT_EQ(CallHistoryCell::s_cache().size(), 1u);
}

TEST_F(CallHistoryCellTest, TheNumberOffersCallAndText)
{
    cell->initRecord(call("+86 138 0013 8000", "4", "0", kTodayHalfPastMidnight));
    // The number and the button over the row must open the same sheet. Pressing button 0 closes it
    // before the next round, and each round adds one link, in which the spaces of "+86 138 0013
    // 8000" are gone.
    for (ui::Button* button : { &cell->mobilephoneNumber(), &cell->coverButton() }) {
        button->sendActionsForControlEvents(ui::TouchUpInside);
        ui::ActionSheet* sheet = ui::ScreenDriver::presentedSheet();
        ASSERT_NE(sheet, nullptr);
        EXPECT_EQ(sheet->buttonTitles().at(0), "打电话");
        EXPECT_EQ(sheet->buttonTitles().at(1), "发短信");
        EXPECT_EQ(sheet->buttonTitles().size(), 3u);
        ASSERT_TRUE(ui::ScreenDriver::pressSheetButton(0));
        ui::ScreenDriver::settle();
    }
    EXPECT_EQ(ui::Application::shared().openedURLs(),
              (std::vector<std::string> { "tel://+8613800138000", "tel://+8613800138000" }));
}

TEST_F(CallHistoryCellTest, RowsAreDrawnWithTheirIconAndColours)
{
    struct Case {
        const char* file;
        CallRecord record;
    };
    const Case cases[] = {
        { "call-row-colleague", call("+8613800138000", "4", "75", kTodayHalfPastMidnight) },
        { "call-row-contact", call("139-0013-9000", "5", "3725", kTodayHalfPastMidnight - kDay) },
        { "call-row-unknown-missed", call("10086", "4", "0", kTodayHalfPastMidnight - 2 * kDay) },
    };
    test::TempDir out;
    // With the variable set the pictures are written to that directory and stay there for a look;
    // otherwise they go to the temporary one.
    const char* keep = std::getenv("CORVELA_RENDER_DIR");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        cell->initRecord(c.record);
        cell->layoutIfNeeded();
        const std::string path = (keep ? std::string(keep) : out.path()) + "/" + c.file + ".png";
        // Drawn at scale 2, so the row of 320 by 60 points gives 640 by 120 pixels. The loops
        // below multiply their point ranges by 2 for the same reason.
        ASSERT_TRUE(ui::renderToPNG(*cell, path, 2));
        const auto drawn = gfx::Image::fromFile(path);
        ASSERT_TRUE(drawn && !drawn->isEmpty());
        EXPECT_EQ(drawn->pixelWidth(), 640);
        EXPECT_EQ(drawn->pixelHeight(), 120);
        // The direction icon stands at (85, 8), 18 points wide.
        bool iconInk = false;
        for (int x = 85 * 2; x < 103 * 2 && !iconInk; ++x)
            for (int y = 8 * 2; y < 26 * 2 && !iconInk; ++y)
                iconInk = drawn->pixelAt(x, y) != gfx::Color::white();
        EXPECT_TRUE(iconInk);
        // The name is drawn in its colour: some pixel of the name's area is
        // red for the missed call and none is for the others.
        bool redInk = false;
        for (int x = 10 * 2; x < 90 * 2 && !redInk; ++x)
            for (int y = 8 * 2; y < 28 * 2 && !redInk; ++y) {
                // The limits let softened edges count as long as red clearly prevails. A
                // half-covered edge on white has green and blue near 0.5 and is passed over, as is
                // black text with its low red.
                const gfx::Color p = drawn->pixelAt(x, y);
                redInk = p.r() > 0.6 && p.g() < 0.3 && p.b() < 0.3;
            }
        EXPECT_EQ(redInk, std::string(c.file) == "call-row-unknown-missed");
    }
}

TEST_F(CallHistoryCellTest, TheAddressBookCallerRecordComparesTheNumberExactly)
{
    // The book's numbers lose their marks, not their prefix.
    const auto fang = TalkRecordHandle::handelLocalAdressBook("+8613900139000");
    ASSERT_NE(fang, nullptr);
    EXPECT_EQ(fang->name, "王芳");
    ASSERT_TRUE(fang->personal_phones);
    ASSERT_EQ(fang->personal_phones->size(), 1u);
    EXPECT_EQ((*fang->personal_phones)[0]["value"], platform::Value("+8613900139000"));
    ASSERT_TRUE(fang->emails);
    EXPECT_TRUE(fang->emails->empty());
    EXPECT_EQ(fang->department, "");
    // An unset station is printed as "(null)", while the department, which is set but empty,
    // prints nothing after its colon.
    EXPECT_EQ(fang->description(), "name:王芳,station:(null),department:");
    // The stored number is "+86 139-0013-9000", which becomes "+8613900139000". Without the prefix
    // this lookup finds nothing, although the row's own lookup in the first test names 王芳 for
    // 139-0013-9000.
    EXPECT_EQ(TalkRecordHandle::handelLocalAdressBook("13900139000"), nullptr);
    EXPECT_EQ(TalkRecordHandle::handelLocalAdressBook(""), nullptr);
}

} // namespace callcell_test
