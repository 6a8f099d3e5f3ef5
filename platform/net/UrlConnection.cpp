#include "platform/net/UrlConnection.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/net/CurlMulti.h"
#include "platform/net/CurlUrlHandle.h"
#include "platform/net/NoProxy.h"
#include "platform/net/UrlCache.h"
#include "platform/net/Url.h"
#include "platform/text/AsciiCase.h"

#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <cstdlib>
#include <deque>
#include <limits>
#include <optional>
#include <utility>
#include <variant>

namespace platform {

namespace {

constexpr std::chrono::milliseconds kDefaultTimeout { 20000 };
constexpr long kMaxRedirects = 10;

std::chrono::milliseconds g_defaultTimeout { kDefaultTimeout };
std::vector<std::string> g_trustAnchors;
std::size_t g_largestBody = 0;

static_assert(kUrlErrorTooLarge == CURLE_FILESIZE_EXCEEDED);

// Scheme, host and port of an address, as libcurl reads it; `location` is
// resolved against `base` when given. `parsed` is the parse itself.
struct Origin {
    std::string scheme;
    std::string host;
    std::string port;
    CurlUrlHandle parsed;
};

std::optional<Origin> originOf(const char* base, const std::string* location = nullptr)
{
    CurlUrlHandle parts(curl_url());
    if (!parts)
        return std::nullopt;
    // The flags libcurl itself uses when it follows a Location.
    bool ok = curl_url_set(parts.get(), CURLUPART_URL, base, CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    if (ok && location) {
        ok = curl_url_set(parts.get(), CURLUPART_URL, location->c_str(),
                          CURLU_URLENCODE | CURLU_ALLOW_SPACE | CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK;
    }
    std::optional<Origin> origin;
    char* scheme = nullptr;
    char* host = nullptr;
    char* port = nullptr;
    if (ok && curl_url_get(parts.get(), CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK
        && curl_url_get(parts.get(), CURLUPART_HOST, &host, 0) == CURLUE_OK
        && curl_url_get(parts.get(), CURLUPART_PORT, &port, CURLU_DEFAULT_PORT) == CURLUE_OK)
        origin = Origin { scheme, host, port, std::move(parts) };
    curl_free(scheme);
    curl_free(host);
    curl_free(port);
    return origin;
}

CURLcode addTrustAnchors(CURL*, void* sslContext, void* files)
{
    X509_STORE* store = SSL_CTX_get_cert_store(static_cast<SSL_CTX*>(sslContext));
    for (const auto& file : *static_cast<std::vector<std::string>*>(files)) {
        if (X509_STORE_load_file(store, file.c_str()) != 1)
            return CURLE_SSL_CACERT_BADFILE;
    }
    return CURLE_OK;
}

// The request as the cache sees it: all but the body, which it never needs.
UrlRequest withoutBody(const UrlRequest& request)
{
    return UrlRequest { .url = request.url, .method = request.method, .headers = request.headers,
                        .timeout = request.timeout, .maxBodyBytes = request.maxBodyBytes,
                        .redirects = request.redirects, .cachePolicy = request.cachePolicy,
                        .deadline = request.deadline, .lowestRate = request.lowestRate,
                        .rateWindow = request.rateWindow };
}

struct Finished {};
using Event = std::variant<UrlResponse, Data, Finished, UrlError>;

} // namespace

const std::string* UrlResponse::header(std::string_view name) const
{
    for (const auto& [key, value] : headers) {
        if (text::equalsIgnoringAsciiCase(key, name))
            return &value;
    }
    return nullptr;
}

// The state of one exchange. It outlives its UrlConnection while a delivery
// pass holds it, so a delegate may delete the connection from a callback.
struct UrlConnection::Transfer final : CurlMulti::Client, std::enable_shared_from_this<Transfer> {
    ~Transfer() override { releaseCurl(); }

    void start(const UrlRequest& request);
    // Hands the request to curl.
    void send(const UrlRequest& request);
    // Delivers a kept answer as if it had arrived; too large for the
    // request's cap, it fails as a large answer does.
    void serveKept(const UrlCache::Entry& entry);
    void cancel();
    void transferDone(CURLcode result) override;

    static size_t headerCallback(char* buffer, size_t size, size_t count, void* self);
    static size_t writeCallback(char* buffer, size_t size, size_t count, void* self);

    CURLcode configure(const UrlRequest& request);
    // False stops the transfer.
    bool headerLine(std::string_view line);
    bool isRedirect() const;
    bool mayFollowRedirect();
    void reportResponse();
    // Hands a complete answer to the cache, which keeps it or forgets what
    // it kept for the address.
    void keepAnswer();
    void progressed() { lastProgress = Clock::monotonic(); }
    void armIdleTimer(Clock::Duration delay);
    void idleTimerFired();
    // The total deadline and the lowest rate, from the exchange's start.
    void armBounds(const UrlRequest& request);
    void armRateTimer();
    void rateTimerFired();
    void deadlinePassed();
    TimerId after(Clock::Duration delay, void (Transfer::*fired)());
    void stopTimers();
    void fail(int code, std::string description);
    void queue(Event event);
    void deliver();
    void releaseCurl();

    UrlConnection* owner { nullptr };
    UrlConnectionDelegate* delegate { nullptr };
    std::string url;
    CURL* easy { nullptr };
    curl_slist* headerList { nullptr };
    std::shared_ptr<CurlMulti> multi; // set while the handle is in it
    std::vector<std::string> trustAnchors;
    char errorBuffer[CURL_ERROR_SIZE] {};

    UrlResponse response;          // the block being received
    std::string location;          // its first Location field
    bool responseReported { false };

    std::size_t maxBody { 0 };
    std::size_t bodyBytes { 0 };   // kept so far
    bool tooLarge { false };

    RedirectPolicy redirects { RedirectPolicy::None };
    Origin origin;
    std::string method;            // of the request being sent
    bool sendsBody { false };      // whether that request carries a body
    bool stoppedAtRedirect { false };
    bool redirected { false };     // a redirect was followed

    Clock::Duration timeout {};
    Clock::Duration lastProgress {};
    TimerId idleTimer { 0 };
    TimerId deadlineTimer { 0 };
    TimerId rateTimer { 0 };
    std::size_t lowestRate { 0 };  // bytes a second
    Clock::Duration rateWindow {};
    std::size_t windowBytes { 0 }; // arrived in the current window

    // The shared cache while this exchange may use it, and what it needs.
    std::shared_ptr<UrlCache> cache;
    std::uint64_t cacheRemovals { 0 }; // UrlCache::removals() when it began
    UrlRequest cacheRequest;          // the caller's request, without its body
    UrlCache::Headers conditions;     // sent to revalidate `kept`
    std::optional<UrlCache::Entry> kept;
    bool notModified { false };       // the server confirmed `kept`
    bool askAgain { false };          // a 304 came from another address
    bool collecting { false };        // the body is gathered to be kept
    Data collected;
    double requestTime { 0 };
    double responseTime { 0 };        // when the final answer's fields arrived

    std::deque<Event> events;
    bool deliveryPosted { false };
    bool done { false };      // nothing more will be queued
    bool cancelled { false }; // nothing more will be delivered
};

void UrlConnection::Transfer::start(const UrlRequest& request)
{
    url = Url::escapeInvalidCharacters(request.url);
    // One parse, libcurl's own, which it is then handed: the origin is the
    // one it will connect to, and it does not parse the address again.
    auto start = originOf(url.c_str());
    if (!start || start->host.empty())
        return fail(CURLE_URL_MALFORMAT, "bad URL");
    if (start->scheme != "http" && start->scheme != "https")
        return fail(CURLE_UNSUPPORTED_PROTOCOL, "unsupported URL scheme");
    origin = std::move(*start);
    maxBody = request.maxBodyBytes;
    redirects = request.redirects;
    method = request.method;
    sendsBody = !request.body.empty() && method != "GET" && method != "HEAD";
    requestTime = Clock::now();

    if (request.cachePolicy == UrlCachePolicy::UseSharedCache)
        cache = UrlCache::shared();
    cacheRemovals = UrlCache::removals();
    if (cache && UrlCache::takesPart(request)) {
        cacheRequest = withoutBody(request);
        UrlCache::Lookup found = cache->lookup(url, request, requestTime);
        if (found.kind == UrlCache::Lookup::Kind::Fresh)
            return serveKept(found.entry);
        if (found.kind == UrlCache::Lookup::Kind::Revalidate) {
            kept = std::move(found.entry);
            conditions = std::move(found.conditions);
        }
    } else if (cache && method != "GET" && method != "HEAD") {
        // A request that may change what the address answers.
        cacheRequest = withoutBody(request);
    } else {
        cache.reset();
    }
    armBounds(request);
    send(request);
}

void UrlConnection::Transfer::send(const UrlRequest& request)
{
    timeout = Clock::fromSeconds(std::chrono::duration<double>(
        request.timeout.count() > 0 ? request.timeout : g_defaultTimeout).count());
    trustAnchors = g_trustAnchors;
    multi = CurlMulti::shared();
    easy = multi->takeEasy();
    if (!easy)
        return fail(CURLE_FAILED_INIT, "cannot create the request");
    if (CURLcode code = configure(request); code != CURLE_OK)
        return fail(code, curl_easy_strerror(code));
    if (CURLMcode code = multi->add(easy); code != CURLM_OK) {
        return fail(CURLE_FAILED_INIT, curl_multi_strerror(code));
    }
    progressed();
    armIdleTimer(timeout);
}

CURLcode UrlConnection::Transfer::configure(const UrlRequest& request)
{
    auto set = [this](CURLoption option, auto value) { return curl_easy_setopt(easy, option, value); };
    CURLcode code = CURLE_OK;
    auto apply = [&](CURLoption option, auto value) {
        if (code == CURLE_OK)
            code = set(option, value);
    };

    apply(CURLOPT_CURLU, origin.parsed.get());
    apply(CURLOPT_PRIVATE, static_cast<CurlMulti::Client*>(this));
    apply(CURLOPT_ERRORBUFFER, errorBuffer);
    apply(CURLOPT_NOSIGNAL, 1L);
    apply(CURLOPT_PROTOCOLS_STR, "http,https");
    // Redirects stay on the scheme they started with and never turn a POST's
    // body into a second POST; the host rule is checked in headerLine.
    apply(CURLOPT_REDIR_PROTOCOLS_STR, origin.scheme.c_str());
    apply(CURLOPT_FOLLOWLOCATION, redirects == RedirectPolicy::None ? 0L : 1L);
    apply(CURLOPT_MAXREDIRS, kMaxRedirects);
    apply(CURLOPT_POSTREDIR, 0L);
    // Only an announced length is checked here; the decoded bytes are
    // counted in writeCallback.
    if (method != "HEAD") {
        const auto most = static_cast<std::size_t>(std::numeric_limits<curl_off_t>::max());
        apply(CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(std::min(maxBody, most)));
    }
    apply(CURLOPT_ACCEPT_ENCODING, "");
    apply(CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    const std::string noProxy = noProxyList();
    apply(CURLOPT_NOPROXY, noProxy.c_str());
    apply(CURLOPT_HEADERFUNCTION, &Transfer::headerCallback);
    apply(CURLOPT_HEADERDATA, this);
    apply(CURLOPT_WRITEFUNCTION, &Transfer::writeCallback);
    apply(CURLOPT_WRITEDATA, this);
    if (!trustAnchors.empty()) {
        // A cached store would keep anchors past clearTrustAnchorsForTesting.
        apply(CURLOPT_CA_CACHE_TIMEOUT, 0L);
        // Nor may a kept handle resume a session checked against other ones.
        apply(CURLOPT_SSL_SESSIONID_CACHE, 0L);
        apply(CURLOPT_SSL_CTX_FUNCTION, &addTrustAnchors);
        apply(CURLOPT_SSL_CTX_DATA, &trustAnchors);
    }

    bool hasExpect = false;
    for (const UrlCache::Headers* fields : { &request.headers, &std::as_const(conditions) }) {
        for (const auto& [name, value] : *fields) {
            hasExpect = hasExpect || text::equalsIgnoringAsciiCase(name, "Expect");
            // "Name;" is curl's way of sending a header with an empty value.
            const std::string line = value.empty() ? name + ";" : name + ": " + value;
            headerList = curl_slist_append(headerList, line.c_str());
        }
    }
    // A body is sent at once instead of waiting for "100 Continue".
    if (!hasExpect && (method == "POST" || sendsBody))
        headerList = curl_slist_append(headerList, "Expect:");
    apply(CURLOPT_HTTPHEADER, headerList);

    if (method == "GET")
        apply(CURLOPT_HTTPGET, 1L);
    else if (method == "HEAD")
        apply(CURLOPT_NOBODY, 1L);
    else if (method != "POST")
        apply(CURLOPT_CUSTOMREQUEST, method.c_str());
    if (method == "POST" || sendsBody) {
        // Read where the connection keeps it, which outlives the handle: a
        // copy would hold every body twice.
        apply(CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(request.body.size()));
        apply(CURLOPT_POSTFIELDS, request.body.empty() ? "" : reinterpret_cast<const char*>(request.body.data()));
    }
    return code;
}

size_t UrlConnection::Transfer::headerCallback(char* buffer, size_t size, size_t count, void* self)
{
    if (!static_cast<Transfer*>(self)->headerLine(std::string_view(buffer, size * count)))
        return 0;
    return size * count;
}

size_t UrlConnection::Transfer::writeCallback(char* buffer, size_t size, size_t count, void* self)
{
    auto* transfer = static_cast<Transfer*>(self);
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer);
    const std::size_t length = size * count;
    transfer->progressed();
    transfer->windowBytes += length;
    // Decoded bytes: a small compressed answer may inflate without end.
    if (length > transfer->maxBody - transfer->bodyBytes) {
        transfer->tooLarge = true;
        return 0;
    }
    transfer->bodyBytes += length;
    g_largestBody = std::max(g_largestBody, transfer->bodyBytes);
    if (transfer->collecting) {
        // Past the disk capacity it could not be kept anyway.
        if (transfer->collected.size() + length > transfer->cache->diskCapacity()) {
            transfer->collecting = false;
            transfer->collected = Data();
        } else {
            transfer->collected.insert(transfer->collected.end(), bytes, bytes + length);
        }
    }
    if (!transfer->responseReported)
        transfer->reportResponse();
    transfer->queue(Data(bytes, bytes + length));
    return length;
}

bool UrlConnection::Transfer::headerLine(std::string_view raw)
{
    progressed();
    windowBytes += raw.size();
    const bool continuation = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    const std::string_view line = text::trimmedAsciiSpace(raw);
    if (line.starts_with("HTTP/")) {
        // Every block starts afresh: interim responses leave nothing behind.
        response = UrlResponse {};
        location.clear();
        responseReported = false;
        const auto space = line.find(' ');
        if (space != std::string_view::npos)
            response.statusCode = std::atoi(std::string(line.substr(space + 1, 3)).c_str());
        return true;
    }
    if (line.empty()) {
        if (response.statusCode < 200 || responseReported)
            return true;
        if (kept && response.statusCode == 304) {
            // The conditions went to every address on the way, and a 304 from
            // another one says nothing of the answer kept for this one.
            if (redirected) {
                askAgain = true;
                return false;
            }
            // The kept answer is served once the exchange ends.
            notModified = true;
            responseTime = Clock::now();
            return true;
        }
        if (!isRedirect()) {
            reportResponse();
            return true;
        }
        if (mayFollowRedirect()) {
            redirected = true;
            return true; // curl goes on to the next block
        }
        // Refused: the redirect is the answer, and curl must not follow it.
        reportResponse();
        stoppedAtRedirect = true;
        return false;
    }
    if (continuation) {
        if (!response.headers.empty())
            response.headers.back().second += " " + std::string(line);
        return true;
    }
    const auto colon = line.find(':');
    if (colon == std::string_view::npos)
        return true;
    const std::string name(text::trimmedAsciiSpace(line.substr(0, colon)));
    const std::string value(text::trimmedAsciiSpace(line.substr(colon + 1)));
    // curl follows the first one.
    if (location.empty() && text::equalsIgnoringAsciiCase(name, "Location"))
        location = value;
    auto existing = std::find_if(response.headers.begin(), response.headers.end(),
                                 [&](const auto& entry) { return text::equalsIgnoringAsciiCase(entry.first, name); });
    if (existing == response.headers.end())
        response.headers.emplace_back(name, value);
    else
        existing->second += ", " + value;
    return true;
}

// What curl would follow: any 3xx with a Location, when following is on.
bool UrlConnection::Transfer::isRedirect() const
{
    return redirects != RedirectPolicy::None && response.statusCode >= 300 && response.statusCode < 400
        && !location.empty();
}

bool UrlConnection::Transfer::mayFollowRedirect()
{
    const int status = response.statusCode;
    // With CURLOPT_POSTREDIR 0 curl turns a POST into a GET on these; any
    // other redirect would send the body again.
    const bool dropsBody = method == "POST" && (status == 301 || status == 302 || status == 303);
    if (sendsBody && !dropsBody)
        return false;
    const char* current = nullptr;
    if (curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &current) != CURLE_OK || !current)
        return false;
    const auto target = originOf(current, &location);
    if (!target || !text::equalsIgnoringAsciiCase(target->scheme, origin.scheme))
        return false;
    if (text::equalsIgnoringAsciiCase(origin.scheme, "https")
        && (!text::equalsIgnoringAsciiCase(target->host, origin.host) || target->port != origin.port))
        return false;
    if (dropsBody) {
        method = "GET";
        sendsBody = false;
    }
    return true;
}

void UrlConnection::Transfer::reportResponse()
{
    responseReported = true;
    const char* effective = nullptr;
    if (easy && curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
        response.url = effective;
    else
        response.url = url;
    responseTime = Clock::now();
    collecting = cache && !redirected && UrlCache::mayStore(cacheRequest, response, responseTime);
    queue(response);
}

void UrlConnection::Transfer::serveKept(const UrlCache::Entry& entry)
{
    if (entry.body.size() > maxBody)
        return fail(CURLE_FILESIZE_EXCEEDED, "The answer is larger than " + std::to_string(maxBody) + " bytes.");
    response = UrlCache::responseOf(entry, url);
    responseReported = true;
    queue(response);
    if (!entry.body.empty()) {
        bodyBytes = entry.body.size();
        g_largestBody = std::max(g_largestBody, bodyBytes);
        queue(entry.body);
    }
    queue(Finished {});
    done = true;
}

void UrlConnection::Transfer::keepAnswer()
{
    // Emptied meanwhile (a logout): what this exchange brought stays out.
    if (!cache || !responseReported || UrlCache::removals() != cacheRemovals)
        return;
    if (cacheRequest.method == "GET") {
        if (collecting)
            cache->store(url, cacheRequest, response, std::move(collected), requestTime, responseTime);
        else
            cache->remove(url);
    } else if (response.statusCode >= 200 && response.statusCode < 400) {
        cache->remove(url);
    }
    collected = Data();
}

void UrlConnection::Transfer::transferDone(CURLcode result)
{
    if (askAgain) {
        // Asked again without conditions; nothing was reported yet.
        RunLoop::main().cancel(idleTimer);
        idleTimer = 0;
        releaseCurl();
        askAgain = false;
        redirected = false;
        kept.reset();
        conditions.clear();
        response = UrlResponse {};
        location.clear();
        errorBuffer[0] = '\0';
        // curl may have moved the parsed address along the redirects.
        if (auto first = originOf(url.c_str()))
            origin = std::move(*first);
        requestTime = Clock::now();
        return send(cacheRequest);
    }
    if (result == CURLE_WRITE_ERROR && stoppedAtRedirect)
        result = CURLE_OK;
    if (result == CURLE_WRITE_ERROR && tooLarge)
        result = CURLE_FILESIZE_EXCEEDED;
    if (result == CURLE_FILESIZE_EXCEEDED) {
        fail(result, "The answer is larger than " + std::to_string(maxBody) + " bytes.");
    } else if (result == CURLE_OK && notModified) {
        const UrlCache::Entry entry = UrlCache::removals() != cacheRemovals
            ? std::move(*kept)
            : cache->refresh(url, cacheRequest, std::move(*kept), response, requestTime, responseTime);
        stopTimers();
        releaseCurl();
        return serveKept(entry);
    } else if (result == CURLE_OK) {
        if (!responseReported && response.statusCode > 0)
            reportResponse();
        keepAnswer();
        queue(Finished {});
        done = true;
    } else {
        fail(result, errorBuffer[0] ? errorBuffer : curl_easy_strerror(result));
    }
    stopTimers();
    releaseCurl();
}

void UrlConnection::Transfer::armIdleTimer(Clock::Duration delay)
{
    idleTimer = RunLoop::main().performAfterDelay(Clock::toSeconds(delay), [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->idleTimerFired();
    });
}

// The timer is armed once and re-armed for the rest of the interval when
// there was progress meanwhile, instead of being reset on every chunk.
void UrlConnection::Transfer::idleTimerFired()
{
    idleTimer = 0;
    if (done || cancelled)
        return;
    const Clock::Duration idle = Clock::monotonic() - lastProgress;
    if (idle < timeout)
        return armIdleTimer(timeout - idle);
    fail(CURLE_OPERATION_TIMEDOUT, "The request timed out.");
}

TimerId UrlConnection::Transfer::after(Clock::Duration delay, void (Transfer::*fired)())
{
    return RunLoop::main().performAfterDelay(Clock::toSeconds(delay), [weak = weak_from_this(), fired] {
        if (auto self = weak.lock(); self && !self->done && !self->cancelled)
            ((*self).*fired)();
    });
}

void UrlConnection::Transfer::armBounds(const UrlRequest& request)
{
    using Seconds = std::chrono::duration<double>;
    if (request.deadline.count() > 0) {
        deadlineTimer = after(Clock::fromSeconds(Seconds(request.deadline).count()), &Transfer::deadlinePassed);
    }
    if (request.lowestRate > 0 && request.rateWindow.count() > 0) {
        lowestRate = request.lowestRate;
        rateWindow = Clock::fromSeconds(Seconds(request.rateWindow).count());
        armRateTimer();
    }
}

void UrlConnection::Transfer::armRateTimer()
{
    windowBytes = 0;
    rateTimer = after(rateWindow, &Transfer::rateTimerFired);
}

// Checked window by window: steady progress that never stops long enough for
// the idle timeout still ends when it is too slow to be worth waiting for.
void UrlConnection::Transfer::rateTimerFired()
{
    rateTimer = 0;
    if (static_cast<double>(windowBytes) < static_cast<double>(lowestRate) * Clock::toSeconds(rateWindow))
        return fail(CURLE_OPERATION_TIMEDOUT, "The answer came too slowly.");
    armRateTimer();
}

void UrlConnection::Transfer::deadlinePassed()
{
    deadlineTimer = 0;
    fail(CURLE_OPERATION_TIMEDOUT, "The request took too long.");
}

void UrlConnection::Transfer::stopTimers()
{
    for (TimerId* timer : { &idleTimer, &deadlineTimer, &rateTimer }) {
        if (*timer)
            RunLoop::main().cancel(*timer);
        *timer = 0;
    }
}

void UrlConnection::Transfer::fail(int code, std::string description)
{
    if (done)
        return;
    done = true;
    queue(UrlError { code, kUrlErrorDomain, std::move(description), url });
    stopTimers();
    releaseCurl();
}

void UrlConnection::Transfer::queue(Event event)
{
    if (cancelled)
        return;
    // Chunks that arrive before a delivery pass are handed over as one.
    if (auto* chunk = std::get_if<Data>(&event); chunk && !events.empty()) {
        if (auto* last = std::get_if<Data>(&events.back())) {
            last->insert(last->end(), chunk->begin(), chunk->end());
            return;
        }
    }
    events.push_back(std::move(event));
    if (!deliveryPosted) {
        deliveryPosted = true;
        RunLoop::main().post([self = shared_from_this()] { self->deliver(); });
    }
}

void UrlConnection::Transfer::deliver()
{
    deliveryPosted = false;
    while (!cancelled && !events.empty()) {
        Event event = std::move(events.front());
        events.pop_front();
        UrlConnection& connection = *owner;
        UrlConnectionDelegate* target = delegate;
        if (!target)
            continue;
        // The delegate may delete the connection here; `cancelled` then stops
        // the loop and this object lives on through the posted reference.
        std::visit([&](auto& value) {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, UrlResponse>)
                target->connectionDidReceiveResponse(connection, value);
            else if constexpr (std::is_same_v<T, Data>)
                target->connectionDidReceiveData(connection, value);
            else if constexpr (std::is_same_v<T, Finished>)
                target->connectionDidFinishLoading(connection);
            else
                target->connectionDidFailWithError(connection, value);
        }, event);
    }
}

void UrlConnection::Transfer::cancel()
{
    cancelled = true;
    done = true;
    owner = nullptr;
    delegate = nullptr;
    events.clear();
    stopTimers();
    releaseCurl();
}

void UrlConnection::Transfer::releaseCurl()
{
    if (easy) {
        if (multi) {
            multi->remove(easy);
            multi->giveBackEasy(easy);
        } else {
            curl_easy_cleanup(easy);
        }
        easy = nullptr;
    }
    curl_slist_free_all(headerList);
    headerList = nullptr;
    multi.reset();
}

UrlConnection::UrlConnection(UrlRequest request, UrlConnectionDelegate* delegate)
    : m_request(std::move(request))
    , m_delegate(delegate)
{
}

UrlConnection::~UrlConnection()
{
    cancel();
}

void UrlConnection::start()
{
    if (m_transfer)
        return;
    m_transfer = std::make_shared<Transfer>();
    m_transfer->owner = this;
    m_transfer->delegate = m_delegate;
    m_transfer->start(m_request);
}

void UrlConnection::cancel()
{
    if (m_transfer)
        m_transfer->cancel();
}

void UrlConnection::setDefaultTimeoutForTesting(std::chrono::milliseconds timeout)
{
    g_defaultTimeout = timeout.count() > 0 ? timeout : kDefaultTimeout;
}

std::chrono::milliseconds UrlConnection::defaultTimeout()
{
    return g_defaultTimeout;
}

void UrlConnection::addTrustAnchorsForTesting(std::string pemFile)
{
    g_trustAnchors.push_back(std::move(pemFile));
}

void UrlConnection::clearTrustAnchorsForTesting()
{
    g_trustAnchors.clear();
}

std::size_t UrlConnection::largestBodyForTesting()
{
    return g_largestBody;
}

void UrlConnection::resetLargestBodyForTesting()
{
    g_largestBody = 0;
}

} // namespace platform
