/*
 * Runs a small HTTPS server on loopback with a certificate made on the spot. The constructor
 * creates a test authority, writes its certificate to a file for clients to trust, signs a server
 * certificate with it and starts a thread. That thread serves one connection at a time: handshake,
 * request headers, one answer, close. The destructor wakes the thread from any blocking call and
 * joins it before releasing what it uses.
 */
#include "tests/platform/net/TlsServer.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>
#include <csignal>
#include <pthread.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <string>

namespace nettest {

namespace {

// Turns a failed setup step into an exception, so a test stops there and does not go on with a
// half-built server.
void check(bool ok, const char* what)
{
    if (!ok)
        throw std::runtime_error(what);
}

void addExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    // The context tells OpenSSL which certificates to take key identifiers from when the value is
    // "hash" or "keyid".
    X509V3_set_ctx(&context, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    check(extension != nullptr, "extension");
    X509_add_ext(cert, extension, -1);
    // X509_add_ext stores a copy, so this one is still ours to free.
    X509_EXTENSION_free(extension);
}

// A certificate for `key`, signed by `issuerKey` (itself when issuer is null).
X509* makeCertificate(EVP_PKEY* key, const char* commonName, X509* issuer, EVP_PKEY* issuerKey, long serial)
{
    X509* cert = X509_new();
    // Versions count from zero, so 2 means X.509 version 3, the one that allows extensions.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), serial);
    // Valid from an hour ago until a day from now, which tolerates small clock differences.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
    X509_set_pubkey(cert, key);
    X509_NAME_add_entry_by_txt(X509_get_subject_name(cert), "CN", MBSTRING_ASC,
                               reinterpret_cast<const unsigned char*>(commonName), -1, -1, 0);
    // The subject must be set before this line, because a certificate without an issuer copies its
    // own subject name here.
    X509_set_issuer_name(cert, X509_get_subject_name(issuer ? issuer : cert));
    return cert;
}

} // namespace

TlsServer::TlsServer(const std::string& caFile, const std::string& subjectAltName, Answer answer)
    : m_answer(std::move(answer))
{
    EVP_PKEY* caKey = EVP_EC_gen("P-256");
    EVP_PKEY* serverKey = EVP_EC_gen("P-256");
    check(caKey && serverKey, "keygen");

    X509* ca = makeCertificate(caKey, "Corvela Test CA", nullptr, caKey, 1);
    addExtension(ca, ca, NID_basic_constraints, "critical,CA:TRUE");
    addExtension(ca, ca, NID_key_usage, "critical,keyCertSign,cRLSign");
    addExtension(ca, ca, NID_subject_key_identifier, "hash");
    // Signing comes after the extensions because the signature covers them.
    check(X509_sign(ca, caKey, EVP_sha256()) > 0, "sign ca");

    X509* cert = makeCertificate(serverKey, "loopback", ca, caKey, 2);
    addExtension(cert, ca, NID_basic_constraints, "CA:FALSE");
    addExtension(cert, ca, NID_ext_key_usage, "serverAuth");
    addExtension(cert, ca, NID_subject_alt_name, subjectAltName.c_str());
    // Copied from the authority's subject key identifier, which therefore has to be added first.
    addExtension(cert, ca, NID_authority_key_identifier, "keyid");
    check(X509_sign(cert, caKey, EVP_sha256()) > 0, "sign server");

    FILE* file = std::fopen(caFile.c_str(), "w");
    check(file != nullptr, "ca file");
    PEM_write_X509(file, ca);
    std::fclose(file);

    m_context = SSL_CTX_new(TLS_server_method());
    check(SSL_CTX_use_certificate(m_context, cert) == 1, "use cert");
    check(SSL_CTX_use_PrivateKey(m_context, serverKey) == 1, "use key");
    // The context holds its own references to the certificate and key, so the local ones can go.
    X509_free(cert);
    X509_free(ca);
    EVP_PKEY_free(serverKey);
    EVP_PKEY_free(caKey);

    m_listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    check(::bind(m_listener, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0, "bind");
    check(::listen(m_listener, 8) == 0, "listen");
    socklen_t length = sizeof address;
    ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length);
    m_port = ntohs(address.sin_port);
    // Started last, since the thread uses the listener and the context right away.
    m_thread = std::thread([this] { serve(); });
}

TlsServer::~TlsServer()
{
    // The order matters: the flag is set first, then the shutdowns wake a blocked accept or read,
    // and only after the join are the descriptor and context released.
    m_stopping = true;
    ::shutdown(m_listener, SHUT_RDWR);
    // A client that never finished its request must not hold the thread.
    {
        std::lock_guard lock(m_clientMutex);
        if (m_client >= 0)
            ::shutdown(m_client, SHUT_RDWR);
    }
    m_thread.join();
    ::close(m_listener);
    SSL_CTX_free(m_context);
}

void TlsServer::serve()
{
    // OpenSSL writes with plain write(): a client that hung up must not end
    // the test process with SIGPIPE.
    sigset_t pipe;
    sigemptyset(&pipe);
    sigaddset(&pipe, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
    while (!m_stopping) {
        const int client = ::accept(m_listener, nullptr, nullptr);
        if (client < 0)
            return;
        {
            // Publishes the descriptor so that the destructor can interrupt a read in progress.
            std::lock_guard lock(m_clientMutex);
            m_client = client;
        }
        SSL* ssl = SSL_new(m_context);
        SSL_set_fd(ssl, client);
        if (SSL_accept(ssl) == 1) {
            ++m_handshakes;
            std::string request;
            char buffer[4096];
            // The blank line may arrive split over several reads, so the whole text so far is
            // searched each time. A client that stops early leaves the loop, and the answer is
            // then built from what did arrive.
            while (request.find("\r\n\r\n") == std::string::npos) {
                const int n = SSL_read(ssl, buffer, sizeof buffer);
                if (n <= 0)
                    break;
                request.append(buffer, n);
            }
            static const std::string ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok";
            const std::string answer = m_answer ? m_answer(request) : ok;
            SSL_write(ssl, answer.data(), static_cast<int>(answer.size()));
            SSL_shutdown(ssl);
        }
        SSL_free(ssl);
        // Clearing and closing under one lock keeps the destructor from shutting down a descriptor
        // number that has since been reused.
        std::lock_guard lock(m_clientMutex);
        m_client = -1;
        ::close(client);
    }
}

} // namespace nettest
