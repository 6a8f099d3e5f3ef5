#pragma once
// Creates, lists and starts the command of one module operation; every
// module operation is `return AbstractLogic<TheCommand>::executeLogic(...)`.
// Stateless; main thread.

#include "logic/command/CommandFactory.h"
#include "logic/command/ICommand.h"
#include "logic/command/ManagerModule.h"

template <class Command>
class AbstractLogic {
public:
    // The command is listed before it starts, so an answer that arrives
    // inside excuteCommand (the response cache) deletes it exactly once. The
    // result is therefore only a key (see ICommand.h); the caller must not
    // hand it to ManagerModule::addCommand again. Null when none was made.
    static ICommand* executeLogic(void* callback, const void* request, void* extra)
    {
        ICommand* command = CommandFactory<Command>::getCommand();
        if (!command)
            return nullptr;
        ManagerModule::sharedManagerModule()->addCommand(command);
        command->excuteCommand(callback, request, extra);
        return command;
    }
};
