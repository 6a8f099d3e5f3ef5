#pragma once
// The manager's screen for one team: the name with an edit/save button, the
// members (creator first) with their work-state badges, and under the list
// an add button and a disband button. A swipe removes a member. Every change
// goes to the server; only a successful answer rewrites the local tables.
// Pushed over the team chat. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>
#include <vector>

class LoadingView;

namespace ui {
class Button;
}

class TeamManageViewController : public RootViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::AlertViewDelegate,
                                 public ui::TextFieldDelegate {
public:
    static constexpr const char* kClassName = "TeamManageViewController";
    static constexpr const char* kTitle = "管理项目组";
    static constexpr const char* kEditTitle = "编辑";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr const char* kEmptyNameText = "名称不可为空";
    static constexpr const char* kUpdatedText = "项目组修改成功!";
    static constexpr const char* kUpdateFailedText = "项目组修改失败!";
    static constexpr const char* kRemoveFailedText = "删除失败";
    static constexpr const char* kDisbandQuestion = "你确定要解散项目组吗？";
    static constexpr const char* kDisbandedText = "成功解散项目组!";
    static constexpr const char* kDisbandFailedText = "解散项目组失败!";
    static constexpr int kNameTag = 8111;
    static constexpr int kBadgeTag = 8115;
    static constexpr int kBadgeTextTag = 8116;
    static constexpr int kManagerIconTag = 8117;

    static std::shared_ptr<TeamManageViewController> initWithGroupIDGroupName(const std::string& groupId,
                                                                              const std::string& groupName);
    TeamManageViewController() = default;
    ~TeamManageViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    void selectMembersFromDB();
    void reviseTabBarHight();
    void editeAction();
    void addMemberButtonAction();
    void disbandTeamAction();
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;
    // The return key puts the keyboard away; the screen itself never does.
    bool textFieldShouldReturn(ui::TextField& field) override;
    void updateGroup(const platform::Notification& notification);
    void deleteAmemberCallBack(const platform::Notification& notification);
    void disbandTeamNotification(const platform::Notification& notification);
    void showWatingView();
    void removeWaitingView();
    void addActivityIndicatorView();
    void removeActivityIndicatorView();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 55; }
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    ui::TableViewCellEditingStyle tableViewEditingStyleForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;

    // Whether row 0 is the team's creator, who cannot be removed.
    bool creatorIsFirst() const { return m_creatorFirst; }

    std::string group_id;
    // As opened; a rename does not change it.
    std::string group_name;
    std::vector<platform::Dictionary> allMembers;
    std::string owerString;
    std::shared_ptr<ui::TableView> tableV;
    std::shared_ptr<ui::TextField> textField;
    std::shared_ptr<ui::Button> editeButton;
    std::shared_ptr<ui::View> tabBV;
    std::shared_ptr<ui::Button> addButton;
    std::shared_ptr<ui::Button> disbandButton;
    std::shared_ptr<LoadingView> m_waitingView;
    std::shared_ptr<LoadingView> loadingview;

private:
    std::string memberListJson() const;
    bool m_creatorFirst { false };
};
