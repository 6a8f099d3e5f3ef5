/*
 * Keeps the long-lived push connection and turns what arrives on it into Messager objects.
 * connectToHost splits the push address, starts the socket attempt and queues one POST, and the
 * SocketClient then hands each decoded block to socketClientDidReceiveLen. That method parses the
 * JSON, lets decodeBody choose a content record by msg_type, and passes the result to the
 * delegate. The connection flag is the state shared between threads, since the socket's thread
 * clears it when the connection ends. Teardown closes the socket first and stops its I/O thread
 * second.
 */
#include "logic/push/MessagerManager.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <thread>

#include <json/value.h>

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "logic/core/StyledJson.h"
#include "platform/text/PercentEncoding.h"

namespace {

constexpr std::string_view kHttpPrefix = "http://";
// A ":" before this index belongs to no port ("http:" itself stands at 4).
constexpr std::size_t kFirstPortColon = 5;
constexpr std::int32_t kActionType = 80;
// The act_code given to a type 10 message whose content is not a JSON object, once decodeBody has
// turned it into an action.
constexpr std::int32_t kPlainActionCode = 1013;

std::unique_ptr<MessagerManager>& sharedInstance()
{
    // A holder rather than the manager itself, so attemptDealloc can empty it and a later
    // shareMessagerManager can fill it again.
    static std::unique_ptr<MessagerManager> instance;
    return instance;
}

// Checks for an object first because jsoncpp's find rejects arrays and scalars. The pointer refers
// into the given object, so it must not outlive it.
const Json::Value* member(const Json::Value& object, std::string_view key)
{
    return object.isObject() ? object.find(key.data(), key.data() + key.size()) : nullptr;
}

std::string text(const Json::Value& object, std::string_view key)
{
    return JSON_GET_STRING(object, key);
}

std::int32_t integer(const Json::Value& object, std::string_view key)
{
    return JSON_GET_INT(object, key);
}

// Read over 64 bits: millisecond times do not fit 32.
std::string integerText(const Json::Value& object, std::string_view key)
{
    return std::to_string(JSON_GET_INT64(object, key));
}

// The string elements in order; others are skipped.
std::vector<std::string> textList(const Json::Value& object, std::string_view key)
{
    std::vector<std::string> list;
    if (const Json::Value* array = member(object, key); array && array->isArray()) {
        for (const Json::Value& element : *array) {
            if (element.isString())
                list.push_back(element.asString());
        }
    }
    return list;
}

// As textList, but none when the member is the number 0.
std::optional<std::vector<std::string>> textListUnlessZero(const Json::Value& object, std::string_view key)
{
    const Json::Value* value = member(object, key);
    // Tells "none" from "empty": the number 0 gives nullopt, while a missing member, the string
    // "0" or an empty array gives an empty list.
    if (value && value->isNumeric() && value->asDouble() == 0)
        return std::nullopt;
    return textList(object, key);
}

std::string styled(const Json::Value& object, std::string_view key)
{
    const Json::Value* value = member(object, key);
    return value ? logic::toStyledString(*value) : std::string();
}

// Strips quotes, spaces, tabs and newlines everywhere, not just at the ends, so a value "12 3"
// becomes 123. Use it for codes and ids, not for text whose spacing matters.
std::string flattened(const Json::Value& object, std::string_view key)
{
    std::string result = styled(object, key);
    std::erase_if(result, [](char c) { return c == '"' || c == ' ' || c == '\t' || c == '\n'; });
    return result;
}

// Parses a leading number and ignores what follows: "12ab" gives 12 and text without digits gives
// 0. The clamp keeps the narrowing in range, so "3000000000" gives 2147483647 rather than a
// wrapped value.
std::int32_t leadingInt(const std::string& digits)
{
    const long long value = std::strtoll(digits.c_str(), nullptr, 10);
    return static_cast<std::int32_t>(std::clamp<long long>(value, INT32_MIN, INT32_MAX));
}

std::shared_ptr<MessagerContent> content10(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent10>();
    // Here create_time and ua_id are read as numbers and turned into text, unlike the create_time
    // of types 30 to 70, which is read as a string.
    record->create_time = integerText(c, "create_time");
    record->client_mess_id = text(c, "client_mess_id");
    record->message = text(c, "message");
    record->ua_id = integerText(c, "ua_id");
    record->events = textListUnlessZero(c, "events");
    record->del_events = textListUnlessZero(c, "del_events");
    return record;
}

std::shared_ptr<MessagerContent> content30(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent30>();
    record->create_time = text(c, "create_time");
    record->events = textList(c, "events");
    record->del_events = textList(c, "del_events");
    return record;
}

std::shared_ptr<MessagerContent> content50(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent50>();
    record->event_id = text(c, "event_id");
    record->create_time = text(c, "create_time");
    record->client_mess_id = text(c, "client_mess_id");
    if (const Json::Value* friends = member(c, "friends"); friends && friends->isArray()) {
        // The braces fill MessagerFriend by position, so this order must match its field order.
        // The first three are all strings, and swapping two of them would still compile.
        for (const Json::Value& f : *friends) {
            record->friends.push_back({ text(f, "phone_number"), text(f, "real_name"), text(f, "imei"),
                                        integer(f, "online_state"), integer(f, "is_read"),
                                        integer(f, "notice_type") });
        }
    }
    return record;
}

std::shared_ptr<MessagerContent> content60(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent60>();
    record->event_id = text(c, "event_id");
    record->client_mess_id = text(c, "client_mess_id");
    record->create_time = text(c, "create_time");
    record->phone_number = text(c, "phone_number");
    record->real_name = text(c, "real_name");
    record->imei = text(c, "imei");
    record->accept_state = integer(c, "accept_state");
    return record;
}

std::shared_ptr<MessagerContent> content70(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent70>();
    record->create_time = text(c, "create_time");
    return record;
}

std::shared_ptr<MessagerContent> content80(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent80>();
    // Goes through text so that the code can arrive as a number or as a quoted string: both 1013
    // and "1013" end as 1013.
    record->act_code = leadingInt(flattened(c, "act_code"));
    // Not passed through flattened, which would remove the spaces and quotes inside the content.
    record->act_content = JSON_GET_OBJECT(c, "act_content");
    record->act_extra = flattened(c, "act_extra");
    record->ua_id = flattened(c, "ua_id");
    record->group_id = flattened(c, "group_id");
    record->create_time = flattened(c, "create_time");
    record->shortcut_id = flattened(c, "shortcut_id");
    return record;
}

std::shared_ptr<MessagerContent> content90(const Json::Value& c)
{
    auto record = std::make_shared<MessagerContent90>();
    record->create_time = integer(c, "create_time");
    record->file_from = text(c, "file_from");
    record->file_group_id = text(c, "file_group_id");
    record->file_name = text(c, "file_name");
    record->file_size = integer(c, "file_size");
    record->file_source_url = text(c, "file_source_url");
    record->file_url = text(c, "file_url");
    return record;
}

// None for a type without a record.
std::shared_ptr<MessagerContent> contentFor(std::int32_t type, const Json::Value& c)
{
    // A new type needs its record in Messager.h and a case here. A type missing from this list
    // still reaches the delegate, with its msg_type set and msg_content null.
    switch (type) {
    case 10: return content10(c);
    case 30: return content30(c);
    case 50: return content50(c);
    case 60: return content60(c);
    case 70: return content70(c);
    case 80: return content80(c);
    case 90: return content90(c);
    default: return nullptr;
    }
}

// Fills type, id and content from a frame whose "code" is 0; false when the
// frame is to be dropped.
bool decodeBody(const Json::Value& root, Messager& message)
{
    message.msg_type = JSON_GET_INT(root, "msg_type");
    logic::consoleLog("msg.msg_type:%d", message.msg_type);
    message.msg_id = JSON_GET_STRING(root, "msg_id");

    // Fetched as text and parsed separately, because the fallback for type 10 needs the text
    // itself when it is no JSON object.
    const std::string contentText = JSON_GET_OBJECT(root, "msg_content");
    Json::Value content;
    if (logic::parseJson(contentText, content) && content.isObject()) {
        message.msg_content = contentFor(message.msg_type, content);
        return true;
    }
    // Reached only when the content is not an object: type 0 is then dropped, type 10 is rewritten
    // below, and other types go on with a null msg_content. Receivers must therefore check
    // msg_content before using it.
    if (message.msg_type == 0)
        return false;
    if (message.msg_type == 10) {
        // Plain text where an assistant message was expected: an action.
        auto action = std::make_shared<MessagerContent80>();
        // For example, type 10 with the content hello leaves here as type 80, act_code 1013 and
        // act_content hello.
        action->act_code = kPlainActionCode;
        action->act_content = contentText;
        message.msg_type = kActionType;
        message.msg_content = std::move(action);
    }
    return true;
}

}  // namespace

MessagerManager* MessagerManager::shareMessagerManager()
{
    std::unique_ptr<MessagerManager>& instance = sharedInstance();
    if (!instance)
        instance.reset(new MessagerManager);
    return instance.get();
}

MessagerManager* MessagerManager::existingMessagerManager()
{
    return sharedInstance().get();
}

void MessagerManager::attemptDealloc()
{
    // Destroys the manager and its SocketClient, so pointers obtained earlier from
    // shareMessagerManager dangle. The next call to that method builds a new manager without a
    // delegate.
    sharedInstance().reset();
}

MessagerManager::MessagerManager()
    : m_socketClient(SocketClient::init())
{
    // The client keeps a plain pointer back to this object. That holds because the manager owns
    // the client, and because m_socketClient is declared last it is destroyed first, while
    // m_connected still exists for a late disconnection report.
    m_socketClient->setDelegate(this);
}

MessagerManager::~MessagerManager() = default;

std::string MessagerManager::getIp(const std::string& address) const
{
    const std::string_view host = std::string_view(address).starts_with(kHttpPrefix)
        ? std::string_view(address).substr(kHttpPrefix.size())
        : std::string_view(address);
    const std::size_t colon = host.rfind(':');
    if (colon != std::string_view::npos && colon >= kFirstPortColon)
        return std::string(host.substr(0, colon));
    RAVO_LOG_ERROR("Error Alive Address:%s", address.c_str());
    return std::string(host);
}

std::string MessagerManager::getPort(const std::string& address) const
{
    const std::size_t colon = address.rfind(':');
    if (colon != std::string::npos && colon >= kFirstPortColon)
        return address.substr(colon + 1);
    RAVO_LOG_ERROR("Error Alive Address:%s", address.c_str());
    return address;
}

std::uint16_t MessagerManager::portFromText(std::string_view text)
{
    std::uint32_t port = 0;
    // Reducing at each digit keeps the value below 65,536, so text of any length cannot overflow
    // the 32-bit sum. "65617" gives 81, and "80/x" stops at the slash and gives 80.
    for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        port = (port * 10 + static_cast<std::uint32_t>(text[i] - '0')) % 65536;
    return static_cast<std::uint16_t>(port);
}

// Returns true once the attempt has started and the request is queued, which does not mean the
// server has answered. The body is built before the request because Content-Length needs its size
// after percent-encoding.
bool MessagerManager::connectToHost()
{
    const std::string address = getAliveAddress();
    const std::string host = getIp(address);
    const std::string portText = getPort(address);
    logic::consoleLog("aliveAddress:%s:%s", host.c_str(), portText.c_str());
    // Set before the attempt: a refusal can be reported on the socket's thread
    // before connectToHostOnPort returns, and must not be overwritten after it.
    // A refused start leaves a live connection's state as it was.
    const bool wasConnected = m_connected.exchange(true);
    if (!m_socketClient->connectToHostOnPort(host, portFromText(portText))) {
        m_connected = wasConnected;
        return false;
    }
    RAVO_LOG_DETRC("\n\n--------------------------\n长连接成功-发送post请求\n--------------------------\n\n\n");

    // Never logged: the body carries the token.
    const std::string body = "imei=" + platform::text::percentEncode(getDeviceUID()) +
                             "&token=" + platform::text::percentEncode(getToken());
    // The header names are the server's, odd spellings included.
    const std::string request = "POST /aliveconnection.json HTTP/1.1"
                                "\r\nHost:" + host + ":" + portText +
                                "\r\nAccpet-Encoding: */*"
                                "\r\nUser-Agent:iPhone corvela"
                                "\r\nConnection:Keep-Alive"
                                "\r\nCharsert:UTF-8"
                                "\r\nContent-Type:application/x-www-form-urlencoded"
                                "\r\nContent-Security:1"
                                "\r\nContent-Length:" + std::to_string(body.size()) +
                                "\r\n\r\n" + body;
    // Must precede the write: when the write completes, the client uses this type to choose
    // between reading the stream continuously and reading a single HTTP response.
    m_socketClient->setSocketType(1);
    m_socketClient->writeData(request);
    return true;
}

void MessagerManager::disconnect()
{
    // The exchange only decides whether to log; the socket and its thread are shut down either
    // way.
    if (m_connected.exchange(false))
        RAVO_LOG_DETRC("\n>>>>>>>>>>检测状态未联接，先手动断开");
    // The client's disconnect delivers its report before returning, so
    // socketClientDisconnectWithError has run by the time the I/O thread is stopped.
    m_socketClient->disconnect();
    m_socketClient->stopAsyncListenerThread();
    // Blocks the caller for at least 10 ms on each call.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
}

void MessagerManager::socketClientDidReceiveLen(SocketClient&, const char* bytes, std::size_t len)
{
    // As a C text: a NUL ends it.
    const std::string buffer(bytes, len);
    const char* frame = buffer.c_str();
    // Frames carry names and texts: once, to the log file only.
    logic::logWholeBody("tcp didReceive::%s", frame, std::strlen(frame));
    // A new object for each frame, because the delegate receives shared ownership and may keep it
    // after the call.
    auto message = std::make_shared<Messager>();

    Json::Value root;
    if (!logic::parseJson(frame, root) || !root.isObject())
        return;
    // A non-zero code leaves the message empty.
    if (JSON_GET_INT(root, "code") == 0 && !decodeBody(root, *message))
        return;
    // Without a delegate the decoded message is discarded, not queued, so set the delegate before
    // connecting.
    if (m_delegate)
        m_delegate->messagerManagerMessage(*this, message);
}

// Runs on the socket's thread, so it leaves m_delegate alone and changes just the atomic flag.
// Callers learn of the loss through isConnected(), and nothing here reconnects. A null error means
// a local disconnect.
void MessagerManager::socketClientDisconnectWithError(SocketClient&, const platform::SocketError* error)
{
    if (error) {
        logic::consoleLog("%s = %s", "description", error->description.c_str());
        logic::consoleLog("domain:%s code:%d\n", error->domain.c_str(), error->code);
    }
    RAVO_LOG_DETRC("\n\n--------------------------\n长连接断开\n--------------------------\n\n\n");
    m_connected = false;
}
