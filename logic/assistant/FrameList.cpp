/*
 * Maps each JSON element to at most one text, appended to what the caller's list already holds.
 */
#include "logic/assistant/FrameList.h"

#include "logic/command/CommandAnswer.h"

namespace assistant {

void appendFrames(const Json::Value& frames, std::list<std::string>& out)
{
    // For example, ["a", null, 5, true] appends "a", "" and "true".
    logic::forEachElement(frames, [&](const Json::Value& frame) {
        if (frame.isString())
            out.push_back(frame.asString());
        else if (frame.isNull())
            out.emplace_back();
        else if (frame.isBool())
            out.emplace_back(frame.asBool() ? "true" : "false");
    });
}

} // namespace assistant
