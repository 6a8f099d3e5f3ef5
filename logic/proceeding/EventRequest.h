#pragma once
// How the event commands send: the query or form starts with the device id,
// every value is percent-encoded once, and the address is logged (secrets
// masked) before the request goes out. A form body is never logged.
// Stateless; main thread.

#include "logic/command/HttpClient.h"
#include "platform/text/QueryBuilder.h"

#include <string>

namespace proceeding {

// "imei=<device id>", to which a command adds its own parameters.
platform::text::QueryBuilder deviceQuery();

// A GET of the API address + `path` + `query`.
void sendEventGet(HttpClient& client, const char* path, const platform::text::QueryBuilder& query,
                  const HttpHeaders& headers = {});

// A form POST of `form` to the API address + `path`.
void postEventForm(HttpClient& client, const char* path, const std::string& form);

} // namespace proceeding
