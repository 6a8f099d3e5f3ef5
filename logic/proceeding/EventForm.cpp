/*
 * Posts a finished form body to the API address plus a path, and copies the event object of an add
 * or update answer into a response record. Neither function keeps state: the caller brings the
 * client and the record to fill.
 */
#include "logic/proceeding/EventForm.h"

#include "logic/command/HttpClient.h"
#include "logic/core/JsonReaders.h"

namespace proceeding {

void postEventForm(HttpClient& client, const char* path, const std::string& form)
{
    const std::string url = getAddress() + path;
    HttpClient::logRequestUrl(url);
    client.httpRequest(url, HttpClient::POST, HttpClient::formHeaders(), form.data(), form.size(), nullptr);
}

// Assigns every field it names, so a missing key replaces an earlier value in `out` with empty
// text or 0.
void readEvent(const Json::Value& event, IProceedingCallback::EventsResponseStruct& out)
{
    out.event_id = JSON_GET_STRING(event, "event_id");
    // The server writes this key with a trailing blank; the plain spelling is
    // not its.
    out.event_uuid = JSON_GET_STRING(event, "event_uuid ");
    out.imei = JSON_GET_STRING(event, "imei");
    out.title = JSON_GET_STRING(event, "title");
    out.position = JSON_GET_STRING(event, "position");
    out.type = JSON_GET_STRING(event, "type");
    out.repeat = JSON_GET_STRING(event, "repeat");
    out.remind = JSON_GET_STRING(event, "remind");
    out.start_time = JSON_GET_STRING(event, "start_time");
    out.end_time = JSON_GET_STRING(event, "end_time");
    out.desc_text = JSON_GET_STRING(event, "desc_text");
    out.last_read_time = JSON_GET_STRING(event, "last_read_time");
    out.last_modify_time = JSON_GET_STRING(event, "last_modify_time");
    // The one field read as a number; the times above stay in the server's own text form.
    out.is_read = JSON_GET_INT(event, "is_read");
}

} // namespace proceeding
