/*
 * Drives the shared LocalNotifications scheduler on a virtual clock: a test schedules through the
 * singleton, moves time with RunLoop::advance or runs one pass with poll, then reads what was
 * delivered, what is still scheduled and when it fires next. Fire dates are absolute seconds,
 * while advance takes a duration. Deliveries accumulate in the shared object, so the expected
 * counts hold only if a test starts with nothing scheduled or delivered and the clock at
 * kVirtualEpoch.
 */
#include "platform/device/LocalNotifications.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::CalendarUnit;
using platform::LocalNotification;
using platform::LocalNotifications;
using platform::RunLoop;

namespace {

constexpr double kDay = 86400;
constexpr double kWeek = 7 * kDay;

// Only builds the notification; the caller schedules it. The UTC zone keeps a day at 86400
// seconds, so tests can predict repeats by adding kDay, and the daylight saving test overrides it.
// The first test's handler reads the userInfo entry with at(), which throws if the key is missing.
LocalNotification reminder(double fireDate, CalendarUnit repeat)
{
    LocalNotification notification;
    notification.fireDate = fireDate;
    notification.repeatInterval = repeat;
    notification.timeZone = "UTC";
    notification.alertBody = "您的Corvela想您了哦。";
    notification.soundName = LocalNotification::kDefaultSoundName;
    notification.userInfo = { { "CVRLocalNotification", "1" } };
    return notification;
}

std::size_t deliveredCount() { return LocalNotifications::shared().delivered().size(); }

}  // namespace

TEST(LocalNotificationsTest, AWeekAheadDailyReminderFiresOnTheClockAndRepeats)
{
    auto& notifications = LocalNotifications::shared();
    int received = 0;
    notifications.setHandler([&received](const LocalNotification& notification) {
        EXPECT_EQ(notification.userInfo.at("CVRLocalNotification"), "1");
        ++received;
    });
    const auto id = notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch + kWeek, CalendarUnit::Day));
    ASSERT_EQ(notifications.scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(notifications.scheduledLocalNotifications()[0].fireDate, test::kVirtualEpoch + kWeek);

    // Stops one second short of the fire date to show that nothing is early; the following advance
    // of 1 lands exactly on it.
    RunLoop::main().advance(kWeek - 1);
    EXPECT_EQ(deliveredCount(), 0u);
    RunLoop::main().advance(1);
    ASSERT_EQ(deliveredCount(), 1u);
    EXPECT_EQ(received, 1);
    const auto first = notifications.delivered()[0];
    EXPECT_EQ(first.notification.alertBody, "您的Corvela想您了哦。");
    EXPECT_NEAR(first.deliveredAt, test::kVirtualEpoch + kWeek, 1e-3);
    EXPECT_EQ(notifications.nextFireDate(id), test::kVirtualEpoch + kWeek + kDay);

    // The first delivery came on day 7, so two more days bring those of days 8 and 9: the total is
    // 3, and index 2 holds day 9.
    RunLoop::main().advance(2 * kDay);
    ASSERT_EQ(deliveredCount(), 3u);
    EXPECT_NEAR(notifications.delivered()[2].deliveredAt, test::kVirtualEpoch + kWeek + 2 * kDay, 1e-3);
    EXPECT_EQ(notifications.scheduledLocalNotifications().size(), 1u) << "a repeating one stays scheduled";

    notifications.cancelAllLocalNotifications();
    EXPECT_TRUE(notifications.scheduledLocalNotifications().empty());
    EXPECT_FALSE(notifications.nextFireDate(id));
    RunLoop::main().advance(kWeek);
    EXPECT_EQ(deliveredCount(), 3u);
}

TEST(LocalNotificationsTest, ReschedulingAfterCancelAllLeavesOnlyTheNewOne)
{
    auto& notifications = LocalNotifications::shared();
    notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch + kWeek, CalendarUnit::Day));
    RunLoop::main().advance(kDay); // the next launch
    notifications.cancelAllLocalNotifications();
    // now() is one day past the epoch, so this one is due on day 8, while the cancelled one was
    // due on day 7. Advancing to one second before day 8 therefore passes the old date.
    const auto id = notifications.scheduleLocalNotification(
        reminder(platform::Clock::now() + kWeek, CalendarUnit::Day));

    ASSERT_EQ(notifications.scheduledLocalNotifications().size(), 1u);
    EXPECT_EQ(notifications.scheduledLocalNotifications()[0].identifier, id);
    RunLoop::main().advance(kWeek - 1);
    EXPECT_EQ(deliveredCount(), 0u) << "the replaced one did not fire a day earlier";
    RunLoop::main().advance(1);
    EXPECT_EQ(deliveredCount(), 1u);
}

TEST(LocalNotificationsTest, AHandlerThatCancelsEverythingStopsTheRepeats)
{
    auto& notifications = LocalNotifications::shared();
    // Cancels from inside the delivery, so the repeat must not be armed again once the handler
    // returns. Otherwise five days would bring five deliveries, one at 60 seconds into each day,
    // instead of one.
    notifications.setHandler([&notifications](const LocalNotification&) {
        for (const auto& scheduled : notifications.scheduledLocalNotifications())
            notifications.cancelLocalNotification(scheduled.identifier);
    });
    notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch + 60, CalendarUnit::Day));
    RunLoop::main().advance(5 * kDay);
    EXPECT_EQ(deliveredCount(), 1u);
    EXPECT_TRUE(notifications.scheduledLocalNotifications().empty());
}

TEST(LocalNotificationsTest, AOneTimeNotificationFiresOnceAndAPastOneOnTheNextPass)
{
    auto& notifications = LocalNotifications::shared();
    // Already ten seconds overdue when scheduled: the call accepts it without delivering it, and
    // the poll delivers it with no need to advance the clock.
    notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch - 10, CalendarUnit::None));
    notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch + 30, CalendarUnit::None));
    EXPECT_EQ(deliveredCount(), 0u);
    RunLoop::main().poll();
    EXPECT_EQ(deliveredCount(), 1u);
    RunLoop::main().advance(kDay);
    EXPECT_EQ(deliveredCount(), 2u);
    EXPECT_TRUE(notifications.scheduledLocalNotifications().empty());
}

TEST(LocalNotificationsTest, ADailyRepeatKeepsItsWallClockTimeAcrossADaylightSavingChange)
{
    // 2024-03-30 09:00 in Berlin (UTC+1); the clocks go forward that night.
    const double saturdayNine = 1711785600;
    auto notification = reminder(saturdayNine, CalendarUnit::Day);
    notification.timeZone = "Europe/Berlin";
    const auto id = LocalNotifications::shared().scheduleLocalNotification(notification);
    RunLoop::main().advance(saturdayNine - test::kVirtualEpoch);
    ASSERT_EQ(deliveredCount(), 1u);
    // Nine o'clock on Sunday is UTC+2, so 07:00 UTC, against 08:00 UTC on Saturday. The next fire
    // date is therefore 23 hours later, not 24.
    EXPECT_EQ(LocalNotifications::shared().nextFireDate(id), saturdayNine + 23 * 3600);
}

TEST(LocalNotificationsTest, CancellingOneLeavesTheOthers)
{
    auto& notifications = LocalNotifications::shared();
    const auto first = notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch + 10, CalendarUnit::None));
    const auto second = notifications.scheduleLocalNotification(reminder(test::kVirtualEpoch + 20, CalendarUnit::None));
    notifications.cancelLocalNotification(first);
    notifications.cancelLocalNotification(first); // harmless twice
    ASSERT_EQ(notifications.scheduledLocalNotifications().size(), 1u);
    RunLoop::main().advance(30);
    ASSERT_EQ(deliveredCount(), 1u);
    EXPECT_EQ(notifications.delivered()[0].notification.identifier, second);
}
