/*
 * Passes the screens' requests on to the project-team module and turns its answers into
 * notifications. Each forwarder gives the module a callback object, normally the shared adapter
 * itself, and the module answers through the matching callback. There outcome() builds the common
 * part of the dictionary, or gives nothing when the sign-in has expired; the callback adds its own
 * keys and hands the dictionary to postUserInfo. A chat send made with a message id gets a
 * callback object of its own, held in a list until it has answered. Where a dictionary is logged,
 * that comes before the post, because posting moves it away.
 */
#include "app/projectteam/ProjectTeamAdapter.h"

#include "app/shell/AppDelegateHooks.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/UserInfo.h"
#include "foundation/ravo_log.h"
#include "logic/command/ManagerModule.h"
#include "platform/core/RunLoop.h"

#include <memory>
#include <optional>
#include <vector>

namespace {

using platform::Array;
using platform::Dictionary;

// How every answer starts: nothing to post once the sign-in has expired (its
// alert is up), else "errorCode", "errorMessage", "result_code" and the
// answer's text under `textKey`.
std::optional<Dictionary> outcome(int code, const std::string& msg, int resultCode, const char* textKey,
                                  const std::string& text)
{
    // Checked before anything is built, so an expired sign-in raises the alert alone. Callers must
    // test the result for nullopt before they use it.
    if (AppDelegateHooks::alertIfSignInExpired(resultCode))
        return std::nullopt;
    Dictionary info = errorCodeUserInfo(code, msg);
    setUserInfoNumber(info, "result_code", resultCode);
    setUserInfoText(info, textKey, text);
    return info;
}

// The keys are what observers look up, so "wrok_state" has to keep this spelling here and in the
// screens.
Dictionary memberDictionary(const MembersStruct& member)
{
    return userInfoTexts({
        { "user_id", member.id },
        { "user_name", member.name },
        { "main_phone", member.main_phone },
        { "department", member.department },
        { "station", member.station },
        { "wrok_state", member.wrok_state },
        { "email", member.email },
        { "id_code", member.id_code },
    });
}

// Used both for the single team of postTeam and for each entry of "allGroup", so a key added here
// reaches all three team notifications.
Dictionary teamDictionary(const IProjectTeamCallback::GroupResponseStruct& team)
{
    Dictionary d;
    setUserInfoNumber(d, "group_id", team.group_id);
    setUserInfoNumber(d, "group_member_count", team.group_member_count);
    setUserInfoNumber(d, "create_time", team.create_time);
    setUserInfoNumber(d, "owner", team.owner);
    setUserInfoText(d, "group_name", team.group_name);
    setUserInfoText(d, "create_user", team.create_user);
    // An answer without a member list leaves "members" out, while a list given but empty yields an
    // empty array. Observers can thus tell "not told" from "no members".
    if (team.members_given) {
        Array members;
        for (const MembersStruct& member : team.members)
            members.emplace_back(memberDictionary(member));
        d["members"] = std::move(members);
    }
    return d;
}

std::string described(const Dictionary& info) { return platform::describe(platform::Value(info)); }

// The console line of a notification without personal data.
void consoleLine(const char* label, const Dictionary& info)
{
    NSLOGEX("%s = %s\n", label, described(info).c_str());
}

// Team and member dictionaries carry names and phone numbers: the log file
// only, at DEBUG.
void debugLine(const char* label, const Dictionary& info)
{
    RAVO_LOG_DEBUG_FILE_ONLY("%s = %s", label, described(info).c_str());
}

// An answer that says only how it went: a console line and the notification.
void postOutcome(const char* name, const char* label, int code, const std::string& msg, int resultCode,
                 const char* textKey, const std::string& text)
{
    // The key varies because the note answer is read under "mess" and the others under "desc"; the
    // text itself is the answer's desc in both cases.
    std::optional<Dictionary> info = outcome(code, msg, resultCode, textKey, text);
    if (!info)
        return;
    // Has to precede the post: the next line moves the dictionary out and leaves nothing
    // dependable to print.
    consoleLine(label, *info);
    postUserInfo(name, std::move(*info));
}

// An answer carrying one team, with its members: the log file only.
void postTeam(const char* name, const char* label, int code, const std::string& msg,
              const IProjectTeamCallback::getSingleGroupResponseStruct& response)
{
    std::optional<Dictionary> info = outcome(code, msg, response.result_code, "desc", response.desc);
    if (!info)
        return;
    // No "group" for an answer that named no team.
    if (response.group_given)
        (*info)["group"] = teamDictionary(response.group);
    // Goes through debugLine, not consoleLine, since the dictionary may now hold members with
    // their phone numbers.
    debugLine(label, *info);
    postUserInfo(name, std::move(*info));
}

} // namespace

ProjectTeamAdapter* ProjectTeamAdapter::s_pProjectTeamAdapter = nullptr;

ProjectTeamAdapter* ProjectTeamAdapter::sharedProjectTeamAdapter()
{
    // The module's pointer is fetched once, here, and kept for the adapter's whole life. After the
    // module manager is reset it would be stale, hence resetForTesting.
    if (!s_pProjectTeamAdapter)
        s_pProjectTeamAdapter = new ProjectTeamAdapter(ManagerModule::sharedManagerModule()->getIProjectTeamInstance());
    return s_pProjectTeamAdapter;
}

void ProjectTeamAdapter::resetForTesting()
{
    // Requests still under way hold this adapter as their callback, so none may be outstanding
    // here. With no adapter made yet the delete does nothing.
    delete s_pProjectTeamAdapter;
    s_pProjectTeamAdapter = nullptr;
}

ProjectTeamAdapter::ProjectTeamAdapter(IProjectTeam* projectTeam) : m_pProjectTeam(projectTeam) { }

// Forwarders.

void ProjectTeamAdapter::deleteGroup(const IProjectTeam::deleteGroupRequestStruct& request)
{
    // As in the forwarders below, `this` is the callback, so the adapter has to live until the
    // module has answered.
    m_pProjectTeam->deleteGroup(this, request);
}

void ProjectTeamAdapter::updateGroup(const IProjectTeam::updateGroupRequestStruct& request)
{
    m_pProjectTeam->updateGroup(this, request);
}

void ProjectTeamAdapter::addGroup(const IProjectTeam::AddGroupRequestStruct& request)
{
    m_pProjectTeam->addGroup(this, request);
}

void ProjectTeamAdapter::getGroupAndMember(const IProjectTeam::getGroupAndMemberRequestStruct& request)
{
    m_pProjectTeam->getGroupAndMember(this, request);
}

void ProjectTeamAdapter::quitGroup(const IProjectTeam::getGroupAndMemberRequestStruct& request)
{
    m_pProjectTeam->quitGroup(this, request);
}

void ProjectTeamAdapter::createUserQuitGroup(const IProjectTeam::createUserQuitGroupRequestStruct& request)
{
    m_pProjectTeam->createUserQuitGroup(this, request);
}

void ProjectTeamAdapter::groupSendNote(const IProjectTeam::sendNoteRequestStruct& request)
{
    m_pProjectTeam->groupSendNote(this, request);
}

void ProjectTeamAdapter::groupSendChat(const IProjectTeam::sendChatRequestStruck& request)
{
    m_pProjectTeam->groupSendChat(this, request);
}

namespace {

// The answer to one chat send made with a message id; it names that id in
// its notification and is dropped on a later pass after it answered.
class ChatSendCallback final : public ProjectTeamAdapter {
public:
    // The base gets no module, so this object can only receive answers: calling one of the
    // inherited forwarders on it would go through a null pointer.
    explicit ChatSendCallback(std::string msgId) : ProjectTeamAdapter(nullptr), m_msgId(std::move(msgId)) { }

    void groupSendChatCallback(const int& code, const std::string& msg,
                               const groupChatOrNoteResponseStruct& response) override
    {
        // Posted before retiring, as m_msgId is passed by address and belongs to this object. When
        // the sign-in has expired nothing is posted, but the object is still retired.
        postChatAnswer(code, msg, response, &m_msgId);
        retire(this);
    }

    // Owns the callback objects of sends not yet answered; the module is handed only a raw
    // pointer. Several sends can be open at once, each with its own id, and they may answer in any
    // order.
    static std::vector<std::unique_ptr<ChatSendCallback>>& underWay()
    {
        static std::vector<std::unique_ptr<ChatSendCallback>> sends;
        return sends;
    }

private:
    static void retire(ChatSendCallback* done)
    {
        // Looks the object up by address, since sends may finish in another order than they began.
        // One no longer in the list is left alone, so a second answer would not free it twice.
        auto& sends = underWay();
        for (auto it = sends.begin(); it != sends.end(); ++it)
            if (it->get() == done) {
                // Still inside its own callback: freed on a later pass.
                std::shared_ptr<ChatSendCallback> keep(it->release());
                // The entry is already empty after release(), so erasing it destroys only the null
                // pointer and not the object whose callback is running.
                sends.erase(it);
                // The task does nothing itself; it holds the last reference, and the object goes
                // when the task is destroyed. A shared_ptr is used because it keeps the lambda
                // copyable, which a captured unique_ptr would not.
                platform::RunLoop::main().post([keep] { });
                return;
            }
    }

    std::string m_msgId;
};

} // namespace

void ProjectTeamAdapter::groupSendChat(const IProjectTeam::sendChatRequestStruck& request, const std::string& msgId)
{
    auto& sends = ChatSendCallback::underWay();
    // Listed before the request is made, so that retire() finds the object even if the module
    // answers within the call below.
    sends.push_back(std::make_unique<ChatSendCallback>(msgId));
    m_pProjectTeam->groupSendChat(sends.back().get(), request);
}

// Shared by both kinds of chat send: the plain one passes a null `msgId`, the one with an id
// passes its address. The pointer is read only during this call.
void ProjectTeamAdapter::postChatAnswer(int code, const std::string& msg, const groupChatOrNoteResponseStruct& response,
                                        const std::string* msgId)
{
    std::optional<Dictionary> info = outcome(code, msg, response.result_code, "mess", response.desc);
    if (!info)
        return;
    setUserInfoNumber(*info, "event_id", response.event_id);
    // Left out altogether for a plain send, so an observer has to expect the key to be absent.
    if (msgId)
        setUserInfoText(*info, "msg_id", *msgId);
    // The console is acceptable here because the dictionary holds only the outcome, the event id
    // and the message id, not the chat text sent.
    consoleLine("群会话", *info);
    postUserInfo(kGroupChatNotification, std::move(*info));
}

void ProjectTeamAdapter::sendImage(const IProjectTeam::sendImageRequestStruct& request)
{
    m_pProjectTeam->sendImage(this, request);
}

// Callbacks, in slot order.

void ProjectTeamAdapter::deleteGroupCallback(const int& code, const std::string& msg,
                                             const deleteGroupResponseStruct& response)
{
    postOutcome(kDisbandTeamNotification, "删除项目组", code, msg, response.result_code, "desc", response.desc);
}

void ProjectTeamAdapter::updateGroupCallback(const int& code, const std::string& msg,
                                             const getSingleGroupResponseStruct& response)
{
    postTeam(kUpdateGroupNotification, "修改", code, msg, response);
}

void ProjectTeamAdapter::addGroupCallback(const int& code, const std::string& msg,
                                          const getSingleGroupResponseStruct& response)
{
    postTeam(kAddGroupNotification, "新建项目组", code, msg, response);
}

// Posts the whole list as one notification. An answer with no teams still carries "allGroup", as
// an empty array, unlike postTeam, which drops its "group" key.
void ProjectTeamAdapter::getGroupAndMemberCallback(const int& code, const std::string& msg,
                                                   const AddGroupResponseStruct& response)
{
    RAVO_LOG_DETRC("ENTER");
    std::optional<Dictionary> info = outcome(code, msg, response.result_code, "desc", response.desc);
    if (info) {
        Array teams;
        for (const GroupResponseStruct& team : response.groups)
            teams.emplace_back(teamDictionary(team));
        (*info)["allGroup"] = std::move(teams);
        // Each team brings its members along, so this too goes to the log file only.
        debugLine("获取群和群成员", *info);
        postUserInfo(kGetGroupsAndMembersNotification, std::move(*info));
    }
    RAVO_LOG_DETRC("LEAVE");
}

void ProjectTeamAdapter::quitGroupCallback(const int& code, const std::string& msg,
                                           const deleteGroupResponseStruct& response)
{
    postOutcome(kExitGroupNotification, "退出项目组（非创建者）", code, msg, response.result_code, "desc",
                response.desc);
}

void ProjectTeamAdapter::createUserQuitGroupCallback(const int& code, const std::string& msg,
                                                     const deleteGroupResponseStruct& response)
{
    postOutcome(kCreateUserExitGroupNotification, "退出项目组（创建者）", code, msg, response.result_code, "desc",
                response.desc);
}

void ProjectTeamAdapter::groupSendNoteCallback(const int& code, const std::string& msg,
                                               const groupChatOrNoteResponseStruct& response)
{
    postOutcome(kGroupNoteNotification, "群发短信", code, msg, response.result_code, "mess", response.desc);
}

void ProjectTeamAdapter::groupSendChatCallback(const int& code, const std::string& msg,
                                               const groupChatOrNoteResponseStruct& response)
{
    // The shared adapter cannot tell which send this answers, so it names no message id; a caller
    // who needs one uses the overload that takes `msgId`.
    postChatAnswer(code, msg, response, nullptr);
}

void ProjectTeamAdapter::sendImageCallback(const int& code, const std::string& msg,
                                           const sendImageResponseStruct& response)
{
    RAVO_LOG_DETRC("ENTER");
    std::optional<Dictionary> info = outcome(code, msg, response.result_code, "desc", response.desc);
    if (info) {
        setUserInfoNumber(*info, "event_id", response.event_id);
        // The image answer brings its own message id, so image sends can share one adapter and
        // need no callback object for each send.
        setUserInfoText(*info, "msg_id", response.msg_id);
        postUserInfo(kSendImageNotification, std::move(*info));
    }
    RAVO_LOG_DETRC("LEAVE");
}

// No forwarder here asks for a data update, so an answer to one is dropped without a notification.
void ProjectTeamAdapter::updateDataCallback(const int&, const std::string&, const updateDataResponseStruct&) { }
