/*
 * Requests the user's policy with the token in the query and unpacks the JSON into one
 * PolicyResponseStruct. onResponse reads the result code first, then the user fields, and passes
 * the nested policy object to readPolicy, which builds the three lists and copies the settings.
 * Apart from permit_display_construction the settings stay text, so their meaning is left to the
 * receiver. The record is local to onResponse and reaches policyCallback by reference, so it has
 * to be copied to outlive that call.
 */
#include "logic/account/PolicyCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/LogSupport.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

#include <cctype>

namespace {

using Policy = IAccountCallback::PolicyResponseStruct;

// Appends to the lists, so out is expected to be a fresh record; a second call on the same one
// would add the entries again.
void readPolicy(const Json::Value& y, Policy& out)
{
    logic::forEachArrayElement(y, "displayitems", [&](const Json::Value& e) {
        Policy::displayitemStruct item;
        item.title = JSON_GET_STRING(e, "title");
        item.type = JSON_GET_STRING(e, "type");
        item.class_name = JSON_GET_STRING(e, "class_name");
        item.function = JSON_GET_STRING(e, "function");
        item.icon = JSON_GET_STRING(e, "icon");
        // getMemberNames works only on an object or null, so the type is tested before the loop;
        // any other kind of extra leaves the map empty.
        if (JSON_IsMember(e, "extra") && e["extra"].isObject()) {
            const Json::Value& extra = e["extra"];
            // The member names are not fixed, so each one found is kept; a number is stored as
            // empty text, so { "a": "x", "b": 5 } gives a = x and b empty.
            for (const std::string& name : extra.getMemberNames())
                item.extra[name] = JSON_GET_STRING(extra, name);
        }
        out.displayitems.push_back(std::move(item));
    });
    logic::forEachArrayElement(y, "callitems", [&](const Json::Value& e) {
        Policy::callitemStruct item;
        item.dbcolumn = JSON_GET_STRING(e, "dbcolumn");
        item.display_name = JSON_GET_STRING(e, "display_name");
        item.index = JSON_GET_INT(e, "index");
        out.callitems.push_back(std::move(item));
    });
    logic::forEachArrayElement(y, "assistants", [&](const Json::Value& e) {
        Policy::assistantStruct item;
        item.ass_u_id = JSON_GET_STRING(e, "ass_u_id");
        item.ass_name = JSON_GET_STRING(e, "ass_name");
        item.ass_desc = JSON_GET_STRING(e, "ass_desc");
        item.ass_icon = JSON_GET_STRING(e, "ass_icon");
        out.assistants.push_back(std::move(item));
    });
    out.accusation = JSON_GET_STRING(y, "accusation");
    out.caller_id_display_update_freq = JSON_GET_STRING(y, "caller_id_display_update_freq");
    out.caller_id_display_update_time = JSON_GET_STRING(y, "caller_id_display_update_time");
    out.display_org_structure = JSON_GET_STRING(y, "display_org_structure");
    out.display_warning_message = JSON_GET_STRING(y, "display_warning_message");
    out.erase_client_data = JSON_GET_STRING(y, "erase_client_data");
    out.handle_unknown_number = JSON_GET_STRING(y, "handle_unknown_number");
    // Missing and zero differ here: a policy with 0 gives 0, one without the member gives 1, and
    // an answer with no policy object at all keeps the record's initial 0.
    if (JSON_IsMember(y, "permit_display_construction")) {
        out.permit_display_construction = JSON_GET_INT(y, "permit_display_construction");
    } else {
        RAVO_LOG_WARN(">>>>>>无法识别企业类型,默认组织结构~");
        out.permit_display_construction = 1;
    }
    out.maintain_user_info = JSON_GET_STRING(y, "maintain_user_info");
    out.share_client_info = JSON_GET_STRING(y, "share_client_info");
    out.upload_client_info = JSON_GET_STRING(y, "upload_client_info");
    out.user_can_use_zumet = JSON_GET_STRING(y, "user_can_use_zumet");
}

} // namespace

void PolicyCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    const std::string url =
        getAddress() + "account/policy.json?" + platform::text::QueryBuilder { { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void PolicyCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    Policy response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }),
        [&](const Json::Value& payload) {
            // Without a readable result code nothing else is taken from the payload, and the other
            // fields reach the receiver with their initial values.
            if (!JSON_GET_RESULT_CODE(payload, response.result_code))
                return;
            response.userid = JSON_GET_STRING(payload, "userid");
            response.desc = JSON_GET_STRING(payload, "desc");
            // The payload's result code does not gate the reading.
            if (JSON_IsMember(payload, "result")) {
                const Json::Value& result = payload["result"];
                if (JSON_IsMember(result, "policy"))
                    readPolicy(result["policy"], response);
            }
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->policyCallback(code, message, response, this);
        });
}
