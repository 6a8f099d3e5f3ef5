#include "logic/proceeding/ProceedingModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/proceeding/EventAddCommand.h"
#include "logic/proceeding/EventDeleleteCommand.h"
#include "logic/proceeding/EventUpdateCommand.h"
#include "logic/proceeding/GetDetailByUmidCommand.h"

// Each operation lists and starts a new command (AbstractLogic); the command
// has read the request record by the time the operation returns.

ICommand* ProceedingModule::eventAdd(IProceedingCallback* callback, const EvnetAddRequestStruct& request)
{
    return AbstractLogic<EventAddCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::evnetUpdate(IProceedingCallback* callback, const EvnetUpdateRequestStruct& request)
{
    return AbstractLogic<EventUpdateCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::evnetDelete(IProceedingCallback* callback, const EvnetDeleteRequestStruct& request)
{
    return AbstractLogic<EventDeleleteCommand>::executeLogic(callback, &request, nullptr);
}

ICommand* ProceedingModule::getDetailByUmid(IProceedingCallback* callback,
                                            const GetDetailByUmidRequestStruct& request)
{
    return AbstractLogic<GetDetailByUmidCommand>::executeLogic(callback, &request, nullptr);
}
