/*
 * Sends the requests that list, create, change, disband and leave teams, and turns their JSON
 * answers into response records. Each command works in two steps: excuteCommand keeps the callback
 * and sends the form, and onResponse later fills a local record from the payload, calls the
 * callback and finishes the command. The callback member is the only state carried from the first
 * step to the second. Finishing hands the command over for deletion, so it has to stay the last
 * thing onResponse does.
 */
#include "logic/projectteam/TeamCommands.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/LogSupport.h"
#include "logic/projectteam/GroupRecords.h"
#include "logic/projectteam/IProjectTeam.h"

using platform::text::QueryBuilder;
using logic::projectteam::MemberWalk;
using logic::projectteam::parseGroupResponse;

namespace {

// Create and update: the team in "result".
void readSingleGroup(const Json::Value& zumet, MemberWalk walk,
                     IProjectTeamCallback::getSingleGroupResponseStruct& response)
{
    // Unlike the listing, these operations report success by naming no code.
    JSON_GET_RESULT_CODE_OR(zumet, response.result_code, 0);
    // These fields are read whatever the result code says, so a refusal still brings its
    // description to the callback.
    response.timestamp = JSON_GET_INT(zumet, "timestamp");
    response.uid = JSON_GET_INT(zumet, "uid");
    response.desc = JSON_GET_STRING(zumet, "desc");
    // Without "result" the group keeps its defaults, whose group_id is 0, and group_given below
    // comes out false.
    if (JSON_IsMember(zumet, "result"))
        response.group = parseGroupResponse(logic::memberOf(zumet, "result"), walk);
    // A team without an id is no team: a blank one must not be stored.
    response.group_given = response.group.group_id != 0;
}

// Disband, quit and the creator's quit: no code named is success too.
void readResult(const Json::Value& zumet, IProjectTeamCallback::deleteGroupResponseStruct& response)
{
    JSON_GET_RESULT_CODE_OR(zumet, response.result_code, 0);
    response.desc = JSON_GET_STRING(zumet, "desc");
}

} // namespace

void GetGroupAndMemberCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    // A null request gives the shared empty record, so the listing then asks with an empty id,
    // which means all teams.
    const auto& record = recordOf<IProjectTeam::getGroupAndMemberRequestStruct>(request);
    sendForm(kPath, QueryBuilder { { "group_id", record.group_id } }, Style::Query);
}

void GetGroupAndMemberCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IProjectTeamCallback::AddGroupResponseStruct response;
    // The reader runs only when there is a payload, and a null "zumet" counts as one: it is
    // logged, the record keeps result_code -1 and an empty team list, and the callback is still
    // called. With no payload the reader is skipped and the callback gets the untouched record.
    answer(body, length, response, &IProjectTeamCallback::getGroupAndMemberCallback, [&](const Json::Value& zumet) {
        if (zumet.isNull())
            RAVO_LOG_ERROR("server error.....");
        // Only the listing keeps its failure code when the server names none.
        JSON_GET_RESULT_CODE(zumet, response.result_code);
        response.desc = JSON_GET_STRING(zumet, "desc");
        response.timestamp = JSON_GET_INT(zumet, "timestamp");
        response.uid = JSON_GET_INT(zumet, "uid");
        logic::forEachElement(logic::memberOf(zumet, "result"), [&](const Json::Value& team) {
            response.groups.push_back(parseGroupResponse(team));
        });
    });
}

void AddGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::AddGroupRequestStruct>(request);
    // The member list goes in as plain JSON text, such as ["12","13"]. The builder does the
    // encoding, so a caller that encoded it first would have it encoded twice.
    sendForm(kPath, QueryBuilder { { "group_name", record.group_name }, { "group_member", record.group_member } },
             Style::Body);
}

void AddGroupCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IProjectTeamCallback::getSingleGroupResponseStruct response;
    answer(body, length, response, &IProjectTeamCallback::addGroupCallback, [&](const Json::Value& zumet) {
        // Creation and update read the same answer layout but pass different member walks, so a
        // change to one walk leaves the other operation as it is.
        readSingleGroup(zumet, MemberWalk::ArrayOrObject, response);
    });
}

void UpdateGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::updateGroupRequestStruct>(request);
    // The name is handed over even when it is empty, which stands for a change of members only.
    // The member list replaces the old one, so it must name those who stay as well as those who
    // join.
    sendForm(kPath,
             QueryBuilder { { "group_id", record.group_id },
                            { "group_name", record.group_name },
                            { "group_member", record.group_member } },
             Style::Body);
}

void UpdateGroupCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IProjectTeamCallback::getSingleGroupResponseStruct response;
    answer(body, length, response, &IProjectTeamCallback::updateGroupCallback, [&](const Json::Value& zumet) {
        readSingleGroup(zumet, MemberWalk::ArrayOnly, response);
    });
}

void DeleteGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::deleteGroupRequestStruct>(request);
    sendForm(kPath, QueryBuilder { { "group_id", record.group_id } }, Style::Query);
}

void DeleteGroupCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IProjectTeamCallback::deleteGroupResponseStruct response;
    answer(body, length, response, &IProjectTeamCallback::deleteGroupCallback, [&](const Json::Value& zumet) {
        readResult(zumet, response);
    });
}

void QuitGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::getGroupAndMemberRequestStruct>(request);
    // Here the id names the team to leave. It is sent unchecked, and the meaning "all teams" that
    // an empty id has in the listing does not apply.
    sendForm(kPath, QueryBuilder { { "group_id", record.group_id } }, Style::Query);
}

void QuitGroupCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    static constexpr const char* kEmptyAnswerMessage = "请求失败,服务器异常(null)";
    IProjectTeamCallback::deleteGroupResponseStruct response;
    // The steps of the shared answer helper are written out here because code and message may have
    // to be replaced before the callback sees them. The local variable also hides the helper of
    // the same name.
    const logic::CommandAnswer answer = logic::CommandAnswer::read(body, length, kReading);
    int code = answer.code;
    std::string message = answer.msg;
    // The size of a JSON value is its number of members, so a root of {} lands here. A root of
    // {"code":0} has one member and no payload: it passes with code 0, while the record keeps
    // result_code -1.
    if (answer.readable() && answer.root.size() == 0) {
        // An answer without any member tells nothing: unreadable.
        code = -1;
        message = HttpClient::kDataErrorMessage;
    } else if (answer.hasPayload()) {
        const Json::Value& zumet = answer.payload();
        // With "zumet":{} the callback gets code -1 and result_code stays -1. With
        // "zumet":{"desc":"ok"} the size is 1, the payload is read, and result_code becomes 0
        // because none is named.
        if (zumet.size() == 0) { // null, a scalar, {} or []
            RAVO_LOG_ERROR("null");
            code = -1;
            message = kEmptyAnswerMessage;
        } else {
            readResult(zumet, response);
        }
    }
    // A missing callback only skips the report; the command must be finished either way, or it
    // would stay on the live list.
    if (callback)
        callback->quitGroupCallback(code, message, response);
    logic::finishCommand(this);
}

void CreateUserQuitGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    callback = static_cast<IProjectTeamCallback*>(callbackArg);
    const auto& record = recordOf<IProjectTeam::createUserQuitGroupRequestStruct>(request);
    sendForm(kPath, QueryBuilder { { "group_id", record.group_id }, { "create_user", record.create_user } },
             Style::Query);
}

void CreateUserQuitGroupCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IProjectTeamCallback::deleteGroupResponseStruct response;
    // Any payload will do here, unlike in QuitGroupCommand: an empty "zumet" is read as success,
    // since readResult takes a missing code as 0.
    answer(body, length, response, &IProjectTeamCallback::createUserQuitGroupCallback, [&](const Json::Value& zumet) {
        readResult(zumet, response);
    });
}
