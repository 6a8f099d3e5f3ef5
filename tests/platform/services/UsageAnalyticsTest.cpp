/*
 * Checks that usage analytics takes its app key from settings alone, and that the shared recorder
 * keeps events and page views only once it has been started, with page views timed by the main run
 * loop's virtual clock.
 */
#include "platform/services/UsageAnalytics.h"

#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::AnalyticsRecord;
using platform::UsageAnalytics;

TEST(UsageAnalyticsTest, TheAppKeyIsASettingWithoutBuiltInValue)
{
    test::ScopedEnv none(UsageAnalytics::kAppKeyEnvironmentVariable, nullptr);
    EXPECT_EQ(UsageAnalytics::appKeySetting(), "");
    // An empty key is refused, so without a setting analytics stays off.
    EXPECT_FALSE(UsageAnalytics::shared().startWithAppKey(UsageAnalytics::appKeySetting()));
    EXPECT_FALSE(UsageAnalytics::shared().isStarted());

    // Both guards hold the same variable. They are destroyed in reverse order, so the first one
    // restores the original value last.
    test::ScopedEnv fromEnvironment(UsageAnalytics::kAppKeyEnvironmentVariable, "env-key");
    EXPECT_EQ(UsageAnalytics::appKeySetting(), "env-key");
    platform::UserDefaults::standard().setObjectForKey("defaults-key", UsageAnalytics::kAppKeyDefaultsKey);
    EXPECT_EQ(UsageAnalytics::appKeySetting(), "defaults-key") << "the user default wins";
}

TEST(UsageAnalyticsTest, RecordsEventsAndPageViewsOnceStarted)
{
    auto& analytics = UsageAnalytics::shared();
    // Dropped, not queued for later: the two records counted below do not include it.
    analytics.event("before-start");
    ASSERT_TRUE(analytics.startWithAppKey("app-key", 0, ""));
    EXPECT_EQ(analytics.appKey(), "app-key");
    EXPECT_EQ(analytics.reportPolicy(), 0);
    EXPECT_EQ(analytics.channelId(), "");

    analytics.event("gift", "rose");
    analytics.beginLogPageView("AssistantViewController");
    platform::RunLoop::main().advance(5);
    analytics.endLogPageView("AssistantViewController");
    analytics.endLogPageView("AssistantViewController"); // no second view without a begin

    const auto records = analytics.records();
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].kind, AnalyticsRecord::Kind::Event);
    EXPECT_EQ(records[0].name, "gift");
    EXPECT_EQ(records[0].label, "rose");
    EXPECT_EQ(records[1].kind, AnalyticsRecord::Kind::PageView);
    EXPECT_EQ(records[1].name, "AssistantViewController");
    // The record carries the time of the begin call, and its duration is the 5 seconds the clock
    // was advanced before the end call.
    EXPECT_NEAR(records[1].time, test::kVirtualEpoch, 1e-6);
    EXPECT_NEAR(records[1].duration, 5, 1e-6);
}
