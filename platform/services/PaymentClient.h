#pragma once
// The payment client: hands a signed order to the payment application and
// reads the result that application returns through our URL scheme. A
// result is honoured only when the payment service's signature over it
// verifies, the signed text states success, it names an order this device
// handed over, and that order has not been credited yet. The payment application's side (installed or not,
// the requests it received) is for tests. Main thread only.

#include "platform/device/PerDeviceRoot.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

struct PaymentRequest {
    std::string orderString;
    std::string urlScheme;
    std::string url;        // what opened the payment application
    std::string outTradeNo; // the order it pays
    double time { 0 };
};

struct PaymentResult {
    int statusCode { 0 };      // 9000: paid
    std::string statusMessage;
    std::string resultText;    // the part of the result the signature covers
    std::string signText;      // Base64 RSA-SHA1 signature; "" when unsigned
};

enum class PaymentVerdict {
    Accepted,        // the order is now credited
    NotPaid,         // status other than 9000, or the signed text does not say success="true"
    NoPublicKey,     // no usable payment-service key in the settings
    BadSignature,    // unsigned, or the signature does not verify
    UnknownOrder,    // names no order this device handed over
    AlreadyCredited, // a replay
    NotStored,       // the orders could not be read or the credit written; the order stays pending
};

class PaymentClient {
public:
    static constexpr int kStatusPaid = 9000;
    // Where the payment service's public key (Base64 SubjectPublicKeyInfo,
    // spaces for line breaks allowed, or PEM) is read from.
    static constexpr const char* kPublicKeyDefaultsKey = "kPaymentPublicKey";
    static constexpr const char* kPublicKeyEnvironmentVariable = "CORVELA_PAYMENT_PUBLIC_KEY";

    static PaymentClient& shared();

    PaymentClient(const PaymentClient&) = delete;
    PaymentClient& operator=(const PaymentClient&) = delete;

    // Opens the payment application with the order and the scheme to return
    // through, and keeps the order's out_trade_no as pending. False, with
    // nothing opened or kept, when the application is not installed, the
    // order names no single out_trade_no, or it cannot be kept.
    bool pay(std::string_view orderString, std::string_view urlScheme);

    // The result carried by a return URL ("<scheme>://safepay/?<escaped
    // JSON>"); none for any other URL or a malformed one.
    static std::optional<PaymentResult> parseURL(std::string_view url);
    // Checks a result and, when it is accepted, credits its order.
    PaymentVerdict acceptResult(const PaymentResult& result);

    // The value of one `key="value"` pair of an order or result text; none
    // when absent or given twice.
    static std::optional<std::string> orderField(std::string_view text, std::string_view key);
    static std::string publicKeySetting();

    // The payment application's side, for tests.
    void setClientInstalled(bool installed);
    bool isClientInstalled();
    std::vector<PaymentRequest> requests();
    // The URL the payment application returns with; the signature pairs are
    // appended to the result text when `signText` is not empty.
    static std::string resultURL(std::string_view urlScheme, int statusCode, std::string_view statusMessage,
                                 std::string_view resultText, std::string_view signText);

private:
    PaymentClient() = default;
    struct State;

    PerDeviceRoot<State> m_states;
};

}  // namespace platform
