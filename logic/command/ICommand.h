#pragma once
// One server request. A module operation creates the command, lists it with
// the module manager and then starts it (AbstractLogic); the command calls
// its callback exactly once and, as the last thing it does, asks the manager
// to delete it. Main thread only.
//
// The pointer a module operation returns is only a key for recognising the
// command in its callback: an answer from the response cache arrives inside
// excuteCommand, so the command may already be gone when the operation
// returns. Never dereference it.

class ICommand {
public:
    virtual ~ICommand() = default;

    // `callback` is the caller's callback interface (cast by the command),
    // `request` the operation's request record or null, `extra` always null.
    virtual void excuteCommand(void* callback, const void* request, void* extra) = 0;
};
