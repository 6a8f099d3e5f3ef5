#pragma once
// The request of the caller-data commands that carry nothing but the token:
// a GET of the API address, the path and "?token=", with the form
// Content-Type and no body. The logged address shows no token. Main thread.

#include "logic/command/HttpClient.h"

namespace logic::contacts {

void sendTokenQuery(HttpClient& client, const char* path);

} // namespace logic::contacts
