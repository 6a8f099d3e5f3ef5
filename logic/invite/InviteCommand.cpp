/*
 * Builds and sends the requests of the invite commands and reads their answers. A command starts
 * its parameters with deviceQuery, adds contact text from memberText or syncText where it needs
 * it, and hands the result to postForm or getQuery. When the answer arrives, readAnswer picks out
 * the payload and readContact turns one JSON contact into a record. The only state kept between
 * sending and answering is the form text.
 */
#include "logic/invite/InviteCommand.h"

#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/core/StyledJson.h"

#include <cstdio>

namespace invite {

platform::text::QueryBuilder deviceQuery()
{
    return platform::text::QueryBuilder { { "imei", getDeviceUID() } };
}

// A contact with neither name nor number still gives an object here, because the two type fields
// are always written; compare syncText, where it gives null.
std::string memberText(const std::list<ContactsStruct>& contacts)
{
    Json::Value list; // stays null for no contacts, as the server expects
    for (const ContactsStruct& contact : contacts) {
        Json::Value entry(Json::objectValue);
        if (!contact.display_name.empty())
            entry["display_name"] = contact.display_name;
        if (!contact.phone_number.empty())
            entry["phone_number"] = contact.phone_number;
        entry["notice_type"] = contact.notice_type;
        entry["remind_type"] = contact.remind_type;
        // The first append turns the null list into an array, so one contact already travels as an
        // array of one.
        list.append(std::move(entry));
    }
    return logic::toStyledString(list);
}

std::string syncText(const std::list<ContactsStruct>& contacts)
{
    Json::Value list;
    for (const ContactsStruct& contact : contacts) {
        Json::Value entry; // null unless the contact has a name or a number
        if (!contact.display_name.empty())
            entry["display_name"] = contact.display_name;
        if (!contact.phone_number.empty())
            entry["phone_number"] = contact.phone_number;
        // Blank contacts are appended as well, so the array has as many elements as the list: a
        // contact named "A" followed by a blank one gives [{"display_name":"A"},null].
        list.append(std::move(entry));
    }
    return logic::toStyledString(list);
}

ContactsStruct readContact(const Json::Value& contact)
{
    ContactsStruct out;
    out.display_name = JSON_GET_STRING(contact, "display_name");
    out.phone_number = JSON_GET_STRING(contact, "phone_number");
    out.notice_type = JSON_GET_INT(contact, "notice_type");
    out.remind_type = JSON_GET_INT(contact, "remind_type");
    out.is_assist = JSON_GET_INT(contact, "is_assist");
    return out;
}

logic::CommandAnswer readAnswer(const char* body, std::size_t length, std::string_view member)
{
    // The reading holds only a view of the member name, so that text must outlive the read call;
    // the callers pass literals.
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = member };
    return logic::CommandAnswer::read(body, length, reading);
}

} // namespace invite

void InviteCommand::postForm(const char* path, const platform::text::QueryBuilder& form, const HttpHeaders& headers,
                             bool logUrl)
{
    // httpRequest receives a pointer and a length, so the text goes into the member and not into a
    // local that would end with this method. A second postForm on the same command would replace
    // it.
    m_form = form.str();
    const std::string url = getAddress() + path;
    if (logUrl)
        logRequestUrl(url);
    httpRequest(url, POST, headers, m_form.data(), m_form.size(), nullptr);
}

void InviteCommand::getQuery(const char* path, const platform::text::QueryBuilder& query,
                             const HttpHeaders& headers, bool printUrl)
{
    // The query is joined on directly, so a GET path has to end in "?" itself, as
    // "contacts/group_list.json?" does.
    const std::string url = getAddress() + path + query.str();
    if (printUrl)
        std::printf("%s\n", url.c_str()); // the device id and a group name only
    else
        logRequestUrl(url);
    httpRequest(url, GET, headers, nullptr, 0, nullptr);
}
