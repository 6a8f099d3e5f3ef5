/*
 * Passes requests to the assistant service with itself as the callback, and turns the answers into
 * notifications. A notification carries a code, a message and a payload, under "dataDetail" for a
 * single answer or "dataList" for a list. For sends and gift orders the service returns a command,
 * and the id of the request is filed under it until the answer comes with the same command, so
 * that a failure can still be tied to its message or gift. When the service is missing, requests
 * are dropped without an answer, except updateAssistant, which posts a refusal.
 */
#include "app/assistant/AssistantAdapter.h"

#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantMessageResponseEntity.h"
#include "app/assistant/AssistantPhizItem.h"
#include "app/shell/UserInfo.h"
#include "logic/command/ManagerModule.h"

#include "platform/core/RunLoop.h"
#include "platform/text/Utf8.h"

#include <cstdlib>
#include <utility>

namespace {

// The shared adapter, made on first use and kept until resetForTesting deletes it. Access is not
// locked, so the first call must not be made by two threads at once.
AssistantAdapter* s_pAssistantAdapter = nullptr;

// The code of a request that could not be sent.
constexpr int kNotSent = -4;

void postAnswer(const char* name, int code, const std::string& msg, const char* payloadKey, platform::Value payload)
{
    // The error dictionary comes first and the payload is added to it, so receivers find the code
    // and message in the same place for every answer.
    platform::Dictionary info = errorUserInfo(code, msg);
    info[payloadKey] = std::move(payload);
    postUserInfo(name, std::move(info));
}

// For answers with a single payload; the two list answers call postAnswer directly with
// "dataList".
void postDetail(const char* name, int code, const std::string& msg, platform::Value payload)
{
    postAnswer(name, code, msg, "dataDetail", std::move(payload));
}

} // namespace

std::shared_ptr<AssistantResponseObject> AssistantResponseObject::initWithCodeAndMsgSMsg(int code, std::string msg)
{
    // The code kept here is the one the caller chooses. In the callbacks it is the result code
    // inside the service's answer, while the code of the request itself travels in the
    // notification, so the two can differ.
    auto object = std::make_shared<AssistantResponseObject>();
    object->m_iCode = code;
    object->m_strMsg = std::move(msg);
    return object;
}

std::shared_ptr<AssistantResponseObject> AssistantResponseObject::initWithGiftResponseStruct(
    const IAssistantCallback::GiftResponseStruct& record)
{
    auto object = initWithCodeAndMsgSMsg(record.result_code, record.desc);
    // The gift id is copied even if it is empty; giftUseCallback decides whether to replace it.
    object->gift_uuid = record.gift_uuid;
    return object;
}

AssistantAdapter* AssistantAdapter::sharedAssistantAdapter()
{
    if (!s_pAssistantAdapter)
        s_pAssistantAdapter = new AssistantAdapter();
    return s_pAssistantAdapter;
}

void AssistantAdapter::resetForTesting()
{
    // The pointer is cleared after the delete so that the next call of sharedAssistantAdapter
    // makes a new adapter, which asks for the service again.
    delete s_pAssistantAdapter;
    s_pAssistantAdapter = nullptr;
}

// The service is fetched once, here. If there is none at this moment, the adapter stays without
// one for its whole life.
AssistantAdapter::AssistantAdapter()
    : assistant(ManagerModule::sharedManagerModule()->getIAssistantInstance())
{
}

AssistantAdapter::~AssistantAdapter() = default;

void AssistantAdapter::textsend(const IAssistant::TextsendRequestStruct& request)
{
    if (!assistant)
        return;
    // The answer comes on a later pass of the main loop, so the entry is in
    // place before it.
    if (const ICommand* command = assistant->textsend(this, request))
        m_sendsUnderWay[command] = request.client_mess_id;
}

void AssistantAdapter::audiosend(const IAssistant::AudiosendRequestStruct& request)
{
    if (!assistant)
        return;
    // Filed in the same map as text messages, since both kinds of answer end in sendAnswered. A
    // null command means there is nothing to wait for, and no entry is made.
    if (const ICommand* command = assistant->audiosend(this, request))
        m_sendsUnderWay[command] = request.client_mess_id;
}

void AssistantAdapter::imSureRead(const IAssistant::ImSureReadRequestStruct& request)
{
    // No command is kept, because the callback of this request does not receive one.
    if (assistant)
        assistant->imSureRead(this, request);
}

void AssistantAdapter::getAssistant()
{
    if (assistant)
        assistant->getAssistant(this);
}

void AssistantAdapter::giftBuy(const IAssistant::GiftRequestStruct& request)
{
    if (!assistant)
        return;
    // Filed by command and not by gift, so two orders for the same gift under way together keep
    // separate entries. The entry is removed by takeGiftId when the answer arrives.
    if (const ICommand* command = assistant->giftBuy(this, request))
        m_giftsUnderWay[command] = request.uuid;
}

void AssistantAdapter::giftUse(const IAssistant::GiftRequestStruct& request)
{
    if (!assistant)
        return;
    // Purchases and uses share one map; the command tells them apart.
    if (const ICommand* command = assistant->giftUse(this, request))
        m_giftsUnderWay[command] = request.uuid;
}

// Hands out the id of a gift request once. Nothing for an unknown command is different from an
// empty id, which would mean the request was sent with one.
std::optional<std::string> AssistantAdapter::takeGiftId(const ICommand* command)
{
    const auto kept = m_giftsUnderWay.find(command);
    if (kept == m_giftsUnderWay.end())
        return std::nullopt;
    std::string id = std::move(kept->second);
    // The entry has to go because the command is known only by its address, which a later request
    // may have again; an old entry could then name the wrong gift. The id is moved out first, as
    // erasing destroys it.
    m_giftsUnderWay.erase(kept);
    return id;
}

void AssistantAdapter::giftRestore()
{
    if (assistant)
        assistant->giftRestore(this);
}

void AssistantAdapter::updateAssistant(const IAssistant::UpdateAssistantRequestStruct& request)
{
    if (assistant) {
        assistant->updateAssistant(this, request);
        return;
    }
    // Without the service nothing is sent: the refusal comes on a later pass,
    // as a failed request's would.
    platform::RunLoop::main().post([request] {
        // The lambda works on its own copy of the request, since the caller's may be gone by then,
        // and it does not use the adapter. The refusal repeats the id and the status asked for, so
        // the receiver can tell which change failed; kNotSent appears in the object and in the
        // notification.
        auto refusal = AssistantResponseObject::initWithCodeAndMsgSMsg(kNotSent, {});
        refusal->ua_id = request.ua_id;
        refusal->status = request.status;
        postDetail(kUpdateAssistantNotification, kNotSent, {}, std::move(refusal));
    });
}

void AssistantAdapter::assistantIntroduce(const IAssistant::AssistantIntroduceRequestStruct& request)
{
    if (assistant)
        assistant->assistantIntroduce(this, request);
}

void AssistantAdapter::sendAnswered(int code, const std::string& msg, const MessageResponseStruct& response,
                                    const ICommand* command)
{
    // Shared end of text and audio sends. The entity is made from the answer first, because
    // whether the kept id is needed depends on what the answer contains.
    auto entity = AssistantMessageResponseEntity::initWithData(response);
    const auto kept = m_sendsUnderWay.find(command);
    // The entry is removed on success and on failure alike, so the map holds only sends still
    // waiting. For a message sent as "m1", an answer without an id is posted as "m1", while an
    // answer that names an id keeps its own.
    if (kept != m_sendsUnderWay.end()) {
        // A failed answer carries no id of its own: the message is named by
        // the id it was sent with, so that it can be shown as failed.
        if (entity->m_client_mess_id.empty())
            entity->m_client_mess_id = kept->second;
        m_sendsUnderWay.erase(kept);
    }
    // Posted even if the command is unknown; the entity then has only what the answer contained.
    postDetail(kSendMessageNotification, code, msg, entity);
}

void AssistantAdapter::textsendCallback(const int& code, const std::string& msg, const MessageResponseStruct& response,
                                        const ICommand* command)
{
    sendAnswered(code, msg, response, command);
}

void AssistantAdapter::audiosendCallback(const int& code, const std::string& msg,
                                         const MessageResponseStruct& response, const ICommand* command)
{
    sendAnswered(code, msg, response, command);
}

void AssistantAdapter::imSureReadCallback(const int& code, const std::string& msg,
                                          const ImSureReadResponseStruct& response)
{
    // The notification takes the code of the request, and the object takes the result code and
    // text from the answer.
    postDetail(kImSureReadNotification, code, msg,
               AssistantResponseObject::initWithCodeAndMsgSMsg(response.result_code, response.desc));
}

void AssistantAdapter::getAssistantCallback(const int& code, const std::string& msg,
                                            const std::list<AssistantResponseStruct>& response)
{
    // The whole list is searched before any entity is made, because the first record can only be
    // judged once the later ones are known. The status is text and is compared as a number.
    bool hasChief = false;
    for (const AssistantResponseStruct& record : response)
        hasChief = hasChief || std::strtoll(record.status.c_str(), nullptr, 10) == 2;

    platform::Array list;
    for (const AssistantResponseStruct& record : response) {
        // The list is empty only at the first record, so at most one is raised. Statuses "0" and
        // "1" become "2" and "1"; with "1" and "2" a chief exists and nothing changes. An empty
        // answer gives an empty list.
        if (!hasChief && list.empty()) {
            // Made as the chief, not changed to it: no status change is pending.
            AssistantResponseStruct chief = record;
            // Changed on a copy, as the answer is const and belongs to the caller.
            chief.status = "2";
            list.push_back(AssistantEntity::initWithAssistantResponseStruct(chief));
        } else {
            list.push_back(AssistantEntity::initWithAssistantResponseStruct(record));
        }
    }
    postAnswer(kGetAssistantNotification, code, msg, "dataList", std::move(list));
}

void AssistantAdapter::updateAssistantCallback(const int& code, const std::string& msg,
                                               const UpdateAssistantResponseStruct& response)
{
    auto answer = AssistantResponseObject::initWithCodeAndMsgSMsg(response.result_code, response.desc);
    // The id and status let a receiver match the answer to the assistant it changed, in the same
    // fields as the refusal made in updateAssistant.
    answer->ua_id = response.ua_id;
    answer->status = response.status;
    postDetail(kUpdateAssistantNotification, code, msg, std::move(answer));
}

void AssistantAdapter::assistantIntroduceCallback(const int& code, const std::string& msg,
                                                  const AssistantIntroduceResponseStruct& response)
{
    postDetail(kIntroduceNotification, code, msg,
               userInfoTexts({ { "ua_id", response.ua_id }, { "introduce", response.introduce } }));
}

void AssistantAdapter::giftBuyCallback(const int& code, const std::string& msg, const GiftResponseStruct& response,
                                       const ICommand* command)
{
    auto answer = AssistantResponseObject::initWithCodeAndMsgSMsg(response.result_code, response.desc);
    // The id comes from the request and not from the answer, whatever the code is. It stays
    // without a value if the command was not filed.
    answer->buy_uuid = takeGiftId(command);
    postDetail(kGiftBuyNotification, code, msg, answer);
}

void AssistantAdapter::giftUseCallback(const int& code, const std::string& msg, const GiftResponseStruct& response,
                                       const ICommand* command)
{
    auto answer = AssistantResponseObject::initWithGiftResponseStruct(response);
    // Taken before the code is looked at, so that a successful use also removes its entry.
    const std::optional<std::string> sent = takeGiftId(command);
    // Only a use that never reached the service is named by the id it went
    // with; an answer of the service names its gift itself, or nothing.
    if (code != 0 && answer->gift_uuid && answer->gift_uuid->empty() && sent)
        answer->gift_uuid = sent;
    postDetail(kGiftUseNotification, code, msg, answer);
}

void AssistantAdapter::giftRestoreCallback(const int& code, const std::string& msg,
                                           const std::list<GiftRestoreResponseStruct>& response)
{
    platform::Array list;
    for (const GiftRestoreResponseStruct& gift : response) {
        // Some keys differ from the field names: alias becomes "code", file_url "path" and num
        // "number". Receivers depend on these keys.
        platform::Dictionary entry = userInfoTexts({ { "code", gift.alias },
                                                     { "name", gift.name },
                                                     { "path", gift.file_url },
                                                     { "price", gift.price },
                                                     { "number", gift.num },
                                                     { "memo", gift.memo } });
        platform::Array frames;
        for (const std::string& frame : gift.gif_images) {
            // As a text key is left out, a frame that is not UTF-8 is.
            if (platform::text::isValidUtf8(frame))
                frames.push_back(frame);
        }
        // Set for every gift, so the key exists with an empty array when there are no usable
        // frames.
        entry["gift_images"] = std::move(frames);
        list.push_back(std::move(entry));
    }
    // Posted with an empty list as well, so a receiver also learns that there was nothing to
    // restore.
    postAnswer(kGiftRestoreNotification, code, msg, "dataList", std::move(list));
}

void AssistantAdapter::getPhizCallback(const int& code, const std::string& msg, const GetPhizResponseStruct& response)
{
    postDetail(kGetPhizNotification, code, msg, AssistantPhizItem::initWithPhizResponseStruct(response));
}

void AssistantAdapter::telsendCallback(const int& code, const std::string& msg, const TelsendeResponseStruct& response)
{
    // No object type is made for this answer; its three texts go out as a dictionary under the
    // same names.
    postDetail(kTelsendNotification, code, msg,
               userInfoTexts({ { "message_id", response.message_id },
                               { "recorde_time", response.recorde_time },
                               { "deal_time", response.deal_time } }));
}
