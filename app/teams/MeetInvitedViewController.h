#pragma once
// Invites the whole project team to a meeting: a title, an optional note and
// a time. Saving puts an event with an alarm into the phone's calendar, sends
// a one-time quick reminder addressed to the team, writes a confirmation
// line into the team's chat and closes, without waiting for the server.
// Presented from the chat's function panel as the root of a navigation
// controller of its own. Main thread only.

#include "app/shell/RootViewController.h"
#include "app/widgets/InputBgViewHandle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class DatePicker;
}

class MeetInvitedViewController : public RootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public ui::TextFieldDelegate,
                                  public ui::TextViewDelegate,
                                  public InputBgViewDelegate {
public:
    static constexpr const char* kClassName = "MeetInvitedViewController";
    static constexpr const char* kTitle = "会议邀请";
    static constexpr const char* kNotePlaceholder = " 请输入信息";
    static constexpr const char* kEmptyTitleText = "标题不能为空";
    static constexpr const char* kRemindType = "会议邀请";
    static constexpr const char* kRepeat = "不重复";
    static constexpr const char* kCellIdentifier = "SimpleTableIdentifier";
    // UTF-16 units, as the phone counts.
    static constexpr std::size_t kTitleLimit = 100;
    static constexpr const char* kRowFormat = "MM/dd/E,HH:mm";
    static constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm";
    static constexpr double kMeetingLength = 3600;

    static std::shared_ptr<MeetInvitedViewController> initWithGroupIDGroupName(const std::string& groupId,
                                                                               const std::string& groupName);
    MeetInvitedViewController() = default;
    ~MeetInvitedViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    // Save: checks the title, then saveShortcut.
    void NavBtnDone();
    void saveShortcut();
    void leftButtonAction();
    // The picker moved; the panel shows the time being picked.
    void timeChange();
    // The panel's OK takes the picked time.
    void onDone(InputBgViewHandle& panel) override;
    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override { return 2; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

    // Inputs.
    bool textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field, ui::TextRange range,
                                                                 const std::string& replacement) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    void textViewDidBeginEditing(ui::TextView& view) override;
    void textViewDidEndEditing(ui::TextView& view) override;

    std::string group_id;
    std::string group_name;
    std::shared_ptr<ui::TableView> infoTableView;
    std::shared_ptr<ui::TextField> myTextField;
    std::shared_ptr<ui::TextView> myTextView;
    std::shared_ptr<ui::DatePicker> myTimePicker;
    std::unique_ptr<InputBgViewHandle> myInputBgView;
    std::optional<std::string> startDateStr;
    std::optional<double> startDate;
    std::optional<std::string> tempStartDateStr;
    std::optional<double> tempStartDate;
    std::string remindTitle;
    std::string remindInfo;
    std::string myShortcut_eventIdentifier;
    // The view holding the input being edited; not owned.
    ui::View* infoTabCell { nullptr };
    ui::Point originalityOffset;
    ui::Rect keyBordRect { 0, 0, 0, 0 };
    std::vector<platform::Dictionary> myInvitedArray;

private:
    void scrollStep();
    std::string rowTimeText() const;
};
