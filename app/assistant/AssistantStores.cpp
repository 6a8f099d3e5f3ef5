/*
 * Carries a gift purchase from the settings check to its credit. alixPay builds the order text and
 * sends it for signing, signOrderCallback matches the answer to its order by command, and
 * startPayment writes the order to the user's file before the payment client gets it. From then on
 * the stored list carries the order: creditAtSignIn asks the payment client for the state of each
 * listed order and sends the credit of the paid ones, and creditAnswered removes an order once the
 * gift service has replied. Those answers are heard only while an AssistantGiftOrders object
 * exists, so shared() has to be called before they can arrive.
 */
#include "app/assistant/AssistantStores.h"

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "logic/command/AbstractLogic.h"
#include "logic/command/ManagerModule.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "platform/services/PaymentClient.h"
#include "platform/services/PaymentOrders.h"
#include "platform/services/ServiceSetting.h"
#include "platform/storage/PropertyList.h"
#include "platform/ui/Application.h"

#include <algorithm>
#include <cstdio>

namespace {

// attemptDealloc drops just this reference; a caller that kept its shared_ptr keeps the old handle
// alive, while the next shareAlixPayHandle makes a new one.
std::shared_ptr<AlixPayHandle> gAlixPay;
std::unique_ptr<AssistantGiftOrders> gGiftOrders;

// The keys of a stored entry. orderOf reads what add writes under them, so renaming one would cut
// off the orders already on disk.
constexpr const char* kOrderKey = "out_trade_no";
constexpr const char* kGiftKey = "gift";
constexpr const char* kCountKey = "num";

std::string paymentText(const char* key)
{
    return platform::Bundle::localizedString(key);
}

void showAlert(const std::string& message, ui::AlertViewDelegate* delegate = nullptr, int tag = 0)
{
    auto alert = ui::AlertView::initWithTitle(paymentText("CVNote"), message, delegate, paymentText("CVOK"));
    alert->setTag(tag);
    alert->show();
}

void showNetworkToast()
{
    Utility::showToast({ paymentText("CVNET_ERROR_MESSAGE"), Utility::Toast::Edge::Top, 70, 1.5 });
}

// The stored list as it stands, entries not understood included, so that a
// rewrite keeps them. None without a user, or while the file cannot be read:
// then nothing may be written over it.
std::optional<platform::Array> loadOrders(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    return platform::PropertyList::readStoredArray(path, "gift orders");
}

// Gives nothing for an entry without an order number, since there would be nothing to ask the
// payment client about. A missing gift code becomes an empty string and a missing count 0, so the
// order itself still shows up.
std::optional<AssistantGiftOrders::Order> orderOf(const platform::Value& entry)
{
    if (!entry[kOrderKey].isString() || entry[kOrderKey].string().empty())
        return std::nullopt;
    return AssistantGiftOrders::Order { entry[kOrderKey].string(),
                                        entry[kGiftKey].isString() ? entry[kGiftKey].string() : "",
                                        static_cast<int>(entry[kCountKey].isInteger() ? entry[kCountKey].integerValue()
                                                                                      : 0) };
}

bool writeOrders(const std::string& path, const platform::Array& orders)
{
    // Mode 0600 lets the file's owner alone read and write it.
    return platform::PropertyList::writeFile(path, orders, 0600, platform::Files::Parent::MakePrivate);
}

} // namespace

// The payment order.

std::shared_ptr<AlixPayHandle> AlixPayHandle::shareAlixPayHandle()
{
    if (!gAlixPay)
        gAlixPay = std::make_shared<AlixPayHandle>();
    return gAlixPay;
}

void AlixPayHandle::attemptDealloc()
{
    gAlixPay.reset();
}

// Each waiting command was given this object as its callback, so it is deleted along with it. The
// cast is needed because the map is keyed by the const pointer that signOrderCallback receives.
AlixPayHandle::~AlixPayHandle()
{
    // A signature that comes after the handle went has no one to go to.
    for (const auto& [command, order] : m_signing)
        ManagerModule::sharedManagerModule()->deleteCommand(const_cast<ICommand*>(command));
}

std::string AlixPayHandle::totalFee(float price)
{
    // The largest float has 39 digits before the point, so 64 bytes are enough. A price of 12.5
    // gives "12.50".
    char text[64];
    std::snprintf(text, sizeof text, "%.2f", static_cast<double>(price));
    return text;
}

std::string AlixPayHandle::orderSpec(const std::string& partner, const std::string& seller,
                                     const std::string& outTradeNo, const Product& product,
                                     const std::string& notifyURL)
{
    // This exact text is what gets signed, and signedOrderString later passes it on unchanged. A
    // field added after signing would not be covered by the signature.
    return "partner=\"" + partner + "\"&seller=\"" + seller + "\"&out_trade_no=\"" + outTradeNo + "\"&subject=\""
        + product.subject + "\"&body=\"" + product.body + "\"&total_fee=\"" + totalFee(product.price)
        + "\"&notify_url=\"" + notifyURL + "\"";
}

std::string AlixPayHandle::signedOrderString(const std::string& orderSpec, const std::string& signature)
{
    return orderSpec + "&sign=\"" + signature + "\"&sign_type=\"RSA\"";
}

void AlixPayHandle::alixPay(const Product& product)
{
    const std::string partner = platform::serviceSetting(kPartnerKey, kPartnerVariable);
    const std::string seller = platform::serviceSetting(kSellerKey, kSellerVariable);
    // Partner and seller are the two settings that stop a purchase; the notify address goes into
    // the order text as the setting gives it.
    if (partner.empty() || seller.empty()) {
        showAlert(kMissingSellerMessage);
        return;
    }
    Order order;
    // A fresh id for each call. The same id names the purchase in the order text, in the stored
    // list and in the credit.
    order.outTradeNo = Utility::generateUuidString();
    order.spec = orderSpec(partner, seller, order.outTradeNo, product,
                           platform::serviceSetting(kNotifyURLKey, kNotifyURLVariable));
    order.giftCode = product.giftCode;
    order.count = product.count;
    NSLOGEX("orderSpec = %s", order.spec.c_str());

    const ISignOrderCallback::SignOrderRequestStruct request { order.giftCode, order.count, order.spec };
    ISignOrderCallback* callback = this;
    // The returned pointer is the key by which the answer finds its order. Without a command
    // nothing is left waiting.
    if (ICommand* command = AbstractLogic<SignOrderCommand>::executeLogic(callback, &request, nullptr))
        m_signing[command] = std::move(order);
}

void AlixPayHandle::signOrderCallback(const int& code, const std::string& msg, const std::string& sign,
                                      const ICommand* command)
{
    const auto found = m_signing.find(command);
    if (found == m_signing.end())
        return;
    // Taken out of the map before anything else happens, so a second answer for the same command
    // finds no entry and cannot start a second payment.
    const Order order = std::move(found->second);
    m_signing.erase(found);
    if (code != 0 || sign.empty()) {
        RAVO_LOG_ERROR("order %s not signed (%d %s); no payment", order.outTradeNo.c_str(), code, msg.c_str());
        showNetworkToast();
        return;
    }
    startPayment(order, sign);
}

void AlixPayHandle::startPayment(const Order& order, const std::string& signature)
{
    platform::PaymentClient& client = platform::PaymentClient::shared();
    // Checked before add, so that a device without the client leaves no entry behind in the list.
    if (!client.isClientInstalled()) {
        showAlert(kNotInstalledMessage, this, kNotInstalledTag);
        return;
    }
    // Listed first: a payment whose credit cannot be kept is not started.
    if (!AssistantGiftOrders::add({ order.outTradeNo, order.giftCode, order.count })) {
        RAVO_LOG_ERROR("order %s not kept; no payment", order.outTradeNo.c_str());
        showNetworkToast();
        return;
    }
    // The client did not take the order, so no payment can follow and the entry just added is
    // withdrawn.
    if (!client.pay(signedOrderString(order.spec, signature), kURLScheme)) {
        RAVO_LOG_ERROR("order %s not taken by the payment client", order.outTradeNo.c_str());
        AssistantGiftOrders::remove(order.outTradeNo);
    }
}

void AlixPayHandle::alertViewClickedButtonAtIndex(ui::AlertView& alert, int)
{
    if (alert.tag() != kNotInstalledTag)
        return;
    const std::string page = platform::serviceSetting(kStorePageKey, kStorePageVariable);
    if (!page.empty())
        ui::Application::shared().openURL(page);
}

// The paid orders.

std::string AssistantGiftOrders::path()
{
    // Worked out anew on each call, so after a change of user the list methods work on the new
    // user's file.
    const std::string user = Utility::getUserID();
    if (user.empty())
        return {};
    return Utility::getDocumentsDirectory() + "/giftorders/" + user + ".plist";
}

std::vector<AssistantGiftOrders::Order> AssistantGiftOrders::orders()
{
    // Entries that orderOf cannot read are left out here but stay in the file, because add and
    // remove rewrite the stored array and not this vector.
    std::vector<Order> orders;
    for (const platform::Value& entry : loadOrders(path()).value_or(platform::Array()))
        if (auto order = orderOf(entry))
            orders.push_back(std::move(*order));
    return orders;
}

std::optional<AssistantGiftOrders::Order> AssistantGiftOrders::find(const std::string& outTradeNo)
{
    for (Order& order : orders())
        if (order.outTradeNo == outTradeNo)
            return std::move(order);
    return std::nullopt;
}

bool AssistantGiftOrders::add(const Order& order)
{
    const std::string file = path();
    std::optional<platform::Array> list = loadOrders(file);
    // An order without a number is refused as well: orderOf would skip it, so it could never be
    // credited.
    if (!list || order.outTradeNo.empty()
        || std::any_of(list->begin(), list->end(),
                       [&](const platform::Value& entry) { return entry[kOrderKey].string() == order.outTradeNo; }))
        return false;
    list->push_back(platform::Dictionary { { kOrderKey, order.outTradeNo },
                                           { kGiftKey, order.giftCode },
                                           { kCountKey, std::int64_t { order.count } } });
    return writeOrders(file, *list);
}

bool AssistantGiftOrders::remove(const std::string& outTradeNo)
{
    const std::string file = path();
    std::optional<platform::Array> list = loadOrders(file);
    // An empty number would match stored entries whose own number is empty, and those are to stay
    // in the file.
    if (!list || outTradeNo.empty())
        return false;
    const auto end = std::remove_if(list->begin(), list->end(), [&](const platform::Value& entry) {
        return entry[kOrderKey].string() == outTradeNo;
    });
    if (end == list->end())
        return false;
    list->erase(end, list->end());
    return writeOrders(file, *list);
}

AssistantGiftOrders& AssistantGiftOrders::shared()
{
    if (!gGiftOrders)
        gGiftOrders = std::make_unique<AssistantGiftOrders>();
    return *gGiftOrders;
}

void AssistantGiftOrders::resetForTesting()
{
    gGiftOrders.reset();
}

AssistantGiftOrders::AssistantGiftOrders()
{
    // The callback holds a bare this, which is why the destructor has to unsubscribe.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, AssistantAdapter::kGiftBuyNotification,
        [this](const platform::Notification& notification) { creditAnswered(notification); });
}

AssistantGiftOrders::~AssistantGiftOrders()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

void AssistantGiftOrders::creditAtSignIn()
{
    // Marks left from an earlier sign-in are dropped; their orders are still in the file and are
    // looked at again below.
    m_signInCredits.clear();
    // The loop runs over a copy read from the file, so remove can rewrite the file meanwhile.
    for (const Order& order : orders()) {
        switch (platform::PaymentOrders::shared().state(order.outTradeNo)) {
        case platform::PaymentOrderState::Unknown:
            RAVO_LOG_ERROR("gift order %s unknown to the payment client; dropped", order.outTradeNo.c_str());
            remove(order.outTradeNo);
            break;
        case platform::PaymentOrderState::Credited: {
            // Marked before giftBuy is called, so that the answer finds the mark however soon it
            // comes.
            m_signInCredits.insert(order.outTradeNo);
            AssistantAdapter::sharedAssistantAdapter()->giftBuy({ order.giftCode, order.count, {}, order.outTradeNo });
            break;
        }
        case platform::PaymentOrderState::Pending:
        case platform::PaymentOrderState::Unreadable:
            break; // not paid yet, or not known yet: kept
        }
    }
}

void AssistantGiftOrders::creditAnswered(const platform::Notification& notification)
{
    // An answer without a purchase id, or for an order no longer listed, is ignored. A repeated
    // answer therefore does nothing.
    const auto answer = userInfoObject<AssistantResponseObject>(notification.userInfo, "dataDetail");
    if (!answer || !answer->buy_uuid || !find(*answer->buy_uuid))
        return;
    const std::string& id = *answer->buy_uuid;
    // erase returns 1 or 0, so this line both asks for the mark and clears it.
    const bool atSignIn = m_signInCredits.erase(id) > 0;
    // With an iErrorCode other than "0" the order stays in the file, and creditAtSignIn takes it
    // up again.
    if (userInfoString(notification.userInfo, "iErrorCode") != "0") {
        if (atSignIn)
            RAVO_LOG_ERROR("gift order %s not credited; kept for the next sign-in", id.c_str());
        return;
    }
    // A refusal is an answer too: it is logged and the order leaves the list below, otherwise the
    // same credit would be sent and refused at each sign-in.
    if (answer->m_iCode != 0)
        RAVO_LOG_ERROR("gift order %s refused by the gift service: %d %s", id.c_str(), answer->m_iCode,
                       answer->m_strMsg.c_str());
    if (!remove(id))
        RAVO_LOG_ERROR("gift order %s answered but not removed", id.c_str());
    // Asks for the gift data again after a credit that was sent at sign-in and accepted; other
    // credits end with the removal.
    if (atSignIn && answer->m_iCode == 0)
        AssistantGetGiftData::shareAssistantGetGiftData()->requestGiftDataAgain();
}
