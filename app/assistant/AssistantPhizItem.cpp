/*
 * Copies an emoticon record into a new shared item with strings of its own.
 */
#include "app/assistant/AssistantPhizItem.h"

std::shared_ptr<AssistantPhizItem> AssistantPhizItem::initWithPhizResponseStruct(
    const IAssistantCallback::GetPhizResponseStruct& record)
{
    auto item = std::make_shared<AssistantPhizItem>();
    item->phiz_code = record.phiz_code;
    item->phiz_desc = record.phiz_desc;
    item->phiz_url = record.phiz_url;
    // Replaces the whole list and keeps the frames in order.
    item->gif_images.assign(record.gif_images.begin(), record.gif_images.end());
    return item;
}
