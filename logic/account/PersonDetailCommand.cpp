/*
 * Requests the user's person record and turns the JSON answer into a PersonDetailStruct. The
 * answer has two shapes; excuteCommand decides which one is asked for and remembers it in
 * isDomain, and onResponse parses by that flag and reports it to the receiver. readPerson and
 * readContact do the field copying. The parsed record lives on the stack of onResponse, so the
 * pointer in the response is good only until getPersonDetailCallback returns.
 */
#include "logic/account/PersonDetailCommand.h"

#include "logic/account/IAccount.h"
#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "platform/text/QueryBuilder.h"

namespace {

void readContact(const Json::Value& c, PersonDetailStruct::contactInfo& out)
{
    out.department = JSON_GET_STRING(c, "department");
    out.id = JSON_GET_STRING(c, "id");
    out.main_phone = JSON_GET_STRING(c, "main_phone");
    out.name = JSON_GET_STRING(c, "name");
    out.place = JSON_GET_STRING(c, "place");
    out.station = JSON_GET_STRING(c, "station");
    out.type = JSON_GET_STRING(c, "type");
    out.user_name = JSON_GET_STRING(c, "user_name");
    out.work_state = JSON_GET_STRING(c, "work_state");
}

// Fills in what the given version of the answer carries; the phone lists and manager details of
// the other version stay empty, so a reader has to look at isDomain before choosing between calls
// and the two phone lists.
void readPerson(const Json::Value& q, bool version2, PersonDetailStruct& out)
{
    out.person_id = JSON_GET_STRING(q, "person_id");
    out.id_code = JSON_GET_STRING(q, "id_code");
    out.email = JSON_GET_STRING(q, "email");
    out.department = JSON_GET_STRING(q, "department");
    out.place = JSON_GET_STRING(q, "place");
    out.station = JSON_GET_STRING(q, "station");
    out.name = JSON_GET_STRING(q, "name");
    out.work_state = JSON_GET_STRING(q, "work_state");
    out.work_state_start = JSON_GET_INT(q, "work_state_start");
    out.work_state_end = JSON_GET_INT(q, "work_state_end");
    out.work_state_desc = JSON_GET_STRING(q, "work_state_desc");

    if (JSON_IsMember(q, "all_calls")) {
        const Json::Value& calls = q["all_calls"];
        if (version2) {
            logic::forEachArrayElement(calls, "calls", [&](const Json::Value& e) {
                out.calls.push_back({ JSON_GET_STRING(e, "phone_type"), JSON_GET_STRING(e, "phone_number") });
            });
        } else {
            logic::forEachArrayElement(calls, "business_phones",
                           [&](const Json::Value& e) { out.business_phones.push_back(JSON_GET_STRING(e, "number")); });
            logic::forEachArrayElement(calls, "personal_phones",
                           [&](const Json::Value& e) { out.personal_phones.push_back(JSON_GET_STRING(e, "number")); });
        }
    }

    if (version2 && JSON_IsMember(q, "manager")) {
        const Json::Value& manager = q["manager"];
        // The manager arrives as an array and only its first entry counts: with two contacts the
        // second is ignored, with none the manager keeps empty texts.
        if (JSON_IsMember(manager, "contact") && manager["contact"].isArray() && !manager["contact"].empty())
            readContact(manager["contact"][0], out.manager);
    }
}

} // namespace

void PersonDetailCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    callback = static_cast<IAccountCallback*>(callbackArg);
    platform::text::QueryBuilder query { { "token", getToken() } };
    // Stored rather than read again in onResponse, so the answer is parsed in the version asked
    // for even if the setting changes meanwhile.
    isDomain = isDomainEnterprise();
    if (isDomain)
        query.add("version", "2");
    const std::string url = getAddress() + "account/detail.json?" + query.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void PersonDetailCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IAccountCallback::PersonDetailResponseStruct response;
    response.isDomain = isDomain;
    // Declared outside the lambda that fills it because the delivering lambda still needs it
    // through response.person.
    PersonDetailStruct person;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, { .payload = logic::PayloadRule::Member }),
        [&](const Json::Value& payload) {
            JSON_GET_RESULT_CODE(payload, response.result_code);
            response.userid = JSON_GET_STRING(payload, "userid");
            response.desc = JSON_GET_STRING(payload, "desc");
            // A payload with result_code 5 still delivers userid and desc, but person stays null,
            // so the receiver must test the pointer.
            if (response.result_code == 0 && JSON_IsMember(payload, "result")) {
                const Json::Value& result = payload["result"];
                if (JSON_IsMember(result, "person")) {
                    readPerson(result["person"], isDomain, person);
                    response.person = &person;
                }
            }
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->getPersonDetailCallback(code, message, response, this);
        });
}
