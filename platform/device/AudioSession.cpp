/*
 * Applies category and activation requests to the state of the current device root and logs them.
 * Both setters take the same path: build a change, mark it failed if a failure is pending, log it,
 * then either use up that failure or store the new value. No request is checked against the
 * session's state or the available input.
 */
#include "platform/device/AudioSession.h"

#include "platform/core/Clock.h"

namespace platform {

struct AudioSession::State {
    AudioSessionCategory category { AudioSessionCategory::SoloAmbient };
    bool active { false };
    bool inputAvailable { true };
    // A value here makes the next request fail with that text; even an empty text counts.
    std::optional<std::string> categoryFailure;
    std::optional<std::string> activationFailure;
    std::vector<AudioSessionChange> changes;
};

AudioSession& AudioSession::sharedInstance()
{
    static AudioSession session;
    return session;
}

bool AudioSession::setCategory(AudioSessionCategory category, std::string* error)
{
    // Fetched once, so the log entry, the failure and the new value belong to one state.
    const auto state = m_states.get();
    AudioSessionChange change;
    change.kind = AudioSessionChange::Kind::Category;
    change.category = category;
    change.time = Clock::now();
    change.succeeded = !state->categoryFailure;
    // Logged before the outcome is acted on, so refused requests appear too.
    state->changes.push_back(change);
    if (state->categoryFailure) {
        if (error)
            *error = *state->categoryFailure;
        state->categoryFailure.reset();
        return false;
    }
    state->category = category;
    return true;
}

AudioSessionCategory AudioSession::category()
{
    return m_states.get()->category;
}

bool AudioSession::setActive(bool active, std::string* error)
{
    const auto state = m_states.get();
    AudioSessionChange change;
    change.kind = AudioSessionChange::Kind::Activation;
    // An activation entry carries the category in force at that moment, while a category entry
    // leaves `active` at false.
    change.category = state->category;
    change.active = active;
    change.time = Clock::now();
    change.succeeded = !state->activationFailure;
    state->changes.push_back(change);
    if (state->activationFailure) {
        if (error)
            *error = *state->activationFailure;
        state->activationFailure.reset();
        return false;
    }
    state->active = active;
    return true;
}

bool AudioSession::isActive()
{
    return m_states.get()->active;
}

bool AudioSession::inputIsAvailable()
{
    return m_states.get()->inputAvailable;
}

void AudioSession::setInputAvailable(bool available)
{
    m_states.get()->inputAvailable = available;
}

void AudioSession::failNextCategoryChange(std::string error)
{
    m_states.get()->categoryFailure = std::move(error);
}

void AudioSession::failNextActivation(std::string error)
{
    m_states.get()->activationFailure = std::move(error);
}

std::vector<AudioSessionChange> AudioSession::changes()
{
    return m_states.get()->changes;
}

}  // namespace platform
