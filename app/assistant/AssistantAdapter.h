#pragma once
// The bridge between the screen layer and the assistant service: forwards
// requests to IAssistant with itself as the callback and posts every answer
// as a notification whose user info holds "iErrorCode" (the code as decimal
// text), "strErrorMsg" and the payload under "dataDetail" (one object) or
// "dataList" (a list). It never repeats a request and does not judge result
// codes: the observers do. The one thing it keeps is the id of each text or
// voice send, gift purchase and gift use under way, so that one that fails
// is posted with the id of the message or purchase it was for. Main thread
// only.

#include "logic/assistant/IAssistant.h"
#include "platform/core/Value.h"

#include <cstddef>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <string>

// The result of a read receipt, an assistant update, a gift purchase or a
// gift use. A plain model object; `gift_uuid` is set only for a gift use,
// `buy_uuid` (the purchase id it was sent with) only for a gift purchase.
class AssistantResponseObject : public platform::Object {
public:
    static std::shared_ptr<AssistantResponseObject> initWithCodeAndMsgSMsg(int code, std::string msg);
    // The result code, text and gift uuid of a gift use.
    static std::shared_ptr<AssistantResponseObject> initWithGiftResponseStruct(
        const IAssistantCallback::GiftResponseStruct& record);

    int m_iCode { 0 };
    std::string m_strMsg;
    std::optional<std::string> gift_uuid;
    std::optional<std::string> buy_uuid;
    // An update's answer: the assistant and the status it asked for.
    std::optional<int> ua_id;
    std::string status;
};

class AssistantAdapter : public IAssistantCallback {
public:
    static constexpr const char* kSendMessageNotification = "SENDMESSAGE_ASSISTANT_NOTIFICATION";
    static constexpr const char* kImSureReadNotification = "IMSUREREAD_ASSISTANT_NOTIFICATION";
    static constexpr const char* kGetAssistantNotification = "GET_ASSISTANT_NOTIFICATION";
    static constexpr const char* kUpdateAssistantNotification = "UPDATE_ASSISTANT_NOTIFICATION";
    static constexpr const char* kIntroduceNotification = "INTRODUCE_ASSISTANT_NOTIFICATION";
    static constexpr const char* kGiftBuyNotification = "GIFTBUY_ASSISTANT_NOTIFICATION";
    static constexpr const char* kGiftUseNotification = "GIFTUSE_ASSISTANT_NOTIFICATION";
    static constexpr const char* kGiftRestoreNotification = "GIFTRESTORE_ASSISTANT_NOTIFICATION";
    static constexpr const char* kGetPhizNotification = "GETPHIZ_ASSISTANT_NOTIFICATION";
    static constexpr const char* kTelsendNotification = "TELSEND_ASSISTANT_NOTIFICATION";

    // Made on the first call and kept for the life of the process.
    static AssistantAdapter* sharedAssistantAdapter();
    // Drops the shared adapter (its module goes with the module manager's
    // reset). Tests only.
    static void resetForTesting();

    ~AssistantAdapter() override;
    AssistantAdapter(const AssistantAdapter&) = delete;
    AssistantAdapter& operator=(const AssistantAdapter&) = delete;

    // Each forwards to the IAssistant operation of the same name; the record
    // may go when the call returns. The answer is posted as told above.
    void textsend(const IAssistant::TextsendRequestStruct& request);
    void audiosend(const IAssistant::AudiosendRequestStruct& request);
    void imSureRead(const IAssistant::ImSureReadRequestStruct& request);
    void getAssistant();
    void giftBuy(const IAssistant::GiftRequestStruct& request);
    void giftUse(const IAssistant::GiftRequestStruct& request);
    // The gift list with the user's holdings.
    void giftRestore();
    // A new status for one assistant. Its answer, or the failure to send it,
    // is always posted as "UPDATE_ASSISTANT_NOTIFICATION", so that pending
    // statuses settle and a screen waiting for it can stop.
    void updateAssistant(const IAssistant::UpdateAssistantRequestStruct& request);
    // One assistant's introduction, posted as "INTRODUCE_ASSISTANT_NOTIFICATION".
    void assistantIntroduce(const IAssistant::AssistantIntroduceRequestStruct& request);

    // Text and voice sends whose answer has not come yet.
    std::size_t sendsUnderWay() const { return m_sendsUnderWay.size(); }
    // Gift purchases and uses whose answer has not come yet.
    std::size_t giftsUnderWay() const { return m_giftsUnderWay.size(); }

    void textsendCallback(const int& code, const std::string& msg, const MessageResponseStruct& response,
                          const ICommand* command) override;
    void audiosendCallback(const int& code, const std::string& msg, const MessageResponseStruct& response,
                           const ICommand* command) override;
    void imSureReadCallback(const int& code, const std::string& msg,
                            const ImSureReadResponseStruct& response) override;
    // The first assistant becomes the chief one when the list names none.
    void getAssistantCallback(const int& code, const std::string& msg,
                              const std::list<AssistantResponseStruct>& response) override;
    void updateAssistantCallback(const int& code, const std::string& msg,
                                 const UpdateAssistantResponseStruct& response) override;
    void assistantIntroduceCallback(const int& code, const std::string& msg,
                                    const AssistantIntroduceResponseStruct& response) override;
    // A purchase is posted with the id it was sent with; a use that failed on
    // the way, whose answer names no gift, with the id of its message.
    void giftBuyCallback(const int& code, const std::string& msg, const GiftResponseStruct& response,
                         const ICommand* command) override;
    void giftUseCallback(const int& code, const std::string& msg, const GiftResponseStruct& response,
                         const ICommand* command) override;
    void giftRestoreCallback(const int& code, const std::string& msg,
                             const std::list<GiftRestoreResponseStruct>& response) override;
    void getPhizCallback(const int& code, const std::string& msg, const GetPhizResponseStruct& response) override;
    void telsendCallback(const int& code, const std::string& msg, const TelsendeResponseStruct& response) override;
    // Nothing is posted for a message read.
    void messageReadCallback(const int&, const std::string&, const MessageReadResponseStruct&) override {}

private:
    AssistantAdapter();
    std::optional<std::string> takeGiftId(const ICommand* command);
    void sendAnswered(int code, const std::string& msg, const MessageResponseStruct& response,
                      const ICommand* command);

    IAssistant* assistant { nullptr }; // not owned; the module manager's
    // The command a send returned (a key only) -> the message's client id.
    std::map<const ICommand*, std::string> m_sendsUnderWay;
    // The command of a gift purchase or use -> its purchase id or gift uuid.
    std::map<const ICommand*, std::string> m_giftsUnderWay;
};
