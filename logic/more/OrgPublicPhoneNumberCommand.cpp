/*
 * Asks for one page of public phone numbers and turns the answer into contact records.
 * excuteCommand stores the callback and posts the form, with conditionsText supplying the optional
 * filter as JSON. onHttpResponse then builds each contact through readItem, which gathers
 * telephones and mailboxes into one list by way of appendNumbers, and reports to the stored
 * callback.
 */
#include "logic/more/OrgPublicPhoneNumberCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/LogMask.h"
#include "logic/core/LogSupport.h"
#include "logic/core/StyledJson.h"
#include "logic/core/Settings.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

#include <cstdio>

namespace {

using Item = IMoreCallback::OrgPublicPhoneItemStruct;

constexpr const char* kTelephoneKind = "电话";
constexpr const char* kMailboxKind = "邮箱";

// Appends to the item's list rather than replacing it, so the order of the calls sets the order of
// the numbers. Mailboxes are read from "phone_number" too; only `kind` tells the two apart
// afterwards.
void appendNumbers(Item& item, const Json::Value& list, const char* name, const char* kind)
{
    logic::forEachElement(logic::memberOf(list, name), [&](const Json::Value& element) {
        item.numbers.push_back({ JSON_GET_STRING(element, "phone_number"), kind });
    });
}

Item readItem(const Json::Value& element)
{
    Item item;
    item.id = JSON_GET_STRING(element, "id");
    item.title = JSON_GET_STRING(element, "title");
    item.desc = JSON_GET_STRING(element, "desc");
    item.type = JSON_GET_STRING(element, "type");
    // Telephones before mailboxes, whatever the answer's order.
    appendNumbers(item, logic::memberOf(element, "calls"), "call", kTelephoneKind);
    appendNumbers(item, logic::memberOf(element, "mails"), "mail", kMailboxKind);
    return item;
}

} // namespace

std::string OrgPublicPhoneNumberCommand::conditionsText(const std::list<IMore::OrgPublicPhoneNumberStruct>& conditions)
{
    // Without this return, no conditions would come out as the text of an empty JSON array instead
    // of "".
    if (conditions.empty())
        return {};
    Json::Value array(Json::arrayValue);
    for (const auto& condition : conditions) {
        // Starts as a JSON null and becomes an object at the first member assigned. A condition
        // with only groupid "7" gives {"groupid":"7"}; one with four empty members is still
        // appended, as null, so the array keeps one entry per condition.
        Json::Value element;
        // Holds pointers into `condition`, which outlives the array, so no text is copied before
        // the assignment below.
        const std::pair<const char*, const std::string*> members[] = {
            { "groupid", &condition.groupid },
            { "groupname", &condition.groupname },
            { "selectid", &condition.selectid },
            { "selectname", &condition.selectname },
        };
        for (const auto& [name, text] : members) {
            if (!text->empty())
                element[name] = *text;
        }
        array.append(element);
    }
    return logic::toStyledString(array);
}

void OrgPublicPhoneNumberCommand::excuteCommand(void* callback, const void* request, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    IMore::OrgPublicPhoneNumberRequestStruct empty;
    // Binds to the caller's record or to `empty` without a copy, so `empty` has to stay in scope
    // for as long as `record` is used. A null request asks for page 0 with no conditions.
    const auto& record = request ? *static_cast<const IMore::OrgPublicPhoneNumberRequestStruct*>(request) : empty;

    const std::string url = getAddress() + "org/public_phone_number.json?";
    platform::text::QueryBuilder form;
    form.add("page", std::int64_t { record.page }).add("token", getToken());
    // With no conditions the field is left out of the form altogether, not sent with an empty
    // value.
    if (!record.conditions.empty())
        form.add("conditions", conditionsText(record.conditions));
    const std::string& body = form.str();

    logRequestUrl(url);
    logic::logWholeBody("\r\nbody:%s", body.data(), body.size());
    httpRequest(url, POST, HttpHeaders {}, body.data(), body.size(), nullptr);
}

void OrgPublicPhoneNumberCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    logic::logWholeBody("pbyHttpBody:%s", body, length);
    IMoreCallback::OrgPublicPhoneNumberResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
            const Json::Value& result = logic::memberOf(zumet, "result");
            // The list sits two levels down, as {"contacts":{"contact":[..]}} inside "result".
            logic::forEachElement(logic::memberOf(logic::memberOf(result, "contacts"), "contact"),
                                  [&](const Json::Value& element) { response.contacts.push_back(readItem(element)); });
            // Without a "pager" the three paging fields keep their starting 0.
            if (JSON_IsMember(result, "pager")) {
                const Json::Value& pager = logic::memberOf(result, "pager");
                response.total_pages = JSON_GET_INT(pager, "total_pages");
                response.total_count = JSON_GET_INT(pager, "total_count");
                response.cur_page = JSON_GET_INT(pager, "cur_page");
            }
        },
        [&](int code, const std::string& message) {
            // The response is a local of this method, so a receiver must copy whatever it wants to
            // keep after the callback returns.
            if (m_callback)
                m_callback->orgPublicPhoneNumberpCallback(code, message, response);
        });
}
