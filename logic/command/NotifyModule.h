#pragma once
// The stateless implementation of INotify; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/INotify.h"

class NotifyModule : public INotify {
};
