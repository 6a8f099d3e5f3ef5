#pragma once
// The server's answer to a text or voice send as the conversation screens
// read it; `m_client_mess_id` names the sent message. Main thread.

#include "logic/assistant/IAssistant.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>

class AssistantMessageResponseEntity : public platform::Object {
public:
    // The record's seven texts and its result code; its `desc` is left out.
    static std::shared_ptr<AssistantMessageResponseEntity> initWithData(
        const IAssistantCallback::MessageResponseStruct& record);

    std::string m_message_id;
    std::string m_imei;
    std::string m_content;
    std::string m_recorde_time;
    std::string m_deal_time;
    std::string m_audio_url;
    std::string m_client_mess_id;
    std::string m_error; // filled by nothing
    int m_iCode { 0 };
};
