#pragma once
// The invitation area's screens that are created by class name (a script's
// `present` step), and what those screens share. Main thread.

#include <string>

// Registers NewContactViewController, ContactsViewController,
// SegmentedViewController and the two placeholder screens with
// ui::ScreenRegistry.
void registerInviteScreens();

// The short notice the invitation screens show at the top.
void showInviteToast(const std::string& text);
