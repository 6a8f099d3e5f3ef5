/*
 * Posts a new event as a form and, when the answer arrives, leaves its reading and reporting to
 * the handling shared with updates.
 */
#include "logic/proceeding/EventAddCommand.h"

#include "logic/proceeding/EventWrite.h"
#include "logic/proceeding/IProceeding.h"

void EventAddCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    // A null request stays null through the cast; postEventForm then sends a default record.
    proceeding::postEventForm(*this, kPath, static_cast<const IProceeding::EvnetAddRequestStruct*>(requestArg));
}

void EventAddCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    proceeding::answerEventWrite(this, callback, &IProceedingCallback::eventAddCallback, body, length);
}
