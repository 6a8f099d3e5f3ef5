/*
 * Checks when reachability watchers announce a change of network status, using a status set by the
 * test in place of the real network. The fixture records the sender of each notification. Setting
 * a status only queues the announcement, so tests poll the main run loop before judging what was
 * sent.
 */
#include "platform/net/Reachability.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::NetworkStatus;
using platform::Reachability;

class ReachabilityTest : public testing::Test {
protected:
    void SetUp() override
    {
        platform::NotificationCenter::defaultCenter().addObserver(
            this, platform::kReachabilityChangedNotification,
            [this](const platform::Notification& note) { senders.push_back(note.sender); });
    }
    // The set status is shared by all watchers, so it is cleared to keep it from reaching the next
    // test.
    void TearDown() override { Reachability::clearNetworkStatusForTesting(); }

    std::vector<const void*> senders;
};

TEST_F(ReachabilityTest, SetStatusIsReportedAndAnnouncedOnALaterPass)
{
    auto watcher = Reachability::reachabilityForInternetConnection();
    ASSERT_TRUE(watcher->startNotifier());
    Reachability::setNetworkStatusForTesting(NetworkStatus::NotReachable);
    Reachability::setNetworkStatusForTesting(NetworkStatus::ReachableViaWWAN);

    EXPECT_EQ(watcher->currentReachabilityStatus(), NetworkStatus::ReachableViaWWAN);
    // Both changes are visible through the getter at once, but nothing may be announced from
    // inside the setter.
    EXPECT_TRUE(senders.empty());
    platform::RunLoop::main().poll();
    // Two changes may be announced separately or together, so the count is left open and only the
    // sender is checked.
    EXPECT_FALSE(senders.empty());
    for (const void* sender : senders)
        EXPECT_EQ(sender, watcher.get());
}

TEST_F(ReachabilityTest, NoChangeNoNotification)
{
    Reachability::setNetworkStatusForTesting(NetworkStatus::ReachableViaWiFi);
    auto watcher = Reachability::reachabilityForInternetConnection();
    watcher->startNotifier();
    // Setting the same value again is not a change. The status was fixed before the watcher
    // started, so it has no earlier value to differ from.
    Reachability::setNetworkStatusForTesting(NetworkStatus::ReachableViaWiFi);
    platform::RunLoop::main().poll();
    EXPECT_TRUE(senders.empty());
}

TEST_F(ReachabilityTest, StoppedOrDeletedWatchersStaySilent)
{
    Reachability::setNetworkStatusForTesting(NetworkStatus::ReachableViaWiFi);
    auto stopped = Reachability::reachabilityForInternetConnection();
    auto deleted = Reachability::reachabilityForInternetConnection();
    // Kept alive but never started, so it must stay silent as well.
    auto unstarted = Reachability::reachabilityForInternetConnection();
    stopped->startNotifier();
    deleted->startNotifier();
    stopped->stopNotifier();
    Reachability::setNetworkStatusForTesting(NetworkStatus::NotReachable);
    // The queued announcement must cope with its watcher being gone when the loop runs it.
    deleted.reset(); // after the change was queued
    platform::RunLoop::main().poll();
    EXPECT_TRUE(senders.empty());
}

} // namespace
