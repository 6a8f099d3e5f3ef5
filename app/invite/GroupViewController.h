#pragma once
// The groups segment of the invitation picker: the user's contact groups from
// the local group table, each row with a tick box. Loading asks the server for
// every group with its members and stores the groups not shown yet; on the
// first use on a device it creates the two default groups, one at a time. A
// swipe deletes a group on the server and, once answered, locally. The most
// recently made instance is the shared one, through which the members and
// new-group screens ask the list to reload. Main thread only.

#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class LoadingView;

namespace ui {
class Button;
}

class GroupViewController : public ui::ViewController, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    static constexpr const char* kAddGroupKey = "addGroup";
    static constexpr const char* kBackButtonRefreshNotification = "BACK_BUTTON_REFRESH_NOTIFICATION";
    static constexpr const char* kDeletedText = "删除成功.";
    static constexpr const char* kDeleteFailedText = "删除失败.";
    static constexpr int kCheckBoxTag = 1003;
    static constexpr int kNameLabelTag = 1100;

    // Makes the members screen of one group (id, name); filled by whoever
    // builds that screen. Without it a row tap opens nothing.
    using GroupScreenFactory = std::function<std::shared_ptr<ui::ViewController>(int groupId, const std::string& name)>;
    static void setGroupManageFactory(GroupScreenFactory factory);

    // A new instance, which becomes the shared one.
    static std::shared_ptr<GroupViewController> init();
    static std::shared_ptr<GroupViewController> shareGroupViewController();
    // Gives up the shared reference (at application termination).
    static void attemptDealloc();

    GroupViewController() = default;
    ~GroupViewController() override;

    void viewDidLoad() override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle style,
                                                      const ui::IndexPath& path) override;
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 60; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

    void multipleChoiceAction(ui::Button* sender);
    void decreaseSelectedGroups();
    // Reads the list again from the group table and shows it.
    void selectGroupTable();

    void addGroup(const platform::Notification& notification);
    void getGroupsAndMembers(const platform::Notification& notification);
    void deleteGroup(const platform::Notification& notification);
    void backButtonRefresh(const platform::Notification& notification);

    void loadingViewAction();
    void removeWaitingView();

    // The picker that hosts the segment; not owned.
    ui::ViewController* superController { nullptr };
    std::shared_ptr<ui::TableView> tableView;
    std::vector<platform::Dictionary> listArray;
    std::vector<platform::Dictionary> selectArray;
    // Default names still to be created, in order.
    std::vector<std::string> groupNames;
    platform::Dictionary deleteGroupDictionary;
    std::shared_ptr<LoadingView> loadingview;

private:
    struct PendingDelete {
        int groupId;
        std::string name;
    };

    void createDefaultGroups();
    void sendFirstDefaultGroup();
    void stopDefaultGroups();
    void storeGroup(const platform::Value& group);
    bool isSelected(const platform::Dictionary& row) const;

    bool m_observingAddGroup { false };
    // The invite adapter's id of the default group's creation under way.
    std::uint64_t m_defaultGroupRequest { 0 };
    // The deletions sent and not answered yet, oldest first.
    std::deque<PendingDelete> m_pendingDeletes;
};
