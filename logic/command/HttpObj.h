#pragma once
// The middle layer of the transport: a plain record per request that hands
// the request to the platform-facing HttpConnection and turns the
// connection's reports into calls of its owner's hook functions. A record
// sends once and is never reused. Main thread only.

#include "foundation/rv_hash.h"
#include "logic/command/IHttpCallback.h"

#include <cstddef>
#include <memory>

class HttpConnection;
struct HttpObj;

struct HttpHooks {
    void (*timeout)(int tag, HttpObj* obj) = nullptr;
    void (*error)(const char* message, int tag, HttpObj* obj) = nullptr;
    void (*receive)(const char* body, std::size_t length, const HttpHeaders* headers, HttpObj* obj) = nullptr;
    // The answer's content encoding could not be undone.
    void (*decompressFailed)(int code, int tag, HttpObj* obj) = nullptr;
};

struct HttpObj {
    std::shared_ptr<HttpConnection> connection; // made on the first send
    HttpHooks hooks;
    int tag { -1 };              // the request's tag once sent
    unsigned char busy { 0 };    // 1 from the send on
    void* userData { nullptr };  // the owner, not owned
    std::size_t maxAnswerBytes { 0 }; // the answer body cap; 0 for the default
};

// Null (and a log line) when a hook is missing or memory ran out.
HttpObj* newHttp(const HttpHooks* hooks);
// Silences and releases the connection, then frees the record; null is ignored.
void deleteHttp(HttpObj* obj);
// Starts the request. A request that cannot be made is reported through the
// error hook on a later pass. A busy or null record only logs.
void sendHttpRequest_ex(HttpObj* obj, const char* url, int method, rv_hash* headers, const char* body,
                        std::size_t length, int tag);
void setUserData(HttpObj* obj, void* owner);
void* getUserData(const HttpObj* obj);
