// Leaving the team from its chat. Not built yet: the answer's notification
// is observed in set-up so that the leaving code only fills this.

#include "app/teams/TeamInfoViewController.h"

void TeamInfoViewController::exitGroupNotification(const platform::Notification&) { }
