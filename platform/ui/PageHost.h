#pragma once
// Shows one web page whose reader and scripts run in a process of their own
// (the page program, built from platform/web), so that whatever they run
// ends at its deadline: a watcher thread of the host, off the run loop,
// kills the process when a script or the reading passes its deadline, when
// the page's budget of processor time is spent, and when the page goes; the
// page then shows what it had shown and its calls answer as failed. Only the
// screen's own evaluate makes the main thread wait, within its limit.
//
// The page opens no connection. Its asynchronous requests come over the
// channel and are collected here; the owner sends those that pass the
// checks (the page's origin, GET or POST, a Content-Type that cannot break a
// header line) and hands every answer back with deliver(). A request a script
// waits for is checked here the same way and sent from a thread of the host.
// Everything the page program sends is checked as untrusted. A script that
// throws, or calls what the page does not have, writes one line to the
// system log. Main thread (or one owning thread) only.

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/PageDocument.h"
#include "platform/web/PageEngine.h"

namespace ui {

class PageHost {
public:
    using Limits = web::PageLimits;
    static constexpr std::chrono::milliseconds kMaxRequestTimeout = Limits::kMaxRequestTimeout;
    // What new hosts get; tests shorten the deadline.
    static Limits& defaultLimits();

    // A request a script made with XMLHttpRequest.
    struct Request {
        int id { 0 };
        std::string method;      // "GET" or "POST"
        std::string url;         // absolute, rebuilt from its checked parts
        std::string contentType; // "" when the script set none
        std::string body;
        // False: off the page's origin or refused by the checks; never to be
        // sent, answered status 0.
        bool sameOrigin { false };
    };
    static constexpr std::size_t kMaxAnswerBytes = web::PageEngine::kMaxAnswerBytes;
    // What a page's POST says its body is when the script set no type.
    static constexpr const char* kDefaultContentType = "text/plain;charset=UTF-8";

    // The page's text and the address it came from ("about:blank" for a
    // page given as text: such a page reaches no origin). Waits for the page
    // to be read, as long as its deadline allows, and for its process to
    // start; a page not read shows nothing and runs nothing.
    PageHost(std::string_view html, std::string pageUrl, Limits limits = defaultLimits());
    ~PageHost();
    PageHost(const PageHost&) = delete;
    PageHost& operator=(const PageHost&) = delete;

    // Starts the page's inline scripts in document order, each on its own
    // (one that throws does not stop the next), under one deadline, and
    // returns at once: what they change comes through the change handler.
    void runPageScripts();
    // Evaluates `script` in the page; its result as text, "" for undefined,
    // null, an error, a stopped page or a call past its limit (its deadline,
    // and what it waits on its own request, up to one request timeout). Runs
    // before answers still queued.
    std::string evaluate(std::string_view script);
    // Queues the answer to request `id` for its XMLHttpRequest (status 0 for
    // a request that failed or was refused) and returns: in the page
    // readyState becomes 4, then onreadystatechange, then onload (or
    // onerror for status 0) run; the change handler hears of it after.
    void deliver(int id, int status, std::string_view text);
    // Called on the main loop when the page reported back: its load scripts
    // or answers' handlers ran, or it ended (what it shows and the requests
    // it made are then up to date here).
    void setChangeHandler(std::function<void()> handler);
    // Answers queued or handled whose outcome has not reached the host yet.
    int answersUnderWay() const;
    // The requests made since the last call, oldest first.
    std::vector<Request> takeRequests();
    // Bytes of request bodies held for the page (counted in engineBytes).
    std::size_t requestBytesHeld() const;

    // The page's process ended (a deadline, the budget, a fault, or it was
    // not read): the page runs no more scripts.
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
    // Whether a page's request may go out at all: GET or POST, and a
    // Content-Type with no CR, LF or NUL.
    static bool isSendable(std::string_view method, std::string_view contentType);

    // The page's process; 0 before it has one and once it ended.
    int processId() const;
    // Page processes alive now, the spare included, process-wide.
    static int liveProcesses();
    // Whether a spare page process has started and waits for a page.
    static bool spareReady();
    // Page processes ended and not reaped yet, process-wide.
    static int processesToReap();
    // Requests of pages being sent from the host's threads, process-wide.
    static int waitingRequests();
    // The page program the build made (CORVELA_PAGE_PROGRAM in the
    // environment overrides it).
    static std::string programPath();

    struct Page;

private:
    // Takes what the page's process reported: what it shows, errors, requests.
    void collect();

    Limits m_limits;
    std::string m_pageUrl;
    std::shared_ptr<Page> m_page;
    bool m_stopped { false };
    std::string m_shownText;
    std::vector<PageDocument::StyledRun> m_shownRuns;
    std::string m_title;
    std::vector<Request> m_requests;
    // Body bytes of each request given out and not answered yet.
    std::map<int, std::size_t> m_heldBodies;
    std::size_t m_heldTotal { 0 };
    std::shared_ptr<std::function<void()>> m_listener;
    std::function<void()> m_changeHandler;
};

} // namespace ui
