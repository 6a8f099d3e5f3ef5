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
#include <cstddef>
#include <memory>
#include <set>
#include <vector>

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

    // An easy handle with default options but this multi's socket opener and
    // closer: a kept one reset, else a new one. libcurl keeps per-handle
    // state (buffers, TLS sessions) worth reusing.
    CURL* takeEasy();
    // Hands back a handle that is in no multi; up to kKeptEasyHandles are
    // reset and kept for later transfers, the rest cleaned up.
    void giveBackEasy(CURL* easy);

    // REQUIRES: the handle's CURLOPT_PRIVATE is its Client.
    CURLMcode add(CURL* easy);
    void remove(CURL* easy);

    // Idle connections kept open for later transfers. libcurl's default
    // follows the number of handles in the multi, which falls to zero as a
    // burst of requests completes, so a burst's connections would all be
    // closed and opened again by the next one.
    static constexpr long kKeptConnections = 128;
    static constexpr std::size_t kKeptEasyHandles = 128;

private:
    struct Watch;

    static int socketCallback(CURL*, curl_socket_t, int what, void* self, void*);
    static curl_socket_t openSocket(void* self, curlsocktype purpose, curl_sockaddr* address);
    static int closeSocket(void* self, curl_socket_t socket);
    static int timerCallback(CURLM*, long timeoutMs, void* self);

    void watchSocket(curl_socket_t socket, int what);
    void armWatch(curl_socket_t socket, const std::shared_ptr<Watch>& watch);
    void socketAction(curl_socket_t socket, int events);
    void dispatchCompletions();
    // Ends the run loop's outside work that add() began for the handle.
    void forget(CURL* easy);

    CURLM* m_multi { nullptr };
    asio::steady_timer m_timer;
    bool m_timeoutPosted { false }; // a zero timeout waits as a posted task
    std::vector<CURL*> m_keptEasy;
    std::map<curl_socket_t, std::shared_ptr<Watch>> m_watches;
    // Sockets opened through openSocket, which curl closes through
    // closeSocket once they connected: their watches stay registered between
    // transfers on a kept connection. Any other socket is let go when curl
    // stops watching it, since it may be closed without a word.
    std::set<curl_socket_t> m_ownSockets;
    // Handles in the multi, each outside work of the run loop until removed.
    std::set<CURL*> m_transfers;
};

} // namespace platform
