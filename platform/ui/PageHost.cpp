#include "platform/ui/PageHost.h"

#include "platform/core/RunLoop.h"
#include "platform/core/SystemLog.h"
#include "platform/net/Url.h"
#include "platform/net/UrlConnection.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Utf8.h"
#include "platform/ui/PageDocument.h"
#include "platform/ui/PageFetch.h"

#include <duktape.h>
#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <mutex>

namespace ui {
namespace {

using PageClock = std::chrono::steady_clock;

// The engine recurses on the C stack (the compiler, regular expressions,
// natives calling back): a thread of its own with room for its limits.
constexpr std::size_t kWorkerStack = 64 * 1024 * 1024;
// Requests sent and not yet answered, per page.
constexpr int kMaxOutstandingRequests = 32;
constexpr std::size_t kMaxLoggedError = 200;
// How long the main thread waits past a call's own limit for the page's
// thread to hand back a script the engine has ended.
constexpr std::chrono::milliseconds kGrace { 250 };

std::atomic<int> g_runaways { 0 };

// Sends and answers a page's XMLHttpRequest objects; the page sees only the
// constructor. `send` and `sendAndWait` are the host's, the returned
// function takes answers.
constexpr const char* kRequestBootstrap = R"JS((function (send, sendAndWait, global) {
  var pending = {};
  function fire(request, name) {
    var handler = request[name];
    if (typeof handler === 'function') handler.call(request);
  }
  function finish(request, status, text) {
    request._sent = false;
    request.status = status;
    request.responseText = text;
    request.readyState = 4;
    fire(request, 'onreadystatechange');
    fire(request, status > 0 ? 'onload' : 'onerror');
  }
  function breaksLine(text) {
    for (var i = 0; i < text.length; i++) {
      var c = text.charCodeAt(i);
      if (c === 10 || c === 13 || c === 0) return true;
    }
    return false;
  }
  function XMLHttpRequest() {
    this.readyState = 0;
    this.status = 0;
    this.responseText = '';
    this.onreadystatechange = null;
    this.onload = null;
    this.onerror = null;
  }
  XMLHttpRequest.UNSENT = 0;
  XMLHttpRequest.OPENED = 1;
  XMLHttpRequest.DONE = 4;
  XMLHttpRequest.prototype.open = function (method, url, async) {
    var verb = String(method).toUpperCase();
    if (verb !== 'GET' && verb !== 'POST') throw new Error('XMLHttpRequest: only GET and POST');
    this._method = verb;
    this._url = String(url);
    this._async = async !== false;
    this._type = '';
    this._sent = false;
    this.readyState = 1;
    this.status = 0;
    this.responseText = '';
    fire(this, 'onreadystatechange');
  };
  XMLHttpRequest.prototype.setRequestHeader = function (name, value) {
    if (this.readyState !== 1 || this._sent) throw new Error('XMLHttpRequest: not opened');
    var key = String(name), text = String(value);
    if (breaksLine(key) || breaksLine(text)) throw new Error('XMLHttpRequest: a header cannot hold CR, LF or NUL');
    if (key.toLowerCase() === 'content-type') this._type = text;
  };
  XMLHttpRequest.prototype.send = function (body) {
    if (this.readyState !== 1 || this._sent) throw new Error('XMLHttpRequest: not opened');
    var text = body === undefined || body === null ? '' : String(body);
    if (!this._async) {
      this._sent = true;
      var answer;
      try {
        answer = sendAndWait(this._method, this._url, text, this._type);
      } catch (e) {
        this._sent = false;
        throw e;
      }
      finish(this, answer.status, answer.text);
      return;
    }
    var id = send(this._method, this._url, text, this._type);
    this._sent = true;
    pending[id] = this;
  };
  global.XMLHttpRequest = XMLHttpRequest;
  return function (id, status, text) {
    var request = pending[id];
    if (!request) return;
    delete pending[id];
    finish(request, status, text);
  };
}))JS";

// What a page's script asked to send, as it wrote it.
struct RawRequest {
    int id;
    std::string method;
    std::string url;
    std::string contentType;
    std::string body;
};

// Runs `work` and tells whether it ran through: no C++ exception may cross
// the engine's C frames.
template <class Work> bool guarded(Work&& work) noexcept
{
    try {
        work();
        return true;
    } catch (...) {
        return false;
    }
}

// Error messages can quote values a script handled; a token in an address
// stays out of the log.
std::string loggable(std::string text)
{
    if (text.size() > kMaxLoggedError)
        text = platform::text::cutToBytes(text, kMaxLoggedError) + "...";
    for (std::size_t at = text.find("token="); at != std::string::npos; at = text.find("token=", at)) {
        at += 6;
        std::size_t end = at;
        while (end < text.size() && text[end] != '&' && text[end] != ' ' && text[end] != '\'' && text[end] != '"')
            ++end;
        text.replace(at, end - at, "***");
    }
    for (char& c : text)
        if (c == '\n' || c == '\r')
            c = ' ';
    return text;
}

unsigned effectivePort(const platform::Url& url)
{
    return url.port.value_or(url.scheme == "https" ? 443u : 80u);
}

bool hasScheme(std::string_view text)
{
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0)
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(text[0]))
        return false;
    for (std::size_t i = 1; i < colon; ++i) {
        const char c = text[i];
        if (!letter(c) && !(c >= '0' && c <= '9') && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

// A request a script waits for: the page's limit, the host's cap and the
// network's timeout as it is now (tests shorten it), whichever is least.
std::chrono::milliseconds requestTimeoutFor(const PageHost::Limits& limits)
{
    return std::min({ limits.requestTimeout, PageHost::kMaxRequestTimeout, platform::UrlConnection::defaultTimeout() });
}

// Processor time of the calling thread.
std::chrono::nanoseconds threadCpuTime()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

} // namespace

PageHost::Limits& PageHost::defaultLimits()
{
    static Limits limits;
    return limits;
}

int PageHost::runawayScripts()
{
    return g_runaways.load();
}

std::optional<std::string> PageHost::sameOriginUrl(std::string_view pageUrl, std::string_view target)
{
    const auto page = platform::Url::parse(platform::Url::escapeInvalidCharacters(pageUrl));
    if (!page || (page->scheme != "http" && page->scheme != "https") || page->host.empty())
        return std::nullopt;
    std::string text(target);
    // Leading and trailing blanks do not count, nor does a fragment.
    const std::size_t first = text.find_first_not_of(" \t\r\n\f");
    const std::size_t last = text.find_last_not_of(" \t\r\n\f");
    text = first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
    if (const std::size_t hash = text.find('#'); hash != std::string::npos)
        text.erase(hash);
    // Browsers read a backslash as a slash in web addresses.
    for (char& c : text)
        if (c == '\\')
            c = '/';
    const std::string origin = page->scheme + "://" + page->host
                               + (page->port ? ":" + std::to_string(*page->port) : std::string());
    std::string absolute;
    if (hasScheme(text)) {
        absolute = text;
    } else if (text.rfind("//", 0) == 0) {
        absolute = page->scheme + ":" + text;
    } else if (text.rfind('/', 0) == 0) {
        absolute = origin + text;
    } else if (text.empty() || text.front() == '?') {
        absolute = origin + page->path + (text.empty() ? (page->query.empty() ? "" : "?" + page->query) : text);
    } else {
        const std::size_t slash = page->path.rfind('/');
        absolute = origin + (slash == std::string::npos ? "/" : page->path.substr(0, slash + 1)) + text;
    }
    const auto url = platform::Url::parse(platform::Url::escapeInvalidCharacters(absolute));
    if (!url || url->scheme != page->scheme || url->host.empty()
        || !platform::text::equalsIgnoringAsciiCase(url->host, page->host)
        || effectivePort(*url) != effectivePort(*page))
        return std::nullopt;
    std::string rebuilt = url->schemeHostPath() + (url->path.empty() ? "/" : "");
    if (!url->query.empty())
        rebuilt += "?" + url->query;
    return rebuilt;
}

// A job for the page's thread.
struct PageHost::Job {
    enum class Kind { PageScripts, Evaluate, Deliver } kind { Kind::Evaluate };
    std::string text;
    int id { 0 };
    int status { 0 };
};

// What the page's thread shares with its host. The host touches the
// document and the engine only through jobs; the thread keeps the core alive
// until it ends.
struct PageHost::Core {
    Core(std::string_view html, std::string url, const Limits& pageLimits)
        : source(html)
        , document({}, pageLimits.documentBytes)
        , pageUrl(std::move(url))
        , limits(pageLimits)
    {
    }

    // Bytes the engine and the held bodies may still take.
    std::size_t available() const
    {
        const std::size_t used = engineUsed + heldBodies.load();
        return used >= limits.engineBytes ? 0 : limits.engineBytes - used;
    }
    // The engine's check, every so many instructions: true ends the script
    // (and keeps ending it until it has unwound).
    bool timedOut();
    // Time a job waited on its own requests that does not count as script
    // time: one request timeout at most, or a script waiting again and
    // again would never reach its deadline.
    PageClock::duration maxBlockedCredit() const { return std::chrono::milliseconds(requestTimeout.load()); }
    PageClock::duration blockedCredit() const { return std::min(jobBlocked, maxBlockedCredit()); }
    // The page runs nothing more; its thread ends after the job it is in.
    // With the mutex held, or on the page's thread.
    void markStopped();

    std::string source; // the page's text until its thread read it
    PageDocument document;
    const std::string pageUrl;
    const Limits limits;
    std::size_t engineUsed { 0 };
    std::atomic<std::size_t> heldBodies { 0 };
    duk_context* ctx { nullptr };
    std::atomic<bool> stopped { false };
    std::atomic<bool> inJob { false };
    std::atomic<bool> countedRunaway { false };
    // A waiting request's timeout, as the network's was at the last call.
    std::atomic<std::chrono::milliseconds::rep> requestTimeout { 0 };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::optional<Job> call; // the screen's own call goes first
    std::deque<Job> answers;
    bool read { false };
    // The host counts the calls it hands over, the page's thread those it
    // finished: each side writes only its own.
    unsigned callsMade { 0 };
    unsigned callsDone { 0 };
    bool threadEnded { false };
    int answersUnderWay { 0 };
    int answersHandled { 0 };
    // Time the page's thread spent waiting on its own requests, and since
    // when it waits now.
    PageClock::duration blockedTotal {};
    std::optional<PageClock::time_point> blockedSince;
    // The last call's outcome, written only by the page's thread: answers
    // handled after the call and before the host looks leave it alone.
    std::string callValue;
    bool callThrew { false };
    // The outcome of the jobs since the host last looked.
    std::vector<std::string> errors;
    bool shownChanged { false };
    PageDocument::Shown shown;
    std::string title;
    std::vector<RawRequest> requests;
    std::string stopNote;
    std::weak_ptr<std::function<void()>> listener;

    // The page's thread's own.
    std::string scratch;
    int scratchStatus { 0 };
    std::vector<RawRequest> madeRequests;
    int nextRequestId { 1 };
    int outstanding { 0 };
    const Job* current { nullptr };
    bool running { false };
    PageClock::time_point jobStart;
    PageClock::duration jobBlocked {};
    std::chrono::nanoseconds cpuAtJobStart {};
    std::chrono::nanoseconds cpuSpent {};
    std::string pendingStopNote;

    // The host's own.
    pthread_t thread {};
};

bool PageHost::Core::timedOut()
{
    if (stopped.load())
        return true;
    if (!running)
        return false;
    if (PageClock::now() - jobStart - blockedCredit() > limits.deadline) {
        pendingStopNote = "a script ran past its deadline";
        markStopped();
        return true;
    }
    if (cpuSpent + (threadCpuTime() - cpuAtJobStart) > limits.scriptBudget) {
        pendingStopNote = "the page's scripts used up their time";
        markStopped();
        return true;
    }
    return false;
}

void PageHost::Core::markStopped()
{
    if (!stopped.exchange(true) && inJob.load() && !countedRunaway.exchange(true))
        ++g_runaways;
}

} // namespace ui

extern "C" duk_bool_t pageScriptTimedOut(void* udata)
{
    return static_cast<ui::PageHost::Core*>(udata)->timedOut() ? 1 : 0;
}

namespace ui {
namespace {

using Core = PageHost::Core;

// The engine's memory, counted against the page's cap together with the
// request bodies it holds. Each block carries its size in front of it.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};

void* engineAlloc(void* udata, duk_size_t size)
{
    auto* core = static_cast<Core*>(udata);
    if (size > core->available())
        return nullptr;
    auto* header = static_cast<BlockHeader*>(std::malloc(sizeof(BlockHeader) + size));
    if (!header)
        return nullptr;
    header->size = size;
    core->engineUsed += size;
    return header + 1;
}

void engineFree(void* udata, void* pointer)
{
    if (!pointer)
        return;
    auto* core = static_cast<Core*>(udata);
    BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
    core->engineUsed -= header->size;
    std::free(header);
}

void* engineRealloc(void* udata, void* pointer, duk_size_t size)
{
    if (!pointer)
        return engineAlloc(udata, size);
    if (size == 0) {
        engineFree(udata, pointer);
        return nullptr;
    }
    auto* core = static_cast<Core*>(udata);
    BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
    const std::size_t old = header->size;
    if (size > old && size - old > core->available())
        return nullptr;
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
    if (!moved)
        return nullptr;
    moved->size = size;
    core->engineUsed = core->engineUsed - old + size;
    return moved + 1;
}

// Only reached by an error outside every protected call, which the host
// never makes; the engine cannot go on after it.
void engineFatal(void*, const char* message)
{
    std::fprintf(stderr, "page script engine: fatal error: %s\n", message ? message : "");
    std::abort();
}

Core* coreOf(duk_context* ctx)
{
    duk_memory_functions functions;
    duk_get_memory_functions(ctx, &functions);
    return static_cast<Core*>(functions.udata);
}

// The natives below keep only trivially destructible locals: an engine
// error leaves them by longjmp. Their C++ work runs in guarded() and leaves
// its text in the core's scratch.

duk_ret_t outOfMemory(duk_context* ctx)
{
    return duk_error(ctx, DUK_ERR_RANGE_ERROR, "page host: out of memory");
}

PageDocument::NodeId nodeOf(duk_context* ctx, duk_idx_t index)
{
    if (!duk_is_object(ctx, index))
        return PageDocument::kNone;
    duk_get_prop_string(ctx, index, DUK_HIDDEN_SYMBOL("node"));
    const PageDocument::NodeId node = duk_is_number(ctx, -1) ? duk_get_int(ctx, -1) : PageDocument::kNone;
    duk_pop(ctx);
    return coreOf(ctx)->document.exists(node) ? node : PageDocument::kNone;
}

PageDocument::NodeId thisNode(duk_context* ctx)
{
    duk_push_this(ctx);
    const PageDocument::NodeId node = nodeOf(ctx, -1);
    duk_pop(ctx);
    return node;
}

// Pushes the one object that stands for `node` (null for none).
void pushNode(duk_context* ctx, PageDocument::NodeId node)
{
    if (node == PageDocument::kNone) {
        duk_push_null(ctx);
        return;
    }
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "nodes");
    if (duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(node))) {
        duk_replace(ctx, -3);
        duk_pop(ctx);
        return;
    }
    duk_pop(ctx);
    duk_push_object(ctx);
    duk_get_prop_string(ctx, -3, "element");
    duk_set_prototype(ctx, -2);
    duk_push_int(ctx, node);
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("node"));
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, "style");
    duk_dup_top(ctx);
    duk_put_prop_index(ctx, -3, static_cast<duk_uarridx_t>(node));
    duk_replace(ctx, -3);
    duk_pop(ctx);
}

duk_ret_t pushScratch(duk_context* ctx, Core* core)
{
    duk_push_lstring(ctx, core->scratch.data(), core->scratch.size());
    return 1;
}

std::string_view argument(duk_context* ctx, duk_idx_t index)
{
    duk_size_t length = 0;
    const char* text = duk_to_lstring(ctx, index, &length);
    return { text, length };
}

duk_ret_t jsGetElementById(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const std::string_view id = argument(ctx, 0);
    PageDocument::NodeId found = PageDocument::kNone;
    if (!guarded([&] { found = core->document.elementById(id); }))
        return outOfMemory(ctx);
    pushNode(ctx, found);
    return 1;
}

duk_ret_t jsCreateElement(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const std::string_view tag = argument(ctx, 0);
    PageDocument::NodeId made = PageDocument::kNone;
    if (!guarded([&] { made = core->document.createElement(tag); }) || made == PageDocument::kNone)
        return duk_error(ctx, DUK_ERR_ERROR, "createElement: not a tag name, or the document is full");
    pushNode(ctx, made);
    return 1;
}

duk_ret_t jsCreateTextNode(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const std::string_view text = argument(ctx, 0);
    PageDocument::NodeId made = PageDocument::kNone;
    if (!guarded([&] { made = core->document.createText(text); }) || made == PageDocument::kNone)
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "createTextNode: the document is full");
    pushNode(ctx, made);
    return 1;
}

duk_ret_t jsBody(duk_context* ctx)
{
    pushNode(ctx, coreOf(ctx)->document.body());
    return 1;
}

duk_ret_t jsTitle(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    if (!guarded([&] { core->scratch = core->document.title(); }))
        return outOfMemory(ctx);
    return pushScratch(ctx, core);
}

duk_ret_t jsAppendChild(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId parent = thisNode(ctx);
    const PageDocument::NodeId child = nodeOf(ctx, 0);
    if (parent == PageDocument::kNone || child == PageDocument::kNone)
        return duk_error(ctx, DUK_ERR_TYPE_ERROR, "appendChild: not a node");
    bool appended = false;
    if (!guarded([&] { appended = core->document.appendChild(parent, child); }) || !appended)
        return duk_error(ctx, DUK_ERR_ERROR, "appendChild: the node cannot go there");
    duk_dup(ctx, 0);
    return 1;
}

duk_ret_t jsRemoveChild(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId parent = thisNode(ctx);
    const PageDocument::NodeId child = nodeOf(ctx, 0);
    if (parent == PageDocument::kNone || child == PageDocument::kNone || !core->document.removeChild(parent, child))
        return duk_error(ctx, DUK_ERR_ERROR, "removeChild: not a child of this node");
    duk_dup(ctx, 0);
    return 1;
}

duk_ret_t jsSetAttribute(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    const std::string_view name = argument(ctx, 0);
    const std::string_view value = argument(ctx, 1);
    bool set = false;
    if (!guarded([&] { set = core->document.setAttribute(node, name, value); }) || !set)
        return duk_error(ctx, DUK_ERR_ERROR, "setAttribute: refused");
    return 0;
}

duk_ret_t jsGetAttribute(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    const std::string_view name = argument(ctx, 0);
    bool found = false;
    if (!guarded([&] { found = core->document.attribute(node, name, core->scratch); }))
        return outOfMemory(ctx);
    if (!found) {
        duk_push_null(ctx);
        return 1;
    }
    return pushScratch(ctx, core);
}

duk_ret_t jsTextContent(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    if (!guarded([&] { core->scratch = core->document.textContent(node); }))
        return outOfMemory(ctx);
    return pushScratch(ctx, core);
}

duk_ret_t jsSetTextContent(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    const std::string_view text = argument(ctx, 0);
    bool set = false;
    if (!guarded([&] { set = core->document.setTextContent(node, text); }) || !set)
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "textContent: the document is full");
    return 0;
}

duk_ret_t jsInnerHTML(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    if (!guarded([&] { core->scratch = core->document.innerHTML(node); }))
        return outOfMemory(ctx);
    return pushScratch(ctx, core);
}

duk_ret_t jsSetInnerHTML(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    const std::string_view html = argument(ctx, 0);
    bool set = false;
    if (!guarded([&] { set = core->document.setInnerHTML(node, html); }) || !set)
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "innerHTML: the document is full");
    return 0;
}

duk_ret_t jsId(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    if (!guarded([&] {
            if (!core->document.attribute(node, "id", core->scratch))
                core->scratch.clear();
        }))
        return outOfMemory(ctx);
    return pushScratch(ctx, core);
}

duk_ret_t jsSetId(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    const std::string_view id = argument(ctx, 0);
    bool set = false;
    if (!guarded([&] { set = core->document.setAttribute(node, "id", id); }) || !set)
        return duk_error(ctx, DUK_ERR_ERROR, "id: refused");
    return 0;
}

duk_ret_t jsTagName(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const PageDocument::NodeId node = thisNode(ctx);
    if (!guarded([&] { core->scratch = core->document.tagName(node); }))
        return outOfMemory(ctx);
    return pushScratch(ctx, core);
}

// The bootstrap's (method, url, body, contentType) of a request; views of
// strings on the engine's stack.
struct RequestArguments {
    std::string_view method;
    std::string_view url;
    std::string_view body;
    std::string_view type;
};

RequestArguments requestArguments(duk_context* ctx)
{
    return { argument(ctx, 0), argument(ctx, 1), argument(ctx, 2), argument(ctx, 3) };
}

// A body the page's memory cannot hold throws in the page.
duk_ret_t bodyTooLarge(duk_context* ctx)
{
    return duk_error(ctx, DUK_ERR_RANGE_ERROR, "XMLHttpRequest: the body passes the page's memory");
}

// The bootstrap's send(method, url, body, contentType): records the request
// and answers its number. Its body counts against the page's memory until
// the answer is handed over.
duk_ret_t jsSend(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    if (core->outstanding >= kMaxOutstandingRequests)
        return duk_error(ctx, DUK_ERR_ERROR, "XMLHttpRequest: too many requests under way");
    const RequestArguments request = requestArguments(ctx);
    if (request.body.size() > core->available())
        return bodyTooLarge(ctx);
    const int id = core->nextRequestId;
    if (!guarded([&] {
            core->madeRequests.push_back({ id, std::string(request.method), std::string(request.url),
                                           std::string(request.type), std::string(request.body) });
        }))
        return outOfMemory(ctx);
    core->heldBodies += request.body.size();
    ++core->nextRequestId;
    ++core->outstanding;
    duk_push_int(ctx, id);
    return 1;
}

// The bootstrap's sendAndWait(method, url, body, contentType): sends the
// request from the page's thread and answers { status, text } (status 0 for
// a request off the page's origin or one that failed). The time it waits
// does not count as script time. The body is sent from the engine's own
// string, already counted in the page's memory.
duk_ret_t jsSendAndWait(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const RequestArguments request = requestArguments(ctx);
    // The engine checks the script's time only every so many instructions:
    // a script that is past it sends nothing more and goes no further.
    bool timeUp = false;
    const bool ran = guarded([&] {
        core->scratchStatus = 0;
        core->scratch.clear();
        if ((timeUp = core->timedOut()))
            return;
        const auto target = PageHost::sameOriginUrl(core->pageUrl, request.url);
        if (!target)
            return;
        const PageClock::time_point since = PageClock::now();
        {
            std::lock_guard lock(core->mutex);
            core->blockedSince = since;
        }
        // Past the credit left, waiting is script time: the wait ends no
        // later than the deadline would end the script.
        const PageClock::duration credited = core->blockedCredit();
        const PageClock::duration scriptLeft = core->limits.deadline - (since - core->jobStart - credited);
        const PageClock::duration waitLeft
            = core->maxBlockedCredit() - credited + std::max(scriptLeft, PageClock::duration::zero());
        const auto timeout = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(waitLeft),
                                      std::chrono::milliseconds(core->requestTimeout.load()));
        PageFetchAnswer answer = fetchForPage(request.method, *target, request.type, request.body, timeout,
                                              PageHost::kMaxAnswerBytes, core->stopped);
        const PageClock::duration blocked = PageClock::now() - since;
        core->jobBlocked += blocked;
        {
            std::lock_guard lock(core->mutex);
            core->blockedTotal += blocked;
            core->blockedSince.reset();
        }
        core->scratchStatus = answer.status;
        core->scratch = std::move(answer.text);
        timeUp = core->timedOut();
    });
    if (!ran)
        return outOfMemory(ctx);
    if (timeUp)
        return duk_error(ctx, DUK_ERR_RANGE_ERROR, "XMLHttpRequest: the script's time is up");
    duk_push_object(ctx);
    duk_push_int(ctx, core->scratchStatus);
    duk_put_prop_string(ctx, -2, "status");
    pushScratch(ctx, core);
    duk_put_prop_string(ctx, -2, "text");
    return 1;
}

void defineMethod(duk_context* ctx, const char* name, duk_c_function function, duk_idx_t arguments)
{
    duk_push_c_function(ctx, function, arguments);
    duk_put_prop_string(ctx, -2, name);
}

// On the object on top of the stack.
void defineAccessor(duk_context* ctx, const char* name, duk_c_function getter, duk_c_function setter)
{
    const duk_idx_t object = duk_get_top_index(ctx);
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, getter, 0);
    duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE;
    if (setter) {
        duk_push_c_function(ctx, setter, 1);
        flags |= DUK_DEFPROP_HAVE_SETTER;
    }
    duk_def_prop(ctx, object, flags);
}

// Builds the host in a fresh heap; runs protected.
duk_ret_t setUpHost(duk_context* ctx, void* udata)
{
    auto* core = static_cast<Core*>(udata);
    duk_push_global_object(ctx);
    duk_push_heap_stash(ctx);

    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, "nodes");
    duk_push_object(ctx);
    defineMethod(ctx, "appendChild", jsAppendChild, 1);
    defineMethod(ctx, "removeChild", jsRemoveChild, 1);
    defineMethod(ctx, "setAttribute", jsSetAttribute, 2);
    defineMethod(ctx, "getAttribute", jsGetAttribute, 1);
    defineAccessor(ctx, "textContent", jsTextContent, jsSetTextContent);
    defineAccessor(ctx, "innerHTML", jsInnerHTML, jsSetInnerHTML);
    defineAccessor(ctx, "id", jsId, jsSetId);
    defineAccessor(ctx, "tagName", jsTagName, nullptr);
    duk_put_prop_string(ctx, -2, "element");

    duk_push_object(ctx);
    defineMethod(ctx, "getElementById", jsGetElementById, 1);
    defineMethod(ctx, "createElement", jsCreateElement, 1);
    defineMethod(ctx, "createTextNode", jsCreateTextNode, 1);
    defineAccessor(ctx, "body", jsBody, nullptr);
    defineAccessor(ctx, "title", jsTitle, nullptr);
    duk_put_prop_string(ctx, -3, "document");

    duk_push_object(ctx);
    duk_push_string(ctx, "href");
    duk_push_lstring(ctx, core->pageUrl.data(), core->pageUrl.size());
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_ENUMERABLE);
    duk_put_prop_string(ctx, -3, "location");

    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -3, "window");

    duk_eval_string(ctx, kRequestBootstrap);
    duk_push_c_function(ctx, jsSend, 4);
    duk_push_c_function(ctx, jsSendAndWait, 4);
    duk_dup(ctx, -5);
    duk_call(ctx, 3);
    duk_put_prop_string(ctx, -2, "deliver");
    duk_pop_2(ctx);
    return 0;
}

// Calls the bootstrap's answer function with the current job; protected.
duk_ret_t deliverAnswer(duk_context* ctx, void* udata)
{
    auto* core = static_cast<Core*>(udata);
    const PageHost::Job* job = core->current;
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "deliver");
    duk_push_int(ctx, job->id);
    duk_push_int(ctx, job->status);
    duk_push_lstring(ctx, job->text.data(), job->text.size());
    duk_call(ctx, 3);
    duk_pop_2(ctx);
    return 0;
}

// The value on top of the stack as text, whatever it is.
std::string textOfTop(duk_context* ctx)
{
    duk_size_t length = 0;
    const char* text = duk_safe_to_lstring(ctx, -1, &length);
    return std::string(text ? text : "", length);
}

// Evaluates `source` as global code; its value as text.
std::string evaluateIn(Core& core, std::string_view source, std::vector<std::string>& errors)
{
    duk_context* ctx = core.ctx;
    std::string value;
    if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
        errors.push_back(textOfTop(ctx));
    } else if (!duk_is_undefined(ctx, -1) && !duk_is_null(ctx, -1)) {
        value = textOfTop(ctx);
    }
    duk_pop(ctx);
    return value;
}

void perform(Core& core, const PageHost::Job& job)
{
    std::string value;
    std::vector<std::string> errors;
    if (!core.ctx) {
        errors.push_back("the script engine did not start");
    } else {
        core.jobStart = PageClock::now();
        core.jobBlocked = {};
        core.cpuAtJobStart = threadCpuTime();
        core.running = true;
        switch (job.kind) {
        case PageHost::Job::Kind::PageScripts:
            for (const std::string& script : core.document.scripts()) {
                if (core.stopped.load())
                    break;
                evaluateIn(core, script, errors);
            }
            break;
        case PageHost::Job::Kind::Evaluate:
            value = evaluateIn(core, job.text, errors);
            break;
        case PageHost::Job::Kind::Deliver:
            if (core.outstanding > 0)
                --core.outstanding;
            core.current = &job;
            if (duk_safe_call(core.ctx, deliverAnswer, &core, 0, 1) != DUK_EXEC_SUCCESS)
                errors.push_back(textOfTop(core.ctx));
            duk_pop(core.ctx);
            core.current = nullptr;
            break;
        }
        core.running = false;
        core.cpuSpent += threadCpuTime() - core.cpuAtJobStart;
        // Work in the host's own calls counts too.
        if (!core.stopped.load() && core.cpuSpent > core.limits.scriptBudget) {
            core.pendingStopNote = "the page's scripts used up their time";
            core.markStopped();
        }
    }
    PageDocument::Shown shown = core.document.shown();
    std::string title = core.document.title();
    std::lock_guard lock(core.mutex);
    if (job.kind != PageHost::Job::Kind::Deliver) {
        core.callValue = std::move(value);
        core.callThrew = !errors.empty();
    }
    for (std::string& error : errors)
        core.errors.push_back(std::move(error));
    core.shown = std::move(shown);
    core.title = std::move(title);
    core.shownChanged = true;
    for (RawRequest& request : core.madeRequests)
        core.requests.push_back(std::move(request));
    core.madeRequests.clear();
    if (core.stopped.load() && core.stopNote.empty())
        core.stopNote = core.pendingStopNote.empty() ? std::string("the page was stopped") : core.pendingStopNote;
}

// Tells the host, on the main loop, that answers were handled.
void notifyHost(Core& core)
{
    std::weak_ptr<std::function<void()>> listener;
    {
        std::lock_guard lock(core.mutex);
        listener = core.listener;
    }
    platform::RunLoop::main().post([listener] {
        if (auto handler = listener.lock())
            (*handler)();
    });
}

void* workerMain(void* argument)
{
    std::unique_ptr<std::shared_ptr<Core>> holder(static_cast<std::shared_ptr<Core>*>(argument));
    Core& core = **holder;
    pthread_setname_np(pthread_self(), "page script");
    // The page is read here: the reader cannot be interrupted, and the main
    // thread waits for it only within the page's deadline.
    core.inJob = true;
    const bool readOk = guarded([&] { core.document = PageDocument(core.source, core.limits.documentBytes); });
    std::string().swap(core.source);
    PageDocument::Shown shown;
    std::string title;
    guarded([&] {
        shown = core.document.shown();
        title = core.document.title();
    });
    core.inJob = false;
    {
        std::lock_guard lock(core.mutex);
        core.shown = std::move(shown);
        core.title = std::move(title);
        core.shownChanged = true;
        core.read = true;
        if (!readOk)
            core.errors.push_back("page host: out of memory reading the page");
    }
    core.finished.notify_all();

    if (!core.stopped.load()) {
        core.ctx = duk_create_heap(engineAlloc, engineRealloc, engineFree, &core, engineFatal);
        if (core.ctx && duk_safe_call(core.ctx, setUpHost, &core, 0, 1) != DUK_EXEC_SUCCESS) {
            duk_destroy_heap(core.ctx);
            core.ctx = nullptr;
        } else if (core.ctx) {
            duk_pop(core.ctx);
        }
    }
    for (;;) {
        PageHost::Job job;
        bool isCall = false;
        {
            std::unique_lock lock(core.mutex);
            core.wake.wait(lock, [&] { return core.call || !core.answers.empty() || core.stopped.load(); });
            if (core.stopped.load())
                break;
            if (core.call) {
                job = std::move(*core.call);
                core.call.reset();
                isCall = true;
            } else {
                job = std::move(core.answers.front());
                core.answers.pop_front();
            }
            core.inJob = true;
        }
        try {
            perform(core, job);
        } catch (...) {
            std::lock_guard lock(core.mutex);
            if (isCall) {
                core.callValue.clear();
                core.callThrew = true;
            }
            core.errors.push_back("page host: out of memory");
        }
        {
            std::lock_guard lock(core.mutex);
            core.inJob = false;
            if (isCall)
                ++core.callsDone;
            else
                ++core.answersHandled;
        }
        if (isCall)
            core.finished.notify_all();
        else
            notifyHost(core);
    }
    // A stopped page lets go of its engine and memory now, not when the
    // screen closes.
    if (core.ctx)
        duk_destroy_heap(core.ctx);
    core.ctx = nullptr;
    bool dropped = false;
    {
        std::lock_guard lock(core.mutex);
        core.threadEnded = true;
        if (core.countedRunaway.exchange(false))
            --g_runaways;
        dropped = !core.answers.empty();
        core.answersHandled += static_cast<int>(core.answers.size());
        core.answers.clear();
        if (core.call) {
            core.call.reset();
            core.callValue.clear();
            core.callThrew = true;
            ++core.callsDone;
        }
    }
    core.finished.notify_all();
    if (dropped)
        notifyHost(core);
    return nullptr;
}

} // namespace

PageHost::PageHost(std::string_view html, std::string pageUrl, Limits limits)
    : m_limits(limits)
    , m_pageUrl(std::move(pageUrl))
{
    m_core = std::make_shared<Core>(html, m_pageUrl, m_limits);
    m_core->requestTimeout = requestTimeoutFor(m_limits).count();
    m_listener = std::make_shared<std::function<void()>>([this] {
        collect();
        if (m_changeHandler)
            m_changeHandler();
    });
    m_core->listener = m_listener;
    if (!ensureWorker()) {
        m_stopped = true;
        platform::SystemLog::write("web page: the script thread did not start");
        return;
    }
    Core& core = *m_core;
    bool read = false;
    {
        std::unique_lock lock(core.mutex);
        read = core.finished.wait_for(lock, m_limits.deadline + kGrace, [&] { return core.read; });
        if (!read && !core.threadEnded)
            core.markStopped();
    }
    if (!read) {
        m_stopped = true;
        core.wake.notify_all();
        platform::SystemLog::write("web page: the page was not read within its deadline; it shows nothing");
        return;
    }
    collect();
}

PageHost::~PageHost()
{
    m_listener.reset();
    if (!m_workerStarted)
        return;
    {
        std::lock_guard lock(m_core->mutex);
        // The thread ends after the job it is in; a script still running is
        // ended at its next check.
        if (!m_core->threadEnded)
            m_core->markStopped();
    }
    m_core->wake.notify_all();
    pthread_detach(m_core->thread);
}

bool PageHost::ensureWorker()
{
    if (m_workerStarted)
        return true;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return false;
    pthread_attr_setstacksize(&attributes, kWorkerStack);
    auto* holder = new std::shared_ptr<Core>(m_core);
    if (pthread_create(&m_core->thread, &attributes, workerMain, holder) == 0)
        m_workerStarted = true;
    else
        delete holder;
    pthread_attr_destroy(&attributes);
    return m_workerStarted;
}

bool PageHost::isStopped() const
{
    return m_stopped || (m_core && m_core->stopped.load());
}

void PageHost::setChangeHandler(std::function<void()> handler)
{
    m_changeHandler = std::move(handler);
}

int PageHost::answersUnderWay() const
{
    std::lock_guard lock(m_core->mutex);
    return m_core->answersUnderWay;
}

std::size_t PageHost::requestBytesHeld() const
{
    return m_core->heldBodies.load();
}

void PageHost::collect()
{
    Core& core = *m_core;
    std::vector<std::string> errors;
    std::vector<RawRequest> requests;
    std::string stopNote;
    {
        std::lock_guard lock(core.mutex);
        errors = std::exchange(core.errors, {});
        requests = std::exchange(core.requests, {});
        if (core.shownChanged) {
            m_shownText = std::move(core.shown.text);
            m_shownRuns = std::move(core.shown.runs);
            m_title = std::move(core.title);
            core.shownChanged = false;
        }
        core.answersUnderWay -= std::exchange(core.answersHandled, 0);
        stopNote = core.stopNote;
    }
    for (const std::string& error : errors)
        platform::SystemLog::write("web page: script error: " + loggable(error));
    for (RawRequest& raw : requests) {
        Request request { raw.id, std::move(raw.method), {}, std::move(raw.contentType), std::move(raw.body), false };
        if (auto url = sameOriginUrl(m_pageUrl, raw.url)) {
            request.url = std::move(*url);
            request.sameOrigin = true;
        }
        m_heldBodies[request.id] = request.body.size();
        m_requests.push_back(std::move(request));
    }
    if (!m_stopped && core.stopped.load()) {
        m_stopped = true;
        platform::SystemLog::write("web page: " + (stopNote.empty() ? std::string("the page was stopped") : stopNote)
                                   + "; the page runs no more scripts");
    }
}

bool PageHost::waitForCall()
{
    Core& core = *m_core;
    const PageClock::time_point begin = PageClock::now();
    std::unique_lock lock(core.mutex);
    const PageClock::duration blockedBefore = core.blockedTotal;
    for (;;) {
        if (core.callsDone == core.callsMade)
            return true;
        // An answer's handler may be running ahead of the call: one deadline
        // for it, one for the call, and what each waits on its own requests,
        // up to one request timeout each.
        const PageClock::time_point now = PageClock::now();
        PageClock::duration blocked = core.blockedTotal - blockedBefore;
        if (core.blockedSince)
            blocked += now - *core.blockedSince;
        blocked = std::min(blocked, 2 * core.maxBlockedCredit());
        const PageClock::time_point allowed = begin + 2 * m_limits.deadline + kGrace + blocked;
        if (now >= allowed) {
            if (!core.threadEnded)
                core.markStopped();
            return false;
        }
        core.finished.wait_for(lock, std::min<PageClock::duration>(allowed - now, std::chrono::milliseconds(20)));
    }
}

bool PageHost::run(Job job, std::string& value)
{
    value.clear();
    if (isStopped() || !m_workerStarted)
        return false;
    Core& core = *m_core;
    {
        std::lock_guard lock(core.mutex);
        if (core.threadEnded)
            return false;
        core.requestTimeout = requestTimeoutFor(m_limits).count();
        core.call = std::move(job);
        ++core.callsMade;
    }
    core.wake.notify_all();
    const bool answered = waitForCall();
    bool threw = false;
    {
        std::lock_guard lock(core.mutex);
        // Read, not taken: the field stays the page thread's.
        if (answered)
            value = core.callValue;
        threw = core.callThrew;
    }
    collect();
    if (!answered) {
        m_stopped = true;
        platform::SystemLog::write("web page: a call into the page passed its deadline; the page runs no more scripts");
        return false;
    }
    return !threw && !isStopped();
}

void PageHost::runPageScripts()
{
    std::string ignored;
    Job job;
    job.kind = Job::Kind::PageScripts;
    run(std::move(job), ignored);
}

std::string PageHost::evaluate(std::string_view script)
{
    std::string value;
    Job job;
    job.kind = Job::Kind::Evaluate;
    job.text = script;
    if (!run(std::move(job), value))
        return {};
    return value;
}

void PageHost::deliver(int id, int status, std::string_view text)
{
    if (auto held = m_heldBodies.find(id); held != m_heldBodies.end()) {
        m_core->heldBodies -= held->second;
        m_heldBodies.erase(held);
    }
    if (isStopped() || !m_workerStarted)
        return;
    Job job;
    job.kind = Job::Kind::Deliver;
    job.id = id;
    job.status = status;
    job.text = text.substr(0, kMaxAnswerBytes);
    {
        std::lock_guard lock(m_core->mutex);
        if (m_core->threadEnded)
            return;
        m_core->answers.push_back(std::move(job));
        ++m_core->answersUnderWay;
    }
    m_core->wake.notify_all();
}

std::vector<PageHost::Request> PageHost::takeRequests()
{
    return std::exchange(m_requests, {});
}

} // namespace ui
