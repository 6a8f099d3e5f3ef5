/*
 * Sets up the two navigation buttons inherited from the base screen and ties them to this class's
 * handlers; no content of its own is added.
 */
#include "app/teams/MeetingInvitationViewController.h"

#include "platform/ui/Button.h"
#include "platform/ui/NavigationController.h"

bool MeetingInvitationViewController::shouldAutorotateToInterfaceOrientation(
    ui::InterfaceOrientation orientation) const
{
    return orientation == ui::InterfaceOrientation::Portrait;
}

void MeetingInvitationViewController::viewDidLoad()
{
    // The base setup runs first, since the title and the buttons used below belong to
    // RootViewController.
    RootViewController::viewDidLoad();
    setNavigationTitle(kTitle);
    navigationLeftButton->setHidden(false);
    // The same text is set for both states, so the caption does not change when the button is
    // selected.
    navigationLeftButton->setTitle("返回", ui::Normal);
    navigationLeftButton->setTitle("返回", ui::Selected);
    navigationLeftButton->addTarget(this, ui::TouchUpInside,
                                    [this](ui::Control&, ui::ControlEvent) { leftButtonAction(); });
    navigationRightButton->setHidden(false);
    navigationRightButton->setTitle("新增", ui::Normal);
    navigationRightButton->setTitle("新增", ui::Selected);
    navigationRightButton->addTarget(this, ui::TouchUpInside,
                                     [this](ui::Control&, ui::ControlEvent) { rightButtonAction(); });
}

void MeetingInvitationViewController::leftButtonAction()
{
    // Closes the surrounding navigation controller if there is one, otherwise the screen itself.
    if (ui::NavigationController* navigation = navigationController())
        navigation->dismissViewControllerAnimated(true);
    else
        dismissViewControllerAnimated(true);
}
