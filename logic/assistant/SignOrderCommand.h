#pragma once
// Has the merchant's server sign a payment order: a form POST of
// "pay/sign_order.json" with the device id, the token, the gift, the count
// and the order text. The server prices the order itself from the gift and
// the count and signs it only when the text says the same; the signature
// (already escaped for the signed order string) lies at "zumet" → "result" →
// "sign". Calls signOrderCallback exactly once, then has the module manager
// delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

#include <string>

class ISignOrderCallback {
public:
    struct SignOrderRequestStruct {
        std::string gift; // the gift's code
        int num { 0 };
        std::string order_spec;
    };

    // `sign` is empty when the answer carries none (a refusal or a failure).
    virtual void signOrderCallback(const int& code, const std::string& msg, const std::string& sign,
                                   const ICommand* command) = 0;

    virtual ~ISignOrderCallback() = default;
};

class SignOrderCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "pay/sign_order.json";

    SignOrderCommand() = default;
    ~SignOrderCommand() override = default;

    // REQUIRES: `callback` is an ISignOrderCallback, `request` points to an
    // ISignOrderCallback::SignOrderRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    ISignOrderCallback* callback { nullptr }; // not owned
};
