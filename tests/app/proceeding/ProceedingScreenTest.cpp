/*
 * Drives the week screen through simulated taps, swipes and alert presses, and checks what its
 * table, arrows, labels and alerts show. Events go into the shared event store first; show() then
 * puts a RecordingScreen into a navigation controller in the fixture's window, and the tests read
 * the result back from the screen's day arrays and cells. That order matters, since the screen
 * loads its weeks when shown and again on a mode switch. The virtual clock stands at Wednesday
 * 2024-05-15 10:00, which fixes what counts as today, this week and ended. A few tests skip the
 * window and check header texts, week labels or a single cell directly.
 */
#include "app/proceeding/ProceedingViewController.h"

#include "app/proceeding/ShortcutDataHandle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/graphics/TextLayout.h"
#include "platform/text/DateFormatter.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "tests/app/proceeding/ProceedingTablesSupport.h"
#include "tests/app/screens/ScreenFixture.h"

#include <thread>

namespace {

using namespace proceedingtables;
using ui::IndexPath;

// Wednesday 2024-05-15 10:00.
double may15() { return at(2024, 5, 15, 10, 0); }

// Saves into the same store the screen reads and returns the identifier, taken from the event
// after the save so that tests can look it up later. Without a rule the event happens once.
std::string save(const std::string& title, double start, double end, const std::string& location = "",
                 const std::string& notes = "", std::optional<platform::RecurrenceRule> rule = std::nullopt)
{
    platform::Event event;
    event.title = title;
    event.location = location;
    event.notes = notes;
    event.startDate = start;
    event.endDate = end;
    event.recurrenceRule = rule;
    EXPECT_TRUE(ShortcutHandle::shareStore()->saveEvent(event, platform::EventSpan::ThisEvent));
    return event.eventIdentifier;
}

// Font size, wrapping and width have to agree with what the cells measure with, because the height
// tests compare the results as equal doubles. The 2000 is just a ceiling for the height.
double measuredHeight(const std::string& text, double width)
{
    return gfx::TextLayout::measure(text, ui::Font::system(14), { width, 2000 }, ui::LineBreakMode::WordWrap).height;
}

// Records the row reloads the cells ask for.
class RecordingScreen : public ProceedingViewController {
public:
    // Notes the path first and then forwards it, so the table still reloads the row and the tests
    // can go on to look at the new cell.
    void reloadCellAtIndexPath(const IndexPath& path) override
    {
        reloads.push_back(path);
        ProceedingViewController::reloadCellAtIndexPath(path);
    }
    std::vector<IndexPath> reloads;
};

class ProceedingScreenTest : public screentest::ScreenTest, protected TablesFixture {
protected:
    void SetUp() override
    {
        ScreenTest::SetUp();
        setUpTables();
        // Has to follow setUpTables(), which sets the clock to a day in November 2023.
        loop().useVirtualClock(may15());
        // The status is static and outlives a test, so it is set here to let the screen load
        // without a prompt.
        platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Authorized);
        // The observer captures this fixture, so TearDown removes it before the fixture goes away.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, ShortcutDataHandle::kChangedNotification, [this](const platform::Notification&) { ++changes; });
    }

    void TearDown() override
    {
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        // The armed slot is static; clearing it lets the next test start with no card armed.
        Proceed::setSharedProceed(nullptr);
        // Both pointers are released before the window fixture and the database are torn down, so
        // the screen does not outlive what it works on.
        navigation.reset();
        screen.reset();
        ScreenTest::TearDown();
        tearDownTables();
        // Undoes the NotDetermined status that the refused-access test sets.
        platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::Authorized);
    }

    // Call it after saving the events a test wants in the first load; later saves stay out of the
    // table until a mode switch.
    void show()
    {
        screen = std::make_shared<RecordingScreen>();
        navigation = std::make_shared<ui::NavigationController>(screen);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
    }

    ui::TableView& table() { return *screen->waitTableView; }

    // The week shown as "date:title,title|date:title".
    std::string shown() const
    {
        std::string out;
        // Each inner array is one day and lends its date through its first entry, so it must hold
        // at least one event. A three-day event thus prints three times, once under each date, and
        // a week without events gives an empty string.
        for (const auto& day : screen->shareDimenArray) {
            out += (out.empty() ? "" : "|") + day.front()->date + ":";
            for (std::size_t i = 0; i < day.size(); ++i)
                out += (i ? "," : "") + day[i]->title;
        }
        return out;
    }

    // Fetched anew on each call, because after a reload the row may be served by another cell.
    ProceedCellOfTable& cellAt(const IndexPath& path)
    {
        auto* cell = dynamic_cast<ProceedCellOfTable*>(table().cellForRowAtIndexPath(path));
        EXPECT_NE(cell, nullptr) << path;
        return *cell;
    }

    void swipeRow(const IndexPath& path)
    {
        ProceedCellOfTable& cell = cellAt(path);
        // The driver takes window points, so the cell's centre is converted first. The swipe then
        // runs 160 points to the right at constant height, from 80 left of the centre to 80 right
        // of it.
        const ui::Point middle = cell.convertPointToView(cell.bounds().center(), window.get());
        ui::Driver::swipe(*window, { middle.x - 80, middle.y }, { middle.x + 80, middle.y });
    }

    bool deleteShown(const IndexPath& path)
    {
        return ui::Driver::isVisible(*cellAt(path).deleteButton);
    }

    bool emptyImageShown() const
    {
        // isFutureModle is true while the ended events are shown, as the `finished` column of the
        // arrow test confirms, hence the past image on that branch. An image that is null or has
        // no place in the screen's view counts as not shown.
        const auto& image = screen->isFutureModle ? screen->noPastEventsView : screen->noFutureEventsView;
        return image && image->superview() == screen->view().get();
    }

    std::shared_ptr<RecordingScreen> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    // Reminder change notifications received since SetUp.
    int changes { 0 };
};

TEST_F(ProceedingScreenTest, HeadersNameTodayTomorrowAndOtherYears)
{
    struct Case {
        double now;
        const char* date;
        const char* expected;
    };
    // "%" stands for the weekday's name in the device's language.
    const Case cases[] = {
        { may15(), "2024-05-15", "今天 (05-15.%)" },
        { may15(), "2024-05-16", "明天 (05-16.%)" },
        { may15(), "2024-05-20", "05-20 (%)" },
        { may15(), "2012-12-30", "2012-12-30 (%)" },
        // The tomorrow test comes before the year test.
        { at(2013, 12, 31, 12), "2014-01-01", "明天 (01-01.%)" },
    };
    for (const Case& c : cases) {
        loop().useVirtualClock(c.now);
        Proceed proceed;
        proceed.date = c.date;
        const std::string date = c.date;
        // Cuts the fixed-width date apart: "2012-12-30" gives 2012 from position 0, 12 from
        // position 5 and 30 from position 8.
        proceed.weekDate = at(std::stoi(date.substr(0, 4)), std::stoi(date.substr(5, 2)), std::stoi(date.substr(8, 2)));
        std::string expected = c.expected;
        // Each expected text must contain one "%", since replacing at a position that was not
        // found would throw.
        expected.replace(expected.find('%'), 1, platform::text::formatDate(proceed.weekDate, "EEEE"));
        EXPECT_EQ(proceed.titleForHeaderInSection(), expected) << c.date;
        EXPECT_EQ(proceed.weekDay, platform::text::formatDate(proceed.weekDate, "EEEE"));
    }
    // Half an hour before midnight the day is still the 30th in the pinned zone.
    loop().useVirtualClock(at(2013, 12, 30, 23, 30));
    EXPECT_EQ(Proceed::tody(), "2013-12-30");
    EXPECT_EQ(Proceed::yearOfNow(), "2013");
    Proceed shortDate;
    // A date too short to hold month and day yields an empty text.
    shortDate.date = "2013";
    EXPECT_EQ(shortDate.mothDay(), "");
}

TEST_F(ProceedingScreenTest, TheArmedSlotLetsGoWithTheWeekData)
{
    EXPECT_EQ(Proceed::getSharedProceed(), nullptr);
    auto proceed = std::make_shared<Proceed>();
    Proceed::setSharedProceed(proceed);
    EXPECT_EQ(Proceed::getSharedProceed(), proceed);
    // The slot does not own its card: once the last outside owner lets go, it reads as null. A
    // card armed in discarded week data therefore cannot linger.
    proceed.reset();
    EXPECT_EQ(Proceed::getSharedProceed(), nullptr);

    // An empty name stays empty and is not filled with the number.
    const auto person = Person::initWithEventMemberResponseStruct({ "13900000000", "" });
    EXPECT_EQ(person->number, "13900000000");
    EXPECT_EQ(person->name, "");
}

// Weeks run from Sunday to Saturday, and record n lies n - 1 weeks from the current one. The
// current week is cut at today: upcoming mode shows today to Saturday, finished mode Sunday to
// today. For record 4 in finished mode, Sunday 05-12 less 21 days gives 04-21, and the week ends
// on 04-27.
TEST_F(ProceedingScreenTest, WeekLabels)
{
    struct Case {
        double now;
        bool finished;
        int record;
        const char* expected;
    };
    // On the edges of the week the cut leaves either the whole week or a single day, whose label
    // then repeats the same date.
    const double sunday = at(2024, 5, 12, 10);
    const double saturday = at(2024, 5, 18, 10);
    // The last case crosses the year: Monday 2024-12-30 runs to Saturday 2025-01-04, with no year
    // in the label.
    const Case cases[] = {
        { may15(), false, 1, "本周(05月15日至05月18日)" },
        { may15(), false, 2, "下周(05月19日至05月25日)" },
        { may15(), false, 3, "05月26日至06月01日" },
        { may15(), true, 1, "本周(05月12日至05月15日)" },
        { may15(), true, 2, "上周(05月05日至05月11日)" },
        { may15(), true, 4, "04月21日至04月27日" },
        { sunday, false, 1, "本周(05月12日至05月18日)" },
        { sunday, true, 1, "本周(05月12日至05月12日)" },
        { saturday, false, 1, "本周(05月18日至05月18日)" },
        { at(2024, 12, 30, 10), false, 1, "本周(12月30日至01月04日)" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(ProceedingViewController::weekLabelText(c.finished, c.record, c.now), c.expected)
            << c.now << " " << c.finished << " " << c.record;
}

TEST_F(ProceedingScreenTest, ArrowsStayWithinFourWeeksAndQueryNothing)
{
    // 05-28 lies in record 3, 05-26 to 06-01, where the steps below come to rest.
    save("第三周", at(2024, 5, 28, 9), at(2024, 5, 28, 10));
    show();
    // One action and the state expected after it; the rows run in order on one screen, so each
    // builds on the row before.
    struct Step {
        const char* action; // "<", ">", "L" (left segment), "R"
        bool finished;
        int record;
        bool left, right;
    };
    // Each mode keeps its own week number: "R" starts the finished side at 1, and the final "L"
    // comes back to the 3 left behind on the upcoming side. Moving away from today raises the
    // number, which is ">" in upcoming mode but "<" in finished mode. At 1 and 4 the arrow that
    // would leave the range is hidden.
    const Step steps[] = {
        { "", false, 1, false, true },  { ">", false, 2, true, true }, { ">", false, 3, true, true },
        { ">", false, 4, true, false }, { "<", false, 3, true, true }, { "R", true, 1, true, false },
        { "<", true, 2, true, true },   { "<", true, 3, true, true },  { "<", true, 4, false, true },
        { ">", true, 3, true, true },   { "L", false, 3, true, true },
    };
    for (const Step& s : steps) {
        const std::string action = s.action;
        if (action == "<")
            ui::Driver::tapView(*screen->pastWeekButton);
        else if (action == ">")
            ui::Driver::tapView(*screen->nexttWeekButton);
        else if (action == "L")
            ui::Driver::tapView(*screen->segmentedLeftBtn);
        else if (action == "R")
            ui::Driver::tapView(*screen->segmentedRightBtn);
        // Names the failing step, for example "<3", in the messages of the checks below.
        SCOPED_TRACE(action + std::to_string(s.record));
        EXPECT_EQ(screen->isFutureModle, s.finished);
        EXPECT_EQ(s.finished ? screen->pastWeekRecord : screen->futureWeekRecord, s.record);
        EXPECT_EQ(!screen->pastWeekButton->isHidden(), s.left);
        EXPECT_EQ(!screen->nexttWeekButton->isHidden(), s.right);
        EXPECT_EQ(screen->segmentedLeftBtn->isSelected(), !s.finished);
        EXPECT_EQ(screen->segmentedRightBtn->isSelected(), s.finished);
        EXPECT_EQ(screen->dateLabel->text(), ProceedingViewController::weekLabelText(s.finished, s.record, may15()));
    }
    EXPECT_EQ(shown(), "2024-05-28:第三周");

    // The arrows pick among the loaded weeks; only a mode switch reads the calendar.
    save("后加", at(2024, 5, 29, 9), at(2024, 5, 29, 10));
    // Goes to week 4 and back to 3; the event saved meanwhile is still absent because the loaded
    // weeks are reused.
    ui::Driver::tapView(*screen->nexttWeekButton);
    ui::Driver::tapView(*screen->pastWeekButton);
    EXPECT_EQ(shown(), "2024-05-28:第三周");
    // Leaving the mode and coming back reads the calendar again while week 3 stays selected, so
    // both events appear.
    ui::Driver::tapView(*screen->segmentedRightBtn);
    ui::Driver::tapView(*screen->segmentedLeftBtn);
    EXPECT_EQ(shown(), "2024-05-28:第三周|2024-05-29:后加");
    EXPECT_EQ(table().numberOfSections(), 2);
}

TEST_F(ProceedingScreenTest, EventsArePlacedByWhetherTheyHaveEnded)
{
    // At 10:00 the first event is over and the second still runs until 11:00, so the second
    // belongs to the upcoming side although it began in the past.
    save("已结束", at(2024, 5, 15, 8), at(2024, 5, 15, 9));
    save("进行中", at(2024, 5, 15, 9), at(2024, 5, 15, 11));
    const std::string span = save("跨三天", at(2024, 5, 20, 9), at(2024, 5, 22, 18));
    show();
    EXPECT_EQ(shown(), "2024-05-15:进行中");
    ui::Driver::tapView(*screen->nexttWeekButton);
    // The event gets an entry under each day it touches, and each day becomes a table section.
    EXPECT_EQ(shown(), "2024-05-20:跨三天|2024-05-21:跨三天|2024-05-22:跨三天");
    ASSERT_EQ(table().numberOfSections(), 3);
    auto* header = table().headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(ui::Driver::shownText(*header->viewWithTag(ProceedingViewController::kHeaderLabelTag)), 
              "05-21 (" + platform::text::formatDate(at(2024, 5, 21), "EEEE") + ")");

    // Deleting it from the middle day removes all three.
    swipeRow(IndexPath::forRow(0, 1));
    // The delete button reacts to touch-down, so that control event is sent directly after the
    // swipe has brought the button out.
    ui::Driver::sendControlEvent(*cellAt(IndexPath::forRow(0, 1)).deleteButton, ui::TouchDown);
    // One stored event stands behind all three entries, so removing it empties the week.
    EXPECT_EQ(shown(), "");
    EXPECT_EQ(table().numberOfSections(), 0);
    EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(span));
    EXPECT_TRUE(emptyImageShown());

    // The same day now appears on the finished side, holding just the event that has ended.
    ui::Driver::tapView(*screen->segmentedRightBtn);
    EXPECT_EQ(shown(), "2024-05-15:已结束");
    EXPECT_FALSE(emptyImageShown());
}

TEST_F(ProceedingScreenTest, CardHeightsFollowTheMeasuredTexts)
{
    const double W = ui::Screen::main().bounds().width();
    const std::string twoLines = "第一行的内容比较长，一行放不下，所以会折到第二行去显示出来";
    // Precondition for the last two cases: if the text did not exceed the fold threshold, neither
    // button would be due.
    ASSERT_GT(measuredHeight(twoLines, W - 135), ProceedCellOfTable::kHeightFoldHeight);
    struct Case {
        const char* what;
        std::string place, notes;
        bool unfold;
        bool unfoldShown, foldShown;
        double notesHeight;
    };
    // Texts within the threshold get no button. A longer one shows the unfold button and counts 18
    // while folded; unfolded, it shows the fold button and counts its full measured height.
    const Case cases[] = {
        { "no place, no notes", "", "", false, false, false, 18 },
        { "place", "第三会议室", "无", false, false, false, 18 },
        { "two lines folded", "", twoLines, false, true, false, 18 },
        { "two lines unfolded", "", twoLines, true, false, true, measuredHeight(twoLines, W - 135) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Proceed proceed;
        proceed.title = "项目例会";
        proceed.position = c.place;
        proceed.notes = c.notes;
        proceed.unfold = c.unfold;
        const double title = measuredHeight(proceed.title, W - 70);
        // An empty place still takes an 18-point line, because its label then shows "无".
        const double place = c.place.empty() ? 18 : measuredHeight(c.place, W - 135);
        const double height = ProceedCellOfTable::cellHeightWith(proceed);
        EXPECT_DOUBLE_EQ(height, 65 + title + place + c.notesHeight);
        if (c.notesHeight == 18) {
            // The same sum with the one-line description folded in: 65 + 18 = 83.
            EXPECT_DOUBLE_EQ(height, 83 + title + place);
        }

        auto cell = ProceedCellOfTable::initWithStyle(ui::TableViewCellStyle::Subtitle, "ProceedingCell");
        // The cell reads everything from tempProceed, so it is set before setCellProperty() lays
        // the cell out.
        cell->tempProceed = std::make_shared<Proceed>(proceed);
        cell->setCellProperty();
        // The cell's own height is 2 less than the height of its row.
        EXPECT_DOUBLE_EQ(cell->tempHeight, height - 2);
        EXPECT_EQ(!cell->unfoldButton->isHidden(), c.unfoldShown);
        EXPECT_EQ(!cell->foldButton->isHidden(), c.foldShown);
        EXPECT_EQ(cell->c_placeLabel->text(), c.place.empty() ? "无" : c.place);
    }
}

// The cell layout and the row height use different thresholds. Above kLayoutFoldHeight the cell
// offers the fold button, but up to kHeightFoldHeight the row still counts one 18-point line, even
// when the card is unfolded.
TEST_F(ProceedingScreenTest, ADescriptionBetweenTheTwoThresholdsFoldsWithTheOneLineHeight)
{
    const double W = ui::Screen::main().bounds().width();
    // Lines of scripts whose fallback fonts are shorter than the Chinese one.
    std::string notes;
    for (const char* candidate : { "内容\nภาษาไทย", "ภาษาไทย\nภาษาไทย", "देवनागरी\nदेवनागरी" }) {
        const double h = measuredHeight(candidate, W - 135);
        // The lower bound is exclusive and the upper inclusive; the first candidate inside the
        // range is used.
        if (h > ProceedCellOfTable::kLayoutFoldHeight && h <= ProceedCellOfTable::kHeightFoldHeight) {
            notes = candidate;
            break;
        }
    }
    // The heights depend on the fonts installed on the machine, so there may be no text to test
    // with.
    if (notes.empty())
        GTEST_SKIP() << "no installed font measures a description between the two thresholds";
    Proceed proceed;
    proceed.title = "t";
    proceed.notes = notes;
    proceed.unfold = true;
    auto cell = ProceedCellOfTable::initWithStyle(ui::TableViewCellStyle::Subtitle, "ProceedingCell");
    cell->tempProceed = std::make_shared<Proceed>(proceed);
    cell->setCellProperty();
    EXPECT_FALSE(cell->foldButton->isHidden());
    // 65 plus 18 for the description line makes 83; the title's height and 18 for the empty place
    // are added.
    EXPECT_DOUBLE_EQ(ProceedCellOfTable::cellHeightWith(proceed), 83 + measuredHeight("t", W - 70) + 18);
}

TEST_F(ProceedingScreenTest, FoldingReloadsTheRowUntilTheDeleteButtonIsPressed)
{
    save("长描述", at(2024, 5, 15, 15), at(2024, 5, 15, 16), "",
         "第一行的内容比较长，一行放不下，所以会折到第二行去显示出来");
    show();
    const IndexPath first = IndexPath::forRow(0, 0);
    ASSERT_TRUE(ui::Driver::isVisible(*cellAt(first).unfoldButton));
    ui::Driver::tapView(*cellAt(first).unfoldButton);
    // Unfolding asks for exactly one reload, of its own row.
    EXPECT_EQ(screen->reloads, std::vector<IndexPath> { first });
    EXPECT_TRUE(ui::Driver::isVisible(*cellAt(first).foldButton));
    EXPECT_GT(cellAt(first).c_descriptionLabel->frame().height(), 18);

    // Pressing delete on a repeating-free event deletes it; a stale cell's
    // later fold asks for nothing.
    screen->reloads.clear();
    ProceedCellOfTable& cell = cellAt(first);
    // Holds the cell by shared pointer so that it stays alive for the direct calls below, whatever
    // the table does with the row.
    auto keep = std::static_pointer_cast<ProceedCellOfTable>(cell.shared_from_this());
    cell.delegate = nullptr; // the press must not delete, only block reloads
    cell.proceedCellDeleteAction();
    // Put back before folding, so that the missing reloads come from the earlier press and not
    // from an absent delegate.
    cell.delegate = screen.get();
    cell.foldAction();
    cell.unfoldAction();
    EXPECT_TRUE(screen->reloads.empty());
    EXPECT_TRUE(cell.tempProceed->unfold);
    // Filling the cell again lifts the block, and the next fold reaches the screen.
    cell.setCellProperty();
    cell.foldAction();
    EXPECT_EQ(screen->reloads.size(), 1u);
}

TEST_F(ProceedingScreenTest, ASwipeBringsOutOneDeleteButtonAtATime)
{
    // Both events fall on the same day, so they are rows 0 and 1 of section 0, ordered by start
    // time.
    save("甲", at(2024, 5, 15, 15), at(2024, 5, 15, 16));
    save("乙", at(2024, 5, 15, 17), at(2024, 5, 15, 18));
    show();
    const IndexPath a = IndexPath::forRow(0, 0);
    const IndexPath b = IndexPath::forRow(1, 0);

    // A tap with nothing armed reloads its own row and changes nothing.
    ASSERT_TRUE(ui::ScreenDriver::tapRow(table(), a));
    EXPECT_EQ(screen->reloads, std::vector<IndexPath> { a });
    EXPECT_FALSE(deleteShown(a));

    screen->reloads.clear();
    swipeRow(a);
    EXPECT_TRUE(deleteShown(a));
    EXPECT_TRUE(screen->reloads.empty());
    // At least one recorded animation must be a fade; others may have been recorded as well, so
    // the count is a lower bound.
    const auto fades = std::count_if(ui::Animation::records().begin(), ui::Animation::records().end(), [](auto& r) {
        return r.name == "animation" && r.transition == ui::ViewTransition::Fade;
    });
    EXPECT_GE(fades, 1);

    // Arming the second card disarms the first. Just the first row is reloaded, to put its button
    // away, while the swiped cell changes in place.
    swipeRow(b);
    EXPECT_TRUE(deleteShown(b));
    EXPECT_FALSE(deleteShown(a));
    EXPECT_EQ(screen->reloads, std::vector<IndexPath> { a });

    screen->reloads.clear();
    // A swipe on the armed card toggles it: the first one hides the button, the next brings it out
    // again, both without a reload.
    swipeRow(b);
    EXPECT_FALSE(deleteShown(b));
    swipeRow(b);
    EXPECT_TRUE(deleteShown(b));
    EXPECT_TRUE(screen->reloads.empty());

    // A tap on the armed card puts its button away without a reload.
    ASSERT_TRUE(ui::ScreenDriver::tapRow(table(), b));
    EXPECT_FALSE(deleteShown(b));
    EXPECT_TRUE(screen->reloads.empty());

    // Every week step empties the slot.
    swipeRow(a);
    ui::Driver::tapView(*screen->nexttWeekButton);
    EXPECT_EQ(Proceed::getSharedProceed(), nullptr);
}

TEST_F(ProceedingScreenTest, DeletingTakesTheBoundRemindersAlong)
{
    // The daily event starts at 11:00 and the single one at 15:00, so they are rows 0 and 1 of the
    // first day. The asserts after show() guard that order before rows are deleted by index.
    const std::string single = save("单次", at(2024, 5, 15, 15), at(2024, 5, 15, 16));
    const std::string daily = save("每天", at(2024, 5, 15, 11), at(2024, 5, 15, 12), "", "",
                                   platform::RecurrenceRule { platform::RecurrenceRule::Frequency::Daily, 1, {} });
    // Both reminders carry the identifier of the single event, which is what ties them to its
    // deletion.
    for (const char* uuid : { "r1", "r2" })
        ShortcutDataHandle::insertWithShortcut_uuidTitleRepeat_conditionRepeat_countRemind_timeOperate_timeDesc_textExtra_infoWordShortcut_remind_typeShortcut_eventIdentifier(
            uuid, uuid, "不重复", 1, "2024-05-15 15:00", "2024-05-15 15:00", "", "", "", "会议", single);
    show();
    ASSERT_FALSE(screen->shareDimenArray.empty());
    ASSERT_EQ(screen->shareDimenArray[0].size(), 2u);
    ASSERT_EQ(screen->shareDimenArray[0][1]->title, "单次");

    // A single event goes at once with its two reminders.
    swipeRow(IndexPath::forRow(1, 0));
    ui::Driver::sendControlEvent(*cellAt(IndexPath::forRow(1, 0)).deleteButton, ui::TouchDown);
    // One notification for each reminder removed; inserting them posted none.
    EXPECT_EQ(changes, 2);
    EXPECT_TRUE(ShortcutDataHandle::getShortcutList().empty());
    EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(single));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);

    // A repeating one asks; cancel keeps it with no button out.
    swipeRow(IndexPath::forRow(0, 0));
    ui::Driver::sendControlEvent(*cellAt(IndexPath::forRow(0, 0)).deleteButton, ui::TouchDown);
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "您将要删除周期性的日程");
    EXPECT_EQ(ui::ScreenDriver::alertButtonTitles().back(), "是");
    // Button 0 cancels; the last one, "是", confirms and is pressed as button 1 further down.
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    EXPECT_TRUE(ShortcutHandle::shareStore()->eventWithIdentifier(daily));
    EXPECT_FALSE(deleteShown(IndexPath::forRow(0, 0)));
    // Cancelling must also clear the flag in the week data, or a later reload would draw the
    // button again.
    EXPECT_FALSE(screen->shareDimenArray[0][0]->readyDeleted);
    // Another card armed later does not bring a second button back.
    swipeRow(IndexPath::forRow(0, 1));
    // Refills the cells from the week data, which would expose a flag left behind on the first
    // card.
    table().reloadData();
    EXPECT_TRUE(deleteShown(IndexPath::forRow(0, 1)));
    EXPECT_FALSE(deleteShown(IndexPath::forRow(0, 0)));

    swipeRow(IndexPath::forRow(0, 0));
    ui::Driver::sendControlEvent(*cellAt(IndexPath::forRow(0, 0)).deleteButton, ui::TouchDown);
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(1));
    EXPECT_FALSE(ShortcutHandle::shareStore()->eventWithIdentifier(daily));
    // Confirming removes the whole series, so the remaining days of the week go as well.
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(emptyImageShown());
    EXPECT_EQ(screen->noFutureEventsView->frame(), ui::Rect(68, 214, 184, 16));
}

TEST_F(ProceedingScreenTest, RefusedAccessAlertsOnceAndShowsEmptyWeeks)
{
    save("会议", at(2024, 5, 15, 15), at(2024, 5, 15, 16));
    // An undetermined status makes the screen ask for access, and the prepared answer refuses it.
    // Both must be in place before show(), which loads the calendar.
    platform::EventStore::setAuthorizationStatus(platform::EventAuthorization::NotDetermined);
    platform::EventStore::setPromptAnswer(false);
    show(); // returns: the main thread's wait for the answer ends
    EXPECT_EQ(ui::AlertView::visibleAlerts().size(), 1u);
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), ProceedingViewController::kAccessRefused);
    ui::ScreenDriver::pressAlertButton(0);
    // Covering the screen and uncovering it makes it appear a second time without a new load.
    navigation->pushViewController(std::make_shared<ui::ViewController>(), false);
    ui::ScreenDriver::settle();
    navigation->popViewControllerAnimated(false);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr) << "once per load, not per appearance";
    EXPECT_EQ(shown(), "");
    EXPECT_TRUE(emptyImageShown());
    // The prepared answer is static too, and TearDown resets just the status.
    platform::EventStore::setPromptAnswer(true);
}

TEST_F(ProceedingScreenTest, TheModuleNameMakesThisScreen)
{
    ProceedingViewController::registerScreen();
    EXPECT_NE(std::dynamic_pointer_cast<ProceedingViewController>(ui::ScreenRegistry::create("ProceedingViewController")),
              nullptr);
    // The registry outlives the test, so the name is taken out again.
    ui::ScreenRegistry::unregisterClass("ProceedingViewController");
}

} // namespace
