#include "platform/net/CurlMulti.h"

#include "platform/core/RunLoop.h"

#include <asio/post.hpp>
#include <asio/posix/stream_descriptor.hpp>

#include <sys/socket.h>
#include <unistd.h>

#include <utility>
#include <vector>

namespace platform {

struct CurlMulti::Watch {
    explicit Watch(asio::io_context& context, curl_socket_t socket) : descriptor(context, socket) {}

    // Stops the waits and hands the descriptor back without closing it: the
    // socket belongs to curl.
    void detach()
    {
        asio::error_code ignored;
        descriptor.cancel(ignored);
        descriptor.release();
    }

    asio::posix::stream_descriptor descriptor;
    int wanted { 0 }; // CURL_POLL_IN / CURL_POLL_OUT bits
    bool waitingToRead { false };
    bool waitingToWrite { false };
    bool waitedToWrite { false }; // a write wait was ever armed
    bool waitedToRead { false }; // a read wait was ever armed: it connected
};

std::shared_ptr<CurlMulti> CurlMulti::shared()
{
    // Made after the run loop, so destroyed before it at exit.
    static const std::shared_ptr<CurlMulti> instance = [] {
        curl_global_init(CURL_GLOBAL_DEFAULT);
        return std::make_shared<CurlMulti>();
    }();
    return instance;
}

CurlMulti::CurlMulti()
    : m_multi(curl_multi_init())
    , m_timer(RunLoop::main().context())
{
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, &CurlMulti::socketCallback);
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, &CurlMulti::timerCallback);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERDATA, this);
    curl_multi_setopt(m_multi, CURLMOPT_MAXCONNECTS, kKeptConnections);
}

CurlMulti::~CurlMulti()
{
    // Leave the reactor while curl's sockets are still open; curl closes them.
    for (auto& [socket, watch] : m_watches)
        watch->detach();
    m_watches.clear();
    curl_multi_setopt(m_multi, CURLMOPT_SOCKETFUNCTION, nullptr);
    curl_multi_setopt(m_multi, CURLMOPT_TIMERFUNCTION, nullptr);
    curl_multi_cleanup(m_multi);
    for (CURL* easy : m_keptEasy)
        curl_easy_cleanup(easy);
    m_timer.cancel();
}

CURL* CurlMulti::takeEasy()
{
    CURL* easy = nullptr;
    if (m_keptEasy.empty()) {
        easy = curl_easy_init();
    } else {
        easy = m_keptEasy.back();
        m_keptEasy.pop_back();
    }
    if (easy) {
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &CurlMulti::openSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &CurlMulti::closeSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
    }
    return easy;
}

curl_socket_t CurlMulti::openSocket(void* self, curlsocktype, curl_sockaddr* address)
{
    auto* multi = static_cast<CurlMulti*>(self);
    const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
    if (socket == CURL_SOCKET_BAD)
        return socket;
    // A watch left under this number belongs to a socket closed behind our
    // back: its registration would swallow every wait of the new one.
    if (auto stale = multi->m_watches.find(socket); stale != multi->m_watches.end()) {
        stale->second->detach();
        multi->m_watches.erase(stale);
    }
    multi->m_ownSockets.insert(socket);
    return socket;
}

int CurlMulti::closeSocket(void* self, curl_socket_t socket)
{
    auto* multi = static_cast<CurlMulti*>(self);
    multi->m_ownSockets.erase(socket);
    // Out of the reactor before the number can be handed out again.
    if (auto found = multi->m_watches.find(socket); found != multi->m_watches.end()) {
        found->second->detach();
        multi->m_watches.erase(found);
    }
    return ::close(socket);
}

void CurlMulti::giveBackEasy(CURL* easy)
{
    if (!easy)
        return;
    if (m_keptEasy.size() >= kKeptEasyHandles) {
        curl_easy_cleanup(easy);
        return;
    }
    // Back to the defaults at once, so that no option of a kept handle points
    // into a finished transfer; connections and caches stay.
    curl_easy_reset(easy);
    m_keptEasy.push_back(easy);
}

CURLMcode CurlMulti::add(CURL* easy)
{
    const CURLMcode code = curl_multi_add_handle(m_multi, easy);
    if (code == CURLM_OK && m_transfers.insert(easy).second)
        RunLoop::main().beginOutsideWork();
    return code;
}

void CurlMulti::remove(CURL* easy)
{
    curl_multi_remove_handle(m_multi, easy);
    forget(easy);
}

void CurlMulti::forget(CURL* easy)
{
    if (m_transfers.erase(easy) != 0)
        RunLoop::main().endOutsideWork();
}

int CurlMulti::socketCallback(CURL*, curl_socket_t socket, int what, void* self, void*)
{
    static_cast<CurlMulti*>(self)->watchSocket(socket, what);
    return 0;
}

int CurlMulti::timerCallback(CURLM*, long timeoutMs, void* self)
{
    auto* multi = static_cast<CurlMulti*>(self);
    if (timeoutMs < 0) {
        multi->m_timer.cancel();
        return 0;
    }
    if (timeoutMs == 0) {
        // "As soon as possible", which curl asks for on every added handle: a
        // task of the run loop, not a timer, whose every re-arm is a system
        // call, nor a handler of the reactor, which the loop's own thread
        // would have to wake it for.
        multi->m_timer.cancel();
        if (!multi->m_timeoutPosted) {
            multi->m_timeoutPosted = true;
            // A task the loop drops unrun (a test's reset) must not leave the
            // flag set, or no later "as soon as possible" would be posted.
            struct Posted {
                std::weak_ptr<CurlMulti> multi;
                bool ran { false };
                ~Posted()
                {
                    if (auto self = multi.lock(); self && !ran)
                        self->m_timeoutPosted = false;
                }
            };
            RunLoop::main().post([posted = std::make_shared<Posted>(Posted { multi->weak_from_this() })] {
                posted->ran = true;
                if (auto self = posted->multi.lock()) {
                    self->m_timeoutPosted = false;
                    self->socketAction(CURL_SOCKET_TIMEOUT, 0);
                }
            });
        }
        return 0;
    }
    // curl measures its own deadlines in real time, so this timer is real
    // even when the run loop's clock is virtual. A zero timeout still runs on
    // a later pass, outside this callback.
    multi->m_timer.expires_after(std::chrono::milliseconds(timeoutMs));
    multi->m_timer.async_wait([weak = multi->weak_from_this()](const asio::error_code& error) {
        auto self = weak.lock();
        if (self && !error)
            self->socketAction(CURL_SOCKET_TIMEOUT, 0);
    });
    return 0;
}

void CurlMulti::watchSocket(curl_socket_t socket, int what)
{
    auto found = m_watches.find(socket);
    if (what == CURL_POLL_REMOVE) {
        if (found == m_watches.end())
            return;
        // curl closes a socket that never connected (a transfer removed
        // while connecting) without the close callback: only one that was
        // read from can be a kept connection.
        if (m_ownSockets.count(socket) && found->second->waitedToRead) {
            // A kept connection: stop waiting, stay registered.
            asio::error_code ignored;
            found->second->wanted = 0;
            found->second->descriptor.cancel(ignored);
            return;
        }
        found->second->detach();
        m_watches.erase(found);
        m_ownSockets.erase(socket);
        return;
    }
    if (found == m_watches.end()) {
        auto watch = std::make_shared<Watch>(RunLoop::main().context(), socket);
        found = m_watches.emplace(socket, std::move(watch)).first;
    } else if (!(what & CURL_POLL_OUT) && found->second->waitedToWrite && !found->second->waitingToWrite) {
        // The reactor keeps "writable" in a descriptor's registration once a
        // write wait used it (connecting), and re-arms the registration on
        // every later wait: a connected socket would wake the loop once per
        // answer for nothing. A fresh registration, once per connection,
        // leaves it out.
        found->second->detach();
        found->second = std::make_shared<Watch>(RunLoop::main().context(), socket);
    }
    found->second->wanted = what;
    armWatch(socket, found->second);
}

void CurlMulti::armWatch(curl_socket_t socket, const std::shared_ptr<Watch>& watch)
{
    auto arm = [&](int bit, bool& waiting, asio::posix::descriptor_base::wait_type type, int event) {
        if (!(watch->wanted & bit) || waiting)
            return;
        waiting = true;
        watch->descriptor.async_wait(type, [weakSelf = weak_from_this(), weakWatch = std::weak_ptr(watch),
                                            socket, bit, event, &waiting](const asio::error_code& error) {
            auto self = weakSelf.lock();
            auto watch = weakWatch.lock();
            if (!self || !watch)
                return;
            waiting = false;
            if (!(watch->wanted & bit))
                return;
            // A wait cancelled when a kept connection's transfer ended is
            // renewed if the next transfer wanted the socket meanwhile.
            if (error && error != asio::error::operation_aborted)
                return;
            if (!error)
                self->socketAction(socket, event);
            auto current = self->m_watches.find(socket);
            if (current != self->m_watches.end() && current->second == watch)
                self->armWatch(socket, watch);
        });
    };
    watch->waitedToRead = watch->waitedToRead || (watch->wanted & CURL_POLL_IN);
    arm(CURL_POLL_IN, watch->waitingToRead, asio::posix::descriptor_base::wait_read, CURL_CSELECT_IN);
    watch->waitedToWrite = watch->waitedToWrite || (watch->wanted & CURL_POLL_OUT);
    arm(CURL_POLL_OUT, watch->waitingToWrite, asio::posix::descriptor_base::wait_write, CURL_CSELECT_OUT);
}

void CurlMulti::socketAction(curl_socket_t socket, int events)
{
    auto keepAlive = shared_from_this();
    int running = 0;
    curl_multi_socket_action(m_multi, socket, events, &running);
    dispatchCompletions();
}

void CurlMulti::dispatchCompletions()
{
    std::vector<std::pair<CURL*, CURLcode>> done;
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(m_multi, &left)) {
        if (message->msg == CURLMSG_DONE)
            done.emplace_back(message->easy_handle, message->data.result);
    }
    for (auto [easy, result] : done) {
        Client* client = nullptr;
        curl_easy_getinfo(easy, CURLINFO_PRIVATE, &client);
        curl_multi_remove_handle(m_multi, easy);
        forget(easy);
        if (client)
            client->transferDone(result);
    }
}

} // namespace platform
