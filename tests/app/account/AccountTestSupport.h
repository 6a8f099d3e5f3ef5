#pragma once
// Shared pieces of the account adapter and facade tests: a loopback server
// that the API address points at, the time zone pinned, a recording
// application delegate for the expired-sign-in alert, and a recorder of the
// notifications the adapters post.

#include "app/account/AccountAdapter.h"
#include "logic/command/HttpConnection.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/NotificationCenter.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Application.h"
#include "tests/app/support/RecordingAppDelegate.h"
#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace accounttest {

using RecordingDelegate = apptest::RecordingAppDelegate;
using test::PostRecorder;

inline std::string answer(const std::string& zumet)
{
    return R"({"code":0,"msg":"ok","zumet":)" + zumet + "}";
}

class AccountTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::UserDefaults::standard().setObjectForKey(server.baseUrl(), "kAddress");
        platform::UserDefaults::standard().setObjectForKey(server.publicKeyBase64(), "rsakey");
        ui::Application::shared().setDelegate(delegate);
    }

    void TearDown() override
    {
        AccountAdapter::resetForTesting();
        ManagerModule::resetForTesting();
        ui::Application::shared().reset();
    }

    // Runs the loop until `recorder` holds `count` posts.
    static bool waitForPosts(const PostRecorder& recorder, std::size_t count)
    {
        return test::pumpUntil([&] { return recorder.posts.size() >= count; });
    }

    // Lets late events happen: a repeat that should not come gets its chance.
    static void drain() { test::pumpUntil([] { return false; }, 0.2); }

    static std::string text(const platform::Dictionary& info, const std::string& key)
    {
        auto found = info.find(key);
        return found == info.end() ? std::string("<absent>") : found->second.string();
    }

    static std::string defaultText(const char* key)
    {
        return platform::UserDefaults::standard().stringForKey(key);
    }

    test::ScopedEnv zone { "TZ", "Asia/Shanghai" };
    testserver::HttpServer server;
    std::shared_ptr<RecordingDelegate> delegate { std::make_shared<RecordingDelegate>() };
};

} // namespace accounttest
