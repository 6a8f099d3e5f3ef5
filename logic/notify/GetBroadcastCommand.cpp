/*
 * Fetches the announcements and hands them over as a list. excuteCommand stores the callback and
 * sends the device id, the token and the caller's stamp in a GET. onHttpResponse reads the
 * top-level fields, converts each entry through readBroadcast and reports once, passing this
 * command as the key of the request.
 */
#include "logic/notify/GetBroadcastCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/core/FixedText.h"
#include "logic/notify/INotify.h"
#include "logic/notify/INotifyCallback.h"
#include "platform/text/QueryBuilder.h"

namespace {

using Response = INotifyCallback::GetBroadcastResponseStruct;

// Every field is kept as text, including the date and the read status, so any interpretation is
// left to the receiver. Note that "broad_href" is stored as link.
Response::Broadcast readBroadcast(const Json::Value& element)
{
    Response::Broadcast broadcast;
    broadcast.id = JSON_GET_STRING(element, "broad_id");
    broadcast.title = JSON_GET_STRING(element, "broad_title");
    broadcast.date = JSON_GET_STRING(element, "broad_date");
    broadcast.from = JSON_GET_STRING(element, "broad_from");
    broadcast.kind = JSON_GET_STRING(element, "broad_kind");
    broadcast.link = JSON_GET_STRING(element, "broad_href");
    broadcast.description = JSON_GET_STRING(element, "broad_desc");
    broadcast.readStatus = JSON_GET_STRING(element, "read_status");
    return broadcast;
}

} // namespace

void GetBroadcastCommand::excuteCommand(void* callback, const void* request, void*)
{
    m_callback = static_cast<INotifyCallback*>(callback);
    INotify::GetBroadcastRequestStruct empty;
    // Refers to the caller's record, or to the zero-filled `empty` when the request is null, so
    // `empty` must outlive the use of `record`.
    const auto& record = request ? *static_cast<const INotify::GetBroadcastRequestStruct*>(request) : empty;

    const std::string url = getAddress() + "org/broadcast.json?"
                            + platform::text::QueryBuilder {
                                  { "imei", getDeviceUID() },
                                  { "token", getToken() },
                                  { "timestamp", logic::fixedText(record.timestamp) },
                              }.str();
    logRequestUrl(url);
    httpRequest(url, GET, formHeaders(), nullptr, 0, nullptr);
}

void GetBroadcastCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    Response response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            // The code starts at -1 in this record, not at the -2 used by the "more" service, and
            // keeps that value when the answer carries none.
            JSON_GET_RESULT_CODE(zumet, response.resultCode);
            response.userId = JSON_GET_STRING(zumet, "userid");
            response.description = JSON_GET_STRING(zumet, "desc");
            // Read as an integer here, while the request carries its stamp as text; a receiver
            // that sends it back has to format it first.
            response.timestamp = JSON_GET_INT(zumet, "timestamp");
            // Entries are appended in the answer's order; neither sorting nor removal of
            // duplicates happens here.
            logic::forEachElement(logic::memberOf(logic::memberOf(zumet, "result"), "broadcast"),
                                  [&](const Json::Value& element) {
                                      response.broadcasts.push_back(readBroadcast(element));
                                  });
        },
        [&](int code, const std::string& message) {
            if (m_callback)
                m_callback->getBroadcastCallback(code, message, response, this);
        });
}

// Sets the flag as well as returning empty text, so the caller's variable has a definite value
// whatever it held before. The headers are left untouched.
std::string GetBroadcastCommand::kickBack(bool& isFileName, HttpHeaders&)
{
    isFileName = false;
    return {};
}
