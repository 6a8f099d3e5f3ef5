#pragma once
// Fetches the gift catalogue with the user's holdings: a GET of
// "gift/restore.json?" with the device id, no token. The answer lists the
// gifts under "gifts" → "gift", each with its frames under "gif_images" →
// "gif_image". Calls giftRestoreCallback exactly once with the gifts in
// answer order, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IAssistantCallback;

class GiftRestoreCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "gift/restore.json?";

    GiftRestoreCommand() = default;
    ~GiftRestoreCommand() override = default;

    // `request` is not read.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IAssistantCallback* callback { nullptr }; // not owned
};
