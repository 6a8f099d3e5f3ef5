#pragma once
// The event and quick-reminder areas' tables, as far as the application
// delegate uses them. Main thread.

#include "app/proceeding/ShortcutHandle.h"

class ProceedingDataHandle {
public:
    ProceedingDataHandle() = delete;
    // Shared by all users; rows carry their user.
    static void createProceedingTable();
    static void createProceedingMemberTable();
};

class ShortcutDataHandle {
public:
    ShortcutDataHandle() = delete;
    // "Shortcut_<user id>" and "ShortcutInviteMember_<user id>".
    static void createShortcutTable();
    static void createShortcutInviteMemberTable();
};
