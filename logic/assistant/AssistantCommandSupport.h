#pragma once
// Small helpers shared by the assistant commands' answer handlers. Main
// thread only.

#include <cstddef>
#include <string>

#include <json/value.h>

class ICommand;

namespace assistant {

// Logs the parsed answer in the styled form at DEBUG, secrets masked.
void logAnswer(const Json::Value& root);

// Logs a body that could not be read, secrets masked, at ERROR.
void logUnreadableBody(const char* body, std::size_t length);

// Reads the top-level "code" and "msg"; the payload "zumet" when the code is
// 0 and the answer has it as an object, otherwise null.
const Json::Value* readPayload(const Json::Value& root, int& code, std::string& message);

// Asks the module manager to delete the command; it is gone afterwards.
void finishCommand(ICommand* command);

} // namespace assistant
