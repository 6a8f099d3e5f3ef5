/*
 * Registers factories that make the member selection, team members and team management screens on
 * request; each lambda captures nothing and works from its arguments alone.
 */
#include "app/teams/TeamMemberScreens.h"

#include "app/teams/AddGroupViewController.h"
#include "app/teams/ProjectMembersViewController.h"
#include "app/teams/SelectMemberViewController.h"
#include "app/teams/TeamInfoViewController.h"
#include "app/teams/TeamManageViewController.h"

void registerMemberScreens()
{
    AddGroupViewController::setMemberSelectionFactory([](AddGroupViewController& caller) {
        // The group id is empty here; the members already chosen come from the caller's
        // selectArray.
        auto selection = SelectMemberViewController::initWithWhichControllerGroup_idMembers(
            SelectMemberViewController::NewTeam, "", caller.selectArray);
        // shared_from_this requires that a shared_ptr already owns the caller.
        selection->setFrontController(caller.shared_from_this());
        return selection;
    });
    TeamInfoViewController::setTeamScreenFactory(
        TeamInfoViewController::kProjectMembersScreen, [](const std::string& id, const std::string& name) {
            return ProjectMembersViewController::initWithGroupIDGroupName(id, name);
        });
    TeamInfoViewController::setTeamScreenFactory(
        TeamInfoViewController::kTeamManageScreen, [](const std::string& id, const std::string& name) {
            return TeamManageViewController::initWithGroupIDGroupName(id, name);
        });
}
