/*
 * Copies a message response record into a new shared object, so that readers no longer depend on
 * the record.
 */
#include "app/assistant/AssistantMessageResponseEntity.h"

std::shared_ptr<AssistantMessageResponseEntity> AssistantMessageResponseEntity::initWithData(
    const IAssistantCallback::MessageResponseStruct& record)
{
    auto entity = std::make_shared<AssistantMessageResponseEntity>();
    entity->m_message_id = record.message_id;
    entity->m_imei = record.imei;
    entity->m_content = record.content;
    entity->m_recorde_time = record.recorde_time;
    entity->m_deal_time = record.deal_time;
    entity->m_audio_url = record.audio_url;
    entity->m_client_mess_id = record.client_mess_id;
    // The code is stored as it comes; telling success from failure is left to the reader.
    entity->m_iCode = record.result_code;
    return entity;
}
