#pragma once
// Connects the member selection, team members and team management screens
// to the screens that open them: the new-team screen's add button and the
// team chat's menu.

void registerMemberScreens();
