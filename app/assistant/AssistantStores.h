#pragma once
// Paying for gifts: the payment order of a gift purchase, signed by the
// merchant's server and handed to the payment client, and the stored list of
// paid orders whose credit the gift service has not answered yet. Main
// thread only.

#include "logic/assistant/SignOrderCommand.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/Value.h"
#include "platform/ui/AlertView.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

// One payment: made for it and dropped once it has been handed over.
class Product : public platform::Object {
public:
    float price { 0 }; // unit price × count, in yuan
    std::string subject;
    std::string body;
    std::string orderId; // not set by the gift purchase
    // What the merchant's server prices the order from.
    std::string giftCode;
    int count { 0 };
};

class AlixPayHandle : public ui::AlertViewDelegate, public ISignOrderCallback {
public:
    static constexpr const char* kURLScheme = "tavrinEnterprisecorvelassistant";
    static constexpr const char* kBody = "Corvela礼物";
    static constexpr int kNotInstalledTag = 123;
    static constexpr const char* kMissingSellerMessage = "缺少partner或者seller。";
    static constexpr const char* kNotInstalledMessage = "您还没有安装支付宝的客户端，请先装。";
    // The payment settings: a user default of that name, else the
    // environment variable; none has a built-in value.
    static constexpr const char* kPartnerKey = "kPaymentPartner";
    static constexpr const char* kPartnerVariable = "CORVELA_PAYMENT_PARTNER";
    static constexpr const char* kSellerKey = "kPaymentSeller";
    static constexpr const char* kSellerVariable = "CORVELA_PAYMENT_SELLER";
    static constexpr const char* kNotifyURLKey = "kPaymentNotifyURL";
    static constexpr const char* kNotifyURLVariable = "CORVELA_PAYMENT_NOTIFY_URL";
    static constexpr const char* kStorePageKey = "kPaymentStorePage";
    static constexpr const char* kStorePageVariable = "CORVELA_PAYMENT_STORE_PAGE";

    static std::shared_ptr<AlixPayHandle> shareAlixPayHandle();
    static void attemptDealloc();

    // REQUIRES: use shareAlixPayHandle; public only for std::make_shared.
    AlixPayHandle() = default;
    ~AlixPayHandle() override;
    AlixPayHandle(const AlixPayHandle&) = delete;
    AlixPayHandle& operator=(const AlixPayHandle&) = delete;

    // Checks the settings, builds the order and has it signed; the payment
    // client gets it when the signature comes back.
    void alixPay(const Product& product);

    // The order text; values go in as they are.
    static std::string orderSpec(const std::string& partner, const std::string& seller, const std::string& outTradeNo,
                                 const Product& product, const std::string& notifyURL);
    static std::string signedOrderString(const std::string& orderSpec, const std::string& signature);
    // "%.2f" of the amount.
    static std::string totalFee(float price);

    void signOrderCallback(const int& code, const std::string& msg, const std::string& sign,
                           const ICommand* command) override;
    // Dismissing the not-installed alert opens the payment client's store page.
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int index) override;

    // Orders waiting for their signature.
    std::size_t signingUnderWay() const { return m_signing.size(); }

private:
    struct Order {
        std::string spec;
        std::string outTradeNo;
        std::string giftCode;
        int count { 0 };
    };
    void startPayment(const Order& order, const std::string& signature);

    std::map<const ICommand*, Order> m_signing; // command (a key only) -> its order
};

// The paid gift orders of the signed-in user whose credit the gift service
// has not answered: out_trade_no, gift code and count, in a private file of
// the user's own. An order is listed before the payment client gets it and
// leaves the list when the service answers its credit (the credit carries the
// out_trade_no as its purchase id, so a repeat counts once). At sign-in every
// listed order the payment client has taken as paid is credited again.
// While the file cannot be read no order is listed and nothing is written (a
// purchase is refused); a damaged file is kept aside and a new list begun.
class AssistantGiftOrders {
public:
    struct Order {
        std::string outTradeNo;
        std::string giftCode;
        int count { 0 };
    };

    // "<documents>/giftorders/<user id>.plist"; empty without a user.
    static std::string path();
    static std::vector<Order> orders();
    static std::optional<Order> find(const std::string& outTradeNo);
    // False when it cannot be stored, or the order is listed already; a
    // purchase is not started then.
    static bool add(const Order& order);
    static bool remove(const std::string& outTradeNo);

    // The object that hears the credit answers; made on the first call.
    static AssistantGiftOrders& shared();
    // Tests only.
    static void resetForTesting();

    // Sends the credit of every listed order the payment client has taken as
    // paid, and drops the orders it no longer knows.
    void creditAtSignIn();
    // Credits sent at sign-in whose answer has not come.
    const std::set<std::string>& signInCredits() const { return m_signInCredits; }

    AssistantGiftOrders();
    ~AssistantGiftOrders();
    AssistantGiftOrders(const AssistantGiftOrders&) = delete;
    AssistantGiftOrders& operator=(const AssistantGiftOrders&) = delete;

private:
    void creditAnswered(const platform::Notification& notification);

    std::set<std::string> m_signInCredits;
};
