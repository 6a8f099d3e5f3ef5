/*
 * Holds the request and parsing steps the reminder commands have in common. sendGet starts an
 * exchange, readAnswer opens the reply, and the other functions fill plain records from single
 * JSON elements. They set only the fields they name and leave the result code to the command that
 * calls them.
 */
#include "logic/shortcutremind/ShortcutReminder.h"

#include "logic/command/HttpClient.h"

namespace shortcutremind {

void sendGet(HttpClient& client, const std::string& url)
{
    HttpClient::logRequestUrl(url);
    client.httpRequest(url, HttpClient::GET, HttpHeaders {}, nullptr, 0, nullptr);
}

logic::CommandAnswer readAnswer(const char* body, std::size_t length)
{
    return logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member });
}

void readReminder(const Json::Value& shortcut, IShortcutRemindCallback::ShortcutReadResponseStruct& out)
{
    readSharedFields(shortcut, out);
    // A number here, while the add record keeps it as text, which is why readSharedFields leaves
    // it out.
    out.remind_status = JSON_GET_INT(shortcut, "remind_status");
    // The server's spelling.
    out.desc = JSON_GET_STRING(shortcut, "result_cdescode");
    out.sponsor_mobile_number = JSON_GET_STRING(shortcut, "sponsor_mobile_number");
    out.sponsor = JSON_GET_STRING(shortcut, "sponsor");
}

// The add request sends five of these keys for a colleague; "notice_type" and "remind_type" are
// read from answers only.
ContactsStruct readColleague(const Json::Value& element)
{
    ContactsStruct c;
    c.uid = JSON_GET_STRING(element, "id");
    c.display_name = JSON_GET_STRING(element, "name");
    c.phone_number = JSON_GET_STRING(element, "main_phone");
    c.notice_type = JSON_GET_INT(element, "notice_type");
    c.remind_type = JSON_GET_INT(element, "remind_type");
    c.department = JSON_GET_STRING(element, "department");
    c.station = JSON_GET_STRING(element, "station");
    return c;
}

// Reads no id, department or post, so `uid`, `department` and `station` keep their initial values.
ContactsStruct readContact(const Json::Value& element)
{
    ContactsStruct c;
    c.display_name = JSON_GET_STRING(element, "display_name");
    c.phone_number = JSON_GET_STRING(element, "phone_number");
    c.notice_type = JSON_GET_INT(element, "notice_type");
    c.remind_type = JSON_GET_INT(element, "remind_type");
    return c;
}

} // namespace shortcutremind
