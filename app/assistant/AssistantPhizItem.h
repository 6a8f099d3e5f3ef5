#pragma once
// One emoticon: the code that stands for it in texts, its description, its
// picture's address and the addresses of its animation frames in order.
// Main thread.

#include "logic/assistant/IAssistant.h"
#include "platform/core/Value.h"

#include <memory>
#include <string>
#include <vector>

class AssistantPhizItem : public platform::Object {
public:
    static std::shared_ptr<AssistantPhizItem> initWithPhizResponseStruct(
        const IAssistantCallback::GetPhizResponseStruct& record);

    std::string phiz_desc;
    std::string phiz_code;
    std::string phiz_url;
    std::vector<std::string> gif_images;
};
