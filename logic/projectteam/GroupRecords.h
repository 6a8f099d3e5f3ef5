#pragma once
// Reading teams and members out of answers. Integers follow JSON_GET_INT (a
// number, or the leading number of a text), texts follow JSON_GET_STRING (a
// text only), so a member id sent as a number reads as empty. Never throws.
// Stateless; any thread.

#include "logic/projectteam/IProjectTeam.h"

#include <json/value.h>

namespace logic::projectteam {

// Which "group_member" values are walked.
enum class MemberWalk {
    ArrayOrObject, // an array's elements or an object's values in key order
    ArrayOnly,
};

// Eight texts of the same keys; a value that is no object gives eight empty
// texts.
MembersStruct parseMember(const Json::Value& element);

IProjectTeamCallback::GroupResponseStruct parseGroupResponse(const Json::Value& team,
                                                             MemberWalk walk = MemberWalk::ArrayOrObject);

} // namespace logic::projectteam
