#pragma once
// Two screens of the invitation area that nothing opens: a plain white view
// and a plain red view of the screen's size, portrait only. Main thread only.

#include "platform/ui/ViewController.h"

class InviteViewController : public ui::ViewController {
public:
    void loadView() override;
};

class InvitedArrangeViewController : public ui::ViewController {
public:
    void loadView() override;
};
