#pragma once
// Asks the server to relay to the phone: a form POST of
// "message/telsend.json?" with an empty body and the token in the query.
// Calls telsendCallback exactly once with the message record of the answer,
// then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class MessageTelsendCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "message/telsend.json?";

    MessageTelsendCommand() = default;
    ~MessageTelsendCommand() override = default;

    // `request` is null: the relay takes none.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
