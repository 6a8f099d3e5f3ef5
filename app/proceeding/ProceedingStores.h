#pragma once
// The event and quick-reminder areas' tables and the quick-reminder handle,
// as far as the application delegate uses them. Main thread.

#include <memory>
#include <string>
#include <vector>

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

class ShortcutHandle {
public:
    static std::shared_ptr<ShortcutHandle> shareShortcutHandle();
    static void attemptDealloc();
    // Drops the quick-reminder calendar store.
    static void storeAttDealloc();

    // A quick reminder was pushed to this user: the push connection is
    // brought up and the reminder taken in. The ids are kept in order.
    void addShortcut(const std::string& shortcutId);
    const std::vector<std::string>& receivedShortcuts() const { return m_received; }

private:
    std::vector<std::string> m_received;
};
