#pragma once
// The manager of a team names its new manager before leaving: the team's
// other members as chips, one of them chosen with a check mark; done hands
// the team over and leaves it. Presented over the team chat as the root of a
// navigation controller of its own. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/ScrollView.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class Label;
}

class ShowMembersViewController : public RootViewController, public ui::ScrollViewDelegate {
public:
    static constexpr const char* kClassName = "ShowMembersViewController";
    static constexpr const char* kTitle = "项目组成员";
    static constexpr const char* kInstruction = "请指派一名成员来管理此项目组:";
    static constexpr const char* kNoChoiceText = "请选择一个成员来管理项目组！";
    static constexpr const char* kFailedText = "退出项目组失败！";
    static constexpr const char* kLeftText = "成功退出项目组！";
    static constexpr double kMaxBoxHeight = 327;
    // Chip i has tag i + 1, its check mark i + kFirstMarkTag.
    static constexpr int kFirstMarkTag = 60001;

    static std::shared_ptr<ShowMembersViewController> initWithGroupIDGroupName(const std::string& groupId,
                                                                               const std::string& groupName);
    ShowMembersViewController() = default;
    ~ShowMembersViewController() override;

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;

    void showScrollView();
    void buttonClick(const ui::Button& chip);
    // Done: hands the team to the chosen member. Every press sends.
    void rightButtonAction();
    // Cancel: closes the screen and sends nothing.
    void leftButtonAction();
    void createUserExitGroupNotification(const platform::Notification& notification);

    std::string group_id;
    std::string group_name;
    // The team's member rows without the user's own.
    std::vector<platform::Dictionary> members;
    std::optional<platform::Dictionary> selectedMember;
    std::shared_ptr<ui::ScrollView> scroll_v;
    std::shared_ptr<ui::Label> titleL;

private:
    void closeScreen();
};
