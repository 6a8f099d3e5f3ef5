/*
 * Runs one page's scripts in a Duktape heap that acts on a PageDocument, within limits on memory,
 * wall-clock time and processor time. Each PageEngine owns one Core, which is also the heap's user
 * data, so the allocator, the time check and the native functions all work on the same state. The
 * calls go in order: construct, open() if the engine was started without an address, read(),
 * runPageScripts(), then evaluate() and deliver() as needed. Those last three are jobs that go
 * through run(), which starts the clocks, collects script errors as text and books the time spent.
 * Asynchronous requests gather in a list the caller takes and answers by number through deliver(),
 * while synchronous ones call the waiter in the middle of the script. Once a limit stops the
 * engine, later jobs run no script, but the document can still be shown.
 */
#include "platform/web/PageEngine.h"

#include "platform/text/Utf8.h"
#include "platform/web/PageDocument.h"

#include <duktape.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>

namespace web {
namespace {

using PageClock = std::chrono::steady_clock;
using ui::PageDocument;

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

// Runs `work` and tells whether it ran through: no C++ exception may cross
// the engine's C frames.
template <class Work> bool guarded(Work&& work) noexcept
{
    try {
        // Work started from a native function must not make engine calls that can throw: their
        // longjmp would pass over this frame and skip the destructors of whatever the work holds.
        // Only protected calls, as run() makes them, belong in here.
        work();
        return true;
    } catch (...) {
        return false;
    }
}

// Processor time of the calling thread.
std::chrono::nanoseconds threadCpuTime()
{
    // The value means something only as a difference between two readings on the same thread, so a
    // job has to begin and end on one thread. Time spent blocked in a wait adds nothing to it.
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// The jobs run() can do. kPageScripts takes its sources from the document and kEvaluate from the
// text argument; only kDeliver uses the request number and status.
enum Kind { kPageScripts, kEvaluate, kDeliver };

} // namespace

// The state behind one engine. The heap keeps a raw pointer to it as user data, so it must stay at
// one address and outlive the heap; it is held through a unique_ptr, and the heap is destroyed
// first.
struct PageEngine::Core {
    Core(std::string url, const PageLimits& pageLimits, Waiter pageWaiter)
        : document({}, pageLimits.documentBytes)
        , pageUrl(std::move(url))
        , limits(pageLimits)
        , waiter(std::move(pageWaiter))
    {
    }

    // Bytes the engine and the held bodies may still take.
    std::size_t available() const
    {
        // Usage can exceed the limit when open() brings in a smaller one than the heap started
        // with. Unsigned subtraction would then wrap to a huge allowance, so the answer is 0: with
        // a limit of 64 and 70 in use, nothing more is granted until usage drops below 64.
        const std::size_t used = engineUsed + heldBodies;
        return used >= limits.engineBytes ? 0 : limits.engineBytes - used;
    }
    // The engine's check, every so many instructions: true ends the script
    // (and keeps ending it until it has unwound).
    bool timedOut();
    // Time a job waited on its own requests that does not count as script
    // time: one request timeout at most, or a script waiting again and
    // again would never reach its deadline.
    PageClock::duration maxBlockedCredit() const { return requestTimeout; }
    // With a request timeout of 10 s, a job that has waited 4 s is credited 4 s, and one that has
    // waited 25 s is credited 10 s; the other 15 s count against its deadline.
    PageClock::duration blockedCredit() const { return std::min(jobBlocked, maxBlockedCredit()); }
    void stop(const char* note)
    {
        // The first reason is kept. The flag is not cleared again, so a stop holds for the rest of
        // the engine's life.
        if (!stopped)
            stopNote = note;
        stopped = true;
    }

    PageDocument document;
    std::string pageUrl;
    PageLimits limits;
    // Started before its page was known; `open` gives it one.
    bool awaitingPage = false;
    Waiter waiter;
    std::size_t engineUsed { 0 };
    // Total of the values in heldById. It stays charged after takeRequests() has moved the
    // requests out, and goes down when run() gets the answer.
    std::size_t heldBodies { 0 };
    // Body size by request number. The entry is erased with its first answer, so a second answer
    // with the same number cannot release the bytes twice.
    std::map<int, std::size_t> heldById;
    duk_context* ctx { nullptr };
    bool stopped { false };
    std::string stopNote;
    // Limits a single synchronous wait and is also the most waiting a job is credited with, so
    // changing it moves both.
    std::chrono::milliseconds requestTimeout { PageLimits::kMaxRequestTimeout };
    std::vector<std::string> errors;
    std::vector<PageRequest> madeRequests;
    // Carries text out of guarded() to pushScratch(). Because it lives here and not in the
    // native's frame, an engine error thrown while the text is being pushed leaks nothing. Each
    // native overwrites it before use.
    std::string scratch;
    int scratchStatus { 0 };
    // Starts at 1; synchronous requests carry 0, so their number never matches an asynchronous
    // one.
    int nextRequestId { 1 };
    int outstanding { 0 };
    int deliverId { 0 };
    int deliverStatus { 0 };
    // A view of the caller's text, valid only while run() is handing over that answer;
    // deliverAnswer() copies it into the heap before any handler runs.
    std::string_view deliverText;
    // True only inside a job. Outside one, jobStart is stale, so timedOut() must not measure from
    // it; this also leaves the building of the host untimed.
    bool running { false };
    PageClock::time_point jobStart;
    PageClock::duration jobBlocked {};
    std::chrono::nanoseconds cpuAtJobStart {};
    // Processor time of finished jobs and page reads over the engine's whole life. The job under
    // way is added on the fly in timedOut() and booked here when it ends.
    std::chrono::nanoseconds cpuSpent {};
};

bool PageEngine::Core::timedOut()
{
    // Answering true from here on is what defeats a script that catches the timeout error and
    // carries on: the next check ends it again.
    if (stopped)
        return true;
    if (!running)
        return false;
    // The deadline is wall-clock time for one job, less the credited waiting. With a deadline of 5
    // s, a job 12 s old that waited 8 s has used 4 s and goes on, provided the request timeout is
    // at least 8 s.
    if (PageClock::now() - jobStart - blockedCredit() > limits.deadline) {
        stop("a script ran past its deadline");
        return true;
    }
    // The budget is shared by all jobs. With a budget of 10 s, 7 s already booked and 4 s used by
    // this job make 11 s, and the page is stopped for good.
    if (cpuSpent + (threadCpuTime() - cpuAtJobStart) > limits.scriptBudget) {
        stop("the page's scripts used up their time");
        return true;
    }
    return false;
}

} // namespace web

extern "C" duk_bool_t pageScriptTimedOut(void* udata)
{
    // The user data is the Core given to duk_create_heap(). This function only answers yes or no;
    // raising the error and unwinding the script is the engine's part.
    return static_cast<web::PageEngine::Core*>(udata)->timedOut() ? 1 : 0;
}

namespace web {
namespace {

using Core = PageEngine::Core;

// The engine's memory, counted against the page's cap together with the
// request bodies it holds. Each block carries its size in front of it.
struct alignas(std::max_align_t) BlockHeader {
    // The size asked for, without this header. The type's alignment makes its own size a multiple
    // of the strictest alignment, so the memory right behind it suits any object.
    std::size_t size;
};

void* engineAlloc(void* udata, duk_size_t size)
{
    auto* core = static_cast<Core*>(udata);
    // A null here does not end the page at once: Duktape collects garbage and tries again, and
    // only then throws an out-of-memory error into the script.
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
    // Must come before the general case, which would otherwise keep a block holding just a header
    // and return a pointer where the engine expects the memory to be freed.
    if (size == 0) {
        engineFree(udata, pointer);
        return nullptr;
    }
    auto* core = static_cast<Core*>(udata);
    BlockHeader* header = static_cast<BlockHeader*>(pointer) - 1;
    const std::size_t old = header->size;
    // Only growth has to fit: going from 100 to 160 bytes needs 60 available. Shrinking passes
    // even when the page is over its limit, since it gives memory back.
    if (size > old && size - old > core->available())
        return nullptr;
    auto* moved = static_cast<BlockHeader*>(std::realloc(header, sizeof(BlockHeader) + size));
    // A failed realloc leaves the old block as it was, with its size and the total still right, so
    // the engine can go on using it.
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
    // Reads back the user data given to duk_create_heap(), which lets a native find its Core
    // without a global, so several engines can exist side by side.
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

// The node number an engine value stands for, or kNone when it is not an object, carries no
// number, or the number is not in the current document. The number sits under a hidden symbol,
// which script code cannot read or write by an ordinary property name.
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
    // A page can call a method with any receiver, for example through call(), so the receiver gets
    // the same check as an argument and may come out as kNone.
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
    // The table in the stash keeps one object per node, so two lookups of an element compare equal
    // with === and properties a script put on it are still there. The table holds a reference, so
    // these objects live as long as the heap.
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "nodes");
    if (duk_get_prop_index(ctx, -1, static_cast<duk_uarridx_t>(node))) {
        // The stack is stash, nodes, object. Replacing the slot at -3 moves the object over the
        // stash, and popping the table leaves just the object, as the callers expect.
        duk_replace(ctx, -3);
        duk_pop(ctx);
        return;
    }
    duk_pop(ctx);
    duk_push_object(ctx);
    // Elements and texts share this one prototype, so a text node has the same methods; what does
    // not apply to a text is left for the document to refuse.
    duk_get_prop_string(ctx, -3, "element");
    duk_set_prototype(ctx, -2);
    duk_push_int(ctx, node);
    duk_put_prop_string(ctx, -2, DUK_HIDDEN_SYMBOL("node"));
    // A plain empty object, so a script can assign to style members without a throw. Such values
    // stay in this object and do not reach the tree.
    duk_push_object(ctx);
    duk_put_prop_string(ctx, -2, "style");
    // One copy goes into the table and the other is the result, brought down to the stash's slot
    // as in the branch for a known node.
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
    // Converts the value in place on the engine's stack, so the view lasts as long as that slot is
    // untouched. A missing argument reads as "undefined" and null as "null". The conversion can
    // run a page's toString and throw, so it has to happen outside guarded().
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
    // The new node belongs to no parent yet and is not shown until a script appends it, though it
    // counts against the document's bytes already.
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
    // The script gets back the same object it passed in, so calls can be chained on the child.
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
    // A missing attribute is null and a present but empty one is "", so a script can tell them
    // apart; the id accessor gives "" for both.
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
            // The scratch still holds the last native's text when there is no id, so it has to be
            // emptied or that text would be returned.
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
    // The id is an ordinary attribute, so a new value is seen by getAttribute("id") and by later
    // getElementById() lookups alike.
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
    // The four strings stay in their own stack slots, so all four views are valid together until
    // the native returns or changes those slots.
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
    // Counts requests sent and not yet answered, including those the caller has already taken;
    // run() lowers it as answers arrive.
    if (core->outstanding >= PageEngine::kMaxOutstandingRequests)
        return duk_error(ctx, DUK_ERR_ERROR, "XMLHttpRequest: too many requests under way");
    const RequestArguments request = requestArguments(ctx);
    // The copy kept for the caller is charged on top of the string inside the heap. With 3 MB
    // available, a 4 MB body is refused before it is copied.
    if (request.body.size() > core->available())
        return bodyTooLarge(ctx);
    const int id = core->nextRequestId;
    if (!guarded([&] {
            core->madeRequests.push_back({ id, std::string(request.method), std::string(request.url),
                                           std::string(request.type), std::string(request.body) });
        }))
        return outOfMemory(ctx);
    // Only now that the request is stored are its bytes charged and its number used up; after a
    // failed copy the next request gets the same number and nothing stays charged.
    core->heldBodies += request.body.size();
    core->heldById[id] = request.body.size();
    ++core->nextRequestId;
    ++core->outstanding;
    duk_push_int(ctx, id);
    return 1;
}

// The bootstrap's sendAndWait(method, url, body, contentType): hands the
// request to the waiter and answers { status, text }. The time it waits does
// not count as script time, up to one request timeout.
duk_ret_t jsSendAndWait(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    const RequestArguments request = requestArguments(ctx);
    // The engine checks the script's time only every so many instructions:
    // a script that is past it sends nothing more and goes no further.
    bool timeUp = false;
    const bool ran = guarded([&] {
        // The result if no waiter is set: status 0 with empty text, which the bootstrap reports
        // through onerror.
        core->scratchStatus = 0;
        core->scratch.clear();
        if ((timeUp = core->timedOut()) || !core->waiter)
            return;
        const PageClock::time_point since = PageClock::now();
        // Past the credit left, waiting is script time: the wait ends no
        // later than the deadline would end the script.
        const PageClock::duration credited = core->blockedCredit();
        // Example with a deadline of 5 s and a request timeout of 10 s. A first wait 1 s into the
        // job has 4 s of script time and 10 s of credit left, so it may take the full 10 s. If it
        // does, a second wait at 11 s has no credit left and 5 - (11 - 10) = 4 s of script time,
        // so it may take 4 s. However many requests it makes, the job ends near 15 s.
        const PageClock::duration scriptLeft = core->limits.deadline - (since - core->jobStart - credited);
        const PageClock::duration waitLeft
            = core->maxBlockedCredit() - credited + std::max(scriptLeft, PageClock::duration::zero());
        // The cast drops fractions, so less than a millisecond left becomes a timeout of 0.
        const auto timeout
            = std::min(std::chrono::duration_cast<std::chrono::milliseconds>(waitLeft), core->requestTimeout);
        PageAnswer answer = core->waiter({ 0, std::string(request.method), std::string(request.url),
                                           std::string(request.type), std::string(request.body) },
            timeout);
        // Booked before the second time check, which would otherwise take the whole wait for
        // script time.
        core->jobBlocked += PageClock::now() - since;
        core->scratchStatus = answer.status;
        core->scratch = std::move(answer.text);
        if (core->scratch.size() > PageEngine::kMaxAnswerBytes)
            core->scratch = platform::text::cutToBytes(core->scratch, PageEngine::kMaxAnswerBytes);
        // The wait may have used up the last of the time. The answer is then dropped and the
        // script gets an error; catching it does not help, as the engine is stopped by now.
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
    // Kept as an absolute index, because the pushes below shift every index counted from the top.
    const duk_idx_t object = duk_get_top_index(ctx);
    duk_push_string(ctx, name);
    duk_push_c_function(ctx, getter, 0);
    duk_uint_t flags = DUK_DEFPROP_HAVE_GETTER | DUK_DEFPROP_SET_ENUMERABLE;
    // Without a setter the property is read-only: assigning to it is ignored, or throws in strict
    // code.
    if (setter) {
        duk_push_c_function(ctx, setter, 1);
        flags |= DUK_DEFPROP_HAVE_SETTER;
    }
    duk_def_prop(ctx, object, flags);
}

// The page's address as `location.href`; runs protected.
duk_ret_t defineLocation(duk_context* ctx, void* udata)
{
    auto* core = static_cast<Core*>(udata);
    duk_push_global_object(ctx);
    duk_push_object(ctx);
    duk_push_string(ctx, "href");
    duk_push_lstring(ctx, core->pageUrl.data(), core->pageUrl.size());
    // Defined with a value but no writable flag, so assigning to location.href neither changes the
    // address nor loads a page.
    duk_def_prop(ctx, -3, DUK_DEFPROP_HAVE_VALUE | DUK_DEFPROP_SET_ENUMERABLE);
    duk_put_prop_string(ctx, -2, "location");
    duk_pop(ctx);
    return 0;
}

// Builds the host in a fresh heap; runs protected.
duk_ret_t setUpHost(duk_context* ctx, void* udata)
{
    auto* core = static_cast<Core*>(udata);
    // The global object and the stash stay at the bottom of the stack through the whole setup, and
    // the negative indices below count on that. The stash is out of reach for scripts, so what is
    // put there is for the host alone.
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

    // Without an address there is no location object yet; open() adds it later with the same
    // function.
    if (!core->awaitingPage)
        defineLocation(ctx, core);

    // The global object becomes its own "window" property, so window.x and a global x are the same
    // thing.
    duk_dup(ctx, -2);
    duk_put_prop_string(ctx, -3, "window");

    duk_eval_string(ctx, kRequestBootstrap);
    duk_push_c_function(ctx, jsSend, 4);
    duk_push_c_function(ctx, jsSendAndWait, 4);
    // The stack is global, stash, bootstrap, send, sendAndWait, so -5 is the global object, the
    // bootstrap's third argument. The function it returns goes into the stash as "deliver".
    duk_dup(ctx, -5);
    duk_call(ctx, 3);
    duk_put_prop_string(ctx, -2, "deliver");
    duk_pop_2(ctx);
    return 0;
}

// Calls the bootstrap's answer function with the answer being handed over;
// protected.
duk_ret_t deliverAnswer(duk_context* ctx, void* udata)
{
    auto* core = static_cast<Core*>(udata);
    duk_push_heap_stash(ctx);
    duk_get_prop_string(ctx, -1, "deliver");
    duk_push_int(ctx, core->deliverId);
    duk_push_int(ctx, core->deliverStatus);
    duk_push_lstring(ctx, core->deliverText.data(), core->deliverText.size());
    duk_call(ctx, 3);
    // Takes off the call's result and the stash; the caller's duk_safe_call() then leaves exactly
    // one value, on success as on failure.
    duk_pop_2(ctx);
    return 0;
}

// The value on top of the stack as text, whatever it is.
std::string textOfTop(duk_context* ctx)
{
    duk_size_t length = 0;
    // The safe conversion is needed because a page can throw an object whose toString throws too;
    // it then yields the text of that second error instead of raising it here.
    const char* text = duk_safe_to_lstring(ctx, -1, &length);
    return std::string(text ? text : "", length);
}

// Evaluates `source` as global code; its value as text.
std::string evaluateIn(Core& core, std::string_view source, std::vector<std::string>& errors)
{
    duk_context* ctx = core.ctx;
    std::string value;
    // Catches syntax errors as well as thrown values. Either way one value is left on the stack:
    // the error or the result.
    if (duk_peval_lstring(ctx, source.data(), source.size()) != 0) {
        errors.push_back(textOfTop(ctx));
    } else if (!duk_is_undefined(ctx, -1) && !duk_is_null(ctx, -1)) {
        value = textOfTop(ctx);
    }
    duk_pop(ctx);
    return value;
}


} // namespace

PageEngine::PageEngine(std::string pageUrl, PageLimits limits, Waiter waiter)
    : m_core(std::make_unique<Core>(std::move(pageUrl), limits, std::move(waiter)))
{
    start();
}

PageEngine::PageEngine(PageLimits limits, Waiter waiter)
    : m_core(std::make_unique<Core>(std::string(), limits, std::move(waiter)))
{
    m_core->awaitingPage = true;
    start();
}

bool PageEngine::open(std::string pageUrl, const PageLimits& limits)
{
    Core& core = *m_core;
    // The heap's allocator and the reader take their limits from here at
    // each allocation and each page read.
    if (!core.awaitingPage)
        return false;
    core.pageUrl = std::move(pageUrl);
    core.limits = limits;
    core.awaitingPage = false;
    // Asks for one result, so exactly one value is on the stack whether this succeeds or fails,
    // and the pop below fits both.
    if (core.ctx && duk_safe_call(core.ctx, defineLocation, &core, 0, 1) != DUK_EXEC_SUCCESS)
        core.errors.push_back("page host: the page's address could not be set");
    if (core.ctx)
        duk_pop(core.ctx);
    return true;
}

void PageEngine::start()
{
    Core& core = *m_core;
    core.ctx = duk_create_heap(engineAlloc, engineRealloc, engineFree, &core, engineFatal);
    // A half-built host is not used: on failure the whole heap goes, and the null context makes
    // each later run() report that the engine did not start.
    if (core.ctx && duk_safe_call(core.ctx, setUpHost, &core, 0, 1) != DUK_EXEC_SUCCESS) {
        duk_destroy_heap(core.ctx);
        core.ctx = nullptr;
    } else if (core.ctx) {
        duk_pop(core.ctx);
    }
}

void PageEngine::read(std::string_view html)
{
    Core& core = *m_core;
    const std::chrono::nanoseconds cpuBefore = threadCpuTime();
    // The new document is built before it replaces the old one, so the old one stays if memory
    // runs out. Call this before any script runs: node objects made earlier keep their numbers,
    // which would then mean other nodes in the new tree.
    if (!guarded([&] { core.document = PageDocument(html, core.limits.documentBytes); }))
        core.errors.push_back("page host: out of memory reading the page");
    // Reading the page draws on the same budget as its scripts, so a page that is slow to read
    // leaves them less.
    core.cpuSpent += threadCpuTime() - cpuBefore;
}

PageEngine::~PageEngine()
{
    // The heap has to go while Core still exists, because engineFree() updates its byte count for
    // each block released.
    if (m_core->ctx)
        duk_destroy_heap(m_core->ctx);
}

PageEngine::Outcome PageEngine::run(int kind, std::string_view text, int id, int status)
{
    Core& core = *m_core;
    Outcome outcome;
    if (kind == kDeliver) {
        // Done before the early returns, so the body's bytes are released even when the engine has
        // stopped or did not start. An unknown number releases nothing.
        if (auto held = core.heldById.find(id); held != core.heldById.end()) {
            core.heldBodies -= held->second;
            core.heldById.erase(held);
        }
    }
    if (core.stopped)
        return outcome;
    if (!core.ctx) {
        core.errors.push_back("the script engine did not start");
        outcome.threw = true;
        return outcome;
    }
    // Errors from earlier calls may still be waiting to be taken, so only a change in their number
    // tells whether this job threw.
    const std::size_t errorsBefore = core.errors.size();
    core.jobStart = PageClock::now();
    core.jobBlocked = {};
    core.cpuAtJobStart = threadCpuTime();
    core.running = true;
    // Keeps a C++ exception from leaving the job, so the running flag is cleared and the time is
    // booked in every case.
    guarded([&] {
        switch (kind) {
        case kPageScripts:
            // The list is taken before the first script runs, so script elements added along the
            // way are not run by this job. A script that throws does not hold back the next one;
            // only a stop does. All of them share one deadline.
            for (const std::string& script : core.document.scripts()) {
                if (core.stopped)
                    break;
                evaluateIn(core, script, core.errors);
            }
            break;
        case kEvaluate:
            outcome.value = evaluateIn(core, text, core.errors);
            break;
        case kDeliver:
            if (core.outstanding > 0)
                --core.outstanding;
            core.deliverId = id;
            core.deliverStatus = status;
            core.deliverText = text.substr(0, kMaxAnswerBytes);
            if (duk_safe_call(core.ctx, deliverAnswer, &core, 0, 1) != DUK_EXEC_SUCCESS)
                core.errors.push_back(textOfTop(core.ctx));
            duk_pop(core.ctx);
            break;
        }
    });
    core.running = false;
    core.cpuSpent += threadCpuTime() - core.cpuAtJobStart;
    // Work in the host's own calls counts too.
    if (!core.stopped && core.cpuSpent > core.limits.scriptBudget)
        core.stop("the page's scripts used up their time");
    outcome.threw = core.errors.size() != errorsBefore || core.stopped;
    // A stopped job returns no value, even if its script had produced one before the budget check
    // just above.
    if (core.stopped)
        outcome.value.clear();
    return outcome;
}

PageEngine::Outcome PageEngine::runPageScripts()
{
    return run(kPageScripts, {}, 0, 0);
}

PageEngine::Outcome PageEngine::evaluate(std::string_view script)
{
    return run(kEvaluate, script, 0, 0);
}

void PageEngine::deliver(int id, int status, std::string_view text)
{
    // The outcome is dropped here; an error thrown by a handler is still found through
    // takeErrors().
    run(kDeliver, text, id, status);
}

void PageEngine::setRequestTimeout(std::chrono::milliseconds timeout)
{
    // Longer timeouts are cut to the maximum. The value also sets how much waiting a job is
    // credited with, so a shorter one tightens the time a waiting script can last.
    m_core->requestTimeout = std::min(timeout, PageLimits::kMaxRequestTimeout);
}

bool PageEngine::isStopped() const
{
    return m_core->stopped;
}

const std::string& PageEngine::stopNote() const
{
    return m_core->stopNote;
}

PageDocument::Shown PageEngine::shown() const
{
    return m_core->document.shown();
}

std::string PageEngine::title() const
{
    return m_core->document.title();
}

std::vector<std::string> PageEngine::takeErrors()
{
    // Leaves an empty list behind, so each error is handed out once.
    return std::exchange(m_core->errors, {});
}

std::vector<PageRequest> PageEngine::takeRequests()
{
    // Moves the requests to the caller but does not settle them: each still counts as outstanding,
    // and its body as held, until deliver() is called with its number.
    return std::exchange(m_core->madeRequests, {});
}

std::size_t PageEngine::requestBytesHeld() const
{
    return m_core->heldBodies;
}

} // namespace web
