#pragma once
// The team and member commands. Each sends one form POST, reports exactly
// once to the callback it was started with and then has the module manager
// delete it. Main thread only.

#include "logic/projectteam/ProjectTeamCommand.h"

// Reads the signed-in user's teams with their members (an empty id: all of
// them); a query-style POST. Reports through getGroupAndMemberCallback.
class GetGroupAndMemberCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_person_read.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Creates a team with a name and a member list; a body-style POST. Reports
// the new team through addGroupCallback.
class AddGroupCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_add.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Renames or re-staffs a team; a body-style POST. Reports the team through
// updateGroupCallback.
class UpdateGroupCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_update.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Disbands a team; a query-style POST. Reports through deleteGroupCallback.
class DeleteGroupCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_del.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// Leaves a team as a member; a query-style POST. Reports through
// quitGroupCallback; an answer without content is a failure.
class QuitGroupCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_quit.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};

// The creator leaves a team and hands its management to another member; a
// query-style POST. Reports through createUserQuitGroupCallback.
class CreateUserQuitGroupCommand final : public ProjectTeamCommand {
public:
    static constexpr const char* kPath = "group/group_create_user_quit.json?";

    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
};
