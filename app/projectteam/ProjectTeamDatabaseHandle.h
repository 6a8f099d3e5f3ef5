#pragma once
// The signed-in user's project teams, their members and their chat
// ("ProjectGroup_<user id>", "ProjectGroupMembers_<user id>",
// "TeamMessages_<user id>") and the device's frequently called numbers
// ("FavoriteContacts", shared), all in the main database. The user id is read
// anew for every statement; one that is not a plain identifier reaches no
// table (writes do nothing, reads are empty, counts 0). Values are always
// bound. Selections sort their rows themselves and answer dictionaries of
// texts. Class operations only; any thread (the database wrapper serialises).

#include "app/shell/SqlDabase.h"
#include "platform/core/Value.h"

#include <functional>
#include <string>
#include <vector>

// What a holder of a store object could hear from it; nothing is sent yet.
class ProjectTeamDatabaseHandleDelegate {
public:
    virtual ~ProjectTeamDatabaseHandleDelegate() = default;
};

class ProjectTeamDatabaseHandle {
public:
    // The operations are all class operations; an object only carries the
    // delegate and the two actions below.
    ProjectTeamDatabaseHandle() = default;

    // Not owned; nothing reads it.
    ProjectTeamDatabaseHandleDelegate* delegate() const { return m_delegate; }
    void setDelegate(ProjectTeamDatabaseHandleDelegate* delegate) { m_delegate = delegate; }
    // Does nothing.
    void fileHandle(const platform::Value&) { }
    // Hides the status-bar overlay. Nothing schedules it.
    void timerAction();

    using Row = SqlDabase::Row;
    using Rows = SqlDabase::Rows;
    // Every value a text; a missing or NULL column "".
    using Dictionary = platform::Dictionary;
    using DictionaryList = std::vector<Dictionary>;

    // Unquoted names of the current user's tables (they end in "_" without
    // a user id) and of the quick-reminder recipient table they reach.
    static std::string groupTableName();
    static std::string groupMembersTableName();
    static std::string teamMessagesTableName();
    static std::string shortcutInviteMemberTableName();

    // Teams. Team dictionary: group_id, group_name, create_user,
    // group_member_count, create_time, owner, message_count, last_message,
    // message_from.
    static void createGroupTable();
    static void insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
        const std::string& groupId, const std::string& groupName, const std::string& createUser,
        const std::string& createTime, const std::string& memberCount, const std::string& owner,
        const std::string& messageCount, const std::string& lastMessage, const std::string& messageFrom);
    // Newest first (create_time compared as text).
    static DictionaryList selectAllGroups();
    static DictionaryList selectGroupWithGroup_id(const std::string& groupId);
    // Also renames the quick-reminder recipient rows that carry the team id.
    static void updateGroupNameWithGroup_idGroup_name(const std::string& groupId, const std::string& groupName);
    static void updateGroupOwerWithGroup_idGroup_owerCreate_user(const std::string& groupId, const std::string& owner,
                                                                  const std::string& createUser);
    static void updateMessageCountWithGroup_idCountMessageFrom(const std::string& groupId, const std::string& count,
                                                               const std::string& message, const std::string& from);
    // Also deletes the quick-reminder recipient rows that carry the team id.
    static void deleteGroupWithGroup_id(const std::string& groupId);
    static void deleteGroups();

    // Members. Member dictionary: member_id, member_name, department,
    // station, wrok_state, main_phone, email, group_id, and user_name (the
    // id_code column).
    static void createGroupMembersTable();
    static void insertMemberToGroupMembersTableWithGroup_idMember_idMember_nameDepartmentStationWrok_stateMain_phoneEmailId_code(
        const std::string& groupId, const std::string& memberId, const std::string& memberName,
        const std::string& department, const std::string& station, const std::string& wrokState,
        const std::string& mainPhone, const std::string& email, const std::string& idCode);
    static int selectMemberCountWith(const std::string& groupId);
    static DictionaryList selectMemberWithgroup_idMember_id(const std::string& groupId, const std::string& memberId);
    // By the pinyin initial of the name.
    static DictionaryList selectMembersWithGroup_id(const std::string& groupId);
    static void deleteGroupMembersWithGroup_id(const std::string& groupId);
    static void deleteGroupMembers();
    // Every row of that member, in every team.
    static void updateMemberWorkStateWithStateMember_id(const std::string& state, const std::string& memberId);

    // Messages. Message dictionary: receive_time, local_receive_time,
    // act_code, act_content, act_extra, msg_id, msg_type, msg_is_self,
    // msg_show_type, from (the msg_from column), textType, imagePath,
    // imagePath_l, imageName.
    static void createTeamMessagesTable();
    // An own message ("1") without an id gets the first 18 characters of a
    // new UUID text.
    static void insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        const std::string& actCode, const std::string& actContent, const std::string& actExtra,
        const std::string& receiveTime, const std::string& receiveTimeFormat, const std::string& msgId,
        const std::string& msgType, const std::string& msgIsSelf, const std::string& msgShowType,
        const std::string& groupId, const std::string& from, const std::string& textType,
        const std::string& imagePath, const std::string& imagePathL, const std::string& imageName);
    static int selectMessagesWithMessageID(const std::string& msgId);
    // The page of the team's newest messages after skipping `offset`, at most
    // `limit`, oldest first.
    static DictionaryList selectMessagesWithGroup_idLimitOffset(const std::string& groupId, int limit, int offset);
    // The same page as rows of the columns receive_time, local_receive_time,
    // act_code, act_content, act_extra, msg_id, msg_type, msg_is_self,
    // msg_show_type, from, textType, imagePath, imagePath_l, imageName (a
    // missing column reads ""), newest first as stored; messagePageInOrder
    // gives them oldest first. For readers of every page (the chat's reload).
    static Rows selectMessageRowsWithGroup_idLimitOffset(const std::string& groupId, int limit, int offset);
    static std::vector<Row*> messagePageInOrder(Rows& page);
    static DictionaryList selectMessagesWithImagePath(const std::string& imagePath);
    static void deleteMessagesWithGroup_id(const std::string& groupId);
    static void deleteMessagesWithImagePath(const std::string& imagePath);
    // For the rows whose act_extra is `extension`; msg_id becomes `extension`.
    static void updateMessagesWithImagePathOriginalImagePathImageNameFailExtension(const std::string& imagePath,
                                                                                  const std::string& originalImagePath,
                                                                                  const std::string& imageName,
                                                                                  const std::string& fail,
                                                                                  const std::string& extension);
    static void updateMessagesWithMsg_idFailFlag(const std::string& msgId, const std::string& failFlag);

    // Frequently called numbers. Favourite dictionary: address, country_code,
    // numberOfCalls, totalCallDuration, date.
    static void createFavoriteContactsTable();
    static void insertFavoriteContactsWithAddressCountryCodeNumberOfCallsTotalCallDurationDate(
        const std::string& address, const std::string& countryCode, const std::string& numberOfCalls,
        const std::string& totalCallDuration, const std::string& date);
    // Most calls first. The rows go to the log file only (DEBUG).
    static DictionaryList selectAllFavoriteContacts();
    // In the same order, only the rows `keep` takes, at most `limit` of
    // them; a row is made into a dictionary only when it is looked at.
    static DictionaryList selectFavoriteContacts(const std::function<bool(const Dictionary&)>& keep,
                                                 std::size_t limit);
    static DictionaryList selectFavoriteContactWithPhone(const std::string& address);
    static void updateFavoriteContactWithPhoneNumberOfCalls(const std::string& address,
                                                            const std::string& numberOfCalls);
    static void deleteFavoriteContactWithPhone(const std::string& address);

    // Row conversions and sorts of the selections above; each takes the
    // columns its selection names, in that order.
    static DictionaryList sortGroupsByName(const Rows& rows);
    static Dictionary getGroupDictionaryWithValue(const Row& row);
    static DictionaryList sortMembersByName(const Rows& rows);
    static Dictionary getMembersDictionaryWithValue(const Row& row);
    static DictionaryList sortMessagesByTime(const Rows& rows);
    static Dictionary getMessagesDictionaryWithValue(const Row& row);
    static DictionaryList sortFavoriteContactsByNumberOfCalls(const Rows& rows);
    // The rows most calls first (stable); points into `rows`.
    static std::vector<const Row*> orderFavoriteContactsByNumberOfCalls(const Rows& rows);
    static Dictionary getFavoriteContactsWithValue(const Row& row);

    // As the insert above, into the messages table of `userId` rather than
    // of the user signed in now.
    static void insertTeamMessageForUser(const std::string& userId, const std::string& actCode,
                                         const std::string& actContent, const std::string& actExtra,
                                         const std::string& receiveTime, const std::string& receiveTimeFormat,
                                         const std::string& msgId, const std::string& msgType,
                                         const std::string& msgIsSelf, const std::string& msgShowType,
                                         const std::string& groupId, const std::string& from,
                                         const std::string& textType, const std::string& imagePath,
                                         const std::string& imagePathL, const std::string& imageName);

    // Intake of pushed team messages. Both take {"kMessageContent": message}
    // and run on the main thread.
    //
    // Type 80 (action codes 1006, 1012, 1013; others are ignored): stores the
    // message once per msg_id, shows it on the status bar and raises the
    // team's unread count unless "count_flag" is set, and posts the refresh
    // notifications below.
    static void insertTeamMessagesWithDictionary(const platform::Dictionary& userInfo);
    // Type 90: a team picture. Unless its msg_id is stored or already being
    // fetched, downloads it, writes it and a thumbnail of at most 100 x 100 to
    // the temporary folder off the main thread, then stores the row (a failed
    // row when the bytes did not arrive, decode or write) in the table of the
    // user signed in when it arrived. Counts and posts only while that user
    // is still signed in.
    static void imageHandle(const platform::Dictionary& userInfo);

    static constexpr const char* kRefreshChatMessagesNotification = "REFRESH_CHAT_MESSAGES_NOTIFICATION_Q";
    static constexpr const char* kRefreshGroupNotification = "REFRESH_GROUP_NOTIFICATION_Q";
    static constexpr const char* kAddGroupRefreshNotification = "ADD_GROUP_REFRESH_NOTIFICATION_Q";

    // Picture pushes not stored yet. Tests only.
    static std::size_t imagesInFlightForTesting();

private:
    ProjectTeamDatabaseHandleDelegate* m_delegate { nullptr };
};
