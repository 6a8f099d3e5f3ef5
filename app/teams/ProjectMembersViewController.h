#pragma once
// A team's members from the local member table, the creator first with his
// icon, each row with department, position, main phone and a badge when the
// member is away. A tap asks the directory for the person's details and
// opens the colleague page. Pushed over the team chat. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class ImageView;
}

class ProjectMembersViewController : public RootViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "ProjectMembersViewController";
    static constexpr const char* kNotFoundText = "没有查找到联系人信息";
    static constexpr const char* kWaitingText = "请稍后…";
    static constexpr int kNameTag = 7111;
    static constexpr int kBadgeTag = 7115;
    static constexpr int kBadgeTextTag = 7116;
    static constexpr int kCreatorIconTag = 7117;

    static std::shared_ptr<ProjectMembersViewController> initWithGroupIDGroupName(const std::string& groupId,
                                                                                  const std::string& groupName);
    ProjectMembersViewController() = default;
    ~ProjectMembersViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return 55; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    void addWaitingView();
    void receiveContactsInfo(const platform::Notification& notification);
    void leftButtonAction();

    // The key the directory is asked by: the account code, else the main
    // phone, else nothing.
    static std::string searchKeyOf(const platform::Dictionary& member);

    std::string group_id;
    std::string group_name;
    std::vector<platform::Dictionary> allMembers;
    std::shared_ptr<ui::TableView> tableV;
    std::shared_ptr<ui::ImageView> m_loadingView;
    // The person request this screen waits on; other screens' answers pass by.
    std::uint64_t m_personRequest { 0 };

private:
    bool m_creatorFirst { false };
};
