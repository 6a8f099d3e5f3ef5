/*
 * Works out whether the network is reachable from the system's interface list, unless a test
 * status stands in its place, and tells the started watchers of changes. The test status and the
 * watcher list are shared by the whole process without a lock. A test hook goes through
 * changeStatus(), which posts to the main loop, and the posted task looks the watcher up again
 * before it sends the notification.
 */
#include "platform/net/Reachability.h"

#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"

#include <algorithm>
#include <optional>
#include <vector>

#include <ifaddrs.h>
#include <net/if.h>
#include <sys/socket.h>

namespace platform {

namespace {

std::optional<NetworkStatus> g_testStatus;
std::vector<Reachability*> g_notifying;

NetworkStatus interfaceStatus()
{
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0)
        return NetworkStatus::NotReachable;
    NetworkStatus status = NetworkStatus::NotReachable;
    // getifaddrs gives an entry per address, so an interface can come up several times, and
    // ifa_addr may be null. The first match is enough; the loop is left with break, not return, so
    // that the list is freed below.
    for (const ifaddrs* entry = list; entry; entry = entry->ifa_next) {
        const bool up = (entry->ifa_flags & IFF_UP) && (entry->ifa_flags & IFF_RUNNING);
        const bool loopback = entry->ifa_flags & IFF_LOOPBACK;
        const bool addressed = entry->ifa_addr
            && (entry->ifa_addr->sa_family == AF_INET || entry->ifa_addr->sa_family == AF_INET6);
        if (up && !loopback && addressed) {
            status = NetworkStatus::ReachableViaWiFi;
            break;
        }
    }
    freeifaddrs(list);
    return status;
}

NetworkStatus effectiveStatus()
{
    return g_testStatus ? *g_testStatus : interfaceStatus();
}

// Compares the effective status before and after, so setting the test status to what the
// interfaces already report notifies nobody.
void changeStatus(std::optional<NetworkStatus> testStatus)
{
    const NetworkStatus before = effectiveStatus();
    g_testStatus = testStatus;
    if (effectiveStatus() == before)
        return;
    for (Reachability* watcher : g_notifying) {
        RunLoop::main().post([watcher] {
            // The watcher may have stopped or gone since.
            if (std::find(g_notifying.begin(), g_notifying.end(), watcher) != g_notifying.end())
                NotificationCenter::defaultCenter().post(kReachabilityChangedNotification, {}, watcher);
        });
    }
}

} // namespace

std::unique_ptr<Reachability> Reachability::reachabilityForInternetConnection()
{
    return std::unique_ptr<Reachability>(new Reachability);
}

Reachability::~Reachability()
{
    // g_notifying holds plain pointers, so a destroyed watcher must leave it.
    stopNotifier();
}

bool Reachability::startNotifier()
{
    if (!m_notifying) {
        m_notifying = true;
        g_notifying.push_back(this);
    }
    return true;
}

void Reachability::stopNotifier()
{
    if (!m_notifying)
        return;
    m_notifying = false;
    g_notifying.erase(std::remove(g_notifying.begin(), g_notifying.end(), this), g_notifying.end());
}

NetworkStatus Reachability::currentReachabilityStatus() const
{
    return effectiveStatus();
}

void Reachability::setNetworkStatusForTesting(NetworkStatus status)
{
    changeStatus(status);
}

void Reachability::clearNetworkStatusForTesting()
{
    changeStatus(std::nullopt);
}

} // namespace platform
