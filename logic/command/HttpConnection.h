#pragma once
// The platform-facing end of the transport: one URL connection on the main
// run loop, a watchdog for an answer that does not begin in time, and the
// answer collected until it is complete. It reports through plain function
// pointers to the HttpObj that owns it. Main thread only.

#include "logic/command/IHttpCallback.h"
#include "platform/core/RunLoop.h"
#include "platform/core/Value.h"
#include "platform/net/UrlConnection.h"

#include <memory>
#include <string>

struct HttpObj;

class HttpConnection final : public platform::UrlConnectionDelegate,
                             public std::enable_shared_from_this<HttpConnection> {
public:
    struct cHttpDelegate {
        void (*timeoutCallBack)(HttpObj* obj) = nullptr;
        void (*disconnectCallBack)(const char* message, HttpObj* obj) = nullptr;
        void (*receiveCallBack)(const platform::Data& body, const HttpHeaders& headers, HttpObj* obj) = nullptr;
        void (*decompressFailedCallBack)(int code, HttpObj* obj) = nullptr;
    };

    enum class State { Idle, Sending, HeadersReceived, Closed };

    // The largest answer body a command takes, after decoding, unless its
    // request sets its own cap; a larger one is a failed exchange.
    static constexpr std::size_t kMaxAnswerBytes = 4 * 1024 * 1024;

    HttpConnection(HttpObj* obj, cHttpDelegate callBack);
    ~HttpConnection() override;
    HttpConnection(const HttpConnection&) = delete;
    HttpConnection& operator=(const HttpConnection&) = delete;

    // Unpacks a request description ("requestURL", "method", "headers",
    // "bodyString", "type") and starts it; an incomplete description is a
    // request that cannot be made.
    void send(const platform::Dictionary& description);
    void sendHttpRequest(const std::string& url, const std::string& method, const platform::Dictionary& headers,
                         const platform::Data& body, int tag);

    // The body cap of the next request; 0 restores kMaxAnswerBytes.
    void setMaxAnswerBytes(std::size_t bytes) { m_maxAnswerBytes = bytes ? bytes : kMaxAnswerBytes; }

    void startConnectTimeout();
    void endConnectTimeout();
    void overTimeAlert();
    // Cancels the exchange and clears the callbacks: nothing more is reported.
    void closeConnect();
    // No more reports to the owner; the exchange is cancelled when the last
    // reference goes.
    void detach();

    State state() const { return m_state; }

    // The answer must begin within this time (watchdog), and the exchange
    // may not stall longer than this afterwards. Process-wide; 0 restores
    // the default of 20 seconds. Tests only.
    static void setTimeoutForTesting(double seconds);
    static double timeoutSeconds();

private:
    void connectionDidReceiveResponse(platform::UrlConnection&, const platform::UrlResponse& response) override;
    void connectionDidReceiveData(platform::UrlConnection&, const platform::Data& chunk) override;
    void connectionDidFinishLoading(platform::UrlConnection&) override;
    void connectionDidFailWithError(platform::UrlConnection&, const platform::UrlError& error) override;

    // Reports a request that could not be made, on a later pass.
    void dropRequest();
    void setPseudoHeaders(int statusCode);

    HttpObj* m_obj { nullptr }; // not owned
    cHttpDelegate m_callBack;
    std::unique_ptr<platform::UrlConnection> m_connection;
    HttpHeaders m_responseHeaderFields;
    bool m_hasResponse { false };
    platform::Data m_receivedData;
    int m_messageType { 0 };
    std::size_t m_maxAnswerBytes { kMaxAnswerBytes };
    platform::TimerId m_outTimer { 0 };
    State m_state { State::Idle };
};
