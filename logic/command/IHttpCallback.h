#pragma once
// How the transport reports the outcome of one exchange to the command that
// started it: exactly one of these per exchange, on the main run loop, never
// inside the call that started the exchange. Main thread only.

#include <cstddef>
#include <map>
#include <string>

// Answer headers, with the pseudo headers "resultCode" and "messageType".
using HttpHeaders = std::map<std::string, std::string>;

class IHttpCallback {
public:
    // Status 200. `body` is not NUL-terminated and valid only during the call.
    virtual void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) = 0;
    // Any other status.
    virtual void onHttpNot200Response(const HttpHeaders& headers, const char* body, std::size_t length) = 0;
    // No answer within the time limit.
    virtual void onHttpDisconnectWithTimeout() = 0;
    // The exchange failed or could not be made.
    virtual void onHttpDisconnectWithError(const char* message) = 0;
    // A compressed answer could not be unpacked; `code` is the platform's.
    virtual void onDecompressGzipFailed(const int& code) = 0;
    virtual ~IHttpCallback() = default;
};
