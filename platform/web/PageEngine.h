#pragma once
// One web page read and its scripts run with the embedded JavaScript engine
// (Duktape), on the calling thread: the page program runs one, and the fuzz
// harness and the benchmark run one in-process. The page gets `document`
// (body, title, getElementById, createElement, createTextNode; elements with
// appendChild, removeChild, get/setAttribute, id, tagName, textContent,
// innerHTML and a style object), `location.href`, `window`, the URI coding
// functions and an XMLHttpRequest (GET and POST, asynchronous or waiting for
// its answer).
//
// The engine's own check ends a script past its deadline or the page's
// budget, but only between bytecodes: a native (a regular expression, a
// built-in over a huge array-like) runs on past it. The page program's host
// therefore ends the whole process at the deadline; this check is the early,
// graceful stop. Asynchronous requests are only collected; a request the
// script waits for goes to the waiter. The engine's memory and the request
// bodies the page holds are capped together, the document by its budget.

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/PageDocument.h"

namespace web {

struct PageLimits {
    // The engine's heap and the request bodies the page holds.
    std::size_t engineBytes { 16 * 1024 * 1024 };
    std::size_t documentBytes { 4 * 1024 * 1024 };
    // One call: script time, and reading the page. Waiting on the script's
    // own requests does not count, up to one requestTimeout.
    std::chrono::milliseconds deadline { 1000 };
    // All the page's work together, in processor time (a wait on a request
    // does not count).
    std::chrono::milliseconds scriptBudget { 5000 };
    // A request a script waits for; never more than kMaxRequestTimeout.
    static constexpr std::chrono::milliseconds kMaxRequestTimeout { 10000 };
    std::chrono::milliseconds requestTimeout { kMaxRequestTimeout };
};

// A request a script made, as it wrote it: nothing of it is checked here.
struct PageRequest {
    int id { 0 };
    std::string method;
    std::string url;
    std::string contentType;
    std::string body;
};

struct PageAnswer {
    int status { 0 }; // 0: refused, failed or timed out
    std::string text;
};

class PageEngine {
public:
    // Sends a request the script waits for and answers it, within `timeout`.
    using Waiter = std::function<PageAnswer(const PageRequest&, std::chrono::milliseconds timeout)>;
    static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;
    // Requests sent and not yet answered.
    static constexpr int kMaxOutstandingRequests = 32;

    // Starts the engine for a page from `pageUrl`; nothing is read yet.
    PageEngine(std::string pageUrl, PageLimits limits, Waiter waiter);
    // Starts an engine before its page is known, so that a spare process
    // meets its page with the engine built; it has no `location` until
    // `open` gives it its page.
    PageEngine(PageLimits limits, Waiter waiter);
    // Gives an engine started without a page its page's address and limits.
    // False, changing nothing, when it already has a page.
    bool open(std::string pageUrl, const PageLimits& limits);
    // Reads the page; reading counts against the budget's processor time.
    void read(std::string_view html);
    ~PageEngine();
    PageEngine(const PageEngine&) = delete;
    PageEngine& operator=(const PageEngine&) = delete;

    struct Outcome {
        std::string value; // "" for undefined, null, an error or a stopped page
        bool threw { false };
    };
    // The inline scripts in document order, each on its own, under one deadline.
    Outcome runPageScripts();
    Outcome evaluate(std::string_view script);
    // Hands the answer to request `id` to its XMLHttpRequest: readyState 4,
    // then onreadystatechange, then onload (onerror for status 0).
    void deliver(int id, int status, std::string_view text);
    // A waiting request's timeout, as the network's is now.
    void setRequestTimeout(std::chrono::milliseconds timeout);

    // A script passed its deadline or the page its budget: nothing more runs.
    bool isStopped() const;
    const std::string& stopNote() const;
    ui::PageDocument::Shown shown() const;
    std::string title() const;
    // Errors of the scripts and the reader since the last call.
    std::vector<std::string> takeErrors();
    std::vector<PageRequest> takeRequests();
    std::size_t requestBytesHeld() const;

    struct Core;

private:
    void start();
    Outcome run(int kind, std::string_view text, int id, int status);
    std::unique_ptr<Core> m_core;
};

} // namespace web
