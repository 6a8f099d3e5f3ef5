#pragma once
// The stateless implementation of IAssistant: each operation makes one
// command through the module manager and returns it as a key. The module
// manager creates it on first use and keeps it for the life of the process.
// Main thread only.

#include "logic/assistant/IAssistant.h"

class AssistantModule final : public IAssistant {
public:
    ICommand* imSureRead(IAssistantCallback* callback, const ImSureReadRequestStruct& request) override;
};
