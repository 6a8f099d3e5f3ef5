#pragma once
// The company announcements held on the phone, newest first, filtered by
// read state. Each appearance from elsewhere asks the server for new ones,
// and so does pulling the list down; the answer arrives as the announcement
// notification after the store has been updated. Tapping a row marks it read
// and opens its web page (the native page when it has no address); swiping
// deletes it from the phone after a confirmation. Main thread only.

#include "app/notify/BroadcastModel.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/EGORefreshTableHeaderView.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Label;
}

class AnnouncementsViewController : public RootViewController,
                                    public ui::TableViewDataSource,
                                    public ui::TableViewDelegate,
                                    public ui::ActionSheetDelegate,
                                    public ui::AlertViewDelegate,
                                    public EGORefreshTableHeaderDelegate {
public:
    // The services the screen asks, filled by the application delegate (the
    // account library sits above this one). An empty hook does nothing.
    struct Environment {
        std::function<void()> getBroadcast;
        std::function<void()> verifyToken;
    };
    static void setEnvironment(Environment environment);
    static Environment& environment();

    enum ChooseType { All = 0, Read = 1, UnRead = 2 };
    static constexpr int kDeleteAlertTag = 1031;
    static constexpr double kPullFetchDelay = 0.5;
    static constexpr const char* kFilterTitle = "筛选";

    AnnouncementsViewController();
    ~AnnouncementsViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;

    // Shows a transport error (a code other than none or "0") as a toast 60
    // points above the bottom and answers true; false when there is none.
    static bool handNetErrorCodeErrorMsg(const std::optional<std::string>& code,
                                         const std::optional<std::string>& message);

    // Rebuilds the three lists from the store and shows the filter's one.
    void handleData();
    // The observer of the announcement notification.
    void getAnnouncementList(const platform::Notification& notification);
    // The right button: the filter sheet.
    void chooseAnnouncementType();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView&, bool decelerate) override;

    void actionSheetClickedButtonAtIndex(ui::ActionSheet&, int index) override;
    void alertViewClickedButtonAtIndex(ui::AlertView&, int index) override;

    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) override;
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) override { return _bReloading; }
    std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView&) override;

    std::shared_ptr<ui::TableView> _announcementTable;
    std::shared_ptr<EGORefreshTableHeaderView> refreshHeaderView;
    std::shared_ptr<ui::Label> _noteLabel;
    ChooseType _echooseType { All };
    bool _bReloading { false };
    bool _bFromMainVC { false };
    std::vector<std::shared_ptr<BroadcastModel>> _mArrayAllDataList;
    std::vector<std::shared_ptr<BroadcastModel>> _mArrayReadDataList;
    std::vector<std::shared_ptr<BroadcastModel>> _mArrayUnReadDataList;
    std::vector<std::shared_ptr<BroadcastModel>> mArrayDataList;
    int _ndeleteRow { -1 };
    // The announcement of that row, which the confirmed delete removes.
    std::optional<std::string> _deleteBroadId;

private:
    void fetch();
    void showNote(const std::string& text);
    void openBroadcast(const std::shared_ptr<BroadcastModel>& broadcast);
};

// Makes the list the screen of the announcements module.
void registerAnnouncementScreens();
