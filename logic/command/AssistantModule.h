#pragma once
// The stateless implementation of IAssistant; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IAssistant.h"

class AssistantModule : public IAssistant {
};
