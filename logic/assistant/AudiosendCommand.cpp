#include "logic/assistant/AudiosendCommand.h"

#include "logic/assistant/IAssistant.h"
#include "logic/assistant/MessageSend.h"
#include "logic/core/Settings.h"

#include <string>
#include <string_view>

namespace {

// The same for every upload; the server knows the parts by it.
constexpr std::string_view kBoundary = "4c95fd1c-f1a3-4195-b8c1-10e7d9ce2bd5";
constexpr std::string_view kCrLf = "\r\n";
constexpr std::string_view kFileName = "1212323.bin";
constexpr std::string_view kFileType = "Content-Type: application/octet-stream; charset=UTF-8";

// The head of the body: the delimiter, then each part as CR LF, its
// disposition line, a blank line and its raw value, parts separated by
// CR LF and the delimiter; it ends with the file part's blank line.
class MultipartHead {
public:
    MultipartHead() { m_text.append("--").append(kBoundary); }

    void add(std::string_view name, std::string_view value)
    {
        open(name);
        m_text.append(kCrLf).append(kCrLf).append(value);
    }

    // The file's bytes follow the returned head directly.
    std::string finishWithFile(std::string_view name)
    {
        open(name);
        m_text.append("; filename=\"").append(kFileName).append("\"");
        m_text.append(kCrLf).append(kFileType).append(kCrLf).append(kCrLf);
        return std::move(m_text);
    }

private:
    void open(std::string_view name)
    {
        if (m_parts++ > 0)
            m_text.append(kCrLf).append("--").append(kBoundary);
        m_text.append(kCrLf).append("content-disposition: form-data; name=\"").append(name).append("\"");
    }

    std::string m_text;
    int m_parts { 0 };
};

} // namespace

void AudiosendCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IAssistantCallback*>(callbackArg);
    const IAssistant::AudiosendRequestStruct none;
    const auto* given = static_cast<const IAssistant::AudiosendRequestStruct*>(requestArg);
    const IAssistant::AudiosendRequestStruct& request = given ? *given : none;

    MultipartHead head;
    head.add("imei", getDeviceUID());
    head.add("pass", getPass());
    head.add("app", "cios");
    head.add("client_mess_id", request.client_mess_id);
    head.add("remind_type", std::to_string(request.remind_type));
    head.add("ua_id", std::to_string(request.ua_id));
    head.add("token", getToken());
    const std::string contacts = assistant::contactsText(request.contacts);
    if (!contacts.empty())
        head.add("contacts", contacts);
    const std::string headText = head.finishWithFile("file_audio");

    // A missing buffer or a negative length sends an empty file part.
    const std::size_t fileLength = request.data && request.length > 0 ? static_cast<std::size_t>(request.length) : 0;
    std::string tail;
    tail.append(kCrLf).append("--").append(kBoundary).append("--");

    // One buffer of exactly the needed size, dropped once the transport has
    // its copy.
    std::string body;
    body.reserve(headText.size() + fileLength + tail.size());
    body.append(headText);
    body.append(static_cast<const char*>(request.data ? request.data : ""), fileLength);
    body.append(tail);

    const HttpHeaders headers {
        { "Content-Type", "multipart/form-data; boundary=" + std::string(kBoundary) },
        { "Content-Length", std::to_string(body.size()) },
    };
    const std::string url = getAddress() + kPath;
    logRequestUrl(url);
    httpRequest(url, POST, headers, body.data(), body.size(), nullptr);
}

void AudiosendCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    assistant::answerMessageSend(this, callback, &IAssistantCallback::audiosendCallback, body, length);
}
