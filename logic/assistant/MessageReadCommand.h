#pragma once
// Reads the records after an id: a GET of "message/read.json?" with the
// request's since id, count and read deal, each only when set; it carries
// neither the token nor the device id. Calls messageReadCallback exactly once
// with the records in answer order, then has the module manager delete it.
// Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class MessageReadCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "message/read.json?";

    MessageReadCommand() = default;
    ~MessageReadCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::MessageReadRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
