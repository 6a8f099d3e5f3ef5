#include "logic/shortcutremind/ShortcutDeleteCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "logic/shortcutremind/ShortcutReminder.h"
#include "platform/text/QueryBuilder.h"

void ShortcutDeleteCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IShortcutRemindCallback*>(callbackArg);
    const auto* request = static_cast<const IShortcutRemind::ShortcutRequestStruct*>(requestArg);
    shortcutremind::sendGet(*this, getAddress() + kPath
                                       + platform::text::QueryBuilder {
                                           { "imei", getDeviceUID() },
                                           { "token", getToken() },
                                           { "shortcut_id", request ? request->shortcut_id : "" } }
                                             .str());
}

void ShortcutDeleteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IShortcutRemindCallback::ShortcutDeleteResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member };
    const logic::CommandAnswer answer = logic::CommandAnswer::read(body, length, reading);
    logic::answerWith(
        this, answer,
        [&](const Json::Value& zumet) {
            response.result_code = JSON_GET_INT(zumet, "result_code");
            response.desc = JSON_GET_STRING(zumet, "desc");
            // The id sits beside "zumet", at the root.
            if (JSON_IsMember(answer.root, "result"))
                response.shortcut_id = JSON_GET_STRING(logic::memberOf(answer.root, "result"), "shortcut_id");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->shortcutDeleteCallback(code, message, response);
        });
}
