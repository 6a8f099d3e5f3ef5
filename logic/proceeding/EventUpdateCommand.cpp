#include "logic/proceeding/EventUpdateCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/proceeding/EventForm.h"
#include "logic/proceeding/IProceeding.h"

void EventUpdateCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    const auto* request = static_cast<const IProceeding::EvnetUpdateRequestStruct*>(requestArg);
    proceeding::postEventForm(*this, kPath, proceeding::eventForm(request ? *request : IProceeding::EvnetUpdateRequestStruct {}));
}

void EventUpdateCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IProceedingCallback::EventsResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, proceeding::kEventAnswerReading),
        [&](const Json::Value& event) { proceeding::readEvent(event, response); },
        [&](int code, const std::string& message) {
            if (callback)
                callback->eventUpdateCallback(code, message, response);
        });
}
