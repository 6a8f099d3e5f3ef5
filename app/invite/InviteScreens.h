#pragma once
// The invitation area's screens that are created by class name (a script's
// `present` step), and what those screens share. Main thread.

#include "platform/core/Value.h"

#include <functional>
#include <map>
#include <memory>
#include <string>

class RootViewController;

namespace ui {
class Button;
class TextField;
class View;
}

// Registers NewContactViewController, ContactsViewController,
// SegmentedViewController, NewGroupViewController and the two placeholder
// screens with ui::ScreenRegistry, and has the groups segment open the
// members screen of a tapped group.
void registerInviteScreens();

// The short notice the invitation screens show at the top.
void showInviteToast(const std::string& text);

// The application delegate's network check with its tip at the top; true
// when there is no delegate.
bool inviteNetworkIsOK();

// Whether an answer's "errorCode" and "errorMessage" report a failure (its
// toast is shown then).
bool inviteAnswerHasError(const platform::Dictionary& info);

// The cancel button the modal invitation screens put into their bar.
std::shared_ptr<ui::Button> inviteCancelButton();

// The bar of the modal invitation screens: that cancel button on the left
// and the right button titled "CVDone".
void setUpInviteBar(RootViewController& screen, std::function<void()> cancel, std::function<void()> done);

// The group-name bar of the group screens' first row: the bar picture, the
// label "群组名称:" and `field` (margins of 10 points on both sides, its text
// centred vertically) at (85, 5) with the given width.
std::shared_ptr<ui::View> groupNameBar(const std::shared_ptr<ui::TextField>& field, double fieldWidth);
