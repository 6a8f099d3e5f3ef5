#pragma once
// Uploads a recorded voice message to an assistant: a multipart POST of
// "message/audiosend.json" whose parts carry the device id, the pass code,
// the app, the client's message id, the remind type, the assistant, the
// token, the recipients when there are any, and the file. The body is never
// logged. Calls audiosendCallback exactly once with the stored message and
// itself as the key, then has the module manager delete it. Main thread
// only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class AudiosendCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "message/audiosend.json";

    AudiosendCommand() = default;
    ~AudiosendCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::AudiosendRequestStruct whose
    // `data` holds `length` bytes.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
