#pragma once
// The one line the development server logs per request: method, path, the
// query and form pairs with every secret value (token, passwords, session
// keys, client secrets, verifiers) replaced by "***", a value longer than
// 512 bytes by its size, and the answer's status. Values are percent-encoded
// again, so a line never carries raw control characters. Pure; any thread.

#include <string>
#include <string_view>

#include "tests/server/HttpMessage.h"

namespace devserver {

// True for field names whose values must not be logged.
bool isSecretField(std::string_view name);

// A push connection's opening: "POST /aliveconnection.json HTTP/1.1 form{imei=...&token=***}".
std::string openingLogLine(std::string_view requestLine, const testserver::Pairs& form);

// "GET /interface2/account/policy.json?token=*** -> 200"; an opened envelope
// shows its decrypted form as "envelope{...}", another form post as "form{...}".
std::string requestLogLine(const testserver::Request& request, int status);

}  // namespace devserver
