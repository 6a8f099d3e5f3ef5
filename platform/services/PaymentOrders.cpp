/*
 * Keeps the list of payment orders in a property list and moves each order from pending to
 * credited. No copy is held in memory: every operation loads the file, and addPending and credit
 * write the whole list back after their change. An order is therefore known or credited only once
 * the write has succeeded. Entries stay in the order they were added, which trimming and
 * pendingOrders rely on.
 */
#include "platform/services/PaymentOrders.h"

#include "platform/core/Clock.h"
#include "platform/core/DevicePath.h"
#include "platform/core/Files.h"
#include "platform/storage/PropertyList.h"

#include <algorithm>
#include <optional>
#include <filesystem>

namespace platform {

namespace {

constexpr const char* kOrderKey = "out_trade_no";
constexpr const char* kCreditedKey = "credited";
constexpr const char* kDateKey = "date";

// None while the file cannot be read: then nothing may be written over it.
std::optional<Array> load(const std::string& path)
{
    return PropertyList::readStoredArray(path, "payment orders");
}

bool store(const std::string& path, const Array& orders)
{
    // Mode 0600 lets only the owner read and write the file.
    return PropertyList::writeFile(path, orders, 0600, Files::Parent::MakePrivate);
}

Array::iterator find(Array& orders, std::string_view outTradeNo)
{
    return std::find_if(orders.begin(), orders.end(),
                        [outTradeNo](const Value& entry) { return entry[kOrderKey].string() == outTradeNo; });
}

}  // namespace

PaymentOrders& PaymentOrders::shared()
{
    static PaymentOrders orders;
    return orders;
}

PaymentOrders::PaymentOrders(std::string path) : m_path(std::move(path)) {}

std::string PaymentOrders::path() const
{
    // Worked out on each call, so shared() moves to another file when the device folder changes.
    return m_path ? *m_path : deviceFolderPath(DeviceFolder::Payments) + "/orders.plist";
}

bool PaymentOrders::addPending(std::string_view outTradeNo)
{
    // Taken once, so that the list is written back to the same file it was loaded from.
    const std::string file = path();
    std::optional<Array> loaded = load(file);
    if (!loaded)
        return false;
    Array& orders = *loaded;
    if (outTradeNo.empty() || find(orders, outTradeNo) != orders.end())
        return false;
    // The new entry goes last and is uncredited, so the trimming below cannot remove it. With 33
    // entries the oldest credited one goes and the loop stops at 32; if all are pending, the list
    // stays above kCapacity. A dropped order becomes Unknown to state().
    orders.push_back(Dictionary { { kOrderKey, outTradeNo }, { kCreditedKey, false }, { kDateKey, Date::now() } });
    // Only credited orders make room: a pending one may still be paid.
    for (auto entry = orders.begin(); orders.size() > kCapacity && entry != orders.end();)
        entry = (*entry)[kCreditedKey].boolValue() ? orders.erase(entry) : entry + 1;
    return store(file, orders);
}

PaymentOrderState PaymentOrders::state(std::string_view outTradeNo)
{
    // Unreadable is kept apart from Unknown, so acceptResult can report a storage problem instead
    // of denying the order.
    std::optional<Array> loaded = load(path());
    if (!loaded)
        return PaymentOrderState::Unreadable;
    const auto entry = find(*loaded, outTradeNo);
    if (outTradeNo.empty() || entry == loaded->end())
        return PaymentOrderState::Unknown;
    return (*entry)[kCreditedKey].boolValue() ? PaymentOrderState::Credited : PaymentOrderState::Pending;
}

bool PaymentOrders::credit(std::string_view outTradeNo)
{
    const std::string file = path();
    std::optional<Array> loaded = load(file);
    if (!loaded)
        return false;
    Array& orders = *loaded;
    const auto entry = find(orders, outTradeNo);
    // Refusing an order already credited is what makes credit succeed at most once for an entry.
    if (outTradeNo.empty() || entry == orders.end() || (*entry)[kCreditedKey].boolValue())
        return false;
    (*entry->mutableDictionary())[kCreditedKey] = true;
    return store(file, orders);
}

std::vector<std::string> PaymentOrders::pendingOrders()
{
    std::vector<std::string> pending;
    // An unreadable file looks the same as no pending orders here; state() tells them apart.
    for (const Value& entry : load(path()).value_or(Array()))
        if (!entry[kCreditedKey].boolValue())
            pending.push_back(entry[kOrderKey].string());
    return pending;
}

}  // namespace platform
