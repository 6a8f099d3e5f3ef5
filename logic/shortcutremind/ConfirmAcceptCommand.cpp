/*
 * Sends the user's answer to a shortcut as a GET request and hands the parsed reply to the
 * caller's confirmAcceptCallback.
 */
#include "logic/shortcutremind/ConfirmAcceptCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "logic/shortcutremind/ShortcutReminder.h"
#include "platform/text/QueryBuilder.h"

void ConfirmAcceptCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    // Stored before sending because onResponse reads it later. The void pointer must hold exactly
    // an IShortcutRemindCallback*, since static_cast cannot check it.
    callback = static_cast<IShortcutRemindCallback*>(callbackArg);
    // Stands in for a null requestArg, so the query is then built from the struct's default
    // values. It has to live as long as the reference bound to it below.
    const IShortcutRemind::ConfirmAcceptRequestStruct none;
    const auto* given = static_cast<const IShortcutRemind::ConfirmAcceptRequestStruct*>(requestArg);
    const IShortcutRemind::ConfirmAcceptRequestStruct& request = given ? *given : none;
    shortcutremind::sendGet(*this, getAddress() + kPath
                                       + platform::text::QueryBuilder {}
                                             .add("imei", getDeviceUID())
                                             .add("shortcut_id", request.shortcut_id)
                                             .add("token", getToken())
                                             .add("accept", static_cast<std::int64_t>(request.accept))
                                             .str());
}

void ConfirmAcceptCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The member pointer selects which callback method gets the answer, and the lambda copies the
    // result code and desc from the JSON into the response struct.
    shortcutremind::answerThrough(
        this, callback, &IShortcutRemindCallback::confirmAcceptCallback, shortcutremind::readAnswer(body, length),
        [](const Json::Value& zumet, IShortcutRemindCallback::ConfirmAcceptResponseStruct& response) {
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
        });
}
