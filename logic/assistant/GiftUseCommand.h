#pragma once
// Gives one held gift to an assistant: a GET of "gift/use.json?" with the
// device id, the gift, the assistant and the gift message's id in the query,
// no token and no body. The answer lies under "gift" and echoes the id.
// Calls giftUseCallback exactly once, then has the module manager delete it.
// Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class GiftUseCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "gift/use.json?";

    GiftUseCommand() = default;
    ~GiftUseCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::GiftRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
