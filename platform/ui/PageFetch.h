#pragma once
// One request of a page's script that the script waits for, sent and
// answered on the calling thread (one of the page host's: the main loop may
// be waiting in the page's call). The rules are those of the page's other requests: no
// redirect is followed, an answer over its cap fails, a POST names its type.

#include <atomic>
#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>

namespace ui {

struct PageFetchAnswer {
    int status { 0 }; // 0: failed, timed out or stopped
    std::string text;
};

// `url` is already checked to be on the page's origin. The whole exchange
// takes at most `timeout`; it ends early once `stop` is set.
PageFetchAnswer fetchForPage(std::string_view method, const std::string& url, std::string_view contentType,
    std::string_view body, std::chrono::milliseconds timeout, std::size_t maxAnswerBytes,
    const std::atomic<bool>& stop);

} // namespace ui
