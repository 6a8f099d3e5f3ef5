#pragma once
// The assistant area's tables and data caches as far as the application
// delegate drives them at sign-in, in the foreground and at termination: the
// per-user tables, the process-wide caches, and the two pushed-message entry
// points. The assistant screens build on these. Main thread.

#include <memory>
#include <string>

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/SessionDataHandle.h"
#include "platform/core/Value.h"

// The conversation data cache.
class AssistantGetSessionData {
public:
    static std::shared_ptr<AssistantGetSessionData> shareAssistantGetSessionData();
    static void attemptDealloc();

    // Pushed messages of type 10 and 80 ({"kMessageContent": message}); the
    // number of each handed over so far is kept for the badge recount.
    bool handleMESSAGE10(const platform::Dictionary& userInfo);
    bool handleMESSAGE80(const platform::Dictionary& userInfo);
    int handledMessages() const { return m_handled; }

private:
    int m_handled { 0 };
};

// The assistant data cache: it follows "ASSISTANT_INFO_NOTIFICATION" from its
// creation on.
class AssistantGetAssistantData {
public:
    static constexpr const char* kPendingDefaultsKey = "HASDOWNTHEASSISTANTDATA";

    static std::shared_ptr<AssistantGetAssistantData> shareAssistantGetSessionData();
    static void attemptDealloc();

    AssistantGetAssistantData();
    ~AssistantGetAssistantData();

    // With a network the download starts over from the first assistant;
    // without one it is left for the next return to the foreground.
    void requestAssistantData();
    const platform::Array& assistants() const { return m_assistants; }
    int downloadPosition() const { return m_position; }

private:
    platform::Array m_assistants;
    int m_position { -1 };
};

class AssistantGetGiftData {
public:
    static constexpr const char* kPendingDefaultsKey = "HASDOWNTHEGIFTDATA";

    // "gifts_<user id>".
    static void createGiftTable();
    static std::shared_ptr<AssistantGetGiftData> shareAssistantGetGiftData();
    static void attemptDealloc();
    void requestGiftData() { }
};

class AssistantGetPhizData {
public:
    static std::shared_ptr<AssistantGetPhizData> shareAssistantGetPhizData();
    static void attemptDealloc();
};

// The gift payment handle.
class AlixPayHandle {
public:
    static std::shared_ptr<AlixPayHandle> shareAlixPayHandle();
    static void attemptDealloc();
};
