#pragma once
// The server's answer to the extension's two requests: a JSON object with a
// "zumet" object holding "result_code" (0 for success, a number or numeric
// text), "desc" and "result". Pure; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ringward {

struct ServerReply {
    // None when absent or neither a number nor numeric text.
    std::optional<std::int64_t> resultCode;
    // As written for the log: the number, the text, or "(null)".
    std::string resultCodeText { "(null)" };
    std::optional<std::string> desc; // none when absent or not a text
    std::string result;              // empty when absent or not a text
    bool succeeded() const { return resultCode == 0; }
};

// None for a reply that is not one JSON object with a "zumet" object.
std::optional<ServerReply> parseServerReply(std::string_view body);

} // namespace ringward
