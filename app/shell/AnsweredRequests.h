#pragma once
// Tells the answers to an adapter's requests apart when every screen observes
// the one notification they become: each request takes an id, its answer
// carries it under "requestID", and a screen takes only the answer to its own.
// The receivers of the requests under way are owned in a list until their
// answer comes. Main thread.

#include "app/shell/UserInfo.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <list>
#include <memory>
#include <string>

namespace answeredrequests {

using RequestId = std::uint64_t;
inline constexpr const char* kRequestIdKey = "requestID";

// A new id, never 0. Counted for the process, so that an adapter made anew
// never hands out an id a screen still waits on.
inline RequestId next()
{
    static RequestId last = 0;
    return ++last;
}

// The id an answer carries; 0 when there is none.
inline RequestId answered(const platform::Dictionary& info)
{
    const std::string text = userInfoText(info, kRequestIdKey);
    if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
        return 0;
    return std::strtoull(text.c_str(), nullptr, 10);
}

inline void mark(platform::Dictionary& info, RequestId id)
{
    setUserInfoText(info, kRequestIdKey, std::to_string(id));
}

// Takes `receiver` out of `underWay`, handing over its ownership; null when
// it is not there.
template <typename Receiver>
std::unique_ptr<Receiver> release(std::list<std::unique_ptr<Receiver>>& underWay, const Receiver* receiver)
{
    for (auto it = underWay.begin(); it != underWay.end(); ++it) {
        if (it->get() == receiver) {
            std::unique_ptr<Receiver> owned = std::move(*it);
            underWay.erase(it);
            return owned;
        }
    }
    return nullptr;
}

} // namespace answeredrequests
