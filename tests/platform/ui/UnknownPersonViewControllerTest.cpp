// The card of an unsaved person: what it shows, and how each way of keeping
// the record writes the device's address book and tells the delegate.

#include "platform/device/AddressBook.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/BarButtonItem.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/PopupPanel.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/UnknownPersonViewController.h"
#include "tests/platform/ui/UiTest.h"

#include <string>
#include <vector>

namespace {

using platform::AddressBook;
using platform::AddressBookAuthorization;
using platform::AddressBookPerson;
using platform::AddressBookRecord;
using ui::UnknownPersonViewController;

// Keeps the records the card reports, so a test can check both how often it was told and which
// person it got. An empty list is how the tests prove that nothing was reported as saved.
class RecordingCardDelegate : public ui::UnknownPersonViewControllerDelegate {
public:
    void unknownPersonViewControllerDidResolveToPerson(UnknownPersonViewController&, AddressBookRecord person) override
    {
        // The record comes in by value, so it can be moved into the list.
        resolved.push_back(std::move(person));
    }
    std::vector<AddressBookRecord> resolved;
};

std::vector<std::string> valuesOf(const platform::AddressBookMultiValue& values)
{
    std::vector<std::string> out;
    for (const auto& entry : values)
        out.push_back(entry.label.value_or("<none>") + "=" + entry.value);
    return out;
}

// Starts each test with an authorized address book and a sample person that is only in memory. A
// test prepares the book first, then calls show(), selects rows, and reads the result back through
// stored() and the delegate.
class UnknownPersonCardTest : public test::UiTest {
protected:
    void SetUp() override
    {
        UiTest::SetUp();
        // The address book's state belongs to the process, so it is reset here and again in
        // TearDown to keep one test's people out of the next. Access is granted after the reset so
        // that the reset can't undo it.
        AddressBook::resetProcessState();
        AddressBook::setAuthorizationStatus(AddressBookAuthorization::Authorized);
        record.firstName = "王小明";
        record.department = "研发部";
        // The labels are free text rather than the platform's own label constants, which shows
        // that they are displayed and saved as given.
        record.phones = { { std::string("工作电话"), "13800138000" }, { std::string("私人电话"), "13900139000" } };
        record.emails = { { std::string("邮箱"), "wang@example.com" } };
    }

    void TearDown() override
    {
        // The fixture lets go of both controllers before the base class releases the window they
        // were shown in.
        navigation.reset();
        card.reset();
        AddressBook::resetProcessState();
        ui::PopupPanel::reset();
        UiTest::TearDown();
    }

    // The card as a creator shows it: in a navigation controller with its
    // own left button.
    void show(bool allowsAdding = true)
    {
        // The person, the delegate and the options are all set before the card goes into the
        // window, so its first display already uses them.
        card = UnknownPersonViewController::init();
        card->setDisplayedPerson(record);
        card->setUnknownPersonViewDelegate(&delegate);
        card->setAllowsActions(false);
        card->setAllowsAddingToAddressBook(allowsAdding);
        card->setMessage("添加联系人");
        // The handler only counts presses. It doesn't leave the card, so a count of 0 shows that
        // saving did not trigger the creator's button.
        card->navigationItem().setLeftBarButtonItem(
            std::make_shared<ui::BarButtonItem>("返回", ui::BarButtonItemStyle::Plain, [this](ui::BarButtonItem&) { ++backs; }));
        navigation = ui::NavigationController::initWithRootViewController(card);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
    }

    // Reads one section as text, one string for each row: "title|detail" when the cell has a
    // detail label, otherwise the title alone. The first phone gives "工作电话|13800138000", while an
    // action row has no bar.
    std::vector<std::string> rowTexts(int section)
    {
        std::vector<std::string> texts;
        ui::TableView& table = *card->tableView();
        for (int row = 0; row < table.numberOfRowsInSection(section); ++row) {
            // The lookup below can return null, so each row is scrolled to first, without
            // animation, to have its cell in place.
            table.scrollToRowAtIndexPath({ section, row }, ui::TableViewScrollPosition::None, false);
            ui::TableViewCell* cell = table.cellForRowAtIndexPath({ section, row });
            if (!cell) {
                ADD_FAILURE() << "no cell " << section << "/" << row;
                // A missing cell is reported and skipped, so the remaining rows are still read.
                continue;
            }
            std::string text = cell->textLabel().text();
            if (ui::Label* detail = cell->detailTextLabel())
                text += "|" + detail->text();
            texts.push_back(text);
        }
        return texts;
    }

    // Puts a person in the device's book before the card is used. It must return void because the
    // ASSERT macros return from the function they stand in; a failure here ends the helper but not
    // the calling test.
    static void store(const AddressBookPerson& person)
    {
        auto book = AddressBook::createForDevice();
        ASSERT_TRUE(book);
        book->addRecord(person);
        ASSERT_TRUE(book->save());
    }

    // Opens another book on every call, so the tests compare what was saved and not what some
    // earlier book object holds.
    static std::vector<AddressBookRecord> stored() { return AddressBook::createForDevice()->copyAllPeople(); }

    AddressBookPerson record;
    // Declared before the card, which is given its address: members are destroyed in reverse
    // order, so the delegate goes last.
    RecordingCardDelegate delegate;
    int backs { 0 };
    std::shared_ptr<UnknownPersonViewController> card;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(UnknownPersonCardTest, ShowsTheRecordWithItsOwnLabelsAndTheTwoActions)
{
    show();
    // Phones come before emails, each in the record's own order.
    EXPECT_EQ(rowTexts(UnknownPersonViewController::Entries),
        (std::vector<std::string> { "工作电话|13800138000", "私人电话|13900139000", "邮箱|wang@example.com" }));
    EXPECT_EQ(rowTexts(UnknownPersonViewController::Actions),
        (std::vector<std::string> { UnknownPersonViewController::kCreateTitle, UnknownPersonViewController::kAddToExistingTitle }));
    ui::View* header = card->tableView()->headerViewForSection(UnknownPersonViewController::Entries);
    ASSERT_NE(header, nullptr);
    std::vector<std::string> headerTexts;
    // Only the labels among the header's children count, so other views in it don't disturb the
    // comparison of name and message.
    for (const auto& child : header->subviews())
        if (auto* label = dynamic_cast<ui::Label*>(child.get()))
            headerTexts.push_back(label->text());
    EXPECT_EQ(headerTexts, (std::vector<std::string> { "王小明", "添加联系人" }));
    EXPECT_EQ(card->navigationItem().leftBarButtonItem()->title(), "返回");
}

TEST_F(UnknownPersonCardTest, WithoutAddingAllowedThereAreNoActions)
{
    show(false);
    // The whole actions section is missing, not just its rows.
    EXPECT_EQ(card->tableView()->numberOfSections(), 1);
    // With actions disallowed too, selecting the first phone must neither write a record nor call
    // the delegate.
    ui::ScreenDriver::selectRow(*card->tableView(), { 0, 0 });
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(delegate.resolved.empty());
}

TEST_F(UnknownPersonCardTest, CreatingAContactWritesTheBookAndNamesTheSavedPerson)
{
    show();
    ui::ScreenDriver::selectRow(*card->tableView(), { UnknownPersonViewController::Actions, 0 });
    const auto people = stored();
    ASSERT_EQ(people.size(), 1u);
    EXPECT_EQ(people[0]->firstName, "王小明");
    EXPECT_EQ(people[0]->department, "研发部");
    EXPECT_EQ(valuesOf(people[0]->phones), (std::vector<std::string> { "工作电话=13800138000", "私人电话=13900139000" }));
    EXPECT_EQ(valuesOf(people[0]->emails), (std::vector<std::string> { "邮箱=wang@example.com" }));
    ASSERT_EQ(delegate.resolved.size(), 1u);
    ASSERT_TRUE(delegate.resolved[0]);
    // Equal record ids show that the delegate receives the person as stored, not the unsaved one
    // on display.
    EXPECT_EQ(delegate.resolved[0]->recordId, people[0]->recordId);
    EXPECT_EQ(backs, 0);
}

// The existing person shares one number with the card but under another label, and has a different
// name and department. The merge must keep all of that and add just the second phone and the
// email.
TEST_F(UnknownPersonCardTest, AddingToAPersonFillsOnlyWhatThatPersonLacks)
{
    AddressBookPerson other;
    other.firstName = "张三";
    // A second person in the book makes the choice matter: the merge has to reach the selected
    // one.
    store(other);
    AddressBookPerson existing;
    existing.firstName = "小明";
    existing.department = "市场部";
    existing.phones = { { std::string(platform::AddressBookLabel::kMobile), "13800138000" } };
    store(existing);
    show();

    ui::ScreenDriver::selectRow(*card->tableView(), { UnknownPersonViewController::Actions, 1 });
    ui::ScreenDriver::settle();
    auto* picker = navigation->topViewController();
    ASSERT_NE(picker, card.get());
    // The picker's list is expected to be its first subview. The empty check avoids indexing into
    // a view without children.
    auto* list = picker->view()->subviews().empty() ? nullptr : dynamic_cast<ui::TableView*>(picker->view()->subviews()[0].get());
    ASSERT_NE(list, nullptr);
    const auto choices = card->existingPeople();
    ASSERT_EQ(choices.size(), 2u);
    // The order of the choices isn't assumed. If 张三 comes first, 小明 is row 1.
    int row = choices[0]->firstName == "小明" ? 0 : 1;
    ui::ScreenDriver::selectRow(*list, { 0, row });
    ui::ScreenDriver::settle();

    const auto people = stored();
    ASSERT_EQ(people.size(), 2u);
    // 小明 was stored second, so the merged record is expected last; merging adds no third person.
    const auto merged = people.back();
    EXPECT_EQ(merged->firstName, "小明");
    EXPECT_EQ(merged->department, "市场部");
    // 13800138000 is already there as "mobile", so it is not added again as 工作电话. Only 13900139000
    // is new.
    EXPECT_EQ(valuesOf(merged->phones), (std::vector<std::string> { "mobile=13800138000", "私人电话=13900139000" }));
    EXPECT_EQ(valuesOf(merged->emails), (std::vector<std::string> { "邮箱=wang@example.com" }));
    ASSERT_EQ(delegate.resolved.size(), 1u);
    EXPECT_EQ(delegate.resolved[0]->recordId, merged->recordId);
    EXPECT_EQ(navigation->topViewController(), card.get());
}

TEST_F(UnknownPersonCardTest, ARefusedWriteIsNoSuccess)
{
    // Replaces the access granted in SetUp, and does so before the card is shown.
    AddressBook::setAuthorizationStatus(AddressBookAuthorization::Denied);
    show();
    ui::ScreenDriver::selectRow(*card->tableView(), { UnknownPersonViewController::Actions, 0 });
    EXPECT_TRUE(stored().empty());
    EXPECT_TRUE(delegate.resolved.empty());
    // Stops the test when there is no alert, since the next line dereferences it.
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->title(), UnknownPersonViewController::kSaveFailedText);
}

} // namespace
