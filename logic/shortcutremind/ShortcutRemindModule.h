#pragma once
// The stateless implementation of IShortcutRemind: each operation makes one
// command through the module manager and returns it as a key. The module
// manager creates it on first use and keeps it for the life of the process.
// Main thread only.

#include "logic/shortcutremind/IShortcutRemind.h"

class ShortcutRemindModule final : public IShortcutRemind {
public:
    ICommand* shortcutAdd(IShortcutRemindCallback* callback, const ShortcutAddRequestStruct& request) override;
    ICommand* shortcutDelete(IShortcutRemindCallback* callback, const ShortcutRequestStruct& request) override;
    ICommand* shortcutRead(IShortcutRemindCallback* callback, const ShortcutRequestStruct& request) override;
    // Runs the read command for the record's `shortcut_id`.
    ICommand* shortcutSet(IShortcutRemindCallback* callback, const ShortcutSetRequestStruct& request) override;
    ICommand* confirmAccept(IShortcutRemindCallback* callback, const ConfirmAcceptRequestStruct& request) override;
    ICommand* shortcutRestore(IShortcutRemindCallback* callback, const ShortcutRestoreRequestStruct& request) override;
};
