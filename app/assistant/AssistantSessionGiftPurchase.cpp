// The conversation's gift purchases: paying for a priced gift, crediting the
// paid order with the gift service, taking a free gift, and sending a gift
// the user owns as a gift message.

#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/AssistantStores.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"

namespace {

bool networkUp()
{
    // Without registered hooks the network counts as up, so purchases and sends go ahead.
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    return !hooks || hooks->checkNetworkIsOKAndShowTipsAtTop();
}

} // namespace

// Searches the current choice first, then the panel's list, and the stored gifts last. The order
// matters because callers change the owned count on the result: a gift the panel holds should be
// that same object, so that the panel's count moves too. Gives null when no place knows the code.
std::shared_ptr<AssistantGiftItem> AssistantSessionViewController::giftWithCode(const std::string& code) const
{
    if (m_selectBuyGift && m_selectBuyGift->m_giftCode == code)
        return m_selectBuyGift;
    if (m_giftPanel)
        for (const auto& gift : m_giftPanel->dataArray)
            if (gift && gift->m_giftCode == code)
                return gift;
    for (const auto& gift : AssistantGetGiftData::getGiftList())
        if (gift->m_giftCode == code)
            return gift;
    return nullptr;
}

// A priced gift only starts the payment here; its count is raised in alixPayCallBack once the
// payment is reported. A free gift is counted and stored at once, then announced to the service
// under a new id, and giftBuyCallBack finishes the job.
void AssistantSessionViewController::buyGift(const std::shared_ptr<AssistantGiftItem>& gift, int count)
{
    if (!networkUp())
        return;
    if (count < 1 || !gift)
        return;
    m_selectBuyGift = gift;
    m_buyGiftCount = count;
    if (gift->m_price > 0) {
        Product product;
        product.subject = gift->m_giftName;
        product.body = AlixPayHandle::kBody;
        // The total for the whole order, not the unit price: 4 gifts at 2.5 give 10.
        product.price = static_cast<float>(gift->m_price) * static_cast<float>(count);
        product.giftCode = gift->m_giftCode;
        product.count = count;
        AlixPayHandle::shareAlixPayHandle()->alixPay(product);
        return;
    }
    gift->setM_number(gift->m_number + count);
    AssistantGetGiftData::UpdateGiftDataBase(*gift);
    // giftBuyCallBack accepts only an answer with this id, so it must be set before the request
    // goes out.
    m_buyUuid = Utility::generateUuidString();
    sendPurchase();
    // One waiting view is made and reused. giftBuyCallBack takes it down for a free gift, whether
    // the answer is a success or a failure.
    if (!m_waitingView)
        m_waitingView = LoadingView::initWithFrameTitle(view()->frame(), "");
    view()->addSubview(m_waitingView);
    view()->bringSubviewToFront(m_waitingView.get());
}

// Takes gift, count and id from the members, so all three must be set before the call. That also
// lets giftBuyCallBack repeat a request unchanged by just calling it again.
void AssistantSessionViewController::sendPurchase()
{
    if (!m_selectBuyGift)
        return;
    AssistantAdapter::sharedAssistantAdapter()->giftBuy(
        { m_selectBuyGift->m_giftCode, m_buyGiftCount, {}, m_buyUuid });
}

void AssistantSessionViewController::alixPayCallBack(const platform::Notification& notification)
{
    // With any other status nothing is counted and the buy sheet stays as it is.
    if (userInfoText(notification.userInfo, "ALIXPAY_STATUS") != "1")
        return;
    // The payment names its order; the order names its gift and count, which
    // need not be the latest choice.
    const std::string outTradeNo = userInfoText(notification.userInfo, "ALIXPAY_OUT_TRADE_NO");
    const auto order = outTradeNo.empty() ? std::nullopt : AssistantGiftOrders::find(outTradeNo);
    if (!order) {
        RAVO_LOG_ERROR("payment for an order not listed: %s", outTradeNo.c_str());
        return;
    }
    const auto gift = giftWithCode(order->giftCode);
    if (!gift || order->count < 1) {
        RAVO_LOG_ERROR("paid order %s names no gift here; credited at the next sign-in", outTradeNo.c_str());
        return;
    }
    // The paid order replaces the latest choice, since sendPurchase reads these members. If the
    // user pays for 3 of one gift and then picks another, the 3 still go to the first.
    m_selectBuyGift = gift;
    m_buyGiftCount = order->count;
    gift->setM_number(gift->m_number + order->count);
    AssistantGetGiftData::UpdateGiftDataBase(*gift);
    // The order number doubles as the purchase id, so each repeat for this order carries the same
    // one.
    m_buyUuid = outTradeNo;
    sendPurchase();
    if (m_giftPanel)
        m_giftPanel->hiddenBuyGiftView();
    // Each paid order starts with its full number of repeats.
    requestCount = 0;
}

void AssistantSessionViewController::giftBuyCallBack(const platform::Notification& notification)
{
    const auto answer = userInfoObject<AssistantResponseObject>(notification.userInfo, "dataDetail");
    // Only the answer to this screen's purchase under way.
    if (m_buyUuid.empty() || !answer || answer->buy_uuid != m_buyUuid || !m_selectBuyGift)
        return;
    const bool free = m_selectBuyGift->m_price <= 0;
    if (userInfoText(notification.userInfo, "iErrorCode") == "0") {
        // Clearing the id ends the purchase: a second answer with the same id fails the check
        // above and cannot send the gift twice.
        m_buyUuid.clear();
        if (free) {
            if (m_waitingView)
                m_waitingView->removeFromSuperview();
            // A free gift is sent as soon as it is granted. Taking one when none is owned moves
            // the count from 0 to 1 in buyGift and back to 0 in sendGift.
            sendGift(m_selectBuyGift);
        }
        return;
    }
    if (free) {
        m_buyUuid.clear();
        if (m_waitingView)
            m_waitingView->removeFromSuperview();
    } else if (requestCount < kMostCreditRepeats) {
        sendPurchase(); // the same id: the service counts it once
    } else {
        RAVO_LOG_ERROR("gift order %s not credited after %d tries; kept for the next sign-in", m_buyUuid.c_str(),
                       kMostCreditRepeats + 1);
        m_buyUuid.clear();
    }
    // Counts the failed answers since the last paid order. If the limit were 2, the failures would
    // see 0, 1 and 2: two repeats, then giving up after three tries in all.
    ++requestCount;
}

void AssistantSessionViewController::sendGift(const std::shared_ptr<AssistantGiftItem>& gift)
{
    if (!networkUp() || !gift || !m_assistant)
        return;
    AppDelegateHooks* hooks = AppDelegateHooks::shared();
    // Asks for a connection but does not wait for it; the message is stored and handed to
    // sendRecord either way.
    if (hooks && !hooks->messageServiceIsConnected())
        hooks->connectToHost();
    auto item = AssistantSessionItem::initGiftItem(*gift, *m_assistant);
    SessionDataHandle::insertWithID(*item);
    // The rows shown are the stored copies, read back by the client id the new item was given, so
    // the insert has to come first.
    for (const auto& copy : SessionDataHandle::getRecordsByClient_mess_id(item->client_mess_id())) {
        ++showSessionCount;
        addSessionItemWithSessionItem(copy);
    }
    // If the conversation has no rows even after the read-back, the item in memory is shown
    // instead, so the user still sees what was sent.
    if (m_rows.empty())
        addSessionItemWithSessionItem(item);
    // Each send uses up one gift, and the new count is stored right away.
    gift->setM_number(gift->m_number - 1);
    AssistantGetGiftData::UpdateGiftDataBase(*gift);
    AssistantGetSessionData::shareAssistantGetSessionData()->sendRecord(item);
    tableViewReload();
    scrollToBottom();
    hiddenSendGiftView();
}

void AssistantSessionViewController::giftUseCallBack(const platform::Notification& notification)
{
    const auto answer = userInfoObject<AssistantResponseObject>(notification.userInfo, "dataDetail");
    // Without a gift id there is no message to mark, so the answer is dropped.
    if (!answer || !answer->gift_uuid || answer->gift_uuid->empty())
        return;
    // A refusal by the service and a use that failed on the way alike.
    if (userInfoText(notification.userInfo, "iErrorCode") == "0" && answer->m_iCode == 0)
        return;
    showFailed(*answer->gift_uuid);
}
