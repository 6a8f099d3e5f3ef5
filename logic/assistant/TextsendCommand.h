#pragma once
// Sends a text message to an assistant: a form POST of
// "message/textsend.json" with the device id, the text, the client's message
// id, the remind type, the assistant, the token and, when there are any, the
// recipients. Calls textsendCallback exactly once with the stored message and
// itself as the key, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class TextsendCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "message/textsend.json";

    TextsendCommand() = default;
    ~TextsendCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::TextsendRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
