#pragma once
// The stateless implementation of IProceeding; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IProceeding.h"

class ProceedingModule : public IProceeding {
};
