#pragma once
// Fetches one assistant's introduction: a form POST of
// "account/assistant_introduce.json" with the device id and the assistant,
// no token. Calls assistantIntroduceCallback exactly once, then has the
// module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class AssistantIntroduceCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "account/assistant_introduce.json";

    AssistantIntroduceCommand() = default;
    ~AssistantIntroduceCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::AssistantIntroduceRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
