#pragma once
// The stateless implementation of IAssistant: each operation makes one
// command through the module manager and returns it as a key. The module
// manager creates it on first use and keeps it for the life of the process.
// Main thread only.

#include "logic/assistant/IAssistant.h"

class AssistantModule final : public IAssistant {
public:
    ICommand* textsend(IAssistantCallback* callback, const TextsendRequestStruct& request) override;
    ICommand* audiosend(IAssistantCallback* callback, const AudiosendRequestStruct& request) override;
    ICommand* imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request) override;
    ICommand* getAssistant(IAssistantCallback* callback) override;
    ICommand* updateAssistant(IAssistantCallback* callback, const UpdateAssistantRequestStruct& request) override;
    ICommand* assistantIntroduce(IAssistantCallback* callback,
                                 const AssistantIntroduceRequestStruct& request) override;
    ICommand* giftBuy(IAssistantCallback* callback, const GiftRequestStruct& request) override;
    ICommand* giftUse(IAssistantCallback* callback, const GiftRequestStruct& request) override;
    ICommand* giftRestore(IAssistantCallback* callback) override;
    ICommand* getPhiz(IAssistantCallback* callback, const std::string& phizCode) override;
    ICommand* telsend(IAssistantCallback* callback) override;
    ICommand* messageRead(IAssistantCallback* callback, const MessageReadRequestStruct& request) override;
};
