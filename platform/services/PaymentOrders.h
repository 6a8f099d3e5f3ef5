#pragma once
// The payment orders handed to the payment application and whether each has
// been credited, so that a payment result is honoured once, and only for an
// order this device made. Kept in a private property list in the library
// folder (it must survive the application being stopped while the payment
// application runs); beyond kCapacity the oldest credited orders go, pending
// ones never (they may still be paid). While the file cannot be read nothing
// is written (adding and crediting fail, no order is known); a damaged file
// is kept aside (see Files::setAside). Main thread.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class PaymentOrderState { Unknown, Pending, Credited, Unreadable };

class PaymentOrders {
public:
    static constexpr std::size_t kCapacity = 32;

    // "<library>/Payments/orders.plist" of the current device root.
    static PaymentOrders& shared();
    // Orders kept in a file of their own.
    explicit PaymentOrders(std::string path);

    PaymentOrders(const PaymentOrders&) = delete;
    PaymentOrders& operator=(const PaymentOrders&) = delete;

    // False for an empty or already known order, or when it cannot be stored.
    bool addPending(std::string_view outTradeNo);
    PaymentOrderState state(std::string_view outTradeNo);
    // Pending -> credited. False, and nothing changes, for any other state or
    // when the change cannot be stored (crediting it later stays possible).
    bool credit(std::string_view outTradeNo);
    // Oldest first.
    std::vector<std::string> pendingOrders();

    std::string path() const;

private:
    PaymentOrders() = default;

    std::optional<std::string> m_path; // none: follows the device root
};

}  // namespace platform
