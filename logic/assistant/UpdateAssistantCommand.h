#pragma once
// Sends an assistant's new status: a form POST of
// "account/update_assistant.json" with the device id, the assistant and the
// status, no token. Calls updateAssistantCallback exactly once, then has the
// module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class UpdateAssistantCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "account/update_assistant.json";

    UpdateAssistantCommand() = default;
    ~UpdateAssistantCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::UpdateAssistantRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
    int ua_id { 0 };
    std::string status;
};
