#pragma once
// Small helpers shared by the account commands' request and answer code.
// Main thread only.

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>

#include <json/value.h>

class ICommand;

namespace account {

// The text of a fixed-size field up to its NUL (or its width when a caller
// left no NUL).
template <std::size_t N>
std::string_view fieldText(const char (&field)[N])
{
    return std::string_view(field, strnlen(field, N));
}

// Logs the parsed answer in the styled form at DEBUG, secrets masked.
void logAnswer(const Json::Value& root);

// Logs a body that could not be read, secrets masked, at ERROR.
void logUnreadableBody(const char* body, std::size_t length);

// Reads the top-level "code" and "msg"; the payload "zumet" when the code is
// 0 and the answer has it, otherwise null.
const Json::Value* readPayload(const Json::Value& root, int& code, std::string& message);

// Asks the module manager to delete the command; it is gone afterwards.
void finishCommand(ICommand* command);

} // namespace account
