// Pictures of the team chat: the copy menu of a text bubble, the viewer,
// sending and fetching a picture again. Not built yet: the row builders
// install these targets so that the picture code only fills them.

#include "app/teams/TeamInfoViewController.h"

void TeamInfoViewController::longPressGestureRecognizer(ui::GestureRecognizer&) { }

void TeamInfoViewController::largerImage(ui::GestureRecognizer&) { }

void TeamInfoViewController::resendImage(ui::GestureRecognizer&) { }

void TeamInfoViewController::redownloadImage(ui::GestureRecognizer&) { }

void TeamInfoViewController::receiveImage(const platform::Notification&) { }
