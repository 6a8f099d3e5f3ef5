#pragma once
// The library's styled JSON form: three-space indent, one member per line,
// members in name order, short scalar arrays on one line, a final newline,
// and text kept as raw UTF-8 (jsoncpp's own styled writer escapes it).
// Also the one JSON parser of the logic library, which never throws.
// Stateless; any thread.

#include <string>
#include <string_view>

#include <json/value.h>

namespace logic {

std::string toStyledString(const Json::Value& value);

// Parses like the classic reader (comments allowed, any root kind, trailing
// text ignored). False, and `out` null, when the text is not JSON.
bool parseJson(std::string_view text, Json::Value& out);

// The object a text holds: the JSON text of an object, or the JSON text of a
// string that holds an object's text (a server may send either). False, and
// `out` null, for anything else.
bool parseJsonObject(std::string_view text, Json::Value& out);

}  // namespace logic
