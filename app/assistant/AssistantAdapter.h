#pragma once
// The bridge between the screen layer and the assistant service: forwards
// requests to IAssistant with itself as the callback and posts every answer
// as a notification whose user info holds "iErrorCode" (the code as decimal
// text), "strErrorMsg" and the payload under "dataDetail". It keeps no
// outstanding requests, never repeats one and does not judge result codes:
// the observers do. Main thread only.

#include "logic/assistant/IAssistant.h"
#include "platform/core/Value.h"

#include <list>
#include <memory>
#include <optional>
#include <string>

// The result of a read receipt (and of the other answers that carry only a
// result code and text). A plain model object; `gift_uuid` is set only for
// a gift use.
class AssistantResponseObject : public platform::Object {
public:
    static std::shared_ptr<AssistantResponseObject> initWithCodeAndMsgSMsg(int code, std::string msg);

    int m_iCode { 0 };
    std::string m_strMsg;
    std::optional<std::string> gift_uuid;
};

class AssistantAdapter : public IAssistantCallback {
public:
    static constexpr const char* kImSureReadNotification = "IMSUREREAD_ASSISTANT_NOTIFICATION";

    // Made on the first call and kept for the life of the process.
    static AssistantAdapter* sharedAssistantAdapter();
    // Drops the shared adapter (its module goes with the module manager's
    // reset). Tests only.
    static void resetForTesting();

    ~AssistantAdapter() override;
    AssistantAdapter(const AssistantAdapter&) = delete;
    AssistantAdapter& operator=(const AssistantAdapter&) = delete;

    // The read receipt of a pushed message; the answer is posted as
    // "IMSUREREAD_ASSISTANT_NOTIFICATION". The record may go when this returns.
    void imSureRead(const IAssistant::ImSureReadRequestStruct& request);

    void imSureReadCallback(const int& code, const std::string& msg,
                            const ImSureReadResponseStruct& response) override;

    // The adapter starts none of these requests, so none of their answers
    // reaches it; it ignores them.
    void textsendCallback(const int&, const std::string&, const MessageResponseStruct&, const ICommand*) override {}
    void audiosendCallback(const int&, const std::string&, const MessageResponseStruct&, const ICommand*) override {}
    void getAssistantCallback(const int&, const std::string&, const std::list<AssistantResponseStruct>&) override {}
    void updateAssistantCallback(const int&, const std::string&, const UpdateAssistantResponseStruct&) override {}
    void assistantIntroduceCallback(const int&, const std::string&, const AssistantIntroduceResponseStruct&) override
    {
    }
    void giftBuyCallback(const int&, const std::string&, const GiftResponseStruct&) override {}
    void giftUseCallback(const int&, const std::string&, const GiftResponseStruct&) override {}
    void giftRestoreCallback(const int&, const std::string&, const std::list<GiftRestoreResponseStruct>&) override {}
    void getPhizCallback(const int&, const std::string&, const GetPhizResponseStruct&) override {}
    void telsendCallback(const int&, const std::string&, const TelsendeResponseStruct&) override {}
    void messageReadCallback(const int&, const std::string&, const MessageReadResponseStruct&) override {}

private:
    AssistantAdapter();

    IAssistant* assistant { nullptr }; // not owned; the module manager's
};
