#pragma once
// The project-team area's entry screen: the user's teams as the local team
// table holds them, each row with its name, stored member count, last message
// and unread badge; an empty state with a create button when there are none.
// Loading asks the server for every team with its members, and the answer
// rewrites the team and member tables before the list is read again; the
// list never shows server data directly. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class LoadingView;

namespace ui {
class Button;
class ImageView;
}

class ProjectTeamViewController : public RootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ProjectTeamViewController";
    static constexpr int kNameLabelTag = 6111;
    static constexpr int kCountLabelTag = 6112;
    static constexpr int kLastMessageLabelTag = 6113;
    static constexpr int kBadgeTag = 6114;
    static constexpr const char* kCountFlagKey = "count_flag";
    static constexpr const char* kIsAddGroupKey = "isAddGroup";
    static constexpr const char* kCreateText = "创建项目组";
    static constexpr const char* kDismissViewControllerNotification = "DISMISS_VIEW_CONTROLLER_NOTIFICATION_Q";

    // Makes the chat of one team (id, name); filled by whoever builds that
    // screen. Without it a row selection opens nothing.
    using TeamChatFactory = std::function<std::shared_ptr<ui::ViewController>(const std::string& groupId,
                                                                              const std::string& groupName)>;
    static void setTeamChatFactory(TeamChatFactory factory);

    ProjectTeamViewController() = default;
    ~ProjectTeamViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    void firstView();
    // Reads the list again from the team table and shows it or the empty state.
    void selectDateFromTable();
    void getTeamAndTeamMembersRequestAction();
    void getGroupsAndMembers(const platform::Notification& notification);
    void refreshGroupDate(const platform::Notification& notification);
    void addGroupRefreshNotification(const platform::Notification& notification);
    void rightButtonAction();
    void addGroupAction();
    void leftButtonAction();
    void addActivityIndicatorView();
    void removeActivityIndicatorView();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 60; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath& path) override;

    std::shared_ptr<ui::TableView> tableV;
    std::vector<platform::Dictionary> allGroups;
    std::shared_ptr<ui::ImageView> image_view;
    std::shared_ptr<ui::Button> createButton;
    std::shared_ptr<ui::Button> rightButton;
    std::shared_ptr<LoadingView> loadingview;

private:
    void syncTeams(const platform::Array& teams);
    void applyAddedTeamNotice();
};

// Registers the area's screens by class name (before the shell fills the
// module placeholders).
void registerTeamScreens();
