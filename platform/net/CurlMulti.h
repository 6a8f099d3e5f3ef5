#pragma once
// libcurl's multi interface driven by the main run loop's io_context: curl's
// sockets are watched with Asio and its timer is an Asio timer. Completions
// are collected after curl returns and handed to each transfer's Client, so
// no client code runs inside a curl callback. Private to UrlConnection. One
// instance serves the whole process, so that curl's connection cache and its
// cache of the system trust store (slow to load with OpenSSL 3) are reused.
// Main thread only.

// A standard header first: Asio picks its allocator from libstdc++'s macros,
// and every translation unit must pick the same one.
#include <map>
#include <memory>

#include <curl/curl.h>

#include <asio/steady_timer.hpp>

namespace platform {

class CurlMulti : public std::enable_shared_from_this<CurlMulti> {
public:
    class Client {
    public:
        virtual ~Client() = default;
        // The handle has already been removed from the multi.
        virtual void transferDone(CURLcode result) = 0;
    };

    static std::shared_ptr<CurlMulti> shared();

    CurlMulti();
    ~CurlMulti();
    CurlMulti(const CurlMulti&) = delete;
    CurlMulti& operator=(const CurlMulti&) = delete;

    // REQUIRES: the handle's CURLOPT_PRIVATE is its Client.
    CURLMcode add(CURL* easy);
    void remove(CURL* easy);

private:
    struct Watch;

    static int socketCallback(CURL*, curl_socket_t, int what, void* self, void*);
    static int timerCallback(CURLM*, long timeoutMs, void* self);

    void watchSocket(curl_socket_t socket, int what);
    void armWatch(curl_socket_t socket, const std::shared_ptr<Watch>& watch);
    void socketAction(curl_socket_t socket, int events);
    void dispatchCompletions();

    CURLM* m_multi { nullptr };
    asio::steady_timer m_timer;
    std::map<curl_socket_t, std::shared_ptr<Watch>> m_watches;
};

} // namespace platform
