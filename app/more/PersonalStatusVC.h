#pragma once
// The editor of the own work state: its kind, first and last day and a
// remark, on copies of the shared profile record's fields. Kind and days are
// chosen on wheels in a CustomActionSheet. Nothing is sent while the screen
// shows; when it goes, and only after the user moved a wheel or edited the
// remark, the values are checked, sent, written into the record and the
// delegate is told. Main thread only.

#include "app/more/PersonalProfileModel.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/PickerView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ImageView;
class ScrollView;
}
class CustomActionSheet;

class ChangeStatusDelegate {
public:
    virtual ~ChangeStatusDelegate() = default;
    // Called once, after the update has been sent.
    virtual void changeStatus(const std::shared_ptr<PersonalProfileModel>& profile) = 0;
};

class PersonalStatusVC : public RootViewController,
                         public ui::TableViewDataSource,
                         public ui::TableViewDelegate,
                         public ui::PickerViewDataSource,
                         public ui::PickerViewDelegate,
                         public ui::TextViewDelegate {
public:
    static constexpr const char* kClassName = "PersonalStatusVC";
    static constexpr const char* kNormalState = "正常上班";
    static constexpr const char* kDateOrderToast = "开始日期不早于结束日前";
    static constexpr int kFirstYear = 2010;
    static constexpr int kLastYear = 2029;
    static constexpr double kSheetHeight = 288;
    static constexpr double kPickerRowHeight = 50;
    static constexpr std::size_t kRemarkLimit = 300; // UTF-16 units
    static constexpr std::size_t kDescLimit = 511; // bytes

    PersonalStatusVC();
    ~PersonalStatusVC() override;

    // 1 to 6 for the six state texts, 0 for any other text.
    static int stateCode(const std::optional<std::string>& text);
    static int daysInMonth(int year, int month);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // An empty record until the opener hands over its own.
    std::shared_ptr<PersonalProfileModel> profileModel { std::make_shared<PersonalProfileModel>() };
    ChangeStatusDelegate* delegate { nullptr };

    std::optional<std::string> strVaction;
    std::optional<std::string> strStartDate;
    std::optional<std::string> strEndDate;

    int code() const { return m_code; }
    bool isChanged() const { return m_changed; }
    int openPickerRow() const { return m_openRow; }
    int pickerYear() const { return m_year; }
    int pickerMonth() const { return m_month; }
    int pickerDay() const { return m_day; }
    const std::vector<std::string>& stateList() const { return m_states; }
    const std::vector<std::string>& yearList() const { return m_years; }
    const std::vector<std::string>& monthList() const { return m_months; }
    const std::vector<std::string>& dayList() const { return m_days; }

    ui::TableView* statusTable() const { return m_table.get(); }
    ui::TextView* remarkView() const { return m_remark.get(); }
    ui::ScrollView* scrollView() const { return m_scroll.get(); }
    // The picker of the sheet shown last, or null.
    ui::PickerView* picker() const { return m_picker.get(); }
    CustomActionSheet* sheet() const { return m_sheet.get(); }

    // Table.
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 3; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 44; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // Wheels.
    int numberOfComponentsInPickerView(ui::PickerView&) override;
    int pickerViewNumberOfRowsInComponent(ui::PickerView&, int component) override;
    std::string pickerViewTitleForRowForComponent(ui::PickerView&, int row, int component) override;
    double pickerViewRowHeightForComponent(ui::PickerView&, int) override { return kPickerRowHeight; }
    void pickerViewDidSelectRowInComponent(ui::PickerView&, int row, int component) override;

    // Remark.
    void textViewDidChange(ui::TextView&) override;

private:
    bool isStatePicker() const { return m_openRow == 0; }
    void rebuildDays();
    void clampDay();
    std::string pickerDateText() const;
    void showStatePicker();
    void showDatePicker(const std::optional<std::string>& storedDay);
    std::shared_ptr<CustomActionSheet> presentSheet(const std::string& title, int components);
    void sheetDone();
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);
    void endRemarkEditing();
    void leave();

    std::vector<std::string> m_states;
    std::vector<std::string> m_years;
    std::vector<std::string> m_months;
    std::vector<std::string> m_days;
    int m_code { 0 };
    bool m_changed { false };
    int m_openRow { 0 };
    int m_year { kFirstYear };
    int m_month { 1 };
    int m_day { 1 };

    std::shared_ptr<ui::ScrollView> m_scroll;
    std::shared_ptr<ui::Button> m_backdrop;
    std::shared_ptr<ui::TableView> m_table;
    std::shared_ptr<ui::TextView> m_remark;
    std::shared_ptr<ui::PickerView> m_picker;
    // The sheet on screen; dropped when its OK has been handled.
    std::shared_ptr<CustomActionSheet> m_sheet;
};

void registerMoreScreens();
