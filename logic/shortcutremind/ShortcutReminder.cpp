#include "logic/shortcutremind/ShortcutReminder.h"

#include "logic/command/HttpClient.h"
#include "logic/core/JsonReaders.h"

namespace shortcutremind {

void sendGet(HttpClient& client, const std::string& url)
{
    HttpClient::logRequestUrl(url);
    client.httpRequest(url, HttpClient::GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void readReminder(const Json::Value& shortcut, IShortcutRemindCallback::ShortcutReadResponseStruct& out)
{
    out.shortcut_id = JSON_GET_STRING(shortcut, "shortcut_id");
    out.shortcut_uuid = JSON_GET_STRING(shortcut, "shortcut_uuid");
    out.shortcut_remind_type = JSON_GET_STRING(shortcut, "shortcut_remind_type");
    out.title = JSON_GET_STRING(shortcut, "title");
    out.repeat_condition = JSON_GET_STRING(shortcut, "repeat_condition");
    out.repeat_count = JSON_GET_INT(shortcut, "repeat_count");
    out.remind_time = JSON_GET_STRING(shortcut, "remind_time");
    out.desc_text = JSON_GET_STRING(shortcut, "desc_text");
    out.extra_info = JSON_GET_STRING(shortcut, "extra_info");
    out.operate_time = JSON_GET_STRING(shortcut, "operate_time");
    out.remind_status = JSON_GET_INT(shortcut, "remind_status");
    // The server's spelling.
    out.desc = JSON_GET_STRING(shortcut, "result_cdescode");
    out.sponsor_mobile_number = JSON_GET_STRING(shortcut, "sponsor_mobile_number");
    out.sponsor = JSON_GET_STRING(shortcut, "sponsor");
}

} // namespace shortcutremind
