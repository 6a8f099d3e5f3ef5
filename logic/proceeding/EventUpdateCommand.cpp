/*
 * Posts the changed event as a form and reports the event in the answer; only the path, record
 * type and callback method differ from adding one.
 */
#include "logic/proceeding/EventUpdateCommand.h"

#include "logic/proceeding/EventWrite.h"
#include "logic/proceeding/IProceeding.h"

void EventUpdateCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    proceeding::postEventForm(*this, kPath, static_cast<const IProceeding::EvnetUpdateRequestStruct*>(requestArg));
}

void EventUpdateCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    proceeding::answerEventWrite(this, callback, &IProceedingCallback::eventUpdateCallback, body, length);
}
