/*
 * Turns each operation of the reminder service into one run of a command class. The callback and
 * the request's address reach the command as untyped pointers, and the command casts them back to
 * fixed types. The compiler can't check that match, so a command class and the record type passed
 * to it must be changed together.
 */
#include "logic/shortcutremind/ShortcutRemindModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/shortcutremind/ConfirmAcceptCommand.h"
#include "logic/shortcutremind/ShortcutAddCommand.h"
#include "logic/shortcutremind/ShortcutDeleteCommand.h"
#include "logic/shortcutremind/ShortcutReadCommand.h"
#include "logic/shortcutremind/ShortcutRestoreCommand.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* ShortcutRemindModule::shortcutAdd(IShortcutRemindCallback* callback, const ShortcutAddRequestStruct& request)
{
    return AbstractLogic<ShortcutAddCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ShortcutRemindModule::shortcutDelete(IShortcutRemindCallback* callback, const ShortcutRequestStruct& request)
{
    return AbstractLogic<ShortcutDeleteCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ShortcutRemindModule::shortcutRead(IShortcutRemindCallback* callback, const ShortcutRequestStruct& request)
{
    return AbstractLogic<ShortcutReadCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ShortcutRemindModule::shortcutSet(IShortcutRemindCallback* callback, const ShortcutSetRequestStruct& request)
{
    // The set has no server request of its own: it reads the reminder.
    const ShortcutRequestStruct read { request.shortcut_id };
    // The id is copied into a new record because the read command casts its argument to
    // ShortcutRequestStruct, not to the set record. `read` ends with this call, which is enough:
    // the command builds its URL from it before executeLogic returns.
    return AbstractLogic<ShortcutReadCommand>::executeLogic(callback, &read, nullptr);
}

ICommand* ShortcutRemindModule::confirmAccept(IShortcutRemindCallback* callback,
                                              const ConfirmAcceptRequestStruct& request)
{
    return AbstractLogic<ConfirmAcceptCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ShortcutRemindModule::shortcutRestore(IShortcutRemindCallback* callback,
                                                const ShortcutRestoreRequestStruct& request)
{
    return AbstractLogic<ShortcutRestoreCommand>::executeLogic(callback, &request, nullptr);
}
