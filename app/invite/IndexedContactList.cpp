/*
 * Turns contact records into a searchable table with lettered sections, tick marks and a side
 * index. setNameArray only prepares the entries; the list changes when groupAndSort,
 * searchFiltration or handleSearch passes entries on to group, which rebuilds m_grouped and
 * m_sortedKeys and reloads the table. The table callbacks read those two, with the sections in
 * this order: the fixed ones, one search section, then one per key. Ticked rows are kept apart in
 * selectArray, so they outlast a search or a regrouping.
 */
#include "app/invite/IndexedContactList.h"

#include "app/shell/SkinManager.h"
#include "app/invite/InviteDataHandle.h"
#include "app/shell/UserInfo.h"
#include "platform/storage/Bundle.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Pinyin.h"
#include "platform/text/Utf8.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Window.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The search bar's geometry: idle, editing, and the clear button's places.
const ui::Rect kFieldIdle { 4, 5, 281, 33 };
// The editing field ends at 4 + 221 = 225, which leaves 4 points before the cancel button at 229.
const ui::Rect kFieldEditing { 4, 5, 221, 33 };
const ui::Rect kClearIdle { 265, 0, 25, 31 };
const ui::Rect kClearEditing { 200, 0, 25, 31 };
// In the field's own coordinates, like the other two places: 256 + 25 = 281 puts the button flush
// with the idle field's right edge.
const ui::Rect kClearAfterCancel { 256, 0, 25, 31 };
const ui::Rect kCancelFrame { 229, 0, 63, 44 };
const ui::Rect kMarkFrame { 2, 11, 22, 22 };

// Exactly one ASCII capital passes. An empty key, a lower-case letter or an accented capital
// fails, and its rows end up under "#".
bool isCapital(const std::string& key)
{
    return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
}

// Cuts after a whole UTF-8 sequence, not after one byte, so a Chinese first character comes out
// with all its three bytes.
std::string firstCharacter(std::string_view text)
{
    return std::string(text.substr(0, platform::text::decodeUtf8(text, 0).size));
}

// The reference points into the row, or to a static string when the key is missing or holds no
// string, so a view made from it stays good as long as the row lives unchanged.
const std::string& textOf(const IndexedContactList::RowRecord& row, const char* key)
{
    static const std::string empty;
    const auto found = row.find(key);
    return found != row.end() && found->second.isString() ? found->second.string() : empty;
}

std::shared_ptr<ui::Image> picture(std::string_view name)
{
    return SkinManager::getImageWithName(name);
}

std::shared_ptr<ui::Label> makeColumnLabel(const ui::Rect& frame, int tag)
{
    auto label = std::make_shared<ui::Label>(frame);
    label->setTag(tag);
    label->setBackgroundColor(ui::Color::clear());
    label->setFont(ui::Font::system(15));
    return label;
}

} // namespace

// The index holds 28 titles, the search symbol, 26 letters and "#", whichever sections exist at
// the moment. The search symbol must stay first, because the index callback recognises it by
// position 0.
IndexedContactList::IndexedContactList()
{
    m_sectionIndexTitles.reserve(kIndexTitleCount);
    m_sectionIndexTitles.emplace_back(ui::TableView::kIndexSearch);
    for (const char* c = kLetters; *c; ++c)
        m_sectionIndexTitles.emplace_back(1, *c);
    m_sectionIndexTitles.emplace_back(kOtherKey);
}

// The controls are shared objects whose handlers capture this as a bare pointer, so they are cut
// off here in case something else still holds them.
IndexedContactList::~IndexedContactList()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    if (searchField)
        searchField->setDelegate(nullptr);
    if (clearButton)
        clearButton->removeTarget(this);
    if (cancelButton)
        cancelButton->removeTarget(this);
    if (searchField)
        searchField->removeTarget(this);
}

// Converts the first character, then the first character of that answer, and takes one capital
// from it. For 张三 the steps are 张, ZHANG, Z. An empty name or an empty conversion gives "#".
std::string IndexedContactList::getPinyinFirstLetter(std::string_view name)
{
    if (name.empty())
        return kOtherKey;
    const std::string converted = platform::text::pinyin(firstCharacter(name));
    if (converted.empty())
        return kOtherKey;
    // Converted character by character, so the second conversion's first
    // character is that of its first character's.
    return platform::text::asciiUppercase(firstCharacter(platform::text::pinyin(firstCharacter(converted))));
}

std::string IndexedContactList::pinyinFromChiniseString(std::string_view text)
{
    // The converter's answer is in capitals already.
    return platform::text::pinyin(text);
}

// Narrows the first letter to a section key: 张三 goes under Z, while a name starting with 9 has no
// capital initial and goes under "#".
std::string IndexedContactList::sectionKeyForName(std::string_view name)
{
    if (name.empty())
        return kOtherKey;
    const std::string initial = firstCharacter(getPinyinFirstLetter(name));
    return isCapital(initial) ? initial : std::string(kOtherKey);
}

IndexedContactList::RowRecord IndexedContactList::personRow(const std::string& name, const std::string& number)
{
    RowRecord row;
    setUserInfoText(row, kNameKey, name);
    setUserInfoText(row, kFirstLetterKey, sectionKeyForName(name));
    setUserInfoText(row, kPhoneNumberKey, number);
    return row;
}

// Gives one row for each record, in the same order; nothing is sorted, dropped or merged here.
IndexedContactList::Rows IndexedContactList::personRows(const std::vector<platform::Dictionary>& records,
                                                        const char* nameKey, const char* numberKey)
{
    Rows rows;
    rows.reserve(records.size());
    for (const platform::Dictionary& record : records)
        rows.push_back(personRow(userInfoText(record, nameKey), userInfoText(record, numberKey)));
    return rows;
}

// Does the costly conversion once per row, so that a search on each keystroke only compares
// strings. The table goes on showing the old rows until the next grouping, which is possible
// because m_grouped shares ownership of them.
void IndexedContactList::setNameArray(Rows rows)
{
    // The lookups cached by number belong to the old list; dropping them makes the next cells read
    // the contact table afresh.
    m_storedContacts.clear();
    m_nameArray = std::make_shared<const Rows>(std::move(rows));
    m_entries.clear();
    m_entries.reserve(m_nameArray->size());
    for (const RowRecord& row : *m_nameArray) {
        const std::string& name = textOf(row, kNameKey);
        // A first byte of 0x80 or more belongs to a longer UTF-8 sequence, and one byte of it
        // would be a broken character, so that case takes the longer way through
        // getPinyinFirstLetter.
        std::string pinyin = pinyinFromChiniseString(name);
        // The whole name's conversion starts with its first character's; an
        // ASCII character converts to itself, so then that is the initial.
        std::string initial = !pinyin.empty() && static_cast<unsigned char>(pinyin[0]) < 0x80
            ? pinyin.substr(0, 1)
            : getPinyinFirstLetter(name);
        // The row pointer shares ownership of the whole array while pointing at one row. No row is
        // copied, and the array lives as long as any entry or group still refers to it.
        m_entries.push_back({ RowPtr(m_nameArray, &row), name, textOf(row, kPhoneNumberKey), textOf(row, kFirstLetterKey),
                              std::move(initial), std::move(pinyin) });
    }
}

void IndexedContactList::groupAndSort(const Rows& rows)
{
    std::vector<const Entry*> pointers;
    pointers.reserve(rows.size());
    // The full list is grouped from the entries already made for it.
    std::vector<Entry> others;
    // Compares addresses, not contents: only the very array held in m_nameArray has entries to
    // reuse. An equal copy is handled like any other list.
    if (&rows == m_nameArray.get()) {
        for (const Entry& entry : m_entries)
            pointers.push_back(&entry);
    } else {
        others.reserve(rows.size());
        for (const RowRecord& row : rows) {
            // The caller's list may be gone while the table still shows its rows, so each row is
            // copied into an object that the groups can share.
            auto record = std::make_shared<const RowRecord>(row);
            // The view is taken before the pointer is moved. Moving the pointer leaves the record
            // where it is, so the view stays valid.
            const std::string_view key = textOf(*record, kFirstLetterKey);
            // Only the record and the key are filled in, since group reads nothing else. These
            // entries die with this call and are never searched.
            others.push_back({ std::move(record), {}, {}, key, {}, {} });
        }
        for (const Entry& entry : others)
            pointers.push_back(&entry);
    }
    group(pointers);
}

// Rows keep their incoming order within a section; only the sections are sorted. Afterwards each
// key of m_grouped is also in m_sortedKeys and the other way round, which is why the callbacks can
// count sections by one and look up rows with at() by the other.
void IndexedContactList::group(const std::vector<const Entry*>& rows)
{
    std::map<std::string, std::vector<RowPtr>> grouped;
    // Keys in the order first met. The map's own order would be by bytes, and walking the map
    // itself while taking nodes out of it would be fragile.
    std::vector<std::string> met;
    for (const Entry* row : rows) {
        auto [slot, added] = grouped.try_emplace(std::string(row->key));
        if (added)
            met.push_back(slot->first);
        slot->second.push_back(row->record);
    }
    // Keys outside A-Z join "#", behind the rows already there.
    for (const std::string& key : met) {
        if (isCapital(key) || key == kOtherKey)
            continue;
        // Taking the node out removes the odd key from the map, so it gets no section of its own.
        // With keys B, é, #, B, the section B has two rows and "#" has its own row followed by
        // that of é.
        auto moved = grouped.extract(key);
        auto& other = grouped[kOtherKey];
        other.insert(other.end(), moved.mapped().begin(), moved.mapped().end());
    }
    m_grouped = std::move(grouped);
    // Built by walking the letters, because the map would sort "#" before A, while the list shows
    // it last.
    m_sortedKeys.clear();
    for (const char* c = kLetters; *c; ++c) {
        const std::string key(1, *c);
        if (m_grouped.count(key))
            m_sortedKeys.push_back(key);
    }
    if (m_grouped.count(kOtherKey))
        m_sortedKeys.emplace_back(kOtherKey);
    if (ui::TableView* table = listTableView())
        table->reloadData();
}

// Searches the full list each time, not the last result, so deleting a character brings rows back.
// The name is matched exactly as typed; initial, pinyin and number are matched against the text in
// capitals, so "zh" becomes "ZH" and finds ZHANG.
void IndexedContactList::handleSearch(const std::string& text)
{
    const std::string upper = platform::text::asciiUppercase(text);
    std::vector<const Entry*> kept;
    for (const Entry& entry : m_entries) {
        if (entry.name.find(text) != std::string::npos || entry.initial.find(upper) != std::string::npos
            || entry.pinyin.find(upper) != std::string::npos || entry.number.find(upper) != std::string::npos)
            kept.push_back(&entry);
    }
    group(kept);
}

// Passing *m_nameArray itself lets groupAndSort reuse the entries already made. The clear button
// shows only while there is text to clear.
void IndexedContactList::searchFiltration()
{
    const std::string text = searchField ? searchField->text() : std::string();
    if (text.empty()) {
        groupAndSort(*m_nameArray);
        if (clearButton)
            clearButton->setHidden(true);
    } else {
        handleSearch(text);
        if (clearButton)
            clearButton->setHidden(false);
    }
}

// Builds the bar once; a second call, or one without a table, does nothing. The field and both
// buttons are made together here, so the other methods take an existing field as proof that the
// buttons exist too. The bar is a subview of the table and scrolls with it.
void IndexedContactList::addSearchViewOnTableView(double y)
{
    ui::TableView* table = listTableView();
    if (!table || searchView)
        return;
    const double width = ui::Screen::main().bounds().size.width;
    searchView = std::make_shared<ui::ImageView>(ui::Rect { 0, y, width, 44 });
    searchView->setImage(picture("Invitation_Contact_search_bg.png"));
    searchView->setUserInteractionEnabled(true);

    searchField = std::make_shared<ui::TextField>(kFieldIdle);
    searchField->setBackgroundColor(ui::Color::clear());
    searchField->setBorderStyle(ui::TextBorderStyle::None);
    if (auto background = picture("Invitation_Contact_search1.png"))
        searchField->setBackground(background->stretchable(30, 0));
    searchField->setContentVerticalAlignment(ui::ContentVerticalAlignment::Center);
    searchField->setReturnKeyType(ui::ReturnKeyType::Search);
    searchField->setDelegate(this);
    searchField->addTarget(this, ui::EditingChanged, [this](ui::Control&, ui::ControlEvent) { searchFiltration(); });

    auto left = std::make_shared<ui::View>(ui::Rect { 0, 0, 25, 31 });
    auto icon = std::make_shared<ui::ImageView>(ui::Rect { 7, 6, 18, 18 });
    icon->setImage(picture("Invitation_Contact_search_icon.png"));
    left->addSubview(icon);
    searchField->setLeftView(left);
    searchField->setLeftViewMode(ui::TextFieldViewMode::Always);

    clearButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, kClearIdle);
    clearButton->setBackgroundColor(ui::Color::clear());
    clearButton->setHidden(true);
    auto cross = std::make_shared<ui::ImageView>(ui::Rect { 0, 6, 18, 18 });
    cross->setImage(picture("Invitation_Contact_search_delete.png"));
    // Lets a tap on the cross reach the button beneath it.
    cross->setUserInteractionEnabled(false);
    clearButton->addSubview(cross);
    clearButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { clearButtonAction(); });
    searchField->addSubview(clearButton);
    searchView->addSubview(searchField);

    cancelButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, kCancelFrame);
    cancelButton->setBackgroundColor(ui::Color::clear());
    cancelButton->setHidden(true);
    cancelButton->setTitle(platform::Bundle::localizedString("CVCancel"));
    cancelButton->setTitleColor(ui::Color::darkText());
    cancelButton->titleLabel().setFont(ui::Font::system(14));
    cancelButton->setBackgroundImage(picture("Invitation_Contact_Edit.png"), ui::Normal);
    cancelButton->setBackgroundImage(picture("Invitation_Contact_Edit_press.png"), ui::Selected);
    cancelButton->addTarget(this, ui::TouchUpInside, [this](ui::Control&, ui::ControlEvent) { cancelButtonAction(); });
    searchView->addSubview(cancelButton);

    table->addSubview(searchView);
}

// Narrows the field to make room for the cancel button, and moves the clear button inward with it.
void IndexedContactList::textFieldDidBeginEditing(ui::TextField& field)
{
    if (&field != searchField.get())
        return;
    field.setFrame(kFieldEditing);
    if (auto background = picture("Invitation_Contact_search1.png"))
        field.setBackground(background->stretchable(30, 0));
    clearButton->removeFromSuperview();
    clearButton->setFrame(kClearEditing);
    field.addSubview(clearButton);
    cancelButton->setHidden(false);
}

// Ends editing and restores the idle layout, but leaves the text and the filtered list as they
// are; only clearButtonAction empties them. Scrolling calls this over and over, so it must do no
// harm when nothing is being edited.
void IndexedContactList::cancelButtonAction()
{
    if (!searchField)
        return;
    searchField->setFrame(kFieldIdle);
    if (auto background = picture("Invitation_Contact_search1.png"))
        searchField->setBackground(background->stretchable(30, 0));
    if (searchField->isFirstResponder())
        searchField->resignFirstResponder();
    clearButton->removeFromSuperview();
    clearButton->setFrame(kClearAfterCancel);
    searchField->addSubview(clearButton);
    cancelButton->setHidden(true);
}

void IndexedContactList::clearButtonAction()
{
    if (!searchField)
        return;
    searchField->setText({});
    // Filters explicitly instead of counting on the field to report a text set by code.
    searchFiltration();
}

void IndexedContactList::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // A negative offset means the list is pulled down past its top, and there the editing layout
    // stays.
    if (scrollView.contentOffset().y >= 0)
        cancelButtonAction();
}

// Null for the fixed sections, the search section and anything past the last key. With one fixed
// section, section 1 is the search section and section 2 gives index 2 - 1 - 1 = 0, the first key.
// The pointer holds until the next grouping.
const std::string* IndexedContactList::keyOfSection(int section) const
{
    const int index = section - fixedSectionCount() - 1;
    return index >= 0 && index < static_cast<int>(m_sortedKeys.size()) ? &m_sortedKeys[index] : nullptr;
}

// The row belongs to m_grouped, so the pointer must not be kept across a regrouping; copy the
// record to hold on to it.
const IndexedContactList::RowRecord* IndexedContactList::rowAtIndexPath(const ui::IndexPath& path) const
{
    const std::string* key = keyOfSection(path.section);
    if (!key)
        return nullptr;
    const auto& rows = m_grouped.at(*key);
    return path.row >= 0 && path.row < static_cast<int>(rows.size()) ? rows[path.row].get() : nullptr;
}

// Asks the contact table once per number. A number that is not found is remembered too, as an
// empty slot, so scrolling does not repeat the query. Changes to a stored contact show only after
// setNameArray clears the cache.
const platform::Dictionary* IndexedContactList::storedContact(const std::string& number)
{
    auto [slot, added] = m_storedContacts.try_emplace(number);
    if (added) {
        auto rows = InviteDataHandle::selectContactsPhone_number(number);
        if (!rows.empty())
            slot->second = std::move(rows.front());
    }
    return slot->second ? &*slot->second : nullptr;
}

bool IndexedContactList::isChosen(const RowRecord& row) const
{
    return std::any_of(selectArray.begin(), selectArray.end(),
                       [&](const RowRecord& chosen) { return isSamePerson(chosen, row); });
}

int IndexedContactList::numberOfSectionsInTableView(ui::TableView&)
{
    return static_cast<int>(m_grouped.size()) + 1 + fixedSectionCount();
}

int IndexedContactList::tableViewNumberOfRowsInSection(ui::TableView& table, int section)
{
    if (section < fixedSectionCount())
        return fixedSectionRowCount(table);
    // This row has no record behind it, so fillCell hides its columns and leaves it blank.
    if (section == searchSection())
        return 1;
    const std::string* key = keyOfSection(section);
    return key ? static_cast<int>(m_grouped.at(*key).size()) : 0;
}

std::shared_ptr<ui::TableViewCell> IndexedContactList::fixedSectionCell(ui::TableView& table, const ui::IndexPath&)
{
    auto cell = table.dequeueReusableCellWithIdentifier("IndexedContactFixedCell");
    return cell ? cell : std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, "IndexedContactFixedCell");
}

std::shared_ptr<ui::TableViewCell> IndexedContactList::tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                                      const ui::IndexPath& path)
{
    if (path.section < fixedSectionCount())
        return fixedSectionCell(table, path);
    auto cell = table.dequeueReusableCellWithIdentifier(kCellIdentifier);
    // The columns are made once for each cell and then reused, with fillCell setting their
    // contents every time. The check image exists only if the layout gives it a place.
    if (!cell) {
        cell = std::make_shared<ui::TableViewCell>(ui::TableViewCellStyle::Default, kCellIdentifier);
        cell->setSelectionStyle(ui::TableViewCellSelectionStyle::None);
        const CellLayout layout = cellLayout();
        auto mark = std::make_shared<ui::ImageView>(kMarkFrame);
        mark->setTag(kMarkTag);
        cell->contentView().addSubview(mark);
        cell->contentView().addSubview(makeColumnLabel(layout.name, kNameTag));
        cell->contentView().addSubview(makeColumnLabel(layout.number, kNumberTag));
        addCellColumns(*cell);
        if (layout.check) {
            auto check = std::make_shared<ui::ImageView>(*layout.check);
            check->setTag(kCheckTag);
            cell->contentView().addSubview(check);
        }
    }
    fillCell(*cell, path);
    return cell;
}

void IndexedContactList::fillCell(ui::TableViewCell& cell, const ui::IndexPath& path)
{
    ui::View& content = cell.contentView();
    const RowRecord* row = rowAtIndexPath(path);
    // Also shows the columns again when a cell last used for a row without a record is reused.
    for (int tag : { kMarkTag, kNameTag, kNumberTag, kCheckTag }) {
        if (ui::View* view = content.viewWithTag(tag))
            view->setHidden(!row);
    }
    if (!row) {
        hideCellColumns(cell);
        return;
    }
    const std::string& number = textOf(*row, kPhoneNumberKey);
    if (auto* mark = dynamic_cast<ui::ImageView*>(content.viewWithTag(kMarkTag))) {
        const platform::Dictionary* stored = storedContact(number);
        const std::string flag = stored ? textOf(*stored, "is_assistant") : std::string();
        // The picture appears for a stored flag that reads as 0. With "1", with no flag or with no
        // stored contact, the image is set to null, which also wipes what a reused cell showed
        // before.
        const bool user = !flag.empty() && std::atoi(flag.c_str()) == 0;
        mark->setImage(user ? picture("assistant_icon_little.png") : nullptr);
    }
    if (auto* name = dynamic_cast<ui::Label*>(content.viewWithTag(kNameTag)))
        name->setText(textOf(*row, kNameKey));
    if (auto* label = dynamic_cast<ui::Label*>(content.viewWithTag(kNumberTag)))
        label->setText(number);
    if (auto* check = dynamic_cast<ui::ImageView*>(content.viewWithTag(kCheckTag)))
        check->setImage(picture(isChosen(*row) ? "Contact_select.png" : "Contact_select_no.png"));
    fillCellColumns(cell, *row);
}

std::string IndexedContactList::tableViewTitleForHeaderInSection(ui::TableView&, int section)
{
    const std::string* key = keyOfSection(section);
    return key ? *key : std::string();
}

double IndexedContactList::tableViewHeightForHeaderInSection(ui::TableView&, int section)
{
    return keyOfSection(section) ? kHeaderHeight : 0;
}

std::shared_ptr<ui::View> IndexedContactList::tableViewViewForHeaderInSection(ui::TableView&, int section)
{
    const std::string* key = keyOfSection(section);
    if (!key)
        return nullptr;
    // One header per key is kept and handed out again after each regrouping; a key never has two
    // sections at once, so a view is never needed in two places.
    if (auto made = m_headerViews.find(*key); made != m_headerViews.end())
        return made->second;
    const ui::Rect frame { 0, 0, ui::Screen::main().bounds().size.width, kHeaderHeight };
    auto header = std::make_shared<ui::View>(frame);
    header->setBackgroundColor(ui::Color::white());
    auto background = std::make_shared<ui::ImageView>(frame);
    background->setImage(picture("Invitation_Contact_listtitle_bg.png"));
    header->addSubview(background);
    auto title = std::make_shared<ui::Label>(frame);
    title->setText("  " + *key);
    title->setTextColor(ui::Color::white());
    title->setFont(ui::Font::boldSystem(17));
    title->setBackgroundColor(ui::Color::clear());
    header->addSubview(title);
    m_headerViews.emplace(*key, header);
    return header;
}

std::vector<std::string> IndexedContactList::sectionIndexTitlesForTableView(ui::TableView&)
{
    return m_sectionIndexTitles;
}

// With no fixed sections and the keys A, C and #, a tap on C gives 1 + 1 + 0 = 2. A letter without
// a section, such as B, returns the previous answer again, and position 0 leads to the search
// section.
int IndexedContactList::tableViewSectionForSectionIndexTitleAtIndex(ui::TableView&, const std::string& title,
                                                                    int index)
{
    for (std::size_t i = 0; i < m_sortedKeys.size(); ++i) {
        if (m_sortedKeys[i] == title)
            m_index2 = static_cast<int>(i) + 1 + fixedSectionCount();
    }
    if (index == 0)
        m_index2 = fixedSectionCount();
    return m_index2;
}

void IndexedContactList::tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path)
{
    if (path.section < fixedSectionCount()) {
        didSelectFixedRow(table, path);
        return;
    }
    const RowRecord* row = rowAtIndexPath(path);
    // Without a check column in the layout, rows cannot be ticked and a tap changes nothing.
    if (!row || !cellLayout().check)
        return;
    const RowRecord record = *row;
    const auto same = [&](const RowRecord& chosen) { return isSamePerson(chosen, record); };
    const bool wasChosen = std::any_of(selectArray.begin(), selectArray.end(), same);
    // Unticking removes each record of the same person, not just the first, so that isChosen is
    // false afterwards.
    if (wasChosen)
        selectArray.erase(std::remove_if(selectArray.begin(), selectArray.end(), same), selectArray.end());
    else
        selectArray.push_back(record);
    // Only a cell now on screen needs its picture changed; others get theirs from isChosen when
    // they are next filled.
    if (ui::TableViewCell* cell = table.cellForRowAtIndexPath(path)) {
        if (auto* check = dynamic_cast<ui::ImageView*>(cell->contentView().viewWithTag(kCheckTag)))
            check->setImage(picture(wasChosen ? "Contact_select_no.png" : "Contact_select.png"));
    }
}

void IndexedContactList::addRemindButton(ui::TableViewCell& cell, int tag, double x, const void* target,
                                         std::function<void(ui::Button*)> tapped)
{
    auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, ui::Rect { x, 0, 44, 44 });
    button->setTag(tag);
    button->setBackgroundColor(ui::Color::clear());
    // The handler is stored in the button itself, so capturing the shared pointer would make the
    // button own itself and never be freed.
    ui::Button* raw = button.get();
    button->addTarget(target, ui::TouchUpInside,
                      [raw, tapped = std::move(tapped)](ui::Control&, ui::ControlEvent) { tapped(raw); });
    cell.contentView().addSubview(button);
}

// Gives 0 for a number without a stored contact, and also for a stored text that does not start
// with a number.
int IndexedContactList::storedRemindMethod(const RowRecord& row)
{
    const platform::Dictionary* stored = storedContact(userInfoText(row, kPhoneNumberKey));
    return stored ? std::atoi(userInfoText(*stored, "notification_method").c_str()) : 0;
}

std::shared_ptr<ui::Image> IndexedContactList::remindMethodPicture(int method)
{
    return SkinManager::getImageWithName(method == 1 ? "assistant_icon.png" : "Email.png");
}

void IndexedContactList::fillRemindButton(ui::TableViewCell& cell, int tag, const RowRecord& row, Rows& chosen)
{
    auto* button = dynamic_cast<ui::Button*>(cell.contentView().viewWithTag(tag));
    if (!button)
        return;
    button->setHidden(false);
    const int method = storedRemindMethod(row);
    // remindMethodPicture answers Email.png for anything but 1, so other values are sorted out
    // here and leave the button without a picture.
    button->setBackgroundImage(method == 1 || method == 2 ? remindMethodPicture(method) : nullptr, ui::Normal);
    if (method == 1)
        chosen.push_back(row);
}

void IndexedContactList::hideRemindButton(ui::TableViewCell& cell, int tag)
{
    if (ui::View* button = cell.contentView().viewWithTag(tag))
        button->setHidden(true);
}

// The table gets this object as data source and delegate, and the keyboard notices start here as
// well; detachListTable undoes the first two.
std::shared_ptr<ui::TableView> IndexedContactList::makeListTable(const ui::Rect& frame, const ui::Color& background)
{
    auto table = std::make_shared<ui::TableView>(frame);
    table->setBackgroundColor(background);
    table->setDataSource(this);
    table->setDelegate(this);
    ui::Keyboard::observeWillShowAndHide(
        this, [this](const platform::Notification& n) { keyboardWillShow(n); },
        [this](const platform::Notification&) { keyboardWillHide(); });
    return table;
}

// Shortens the table to end at the keyboard's top edge, both measured in the superview's
// coordinates. A table at 64 with height 416 and a keyboard top at 264 gets height 200. A keyboard
// top above the table gives 0, not a negative height.
void IndexedContactList::keyboardWillShow(const platform::Notification& notification)
{
    ui::TableView* table = listTableView();
    // A screen out of sight (another one pushed over it) keeps its table.
    if (!table || !table->window() || !table->superview())
        return;
    const double keyboardTop
        = ui::Keyboard::frameIn(ui::Keyboard::endFrameOf(notification.userInfo, ui::Keyboard::shownFrame()),
                                *table->superview())
              .minY();
    ui::Rect frame = table->frame();
    // Moving to another input shows the keyboard again: measure from the
    // table's own height.
    const double fullHeight = m_heightBeforeKeyboard && frame == m_frameUnderKeyboard ? *m_heightBeforeKeyboard
                                                                                      : frame.height();
    const double height = std::clamp(keyboardTop - frame.minY(), 0.0, fullHeight);
    // The keyboard covers none of the table, so an earlier shortening is undone instead.
    if (height >= fullHeight) {
        keyboardWillHide();
        return;
    }
    frame.size.height = height;
    table->setFrame(frame);
    m_heightBeforeKeyboard = fullHeight;
    m_frameUnderKeyboard = frame;
}

void IndexedContactList::keyboardWillHide()
{
    ui::TableView* table = listTableView();
    // The remembered height is cleared before the checks, so that an early return cannot leave it
    // behind for a later keyboard.
    const std::optional<double> height = std::exchange(m_heightBeforeKeyboard, std::nullopt);
    // A table laid out anew meanwhile keeps the frame it was given.
    if (!table || !height || table->frame() != m_frameUnderKeyboard)
        return;
    ui::Rect frame = table->frame();
    frame.size.height = *height;
    table->setFrame(frame);
}

// For a table that may outlive its use here: it stops calling back into this object.
void IndexedContactList::detachListTable(const std::shared_ptr<ui::TableView>& table)
{
    if (!table)
        return;
    table->setDataSource(nullptr);
    table->setDelegate(nullptr);
}

// Climbs from a control inside a cell to the cell itself, then asks the table for its present
// position, which stays right after rows have moved. Null if the control is in no cell or the cell
// has no row now.
const IndexedContactList::RowRecord* IndexedContactList::rowHolding(ui::View* control)
{
    ui::TableView* table = listTableView();
    if (!control || !table)
        return nullptr;
    ui::View* view = control->superview();
    while (view && !dynamic_cast<ui::TableViewCell*>(view))
        view = view->superview();
    const auto path = view ? table->indexPathForCell(static_cast<ui::TableViewCell*>(view)) : std::nullopt;
    return path ? rowAtIndexPath(*path) : nullptr;
}
