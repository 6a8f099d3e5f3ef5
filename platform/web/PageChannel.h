#pragma once
// The messages between the page program and its host over their socket:
// an 8-byte header (type, payload length, little-endian) and the payload,
// a sequence of numbers and length-prefixed texts. A reader never trusts a
// length: each is checked against what is left and the caller's cap before
// anything is allocated.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/web/PageDocument.h"
#include "platform/web/PageEngine.h"

namespace web {

enum class MessageType : std::uint32_t {
    // Host to page.
    Open = 1, // limits, address, text
    Call, // sequence, kind, script
    Deliver, // id, status, text
    WaitAnswer, // status, text
    // Page to host.
    Ready = 15, // the program has started
    Read = 16, // state
    Begin, // sequence (0: an answer's handlers)
    End, // sequence, value, threw, state
    Wait, // request
};

enum class CallKind : std::uint32_t { PageScripts = 0, Evaluate = 1 };

constexpr std::size_t kMessageHeaderBytes = 8;

class MessageWriter {
public:
    explicit MessageWriter(MessageType type);
    void number(std::uint64_t value);
    void text(std::string_view value);
    void real(double value);
    // The whole message, header first.
    std::string finish();

private:
    std::string m_bytes;
};

class MessageReader {
public:
    explicit MessageReader(std::string_view payload)
        : m_rest(payload)
    {
    }
    bool number(std::uint64_t& value);
    bool number(int& value); // fails for one out of int's range
    bool text(std::string& value, std::size_t maxBytes);
    bool real(double& value);
    bool atEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

struct MessageHeader {
    MessageType type;
    std::uint32_t length;
};
MessageHeader readHeader(const char* bytes);

// What the page shows and did since the last report.
struct PageState {
    std::vector<std::string> errors;
    ui::PageDocument::Shown shown;
    std::string title;
    std::vector<PageRequest> requests;
    bool stopped { false };
    std::string stopNote;
};
// What a script wrote may hold bytes that are not UTF-8 (a lone surrogate
// comes out of the engine as such): each becomes '?', so that every offset
// stays where it was.
void makeValidUtf8(std::string& text);
// The state with its texts made valid, as the host requires them.
void writeState(MessageWriter& writer, PageState state);
// False for a state that breaks the rules: texts not UTF-8, runs out of
// order, outside the text or off a character's boundary, more than the
// caps allow.
bool readState(MessageReader& reader, PageState& state, std::size_t maxTextBytes);

void writeLimits(MessageWriter& writer, const PageLimits& limits);
bool readLimits(MessageReader& reader, PageLimits& limits);

void writeRequest(MessageWriter& writer, const PageRequest& request);
bool readRequest(MessageReader& reader, PageRequest& request, std::size_t maxTextBytes);

// The page program's side: whole messages on a blocking descriptor.
bool sendMessage(int fd, std::string_view message);
struct Message {
    MessageType type {};
    std::string payload;
};
std::optional<Message> receiveMessage(int fd, std::size_t maxBytes);

} // namespace web
