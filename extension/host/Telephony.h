#pragma once
// The phone's telephony, played by the host: calls come in, are dialled,
// answered and ended, each change posted as a call notification through the
// function table (so code that replaced the posting function sees it).

#include "extension/host/HostApi.h"

#include <json/value.h>

#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace homescreen {

// Records a post of the host ("posted") or a delivery to the home screen
// ("delivered") with every argument, for comparing the two.
void recordPost(const char* kind, const std::string& name, const Value& object, const platform::Dictionary& userInfo,
                bool deliverImmediately);

class CallCenter {
public:
    static CallCenter& shared();

    // An incoming call: its identification, then status 4 (ringing).
    std::shared_ptr<CTCall> incoming(std::optional<std::string> number);
    // An outgoing call: status 3 (dialling).
    std::shared_ptr<CTCall> dial(std::string number);
    // The current call: status 1. Nothing without a call.
    void answer();
    // The current call: status 5. Nothing without a call.
    void end();

    // The call under way; none once it ended or was hung up.
    std::shared_ptr<CTCall> current() const;

    // Posts one call notification through the function table, then the end
    // of every call that was hung up meanwhile on this thread.
    static void post(const char* name, const std::shared_ptr<CTCall>& call, std::int64_t status);
    // The object every call notification carries.
    static constexpr const char* kSender = "CTTelephonyCenter";

    // A call hung up through CTCallDisconnect.
    void hungUp(CTCall* call);

private:
    CallCenter() = default;

    mutable std::mutex m_mutex;
    std::shared_ptr<CTCall> m_current;
    std::vector<std::shared_ptr<CTCall>> m_calls; // every call of this run
    std::uint64_t m_lastId { 0 };
};

} // namespace homescreen
