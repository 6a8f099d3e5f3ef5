#pragma once
// The conversation fixture with the assistant table and view as well, a
// network that is up, and pictures served by the loopback server under
// "/pictures/". The caches are dropped after each test.

#include "tests/app/assistant/ConversationFixture.h"

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetPhizData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/shell/Utility.h"
#include "platform/core/Files.h"
#include "platform/net/Reachability.h"
#include "tests/app/download/HostilePictures.h"

#include <sys/stat.h>

namespace conversation_test {

class CacheTest : public ConversationTest {
protected:
    void SetUp() override
    {
        ConversationTest::SetUp();
        AssaistantDataHandle::createAssaistantTable();
        AssaistantDataHandle::createAssaistantSessionView();
    }

    void TearDown() override
    {
        AssistantGetSessionData::attemptDealloc();
        AssistantGetAssistantData::attemptDealloc();
        AssistantGetGiftData::attemptDealloc();
        AssistantGetPhizData::attemptDealloc();
        ConversationTest::TearDown();
    }

    // A good picture named by `tag`: only what decodes is stored.
    static std::string png(const std::string& tag) { return hostile::taggedPng(tag); }
    // Serves `bytes` at "/pictures/<name>" and answers its address.
    std::string picture(const std::string& name, const std::string& bytes)
    {
        server.route("GET", "/pictures/" + name, testserver::Response::text(bytes));
        return address(name);
    }
    std::string address(const std::string& name) const { return server.baseUrl() + "pictures/" + name; }
    int fetches(const std::string& name) const { return server.hits("GET", "/pictures/" + name); }

    // Runs the loop a little, so that whatever is still to come would.
    static void settle() { test::pumpUntil([] { return false; }, 0.3); }

    static std::optional<std::string> contents(const std::string& path) { return platform::Files::read(path); }
    static mode_t modeOf(const std::string& path)
    {
        struct stat info {};
        return ::stat(path.c_str(), &info) == 0 ? (info.st_mode & 0777) : 0;
    }
};

} // namespace conversation_test
