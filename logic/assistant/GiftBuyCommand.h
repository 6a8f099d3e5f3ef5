#pragma once
// Records a paid purchase of gifts: a form POST of "gift/buy.json" with the
// device id, the gift, the count and the caller's purchase id as "buy_uuid",
// no token. The id is never made here: a purchase repeated after a failure
// must carry the same one, so the server counts it once. The answer lies
// under "gift". Calls giftBuyCallback exactly once, then has the module
// manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class GiftBuyCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "gift/buy.json";

    GiftBuyCommand() = default;
    ~GiftBuyCommand() override = default;

    // REQUIRES: `request` points to an IAssistant::GiftRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
