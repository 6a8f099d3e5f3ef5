/*
 * Joins the configured address, `path` and the token query, logs the result, then requests it;
 * `path` must bring no "?" of its own.
 */
#include "logic/contacts/DirectoryQuery.h"

#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

namespace logic::contacts {

void sendTokenQuery(HttpClient& client, const char* path)
{
    const std::string url
        = getAddress() + path + "?" + platform::text::QueryBuilder { { "token", getToken() } }.str();
    HttpClient::logRequestUrl(url);
    client.httpRequest(url, HttpClient::GET, HttpClient::formHeaders(), nullptr, 0, nullptr);
}

} // namespace logic::contacts
