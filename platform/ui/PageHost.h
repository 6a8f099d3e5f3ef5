#pragma once
// Runs one web page's scripts with the embedded JavaScript engine (Duktape)
// and gives them the small host the system's pages use: `document` (body,
// title, getElementById, createElement, createTextNode; elements with
// appendChild, removeChild, get/setAttribute, id, tagName, textContent,
// innerHTML and a style object), `location.href`, `window`, the URI
// coding functions and an XMLHttpRequest (GET and POST, asynchronous or
// waiting for its answer).
//
// The page is read and its scripts run on a thread of the page's own. The
// screen's own calls (the page's scripts at load, evaluate) wait for it, each
// at most the deadline and, while the script waits on its own requests, up
// to one request timeout more; answers to asynchronous requests are handed
// over without waiting. A script that runs past its deadline, or past the page's
// total budget of script time, is ended by the engine there and then, and
// the page runs nothing more. The engine's memory and the request bodies
// the page holds are capped together through its allocator, the document
// through its own byte budget. A script that throws, or calls what the host
// does not have, writes one line to the system log and answers "".
//
// A script's asynchronous requests are only collected here; the owner sends
// those that stay on the page's origin and hands every answer back with
// deliver(). A request that waits is sent by the page's thread itself, under
// the same rules. Main thread (or one owning thread) only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/ui/PageDocument.h"

namespace ui {

class PageHost {
public:
    struct Limits {
        // The engine's heap and the request bodies the page holds.
        std::size_t engineBytes { 16 * 1024 * 1024 };
        std::size_t documentBytes { 4 * 1024 * 1024 };
        // One call: script time, and reading the page. Waiting on the
        // script's own requests does not count, up to one requestTimeout.
        std::chrono::milliseconds deadline { 1000 };
        // All the page's scripts together, in processor time of its thread
        // (a wait on a request does not count).
        std::chrono::milliseconds scriptBudget { 5000 };
        // A request a script waits for; never more than kMaxRequestTimeout,
        // nor than the network's own timeout.
        std::chrono::milliseconds requestTimeout { kMaxRequestTimeout };
    };
    static constexpr std::chrono::milliseconds kMaxRequestTimeout { 10000 };
    // What new hosts get; tests shorten the deadline.
    static Limits& defaultLimits();

    // A request a script made with XMLHttpRequest.
    struct Request {
        int id { 0 };
        std::string method;      // "GET" or "POST"
        std::string url;         // absolute, rebuilt from its checked parts
        std::string contentType; // "" when the script set none
        std::string body;
        bool sameOrigin { false }; // false: never to be sent; answer status 0
    };
    static constexpr std::size_t kMaxAnswerBytes = 1024 * 1024;
    // What a page's POST says its body is when the script set no type.
    static constexpr const char* kDefaultContentType = "text/plain;charset=UTF-8";

    // The page's text and the address it came from ("about:blank" for a
    // page given as text: such a page reaches no origin). The page is read
    // on its thread; a page not read within the deadline shows nothing and
    // runs nothing.
    PageHost(std::string_view html, std::string pageUrl, Limits limits = defaultLimits());
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // The page's inline scripts in document order, each on its own (one that
    // throws does not stop the next), under one deadline.
    void runPageScripts();
    // Evaluates `script` in the page; its result as text, "" for undefined,
    // null, an error or a stopped page. Runs before answers still queued.
    std::string evaluate(std::string_view script);
    // Queues the answer to request `id` for its XMLHttpRequest (status 0 for
    // a request that failed or was refused) and returns: on the page's
    // thread readyState becomes 4, then onreadystatechange, then onload (or
    // onerror for status 0) run; the change handler hears of it after.
    void deliver(int id, int status, std::string_view text);
    // Called on the main loop once answers were handed to the page (what it
    // shows and the requests it made are then up to date here).
    void setChangeHandler(std::function<void()> handler);
    // Answers queued or handled whose outcome has not reached the host yet.
    int answersUnderWay() const;
    // The requests made since the last call, oldest first.
    std::vector<Request> takeRequests();
    // Bytes of request bodies held for the page (counted in engineBytes).
    std::size_t requestBytesHeld() const;

    // A script passed its deadline or the page its budget: the page runs no
    // more scripts.
    bool isStopped() const;
    // The text the page shows now, as PageDocument::visibleText.
    const std::string& shownText() const { return m_shownText; }
    // The stretches of that text the page colours or links, as
    // PageDocument::shown.
    const std::vector<PageDocument::StyledRun>& shownRuns() const { return m_shownRuns; }
    const std::string& title() const { return m_title; }
    const std::string& pageUrl() const { return m_pageUrl; }

    // `target` resolved against `pageUrl` when it stays on the page's origin
    // (scheme, host and port, http or https only), rebuilt from its parts;
    // none otherwise.
    static std::optional<std::string> sameOriginUrl(std::string_view pageUrl, std::string_view target);
    // Page threads still running after their page was stopped or closed,
    // process-wide (each ends at its script's next check).
    static int runawayScripts();

    // The page thread's state and work (PageHost.cpp).
    struct Core;
    struct Job;

private:
    bool ensureWorker();
    // Runs `job` on the page's thread ahead of queued answers and takes its
    // outcome; false when the page stopped or a script threw.
    bool run(Job job, std::string& value);
    // Waits for the screen's call, within its limit; false past it.
    bool waitForCall();
    // Takes what the page's thread left: what it shows, errors, requests.
    void collect();

    Limits m_limits;
    std::string m_pageUrl;
    std::shared_ptr<Core> m_core;
    bool m_workerStarted { false };
    bool m_stopped { false };
    std::string m_shownText;
    std::vector<PageDocument::StyledRun> m_shownRuns;
    std::string m_title;
    std::vector<Request> m_requests;
    // Body bytes of each request given out and not answered yet.
    std::map<int, std::size_t> m_heldBodies;
    std::shared_ptr<std::function<void()>> m_listener;
    std::function<void()> m_changeHandler;
};

} // namespace ui
