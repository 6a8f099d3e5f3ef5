#pragma once
// The stateless implementation of IProjectTeam: each operation lists and
// starts one command through the module manager. The module manager creates
// it on first use and keeps it for the life of the process. Main thread only.

#include "logic/projectteam/IProjectTeam.h"

class IProjectTeamModule final : public IProjectTeam {
public:
    void deleteGroup(IProjectTeamCallback* callback, const deleteGroupRequestStruct& request) override;
    void updateGroup(IProjectTeamCallback* callback, const updateGroupRequestStruct& request) override;
    void addGroup(IProjectTeamCallback* callback, const AddGroupRequestStruct& request) override;
    void getGroupAndMember(IProjectTeamCallback* callback, const getGroupAndMemberRequestStruct& request) override;
    void quitGroup(IProjectTeamCallback* callback, const getGroupAndMemberRequestStruct& request) override;
    void createUserQuitGroup(IProjectTeamCallback* callback,
                             const createUserQuitGroupRequestStruct& request) override;
    void groupSendNote(IProjectTeamCallback* callback, const sendNoteRequestStruct& request) override;
    void groupSendChat(IProjectTeamCallback* callback, const sendChatRequestStruck& request) override;
    void sendImage(IProjectTeamCallback* callback, const sendImageRequestStruct& request) override;
    void updateData(IProjectTeamCallback* callback, const updateDataRequestStruct& request) override;
};
