#pragma once
// The invitation area's screens that are created by class name (a script's
// `present` step). Main thread.

// Registers NewContactViewController and ContactsViewController with
// ui::ScreenRegistry.
void registerInviteScreens();
