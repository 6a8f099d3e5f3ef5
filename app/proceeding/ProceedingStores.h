#pragma once
// The event and quick-reminder areas' tables, as far as the application
// delegate uses them. Main thread.

#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"

class ShortcutDataHandle {
public:
    ShortcutDataHandle() = delete;
    // "Shortcut_<user id>" and "ShortcutInviteMember_<user id>".
    static void createShortcutTable();
    static void createShortcutInviteMemberTable();
};
