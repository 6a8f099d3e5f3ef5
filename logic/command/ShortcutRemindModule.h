#pragma once
// The stateless implementation of IShortcutRemind; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IShortcutRemind.h"

class ShortcutRemindModule : public IShortcutRemind {
};
