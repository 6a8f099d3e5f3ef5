/*
 * Keeps one optional text and a counter for the current device root. The counter rises with each
 * setString(), even when the text is the same as before, so comparing counts reveals a new copy.
 */
#include "platform/device/Pasteboard.h"

namespace platform {

struct Pasteboard::State {
    // A copied empty string is still a value here, distinct from nothing copied.
    std::optional<std::string> text;
    int changeCount { 0 };
};

Pasteboard& Pasteboard::generalPasteboard()
{
    static Pasteboard pasteboard;
    return pasteboard;
}

void Pasteboard::setString(std::string text)
{
    const auto state = m_states.get();
    state->text = std::move(text);
    ++state->changeCount;
}

std::optional<std::string> Pasteboard::string()
{
    return m_states.get()->text;
}

int Pasteboard::changeCount()
{
    return m_states.get()->changeCount;
}

}  // namespace platform
