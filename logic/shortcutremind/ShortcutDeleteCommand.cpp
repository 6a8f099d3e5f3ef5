/*
 * Asks the server to delete one reminder by its id and reports the id the answer names.
 * excuteCommand keeps the callback and sends the GET; onResponse fills the record and passes it on
 * through answerThrough.
 */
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
    // `kPath` already ends in "?", so the query text follows it directly. A null request is sent
    // with an empty id.
    shortcutremind::sendGet(*this, getAddress() + kPath
                                       + platform::text::QueryBuilder {
                                           { "imei", getDeviceUID() },
                                           { "token", getToken() },
                                           { "shortcut_id", request ? request->shortcut_id : "" } }
                                             .str());
}

void ShortcutDeleteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Kept in a local because the lambda below needs the root of the answer, not just the payload.
    // The lambda holds it by reference, so it must outlive the answerThrough call.
    const logic::CommandAnswer answer = shortcutremind::readAnswer(body, length);
    shortcutremind::answerThrough(
        this, callback, &IShortcutRemindCallback::shortcutDeleteCallback, answer,
        [&](const Json::Value& zumet, IShortcutRemindCallback::ShortcutDeleteResponseStruct& response) {
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
            // The id sits beside "zumet", at the root.
            if (JSON_IsMember(answer.root, "result"))
                response.shortcut_id = JSON_GET_STRING(logic::memberOf(answer.root, "result"), "shortcut_id");
        });
}
