/*
 * Exercises the indexed contact list through a bare screen that adds only a table, a cell layout
 * and, if asked, one fixed row. Rows carry their section key; groupAndSort turns them into
 * sections, which the table shows behind the search section. Typing in the search field regroups
 * the matching rows while nameArray keeps the full list, so clearing the text can bring everything
 * back. Section numbers in the tests therefore start with the fixed section, if there is one, then
 * the search section, then the keys in display order.
 */
#include "app/invite/IndexedContactList.h"

#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/ViewController.h"
#include "tests/app/invite/InviteScreenFixture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Rows = IndexedContactList::Rows;

// A screen that is nothing but the list, optionally with one fixed row
// ahead of the search section.
class ListScreen : public ui::ViewController, public IndexedContactList {
public:
    // The number serves both as the count of fixed sections and as the rows in each, so 0 and 1
    // are the values that fit: none, or one section of one row.
    explicit ListScreen(int fixedSections = 0)
        : m_fixed(fixedSections)
    {
    }
    // The table is shared and may outlive the screen, while it was given plain pointers to it;
    // they are cleared so that it cannot call into a destroyed object. It is null if the view was
    // never loaded.
    ~ListScreen() override
    {
        if (table) {
            table->setDataSource(nullptr);
            table->setDelegate(nullptr);
        }
    }

    void viewDidLoad() override
    {
        table = std::make_shared<ui::TableView>(ui::Rect { 0, 0, 320, 460 });
        table->setDataSource(this);
        table->setDelegate(this);
        view()->addSubview(table);
        // With a fixed row ahead, the search view has to start one row height further down to lie
        // over its own section.
        addSearchViewOnTableView(m_fixed ? ui::TableView::kDefaultRowHeight : 0);
    }

    std::shared_ptr<ui::TableView> table;

protected:
    // Null until viewDidLoad has run, so the list must not need its table before that.
    ui::TableView* listTableView() override { return table.get(); }
    // The columns do not overlap in the 320 wide table: the first ends at 24 + 70 = 94, where the
    // second begins, and that one ends at 204, ahead of the third at 260.
    CellLayout cellLayout() const override { return { { 24, 8, 70, 28 }, { 94, 8, 110, 28 }, ui::Rect { 260, 0, 30, 44 } }; }
    int fixedSectionCount() const override { return m_fixed; }
    int fixedSectionRowCount(ui::TableView&) override { return m_fixed; }

private:
    int m_fixed { 0 };
};

// Stores the section key in the row itself. Grouping goes by this stored key, so a test can
// overwrite it to place a row elsewhere.
Rows people(const std::vector<std::pair<std::string, std::string>>& namesAndNumbers)
{
    Rows rows;
    for (const auto& [name, number] : namesAndNumbers)
        rows.push_back({ { IndexedContactList::kNameKey, name },
                         { IndexedContactList::kPhoneNumberKey, number },
                         { IndexedContactList::kFirstLetterKey, IndexedContactList::sectionKeyForName(name) } });
    return rows;
}

class IndexedContactListTest : public invitetest::InviteScreenTest {
protected:
    // Shows the screen first, because the table exists only once the view is loaded. setNameArray
    // then keeps the full list that searches start from, and groupAndSort builds the sections on
    // display.
    std::shared_ptr<ListScreen> show(const Rows& rows, int fixedSections = 0)
    {
        auto screen = std::make_shared<ListScreen>(fixedSections);
        ui::ScreenDriver::show(*window, screen);
        screen->setNameArray(rows);
        screen->groupAndSort(screen->nameArray());
        return screen;
    }

    // The names shown, by section key in display order.
    static std::vector<std::pair<std::string, std::vector<std::string>>> sections(const IndexedContactList& list)
    {
        // Follows sortedKeys, as groupedRows alone says nothing about display order; at() throws
        // if a sorted key has no rows entry.
        std::vector<std::pair<std::string, std::vector<std::string>>> out;
        for (const std::string& key : list.sortedKeys()) {
            std::vector<std::string> names;
            for (const auto& row : list.groupedRows().at(key))
                names.push_back(row->at(IndexedContactList::kNameKey).string());
            out.emplace_back(key, names);
        }
        return out;
    }

    static std::vector<std::string> shownNames(const IndexedContactList& list)
    {
        std::vector<std::string> names;
        for (const auto& [key, section] : sections(list))
            names.insert(names.end(), section.begin(), section.end());
        return names;
    }
};

// Needs no window or screen, since the three functions are static, hence TEST without the fixture.
TEST(IndexedContactListNames, PinyinInitialsAndSectionKeys)
{
    struct Case {
        const char* name;
        const char* initial;
        const char* pinyin;
        const char* key;
    };
    // The initial and the section key differ for anything but a letter: "7-Eleven" has the initial
    // "7" but goes under "#". An empty name has an empty pinyin, yet "#" for both others. Latin
    // text is only put in upper case, its space kept.
    const Case cases[] = {
        { "", "#", "", "#" },
        { "张三", "Z", "ZHANGSAN", "Z" },
        { "zoe", "Z", "ZOE", "Z" },
        { "Ann Lee", "A", "ANN LEE", "A" },
        { "7-Eleven", "7", "7-ELEVEN", "#" },
        { "李四", "L", "LISI", "L" },
        { "+86", "+", "+86", "#" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexedContactList::getPinyinFirstLetter(c.name), c.initial);
        EXPECT_EQ(IndexedContactList::pinyinFromChiniseString(c.name), c.pinyin);
        EXPECT_EQ(IndexedContactList::sectionKeyForName(c.name), c.key);
    }
}

TEST_F(IndexedContactListTest, SectionsKeepSourceOrderAndOtherComesLast)
{
    auto screen = show(people({ { "张三", "13800138000" }, { "7-Eleven", "4008207111" }, { "zoe", "13900139000" },
                                { "", "01088886666" }, { "Ann Lee", "13700137000" } }));
    using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // Within a section the rows keep the order they were given in: the empty name stays behind
    // "7-Eleven", where sorting by name would put it first.
    EXPECT_EQ(sections(*screen), (Sections { { "A", { "Ann Lee" } },
                                              { "Z", { "张三", "zoe" } },
                                              { "#", { "7-Eleven", "" } } }));
    ui::TableView& table = *screen->table;
    // The search section plus "A", "Z" and "#". Section 0 has the single search row, and section 2
    // is "Z" with its two rows.
    EXPECT_EQ(table.numberOfSections(), 4);
    EXPECT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_EQ(table.numberOfRowsInSection(2), 2);
    EXPECT_EQ(screen->tableViewTitleForHeaderInSection(table, 3), "#");
    // The search section takes no header space; the key sections take 25 each.
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 0), 0);
    EXPECT_EQ(screen->tableViewHeightForHeaderInSection(table, 1), 25);
    // The search entry, 26 letters and "#" make 28, whether or not a letter has rows.
    EXPECT_EQ(table.sectionIndexTitles().size(), 28u);
    EXPECT_EQ(table.sectionIndexTitles().front(), ui::TableView::kIndexSearch);
    EXPECT_EQ(table.sectionIndexTitles().back(), "#");

    // The header of a section shows its key behind two spaces.
    ui::View* header = table.headerViewForSection(1);
    ASSERT_NE(header, nullptr);
    auto labels = ui::Driver::findAll<ui::Label>(*header);
    ASSERT_EQ(labels.size(), 1u);
    EXPECT_EQ(labels[0]->text(), "  A");
}

TEST_F(IndexedContactListTest, KeysOutsideTheAlphabetJoinOtherBehindItsRows)
{
    auto screen = show({});
    Rows rows = people({ { "a1", "1" }, { "b1", "2" }, { "c1", "3" } });
    // All three names begin with a letter, so only the overwritten keys can send them to "#".
    rows[0][IndexedContactList::kFirstLetterKey] = "?";
    rows[1][IndexedContactList::kFirstLetterKey] = "#";
    rows[2][IndexedContactList::kFirstLetterKey] = "é";
    screen->groupAndSort(rows);
    using Sections = std::vector<std::pair<std::string, std::vector<std::string>>>;
    // "b1", whose key really is "#", comes first although it is second in the source. The rows
    // with unknown keys follow in source order, "a1" before "c1".
    EXPECT_EQ(sections(*screen), (Sections { { "#", { "b1", "a1", "c1" } } }));
}

TEST_F(IndexedContactListTest, NoRowsLeavesOnlyTheSearchSectionAndTheWholeIndex)
{
    auto screen = show({});
    ui::TableView& table = *screen->table;
    EXPECT_EQ(table.numberOfSections(), 1);
    EXPECT_EQ(table.sectionIndexTitles().size(), 28u);
    // Entry 0 is the search entry and "A" is 1, so "Q" is 17. Without a section to go to, the
    // index stays at the search section, 0.
    ui::ScreenDriver::tapSectionIndex(table, 17); // "Q"
    EXPECT_EQ(screen->index2(), 0);
}

TEST_F(IndexedContactListTest, AnIndexLetterWithoutSectionKeepsTheSectionReachedLast)
{
    // A fixed section ahead moves every section number up by one, while the index entries stay the
    // same.
    for (int fixed : { 0, 1 }) {
        SCOPED_TRACE(fixed);
        auto screen = show(people({ { "Ann", "1" }, { "张三", "2" }, { "7-Eleven", "3" } }), fixed);
        ui::TableView& table = *screen->table;
        // The order of the touches matters, because a letter without rows answers with the section
        // reached before it. Without a fixed section: "Z" gives 2, "Q" stays at 2, "#" gives 3,
        // "A" gives 1, "B" stays at 1, and the search entry gives 0.
        const struct {
            int index;
            int section;
        } touches[] = {
            { 26, 2 + fixed }, // "Z"
            { 17, 2 + fixed }, // "Q": no section, stays
            { 27, 3 + fixed }, // "#"
            { 1, 1 + fixed },  // "A"
            { 2, 1 + fixed },  // "B": stays
            { 0, fixed },      // the search entry
        };
        for (const auto& touch : touches) {
            ui::ScreenDriver::tapSectionIndex(table, touch.index);
            EXPECT_EQ(screen->index2(), touch.section) << table.sectionIndexTitles()[touch.index];
        }
        EXPECT_EQ(table.numberOfSections(), 4 + fixed);
        EXPECT_EQ(screen->searchSection(), fixed);
    }
}

TEST_F(IndexedContactListTest, SearchMatchesNameInitialPinyinOrNumber)
{
    auto screen = show(people({ { "张三", "13800138000" }, { "Zhou Li", "13912345678" }, { "李四", "01013800000" },
                                { "Ann", "15000150000" } }));
    struct Case {
        const char* text;
        std::vector<std::string> found;
    };
    // A match may lie anywhere in the text: "138" is found in the middle of 01013800000, and "l"
    // in "Zhou Li". Case is ignored, and "zh" reaches 张三 through the pinyin ZHANGSAN.
    const Case cases[] = {
        { "zhang", { "张三" } },
        { "ZHANG", { "张三" } },
        { "张", { "张三" } },
        { "138", { "李四", "张三" } }, // by section: L before Z
        { "zh", { "张三", "Zhou Li" } },
        { "Zh", { "张三", "Zhou Li" } },
        { "l", { "李四", "Zhou Li" } },
        { "xyz", {} },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each text is matched against the full list, not the rows left by the one before: 李四 is
        // found by "138" right after "张" had shown 张三 alone.
        type(*screen, c.text);
        EXPECT_EQ(shownNames(*screen), c.found);
        // Visible as long as there is text, even when nothing is found.
        EXPECT_FALSE(screen->clearButton->isHidden());
    }
    EXPECT_EQ(screen->nameArray().size(), 4u);
}

TEST_F(IndexedContactListTest, CancelKeepsTheFilterClearRestoresTheFullList)
{
    auto screen = show(people({ { "张三", "13800138000" }, { "Zhou Li", "13912345678" }, { "李四", "01012345678" } }));
    type(*screen, "zhang");
    ui::TextField& field = *screen->searchField;
    EXPECT_TRUE(field.isFirstResponder());
    // While editing, the field is 60 narrower than its resting width of 281, which makes room for
    // the cancel button.
    EXPECT_EQ(field.frame(), (ui::Rect { 4, 5, 221, 33 }));
    EXPECT_FALSE(screen->cancelButton->isHidden());

    // Cancel ends only the editing; the text and the filtered rows stay.
    ASSERT_TRUE(ui::Driver::tapView(*screen->cancelButton));
    EXPECT_FALSE(field.isFirstResponder());
    EXPECT_EQ(field.text(), "zhang");
    EXPECT_EQ(shownNames(*screen), (std::vector<std::string> { "张三" }));
    EXPECT_EQ(field.frame(), (ui::Rect { 4, 5, 281, 33 }));
    EXPECT_TRUE(screen->cancelButton->isHidden());
    // The clear button sits at the right end of the widened field: 256 + 25 = 281.
    EXPECT_EQ(screen->clearButton->frame(), (ui::Rect { 256, 0, 25, 31 }));

    ASSERT_TRUE(ui::Driver::tapView(*screen->clearButton));
    EXPECT_EQ(field.text(), "");
    // The full list again, by section: L before Z, and 张三 before "Zhou Li" as in the source.
    EXPECT_EQ(shownNames(*screen), (std::vector<std::string> { "李四", "张三", "Zhou Li" }));
    EXPECT_TRUE(screen->clearButton->isHidden());

    // Deleting the text by hand shows the full list as well.
    type(*screen, "li");
    // "li" leaves two of the three rows, so the count of 3 after the last character is gone shows
    // that an empty text lifts the filter.
    while (!field.text().empty())
        field.deleteBackward();
    EXPECT_EQ(shownNames(*screen).size(), 3u);
}

TEST_F(IndexedContactListTest, ScrollingEndsTheEditingWithoutClearing)
{
    std::vector<std::pair<std::string, std::string>> many;
    for (int i = 0; i < 30; ++i)
        many.emplace_back("Zhao" + std::to_string(i), "1380000" + std::to_string(1000 + i));
    auto screen = show(people(many));
    type(*screen, "zhao1");
    ASSERT_TRUE(screen->searchField->isFirstResponder());
    const std::size_t filtered = shownNames(*screen).size();
    // "Zhao1" itself and "Zhao10" to "Zhao19" make 11.
    EXPECT_EQ(filtered, 11u);

    // Scrolling acts like cancel: the keyboard focus goes, while the text and the filter stay.
    ui::ScreenDriver::scrollTable(*screen->table, 20);
    EXPECT_FALSE(screen->searchField->isFirstResponder());
    EXPECT_EQ(screen->searchField->text(), "zhao1");
    EXPECT_EQ(shownNames(*screen).size(), filtered);
}

TEST_F(IndexedContactListTest, ChoosingTogglesTheCheckWithoutReloading)
{
    auto screen = show(people({ { "张三", "13800138000" }, { "zoe", "13900139000" } }));
    ui::TableView& table = *screen->table;
    // Section 1 is "Z", behind the search section, and zoe is second there after 张三.
    const ui::IndexPath zoe { 1, 1 };
    ui::TableViewCell* cell = table.cellForRowAtIndexPath(zoe);
    ASSERT_NE(cell, nullptr);
    auto* check = dynamic_cast<ui::ImageView*>(cell->contentView().viewWithTag(IndexedContactList::kCheckTag));
    ASSERT_NE(check, nullptr);
    // Kept for comparison, because the tap is expected to change the image in this same view.
    const auto unchecked = check->image();
    ASSERT_TRUE(unchecked);

    ui::ScreenDriver::selectRow(table, zoe);
    ASSERT_EQ(screen->selectArray.size(), 1u);
    EXPECT_EQ(screen->selectArray[0].at(IndexedContactList::kNameKey).string(), "zoe");
    // The same cell object before and after the tap shows that the row was updated in place, not
    // reloaded.
    EXPECT_EQ(table.cellForRowAtIndexPath(zoe), cell);
    EXPECT_NE(check->image(), unchecked);

    // The same row found again by a search is the same record: unchecked.
    type(*screen, "zoe");
    // The filter leaves zoe alone in the section, so the path is now row 0. The tap must still
    // recognise the chosen record and take it out, not add it a second time.
    ui::ScreenDriver::selectRow(table, { 1, 0 });
    EXPECT_TRUE(screen->selectArray.empty());

    // The search section's row chooses nothing and shows no columns.
    ui::ScreenDriver::selectRow(table, { 0, 0 });
    EXPECT_TRUE(screen->selectArray.empty());
    ui::TableViewCell* searchCell = table.cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(searchCell, nullptr);
    // The three column views exist in the search cell as well, but hidden, so the lookups by tag
    // find them here too.
    for (int tag : { IndexedContactList::kNameTag, IndexedContactList::kNumberTag, IndexedContactList::kCheckTag })
        EXPECT_TRUE(searchCell->contentView().viewWithTag(tag)->isHidden()) << tag;
}

} // namespace
