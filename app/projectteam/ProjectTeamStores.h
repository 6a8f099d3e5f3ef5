#pragma once
// The group, invitation and project-team tables as far as the application
// delegate creates them at sign-in, and the team file entry point of the push
// dispatch. Main thread.

#include <memory>
#include <string>

#include "platform/core/Value.h"

class InviteDataHandle {
public:
    InviteDataHandle() = delete;
    // Shared by all users.
    static void createContactsTable();
    static void createGroupTable();
    static void createGroupPersonTable();
};

class ProjectTeamDatabaseHandle {
public:
    ProjectTeamDatabaseHandle() = delete;
    // "ProjectGroup_<user id>", "ProjectGroupMembers_<user id>",
    // "TeamMessages_<user id>"; "FavoriteContacts" is shared.
    static void createGroupTable();
    static void createGroupMembersTable();
    static void createTeamMessagesTable();
    static void createFavoriteContactsTable();

    // A pushed team file or image ({"kMessageContent": message of type 90}),
    // stored once per message id.
    static void imageHandle(const platform::Dictionary& userInfo);
};

class GroupViewController {
public:
    static void attemptDealloc() { }
};
