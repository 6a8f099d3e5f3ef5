#pragma once
// A loopback HTTPS peer for the trust tests: a fresh test CA, a server
// certificate it signs for one name (an IP address or a DNS name), and a
// thread that answers every request with "200 ok" over TLS. The CA is written
// as PEM to a file that the client can trust. Construct and destroy on one
// thread.

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

namespace nettest {

class TlsServer {
public:
    // The whole answer (status line, headers, body) to a request's head;
    // it is called on the server's thread.
    using Answer = std::function<std::string(const std::string& requestHead)>;

    // `subjectAltName` as OpenSSL writes it, e.g. "IP:127.0.0.1" or "DNS:example.test".
    // Without `answer` every request gets "200 ok".
    TlsServer(const std::string& caFile, const std::string& subjectAltName, Answer answer = {});
    ~TlsServer();
    TlsServer(const TlsServer&) = delete;
    TlsServer& operator=(const TlsServer&) = delete;

    std::uint16_t port() const { return m_port; }
    int handshakes() const { return m_handshakes.load(); }

private:
    void serve();

    SSL_CTX* m_context { nullptr };
    int m_listener { -1 };
    std::uint16_t m_port { 0 };
    Answer m_answer;
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_handshakes { 0 };
    std::mutex m_clientMutex;
    int m_client { -1 }; // the connection being served, guarded by m_clientMutex
    std::thread m_thread;
};

} // namespace nettest
