#include "logic/push/SocketClient.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdlib>

#include "logic/core/LogSupport.h"
#include "platform/net/ListenerThread.h"
#include "platform/security/Crypto.h"

namespace {

constexpr long kStreamTag = 1;
constexpr long kHeaderTag = 10000;
constexpr long kBodyTag = 10001;
constexpr double kTimeout = 30;
constexpr std::string_view kCrlf = "\r\n";
// A line never legitimately comes near this; a peer that sends no line
// breaks must not grow the buffer without end.
constexpr std::size_t kMaxPendingBytes = 4 * 1024 * 1024;
// The one-shot exchange's response header; its body is bounded by the
// socket's buffer limit (a longer read ends the connection with an error).
constexpr std::size_t kMaxHeaderBytes = 64 * 1024;

platform::Data bytesOf(std::string_view text)
{
    return platform::Data(text.begin(), text.end());
}

}  // namespace

std::unique_ptr<SocketClient> SocketClient::init()
{
    return std::unique_ptr<SocketClient>(new SocketClient);
}

SocketClient::SocketClient()
    : m_asyncSocket(std::make_unique<platform::AsyncSocket>(this))
{
}

SocketClient::~SocketClient()
{
    m_asyncSocket->setDelegate(nullptr);
    // A disconnection report already running on the socket's thread must be
    // over before this object goes.
    platform::ListenerThread::shared().runSync([] {});
}

bool SocketClient::connectToHostOnPort(const std::string& host, std::uint16_t port)
{
    m_asyncSocket->setDelegate(this);
    platform::SocketError error;
    if (!m_asyncSocket->connectToHostOnPort(host, port, &error)) {
        logic::consoleLog("\n\nError tcp connecting: %s\n\n", error.description.c_str());
        return false;
    }
    // Nothing of the new connection has been read yet.
    resetStream();
    logic::consoleLog("\n\nConnecting host:%s, port: %d\n\n", host.c_str(), port);
    return true;
}

void SocketClient::writeData(std::string_view bytes)
{
    m_asyncSocket->writeDataWithTimeoutTag(bytesOf(bytes), kTimeout, kStreamTag);
}

bool SocketClient::isConnected() const
{
    return m_asyncSocket->isConnected();
}

void SocketClient::disconnect()
{
    if (m_asyncSocket->isDisconnected())
        return;
    m_asyncSocket->disconnect();
    m_asyncSocket->setDelegate(nullptr);
    RAVO_LOG_INFO("\n .call disconnect over! \n\n");
}

void SocketClient::resetStream()
{
    m_stream.clear();
    m_headerDropped = false;
}

void SocketClient::stopAsyncListenerThread()
{
    // The socket's I/O needs no unscheduling: a disconnected socket has
    // nothing left on the thread.
    if (!platform::AsyncSocket::isListenerThreadRunning())
        return;
    platform::AsyncSocket::stopListenerThread();
    RAVO_LOG_INFO("\n .call stopAsyncListenerThread over! \n\n");
}

int SocketClient::getContentLenFromHeader(std::string_view header)
{
    constexpr std::string_view kName = "content-length:";
    const auto found = std::search(header.begin(), header.end(), kName.begin(), kName.end(),
                                   [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
    if (found == header.end())
        return 0;
    // Blanks, a sign and digits, as the header's text value reads.
    const std::string value(found + static_cast<std::ptrdiff_t>(kName.size()), header.end());
    return static_cast<int>(std::clamp<long long>(std::strtoll(value.c_str(), nullptr, 10), INT_MIN, INT_MAX));
}

void SocketClient::socketDidConnectToHostPort(platform::AsyncSocket&, const std::string&, std::uint16_t)
{
    RAVO_LOG_INFO("\n\n socket Connecting successful\n\n");
}

void SocketClient::socketDidWriteDataWithTag(platform::AsyncSocket&, long)
{
    if (m_socketType == 1)
        m_asyncSocket->readDataWithTimeoutTag(-1, kStreamTag);
    else
        m_asyncSocket->readDataToDataWithTimeoutTag(bytesOf("\r\n\r\n"), kTimeout, kHeaderTag, kMaxHeaderBytes);
}

void SocketClient::socketDidReadDataWithTag(platform::AsyncSocket&, const platform::Data& data, long tag)
{
    if (tag == kStreamTag) {
        receiveStream(data);
        m_asyncSocket->readDataWithTimeoutTag(-1, kStreamTag);
        return;
    }
    const std::string text(data.begin(), data.end());
    if (tag == kHeaderTag) {
        if (!text.empty())
            m_mutStrResponse = text;
        const int length = getContentLenFromHeader(text);
        // A read of no bytes would never complete: an empty body is done now.
        if (length <= 0)
            return finishResponse();
        m_asyncSocket->readDataToLengthWithTimeoutTag(static_cast<std::size_t>(length), kTimeout, kBodyTag);
    } else if (tag == kBodyTag) {
        m_mutStrResponse += text;
        finishResponse();
    }
}

void SocketClient::finishResponse()
{
    m_asyncSocket->disconnect();
    const std::string response = std::move(m_mutStrResponse);
    m_mutStrResponse.clear();
    deliver(response);
}

// Bytes gather across reads: the response header and the one line after it
// (the first chunk's length) are dropped, then every complete CRLF line is
// one Base64 message, and an unfinished line waits for the next read.
void SocketClient::receiveStream(const platform::Data& data)
{
    m_stream.append(data.begin(), data.end());
    if (m_headerDropped || dropHeader()) {
        std::size_t start = 0;
        for (std::size_t end; (end = m_stream.find(kCrlf, start)) != std::string::npos; start = end + kCrlf.size()) {
            const std::string_view piece(m_stream.data() + start, end - start);
            if (piece.empty())
                continue;
            const std::string decoded = platform::Crypto::base64Decode(piece);
            if (!decoded.empty())
                deliver(decoded);
        }
        m_stream.erase(0, start);
    }
    if (m_stream.size() > kMaxPendingBytes) {
        RAVO_LOG_ERROR("push stream: %zu bytes without a line break dropped", m_stream.size());
        m_stream.clear();
    }
}

bool SocketClient::dropHeader()
{
    if (m_stream.find("HTTP/1.1") != std::string::npos) {
        const std::size_t headerEnd = m_stream.find("\r\n\r\n");
        if (headerEnd == std::string::npos)
            return false;
        const std::size_t lineEnd = m_stream.find(kCrlf, headerEnd + 4);
        if (lineEnd == std::string::npos)
            return false;
        m_stream.erase(0, lineEnd + kCrlf.size());
    } else if (m_stream.find(kCrlf) == std::string::npos) {
        return false;  // perhaps the start of the status line
    }
    m_headerDropped = true;
    return true;
}

void SocketClient::deliver(std::string_view bytes)
{
    if (SocketClientDelegate* target = m_delegate.load())
        target->socketClientDidReceiveLen(*this, bytes.data(), bytes.size());
}

void SocketClient::socketDidDisconnectWithError(platform::AsyncSocket& socket, const platform::SocketError* error)
{
    if (m_asyncSocket->isConnected()) {
        RAVO_LOG_ERROR("delay error. ignore");
        return;
    }
    logic::consoleLog("socket did disconnect:%p\nwithError: %s\n", static_cast<void*>(&socket),
                      error ? error->description.c_str() : "(null)");
    RAVO_LOG_ERROR("\n socket disconnect with Error!!!\n\n");
    if (SocketClientDelegate* target = m_delegate.load())
        target->socketClientDisconnectWithError(*this, error);
}

// Returning the time spent so far keeps every read and write alive.
double SocketClient::socketShouldTimeoutWriteWithTagElapsedBytesDone(platform::AsyncSocket&, long, double elapsed,
                                                                     std::size_t)
{
    logic::consoleLog("socket did timeout write");
    return elapsed > 0 ? elapsed : kTimeout;
}

double SocketClient::socketShouldTimeoutReadWithTagElapsedBytesDone(platform::AsyncSocket&, long, double elapsed,
                                                                    std::size_t)
{
    logic::consoleLog("socket did timeout read");
    return elapsed > 0 ? elapsed : kTimeout;
}
