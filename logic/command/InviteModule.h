#pragma once
// The stateless implementation of IInvite; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IInvite.h"

class InviteModule : public IInvite {
};
