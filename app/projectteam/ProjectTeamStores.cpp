#include "app/projectteam/ProjectTeamStores.h"

#include "app/shell/Utility.h"
#include "logic/push/Messager.h"
#include "platform/core/Clock.h"

#include <cstdio>

void ProjectTeamDatabaseHandle::imageHandle(const platform::Dictionary& userInfo)
{
    const auto entry = userInfo.find("kMessageContent");
    if (entry == userInfo.end())
        return;
    const auto message = entry->second.objectAs<Messager>();
    const auto file = message ? std::dynamic_pointer_cast<MessagerContent90>(message->msg_content) : nullptr;
    if (!file)
        return;
    // A pushed file may come before the sign-in has made the user's tables.
    createTeamMessagesTable();
    if (!message->msg_id.empty() && selectMessagesWithMessageID(message->msg_id) > 0)
        return;
    // Stored as an image not fetched yet: its source address in imagePath and
    // its id in act_extra, by which the chat screen completes the row once it
    // has the picture.
    const double now = platform::Clock::now();
    char receiveTime[64];
    std::snprintf(receiveTime, sizeof receiveTime, "%lf", now);
    insertTeamMessagesWithAct_codeAct_contentAct_extraReceive_timeReceive_time_formatMsg_idMsg_typeMsg_is_selfMsg_show_typeGroup_idFromTextTypeImagePathImagePath_lImageName(
        "", "", message->msg_id, receiveTime, Utility::stringFromDateFormat(now, "yyyy-MM-dd HH:mm:ss"),
        message->msg_id, "", "0", "2", file->file_group_id, file->file_from, "2", file->file_source_url, "", "");
}
