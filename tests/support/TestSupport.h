#pragma once
// Helpers for tests linked with test_support. Its main() gives every test a
// fresh temporary device root (removed afterwards), the main run loop on the
// virtual clock at kVirtualEpoch, an empty notification centre, and no
// shared URL cache (its folder follows the device root when installed).

#include "tests/support/Fixtures.h"

#include "platform/core/NotificationCenter.h"

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace test {

// 2023-11-14T22:13:20Z, the virtual date at the start of every test.
inline constexpr double kVirtualEpoch = 1700000000.0;

// Uses up every free file descriptor until destroyed, so that any open (of a
// file, a temporary file, a folder) fails with EMFILE. The soft limit is
// lowered for the while, so few are needed.
class NoFreeDescriptors {
public:
    NoFreeDescriptors();
    ~NoFreeDescriptors();
    NoFreeDescriptors(const NoFreeDescriptors&) = delete;
    NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

private:
    rlimit m_oldLimit {};
    std::vector<int> m_taken;
};

// The contents of the copies a store kept aside of `path`
// ("<path>.corrupt-..."), in name order.
std::vector<std::string> setAsideContents(const std::string& path);

// Runs the main loop until `predicate` holds or `seconds` of real time passed.
// The default is a guard against a hang, not a timing expectation: a loaded
// two-core machine running sanitizer builds needs seconds for a TLS handshake.
bool pumpUntil(const std::function<bool()>& predicate, double seconds = 30.0);

// What the foundation log wrote so far to its file in `folder` ("" when none).
std::string logFileText(const std::string& folder);

// The whole line of `text` that holds the first `needle`; "" when none does.
std::string lineHolding(const std::string& text, const std::string& needle);

// Writes a 16-bit mono PCM sound of `samples` samples at 8 kHz (a sine of
// `amplitude`) to `path`; false when it cannot be written.
bool writeWav(const std::string& path, std::uint32_t samples, std::int16_t amplitude = 4000);

// The ids of this process's threads that carry `name`.
std::set<std::string> threadsNamed(const std::string& name);

// Every post of the notifications it watches, in order, while it lives.
class PostRecorder {
public:
    explicit PostRecorder(const std::vector<std::string>& names)
    {
        for (const std::string& name : names)
            platform::NotificationCenter::defaultCenter().addObserver(
                this, name, [this](const platform::Notification& n) { posts.push_back(n); });
    }
    ~PostRecorder() { platform::NotificationCenter::defaultCenter().removeObserver(this); }
    PostRecorder(const PostRecorder&) = delete;
    PostRecorder& operator=(const PostRecorder&) = delete;

    std::vector<std::string> names() const
    {
        std::vector<std::string> out;
        for (const auto& post : posts)
            out.push_back(post.name);
        return out;
    }

    std::vector<platform::Notification> posts;
};

} // namespace test
