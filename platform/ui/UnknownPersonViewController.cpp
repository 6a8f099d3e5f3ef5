/*
 * Shows a person record as a grouped table, with the name and message in a header, a row per phone
 * and e-mail, and optional action rows below. Creating a contact adds the record as it stands;
 * adding to an existing person pushes a picker, which pops itself and hands the chosen record id
 * back to the card for merging. Both paths open the address book afresh, change it and end in
 * saveAndResolve, which tells the delegate. The table's contents are worked out from m_person and
 * m_allowsAdding on each query, so changing those needs no other bookkeeping here.
 */
#include "platform/ui/UnknownPersonViewController.h"

#include "platform/ui/AlertView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"

#include <algorithm>

namespace ui {

namespace {

constexpr double kHeaderHeight = 70;
constexpr const char* kEntryCell = "UnknownPersonEntry";
constexpr const char* kActionCell = "UnknownPersonAction";
constexpr const char* kPersonCell = "UnknownPersonPick";

std::string textOf(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

bool hasText(const std::optional<std::string>& text)
{
    return text && !text->empty();
}

// Appends the entries of `from` whose value `to` lacks, in order.
void mergeEntries(platform::AddressBookMultiValue& to, const platform::AddressBookMultiValue& from)
{
    // Values are compared exactly and labels are ignored, so a known number under another label is
    // not added. The check sees entries appended earlier in the loop: merging 2, 3, 3 into 1, 2
    // gives 1, 2, 3.
    for (const auto& entry : from) {
        const bool known = std::any_of(to.begin(), to.end(), [&](const auto& have) { return have.value == entry.value; });
        if (!known && !entry.value.empty())
            to.push_back(entry);
    }
}

// The people of the book, one row each; a tap adds the card's record to
// that person. Lives only on the card's navigation stack.
class PersonPickerViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    explicit PersonPickerViewController(std::weak_ptr<UnknownPersonViewController> card)
        : m_card(std::move(card))
    {
    }

    void loadView() override
    {
        setTitle(UnknownPersonViewController::kPickTitle);
        auto root = std::make_shared<View>(Screen::main().applicationFrame());
        root->setBackgroundColor(Color::white());
        setView(root);
        // The list is a snapshot taken when the view loads; if the card is gone it stays empty and
        // the table has no rows.
        if (auto card = m_card.lock())
            m_people = card->existingPeople();
        m_table = std::make_shared<TableView>(Rect(0, 0, root->frame().width(), root->frame().height()));
        m_table->setDataSource(this);
        m_table->setDelegate(this);
        root->addSubview(m_table);
    }

    int tableViewNumberOfRowsInSection(TableView&, int) override { return int(m_people.size()); }

    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView& table, const IndexPath& path) override
    {
        auto cell = table.dequeueReusableCellWithIdentifier(kPersonCell);
        if (!cell)
            cell = std::make_shared<TableViewCell>(TableViewCellStyle::Default, kPersonCell);
        const std::string name = UnknownPersonViewController::displayName(*m_people.at(std::size_t(path.row)));
        // A person without any name still gets a readable row.
        cell->textLabel().setText(name.empty() ? UnknownPersonViewController::kNoNameText : name);
        return cell;
    }

    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override
    {
        auto card = m_card.lock();
        if (!card || path.row < 0 || std::size_t(path.row) >= m_people.size())
            return;
        // The id is copied and the card held strongly before the pop, because popping may release
        // this picker; nothing after it may touch a member. Popping first also means the picker
        // has left the stack by the time the delegate or an alert responds.
        const std::int32_t id = m_people[std::size_t(path.row)]->recordId;
        if (NavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(false);
        card->addToExistingPerson(id);
    }

private:
    std::weak_ptr<UnknownPersonViewController> m_card;
    std::vector<platform::AddressBookRecord> m_people;
    std::shared_ptr<TableView> m_table;
};

} // namespace

std::shared_ptr<UnknownPersonViewController> UnknownPersonViewController::init()
{
    return std::make_shared<UnknownPersonViewController>();
}

std::string UnknownPersonViewController::displayName(const platform::AddressBookPerson& person)
{
    // The parts are joined without a separator, the middle name between the other two: last "X"
    // and first "Y" give "XY". A record with none of them gives an empty string, which callers
    // replace with kNoNameText.
    return textOf(person.lastName) + textOf(person.middleName) + textOf(person.firstName);
}

std::vector<UnknownPersonViewController::Entry> UnknownPersonViewController::entries() const
{
    std::vector<Entry> out;
    // The order here is the row order: with two phones and one e-mail, row 2 is the e-mail. An
    // entry without a label gets an empty one.
    for (const auto* values : { &m_person.phones, &m_person.emails })
        for (const auto& entry : *values)
            out.push_back({ entry.label ? platform::AddressBook::localizedLabel(*entry.label) : std::string(), entry.value });
    return out;
}

std::vector<std::string> UnknownPersonViewController::actionTitles() const
{
    if (!m_allowsAdding)
        return {};
    // tableViewDidSelectRowAtIndexPath relies on this order: row 0 creates a contact, the other
    // row opens the picker. An empty list removes the whole section.
    return { kCreateTitle, kAddToExistingTitle };
}

void UnknownPersonViewController::loadView()
{
    auto root = std::make_shared<View>(Screen::main().applicationFrame());
    root->setBackgroundColor(Color::fromRGB255(228, 231, 236));
    setView(root);
    m_table = std::make_shared<TableView>(Rect(0, 0, root->frame().width(), root->frame().height()),
        TableViewStyle::Grouped);
    m_table->setBackgroundColor(Color::clear());
    m_table->setDataSource(this);
    m_table->setDelegate(this);
    root->addSubview(m_table);
}

int UnknownPersonViewController::numberOfSectionsInTableView(TableView&)
{
    return actionTitles().empty() ? 1 : 2;
}

int UnknownPersonViewController::tableViewNumberOfRowsInSection(TableView&, int section)
{
    return section == Entries ? int(entries().size()) : int(actionTitles().size());
}

std::shared_ptr<TableViewCell> UnknownPersonViewController::tableViewCellForRowAtIndexPath(
    TableView& table, const IndexPath& path)
{
    const bool entry = path.section == Entries;
    // The two kinds of row are built with different cell styles, so each has its own reuse
    // identifier; with a shared one, an action row could receive a recycled Value2 cell.
    const char* identifier = entry ? kEntryCell : kActionCell;
    auto cell = table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell)
        cell = std::make_shared<TableViewCell>(entry ? TableViewCellStyle::Value2 : TableViewCellStyle::Default,
            identifier);
    if (entry) {
        // entries() returns a temporary, so it is kept in a local for as long as the reference
        // into it is used.
        const auto all = entries();
        const Entry& shown = all.at(std::size_t(path.row));
        cell->textLabel().setText(shown.label);
        if (Label* detail = cell->detailTextLabel())
            detail->setText(shown.value);
        cell->setSelectionStyle(TableViewCellSelectionStyle::None);
    } else {
        cell->textLabel().setText(actionTitles().at(std::size_t(path.row)));
        cell->textLabel().setTextAlignment(TextAlignment::Center);
        cell->textLabel().setTextColor(Color::fromRGB255(50, 79, 133));
    }
    return cell;
}

double UnknownPersonViewController::tableViewHeightForHeaderInSection(TableView&, int section)
{
    // The actions section has no header view, just this gap of 10 above it.
    return section == Entries ? kHeaderHeight : 10;
}

std::shared_ptr<View> UnknownPersonViewController::tableViewViewForHeaderInSection(TableView& table, int section)
{
    if (section != Entries)
        return nullptr;
    const double width = table.frame().width();
    auto header = std::make_shared<View>(Rect(0, 0, width, kHeaderHeight));
    header->setBackgroundColor(Color::clear());
    const std::string name = displayName(m_person);
    // The name spans 10 to 38 and the message 40 to 62, which fits the header height of 70; a
    // change to either label has to keep to that. At a table width of 320 both are 280 wide, with
    // 20 free on each side.
    auto nameLabel = std::make_shared<Label>(Rect(20, 10, width - 40, 28));
    nameLabel->setText(name.empty() ? kNoNameText : name);
    nameLabel->setFont(Font::boldSystem(20));
    nameLabel->setBackgroundColor(Color::clear());
    header->addSubview(nameLabel);
    auto messageLabel = std::make_shared<Label>(Rect(20, 40, width - 40, 22));
    messageLabel->setText(m_message);
    messageLabel->setFont(Font::system(15));
    messageLabel->setTextColor(Color::fromWhite(0.4));
    messageLabel->setBackgroundColor(Color::clear());
    header->addSubview(messageLabel);
    return header;
}

void UnknownPersonViewController::tableViewDidSelectRowAtIndexPath(TableView& table, const IndexPath& path)
{
    table.deselectRowAtIndexPath(path, false);
    // Rows of phones and e-mails do nothing when tapped.
    if (path.section != Actions || !m_allowsAdding)
        return;
    if (path.row == 0) {
        createNewContact();
        return;
    }
    if (NavigationController* navigation = navigationController()) {
        // shared_from_this needs the card to be owned by a shared_ptr, as init() makes it. Without
        // a navigation controller the tap has no effect.
        auto self = std::static_pointer_cast<UnknownPersonViewController>(shared_from_this());
        navigation->pushViewController(std::make_shared<PersonPickerViewController>(self), true);
    }
}

void UnknownPersonViewController::createNewContact()
{
    auto book = platform::AddressBook::create();
    // When the book cannot be opened the user sees an alert and the delegate is not called, so the
    // card can be tried again.
    if (!book) {
        AlertView::initWithTitle(kSaveFailedText, std::string(), nullptr, "好")->show();
        return;
    }
    book->addRecord(m_person);
    saveAndResolve(*book);
}

std::vector<platform::AddressBookRecord> UnknownPersonViewController::existingPeople() const
{
    auto book = platform::AddressBook::create();
    // A book that cannot be opened looks the same as one without people.
    return book ? book->copyPeopleOfDefaultSourceByFirstName() : std::vector<platform::AddressBookRecord> {};
}

void UnknownPersonViewController::addToExistingPerson(std::int32_t recordId)
{
    auto book = platform::AddressBook::create();
    platform::AddressBookRecord existing = book ? book->personWithRecordId(recordId) : nullptr;
    // Covers both a book that cannot be opened and a person deleted since the picker read its
    // list.
    if (!existing) {
        AlertView::initWithTitle(kSaveFailedText, std::string(), nullptr, "好")->show();
        return;
    }
    // A copy is edited, so the record read from the book stays untouched until the replacement
    // below.
    platform::AddressBookPerson merged = *existing;
    mergeEntries(merged.phones, m_person.phones);
    mergeEntries(merged.emails, m_person.emails);
    // The person keeps what it has; the card only fills what is missing.
    for (auto property : { platform::AddressBookProperty::FirstName, platform::AddressBookProperty::LastName,
             platform::AddressBookProperty::Organization, platform::AddressBookProperty::Department,
             platform::AddressBookProperty::JobTitle }) {
        // An empty string counts as missing, like an absent value. If the person has an
        // organization and the card another, the person's stays; if the person's job title is
        // empty, the card's is taken.
        if (!hasText(merged.value(property)) && hasText(m_person.value(property)))
            merged.value(property) = m_person.value(property);
    }
    // The date copied from the old record would not describe the merged one.
    merged.modificationDate.reset();
    // Replaced in one transaction, so a failed write leaves the person as it was.
    book->removeRecord(recordId);
    book->addRecord(merged);
    saveAndResolve(*book);
}

void UnknownPersonViewController::saveAndResolve(platform::AddressBook& book)
{
    if (!book.save()) {
        AlertView::initWithTitle(kSaveFailedText, std::string(), nullptr, "好")->show();
        return;
    }
    // Record ids only grow, so the newest record is the one just written.
    const auto people = book.copyAllPeople();
    platform::AddressBookRecord saved = people.empty() ? nullptr : people.back();
    // The delegate may drop the card in this call, so it comes last and no member is used
    // afterwards. The delegate is held as a plain pointer and has to outlive the card or be
    // cleared first.
    if (m_delegate)
        m_delegate->unknownPersonViewControllerDidResolveToPerson(*this, std::move(saved));
}

} // namespace ui
