/*
 * Runs a TCP connection with queued, tagged reads and writes, and reports to a delegate. The
 * public methods check their input and post requests to the I/O thread, where pumpReads and
 * pumpWrites work through the queues one request at a time. Finished requests and the connect
 * announcement go back through the main run loop, which also owns the timers; closeOnIo, where
 * every ending meets, instead calls the delegate directly. Work passed between the threads carries
 * the id of its connection attempt and checks it on arrival, because a new connect may have
 * happened meanwhile.
 */
#include "platform/net/AsyncSocket.h"

#include "platform/core/Clock.h"
#include "platform/core/RunLoop.h"
#include "platform/net/ListenerThread.h"

#include <asio/connect.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <optional>
#include <vector>

namespace platform {

namespace {

constexpr std::size_t kReceiveChunk = 64 * 1024;
// Receiving pauses once this much is waiting unread, and it also bounds how long a single read may
// be.
constexpr std::size_t kDefaultMaxBuffered = 4 * 1024 * 1024;

// connect moves Disconnected to Connecting, a successful async_connect moves that to Connected,
// and closeOnIo leads back from either.
enum class State { Disconnected, Connecting, Connected };
enum class Direction { Read, Write };

SocketError socketError(SocketErrorCode code, std::string description)
{
    return { static_cast<int>(code), kSocketErrorDomain, std::move(description) };
}

// Keeps Asio's own category name as the domain, so these codes cannot be mistaken for
// SocketErrorCode values.
SocketError systemError(const asio::error_code& error)
{
    return { error.value(), error.category().name(), error.message() };
}

// One queued read. The serial is given when the request enters the queue, and `started` turns true
// once, when it reaches the front.
struct ReadRequest {
    enum class Kind { Available, ToDelimiter, ToLength };
    Kind kind { Kind::Available };
    Data delimiter;
    std::size_t length { 0 }; // ToLength: the length; ToDelimiter: the most bytes, 0 for the buffer limit
    double timeout { 0 };
    long tag { 0 };
    std::uint64_t serial { 0 };
    bool started { false };
};

struct WriteRequest {
    Data data;
    // Bytes of `data` the socket has already taken; the next write begins there.
    std::size_t done { 0 };
    double timeout { 0 };
    long tag { 0 };
    std::uint64_t serial { 0 };
    bool started { false };
};

} // namespace

// Fields are grouped by the thread that owns them. A connection attempt has
// an id; handlers, timers and posted callbacks of an earlier attempt find a
// different id and do nothing.
struct AsyncSocket::Impl : std::enable_shared_from_this<Impl> {
    explicit Impl(asio::io_context& context)
        : context(context)
        , resolver(context)
        , socket(context)
    {
    }

    // Both halves matter: a close keeps the id but changes the state, while a new attempt changes
    // the id.
    bool isCurrent(std::uint64_t id, State expected) const
    {
        return id == connection.load() && state.load() == expected;
    }

    // Main thread.
    bool connect(const std::string& host, std::uint16_t port, double timeout, SocketError* error);
    void enqueueRead(ReadRequest request);
    void enqueueWrite(WriteRequest request);
    // Called on the I/O thread; it posts the arming to the main thread, where the timer map lives.
    void startTimer(Direction direction, std::uint64_t serial, long tag, double timeout, std::uint64_t id);
    TimerId armTimer(std::uint64_t serial, double seconds);
    void timerFired(std::uint64_t serial);
    void finishTimer(std::uint64_t serial);
    void clearTimers(std::uint64_t id);
    // Calls the delegate unless the socket, its delegate or the attempt `id` is gone.
    template <class Callback>
    void deliver(std::uint64_t id, const Callback& callback);
    // Called on the I/O thread; deliver then runs on the main thread.
    template <class Callback>
    void postToDelegate(std::uint64_t id, Callback callback);

    // I/O thread.
    void resolved(std::uint64_t id, const asio::error_code& error,
                  const asio::ip::tcp::resolver::results_type& results);
    void receive(std::uint64_t id);
    // Receives unless a receive is under way or the buffer is full.
    void receiveMore(std::uint64_t id);
    void pumpReads(std::uint64_t id);
    void pumpWrites(std::uint64_t id);
    // How many buffered bytes would complete the request now, or 0 when it has to wait.
    std::size_t satisfiable(const ReadRequest& request) const;
    bool tooLong(const ReadRequest& request, std::size_t satisfiable) const;
    void closeOnIo(std::uint64_t id, std::optional<SocketError> error);

    // Any thread.
    std::atomic<AsyncSocket*> owner { nullptr };
    std::atomic<AsyncSocketDelegate*> delegate { nullptr };
    std::atomic<State> state { State::Disconnected };
    std::atomic<std::uint64_t> connection { 0 };   // written on the main thread only
    // 0 stands for none, since serials start at 1. A timer compares its serial with this to tell
    // whether its request is still waiting.
    std::atomic<std::uint64_t> currentRead { 0 };  // serial of the read in progress
    std::atomic<std::uint64_t> currentWrite { 0 };
    // Bytes so far for the request in progress, kept here so that timerFired can read them from
    // the main thread.
    std::atomic<std::size_t> readBytesDone { 0 };
    std::atomic<std::size_t> writeBytesDone { 0 };
    std::atomic<std::size_t> maxBuffered { kDefaultMaxBuffered };
    asio::io_context& context;

    // I/O thread, but for starting a resolve.
    asio::ip::tcp::resolver resolver;
    asio::ip::tcp::socket socket;
    Data chunk; // made on the first receive: many sockets never connect
    Data buffer; // received, not yet read
    // One receive at a time, because they share `chunk`.
    bool receiving { false };
    std::deque<ReadRequest> reads;
    std::deque<WriteRequest> writes;
    bool writing { false };
    // Shared by reads and writes and never reset, so a serial names one request for the life of
    // the socket and can key the timer map.
    std::uint64_t lastSerial { 0 };

    // Main thread.
    struct Timer {
        TimerId timer { 0 };
        Direction direction { Direction::Read };
        long tag { 0 };
        // When the timer was first armed. Extensions leave it alone, so the elapsed time covers
        // the whole wait.
        Clock::Duration started {};
        std::uint64_t connection { 0 };
    };
    std::map<std::uint64_t, Timer> timers; // by request serial
    TimerId connectTimer { 0 };
    std::uint64_t connectTimerConnection { 0 };
};

bool AsyncSocket::Impl::connect(const std::string& host, std::uint16_t port, double timeout, SocketError* error)
{
    auto refuse = [error](SocketErrorCode code, const char* text) {
        if (error)
            *error = socketError(code, text);
        return false;
    };
    if (!delegate.load())
        return refuse(SocketErrorCode::BadConfig, "Attempting to connect without a delegate. Set a delegate first.");
    if (state.load() != State::Disconnected)
        return refuse(SocketErrorCode::BadConfig, "Attempting to connect while connected or connecting. Disconnect first.");
    if (host.empty())
        return refuse(SocketErrorCode::BadParam, "Invalid host parameter (empty). Should be a domain name or IP address.");

    // The next id: callbacks still holding the former one fail their check from here on.
    const std::uint64_t id = connection.load() + 1;
    connection = id;
    state = State::Connecting;
    ListenerThread::shared().ensureRunning();
    auto self = shared_from_this();
    // A timeout of 0 or less sets no timer.
    if (timeout > 0) {
        connectTimerConnection = id;
        connectTimer = RunLoop::main().performAfterDelay(timeout, [self, id] {
            self->connectTimer = 0;
            // The timer fires on the main thread but closing belongs to the I/O thread. The state
            // is checked there, as the connection may have succeeded in between.
            asio::post(self->context, [self, id] {
                if (self->isCurrent(id, State::Connecting))
                    self->closeOnIo(id, socketError(SocketErrorCode::ConnectTimeout, "Attempt to connect to host timed out"));
            });
        });
    }
    // Started here rather than on the I/O thread: Asio's resolver thread is
    // created by the first resolve and would inherit the I/O thread's name.
    resolver.async_resolve(host, std::to_string(port), [self, id](const asio::error_code& error,
                                                                  const asio::ip::tcp::resolver::results_type& results) {
        self->resolved(id, error, results);
    });
    return true;
}

void AsyncSocket::Impl::enqueueRead(ReadRequest request)
{
    if (state.load() == State::Disconnected)
        return;
    // The id is taken now, on the caller's side, so a request made for one attempt cannot slip
    // into the queue of the next.
    asio::post(context, [self = shared_from_this(), id = connection.load(), request = std::move(request)]() mutable {
        if (id != self->connection.load() || self->state.load() == State::Disconnected)
            return;
        request.serial = ++self->lastSerial;
        self->reads.push_back(std::move(request));
        // While still connecting this does nothing, and the request waits until the connect
        // handler pumps the queue.
        self->pumpReads(id);
    });
}

void AsyncSocket::Impl::enqueueWrite(WriteRequest request)
{
    if (state.load() == State::Disconnected)
        return;
    asio::post(context, [self = shared_from_this(), id = connection.load(), request = std::move(request)]() mutable {
        // The connection may have closed between the post and this moment; the request is then
        // dropped without a callback.
        if (id != self->connection.load() || self->state.load() == State::Disconnected)
            return;
        request.serial = ++self->lastSerial;
        self->writes.push_back(std::move(request));
        self->pumpWrites(id);
    });
}

template <class Callback>
void AsyncSocket::Impl::deliver(std::uint64_t id, const Callback& callback)
{
    // Checks the id but not the state, so data read just before a close still reaches the delegate
    // afterwards, until a new connect changes the id.
    if (id != connection.load())
        return;
    AsyncSocket* socket = owner.load();
    AsyncSocketDelegate* target = delegate.load();
    if (socket && target)
        callback(*socket, *target);
}

template <class Callback>
void AsyncSocket::Impl::postToDelegate(std::uint64_t id, Callback callback)
{
    RunLoop::main().post([self = shared_from_this(), id, callback = std::move(callback)] { self->deliver(id, callback); });
}

void AsyncSocket::Impl::startTimer(Direction direction, std::uint64_t serial, long tag, double timeout, std::uint64_t id)
{
    RunLoop::main().post([self = shared_from_this(), direction, serial, tag, timeout, id] {
        // A timer for a former attempt is never armed.
        if (id != self->connection.load())
            return;
        self->timers[serial] = Timer { self->armTimer(serial, timeout), direction, tag, Clock::monotonic(), id };
    });
}

TimerId AsyncSocket::Impl::armTimer(std::uint64_t serial, double seconds)
{
    // The callback shares ownership, so the Impl outlives a pending timer even when its
    // AsyncSocket is gone.
    return RunLoop::main().performAfterDelay(seconds, [self = shared_from_this(), serial] { self->timerFired(serial); });
}

// Asks the delegate for more time, and closes the connection when it gives none. With a timeout of
// 10 and an answer of 5, the timer fires again after 5 more seconds and reports about 15 elapsed.
void AsyncSocket::Impl::timerFired(std::uint64_t serial)
{
    auto found = timers.find(serial);
    if (found == timers.end())
        return;
    // A copy, because the delegate call below may lead to the map entry being erased.
    const Timer timer = found->second;
    const bool reading = timer.direction == Direction::Read;
    // The request may have finished on the I/O thread while its finishTimer is still queued for
    // this one; then nobody is asked.
    if ((reading ? currentRead : currentWrite).load() != serial || timer.connection != connection.load()) {
        timers.erase(found);
        return;
    }
    double extension = 0;
    AsyncSocket* socket = owner.load();
    AsyncSocketDelegate* target = delegate.load();
    if (socket && target) {
        const double elapsed = Clock::toSeconds(Clock::monotonic() - timer.started);
        extension = reading
            ? target->socketShouldTimeoutReadWithTagElapsedBytesDone(*socket, timer.tag, elapsed, readBytesDone.load())
            : target->socketShouldTimeoutWriteWithTagElapsedBytesDone(*socket, timer.tag, elapsed, writeBytesDone.load());
    }
    // The delegate may have disconnected meanwhile, which clears the timer.
    found = timers.find(serial);
    if (found == timers.end())
        return;
    // The entry stays and only the timer id changes, so `started` is kept and finishTimer cancels
    // the right timer.
    if (extension > 0) {
        found->second.timer = armTimer(serial, extension);
        return;
    }
    timers.erase(found);
    // The request can still complete before this runs, so the I/O thread checks once more that it
    // is the one in progress before closing.
    asio::post(context, [self = shared_from_this(), serial, reading, id = timer.connection] {
        if (!self->isCurrent(id, State::Connected) || (reading ? self->currentRead : self->currentWrite).load() != serial)
            return;
        self->closeOnIo(id, reading ? socketError(SocketErrorCode::ReadTimeout, "Read operation timed out")
                                    : socketError(SocketErrorCode::WriteTimeout, "Write operation timed out"));
    });
}

void AsyncSocket::Impl::finishTimer(std::uint64_t serial)
{
    // A request without a timeout has no entry here.
    if (auto found = timers.find(serial); found != timers.end()) {
        RunLoop::main().cancel(found->second.timer);
        timers.erase(found);
    }
}

void AsyncSocket::Impl::clearTimers(std::uint64_t id)
{
    for (auto it = timers.begin(); it != timers.end();) {
        // Picks by attempt, since a new connect may have added its own timers before this posted
        // call runs.
        if (it->second.connection == id) {
            RunLoop::main().cancel(it->second.timer);
            it = timers.erase(it);
        } else {
            ++it;
        }
    }
    // Left alone when a later attempt has already armed its own connect timer.
    if (connectTimerConnection == id) {
        RunLoop::main().cancel(connectTimer);
        connectTimer = 0;
    }
}

void AsyncSocket::Impl::resolved(std::uint64_t id, const asio::error_code& error,
                                 const asio::ip::tcp::resolver::results_type& results)
{
    if (!isCurrent(id, State::Connecting))
        return;
    if (error)
        return closeOnIo(id, systemError(error));
    buffer.clear();
    // Tries the resolved addresses in turn until one accepts.
    asio::async_connect(socket, results, [self = shared_from_this(), id](const asio::error_code& error,
                                                                         const asio::ip::tcp::endpoint& endpoint) {
        if (!self->isCurrent(id, State::Connecting))
            return;
        if (error)
            return self->closeOnIo(id, systemError(error));
        // Must come before the calls below, which do nothing in any other state.
        self->state = State::Connected;
        // Queued requests start first, so their timers run when the
        // connection is announced.
        self->receiveMore(id);
        self->pumpWrites(id);
        self->pumpReads(id);
        // connectTimer belongs to the main thread, so it is cancelled there, and only if it is
        // still this attempt's.
        RunLoop::main().post([self, id] {
            if (self->connectTimerConnection == id) {
                RunLoop::main().cancel(self->connectTimer);
                self->connectTimer = 0;
            }
        });
        // Reports the address that accepted, not the host name that was asked for.
        self->postToDelegate(id, [host = endpoint.address().to_string(), port = endpoint.port()](
                                     AsyncSocket& socket, AsyncSocketDelegate& target) {
            target.socketDidConnectToHostPort(socket, host, port);
        });
    });
}

void AsyncSocket::Impl::receiveMore(std::uint64_t id)
{
    // A full buffer stops the receiving, and TCP flow control then holds the peer back; pumpReads
    // calls here again once reads have made room. The limit can be passed by one chunk: with
    // 4194303 bytes waiting, a receive may still add 65536.
    if (!receiving && buffer.size() < maxBuffered.load() && isCurrent(id, State::Connected))
        receive(id);
}

void AsyncSocket::Impl::receive(std::uint64_t id)
{
    receiving = true;
    if (chunk.empty())
        chunk.resize(kReceiveChunk);
    socket.async_read_some(asio::buffer(chunk), [self = shared_from_this(), id](const asio::error_code& error,
                                                                                 std::size_t count) {
        // A close has already reset `receiving`, and a newer connection may have set it again, so
        // a stale handler must not touch it.
        if (!self->isCurrent(id, State::Connected))
            return;
        self->receiving = false;
        if (error == asio::error::eof) {
            // What already arrived still completes the reads it can.
            self->pumpReads(id);
            // If pumpReads has already closed the connection over a read that was too long, this
            // call finds it Disconnected and does nothing.
            return self->closeOnIo(id, socketError(SocketErrorCode::Closed, "Socket closed by remote peer"));
        }
        if (error)
            return self->closeOnIo(id, systemError(error));
        self->buffer.insert(self->buffer.end(), self->chunk.begin(), self->chunk.begin() + count);
        self->pumpReads(id);
        self->receiveMore(id);
    });
}

std::size_t AsyncSocket::Impl::satisfiable(const ReadRequest& request) const
{
    switch (request.kind) {
    case ReadRequest::Kind::Available:
        return buffer.size();
    case ReadRequest::Kind::ToLength:
        return buffer.size() >= request.length ? request.length : 0;
    case ReadRequest::Kind::ToDelimiter: {
        const auto found = std::search(buffer.begin(), buffer.end(), request.delimiter.begin(), request.delimiter.end());
        // The count includes the delimiter: for "ab", CR, LF, "cd" with CR LF as the delimiter it
        // is 2 + 2 = 4, and "cd" stays for the next read.
        return found == buffer.end() ? 0 : (found - buffer.begin()) + request.delimiter.size();
    }
    }
    return 0;
}

// Whether the read can never complete within its limit.
bool AsyncSocket::Impl::tooLong(const ReadRequest& request, std::size_t satisfiable) const
{
    const std::size_t limit = maxBuffered.load();
    switch (request.kind) {
    case ReadRequest::Kind::ToLength:
        // Refused at once, whatever has arrived, rather than waiting for bytes the buffer is not
        // meant to hold.
        return request.length > limit;
    case ReadRequest::Kind::ToDelimiter: {
        const std::size_t most = request.length > 0 ? std::min(request.length, limit) : limit;
        // With a most of 100, a delimiter that ends at byte 120 is too far, and 100 buffered bytes
        // without a delimiter rule it out as well.
        return satisfiable > most || (satisfiable == 0 && buffer.size() >= most);
    }
    case ReadRequest::Kind::Available:
        break;
    }
    return false;
}

// Completes queued reads in order until the front one has to wait or is refused. Results are
// gathered and posted together after the loop.
void AsyncSocket::Impl::pumpReads(std::uint64_t id)
{
    struct CompletedRead {
        std::uint64_t serial;
        long tag;
        Data data;
    };
    std::vector<CompletedRead> completed;
    bool refused = false;
    while (isCurrent(id, State::Connected) && !reads.empty()) {
        ReadRequest& request = reads.front();
        // A waiting request comes by here with each arrival of data; the flag keeps its timer from
        // starting again.
        if (!request.started) {
            request.started = true;
            currentRead = request.serial;
            if (request.timeout > 0)
                startTimer(Direction::Read, request.serial, request.tag, request.timeout, id);
        }
        const std::size_t count = satisfiable(request);
        // While the request waits, the whole buffer counts as its progress, which is what the
        // delegate hears if the timer fires.
        readBytesDone = count ? count : buffer.size();
        refused = tooLong(request, count);
        if (refused || count == 0)
            break;
        completed.push_back({ request.serial, request.tag, Data(buffer.begin(), buffer.begin() + count) });
        buffer.erase(buffer.begin(), buffer.begin() + count);
        reads.pop_front();
        // From here a timer of this read that fires late finds another serial and gives up.
        currentRead = 0;
    }
    if (!completed.empty()) {
        // Posted after the next read has started, so that its timer is already
        // running when these arrive.
        RunLoop::main().post([self = shared_from_this(), id, completed = std::move(completed)] {
            for (const CompletedRead& read : completed) {
                // Before the callback, so the timer of a finished read cannot fire while or after
                // the delegate handles it.
                self->finishTimer(read.serial);
                self->deliver(id, [&](AsyncSocket& socket, AsyncSocketDelegate& target) {
                    target.socketDidReadDataWithTag(socket, read.data, read.tag);
                });
            }
        });
    }
    // Reads completed in the same round are already posted, and the close does not take them back.
    if (refused)
        return closeOnIo(id, socketError(SocketErrorCode::ReadTooLong, "Read operation reached its maximum length"));
    // Reads made room.
    receiveMore(id);
}

void AsyncSocket::Impl::pumpWrites(std::uint64_t id)
{
    // One write at a time keeps the bytes in order. The call is repeated when a request is queued,
    // when a part is written and when the connection opens.
    if (writing || writes.empty() || !isCurrent(id, State::Connected))
        return;
    WriteRequest& request = writes.front();
    // A request written in parts comes through here several times but keeps its first timer.
    if (!request.started) {
        request.started = true;
        currentWrite = request.serial;
        writeBytesDone = 0;
        if (request.timeout > 0)
            startTimer(Direction::Write, request.serial, request.tag, request.timeout, id);
    }
    writing = true;
    // The socket may take only part of the data. Adding to the back of a deque leaves its front
    // element in place, so the pointer holds while more writes are queued.
    socket.async_write_some(
        asio::buffer(request.data.data() + request.done, request.data.size() - request.done),
        [self = shared_from_this(), id](const asio::error_code& error, std::size_t count) {
            // A close has already reset `writing` and dropped the request.
            if (!self->isCurrent(id, State::Connected))
                return;
            self->writing = false;
            if (error)
                return self->closeOnIo(id, systemError(error));
            WriteRequest& request = self->writes.front();
            // If 65536 of 100000 bytes were taken, the next call offers the remaining 34464.
            request.done += count;
            self->writeBytesDone = request.done;
            if (request.done < request.data.size())
                return self->pumpWrites(id);
            // Copied out first, because pop_front destroys the request.
            const long tag = request.tag;
            const std::uint64_t serial = request.serial;
            self->writes.pop_front();
            self->currentWrite = 0;
            // As with reads, the next write starts before this one is announced.
            self->pumpWrites(id);
            RunLoop::main().post([self, id, serial, tag] {
                self->finishTimer(serial);
                self->deliver(id, [tag](AsyncSocket& socket, AsyncSocketDelegate& target) {
                    target.socketDidWriteDataWithTag(socket, tag);
                });
            });
        });
}

// The one way a connection ends, whether by error, timeout, the peer or disconnect. The first call
// wins; a second finds the state Disconnected and returns, so the delegate hears of one ending per
// attempt. Requests still queued are dropped without callbacks of their own.
void AsyncSocket::Impl::closeOnIo(std::uint64_t id, std::optional<SocketError> error)
{
    if (id != connection.load() || state.load() == State::Disconnected)
        return;
    asio::error_code ignored;
    // Handlers of the operations cancelled here still run later, but their isCurrent check turns
    // them away.
    resolver.cancel();
    socket.close(ignored);
    reads.clear();
    writes.clear();
    buffer.clear();
    receiving = false;
    writing = false;
    currentRead = 0;
    currentWrite = 0;
    // Set after the cleaning up, because connect accepts a new attempt as soon as it sees this
    // state, and that attempt must find empty queues.
    state = State::Disconnected;
    RunLoop::main().post([self = shared_from_this(), id] { self->clearTimers(id); });
    AsyncSocket* socket = owner.load();
    AsyncSocketDelegate* target = delegate.load();
    // Called directly rather than posted, so it runs on the thread that closes. The error pointer
    // is good only during the call and null when disconnect was asked for.
    if (socket && target)
        target->socketDidDisconnectWithError(*socket, error ? &*error : nullptr);
}

AsyncSocket::AsyncSocket(AsyncSocketDelegate* delegate)
    : m_impl(std::make_shared<Impl>(ListenerThread::shared().context()))
{
    m_impl->owner = this;
    m_impl->delegate = delegate;
}

AsyncSocket::~AsyncSocket()
{
    // Cleared first, so that the disconnect below does not call back. Handlers and timers may keep
    // the Impl alive after this; they then find no delegate and no owner.
    m_impl->delegate = nullptr;
    disconnect();
    m_impl->owner = nullptr;
}

void AsyncSocket::setDelegate(AsyncSocketDelegate* delegate)
{
    m_impl->delegate = delegate;
}

AsyncSocketDelegate* AsyncSocket::delegate() const
{
    return m_impl->delegate.load();
}

bool AsyncSocket::connectToHostOnPort(const std::string& host, std::uint16_t port, SocketError* error)
{
    // The 0 means no time limit on the attempt.
    return m_impl->connect(host, port, 0, error);
}

bool AsyncSocket::connectToHostOnPortWithTimeout(const std::string& host, std::uint16_t port, double timeout,
                                                 SocketError* error)
{
    return m_impl->connect(host, port, timeout, error);
}

void AsyncSocket::readDataWithTimeoutTag(double timeout, long tag)
{
    // Completes with whatever is buffered, as soon as that is at least one byte.
    m_impl->enqueueRead({ ReadRequest::Kind::Available, {}, 0, timeout, tag });
}

void AsyncSocket::readDataToDataWithTimeoutTag(Data delimiter, double timeout, long tag, std::size_t maxLength)
{
    // An empty delimiter would match at once with a count of 0, which means waiting, so the call
    // is ignored and its tag never comes back.
    if (!delimiter.empty())
        m_impl->enqueueRead({ ReadRequest::Kind::ToDelimiter, std::move(delimiter), maxLength, timeout, tag });
}

void AsyncSocket::readDataToLengthWithTimeoutTag(std::size_t length, double timeout, long tag)
{
    // A length of 0 could not be told from a read that has to wait; it is ignored in the same way.
    if (length > 0)
        m_impl->enqueueRead({ ReadRequest::Kind::ToLength, {}, length, timeout, tag });
}

void AsyncSocket::writeDataWithTimeoutTag(Data data, double timeout, long tag)
{
    // Empty data is ignored too: no write is queued and the tag is not reported.
    if (!data.empty())
        m_impl->enqueueWrite({ std::move(data), 0, timeout, tag });
}

void AsyncSocket::disconnect()
{
    if (m_impl->state.load() == State::Disconnected)
        return;
    const std::uint64_t id = m_impl->connection.load();
    // The task holds a plain pointer, not a share, so it depends on runSync returning only after
    // the task has run. If a timeout or the peer closes first, closeOnIo finds nothing left to do.
    ListenerThread::shared().runSync([impl = m_impl.get(), id] { impl->closeOnIo(id, std::nullopt); });
}

void AsyncSocket::setMaxBufferedBytes(std::size_t limit)
{
    // Looked up afresh at each receive and length check, so a change also applies to the current
    // connection. Bytes already buffered stay.
    m_impl->maxBuffered = limit;
}

std::size_t AsyncSocket::maxBufferedBytes() const
{
    return m_impl->maxBuffered.load();
}

bool AsyncSocket::isConnected() const
{
    // Turns true on the I/O thread, so it can be true shortly before the delegate hears of the
    // connection.
    return m_impl->state.load() == State::Connected;
}

bool AsyncSocket::isDisconnected() const
{
    return m_impl->state.load() == State::Disconnected;
}

bool AsyncSocket::isListenerThreadRunning()
{
    return ListenerThread::shared().isRunning();
}

void AsyncSocket::stopListenerThread()
{
    // The thread is shared by all sockets, so this is not about a single connection.
    ListenerThread::shared().requestStop();
}

} // namespace platform
