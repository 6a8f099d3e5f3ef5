#pragma once
// What the application delegate reaches of the project-team screens until
// they are built: the team tables and the team file entry point of the push
// dispatch (ProjectTeamDatabaseHandle). Main thread.

#include "app/projectteam/ProjectTeamDatabaseHandle.h"
