// The input bar, its function panel and the keyboard of the team chat. The
// bar is not built yet: the keyboard's notifications are observed in set-up
// so that the bar's code only fills these.

#include "app/teams/TeamInfoViewController.h"

void TeamInfoViewController::keyboardWillShow(const platform::Notification&) { }

void TeamInfoViewController::keyboardWillHide(const platform::Notification&) { }
