#pragma once
// An empty page titled 会议邀请: its back button closes it, 新增 does
// nothing. No screen opens it; it is reached by its class name. Main thread
// only.

#include "app/shell/RootViewController.h"

class MeetingInvitationViewController : public RootViewController {
public:
    static constexpr const char* kClassName = "MeetingInvitationViewController";
    static constexpr const char* kTitle = "会议邀请";

    void viewDidLoad() override;
    bool shouldAutorotateToInterfaceOrientation(ui::InterfaceOrientation orientation) const override;
    // Dismisses the navigation controller's modal presentation.
    void leftButtonAction();
    void rightButtonAction() { }
};
