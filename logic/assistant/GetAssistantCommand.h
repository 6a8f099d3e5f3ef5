#pragma once
// Fetches the assistants with their whole profiles: a form POST of
// "account/get_assistant.json" with the device id alone, no token. The
// answer lists them under "assistants" → "assistant". Calls
// getAssistantCallback exactly once with the records in answer order, then
// has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class GetAssistantCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "account/get_assistant.json";

    GetAssistantCommand() = default;
    ~GetAssistantCommand() override = default;

    // `request` is not read.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
