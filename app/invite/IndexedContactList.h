#pragma once
// The people list of the four contact-picking screens: rows filed under the
// capital initial of the name's pinyin ("A" ... "Z", then "#"), a search bar
// over the search section that filters by name, initial, pinyin or number on
// every keystroke, a 28-entry index down the right edge and check marks on
// the chosen rows. A screen derives from its own view-controller base and
// from this class, hands over its table and its rows, and varies three
// things: a fixed section ahead of the search section, the rule for "the
// same person" and the cell columns. Main thread only.

#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/Types.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace ui {
class Button;
class ImageView;
class Label;
class ScrollView;
class TableViewCell;
class View;
}

class IndexedContactList : public ui::TableViewDataSource, public ui::TableViewDelegate, public ui::TextFieldDelegate {
public:
    // A row: texts under "nameKey", "phoneNumber", "nameFirstLetterKey" and
    // whatever keys a screen adds.
    using RowRecord = platform::Dictionary;
    using Rows = std::vector<RowRecord>;
    using RowPtr = std::shared_ptr<const RowRecord>;

    static constexpr const char* kNameKey = "nameKey";
    static constexpr const char* kPhoneNumberKey = "phoneNumber";
    static constexpr const char* kFirstLetterKey = "nameFirstLetterKey";
    static constexpr const char* kOtherKey = "#";
    static constexpr int kIndexTitleCount = 28;

    static constexpr int kMarkTag = 108;
    static constexpr int kNameTag = 109;
    static constexpr int kNumberTag = 110;
    static constexpr int kCheckTag = 111;
    static constexpr double kHeaderHeight = 25;
    static constexpr const char* kCellIdentifier = "IndexedContactCell";

    IndexedContactList();
    ~IndexedContactList() override;
    IndexedContactList(const IndexedContactList&) = delete;
    IndexedContactList& operator=(const IndexedContactList&) = delete;

    // The capital initial used for a name: "#" for an empty name or one whose
    // first character has no conversion; otherwise that conversion converted
    // once more, its first character upper-cased (a digit or sign stays).
    static std::string getPinyinFirstLetter(std::string_view name);
    // The whole name in pinyin capitals ("张三" -> "ZHANGSAN").
    static std::string pinyinFromChiniseString(std::string_view text);
    // The section key of a row named `name`: "A" ... "Z" or "#".
    static std::string sectionKeyForName(std::string_view name);
    // The row of one person: name, section key and number.
    static RowRecord personRow(const std::string& name, const std::string& number);
    // The rows of stored records, the name and number read under the keys
    // given, in the records' order.
    static Rows personRows(const std::vector<platform::Dictionary>& records, const char* nameKey,
                           const char* numberKey);

    // Every row of the screen in its source's order. Setting it works out
    // each row's pinyin once, for the searches that follow; it does not
    // regroup.
    const Rows& nameArray() const { return *m_nameArray; }
    void setNameArray(Rows rows);

    // Rebuilds the sections from `rows` and reloads the table.
    void groupAndSort(const Rows& rows);
    // The rows of nameArray matching `text`, grouped; nameArray stays.
    void handleSearch(const std::string& text);
    // The search field's action on every change of its text.
    void searchFiltration();
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void cancelButtonAction();
    void clearButtonAction();
    // A scroll at or below the top ends the search editing.
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // The search bar, on the table over the search section's row at `y`.
    void addSearchViewOnTableView(double y);

    // The rows now shown, by section key, and the keys in display order.
    const std::map<std::string, std::vector<RowPtr>>& groupedRows() const { return m_grouped; }
    const std::vector<std::string>& sortedKeys() const { return m_sortedKeys; }
    const std::vector<std::string>& sectionIndexTitles() const { return m_sectionIndexTitles; }
    int index2() const { return m_index2; }
    int searchSection() const { return fixedSectionCount(); }
    // The record of a row of a key's section; null elsewhere.
    const RowRecord* rowAtIndexPath(const ui::IndexPath& path) const;

    // The rows the user has chosen.
    Rows selectArray;

    std::shared_ptr<ui::ImageView> searchView;
    std::shared_ptr<ui::TextField> searchField;
    std::shared_ptr<ui::Button> clearButton;
    std::shared_ptr<ui::Button> cancelButton;

    int numberOfSectionsInTableView(ui::TableView& table) override;
    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& path) override;
    std::string tableViewTitleForHeaderInSection(ui::TableView& table, int section) override;
    double tableViewHeightForHeaderInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView& table, int section) override;
    std::vector<std::string> sectionIndexTitlesForTableView(ui::TableView& table) override;
    int tableViewSectionForSectionIndexTitleAtIndex(ui::TableView& table, const std::string& title,
                                                    int index) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;

protected:
    // Where a screen's columns sit; without a check frame its rows are not
    // chosen.
    struct CellLayout {
        ui::Rect name;
        ui::Rect number;
        std::optional<ui::Rect> check;
    };

    // The table the list fills (the screen's).
    virtual ui::TableView* listTableView() = 0;
    virtual CellLayout cellLayout() const = 0;
    // Whether two records are the same person when choosing.
    virtual bool isSamePerson(const RowRecord& chosen, const RowRecord& row) const { return chosen == row; }
    // A section of the screen's own ahead of the search section (0 or 1).
    virtual int fixedSectionCount() const { return 0; }
    virtual int fixedSectionRowCount(ui::TableView&) { return 0; }
    virtual std::shared_ptr<ui::TableViewCell> fixedSectionCell(ui::TableView& table, const ui::IndexPath& path);
    virtual void didSelectFixedRow(ui::TableView&, const ui::IndexPath&) { }
    // Columns of a screen's own: made once per new cell, then hidden in the
    // search section or filled with the row.
    virtual void addCellColumns(ui::TableViewCell&) { }
    virtual void fillCellColumns(ui::TableViewCell&, const RowRecord&) { }
    virtual void hideCellColumns(ui::TableViewCell&) { }

    // Whether a record of selectArray counts as the same person as `row`.
    bool isChosen(const RowRecord& row) const;

    // The first stored contact row with that number, or null. Cells read it
    // on every fill, so it is kept until the rows are set again or the
    // screen forgets it after a change of its own.
    const platform::Dictionary* storedContact(const std::string& number);
    void forgetStoredContacts() { m_storedContacts.clear(); }

    // The remind-method button of the screens that show one per row, made
    // clear at (x, 0); `target` is the screen, `tapped` gets the button.
    static void addRemindButton(ui::TableViewCell& cell, int tag, double x, const void* target,
                                std::function<void(ui::Button*)> tapped);
    // The stored "notification_method" of the row's number; 0 when none.
    int storedRemindMethod(const RowRecord& row);
    // The picture of a method: 1 the assistant, anything else mail.
    static std::shared_ptr<ui::Image> remindMethodPicture(int method);
    // Shows a filled row's remind button with the picture of the row's
    // stored method (none but for 1 and 2); a row whose method is 1 joins
    // `chosen`.
    void fillRemindButton(ui::TableViewCell& cell, int tag, const RowRecord& row, Rows& chosen);
    static void hideRemindButton(ui::TableViewCell& cell, int tag);
    // The list's table at `frame`, with this list as its source and delegate.
    // While the keyboard is up the table ends at its top, so that the rows
    // and the index stay in sight; it gets its height back as the keyboard
    // goes.
    std::shared_ptr<ui::TableView> makeListTable(const ui::Rect& frame, const ui::Color& background);
    // A screen's table lets go of the list as the screen goes.
    static void detachListTable(const std::shared_ptr<ui::TableView>& table);
    // The record of the row whose cell holds `control`; null when none.
    const RowRecord* rowHolding(ui::View* control);

private:
    // A row with the texts its search and grouping read, taken out once;
    // the views point into the record.
    struct Entry {
        RowPtr record;
        std::string_view name;
        std::string_view number;
        std::string_view key;
        std::string initial; // upper-cased getPinyinFirstLetter of the name
        std::string pinyin;  // pinyinFromChiniseString of the name
    };

    void group(const std::vector<const Entry*>& rows);
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide();
    void fillCell(ui::TableViewCell& cell, const ui::IndexPath& path);
    // The key shown by a section, or null for the fixed and search sections.
    const std::string* keyOfSection(int section) const;

    // Shared with the grouped rows, which point into it.
    std::shared_ptr<const Rows> m_nameArray { std::make_shared<const Rows>() };
    std::vector<Entry> m_entries;
    std::map<std::string, std::vector<RowPtr>> m_grouped;
    std::vector<std::string> m_sortedKeys;
    std::vector<std::string> m_sectionIndexTitles;
    std::unordered_map<std::string, std::optional<platform::Dictionary>> m_storedContacts;
    // Header views by section key, made once.
    std::map<std::string, std::shared_ptr<ui::View>> m_headerViews;
    int m_index2 { 0 };
    // The table's height before the keyboard shortened it, and the frame it
    // was given then; none while the table has its own height.
    std::optional<double> m_heightBeforeKeyboard;
    ui::Rect m_frameUnderKeyboard;
};
