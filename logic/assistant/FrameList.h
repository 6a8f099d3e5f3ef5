#pragma once
// The animation frames the gift list and the emoticon answers carry: a list
// of picture addresses. Stateless; any thread.

#include <list>
#include <string>

#include <json/value.h>

namespace assistant {

// Appends each element of `frames` (an array in order, or an object's member
// values in name order; nothing for anything else): a text as it is, null as
// "", a boolean as "true" or "false". A number, an object or an array names
// no picture and is skipped.
void appendFrames(const Json::Value& frames, std::list<std::string>& out);

} // namespace assistant
