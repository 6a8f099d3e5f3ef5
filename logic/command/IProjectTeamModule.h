#pragma once
// The stateless implementation of IProjectTeam; the module manager creates it on
// first use and keeps it for the life of the process. Main thread only.

#include "logic/command/IProjectTeam.h"

class IProjectTeamModule : public IProjectTeam {
};
