/*
 * Gives table tests the expected layout of four tables as pairs of full table name and column
 * list. teamTables builds the pairs afresh on each call and returns them by value, so a caller may
 * change its copy. The column helpers and withSpares come from the invite schemas.
 */
#pragma once
// The columns the project-team tables and "FavoriteContacts" must have, for
// the table tests and the sign-in test.

#include "tests/app/invite/InviteTableSchemas.h"

namespace localtables {

// Table names carry `userId` after their base name.
inline std::vector<std::pair<std::string, Schema>> teamTables(const std::string& userId)
{
    // Kept in a local rather than written inline below, because this table needs more columns
    // appended after withSpares has run.
    Schema messages { key(),
                      text("act_code", 20),
                      text("act_content", 60),
                      text("act_extra", 20),
                      text("receive_time", 20),
                      text("local_receive_time", 20),
                      text("msg_id", 20),
                      text("msg_type", 20),
                      text("msg_is_self", 20),
                      text("msg_show_type", 20),
                      text("group_id", 20),
                      text("msg_from", 60),
                      text("textType", 10),
                      text("imagePath", 200),
                      text("imagePath_l", 200),
                      text("imageName", 30),
                      text("selfNo", 60) };
    messages = withSpares(messages);
    // These five go in after whatever withSpares returned, so they stand last in the list. Only
    // the message table gets them.
    for (const char* spare : { "column4", "column5", "column6", "column7", "column8" })
        messages.push_back(text(spare, 20));
    // With userId "7" the names are ProjectGroup_7, ProjectGroupMembers_7, TeamMessages_7 and
    // FavoriteContacts. The last takes no suffix, so its name is the same for every user.
    return {
        { "ProjectGroup_" + userId,
          withSpares({ key(), text("group_id", 20), text("group_name", 60), text("create_user", 20),
                       integer("group_member_count"), text("create_time", 60), integer("owner"),
                       text("message_count", 5), text("last_message", 50), text("message_from", 20),
                       text("selfNo", 60) }) },
        { "ProjectGroupMembers_" + userId,
          withSpares({ key(), text("group_id", 20), text("member_id", 20), text("member_name", 60),
                       text("main_phone", 60), text("email", 60), text("department", 500), text("station", 60),
                       text("id_code", 20), text("wrok_state", 20), text("selfNo", 60) }) },
        { "TeamMessages_" + userId, messages },
        { "FavoriteContacts",
          withSpares({ key(), text("address", 20), text("country_code", 10), text("numberOfCalls", 10),
                       text("totalCallDuration", 60), text("date", 30), text("selfNo", 60) }) },
    };
}

} // namespace localtables
