#pragma once
// The project-team service: one operation per server request. Each operation
// makes one new command and returns nothing; the answer comes back exactly
// once through the IProjectTeamCallback operation named for it, on a later
// pass of the main run loop. A command reads its request record during the
// operation only; the caller may drop it afterwards. Main thread only.
//
// Records are plain values: texts are UTF-8 and start empty. Texts are raw
// (team names, note and chat texts included): the commands encode them once.

#include <cstdint>
#include <list>
#include <span>
#include <string>

class IProjectTeamCallback;

class IProjectTeam {
public:
    // Listing: an empty id asks for all teams of the signed-in user.
    // Leaving: the team to leave.
    struct getGroupAndMemberRequestStruct {
        std::string group_id;
    };

    // A member list is the compact JSON array of the members' user ids as
    // texts, e.g. ["12","13"]; an empty selection is [].
    struct AddGroupRequestStruct {
        std::string group_name;
        std::string group_member;
    };

    struct updateGroupRequestStruct {
        std::string group_id;
        std::string group_name; // empty when only the members change
        std::string group_member; // the complete list the team is to have
    };

    struct deleteGroupRequestStruct {
        std::string group_id;
    };

    struct createUserQuitGroupRequestStruct {
        std::string group_id;
        std::string create_user; // the member who becomes the manager
    };

    struct sendNoteRequestStruct {
        std::string group_id;
        std::string note_content;
    };

    struct sendChatRequestStruck {
        std::string group_id;
        std::string note_content;
    };

    // `file_length` bytes of `file_data` are sent; a negative length or fewer
    // bytes than that is a request that cannot be made (reported as -4).
    struct sendImageRequestStruct {
        std::span<const std::uint8_t> file_data; // not owned; read during the operation only
        std::string file_name;
        int file_length { 0 };
        std::string contacts; // JSON naming the recipients, e.g. {"send_type":"group","ids":12}
        std::string msg_id; // reported back with the answer
    };

    struct updateDataRequestStruct {
    };

    virtual void deleteGroup(IProjectTeamCallback* callback, const deleteGroupRequestStruct& request) = 0;
    virtual void updateGroup(IProjectTeamCallback* callback, const updateGroupRequestStruct& request) = 0;
    virtual void addGroup(IProjectTeamCallback* callback, const AddGroupRequestStruct& request) = 0;
    virtual void getGroupAndMember(IProjectTeamCallback* callback, const getGroupAndMemberRequestStruct& request) = 0;
    virtual void quitGroup(IProjectTeamCallback* callback, const getGroupAndMemberRequestStruct& request) = 0;
    virtual void createUserQuitGroup(IProjectTeamCallback* callback,
                                     const createUserQuitGroupRequestStruct& request) = 0;
    virtual void groupSendNote(IProjectTeamCallback* callback, const sendNoteRequestStruct& request) = 0;
    virtual void groupSendChat(IProjectTeamCallback* callback, const sendChatRequestStruck& request) = 0;
    virtual void sendImage(IProjectTeamCallback* callback, const sendImageRequestStruct& request) = 0;
    // Sends nothing and never reports.
    virtual void updateData(IProjectTeamCallback* callback, const updateDataRequestStruct& request) = 0;

    virtual ~IProjectTeam() = default;
};

// One team member; every field is read from the JSON text of the same key.
struct MembersStruct {
    std::string id;
    std::string id_code;
    std::string name;
    std::string main_phone;
    std::string email;
    std::string department;
    std::string station;
    std::string wrok_state; // digits
};

// Receives every answer of the project-team service, inside the command's
// answer handler on the main thread; the arguments are gone once it returns.
// `code`: the server's "code" (0 on success), -1 for an unreadable answer, or
// a transport code (-2 not 200, -3 timeout, -4 no exchange, -6 gzip).
// `result_code` in a record is the server's verdict on the operation (0 is
// success); a record that no answer filled keeps -1.
class IProjectTeamCallback {
public:
    struct GroupResponseStruct {
        int group_id { 0 };
        int group_member_count { 0 };
        int create_time { 0 };
        int owner { 0 }; // 1 when the signed-in user created the team
        std::string group_name;
        std::string create_user;
        std::list<MembersStruct> members;
        // The answer had a member list; without one, `members` says nothing
        // about who is in the team.
        bool members_given { false };
    };

    // The team listing.
    struct AddGroupResponseStruct {
        int result_code { -1 };
        std::string desc;
        int timestamp { 0 };
        int uid { 0 };
        std::list<GroupResponseStruct> groups;
    };

    // Creating or updating a team.
    struct getSingleGroupResponseStruct {
        int result_code { -1 };
        int timestamp { 0 };
        int uid { 0 };
        std::string desc;
        GroupResponseStruct group;
        // The answer named a team (a non-zero "group_id"); `group` is blank otherwise.
        bool group_given { false };
    };

    // Disbanding, leaving, the creator's leaving.
    struct deleteGroupResponseStruct {
        std::string desc;
        int result_code { -1 };
    };

    struct groupChatOrNoteResponseStruct {
        int result_code { -1 };
        int event_id { 0 }; // chat only
        int timestamp { 0 };
        int uid { 0 };
        std::string desc;
    };

    struct sendImageResponseStruct {
        int result_code { -1 };
        int timestamp { 0 };
        int uid { 0 };
        int event_id { 0 };
        std::string desc;
        std::string msg_id; // the request's, also on failure
    };

    struct updateDataResponseStruct {
    };

    virtual void deleteGroupCallback(const int& code, const std::string& msg,
                                     const deleteGroupResponseStruct& response) = 0;
    virtual void updateGroupCallback(const int& code, const std::string& msg,
                                     const getSingleGroupResponseStruct& response) = 0;
    virtual void addGroupCallback(const int& code, const std::string& msg,
                                  const getSingleGroupResponseStruct& response) = 0;
    virtual void getGroupAndMemberCallback(const int& code, const std::string& msg,
                                           const AddGroupResponseStruct& response) = 0;
    virtual void quitGroupCallback(const int& code, const std::string& msg,
                                   const deleteGroupResponseStruct& response) = 0;
    virtual void createUserQuitGroupCallback(const int& code, const std::string& msg,
                                             const deleteGroupResponseStruct& response) = 0;
    virtual void groupSendNoteCallback(const int& code, const std::string& msg,
                                       const groupChatOrNoteResponseStruct& response) = 0;
    virtual void groupSendChatCallback(const int& code, const std::string& msg,
                                       const groupChatOrNoteResponseStruct& response) = 0;
    virtual void sendImageCallback(const int& code, const std::string& msg,
                                   const sendImageResponseStruct& response) = 0;
    // Never called.
    virtual void updateDataCallback(const int& code, const std::string& msg,
                                    const updateDataResponseStruct& response) = 0;

    virtual ~IProjectTeamCallback() = default;
};
