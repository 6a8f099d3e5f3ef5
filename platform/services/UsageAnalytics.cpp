/*
 * Records events and page views in a per-device-root state that each method fetches anew.
 * startWithAppKey has to succeed first, as the logging calls drop their data until then. A page
 * view takes two calls: beginLogPageView notes the start time in openPages, and endLogPageView
 * turns it into a record.
 */
#include "platform/services/UsageAnalytics.h"

#include "platform/core/Clock.h"
#include "platform/services/ServiceSetting.h"

#include <map>

namespace platform {

struct UsageAnalytics::State {
    bool started { false };
    std::string appKey;
    int reportPolicy { 0 };
    std::string channelId;
    // Holds one start per page name, so beginning a page again before it ends replaces the earlier
    // start.
    std::map<std::string, double> openPages; // page -> when it began
    std::vector<AnalyticsRecord> records;
};

UsageAnalytics& UsageAnalytics::shared()
{
    static UsageAnalytics analytics;
    return analytics;
}

std::string UsageAnalytics::appKeySetting()
{
    return serviceSetting(kAppKeyDefaultsKey, kAppKeyEnvironmentVariable);
}

bool UsageAnalytics::startWithAppKey(std::string appKey, int reportPolicy, std::string channelId)
{
    if (appKey.empty())
        return false;
    const auto state = m_states.get();
    // Starting again replaces the key, policy and channel but keeps the records and open pages.
    state->started = true;
    state->appKey = std::move(appKey);
    state->reportPolicy = reportPolicy;
    state->channelId = std::move(channelId);
    return true;
}

bool UsageAnalytics::isStarted() { return m_states.get()->started; }
std::string UsageAnalytics::appKey() { return m_states.get()->appKey; }
int UsageAnalytics::reportPolicy() { return m_states.get()->reportPolicy; }
std::string UsageAnalytics::channelId() { return m_states.get()->channelId; }

void UsageAnalytics::event(std::string eventId, std::string label)
{
    const auto state = m_states.get();
    if (state->started)
        state->records.push_back({ AnalyticsRecord::Kind::Event, std::move(eventId), std::move(label), Clock::now(), 0 });
}

void UsageAnalytics::beginLogPageView(std::string page)
{
    const auto state = m_states.get();
    if (state->started)
        state->openPages[std::move(page)] = Clock::now();
}

void UsageAnalytics::endLogPageView(const std::string& page)
{
    const auto state = m_states.get();
    const auto open = state->openPages.find(page);
    if (!state->started || open == state->openPages.end())
        return;
    // Copied out first because erase invalidates the iterator. A page begun at 10 and ended at 14
    // is recorded with time 10 and duration 4. It is appended when it ends, so events logged
    // meanwhile stand before it in records().
    const double began = open->second;
    state->openPages.erase(open);
    state->records.push_back({ AnalyticsRecord::Kind::PageView, page, {}, began, Clock::now() - began });
}

std::vector<AnalyticsRecord> UsageAnalytics::records()
{
    return m_states.get()->records;
}

}  // namespace platform
