/*
 * Sends a GET that names one event by up to three ids and leaves the reading of the answer to the
 * shared receipt helper. The callback stored by excuteCommand is what onResponse passes on.
 */
#include "logic/proceeding/EventsSureReadCommand.h"

#include "logic/proceeding/EventReader.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void EventsSureReadCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* given = static_cast<const IProceeding::EvnetSureReadRequestStruct*>(requestArg);
    // This local record has to outlive the loop below, which holds pointers to its strings. With a
    // null request all three are empty and no id is added.
    const IProceeding::EvnetSureReadRequestStruct request = given ? *given : IProceeding::EvnetSureReadRequestStruct {};
    platform::text::QueryBuilder query = proceeding::deviceQuery();
    // Any of the three ids names the event; only those given are sent.
    for (const auto& [name, value] : { std::pair { "event_id", &request.event_id },
                                       std::pair { "event_uuid", &request.event_uuid },
                                       std::pair { "c_event_id", &request.c_event_id } })
        if (!value->empty())
            query.add(name, *value);
    proceeding::sendEventGet(*this, kPath, query);
}

void EventsSureReadCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The member pointer selects which callback operation gets the receipt.
    proceeding::answerEventReceipt(this, callback, &IProceedingCallback::evnetSureReadCallback, body, length);
}
