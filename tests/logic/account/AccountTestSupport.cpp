/*
 * Gives the account tests a text form of each answer record and a server with ready answers. The
 * describe() overloads write one "name=value" line per field and fold in nested records and lists,
 * so a whole record can be compared or printed as one string. AccountServer registers a successful
 * answer for each path when it is constructed. A test replaces one with answer() before making its
 * call and reads what was sent with lastRequestTo() afterwards.
 */
#include "AccountTestSupport.h"

namespace accounttest {

using testserver::Response;

namespace {

// Keeps the order of the fields as given and writes empty ones too, as "name=". Values are not
// escaped, so a line break inside a value shows up as an extra line.
std::string lines(std::initializer_list<std::pair<const char*, std::string>> fields)
{
    std::string out;
    for (const auto& [name, value] : fields)
        out += std::string(name) + "=" + value + "\n";
    return out;
}

// Braces around each element keep the list's shape visible: no elements give "[]", one empty
// element gives "[{}]", and "a" with "b" gives "[{a}{b}]". The function passed in must return a
// std::string for the concatenation to work.
template <class List, class Each>
std::string joined(const List& list, Each each)
{
    std::string out = "[";
    for (const auto& element : list)
        out += "{" + each(element) + "}";
    return out + "]";
}

} // namespace

std::string describe(const PersonDetailStruct::contactInfo& c)
{
    return lines({ { "department", c.department }, { "id", c.id }, { "main_phone", c.main_phone },
                   { "name", c.name }, { "place", c.place }, { "station", c.station }, { "type", c.type },
                   { "user_name", c.user_name }, { "work_state", c.work_state } });
}

std::string describe(const CB::VerifyCredentialsResponseStruct& r)
{
    return lines({ { "result_code", std::to_string(r.result_code) }, { "uid", r.uid }, { "desc", r.desc },
                   { "service", r.service }, { "token", r.token }, { "remain_time", r.remain_time } });
}

std::string describe(const PersonDetailStruct& p)
{
    // The manager and the direct reports go through the contact overload, whose text has line
    // breaks of its own. The manager's first line therefore reads "manager=department=..." and its
    // other fields follow on lines that look like top-level ones.
    return lines({ { "person_id", p.person_id }, { "id_code", p.id_code }, { "email", p.email },
                   { "department", p.department }, { "place", p.place }, { "station", p.station },
                   { "name", p.name }, { "work_state", p.work_state },
                   { "work_state_start", std::to_string(p.work_state_start) },
                   { "work_state_end", std::to_string(p.work_state_end) }, { "work_state_desc", p.work_state_desc },
                   { "business_phones", joined(p.business_phones, [](const std::string& s) { return s; }) },
                   { "personal_phones", joined(p.personal_phones, [](const std::string& s) { return s; }) },
                   { "calls", joined(p.calls, [](const PersonDetailStruct::domainPhoneStruct& c) {
                         // Type and number are joined with a colon, so a call entry reads
                         // "{type:number}" inside the list.
                         return c.phone_type + ":" + c.phone_number;
                     }) },
                   { "manager", describe(p.manager) },
                   { "direct_reports", joined(p.direct_reports, [](const auto& c) { return describe(c); }) } });
}

std::string describe(const CB::PersonDetailResponseStruct& r)
{
    // The person may be absent. It is tested before it is dereferenced and then written as "null",
    // which keeps a missing person apart from one whose fields are all empty.
    return lines({ { "result_code", std::to_string(r.result_code) }, { "userid", r.userid }, { "desc", r.desc },
                   { "isDomain", r.isDomain ? "1" : "0" }, { "person", r.person ? describe(*r.person) : "null" } });
}

std::string describe(const CB::PolicyResponseStruct& r)
{
    using P = CB::PolicyResponseStruct;
    // A field that is not listed here is invisible to every comparison made on this text, so a new
    // policy field needs its own entry.
    return lines({
        { "result_code", std::to_string(r.result_code) },
        { "userid", r.userid },
        { "desc", r.desc },
        { "accusation", r.accusation },
        { "caller_id_display_update_freq", r.caller_id_display_update_freq },
        { "caller_id_display_update_time", r.caller_id_display_update_time },
        { "display_org_structure", r.display_org_structure },
        { "display_warning_message", r.display_warning_message },
        { "displayitems", joined(r.displayitems, [](const P::displayitemStruct& d) {
              // The additional pairs are run together with a comma after each one, so a:1 and b:2
              // become "a:1,b:2,".
              std::string extra;
              for (const auto& [k, v] : d.extra)
                  extra += k + ":" + v + ",";
              // Empty parts keep their separators, so an item with only the title T reads "T|||||"
              // and a value that landed in the wrong field can be seen.
              return d.title + "|" + d.type + "|" + d.class_name + "|" + d.function + "|" + d.icon + "|" + extra;
          }) },
        { "callitems", joined(r.callitems, [](const P::callitemStruct& c) {
              return c.dbcolumn + "|" + c.display_name + "|" + std::to_string(c.index);
          }) },
        { "assistants", joined(r.assistants, [](const P::assistantStruct& a) {
              return a.ass_u_id + "|" + a.ass_name + "|" + a.ass_desc + "|" + a.ass_icon;
          }) },
        { "permit_display_construction", std::to_string(r.permit_display_construction) },
        { "erase_client_data", r.erase_client_data },
        { "handle_unknown_number", r.handle_unknown_number },
        { "maintain_user_info", r.maintain_user_info },
        { "share_client_info", r.share_client_info },
        { "upload_client_info", r.upload_client_info },
        { "user_can_use_zumet", r.user_can_use_zumet },
    });
}

std::string describe(const CB::VerifyTokenResponseStruct& r)
{
    return lines({ { "result_code", std::to_string(r.result_code) }, { "desc", r.desc } });
}

std::string describe(const CB::UpdateUserPwdResponseStruct& r)
{
    return lines({ { "result_code", std::to_string(r.result_code) }, { "userid", r.userid }, { "desc", r.desc },
                   { "token", r.token }, { "remain_time", r.remain_time } });
}

std::string describe(const CB::forgetResponseStruct& r)
{
    // The result code is text in this record and goes in as it is, so a code that was not read
    // shows as an empty "result_code=" and not as a number.
    return lines({ { "result_code", r.result_code }, { "desc", r.desc } });
}

std::string describe(const CB::UpPtResponseStruct& r)
{
    return lines({ { "result_code", std::to_string(r.result_code) }, { "desc", r.desc } });
}

std::string describe(const CB::RouteResponseStruct& r)
{
    return lines({ { "result_code", std::to_string(r.result_code) }, { "desc", r.desc }, { "address", r.address },
                   { "alive_address", r.alive_address }, { "public_key", r.public_key }, { "org_name", r.org_name } });
}

std::string describe(const CB::GetPublicKeyResponseStruct& r)
{
    // This record has no result code or description, only the three parts of the key.
    return lines({ { "type", r.type }, { "format", r.format }, { "key_str", r.key_str } });
}

AccountServer::AccountServer()
{
    // The bodies share an outer "code" and "msg" with the payload under "zumet", but the payloads
    // differ: the reminder's result code is a text, the key answer has none, and the others use a
    // number. The line breaks in the longer bodies fall between JSON members, where white space is
    // allowed.
    const std::pair<const char*, std::string> defaults[] = {
        { "/app/route.json", routeAnswer() },
        { kPublicKeyPath,
          R"({"code":0,"msg":"ok","zumet":{"type":"RSA","format":"X.509","key_str":"MIGfMA0GCSq"}})" },
        { "/account/verify_credentials.json", credentialsAnswer() },
        { "/account/verify_token.json", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"valid"}})" },
        { "/push/up_pt.json", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"result_des":"stored"}})" },
        { "/account/policy.json", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"userid":"u1","desc":"",
              "result":{"policy":{"permit_display_construction":1}}}})" },
        { "/account/detail.json", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"userid":"u1","desc":"",
              "result":{"person":{"person_id":"p1","name":"张三"}}}})" },
        { "/account/update_userpsw.json", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"uid":"u1",
              "token":"NewTok3n-777","remain_time":"3600","desc":"done"}})" },
        { "/account/update_userstatus.json", R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"set"}})" },
        { "/account/getadmininfo.json", R"({"code":0,"msg":"ok","zumet":{"result_code":"0","result":{"desc":"sent"}}})" },
    };
    // The defaults are set through the same answer() the tests call, so a later call for a path
    // takes the place of its default.
    for (const auto& [path, body] : defaults)
        answer(path, Response::json(body));
}

void AccountServer::answer(const std::string& path, Response response)
{
    // The "*" accepts whatever method the client uses, so a request with the wrong one is still
    // answered. A test that cares has to check the recorded method or count hits by method.
    server.route("*", path, std::move(response));
}

std::optional<testserver::Request> AccountServer::lastRequestTo(const std::string& path) const
{
    // The result is empty if no request reached the path, so callers must test it before using it.
    return server.lastRequestTo(path);
}

std::string AccountServer::routeAnswer()
{
    // The host names lie under the reserved "test" domain and the other address is the local
    // machine, so following them would not reach a real service.
    return R"({"code":0,"msg":"ok","zumet":{"result_code":0,"desc":"found","result":{
        "address":"https://ent.example.test/api","alive_address":"127.0.0.1:5222",
        "public_key":"https://ent.example.test/key","org_name":"示例企业"}}})";
}

std::string AccountServer::credentialsAnswer()
{
    // There are two different uids, one beside "result" and one inside it, so a test can tell
    // which of them was read. The service, token and remaining time stand only inside "result",
    // the description only outside.
    return R"({"code":0,"msg":"ok","zumet":{"result_code":0,"uid":"outer","desc":"welcome",
        "result":{"service":"svc-1","token":"Sess-Tok-5150","uid":"u-42","remain_time":"7200"}}})";
}

} // namespace accounttest
