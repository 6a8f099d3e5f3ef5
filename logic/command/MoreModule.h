#pragma once
// The stateless implementation of IMore; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IMore.h"

class MoreModule : public IMore {
};
