/*
 * Keeps, for each device root, a list of pending notifications and drives every entry with one run
 * loop timer at a time. Scheduling stores an entry and arms it; when the timer runs, the entry is
 * looked up again by identifier, moved to its next occurrence or dropped, and only then recorded
 * and handed to the handler. Repeats are stepped through calendar fields in the notification's
 * zone, not by adding a fixed number of seconds.
 */
#include "platform/device/LocalNotifications.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/text/CalendarDate.h"

#include <algorithm>

namespace platform {

namespace {

struct Scheduled {
    LocalNotification notification;
    // Starts as the notification's fireDate and advances with each repeat, while fireDate itself
    // keeps its original value.
    double nextFire { 0 };
    TimerId timer { 0 };
};

// The occurrence one repeat after `date`; none for no repeat or an unknown zone.
std::optional<double> stepOnce(double date, CalendarUnit unit, const std::string& timeZone)
{
    auto fields = text::calendarDateOf(date, timeZone);
    if (!fields)
        return std::nullopt;
    switch (unit) {
    case CalendarUnit::None: return std::nullopt;
    case CalendarUnit::Year: ++fields->year; break;
    case CalendarUnit::Month: ++fields->month; break;
    case CalendarUnit::Week: fields->day += 7; break;
    case CalendarUnit::Day: ++fields->day; break;
    case CalendarUnit::Hour: ++fields->hour; break;
    case CalendarUnit::Minute: ++fields->minute; break;
    }
    // The stepped field may be out of range here (day 31 plus a week is 38); it is passed on as it
    // is for secondsOf to resolve.
    auto next = text::secondsOf(*fields, timeZone);
    if (next && *next <= date)
        return std::nullopt; // a calendar that does not move would fire forever
    return next;
}

// The first occurrence after `now`: repeats missed while the clock jumped
// are not fired one by one.
std::optional<double> nextOccurrenceAfter(double date, double now, CalendarUnit unit, const std::string& timeZone)
{
    std::optional<double> next = stepOnce(date, unit, timeZone);
    // A daily repeat due on the 1st at 9:00, with now the 4th at 10:00, steps over the 2nd, 3rd
    // and 4th and gives the 5th at 9:00. The loop ends because stepOnce only returns later dates.
    while (next && *next <= now)
        next = stepOnce(*next, unit, timeZone);
    return next;
}

}  // namespace

struct LocalNotifications::State {
    std::vector<Scheduled> scheduled;
    std::vector<DeliveredNotification> delivered;
    Handler handler;
    // Raised before use, so the first identifier is 1 and a cancelled one is not handed out again.
    std::uint64_t lastIdentifier { 0 };

    // The iterator is invalidated by adding or erasing entries, so timers carry the identifier
    // instead.
    std::vector<Scheduled>::iterator find(std::uint64_t identifier)
    {
        return std::find_if(scheduled.begin(), scheduled.end(),
                            [identifier](const Scheduled& entry) { return entry.notification.identifier == identifier; });
    }
};

LocalNotifications& LocalNotifications::shared()
{
    static LocalNotifications notifications;
    return notifications;
}

std::uint64_t LocalNotifications::scheduleLocalNotification(LocalNotification notification)
{
    const auto state = m_states.get();
    notification.identifier = ++state->lastIdentifier;
    const double fireDate = notification.fireDate;
    state->scheduled.push_back({ std::move(notification), fireDate, 0 });
    arm(state, state->lastIdentifier);
    return state->lastIdentifier;
}

void LocalNotifications::arm(const std::shared_ptr<State>& state, std::uint64_t identifier)
{
    // The identifier must already be in the list; the result is not checked.
    const auto entry = state->find(identifier);
    // A weak reference, so a pending timer does not keep the state alive.
    std::weak_ptr<State> weakState = state;
    entry->timer = RunLoop::main().performAfterDelay(entry->nextFire - Clock::now(),
                                                     [this, weakState, identifier] { fire(weakState, identifier); });
}

void LocalNotifications::fire(const std::weak_ptr<State>& weakState, std::uint64_t identifier)
{
    const auto state = weakState.lock();
    if (!state)
        return;
    auto entry = state->find(identifier);
    if (entry == state->scheduled.end())
        return;
    // Copied because the entry may be erased below, or by the handler, while the notification is
    // still needed.
    LocalNotification notification = entry->notification;
    // Rearm (or forget) before delivering, so that the handler may cancel.
    const auto next = nextOccurrenceAfter(entry->nextFire, Clock::now(), notification.repeatInterval,
                                          notification.timeZone);
    if (next) {
        entry->nextFire = *next;
        arm(state, identifier);
    } else {
        state->scheduled.erase(entry);
    }
    state->delivered.push_back({ notification, Clock::now() });
    // A local copy keeps the function alive if it replaces the handler while running.
    if (const Handler handler = state->handler)
        handler(notification);
}

void LocalNotifications::cancelLocalNotification(std::uint64_t identifier)
{
    const auto state = m_states.get();
    const auto entry = state->find(identifier);
    if (entry == state->scheduled.end())
        return;
    // The timer's id lives in the entry, so it is cancelled before the entry is erased.
    RunLoop::main().cancel(entry->timer);
    state->scheduled.erase(entry);
}

void LocalNotifications::cancelAllLocalNotifications()
{
    const auto state = m_states.get();
    for (const Scheduled& entry : state->scheduled)
        RunLoop::main().cancel(entry.timer);
    state->scheduled.clear();
}

std::vector<LocalNotification> LocalNotifications::scheduledLocalNotifications()
{
    std::vector<LocalNotification> notifications;
    for (const Scheduled& entry : m_states.get()->scheduled)
        notifications.push_back(entry.notification);
    return notifications;
}

std::optional<double> LocalNotifications::nextFireDate(std::uint64_t identifier)
{
    const auto state = m_states.get();
    const auto entry = state->find(identifier);
    if (entry == state->scheduled.end())
        return std::nullopt;
    return entry->nextFire;
}

void LocalNotifications::setHandler(Handler handler)
{
    m_states.get()->handler = std::move(handler);
}

std::vector<DeliveredNotification> LocalNotifications::delivered()
{
    // Cancelling does not remove past firings from this record.
    return m_states.get()->delivered;
}

}  // namespace platform
