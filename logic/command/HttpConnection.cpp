#include "logic/command/HttpConnection.h"

#include "logic/core/LogSupport.h"
#include "platform/net/Url.h"

#include <curl/curl.h>

#include <charconv>
#include <chrono>
#include <cstdint>
#include <utility>

namespace {

constexpr double kDefaultTimeoutSeconds = 20.0;
double g_timeoutSeconds = kDefaultTimeoutSeconds;

} // namespace

HttpConnection::HttpConnection(HttpObj* obj, cHttpDelegate callBack)
    : m_obj(obj)
    , m_callBack(callBack)
{
}

HttpConnection::~HttpConnection()
{
    endConnectTimeout();
}

void HttpConnection::send(const platform::Dictionary& description)
{
    const auto entry = [&](const char* key) -> const platform::Value& {
        auto found = description.find(key);
        return found == description.end() ? platform::Value::null() : found->second;
    };
    const platform::Value& bodyValue = entry("bodyString");
    platform::Data body = bodyValue.data();
    if (bodyValue.isString())
        body.assign(bodyValue.string().begin(), bodyValue.string().end());
    sendHttpRequest(entry("requestURL").string(), entry("method").string(), entry("headers").dictionary(), body,
                    static_cast<int>(entry("type").integerValue()));
}

void HttpConnection::sendHttpRequest(const std::string& url, const std::string& method,
                                     const platform::Dictionary& headers, const platform::Data& body, int tag)
{
    m_messageType = tag;
    m_state = State::Sending;
    if (url.empty() || method.empty()) {
        RAVO_LOG_ERROR("RequestUrl or method is empty");
        return dropRequest();
    }

    platform::UrlRequest request;
    request.url = url;
    request.method = method;
    for (const auto& [name, value] : headers) {
        if (value.isString())
            request.headers.emplace_back(name, value.string());
    }
    if (!body.empty())
        request.body = body;
    request.timeout = std::chrono::milliseconds(static_cast<long long>(g_timeoutSeconds * 1000));
    request.maxBodyBytes = m_maxAnswerBytes;
    // A command's answer comes from the address it asked; a redirect is
    // reported as an answer other than 200.
    request.redirects = platform::RedirectPolicy::None;
    // A command's answer always comes from the server, and carries personal
    // data or follows a change on the server: nothing of it is kept either.
    request.cachePolicy = platform::UrlCachePolicy::IgnoreLocalCache;
    m_connection = std::make_unique<platform::UrlConnection>(std::move(request), this);

    // Armed before the connection's own limit, so that with equal limits an
    // answer that never begins is a timeout, and a stall after the headers
    // (watchdog stopped) a failure.
    startConnectTimeout();
    m_connection->start();
}

void HttpConnection::dropRequest()
{
    platform::RunLoop::main().post([weak = weak_from_this()] {
        auto self = weak.lock();
        if (!self || self->m_state == State::Closed)
            return;
        const auto report = self->m_callBack.disconnectCallBack;
        HttpObj* obj = self->m_obj;
        self->closeConnect();
        if (report)
            report(platform::kUrlErrorDomain, obj);
    });
}

void HttpConnection::startConnectTimeout()
{
    endConnectTimeout();
    m_outTimer = platform::RunLoop::main().performAfterDelay(g_timeoutSeconds, [weak = weak_from_this()] {
        if (auto self = weak.lock())
            self->overTimeAlert();
    });
}

void HttpConnection::endConnectTimeout()
{
    if (m_outTimer)
        platform::RunLoop::main().cancel(m_outTimer);
    m_outTimer = 0;
}

void HttpConnection::overTimeAlert()
{
    auto keep = shared_from_this();
    m_outTimer = 0;
    const auto report = m_callBack.timeoutCallBack;
    HttpObj* obj = m_obj;
    // Abandoned at the platform too, so nothing of it arrives later.
    closeConnect();
    if (report)
        report(obj);
}

void HttpConnection::closeConnect()
{
    endConnectTimeout();
    m_connection.reset();
    m_callBack = {};
    m_state = State::Closed;
}

void HttpConnection::detach()
{
    m_obj = nullptr;
    m_callBack = {};
}

void HttpConnection::setPseudoHeaders(int statusCode)
{
    m_responseHeaderFields = {
        { "resultCode", std::to_string(statusCode) },
        { "messageType", std::to_string(m_messageType) },
    };
}

void HttpConnection::connectionDidReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response)
{
    endConnectTimeout();
    setPseudoHeaders(response.statusCode);
    // The server's own fields win over the pseudo headers of the same name.
    for (const auto& [name, value] : response.headers)
        m_responseHeaderFields[name] = value;
    m_hasResponse = true;
    m_receivedData.clear();
    // A declared length within the cap is reserved at once, so a large answer
    // is not copied again each time the buffer would double. A compressed
    // answer declares its smaller compressed length; the buffer grows past it.
    if (const std::string* declared = response.header("Content-Length")) {
        std::uint64_t length = 0;
        const char* last = declared->data() + declared->size();
        const auto [end, error] = std::from_chars(declared->data(), last, length);
        if (error == std::errc() && end == last && length <= m_maxAnswerBytes)
            m_receivedData.reserve(static_cast<std::size_t>(length));
    }
    m_state = State::HeadersReceived;
}

void HttpConnection::connectionDidReceiveData(platform::UrlConnection&, const platform::Data& chunk)
{
    m_receivedData.insert(m_receivedData.end(), chunk.begin(), chunk.end());
}

void HttpConnection::connectionDidFinishLoading(platform::UrlConnection&)
{
    auto keep = shared_from_this();
    if (!m_hasResponse)
        setPseudoHeaders(0); // no status: reported as an answer other than 200
    const auto report = m_callBack.receiveCallBack;
    HttpObj* obj = m_obj;
    const platform::Data body = std::move(m_receivedData);
    const HttpHeaders headers = std::move(m_responseHeaderFields);
    closeConnect();
    if (report)
        report(body, headers, obj);
}

void HttpConnection::connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError& error)
{
    auto keep = shared_from_this();
    // The failing address may carry the token in its query.
    logic::consoleLog("Connection failed! Error - %s %s", error.description.c_str(),
                      platform::loggableUrl(error.failingUrl).c_str());
    const cHttpDelegate callBack = m_callBack;
    HttpObj* obj = m_obj;
    const std::string domain = error.domain;
    closeConnect();
    if (error.code == CURLE_BAD_CONTENT_ENCODING) {
        if (callBack.decompressFailedCallBack)
            callBack.decompressFailedCallBack(error.code, obj);
    } else if (callBack.disconnectCallBack) {
        // A failure is reported whatever its code, so every request completes.
        callBack.disconnectCallBack(domain.c_str(), obj);
    }
}

void HttpConnection::setTimeoutForTesting(double seconds)
{
    g_timeoutSeconds = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

double HttpConnection::timeoutSeconds()
{
    return g_timeoutSeconds;
}
