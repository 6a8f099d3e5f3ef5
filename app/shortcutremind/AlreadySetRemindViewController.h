#pragma once
// The quick-reminder tab's right segment: the reminders stored on the phone
// for the current user, 20 to a page with a pull-up footer for the next page,
// deleted by a swipe (calendar event, local row, server copy) and opened in
// the editor of their type. Main thread only.

#include "app/proceeding/ShortcutDataHandle.h"
#include "app/widgets/EGOPullRefreshTableHeaderView.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class AlreadySetRemindViewController;

// What the list asks of an editor it opens for a stored reminder. Editor
// screens derive from this beside their screen class.
class StoredReminderEditor {
public:
    virtual ~StoredReminderEditor() = default;
    // Shows the editor's pause and delete controls.
    virtual void addAstateView() = 0;

    std::string pageType;
    std::string stateBtnstate;
    std::weak_ptr<AlreadySetRemindViewController> alreadyController;
};

class AlreadySetRemindViewController : public ui::ViewController,
                                       public ui::TableViewDataSource,
                                       public ui::TableViewDelegate,
                                       public EGOPullRefreshTableHeaderDelegate {
public:
    static constexpr int kPageSize = 20;
    static constexpr double kRowHeight = 65;
    static constexpr double kPageDelay = 0.5;
    static constexpr const char* kTimeFormat = "yyyy-MM-dd HH:mm";

    // Makes the editor of a stored reminder from the long initializer's
    // arguments; the screen it answers should also be a StoredReminderEditor.
    using EditorFactory = std::function<std::shared_ptr<ui::ViewController>(
        const std::string& remindType, const std::string& title, const std::string& descText,
        const std::string& remindTime, const std::string& repeatCondition, const std::optional<double>& payDate,
        const std::optional<std::string>& advanceRemind, const std::string& remindTO, const std::string& extrInf,
        const std::vector<std::string>& delIdArray, const ShortcutDataHandle::List& contactArray)>;
    // The editors by class name ("ShortcutStyleOneViewController",
    // "ShortcutStyleTwoViewController"); a later registration replaces.
    static void registerEditor(std::string className, EditorFactory factory);
    static void unregisterEditor(const std::string& className);

    // `superController` is not owned; it outlives the list.
    static std::shared_ptr<AlreadySetRemindViewController> initWithSuperController(ui::ViewController* superController);
    ~AlreadySetRemindViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    void setShortEventArray(ShortcutDataHandle::List rows) { shortEventArray = std::move(rows); }
    void refreshData();
    void refreshTableData();

    void addRefreshView();
    void removeRefreshView();
    void reloadTableViewDataSource();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void scrollViewDidScroll(ui::ScrollView&) override;
    void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView&, bool decelerate) override;

    void egoRefreshTableHeaderDidTriggerRefresh(EGOPullRefreshTableHeaderView&) override;
    bool egoRefreshTableHeaderDataSourceIsLoading(EGOPullRefreshTableHeaderView&) override { return reloading; }
    std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGOPullRefreshTableHeaderView&) override;

    ui::ViewController* superController { nullptr };
    std::shared_ptr<ui::TableView> infoTableView;
    ShortcutDataHandle::List shortEventArray;
    std::shared_ptr<ui::ImageView> image_View;
    std::shared_ptr<EGOPullRefreshTableHeaderView> aEGOPullRefreshTableHeaderView;
    bool reloading { false };

private:
    void loadFirstPage();
    void placeEmptyImage();
    std::shared_ptr<ui::ViewController> editorForRow(const platform::Dictionary& row);

    platform::TimerId m_pageTimer { 0 };
};
