// Leaving the team from its chat: a member leaves at once, so does a manager
// who is the team's only member; a manager with others first names a new
// manager on the successor screen.

#include "app/teams/TeamInfoViewController.h"

#include "app/projectteam/ProjectTeamAdapter.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "app/teams/ShowMembersViewController.h"
#include "app/teams/TeamControls.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/NavigationController.h"

#include <cstdlib>

namespace {

using Store = ProjectTeamDatabaseHandle;

// Shown to a manager who still has other members, or whose single stored member row is not the
// user's own.
constexpr const char* kChooseManagerAlertText = "请选择一个成员来管理项目组";


// Puts up the activity indicator before the request goes out; exitGroupNotification takes it down
// again on success and on refusal alike.
void sendLeaveRequest(TeamInfoViewController& chat)
{
    chat.addActivityIndicatorView();
    ProjectTeamAdapter::sharedProjectTeamAdapter()->quitGroup({ chat.group_id });
}

} // namespace

void TeamInfoViewController::exitGroupAction()
{
    if (!checkNewWork(true))
        return;
    const auto teams = Store::selectGroupWithGroup_id(group_id);
    if (teams.empty())
        return;
    const auto members = Store::selectMembersWithGroup_id(group_id);
    // The flag is text in the team's row: 1 marks the manager, 0 an ordinary member. Another
    // number matches neither branch below, so nothing is sent or shown.
    const long long owner = std::strtoll(userInfoText(teams.front(), "owner").c_str(), nullptr, 10);
    if (owner == 1) {
        // Both halves are needed: a single member row that belongs to somebody else does not let
        // the manager leave without a successor.
        if (members.size() == 1 && userInfoText(members.front(), "member_id") == Utility::getUserID()) {
            sendLeaveRequest(*this);
            return;
        }
        auto alert = ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), kChooseManagerAlertText, this,
                                                  platform::Bundle::localizedString("CVCancel"),
                                                  { platform::Bundle::localizedString("CVOK") });
        alert->show();
        return;
    }
    if (owner == 0)
        sendLeaveRequest(*this);
}

void TeamInfoViewController::showSuccessorScreen()
{
    // The member list gets a navigation controller of its own because it is presented over the
    // chat, not pushed onto the chat's stack.
    auto screen = ShowMembersViewController::initWithGroupIDGroupName(group_id, group_name);
    presentViewController(std::make_shared<ui::NavigationController>(screen), true);
}

void TeamInfoViewController::exitGroupNotification(const platform::Notification& notification)
{
    // A missing or unreadable result counts as a refusal.
    if (userInfoResultCode(notification.userInfo) != 0) {
        teamcontrols::topToast(ShowMembersViewController::kFailedText);
    } else {
        // The local rows go before the refresh is posted, so that a listener reading the store no
        // longer finds this team. A refusal leaves both tables untouched.
        Store::deleteGroupWithGroup_id(group_id);
        Store::deleteGroupMembersWithGroup_id(group_id);
        if (ui::NavigationController* navigation = navigationController())
            navigation->popViewControllerAnimated(true);
        platform::NotificationCenter::defaultCenter().post(Store::kAddGroupRefreshNotification);
        teamcontrols::topToast(ShowMembersViewController::kLeftText);
    }
    removeActivityIndicatorView();
}
