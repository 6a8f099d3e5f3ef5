#include "platform/ui/PageHost.h"

#include "platform/core/SystemLog.h"
#include "platform/net/Url.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/Utf8.h"
#include "platform/ui/PageDocument.h"

#include <duktape.h>
#include <pthread.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace ui {
namespace {

// The engine recurses on the C stack (the compiler, regular expressions,
// natives calling back): a thread of its own with room for its limits.
constexpr std::size_t kWorkerStack = 64 * 1024 * 1024;
// Requests sent and not yet answered, per page.
constexpr int kMaxOutstandingRequests = 32;
constexpr std::size_t kMaxLoggedError = 200;

std::atomic<int> g_runaways { 0 };

// Sends and answers a page's XMLHttpRequest objects; the page sees only the
// constructor. `send` is the host's, the returned function takes answers.
constexpr const char* kRequestBootstrap = R"JS((function (send, global) {
  var pending = {};
  function fire(request, name) {
    var handler = request[name];
    if (typeof handler === 'function') handler.call(request);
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
    if (async === false) throw new Error('XMLHttpRequest: only asynchronous requests');
    this._method = verb;
    this._url = String(url);
    this._type = '';
    this._sent = false;
    this.readyState = 1;
    this.status = 0;
    this.responseText = '';
    fire(this, 'onreadystatechange');
  };
  XMLHttpRequest.prototype.setRequestHeader = function (name, value) {
    if (this.readyState !== 1 || this._sent) throw new Error('XMLHttpRequest: not opened');
    if (String(name).toLowerCase() === 'content-type') this._type = String(value);
  };
  XMLHttpRequest.prototype.send = function (body) {
    if (this.readyState !== 1 || this._sent) throw new Error('XMLHttpRequest: not opened');
    var text = body === undefined || body === null ? '' : String(body);
    var id = send(this._method, this._url, text, this._type);
    this._sent = true;
    pending[id] = this;
  };
  global.XMLHttpRequest = XMLHttpRequest;
  return function (id, status, text) {
    var request = pending[id];
    if (!request) return;
    delete pending[id];
    request._sent = false;
    request.status = status;
    request.responseText = text;
    request.readyState = 4;
    fire(request, 'onreadystatechange');
    fire(request, status > 0 ? 'onload' : 'onerror');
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
// document and the engine only through jobs, and never again once a job
// ran past its deadline; the thread keeps the core alive until it ends.
struct PageHost::Core {
    Core(std::string_view html, std::string url, const Limits& limits)
        : document(html, limits.documentBytes)
        , pageUrl(std::move(url))
        , engineLimit(limits.engineBytes)
    {
    }

    PageDocument document;
    const std::string pageUrl;
    const std::size_t engineLimit;
    std::size_t engineUsed { 0 };
    duk_context* ctx { nullptr };

    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable finished;
    std::optional<Job> pending;
    bool jobDone { false };
    bool quit { false };
    bool abandoned { false };
    // The outcome of the last job.
    std::string value;
    std::vector<std::string> errors;
    std::string shownText;
    std::vector<PageDocument::StyledRun> shownRuns;
    std::string title;
    std::vector<RawRequest> requests;

    // The page's thread's own.
    std::string scratch;
    std::vector<RawRequest> madeRequests;
    int nextRequestId { 1 };
    int outstanding { 0 };
    const Job* current { nullptr };

    // The host's own.
    pthread_t thread {};
};

namespace {

using Core = PageHost::Core;

// The engine's memory, counted against the page's cap. Each block carries
// its size in front of it.
struct alignas(std::max_align_t) BlockHeader {
    std::size_t size;
};

void* engineAlloc(void* udata, duk_size_t size)
{
    auto* core = static_cast<Core*>(udata);
    if (size > core->engineLimit - core->engineUsed)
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
    if (size > old && size - old > core->engineLimit - core->engineUsed)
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

// The bootstrap's send(method, url, body, contentType): records the request
// and answers its number.
duk_ret_t jsSend(duk_context* ctx)
{
    Core* core = coreOf(ctx);
    if (core->outstanding >= kMaxOutstandingRequests)
        return duk_error(ctx, DUK_ERR_ERROR, "XMLHttpRequest: too many requests under way");
    const std::string_view method = argument(ctx, 0);
    const std::string_view url = argument(ctx, 1);
    const std::string_view body = argument(ctx, 2);
    const std::string_view type = argument(ctx, 3);
    const int id = core->nextRequestId;
    if (!guarded([&] {
            core->madeRequests.push_back(
                { id, std::string(method), std::string(url), std::string(type), std::string(body) });
        }))
        return outOfMemory(ctx);
    ++core->nextRequestId;
    ++core->outstanding;
    duk_push_int(ctx, id);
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
    duk_dup(ctx, -4);
    duk_call(ctx, 2);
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
        switch (job.kind) {
        case PageHost::Job::Kind::PageScripts:
            for (const std::string& script : core.document.scripts())
                evaluateIn(core, script, errors);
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
    }
    PageDocument::Shown shown = core.document.shown();
    std::string title = core.document.title();
    std::lock_guard lock(core.mutex);
    core.value = std::move(value);
    core.errors = std::move(errors);
    core.shownText = std::move(shown.text);
    core.shownRuns = std::move(shown.runs);
    core.title = std::move(title);
    core.requests = std::move(core.madeRequests);
    core.madeRequests.clear();
}

void* workerMain(void* argument)
{
    std::unique_ptr<std::shared_ptr<Core>> holder(static_cast<std::shared_ptr<Core>*>(argument));
    Core& core = **holder;
    core.ctx = duk_create_heap(engineAlloc, engineRealloc, engineFree, &core, engineFatal);
    if (core.ctx && duk_safe_call(core.ctx, setUpHost, &core, 0, 1) != DUK_EXEC_SUCCESS) {
        duk_destroy_heap(core.ctx);
        core.ctx = nullptr;
    } else if (core.ctx) {
        duk_pop(core.ctx);
    }
    bool abandoned = false;
    for (;;) {
        PageHost::Job job;
        {
            std::unique_lock lock(core.mutex);
            core.wake.wait(lock, [&] { return core.pending.has_value() || core.quit; });
            if (!core.pending)
                break;
            job = std::move(*core.pending);
            core.pending.reset();
        }
        try {
            perform(core, job);
        } catch (...) {
            std::lock_guard lock(core.mutex);
            core.value.clear();
            core.errors = { "page host: out of memory" };
        }
        {
            std::lock_guard lock(core.mutex);
            core.jobDone = true;
            abandoned = core.abandoned;
        }
        core.finished.notify_all();
        if (abandoned)
            break;
    }
    if (core.ctx)
        duk_destroy_heap(core.ctx);
    core.ctx = nullptr;
    if (abandoned)
        --g_runaways;
    return nullptr;
}

} // namespace

PageHost::PageHost(std::string_view html, std::string pageUrl, Limits limits)
    : m_limits(limits)
    , m_pageUrl(std::move(pageUrl))
    , m_core(std::make_shared<Core>(html, m_pageUrl, limits))
{
    PageDocument::Shown shown = m_core->document.shown();
    m_shownText = std::move(shown.text);
    m_shownRuns = std::move(shown.runs);
    m_title = m_core->document.title();
}

PageHost::~PageHost()
{
    if (!m_workerStarted)
        return;
    {
        std::lock_guard lock(m_core->mutex);
        m_core->quit = true;
    }
    m_core->wake.notify_all();
    // A thread still in a script ends by itself when the script does.
    if (m_stopped)
        pthread_detach(m_core->thread);
    else
        pthread_join(m_core->thread, nullptr);
}

void PageHost::ensureWorker()
{
    if (m_workerStarted)
        return;
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0)
        return;
    pthread_attr_setstacksize(&attributes, kWorkerStack);
    auto* holder = new std::shared_ptr<Core>(m_core);
    if (pthread_create(&m_core->thread, &attributes, workerMain, holder) == 0)
        m_workerStarted = true;
    else
        delete holder;
    pthread_attr_destroy(&attributes);
}

bool PageHost::run(Job job, std::string& value)
{
    value.clear();
    if (m_stopped)
        return false;
    ensureWorker();
    if (!m_workerStarted) {
        platform::SystemLog::write("web page: the script thread did not start");
        return false;
    }
    Core& core = *m_core;
    std::vector<std::string> errors;
    std::vector<RawRequest> requests;
    {
        std::unique_lock lock(core.mutex);
        core.pending = std::move(job);
        core.jobDone = false;
        core.wake.notify_one();
        if (!core.finished.wait_for(lock, m_limits.deadline, [&] { return core.jobDone; })) {
            core.abandoned = true;
            m_stopped = true;
            ++g_runaways;
        } else {
            value = std::move(core.value);
            errors = std::move(core.errors);
            m_shownText = std::move(core.shownText);
            m_shownRuns = std::move(core.shownRuns);
            m_title = std::move(core.title);
            requests = std::move(core.requests);
        }
    }
    if (m_stopped) {
        platform::SystemLog::write("web page: a script ran past its deadline; the page runs no more scripts");
        return false;
    }
    for (const std::string& error : errors)
        platform::SystemLog::write("web page: script error: " + loggable(error));
    for (RawRequest& raw : requests) {
        Request request { raw.id, std::move(raw.method), {}, std::move(raw.contentType), std::move(raw.body), false };
        if (auto url = sameOriginUrl(m_pageUrl, raw.url)) {
            request.url = std::move(*url);
            request.sameOrigin = true;
        }
        m_requests.push_back(std::move(request));
    }
    return errors.empty();
}

void PageHost::runPageScripts()
{
    std::string ignored;
    Job job;
    job.kind = Job::Kind::PageScripts;
    // A page without scripts needs no engine.
    if (m_core && !m_workerStarted && m_core->document.scripts().empty())
        return;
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
    std::string ignored;
    Job job;
    job.kind = Job::Kind::Deliver;
    job.id = id;
    job.status = status;
    job.text = text.substr(0, kMaxAnswerBytes);
    run(std::move(job), ignored);
}

std::vector<PageHost::Request> PageHost::takeRequests()
{
    return std::exchange(m_requests, {});
}

} // namespace ui
