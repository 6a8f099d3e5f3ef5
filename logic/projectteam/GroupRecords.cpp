/*
 * Turns the JSON of a team into plain records. parseGroupResponse reads the team's own fields
 * first, then checks the type of "group_member" against the walk the caller chose, and only then
 * runs parseMember on each element.
 */
#include "logic/projectteam/GroupRecords.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"

namespace logic::projectteam {

MembersStruct parseMember(const Json::Value& element)
{
    MembersStruct member;
    member.id = JSON_GET_STRING(element, "id");
    member.id_code = JSON_GET_STRING(element, "id_code");
    member.name = JSON_GET_STRING(element, "name");
    member.main_phone = JSON_GET_STRING(element, "main_phone");
    member.email = JSON_GET_STRING(element, "email");
    member.department = JSON_GET_STRING(element, "department");
    member.station = JSON_GET_STRING(element, "station");
    // The misspelling is part of the key being looked up, so changing it would read a different
    // key.
    member.wrok_state = JSON_GET_STRING(element, "wrok_state");
    return member;
}

IProjectTeamCallback::GroupResponseStruct parseGroupResponse(const Json::Value& team, MemberWalk walk)
{
    IProjectTeamCallback::GroupResponseStruct group;
    group.group_id = JSON_GET_INT(team, "group_id");
    group.group_name = JSON_GET_STRING(team, "group_name");
    // The server's own figure, not compared with the number of members read below.
    group.group_member_count = JSON_GET_INT(team, "group_member_count");
    group.owner = JSON_GET_INT(team, "owner");
    group.create_user = JSON_GET_STRING(team, "create_user");
    group.create_time = JSON_GET_INT(team, "create_time");
    const Json::Value& members = memberOf(team, "group_member");
    // An object such as {"a":{...}} is walked under ArrayOrObject but ends the reading under
    // ArrayOnly. A null value ends it under both, with the team's own fields already filled.
    if (walk == MemberWalk::ArrayOnly ? !members.isArray() : !(members.isArray() || members.isObject()))
        return group;
    // Set before the walk, so an empty array still counts as given: that tells "no members" from
    // "no member list".
    group.members_given = true;
    forEachElement(members, [&](const Json::Value& element) { group.members.push_back(parseMember(element)); });
    return group;
}

} // namespace logic::projectteam
