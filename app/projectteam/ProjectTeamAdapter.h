#pragma once
// The screens' one entry to the project-team service. Forwarders hand each
// request to the project-team module with the adapter as the callback; every
// answer is posted on the default centre with "errorCode" (the code as
// decimal text), "errorMessage" and "result_code", plus its own keys. Result
// code 2 (sign-in expired) goes to the application delegate's
// tipsRegistration and nothing is posted. Writes no table and keeps no
// results. Main thread only.
//
// Notifications (besides the three outcome keys):
//   "DISBAND_TEAM_NOTIFICATION_Q"             desc
//   "UPDATE_GROUP_NOTIFICATION_Q"             desc, group
//   "ADD_GROUP_NOTIFICATION_Q"                desc, group
//   "GET_GROUPS_AND_MEMBERS_NOTIFICATION_Q"   desc, allGroup [group]
//   "EXIT_GROUP_NOTIFICATION_Q"               desc
//   "CREATE_USER_EXIT_GROUP_NOTIFICATION_Q"   desc
//   "GROUP_NOTE_NOTIFICATION_Q"               mess
//   "GROUP_CHAT_NOTIFICATION_Q"               event_id, mess [, msg_id]
//   "SEND_IMAGE_NOTIFICATION_Q"               desc, event_id, msg_id
// A group is group_id, group_member_count, create_time, owner, group_name,
// create_user and members [member]; a member is user_id, user_name,
// main_phone, department, station, wrok_state, email, id_code.

#include "logic/projectteam/IProjectTeam.h"

class ProjectTeamAdapter : public IProjectTeamCallback {
public:
    static constexpr const char* kDisbandTeamNotification = "DISBAND_TEAM_NOTIFICATION_Q";
    static constexpr const char* kUpdateGroupNotification = "UPDATE_GROUP_NOTIFICATION_Q";
    static constexpr const char* kAddGroupNotification = "ADD_GROUP_NOTIFICATION_Q";
    static constexpr const char* kGetGroupsAndMembersNotification = "GET_GROUPS_AND_MEMBERS_NOTIFICATION_Q";
    static constexpr const char* kExitGroupNotification = "EXIT_GROUP_NOTIFICATION_Q";
    static constexpr const char* kCreateUserExitGroupNotification = "CREATE_USER_EXIT_GROUP_NOTIFICATION_Q";
    static constexpr const char* kGroupNoteNotification = "GROUP_NOTE_NOTIFICATION_Q";
    static constexpr const char* kGroupChatNotification = "GROUP_CHAT_NOTIFICATION_Q";
    static constexpr const char* kSendImageNotification = "SEND_IMAGE_NOTIFICATION_Q";

    // Made on the first call with the module manager's IProjectTeam; never
    // freed.
    static ProjectTeamAdapter* sharedProjectTeamAdapter();
    // Drops the shared adapter (the module manager was reset). Tests only.
    static void resetForTesting();

    explicit ProjectTeamAdapter(IProjectTeam* projectTeam);

    void deleteGroup(const IProjectTeam::deleteGroupRequestStruct& request);
    void updateGroup(const IProjectTeam::updateGroupRequestStruct& request);
    void addGroup(const IProjectTeam::AddGroupRequestStruct& request);
    void getGroupAndMember(const IProjectTeam::getGroupAndMemberRequestStruct& request);
    void quitGroup(const IProjectTeam::getGroupAndMemberRequestStruct& request);
    void createUserQuitGroup(const IProjectTeam::createUserQuitGroupRequestStruct& request);
    void groupSendNote(const IProjectTeam::sendNoteRequestStruct& request);
    void groupSendChat(const IProjectTeam::sendChatRequestStruck& request);
    // As above; the answer's notification also carries "msg_id" = `msgId`,
    // so that a failed send names the row it was sent from.
    void groupSendChat(const IProjectTeam::sendChatRequestStruck& request, const std::string& msgId);
    void sendImage(const IProjectTeam::sendImageRequestStruct& request);

    void deleteGroupCallback(const int& code, const std::string& msg,
                             const deleteGroupResponseStruct& response) override;
    void updateGroupCallback(const int& code, const std::string& msg,
                             const getSingleGroupResponseStruct& response) override;
    void addGroupCallback(const int& code, const std::string& msg,
                          const getSingleGroupResponseStruct& response) override;
    void getGroupAndMemberCallback(const int& code, const std::string& msg,
                                   const AddGroupResponseStruct& response) override;
    void quitGroupCallback(const int& code, const std::string& msg,
                           const deleteGroupResponseStruct& response) override;
    void createUserQuitGroupCallback(const int& code, const std::string& msg,
                                     const deleteGroupResponseStruct& response) override;
    void groupSendNoteCallback(const int& code, const std::string& msg,
                               const groupChatOrNoteResponseStruct& response) override;
    void groupSendChatCallback(const int& code, const std::string& msg,
                               const groupChatOrNoteResponseStruct& response) override;
    void sendImageCallback(const int& code, const std::string& msg,
                           const sendImageResponseStruct& response) override;
    void updateDataCallback(const int& code, const std::string& msg,
                            const updateDataResponseStruct& response) override;

protected:
    static void postChatAnswer(int code, const std::string& msg, const groupChatOrNoteResponseStruct& response,
                               const std::string* msgId);

private:
    static ProjectTeamAdapter* s_pProjectTeamAdapter;

    IProjectTeam* m_pProjectTeam { nullptr }; // the module manager's; not owned
};
