/*
 * Turns page states, requests and limits into bytes and back, and moves whole messages over a
 * socket. A writer appends fields after a header whose length is filled in last. The matching read
 * function must take the fields in the same order, since nothing in the bytes names them. Reading
 * stops at the first bad value and may leave the output partly filled, so use it only after true.
 */
#include "platform/web/PageChannel.h"

#include "platform/text/Utf8.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstring>

namespace web {
namespace {

// Bounds the error and request counts in readState before the vectors are resized, so a few bytes
// can't ask for a huge allocation.
constexpr std::size_t kMaxListEntries = 4096;

void putLittle(std::string& out, std::uint64_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The cast to unsigned char matters: a plain char of 0x80 or more may be negative, and widening it
// would set the higher bits. The bytes 01 02 00 00 give 1 + 2 * 256 = 513.
std::uint64_t getLittle(const char* bytes, int count)
{
    std::uint64_t value = 0;
    for (int i = 0; i < count; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(bytes[i])) << (8 * i);
    return value;
}

// UTF-8 continuation bytes have the form 10xxxxxx, so masked with 0xc0 they give 0x80. Both ends
// of the text count as boundaries.
bool onBoundary(std::string_view text, std::size_t at)
{
    return at == 0 || at >= text.size() || (static_cast<unsigned char>(text[at]) & 0xc0) != 0x80;
}

} // namespace

MessageWriter::MessageWriter(MessageType type)
{
    putLittle(m_bytes, static_cast<std::uint32_t>(type), 4);
    // Holds the place of the payload length until finish.
    putLittle(m_bytes, 0, 4);
}

void MessageWriter::number(std::uint64_t value)
{
    putLittle(m_bytes, value, 8);
}

void MessageWriter::text(std::string_view value)
{
    number(value.size());
    m_bytes.append(value);
}

void MessageWriter::real(double value)
{
    std::uint64_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    number(bits);
}

// The length leaves out the header: a payload of one number is stored as 8 in bytes 4 to 7. The
// buffer is moved out, so call this once and last.
std::string MessageWriter::finish()
{
    const std::uint64_t length = m_bytes.size() - kMessageHeaderBytes;
    for (int i = 0; i < 4; ++i)
        m_bytes[4 + i] = static_cast<char>((length >> (8 * i)) & 0xff);
    return std::move(m_bytes);
}

bool MessageReader::number(std::uint64_t& value)
{
    if (m_rest.size() < 8)
        return false;
    value = getLittle(m_rest.data(), 8);
    m_rest.remove_prefix(8);
    return true;
}

// The raw bits are taken as signed before the range test, so an id of -1, sent as eight 0xff
// bytes, comes back as -1.
bool MessageReader::number(int& value)
{
    std::uint64_t raw = 0;
    if (!number(raw))
        return false;
    const auto signedValue = static_cast<std::int64_t>(raw);
    if (signedValue < INT32_MIN || signedValue > INT32_MAX)
        return false;
    value = static_cast<int>(signedValue);
    return true;
}

// The length is tested against both limits before the copy, so a failure leaves value as it was.
bool MessageReader::text(std::string& value, std::size_t maxBytes)
{
    std::uint64_t length = 0;
    if (!number(length) || length > m_rest.size() || length > maxBytes)
        return false;
    value.assign(m_rest.substr(0, length));
    m_rest.remove_prefix(length);
    return true;
}

bool MessageReader::real(double& value)
{
    std::uint64_t bits = 0;
    if (!number(bits))
        return false;
    std::memcpy(&value, &bits, sizeof value);
    // Infinities and NaN are refused, though value has been overwritten by then.
    return std::isfinite(value);
}

MessageHeader readHeader(const char* bytes)
{
    return { static_cast<MessageType>(getLittle(bytes, 4)), static_cast<std::uint32_t>(getLittle(bytes + 4, 4)) };
}

void writeRequest(MessageWriter& writer, const PageRequest& request)
{
    writer.number(static_cast<std::uint64_t>(static_cast<std::int64_t>(request.id)));
    writer.text(request.method);
    writer.text(request.url);
    writer.text(request.contentType);
    writer.text(request.body);
}

bool readRequest(MessageReader& reader, PageRequest& request, std::size_t maxTextBytes)
{
    return reader.number(request.id) && reader.text(request.method, 64) && reader.text(request.url, maxTextBytes)
        && reader.text(request.contentType, maxTextBytes) && reader.text(request.body, maxTextBytes);
}

void makeValidUtf8(std::string& text)
{
    for (std::size_t at = 0; at < text.size();) {
        const platform::text::Utf8Char c = platform::text::decodeUtf8(text, at);
        if (c.valid) {
            at += c.size;
            continue;
        }
        for (std::size_t i = 0; i < c.size; ++i)
            text[at + i] = '?';
        at += c.size;
    }
}

// Works on its own copy, so the repairs don't reach the caller's state. They cover the shown text
// and the title, the two that readState tests for UTF-8.
void writeState(MessageWriter& writer, PageState state)
{
    makeValidUtf8(state.shown.text);
    makeValidUtf8(state.title);
    writer.number(state.errors.size());
    for (const std::string& error : state.errors)
        writer.text(error);
    writer.text(state.shown.text);
    writer.number(state.shown.runs.size());
    for (const ui::PageDocument::StyledRun& run : state.shown.runs) {
        writer.number(run.begin);
        writer.number(run.end);
        writer.number(run.color ? 1 : 0);
        if (run.color) {
            writer.real(run.color->r());
            writer.real(run.color->g());
            writer.real(run.color->b());
            writer.real(run.color->a());
        }
        // Three flags share one number: a bold link gives 1 + 2 = 3.
        writer.number((run.link ? 1 : 0) | (run.bold ? 2 : 0) | (run.paragraphBreak ? 4 : 0));
        writer.number(static_cast<std::uint64_t>(run.heading));
    }
    writer.text(state.title);
    writer.number(state.requests.size());
    for (const PageRequest& request : state.requests)
        writeRequest(writer, request);
    writer.number(state.stopped ? 1 : 0);
    writer.text(state.stopNote);
}

bool readState(MessageReader& reader, PageState& state, std::size_t maxTextBytes)
{
    std::uint64_t count = 0;
    if (!reader.number(count) || count > kMaxListEntries)
        return false;
    state.errors.resize(count);
    for (std::string& error : state.errors)
        if (!reader.text(error, maxTextBytes))
            return false;
    if (!reader.text(state.shown.text, maxTextBytes) || !platform::text::isValidUtf8(state.shown.text))
        return false;
    const std::string_view text = state.shown.text;
    // One run per byte and one to spare bounds the allocation: 10 bytes of text allow 11 runs.
    if (!reader.number(count) || count > text.size() + 1)
        return false;
    state.shown.runs.resize(count);
    std::size_t previousEnd = 0;
    for (ui::PageDocument::StyledRun& run : state.shown.runs) {
        std::uint64_t begin = 0, end = 0, hasColor = 0, flags = 0, heading = 0;
        if (!reader.number(begin) || !reader.number(end) || !reader.number(hasColor))
            return false;
        // In order, not overlapping, inside the text, on whole characters.
        if (begin > end || end > text.size() || begin < previousEnd || !onBoundary(text, begin)
            || !onBoundary(text, end) || hasColor > 1)
            return false;
        previousEnd = end;
        run.begin = begin;
        run.end = end;
        if (hasColor) {
            double channel[4] {};
            // NaN would slip past both comparisons, but real has already refused it.
            for (double& value : channel)
                if (!reader.real(value) || value < 0 || value > 1)
                    return false;
            run.color = gfx::Color(channel[0], channel[1], channel[2], channel[3]);
        }
        if (!reader.number(flags) || flags > 7 || !reader.number(heading) || heading > 3)
            return false;
        run.link = flags & 1;
        run.bold = flags & 2;
        run.paragraphBreak = flags & 4;
        run.heading = static_cast<int>(heading);
    }
    if (!reader.text(state.title, maxTextBytes) || !platform::text::isValidUtf8(state.title))
        return false;
    if (!reader.number(count) || count > kMaxListEntries)
        return false;
    state.requests.resize(count);
    for (PageRequest& request : state.requests)
        if (!readRequest(reader, request, maxTextBytes))
            return false;
    std::uint64_t stopped = 0;
    if (!reader.number(stopped) || stopped > 1 || !reader.text(state.stopNote, 1024))
        return false;
    state.stopped = stopped == 1;
    return true;
}

void writeLimits(MessageWriter& writer, const PageLimits& limits)
{
    writer.number(limits.engineBytes);
    writer.number(limits.documentBytes);
    writer.number(static_cast<std::uint64_t>(limits.deadline.count()));
    writer.number(static_cast<std::uint64_t>(limits.scriptBudget.count()));
    writer.number(static_cast<std::uint64_t>(limits.requestTimeout.count()));
}

bool readLimits(MessageReader& reader, PageLimits& limits)
{
    std::uint64_t engine = 0, document = 0, deadline = 0, budget = 0, timeout = 0;
    if (!reader.number(engine) || !reader.number(document) || !reader.number(deadline) || !reader.number(budget)
        || !reader.number(timeout))
        return false;
    // A day is 86,400,000 ms. The cap keeps the conversion to signed milliseconds in range, and a
    // negative duration, written as a huge unsigned number, fails it.
    constexpr std::uint64_t kDay = 24 * 3600 * 1000;
    if (deadline > kDay || budget > kDay || timeout > kDay)
        return false;
    limits.engineBytes = engine;
    limits.documentBytes = document;
    limits.deadline = std::chrono::milliseconds(deadline);
    limits.scriptBudget = std::chrono::milliseconds(budget);
    limits.requestTimeout = std::chrono::milliseconds(timeout);
    return true;
}

// A send may take only part of the message, so the loop goes on with the rest. MSG_NOSIGNAL makes
// a closed peer an error return instead of a SIGPIPE, which by default ends the process.
bool sendMessage(int fd, std::string_view message)
{
    while (!message.empty()) {
        const ssize_t sent = ::send(fd, message.data(), message.size(), MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR)
            continue;
        if (sent <= 0)
            return false;
        message.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
}

namespace {

// A read of 0 is the end of the stream and fails if bytes are still due. A count of 0 succeeds
// without reading, which lets empty payloads through.
bool readFully(int fd, char* into, std::size_t count)
{
    while (count > 0) {
        const ssize_t got = ::read(fd, into, count);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        into += got;
        count -= static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace

std::optional<Message> receiveMessage(int fd, std::size_t maxBytes)
{
    char header[kMessageHeaderBytes];
    if (!readFully(fd, header, sizeof header))
        return std::nullopt;
    const MessageHeader parsed = readHeader(header);
    // The refused payload stays unread on the descriptor, so the next bytes are no header and a
    // caller can't simply receive again.
    if (parsed.length > maxBytes)
        return std::nullopt;
    Message message;
    message.type = parsed.type;
    message.payload.resize(parsed.length);
    if (!readFully(fd, message.payload.data(), parsed.length))
        return std::nullopt;
    return message;
}

} // namespace web
