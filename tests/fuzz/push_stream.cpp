// The push stream as the socket hands it over: the response header, the
// line after it, then Base64 frames on CRLF lines, split into reads at
// arbitrary places; every decoded frame goes through the manager's message
// decoding. The first byte sets the read size (1 to 128 bytes, or the whole
// input at once); 0xFF first sends more than the pending-line cap without a
// line break (once per process). The one-shot exchange's header and body
// take the same input.

#include "tests/fuzz/FuzzSupport.h"

#include "logic/push/MessagerManager.h"
#include "logic/push/SocketClient.h"

#include <algorithm>
#include <memory>

namespace {

constexpr long kStreamTag = 1;
constexpr long kHeaderTag = 10000;
constexpr long kBodyTag = 10001;
constexpr std::size_t kOverCap = 4 * 1024 * 1024 + 1;

// Hands every frame to the push manager, as the real delegate is.
class Decoder : public SocketClientDelegate {
public:
    void socketClientDidReceiveLen(SocketClient& client, const char* bytes, std::size_t len) override
    {
        MessagerManager::shareMessagerManager()->socketClientDidReceiveLen(client, bytes, len);
    }
};

class Sink : public MessagerManagerDelegate {
public:
    void messagerManagerMessage(MessagerManager&, const std::shared_ptr<Messager>& message) override
    {
        if (!message)
            std::abort();
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static Decoder decoder;
    static Sink sink;
    MessagerManager::shareMessagerManager()->setDelegate(&sink);

    const std::uint8_t pick = fuzz::takeByte(data, size);
    const std::size_t step = pick >= 0x80 ? std::max<std::size_t>(size, 1) : pick + 1u;

    // One client for every input, reset as a new connection resets it:
    // building its socket per input would cost most of the search's time.
    static const auto stream = [] {
        auto client = SocketClient::init();
        client->setSocketType(1);
        client->setDelegate(&decoder);
        return client;
    }();
    stream->resetStream();
    // The socket argument is not what the client reads from; any will do.
    static platform::AsyncSocket socket(nullptr);
    // The reads reuse one buffer, as the socket's own does.
    static platform::Data read;
    for (std::size_t at = 0; at < size; at += step) {
        const std::size_t length = std::min(step, size - at);
        read.assign(data + at, data + at + length);
        stream->socketDidReadDataWithTag(socket, read, kStreamTag);
    }
    // Copying 4 MiB per input would slow the search a hundredfold: once
    // per process is enough to see the cap drop the line and framing go on.
    static bool capSeen = false;
    if (pick == 0xFF && !capSeen) {
        capSeen = true;
        const platform::Data filler(kOverCap, 'A');
        stream->socketDidReadDataWithTag(socket, filler, kStreamTag);
        stream->socketDidReadDataWithTag(socket, platform::Data(data, data + size), kStreamTag);
    }

    // Each exchange ends with its response handed over, so one client serves
    // every input.
    static const auto exchange = [] {
        auto client = SocketClient::init();
        client->setDelegate(&decoder);
        return client;
    }();
    const std::string_view text = fuzz::textOf(data, size);
    const std::size_t found = text.find("\r\n\r\n");
    const std::size_t headerEnd = found == std::string_view::npos ? size : found + 4;
    read.assign(data, data + headerEnd);
    exchange->socketDidReadDataWithTag(socket, read, kHeaderTag);
    // The body read is asked for only when the header names a length.
    if (SocketClient::getContentLenFromHeader(text.substr(0, headerEnd)) > 0) {
        read.assign(data + headerEnd, data + size);
        exchange->socketDidReadDataWithTag(socket, read, kBodyTag);
    }
    return 0;
}
