#pragma once
// The device's scheduled local notifications. Each fires on the run loop's
// clock at its fire date and then at every repeat; a firing is recorded and
// handed to the running application's handler. Main thread only.

#include "platform/device/LocalNotification.h"
#include "platform/device/PerDeviceRoot.h"

#include <functional>
#include <optional>
#include <vector>

namespace platform {

struct DeliveredNotification {
    LocalNotification notification;
    double deliveredAt { 0 };
};

class LocalNotifications {
public:
    using Handler = std::function<void(const LocalNotification&)>;

    static LocalNotifications& shared();

    LocalNotifications(const LocalNotifications&) = delete;
    LocalNotifications& operator=(const LocalNotifications&) = delete;

    // Returns the identifier it is known by. A fire date already past fires
    // on the next pass.
    std::uint64_t scheduleLocalNotification(LocalNotification notification);
    // Harmless for an unknown identifier.
    void cancelLocalNotification(std::uint64_t identifier);
    void cancelAllLocalNotifications();
    // In the order they were scheduled, each with its original fire date.
    std::vector<LocalNotification> scheduledLocalNotifications();
    // When a scheduled notification fires next; none when it is not scheduled.
    std::optional<double> nextFireDate(std::uint64_t identifier);

    // The application's receiver; may cancel notifications while it runs.
    void setHandler(Handler handler);

    // Every firing so far, oldest first.
    std::vector<DeliveredNotification> delivered();

private:
    LocalNotifications() = default;
    struct State;

    void arm(const std::shared_ptr<State>& state, std::uint64_t identifier);
    void fire(const std::weak_ptr<State>& weakState, std::uint64_t identifier);

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
