#pragma once
// The events (to-do) module: the phone's calendar events week by week, four
// coming weeks (from today on) and four finished weeks (up to today), one
// table section per day, one card per event; a swiped card's delete button
// removes the calendar event with the quick reminders bound to it. Reads no
// server data. Main thread only, except the calendar access answer.

#include "app/proceeding/ProceedCellOfTable.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class ProceedingViewController : public RootViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public ProceedCellOfTableDelegate {
public:
    static constexpr const char* kClassName = "ProceedingViewController";
    static constexpr double kHeaderHeight = 36;
    static constexpr int kHeaderImageTag = 100;
    static constexpr int kHeaderLabelTag = 101;
    static constexpr const char* kRepeatingMessage = "您将要删除周期性的日程";
    static constexpr const char* kAccessRefused = "您未授权Corvela访问您的日历，请到设置-隐私中进行设置";

    ProceedingViewController() = default;
    ~ProceedingViewController() override;

    // Makes the module's class name create this screen.
    static void registerScreen();

    // The week label for `record` (1..4) of a mode at `now`.
    static std::string weekLabelText(bool finished, int record, double now);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int) override { return kHeaderHeight; }
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;

    void reloadCellAtIndexPath(const ui::IndexPath& path) override;
    void deleteCellAction(const ui::IndexPath& path) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override;

    void pastWeekAction();
    void nextWeekAction();
    void changeFuturePastModle(ui::Button* sender);

    void weekScroup(int record);
    void choseWeekLimite();
    void loadWeeksData();
    void viewWillAppearAction();
    void addNoEventsView();
    void removeNoEventsView();
    void setPermissions();

    // The event at `path` of the week shown, or null.
    std::shared_ptr<Proceed> proceedAt(const ui::IndexPath& path) const;

    bool isFutureModle { false }; // true while the finished weeks show
    int futureWeekRecord { 1 };
    int pastWeekRecord { 1 };
    std::vector<ProceedingDataHandle::WeekEntry> fourWeeksMutableArray;
    ProceedingDataHandle::WeekEntry shareDimenArray;
    std::string tempEventIdentifier;
    std::shared_ptr<ui::Label> dateLabel;
    std::shared_ptr<ui::TableView> waitTableView;
    std::shared_ptr<ui::Button> segmentedLeftBtn, segmentedRightBtn;
    std::shared_ptr<ui::Button> pastWeekButton, nexttWeekButton;
    std::shared_ptr<ui::ImageView> noFutureEventsView, noPastEventsView;
    int curentDisplay { 0 };

private:
    int& record() { return isFutureModle ? pastWeekRecord : futureWeekRecord; }
    void disarm();
    void pickShownWeek();
    void showEmptyImageIfNeeded();
};
