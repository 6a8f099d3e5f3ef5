/*
 * Checks a table view against a small in-memory source: which rows have cells, where rows, headers
 * and footers lie, and how selection, deletion, batched updates, the section index and editing
 * behave. The source also acts as the delegate, counting cells and recording events, so a test can
 * change its titles, tell the table and compare both sides. Expected offsets are worked out from
 * row heights of 44 points, or from a repeating pattern when heights vary. The last test lays out
 * cells on their own, without a table.
 */
#include <cmath>
#include <numeric>

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableView.h"
#include "tests/platform/uikit/UiKitTest.h"

namespace {

using ui::IndexPath;
using ui::Rect;
using ui::ScreenDriver;
using ui::TableView;
using ui::TableViewCell;

// Rows in sections with varying heights; counts the cells it makes and the
// cells it is asked for, and deletes rows when asked to commit.
class Rows : public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    // Names rows by their first position: counts of { 3, 2 } give "row 0.0" to "row 0.2" and "row
    // 1.0" to "row 1.1". The text does not change when rows move, so a test can tell which row
    // ended up where.
    explicit Rows(std::vector<int> counts)
    {
        for (int s = 0; s < int(counts.size()); ++s) {
            titles.emplace_back();
            for (int r = 0; r < counts[std::size_t(s)]; ++r)
                titles.back().push_back("row " + std::to_string(s) + "." + std::to_string(r));
        }
    }

    // 30, 40, ... 80 points, repeating.
    static double heightOf(int row) { return 30 + 10 * (row % 6); }

    int numberOfSectionsInTableView(TableView&) override { return int(titles.size()); }
    int tableViewNumberOfRowsInSection(TableView&, int section) override
    {
        return int(titles[std::size_t(section)].size());
    }
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        // Counts each request, while made grows only when there was no cell to reuse. Reuse
        // therefore shows as asked running ahead of made.
        ++asked;
        auto cell = table.dequeueReusableCellWithIdentifier("Row");
        if (!cell) {
            cell = std::make_shared<TableViewCell>(ui::TableViewCellStyle::Subtitle, "Row");
            ++made;
        }
        // Set on new and reused cells alike; a reused one would otherwise still show the text of
        // the row it served before.
        cell->textLabel().setText(titles[std::size_t(path.section)][std::size_t(path.row)]);
        return cell;
    }
    std::string tableViewTitleForHeaderInSection(TableView&, int section) override
    {
        return headers ? "Section " + std::to_string(section) : std::string {};
    }
    // Compares the row number alone, so a locked row is locked in every section. The default of -1
    // matches no row.
    bool tableViewCanEditRowAtIndexPath(TableView&, const IndexPath& path) override { return path.row != locked; }
    void tableViewCommitEditingStyleForRowAtIndexPath(TableView& table, ui::TableViewCellEditingStyle style,
        const IndexPath& path) override
    {
        // Recorded before the style is looked at, so a commit of another kind shows up in the list
        // even though it deletes nothing.
        commits.push_back(path);
        if (style != ui::TableViewCellEditingStyle::Delete)
            return;
        auto& rows = titles[std::size_t(path.section)];
        // The source gives up the row before the table is told. The table compares its own count
        // with the source's, so the order matters: after the call both must agree.
        rows.erase(rows.begin() + path.row);
        table.deleteRowsAtIndexPaths({ path }, ui::TableViewRowAnimation::Fade);
    }

    double tableViewHeightForRowAtIndexPath(TableView&, const IndexPath& path) override
    {
        return varying ? heightOf(path.row) : 44;
    }
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override
    {
        // Looks up the title, so the path must still exist in titles. The deselect entry carries
        // just the row number, which is why expected logs read "select row 0.2" but "deselect 2".
        events.push_back("select " + titles[std::size_t(path.section)][std::size_t(path.row)]);
    }
    void tableViewDidDeselectRowAtIndexPath(TableView&, const IndexPath& path) override
    {
        events.push_back("deselect " + std::to_string(path.row));
    }
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(TableView&, const IndexPath&) override
    {
        return deleteTitle;
    }
    void scrollViewDidScroll(ui::ScrollView&) override { ++scrolls; }

    // The data the table shows. Tests edit it directly and then tell the table what changed,
    // sometimes wrongly on purpose.
    std::vector<std::vector<std::string>> titles;
    bool varying = false;
    bool headers = false;
    int locked = -1;
    std::string deleteTitle = "删除";
    // Running totals that are never reset here; a test interested in one step saves the value
    // first and compares the difference.
    int asked = 0;
    int made = 0;
    int scrolls = 0;
    std::vector<IndexPath> commits;
    std::vector<std::string> events;
};

class TableViewTest : public test::UiKitTest {
public:
    // The table gets plain pointers to the rows object, so that object has to be alive whenever
    // the table is used. With the default frame the table sits at the window's origin, and table
    // coordinates can be used as window coordinates for taps.
    std::shared_ptr<TableView> makeTable(Rows& rows, ui::TableViewStyle style = ui::TableViewStyle::Plain,
        Rect frame = { 0, 0, 320, 460 })
    {
        auto table = std::make_shared<TableView>(frame, style);
        table->setDataSource(&rows);
        table->setDelegate(&rows);
        window->addSubview(table);
        return table;
    }
};

TEST_F(TableViewTest, ManyRowsOfVaryingHeightGetCellsOnlyWhileInViewAndReuseThem)
{
    Rows rows({ 1000 });
    rows.varying = true;
    auto table = makeTable(rows);
    // The rows that fit in 460 points: 30+40+...+80 = 330 for six, then 30, 40, 50, 60 more.
    auto visible = table->indexPathsForVisibleRows();
    // The tenth row starts at 330 + 30 + 40 + 50 = 450, so just 10 of its 60 points are in view,
    // but it counts as visible and needs a cell.
    EXPECT_EQ(visible.size(), 10u);
    EXPECT_EQ(rows.made, 10);
    double total = 0;
    for (int r = 0; r < 1000; ++r)
        total += Rows::heightOf(r);
    // 1000 rows are 166 full rounds of 330 plus 30 + 40 + 50 + 60, which makes 54960. The height
    // must be exact although few rows have cells.
    EXPECT_EQ(table->contentSize().height, total);

    // 200 steps of 97 points reach 19400, well short of the end, so each step brings a real move.
    for (int step = 0; step < 200; ++step)
        ScreenDriver::scrollTable(*table, table->contentOffset().y + 97);
    EXPECT_GE(rows.asked, 180);
    // No more cells than fit on the screen at once, plus one for a row sliding in.
    EXPECT_LE(rows.made, 12);
    EXPECT_LE(table->subviews().size(), 14u);
    // Far beyond the content, so the offset must stop where the last row touches the bottom edge:
    // 54960 - 460 = 54500.
    ScreenDriver::scrollTable(*table, 1e9);
    EXPECT_EQ(table->contentOffset().y, total - 460);
    EXPECT_EQ(table->indexPathsForVisibleRows().back(), (IndexPath { 0, 999 }));
}

// Every row whose band [top, top + height) meets [y, y + 460).
std::vector<IndexPath> expectedRows(double y, int count)
{
    // Walks all rows and adds up their heights, as a simple check on the table's own search. Edges
    // that merely touch do not count: at y = 30, row 0 ends at 30 and is left out, while at y = 29
    // it still shows one point.
    std::vector<IndexPath> expected;
    double top = 0;
    for (int r = 0; r < count; ++r) {
        double h = Rows::heightOf(r);
        if (top < y + 460 && top + h > y)
            expected.push_back({ 0, r });
        top += h;
    }
    return expected;
}

TEST_F(TableViewTest, VisibleRowsAfterScrollingAreTheOnesInTheBand)
{
    Rows rows({ 1000 });
    rows.varying = true;
    auto table = makeTable(rows);
    // 29, 30 and 31 lie around the lower edge of the first row, where an error of one row would
    // show. The others fall at arbitrary places further down.
    for (double y : { 0.0, 29.0, 30.0, 31.0, 1234.5, 5555.0, 20000.0 }) {
        ScreenDriver::scrollTable(*table, y);
        EXPECT_EQ(ScreenDriver::visibleRows(*table), expectedRows(y, 1000)) << "offset " << y;
        for (TableViewCell* cell : table->visibleCells()) {
            auto path = table->indexPathForCell(cell);
            ASSERT_TRUE(path);
            // Cells are reused between offsets, so both the frame and the text must belong to the
            // row the cell serves now.
            EXPECT_EQ(cell->frame(), table->rectForRowAtIndexPath(*path));
            EXPECT_EQ(cell->textLabel().text(), "row 0." + std::to_string(path->row));
        }
    }
    EXPECT_GT(rows.scrolls, 0);
}

TEST_F(TableViewTest, RowAtPointFollowsTheGeometry)
{
    Rows rows({ 3, 2 });
    rows.headers = true;
    auto table = makeTable(rows);
    // Header 22, rows 44 each; the second section's header at 22 + 132.
    struct Case {
        double y;
        std::optional<IndexPath> row;
    };
    // Each row owns its top edge but not its bottom one: 65.9 is still row 0, 66 is row 1. Points
    // in a header give no row, such as 160 between 154 and 176, and so does 264, where the content
    // ends (176 + 2 * 44).
    for (auto [y, row] : std::vector<Case> { { 0, std::nullopt }, { 22, IndexPath { 0, 0 } },
             { 65.9, IndexPath { 0, 0 } }, { 66, IndexPath { 0, 1 } }, { 153, IndexPath { 0, 2 } },
             { 160, std::nullopt }, { 176, IndexPath { 1, 0 } }, { 263, IndexPath { 1, 1 } }, { 264, std::nullopt } })
        EXPECT_EQ(table->indexPathForRowAtPoint({ 100, y }), row) << "y " << y;
    // The height is inside row 0, but x lies left of the table.
    EXPECT_EQ(table->indexPathForRowAtPoint({ -1, 30 }), std::nullopt);
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect { 0, 154, 320, 22 }));
}

TEST_F(TableViewTest, SwipeToDeleteCommitsAndTheRowGoes)
{
    Rows rows({ 5 });
    rows.deleteTitle = "移除";
    auto table = makeTable(rows);
    ASSERT_TRUE(ScreenDriver::swipeToDelete(*table, { 0, 1 }));
    EXPECT_EQ(rows.commits, (std::vector<IndexPath> { { 0, 1 } }));
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    EXPECT_EQ(ScreenDriver::visibleRowTexts(*table),
        (std::vector<std::string> { "row 0.0", "row 0.2", "row 0.3", "row 0.4" }));
    // The old third row has moved up into the gap, from 88 to 44.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->frame().y(), 44);
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
}

TEST_F(TableViewTest, TheDeleteButtonCarriesTheDelegatesTitleAndOnlyEditableRowsOfferIt)
{
    Rows rows({ 3 });
    rows.locked = 0;
    rows.deleteTitle = "移除";
    auto table = makeTable(rows);
    // Row 0 is locked, so the swipe must report failure instead of deleting.
    EXPECT_FALSE(ScreenDriver::swipeToDelete(*table, { 0, 0 }));

    // A real swipe across the row brings up the button.
    Rect row = table->rectForRowAtIndexPath({ 0, 2 });
    // Goes 100 points to the left at the middle of the row.
    ui::Driver::swipe(*window, { 250, row.midY() }, { 150, row.midY() });
    ASSERT_EQ(table->indexPathShowingDeleteConfirmation(), (IndexPath { 0, 2 }));
    ui::Button* button = table->cellForRowAtIndexPath({ 0, 2 })->deleteConfirmationButton();
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->currentTitle(), "移除");
    // A tap elsewhere only puts it away.
    ScreenDriver::selectRow(*table, { 0, 1 });
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
    // The tap that closes the button is used up by doing so: it neither selects row 1 nor deletes
    // row 2.
    EXPECT_TRUE(rows.events.empty());
    EXPECT_TRUE(rows.commits.empty());
}

TEST_F(TableViewTest, UpdatesThatDoNotAddUpReloadEverything)
{
    Rows rows({ 4 });
    auto table = makeTable(rows);
    rows.titles[0].pop_back();
    rows.titles[0].pop_back();
    // Says one row went, but two did.
    table->deleteRowsAtIndexPaths({ { 0, 0 } }, ui::TableViewRowAnimation::None);
    // Four rows less the one reported would be 3, but the source says 2. The table must then drop
    // the reported change and take the source as it is.
    EXPECT_EQ(table->numberOfRowsInSection(0), 2);
    EXPECT_EQ(ScreenDriver::visibleRowTexts(*table), (std::vector<std::string> { "row 0.0", "row 0.1" }));
}

TEST_F(TableViewTest, BatchedUpdatesUseOldRowsForDeletionsAndNewRowsForInsertions)
{
    Rows rows({ 4 });
    auto table = makeTable(rows);
    table->selectRowAtIndexPath({ 0, 3 }, false, ui::TableViewScrollPosition::None);
    rows.titles[0] = { "row 0.1", "new", "row 0.3", "row 0.2" };
    table->beginUpdates();
    // Index 0 counts in the old rows and index 1 in the new ones. Removing old row 0 leaves 1, 2,
    // 3; placing the new row at 1 gives old 1, new, old 2, old 3. The count is 4 - 1 + 1 = 4,
    // which matches the source.
    table->deleteRowsAtIndexPaths({ { 0, 0 } }, ui::TableViewRowAnimation::Fade);
    table->insertRowsAtIndexPaths({ { 0, 1 } }, ui::TableViewRowAnimation::Fade);
    table->endUpdates();
    // Old row 3 keeps its place and its selection; the source also changed
    // rows 2 and 3, which a reload then shows.
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 3 }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 3 })->isSelected());
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->textLabel().text(), "new");
    // Rows 2 and 3 were not named in the batch, so their cells need this reload to pick up the
    // swapped texts.
    table->reloadRowsAtIndexPaths({ { 0, 2 }, { 0, 3 } }, ui::TableViewRowAnimation::None);
    EXPECT_EQ(ScreenDriver::visibleRowTexts(*table),
        (std::vector<std::string> { "row 0.1", "new", "row 0.3", "row 0.2" }));
}

TEST_F(TableViewTest, SelectionTellsTheDelegateAndCodeSelectionDoesNot)
{
    Rows rows({ 20 });
    auto table = makeTable(rows);
    ScreenDriver::selectRow(*table, { 0, 2 });
    // Row 15 spans 660 to 704, below the 460 points in view, yet it must have a selected cell
    // afterwards. The old row's deselect is reported before the new row's select.
    ScreenDriver::selectRow(*table, { 0, 15 });
    EXPECT_EQ(rows.events, (std::vector<std::string> { "select row 0.2", "deselect 2", "select row 0.15" }));
    EXPECT_EQ(table->indexPathForSelectedRow(), (IndexPath { 0, 15 }));
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 15 })->isSelected());

    rows.events.clear();
    // Selecting and deselecting from code changes the table but must not call the delegate. Row 0
    // is already at the top, so the offset stays 0.
    table->deselectRowAtIndexPath({ 0, 15 }, true);
    table->selectRowAtIndexPath({ 0, 0 }, false, ui::TableViewScrollPosition::Top);
    EXPECT_TRUE(rows.events.empty());
    EXPECT_EQ(table->contentOffset().y, 0);
    // With selection switched off, even a selection made as a user would make it must stay silent.
    table->setAllowsSelection(false);
    ScreenDriver::selectRow(*table, { 0, 1 });
    EXPECT_TRUE(rows.events.empty());
}

TEST_F(TableViewTest, TappingARowSelectsIt)
{
    Rows rows({ 5 });
    auto table = makeTable(rows);
    // Moves the table 20 points down, so window and table coordinates differ and the tap has to be
    // converted.
    table->setFrame({ 0, 20, 320, 460 });
    ASSERT_TRUE(ScreenDriver::tapRow(*table, { 0, 3 }));
    EXPECT_EQ(rows.events, (std::vector<std::string> { "select row 0.3" }));
    // A tap below the last row selects nothing.
    ui::Driver::tap(*window, { 100, 400 });
    // Window y 400 is 380 in the table, while five rows end at 220. The earlier event must stay
    // the only one.
    EXPECT_EQ(rows.events.size(), 1u);
}

TEST_F(TableViewTest, ScrollToRowPositions)
{
    Rows rows({ 100 });
    auto table = makeTable(rows);
    struct Case {
        int row;
        ui::TableViewScrollPosition position;
        double offset;
    };
    // Top puts the row's start at the offset, 2200 for row 50; Bottom puts its end at the lower
    // edge, 2244 - 460 = 1784; Middle centres it, 2222 - 230 = 1992. The last two cases hit the
    // limits: row 1 would need 66 - 230 = -164 and stops at 0, row 99 would need 4356 and stops at
    // 3940.
    for (auto [row, position, offset] : std::vector<Case> {
             { 50, ui::TableViewScrollPosition::Top, 50 * 44 },
             { 50, ui::TableViewScrollPosition::Bottom, 51 * 44 - 460 },
             { 50, ui::TableViewScrollPosition::Middle, 50 * 44 + 22 - 230 },
             { 1, ui::TableViewScrollPosition::Middle, 0 },
             { 99, ui::TableViewScrollPosition::Top, 100 * 44 - 460 } }) {
        table->scrollToRowAtIndexPath({ 0, row }, position, false);
        EXPECT_EQ(table->contentOffset().y, offset) << "row " << row;
        EXPECT_NE(table->cellForRowAtIndexPath({ 0, row }), nullptr);
    }
    // None: only as far as needed.
    table->setContentOffset({ 0, 0 });
    // Row 5 spans 220 to 264 and is already in view, so nothing moves.
    table->scrollToRowAtIndexPath({ 0, 5 }, ui::TableViewScrollPosition::None, false);
    EXPECT_EQ(table->contentOffset().y, 0);
    table->scrollToRowAtIndexPath({ 0, 20 }, ui::TableViewScrollPosition::None, true);
    // Row 20 ends at 924, so the least move that shows it whole is 924 - 460 = 464. The offset is
    // expected straight after the call, although the scroll is animated.
    EXPECT_EQ(table->contentOffset().y, 21 * 44 - 460);
}

TEST_F(TableViewTest, PlainHeadersStayAtTheTopWhileTheirSectionIsInView)
{
    Rows rows({ 10, 10 });
    rows.headers = true;
    auto table = makeTable(rows);
    ScreenDriver::scrollTable(*table, 100);
    ui::View* header = table->headerViewForSection(0);
    ASSERT_NE(header, nullptr);
    // The header's own place is 0, but it follows the offset while rows of its section are in
    // view.
    EXPECT_EQ(header->frame().y(), 100);
    EXPECT_EQ(ui::Driver::visibleTexts(*header), (std::vector<std::string> { "Section 0" }));
    // Pushed up by the end of its section.
    ScreenDriver::scrollTable(*table, 450);
    // Section 0 ends at 22 + 440 = 462. A header held at the offset of 450 would reach 472 and
    // cover the next one, so it stops at 462 - 22 = 440.
    EXPECT_EQ(table->headerViewForSection(0)->frame().y(), 22 + 440 - 22);
    EXPECT_EQ(table->headerViewForSection(1)->frame().y(), 462);
}

TEST_F(TableViewTest, GroupedSectionsAreInsetAndTitledHeadersFitTheirText)
{
    Rows rows({ 2, 3 });
    rows.headers = true;
    auto table = makeTable(rows, ui::TableViewStyle::Grouped);
    Rect first = table->rectForRowAtIndexPath({ 0, 0 });
    // 10 points are taken off on both sides, which leaves 320 - 20 = 300 for the row.
    EXPECT_EQ(first.x(), 10);
    EXPECT_EQ(first.width(), 300);
    double header = table->rectForHeaderInSection(0).height();
    EXPECT_GT(header, ui::Font::boldSystem(17).lineHeight());
    // The first section starts at 0, so its first row begins exactly where the header ends.
    EXPECT_EQ(first.y(), header);
    // Footers without a title are the grouped gap.
    EXPECT_EQ(table->rectForFooterInSection(0).height(), 10);
}

TEST_F(TableViewTest, SectionIndexJumpsToTheSection)
{
    class Indexed : public Rows {
    public:
        Indexed()
            : Rows({ 10, 10, 10 })
        {
        }
        std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override
        {
            return { TableView::kIndexSearch, "A", "B", "C" };
        }
        int tableViewSectionForSectionIndexTitleAtIndex(TableView&, const std::string&, int index) override
        {
            // The search entry takes index 0, so the letters are one ahead of their sections: "A"
            // at 1 gives section 0. The search entry itself gives -1, which names no section.
            return index - 1;
        }
    } rows;
    auto table = makeTable(rows);
    EXPECT_EQ(table->sectionIndexTitles().size(), 4u);
    ScreenDriver::tapSectionIndex(*table, 2);
    // Entry 2 is "B", so section 1 moves to the top. Without headers a section is 10 * 44 = 440
    // points high.
    EXPECT_EQ(table->contentOffset().y, table->rectForSection(1).y());
    // The search entry answers no section here.
    ScreenDriver::tapSectionIndex(*table, 0);
    // The offset must stay where the tap before left it.
    EXPECT_EQ(table->contentOffset().y, 440);
    // The last section starts too far down to reach the top.
    ScreenDriver::tapSectionIndex(*table, 3);
    // Section 2 starts at 880, but the content of 1320 points allows no offset beyond 860.
    EXPECT_EQ(table->contentOffset().y, 3 * 440 - 460);
}

TEST_F(TableViewTest, AllTwentyEightIndexEntriesFitTheirHeightWithoutOverlapping)
{
    // The directory's index: the search entry, A to Z and "#".
    class Lettered : public Rows {
    public:
        Lettered()
            : Rows(std::vector<int>(27, 1))
        {
        }
        std::vector<std::string> sectionIndexTitlesForTableView(TableView&) override
        {
            // A local list of index entries, separate from the member of the same name that holds
            // the row texts. With the search entry, 26 letters and "#" it has 28 entries for 27
            // sections.
            std::vector<std::string> titles { TableView::kIndexSearch };
            for (char c = 'A'; c <= 'Z'; ++c)
                titles.emplace_back(1, c);
            titles.emplace_back("#");
            return titles;
        }
    } rows;
    const double fullLine = std::ceil(ui::Font::boldSystem(12).lineHeight());
    // The heights of the invitation lists (with and without their search
    // bar), a whole screen's, and one above a keyboard.
    for (const double height : { 460.0, 416.0, 372.0, 350.0, 200.0 }) {
        // Adds the height to any failure message, as the checks below are the same for all five
        // tables.
        SCOPED_TRACE(height);
        auto table = makeTable(rows, ui::TableViewStyle::Plain, { 0, 0, 320, height });
        table->layoutIfNeeded();
        const auto frames = table->sectionIndexEntryFrames();
        ASSERT_EQ(frames.size(), 28u);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_GE(frames[i].minY(), 0) << i;
            EXPECT_LE(frames[i].maxY(), height) << i;
            EXPECT_GT(frames[i].height(), 4) << i;
            if (i + 1 < frames.size()) {
                // Slot heights are fractions, such as 460 / 28 = 16.43, so neighbours that touch
                // may differ by a rounding error. The small tolerance allows that but no real
                // overlap.
                EXPECT_LE(frames[i].maxY(), frames[i + 1].minY() + 1e-9) << i;
            }
        }
        // Twelve points where the slots allow; smaller only where they do not.
        if (height / 28 >= fullLine) {
            // Slots run from about 16.4 points at a height of 460 down to about 7.1 at 200. Entry
            // 1 is the letter "A"; entry 0 is the search entry and not a letter.
            EXPECT_EQ(frames[1].height(), fullLine);
        } else {
            EXPECT_LT(frames[1].height(), fullLine);
        }
        // The tables share one window, so each is taken out before the next one is added.
        table->removeFromSuperview();
    }
}

TEST_F(TableViewTest, TableHeaderViewComesFirstAndReloadDropsTheSelection)
{
    Rows rows({ 3 });
    auto table = makeTable(rows);
    table->setTableHeaderView(std::make_shared<ui::View>(Rect { 0, 0, 320, 50 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 0, 0 }).y(), 50);
    // The header view pushes the rows down and counts in the content: 50 + 132 = 182.
    EXPECT_EQ(table->contentSize().height, 50 + 3 * 44);
    table->selectRowAtIndexPath({ 0, 1 }, false, ui::TableViewScrollPosition::None);
    int made = rows.made;
    rows.titles[0][1] = "changed";
    table->reloadData();
    EXPECT_EQ(table->indexPathForSelectedRow(), std::nullopt);
    // The reload must fill the cells that exist instead of making new ones. One of them was
    // selected, so it also has to lose that state.
    EXPECT_EQ(rows.made, made);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 })->textLabel().text(), "changed");
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 1 })->isSelected());
}

// A header view with its own height for section 1, a footer title for
// section 0; neither for the rest.
class Decorated : public Rows {
public:
    // Mixes the ways a section can be decorated: a view for a header, a title for a footer, and
    // sections with neither.
    Decorated()
        : Rows({ 2, 2 })
    {
    }
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(TableView&, int section) override
    {
        if (section != 1)
            return nullptr;
        // Made 10 points high on purpose to differ from the 60 that the height method answers; the
        // table has to stretch the view to the height it was told.
        auto view = std::make_shared<ui::View>(Rect { 0, 0, 320, 10 });
        // Numbers the views in the order they are made, 101 and then 102, so a test can see from
        // the tag whether a view was asked for again.
        view->setTag(100 + ++headerViewsMade);
        return view;
    }
    double tableViewHeightForHeaderInSection(TableView&, int section) override
    {
        // Leaves the other section's height to the table. Having neither a title nor a view there,
        // it must come out as 0.
        return section == 1 ? 60 : TableView::kAutomaticHeight;
    }
    std::string tableViewTitleForFooterInSection(TableView&, int section) override
    {
        return section == 0 ? "共 2 项" : "";
    }
    int headerViewsMade = 0;
};

TEST_F(TableViewTest, HeaderAndFooterViewsOrTitlesTakeTheirPlaces)
{
    Decorated rows;
    auto table = makeTable(rows);
    // Section 0: no header, rows 0-88, titled footer 88-110 (22 plain).
    // Section 1: the delegate's header 110-170, rows 170-258, no footer.
    EXPECT_EQ(table->rectForHeaderInSection(0).height(), 0);
    EXPECT_EQ(table->rectForFooterInSection(0), (Rect { 0, 88, 320, 22 }));
    EXPECT_EQ(table->rectForHeaderInSection(1), (Rect { 0, 110, 320, 60 }));
    EXPECT_EQ(table->rectForRowAtIndexPath({ 1, 0 }).y(), 170);
    EXPECT_EQ(table->rectForFooterInSection(1).height(), 0);
    // The parts add up to 88 + 22 + 60 + 88 = 258, which fits into 460, so all of them are in
    // view.
    EXPECT_EQ(table->contentSize().height, 258);

    EXPECT_EQ(table->headerViewForSection(0), nullptr);
    ui::View* header = table->headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    // The first view made, so all the geometry questions above must not have asked for another.
    EXPECT_EQ(header->tag(), 101);
    EXPECT_EQ(header->frame(), (Rect { 0, 110, 320, 60 }));
    ui::View* footer = table->footerViewForSection(0);
    ASSERT_NE(footer, nullptr);
    EXPECT_EQ(footer->frame(), (Rect { 0, 88, 320, 22 }));
    EXPECT_EQ(ui::Driver::visibleTexts(*footer), (std::vector<std::string> { "共 2 项" }));
    EXPECT_EQ(table->footerViewForSection(1), nullptr);
}

TEST_F(TableViewTest, ReloadingASectionAsksOnlyForItsRowsAndViews)
{
    Decorated rows;
    auto table = makeTable(rows);
    // Kept as a plain pointer to compare identity: section 0 is not reloaded and must still use
    // this very cell afterwards.
    TableViewCell* kept = table->cellForRowAtIndexPath({ 0, 1 });
    int asked = rows.asked;
    rows.titles[1] = { "new 1.0", "new 1.1", "new 1.2" };
    table->reloadSections({ 1 }, ui::TableViewRowAnimation::Fade);
    // Three requests for the three new rows and none for section 0. The content grows to 302
    // points, so all three are in view and need a cell.
    EXPECT_EQ(rows.asked, asked + 3);
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 1 }), kept);
    EXPECT_EQ(table->numberOfRowsInSection(1), 3);
    EXPECT_EQ(ScreenDriver::visibleRowTexts(*table),
        (std::vector<std::string> { "row 0.0", "row 0.1", "new 1.0", "new 1.1", "new 1.2" }));
    // The section's header view was asked for again.
    ASSERT_NE(table->headerViewForSection(1), nullptr);
    EXPECT_EQ(table->headerViewForSection(1)->tag(), 102);
    EXPECT_EQ(table->contentSize().height, 258 + 44);
}

TEST_F(TableViewTest, EditingModeShowsControlsOnEditableRows)
{
    Rows rows({ 3 });
    rows.locked = 2;
    auto table = makeTable(rows);
    table->setEditing(true);
    EXPECT_TRUE(table->cellForRowAtIndexPath({ 0, 0 })->isEditing());
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 2 })->isEditing());
    // The content moves right to make room for the control; the locked row stays out of editing
    // altogether.
    EXPECT_EQ(table->cellForRowAtIndexPath({ 0, 0 })->contentView().frame().x(), TableViewCell::kEditingIndent);
    // The editing control brings up the delete button.
    ui::Driver::tap(*window, { 10, 22 });
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), (IndexPath { 0, 0 }));
    table->setEditing(false);
    // Leaving editing must also put away a delete button that is still open.
    EXPECT_EQ(table->indexPathShowingDeleteConfirmation(), std::nullopt);
    EXPECT_FALSE(table->cellForRowAtIndexPath({ 0, 0 })->isEditing());
}

TEST(TableViewCellTest, StylesLayOutTheirLabels)
{
    TableViewCell value1(ui::TableViewCellStyle::Value1, "v");
    value1.setFrame({ 0, 0, 320, 44 });
    value1.textLabel().setText("Name");
    value1.detailTextLabel()->setText("Detail");
    value1.setAccessoryType(ui::TableViewCellAccessoryType::DisclosureIndicator);
    value1.layoutSubviews();
    // The disclosure mark takes 30 points of the 320. The detail text ends 10 points before the
    // content does, at 280, and the name must stop before the detail begins.
    EXPECT_EQ(value1.contentView().frame().width(), 290);
    EXPECT_EQ(value1.detailTextLabel()->frame().maxX(), 280);
    EXPECT_LT(value1.textLabel().frame().maxX(), value1.detailTextLabel()->frame().minX());

    TableViewCell subtitle(ui::TableViewCellStyle::Subtitle, "s");
    subtitle.setFrame({ 0, 0, 320, 60 });
    subtitle.textLabel().setText("Title");
    subtitle.detailTextLabel()->setText("Subtitle");
    subtitle.layoutSubviews();
    // The two labels are stacked without a gap, the subtitle starting where the title ends.
    EXPECT_EQ(subtitle.detailTextLabel()->frame().y(), subtitle.textLabel().frame().maxY());

    // Default style: the text fills the content, left of an accessory view.
    TableViewCell withView(ui::TableViewCellStyle::Default, "d");
    withView.setFrame({ 0, 0, 320, 44 });
    auto mark = std::make_shared<ui::View>(Rect { 0, 0, 20, 20 });
    withView.setAccessoryView(mark);
    withView.textLabel().setText("Title");
    withView.layoutSubviews();
    // Sits 10 points from the right edge, 320 - 20 - 10 = 290, and is centred in height, (44 - 20)
    // / 2 = 12.
    EXPECT_EQ(mark->frame(), (Rect { 290, 12, 20, 20 }));
    EXPECT_EQ(mark->superview(), &withView);
    // The content ends where the accessory view begins and is one point lower than the cell. The
    // text keeps 10 points free on both sides, 290 - 20 = 270.
    EXPECT_EQ(withView.contentView().frame(), (Rect { 0, 0, 290, 43 }));
    EXPECT_EQ(withView.textLabel().frame(), (Rect { 10, 0, 270, 43 }));

    TableViewCell plain;
    // A default cell has no detail label, so callers must check the pointer before using it.
    EXPECT_EQ(plain.detailTextLabel(), nullptr);
    plain.setSelected(true);
    plain.textLabel().setText("x");
    EXPECT_TRUE(plain.textLabel().isHighlighted());
    // Has to clear the selection, or a reused cell would show its next row as selected.
    plain.prepareForReuse();
    EXPECT_FALSE(plain.isSelected());
}

} // namespace
