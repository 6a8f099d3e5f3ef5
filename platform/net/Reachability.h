#pragma once
// Network reachability: whether the device can reach the network and how.
// On Linux "reachable" means an interface other than loopback is up with an
// address; tests set the status instead. Started watchers post
// kReachabilityChangedNotification (sender: the watcher) on a later pass of
// the main loop when the status changes. Main thread only.

#include <memory>

namespace platform {

enum class NetworkStatus { NotReachable, ReachableViaWiFi, ReachableViaWWAN };

inline constexpr const char* kReachabilityChangedNotification = "platform.reachability.changed";

class Reachability {
public:
    static std::unique_ptr<Reachability> reachabilityForInternetConnection();
    ~Reachability();

    Reachability(const Reachability&) = delete;
    Reachability& operator=(const Reachability&) = delete;

    bool startNotifier();
    void stopNotifier();
    NetworkStatus currentReachabilityStatus() const;

    // Process-wide test hooks: a set status replaces the interfaces' state
    // until cleared; either way started watchers hear of a change.
    static void setNetworkStatusForTesting(NetworkStatus status);
    static void clearNetworkStatusForTesting();

private:
    Reachability() = default;

    bool m_notifying { false };
};

} // namespace platform
