/*
 * Asks the server to delete one event by its id and leaves the answer to the shared receipt
 * handling.
 */
#include "logic/proceeding/EventDeleleteCommand.h"

#include "logic/proceeding/EventReader.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventDeleleteCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* request = static_cast<const IProceeding::EvnetDeleteRequestStruct*>(requestArg);
    // A null request still sends the GET, with an empty event_id.
    proceeding::sendEventGet(*this, kPath, proceeding::deviceQuery().add("event_id", request ? request->event_id : ""));
}

void EventDeleleteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The receipt type is deduced from the callback method passed here.
    proceeding::answerEventReceipt(this, callback, &IProceedingCallback::eventDeleteCallback, body, length);
}
