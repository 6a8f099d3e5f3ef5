#pragma once
// Runs one web page's scripts with the embedded JavaScript engine (Duktape)
// and gives them the small host the system's pages use: `document` (body,
// title, getElementById, createElement, createTextNode; elements with
// appendChild, removeChild, get/setAttribute, id, tagName, textContent,
// innerHTML and a style object), `location.href`, `window`, the URI
// coding functions and an asynchronous XMLHttpRequest (GET and POST).
//
// The engine cannot be interrupted, so scripts run on a thread of the
// page's own, and every call waits for them at most the deadline: past it
// the call answers "", and the page runs nothing more (the thread runs on
// until its script ends, within its memory cap, or until the process ends).
// The engine's memory is capped through its allocator, the document through
// its own byte budget. A script that throws, or calls what the host does not
// have, writes one line to the system log and answers "".
//
// A script's requests are only collected here; the owner sends those that
// stay on the page's origin and hands every answer back with deliver().
// Main thread (or one owning thread) only.

#include <chrono>
#include <cstddef>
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
        std::size_t engineBytes { 16 * 1024 * 1024 };
        std::size_t documentBytes { 4 * 1024 * 1024 };
        std::chrono::milliseconds deadline { 1000 };
    };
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

    // The page's text and the address it came from ("about:blank" for a
    // page given as text: such a page reaches no origin).
    PageHost(std::string_view html, std::string pageUrl, Limits limits = defaultLimits());
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // The page's inline scripts in document order, each on its own (one that
    // throws does not stop the next), under one deadline.
    void runPageScripts();
    // Evaluates `script` in the page; its result as text, "" for undefined,
    // null, an error or a stopped page.
    std::string evaluate(std::string_view script);
    // Hands the answer to request `id` to its XMLHttpRequest (status 0 for a
    // request that failed or was refused): readyState 4, then
    // onreadystatechange, then onload (or onerror for status 0).
    void deliver(int id, int status, std::string_view text);
    // The requests made since the last call, oldest first.
    std::vector<Request> takeRequests();

    // A script passed its deadline: the page runs no more scripts.
    bool isStopped() const { return m_stopped; }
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
    // Threads left running a script past its deadline, process-wide.
    static int runawayScripts();

    // The page thread's state and work (PageHost.cpp).
    struct Core;
    struct Job;

private:
    void ensureWorker();
    // Runs `job` on the page's thread and takes its outcome; false past the
    // deadline (the page is then stopped) or when a script threw.
    bool run(Job job, std::string& value);

    Limits m_limits;
    std::string m_pageUrl;
    std::shared_ptr<Core> m_core;
    bool m_workerStarted { false };
    bool m_stopped { false };
    std::string m_shownText;
    std::vector<PageDocument::StyledRun> m_shownRuns;
    std::string m_title;
    std::vector<Request> m_requests;
};

} // namespace ui
