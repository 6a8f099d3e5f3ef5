/*
 * Sends notes, chat texts and images to a team and reads back the server's receipt. The two text
 * commands send a form through the shared frame, while the image command assembles a multipart
 * body itself and calls httpRequest directly. Where no request goes out, the work is posted to the
 * main run loop, so that a command is neither reported nor finished inside its own start. Such
 * posted work holds a weak pointer to the command's alive member and does nothing once the command
 * is gone.
 */
#include "logic/projectteam/TeamMessagingCommands.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/projectteam/IProjectTeam.h"
#include "platform/core/RunLoop.h"

#include <string_view>

using platform::text::QueryBuilder;

namespace {

constexpr std::string_view kCrLf = "\r\n";

// A template because the text and image answers are separate record types that share these four
// fields.
template <class Response>
void readSent(const Json::Value& zumet, Response& response)
{
    // A send the server answers without a code went through.
    JSON_GET_RESULT_CODE_OR(zumet, response.result_code, 0);
    response.timestamp = JSON_GET_INT(zumet, "timestamp");
    response.uid = JSON_GET_INT(zumet, "uid");
    response.desc = JSON_GET_STRING(zumet, "desc");
}

void readEventId(const Json::Value& zumet, int& eventId)
{
    // Without "result" the event id keeps the 0 it started with.
    if (JSON_IsMember(zumet, "result"))
        eventId = JSON_GET_INT(logic::memberOf(zumet, "result"), "event_id");
}

// A quote or a line break in a file name would end the disposition line and
// let the name write headers of its own; they are escaped as form-data names
// escape them.
std::string dispositionFileName(std::string_view name)
{
    // For example, a"b.jpg becomes a%22b.jpg. All other bytes are copied unchanged, so UTF-8 names
    // pass through as they are.
    std::string safe;
    safe.reserve(name.size());
    for (const char c : name) {
        switch (c) {
        case '"':
            safe += "%22";
            break;
        case '\r':
            safe += "%0D";
            break;
        case '\n':
            safe += "%0A";
            break;
        default:
            safe += c;
        }
    }
    return safe;
}

} // namespace

void GroupSendNoteCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::sendNoteRequestStruct>(request);
    sendForm(kPath, QueryBuilder { { "group_id", record.group_id }, { "note_content", record.note_content } },
             Style::Body);
}

void GroupSendNoteCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Logged before parsing, so an answer that cannot be read still shows up in the log.
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    IProjectTeamCallback::groupChatOrNoteResponseStruct response;
    answer(body, length, response, &IProjectTeamCallback::groupSendNoteCallback, [&](const Json::Value& zumet) {
        readSent(zumet, response);
    });
}

void GroupSendChatCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::sendChatRequestStruck>(request);
    sendForm(kPath, QueryBuilder { { "group_id", record.group_id }, { "note_content", record.note_content } },
             Style::Body);
}

void GroupSendChatCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    IProjectTeamCallback::groupChatOrNoteResponseStruct response;
    answer(body, length, response, &IProjectTeamCallback::groupSendChatCallback, [&](const Json::Value& zumet) {
        readSent(zumet, response);
        readEventId(zumet, response.event_id);
    });
}

void SendImageCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::sendImageRequestStruct>(request);
    // Copied before the length check, because the record may be gone when the answer arrives and a
    // rejected request must report its id too.
    msg_id = record.msg_id;

    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    // A length of 10 with 8 bytes of data is rejected, while a length of 8 with 10 bytes sends the
    // first 8. A length of 0 passes and sends an empty file part.
    if (record.file_length < 0 || static_cast<std::size_t>(record.file_length) > record.file_data.size()) {
        // Never an upload of other memory or of a cut file; the failure comes
        // later, like every other answer.
        platform::RunLoop::main().post([this, weak = std::weak_ptr<bool>(alive)] {
            // The member alive dies with the command, so an expired pointer means that this no
            // longer exists. Check and call run on the main thread, where the command also lives,
            // so it cannot vanish between them.
            if (!weak.expired())
                onHttpDisconnectWithError("");
        });
        return;
    }
    const std::string delimiter = std::string("--") + kBoundary;
    std::string body;
    // Each part is a delimiter line, a disposition line, an empty line and the value. The value is
    // written as it is, so the contacts stay plain JSON.
    const auto addPart = [&](std::string_view name, std::string_view value) {
        body.append(delimiter).append(kCrLf);
        body.append("content-disposition: form-data; name=\"").append(name).append("\"");
        body.append(kCrLf).append(kCrLf).append(value).append(kCrLf);
    };
    addPart("imei", getDeviceUID());
    addPart("token", getToken());
    addPart("contacts", record.contacts);
    body.append(delimiter).append(kCrLf);
    // The file part is written by hand, since it needs a file name and a content type that addPart
    // does not write.
    body.append("content-disposition: form-data; name=\"file_audio\"; filename=\"")
        .append(dispositionFileName(record.file_name))
        .append("\"")
        .append(kCrLf);
    body.append("Content-Type: application/octet-stream; charset=UTF-8").append(kCrLf).append(kCrLf);
    // Appended by length and not as a C string, so zero bytes inside the image do not cut it
    // short.
    body.append(reinterpret_cast<const char*>(record.file_data.data()), static_cast<std::size_t>(record.file_length));
    // The server expects the body to end with the bare delimiter.
    body.append(kCrLf).append(delimiter);

    // The length is taken from the finished body; anything appended after this point would make
    // Content-Length wrong.
    const HttpHeaders headers {
        { "Content-Type", std::string("multipart/form-data, boundary=") + kBoundary },
        { "Content-Length", std::to_string(body.size()) },
    };
    httpRequest(url, POST, headers, body.data(), body.size(), nullptr);
}

void SendImageCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("\r\n pbyHttpBody:%s", body, length);
    IProjectTeamCallback::sendImageResponseStruct response;
    // Set before the answer is read, so the callback can match a failure to its message even when
    // there is no payload.
    response.msg_id = msg_id;
    answer(body, length, response, &IProjectTeamCallback::sendImageCallback, [&](const Json::Value& zumet) {
        readSent(zumet, response);
        readEventId(zumet, response.event_id);
    });
}

void UpdateDataCommand::excuteCommand(void*, const void*, void*)
{
    // Nothing is sent and nothing reported; the command only leaves the live
    // list, on a later pass so that it is never deleted inside its own start.
    platform::RunLoop::main().post([this, weak = std::weak_ptr<bool>(alive)] {
        // The check covers a command that was deleted before this pass came round.
        if (!weak.expired())
            logic::finishCommand(this);
    });
}

void UpdateDataCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Only logs: ending the command is left to the work posted by excuteCommand.
    logic::logWholeBody("\r\n pbyHttpBody:%s", body, length);
}
