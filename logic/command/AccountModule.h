#pragma once
// The stateless implementation of IAccount; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IAccount.h"

class AccountModule : public IAccount {
};
