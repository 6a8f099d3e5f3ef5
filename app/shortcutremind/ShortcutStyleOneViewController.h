#pragma once
// The repeating reminder editor: a time of day, a repeat rule (workdays,
// every day or chosen weekdays), a title, a memo and recipients, opened new
// from a template or for a stored reminder from the list. Main thread only,
// apart from the save (see the base).

#include "app/shortcutremind/ShortcutEditorBase.h"
#include "platform/storage/XmlDocument.h"

#include <map>

class ShortcutStyleOneViewController : public ShortcutEditorBase {
public:
    static constexpr const char* kClassName = "ShortcutStyleOneViewController";
    static constexpr const char* kWorkdays = "工作日";
    static constexpr const char* kEveryDay = "每天";
    static constexpr const char* kCustom = "自定义";
    static constexpr const char* kTimeFormat = "HH:mm";
    static constexpr const char* kCellIdentifier = "ShortcutStyleOneCell";
    static constexpr std::size_t kTitleEditLimit = 10;
    // The most room a form row's detail label takes.
    static constexpr ui::Size kDetailLimit { 195, 480 };

    // One weekday button: its key, label, English name and calendar number.
    struct Weekday {
        const char* key;
        const char* label;
        const char* english;
        int number;
    };
    static const Weekday kWeekdays[7];

    static std::shared_ptr<ShortcutStyleOneViewController> initWithElement(const platform::XmlElement& element);
    static std::shared_ptr<ShortcutStyleOneViewController> initWithRemindType(
        const std::string& remindType, const std::string& title, const std::string& descText,
        const std::string& remindTime, const std::string& repeatCondition, const std::string& remindTO,
        const std::string& extrInf, const std::vector<std::string>& delIdArray,
        const std::vector<platform::Dictionary>& contactArray);

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    int tableViewNumberOfRowsInSection(ui::TableView& table, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField&, ui::TextRange range,
                                                                 const std::string&) override;

    void btnPressed(ui::Button& sender);
    void timeChange() override;
    void onDone(InputBgViewHandle& panel) override;

    // Weekday key to calendar number, and to English name.
    std::map<std::string, int> myDaysOfweek;
    std::map<std::string, std::string> tempDaysOfweek;
    std::map<std::string, int> myDaysOfweek_ifsure;
    std::map<std::string, std::string> tempDaysOfweek_ifsure;
    std::map<std::string, std::string> updMyDaysOfweek;
    std::optional<std::map<std::string, std::string>> extroInf;
    int counters[7] {};
    std::optional<double> temp_startDate;
    std::optional<std::string> tempRemindFrequence;
    std::string markSig { "0" };
    std::vector<std::string> frequenceArray { kWorkdays, kEveryDay, kCustom };
    int doneBtnIndex { 0 };

    std::shared_ptr<ui::TableView> frequencyMarkView;
    std::shared_ptr<ui::View> CustomView;
    std::vector<std::shared_ptr<ui::Button>> weekdayButtons;

    // The stored weekday text as key to English name; none when it is not
    // a JSON object. Values that are not texts are left out.
    static std::optional<std::map<std::string, std::string>> parseDays(const std::string& text);
    static const Weekday* weekdayForKey(const std::string& key);

protected:
    std::vector<int> calendarDaysOfWeek() const override;
    std::string requestRepeatCondition() const override;
    std::string requestWord(double start) const override;
    std::string rowExtraInfo() const override;
    bool extraFieldsChanged() const override { return updMyDaysOfweek != tempDaysOfweek; }
    bool pausedSaveDeletesServerCopy() const override { return true; }

private:
    void buildWeekdayView();
    void openTimePanel();
    void openRepeatPanel();
    std::shared_ptr<ui::TableViewCell> repeatCell(int row);
};

// Registers the editor with the template grid and the list of set reminders.
void registerShortcutStyleOneViewController();
