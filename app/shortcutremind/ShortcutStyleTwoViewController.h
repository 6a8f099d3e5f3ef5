#pragma once
// The one-time reminder editor: one full date and time, a title of at most
// ten characters, a memo and recipients, opened new from a template (whose
// "Style" gives the repeat text, never edited here) or for a stored meeting
// or birthday from the list. Main thread only, apart from the save (see the
// base).

#include "app/shortcutremind/ShortcutEditorBase.h"
#include "platform/storage/XmlDocument.h"

class ShortcutStyleTwoViewController : public ShortcutEditorBase {
public:
    static constexpr const char* kClassName = "ShortcutStyleTwoViewController";
    static constexpr const char* kShownFormat = "MM/dd/E,HH:mm";
    static constexpr const char* kDayFormat = "yyyy-MM-dd";
    static constexpr const char* kCellIdentifier = "SimpleTableIdentifier";
    static constexpr std::size_t kTitleLimit = 10;

    static std::shared_ptr<ShortcutStyleTwoViewController> initWithElement(const platform::XmlElement& element);
    // `remindTime` is "yyyy-MM-dd HH:mm"; an empty or unreadable one leaves
    // the date to the defaults of the first appearance.
    static std::shared_ptr<ShortcutStyleTwoViewController> initWithRemindType(
        const std::string& remindType, const std::string& title, const std::string& descText,
        const std::string& remindTime, const std::string& repeatCondition, const std::string& remindTO,
        const std::vector<std::string>& delIdArray, const std::vector<platform::Dictionary>& contactArray);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field, ui::TextRange range,
                                                                 const std::string& replacement) override;

    void timeChange() override;
    void onDone(InputBgViewHandle& panel) override;

    // "MM/dd/E,HH:mm" of a "yyyy-MM-dd HH:mm" text; empty when it does not read.
    static std::string shownDate(const std::string& remindDate);

    std::optional<double> tempStartDate;


protected:
    std::string requestWord(double start) const override;
    double recipientDeleteButtonX() const override { return 143; }
    ui::View* keyboardSpace() override { return view().get(); }
    double keyboardClearance() const override { return 10; }

private:
    void openDatePanel();
};

// Registers the editor with the template grid and the list of set reminders.
void registerShortcutStyleTwoViewController();
