#pragma once
// The usage-analytics service: started once with the application key (a
// setting; there is no built-in key), it records events and page views with
// the clock's time. Nothing leaves the device; tests read the records.
// Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <string>
#include <vector>

namespace platform {

struct AnalyticsRecord {
    enum class Kind { Event, PageView };

    Kind kind { Kind::Event };
    std::string name;   // event id or page name
    std::string label;  // events only
    double time { 0 };  // when it happened (a page view: when it began)
    double duration { 0 }; // page views only, seconds
};

class UsageAnalytics {
public:
    static constexpr const char* kAppKeyDefaultsKey = "kAnalyticsAppKey";
    static constexpr const char* kAppKeyEnvironmentVariable = "CORVELA_ANALYTICS_APP_KEY";

    static UsageAnalytics& shared();
    static std::string appKeySetting();

    UsageAnalytics(const UsageAnalytics&) = delete;
    UsageAnalytics& operator=(const UsageAnalytics&) = delete;

    // False, and the service stays as it was, for an empty key.
    bool startWithAppKey(std::string appKey, int reportPolicy = 0, std::string channelId = {});
    bool isStarted();
    std::string appKey();
    int reportPolicy();
    std::string channelId();

    // Ignored until started.
    void event(std::string eventId, std::string label = {});
    void beginLogPageView(std::string page);
    // Records the view begun last for `page`; ignored without one.
    void endLogPageView(const std::string& page);

    // Oldest first.
    std::vector<AnalyticsRecord> records();

private:
    UsageAnalytics() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
