/*
 * Starts the device query and sends the event requests: a GET carries its parameters in the
 * address, a POST in its body.
 */
#include "logic/proceeding/EventRequest.h"

#include "logic/core/Settings.h"

namespace proceeding {

platform::text::QueryBuilder deviceQuery()
{
    return platform::text::QueryBuilder { { "imei", getDeviceUID() } };
}

void sendEventGet(HttpClient& client, const char* path, const platform::text::QueryBuilder& query,
                  const HttpHeaders& headers)
{
    // Nothing is put between the parts, so `path` must itself end in "?", as "events/del.json?"
    // does.
    const std::string url = getAddress() + path + query.str();
    HttpClient::logRequestUrl(url);
    client.httpRequest(url, HttpClient::GET, headers, nullptr, 0, nullptr);
}

void postEventForm(HttpClient& client, const char* path, const std::string& form)
{
    const std::string url = getAddress() + path;
    HttpClient::logRequestUrl(url);
    client.httpRequest(url, HttpClient::POST, HttpClient::formHeaders(), form.data(), form.size(), nullptr);
}

} // namespace proceeding
