#pragma once
// What the two quick-reminder editors share: the recipients row with its
// delete mode, the guard that keeps a paused reminder's form read-only,
// keyboard scrolling, and the save: the calendar event, the local rows and
// the server request, or for a stored reminder its replacement, pause or
// deletion. The save runs on a worker that keeps the editor alive; the two
// texts, the adapter hand-offs and the closing steps run on the main loop.
// Everything else is main thread only.

#include "app/contacts/ContactEntityData.h"
#include "app/shell/RootViewController.h"
#include "app/shortcutremind/AlreadySetRemindViewController.h"
#include "app/widgets/InputBgViewHandle.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/TextView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LoadingView;
class MyTabelViewCell;
namespace ui {
class DatePicker;
enum class DatePickerMode;
}

class ShortcutEditorBase : public RootViewController,
                           public StoredReminderEditor,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::TextFieldDelegate,
                           public ui::TextViewDelegate,
                           public ui::AlertViewDelegate,
                           public InputBgViewDelegate {
public:
    static constexpr const char* kPausedText = "您已暂停，不能修改";
    static constexpr const char* kChangedText = "您已修改,请先保存";
    static constexpr const char* kDeleteTitle = "确定删除该提醒";
    static constexpr const char* kGetContact = "getContact";
    static constexpr const char* kSwitchNotification = "SegmentRightBtnClick";
    static constexpr const char* kUpdate = "update";
    static constexpr const char* kMemoPlaceholder = "请输入信息";
    static constexpr const char* kRowTimeFormat = "yyyy-MM-dd HH:mm";
    static constexpr double kAlarmLength = 3600;

    // Makes the contact picker preselected with the given recipients; its
    // done posts "getContact" with "invitedArray". Replaceable for tests.
    using PickerFactory = std::function<std::shared_ptr<ui::ViewController>(const ContactEntityList&)>;
    static PickerFactory& contactPickerFactory();

    ~ShortcutEditorBase() override;

    // Reminder content.
    std::string title;
    std::string remindTo;
    std::optional<std::string> remindTitle;
    std::optional<std::string> descText;
    std::optional<std::string> remindDate;
    std::optional<double> startDate;
    std::optional<std::string> remindFrequence;
    std::optional<ContactEntityList> myInvitedArray;

    // Stored reminder: server id, client uuid, calendar identifier.
    std::vector<std::string> delIdArray;
    std::optional<std::string> updRemindTitle;
    std::optional<std::string> updescText;
    std::optional<std::string> updRemindDate;
    std::optional<std::string> updRemindFrequence;
    ContactEntityList updMyInvitedArray;
    std::string myShortcut_eventIdentifier;
    std::optional<std::string> shortCutID;

    bool ifDelContact { false };
    ui::View* infoTabCell { nullptr };
    ui::Point originalityOffset;

    std::shared_ptr<ui::TableView> infoTableview;
    // The panel's picker and what it shows before Done commits it.
    std::shared_ptr<ui::DatePicker> myTimePicker;
    std::optional<std::string> tempRemindDate;
    std::shared_ptr<ui::TextField> myTextField;
    std::shared_ptr<ui::TextView> myTextView;
    // The memo's placeholder, shown while the memo is empty.
    std::shared_ptr<ui::Label> textViewLabel;
    std::unique_ptr<InputBgViewHandle> myInputBgView;
    std::shared_ptr<LoadingView> loadingview;
    std::shared_ptr<ui::View> myStateView;
    std::shared_ptr<ui::Button> stateSwitchBtn;
    std::shared_ptr<ui::Button> statedDelBtn;
    std::shared_ptr<ui::Button> addContactBtn;
    std::shared_ptr<ui::Button> delContactBtn;
    std::vector<std::shared_ptr<ui::Button>> contactButtons;

    // A stored reminder as the list opens it: its texts, both as shown and
    // as stored (the change test compares them), and its recipients.
    void takeStored(const std::string& remindType, const std::string& title, const std::string& descText,
                    const std::optional<std::string>& remindTime, const std::string& repeatCondition,
                    const std::string& remindTO, const std::vector<std::string>& storedIds,
                    const std::vector<platform::Dictionary>& contactArray);

    // Portrait only, over the application's background picture.
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
    void loadView() override;
    // What every editor's form is built of: the title, the bar's cancel and
    // done buttons, the grouped table (shorter by the state bar of a stored
    // reminder) over a background whose touch puts the keyboard away, and
    // the input panel.
    void buildForm();
    // The title field and the memo with its placeholder, where the editor
    // lays them.
    void buildTitleAndMemo(const ui::Rect& titleFrame, const ui::Rect& memoFrame, double placeholderX);
    // The panel's picker, which reports each turn to timeChange.
    void buildTimePicker(const ui::Rect& frame, ui::DatePickerMode mode);
    virtual void timeChange() = 0;
    // Lets go of what buildForm, buildTitleAndMemo and buildTimePicker made.
    void releaseForm();
    // Puts the keyboard and an open panel away before a panel opens.
    void endTextEditing();
    // A row of the form: no selection, a detail that wraps; `fillFormRow`
    // sets its icon and caption.
    static std::shared_ptr<MyTabelViewCell> formCell(const char* reuseIdentifier);
    static void fillFormRow(MyTabelViewCell& cell, const char* icon, const char* caption);
    // The detail label takes the room its text needs, from where it stands,
    // within `limit`.
    static void fitDetailLabel(MyTabelViewCell& cell, ui::Size limit);
    // The form and, in the other table an editor may have, one section.
    int numberOfSectionsInTableView(ui::TableView& table) override;
    // The recipients row: its caption, the recipient buttons and the add and
    // delete buttons.
    void addRecipients(ui::TableViewCell& cell);
    // Section headers are clear space.
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;

    // The title field and the memo, alike in every editor but for what the
    // title takes.
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textViewShouldBeginEditing(ui::TextView& view) override;
    void textViewDidBeginEditing(ui::TextView& view) override;
    bool textViewShouldChangeTextInRangeReplacementText(ui::TextView& view, ui::TextRange range,
                                                        const std::string& replacement) override;
    void textViewDidEndEditing(ui::TextView& view) override;

    // Recipients.
    void contactAddAction();
    void getContest(const platform::Notification& notification);
    void contactDelAction();
    void controlContact(ui::Button& sender);
    void delBtnResign();
    // Lays the recipient buttons, the add and the delete button on `cell`;
    // answers the row's height.
    double layoutRecipients(ui::View* cell);
    double recipientsRowHeight();

    // Paused guard: true, after the toast, when the form is read-only.
    bool refusePausedEdit();

    void keyboardWillShow(const platform::Notification& notification);
    void keyboardWillHide(const platform::Notification& notification);

    // Saving.
    void NavBtnDone();
    void saveShortcut();
    void showWatingviewAction();
    void removeWaitingView();
    void addAstateView() override;
    void stateBtnClick();
    void delBtnClick();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // True when the form differs from the stored reminder as opened. The
    // title and the memo are compared with the save's defaults on both sides.
    bool formChanged() const;

protected:
    void observeCommon();
    void buildRecipientsButtons();

    // The steps in which the two editors differ.
    virtual std::vector<int> calendarDaysOfWeek() const { return {}; }
    virtual std::string requestRepeatCondition() const { return remindFrequence.value_or(""); }
    virtual std::string requestWord(double start) const = 0;
    virtual std::string rowExtraInfo() const { return {}; }
    virtual bool extraFieldsChanged() const { return false; }
    virtual bool pausedSaveDeletesServerCopy() const { return false; }
    // Layout in which they differ.
    virtual double recipientDeleteButtonX() const { return 140; }
    // The edited cell is measured in this view's space, and scrolled clear
    // of the keyboard when it lies lower than the keyboard's top plus this.
    virtual ui::View* keyboardSpace() { return infoTableview.get(); }
    virtual double keyboardClearance() const { return 0; }

private:
    struct Prepared {
        double start { 0 };
        std::string uuid;
    };
    // The title and the memo as the views hold them (on the main loop).
    void takeFormTexts();
    Prepared prepareCalendarRequestRows(IShortcutRemind::ShortcutAddRequestStruct& request);
    void sendDelete(const std::string& serverId);
    void sendAdd(const IShortcutRemind::ShortcutAddRequestStruct& request);
    void finishSave();
    std::string idAt(std::size_t index) const { return index < delIdArray.size() ? delIdArray[index] : std::string(); }

    std::shared_ptr<ui::AlertView> m_deleteAlert;
    bool m_observingContacts { false };
};

// Today at the "HH:mm" time, in the device's zone; none for other text.
std::optional<double> reminderTodayAt(const std::string& hhmm);
