/*
 * Implements the address-book backup and restore, the two paged contact queries and the service
 * list as commands with two steps. The first step stores the callback, copies what it needs out of
 * the request record and sends a form or a query. The second builds an empty result, lets
 * reportInto fill it from the answer's payload and hands it to the callback. The two segment
 * commands also carry sync_id from the first step to the second, so that even a failed answer can
 * be matched to its segment.
 */
#include "logic/invite/InviteBackupCommands.h"

#include "logic/core/JsonReaders.h"
#include "logic/core/Settings.h"
#include "logic/invite/IInvite.h"

#include <cctype>
#include <climits>
#include <string>

namespace {

using CB = IInviteCallback;

// The decimal number a text starts with; 0 when it starts with no digit.
int leadingNumber(const std::string& text)
{
    // No blanks or plus sign are skipped: "12ab" gives 12, "-7" gives -7, and " 5" or "abc" gives
    // 0.
    std::size_t at = 0;
    const bool negative = !text.empty() && text[0] == '-';
    if (negative)
        at = 1;
    long long value = 0;
    for (; at < text.size() && std::isdigit(static_cast<unsigned char>(text[at])); ++at) {
        value = value * 10 + (text[at] - '0');
        // Checked after each digit, so value stays far below the long long limit however long the
        // text is. Larger numbers stick at the int limits: "3000000000" gives INT_MAX, and
        // "-2147483648" gives INT_MIN, which is also its exact value.
        if (value > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -value : value);
}

// Reads the answer (payload under `reading.member`), fills `result` from it
// when the code is 0, reports once and has the command deleted.
template <class Result, class Fill>
void reportInto(ICommand* command, IInviteCallback* callback,
                void (IInviteCallback::*report)(const int&, const std::string&, const Result&), Result& result,
                const char* body, std::size_t length, const logic::AnswerReading& reading, Fill&& fill)
{
    // The result belongs to the caller, so fields set before this call are reported even when fill
    // does not run. Both lambdas refer to this stack frame and must not be kept beyond the call.
    // As the command is deleted along the way, a handler must not touch its members after
    // reportInto.
    logic::answerWith(
        command, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& payload) { fill(payload, result); },
        [&](int code, const std::string& message) {
            // With no callback the outcome is dropped without a report.
            if (callback)
                (callback->*report)(code, message, result);
        });
}

// Names the top-level member of the answer that is passed to the fill function as its payload.
logic::AnswerReading under(std::string_view member, bool logParsed = true)
{
    return logic::AnswerReading { .payload = logic::PayloadRule::Member, .logParsed = logParsed, .member = member };
}

// A contact of a restore: name and number, plus the id when `withId`.
ContactsStruct restoredContact(const Json::Value& element, bool withId)
{
    ContactsStruct contact;
    // The address-book restore leaves uid as a new contact has it; the contacts restore asks for
    // it to be read.
    if (withId)
        contact.uid = JSON_GET_STRING(element, "uid");
    contact.display_name = JSON_GET_STRING(element, "display_name");
    contact.phone_number = JSON_GET_STRING(element, "phone_number");
    return contact;
}

// Expects the object that directly holds "contact", not the list itself, and adds to out in answer
// order without clearing it.
void appendContacts(const Json::Value& holder, std::list<ContactsStruct>& out, bool withId)
{
    logic::forEachElement(logic::memberOf(holder, "contact"),
                          [&](const Json::Value& element) { out.push_back(restoredContact(element, withId)); });
}

} // namespace

// Backup segment.

void AddressBookCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::AddressBookRequestStruct>(request);
    // The number is kept only for the report; the form below sends the original text. A sync_id of
    // "007" therefore travels as "007" and is reported as 7.
    sync_id = leadingNumber(r.sync_id);
    auto form = platform::text::QueryBuilder { { "token", getToken() } };
    form.add("book_uuid", r.book_uuid).add("sync_id", r.sync_id).add("contacts", invite::syncText(r.contacts));
    postForm(kPath, form, formHeaders(), false);
}

void AddressBookCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    CB::AddressBookResponseStruct result;
    // Set before the answer is read, because the fill function runs only for a successful one.
    result.sync_id = sync_id;
    reportInto(this, callback, &CB::addressBookCallback, result, body, length, under("zumet"),
               [](const Json::Value& zumet, CB::AddressBookResponseStruct& out) {
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.desc = JSON_GET_STRING(zumet, "desc");
                   // The date lies at zumet, result, contacts, date, two levels below the code and
                   // description.
                   const Json::Value& contacts = logic::memberOf(logic::memberOf(zumet, "result"), "contacts");
                   out.date = JSON_GET_STRING(contacts, "date");
               });
}

// Restore segment.

void AddressBookRestoreCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::AddressBookRestoreRequestStruct>(request);
    // Kept in the command because the request record may be gone by the time the answer arrives.
    sync_id = r.sync_id;
    auto form = platform::text::QueryBuilder { { "token", getToken() } };
    form.add("sync_id", std::int64_t { r.sync_id });
    postForm(kPath, form, {});
}

void AddressBookRestoreCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    CB::getContanctsResponseStruct result;
    // As with the backup, the segment number is put in first so that a failure report carries it
    // as well.
    result.sync_id = sync_id;
    reportInto(this, callback, &CB::addressBookRestoreCallback, result, body, length, under("zumet"),
               [](const Json::Value& zumet, CB::getContanctsResponseStruct& out) {
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.desc = JSON_GET_STRING(zumet, "desc");
                   const Json::Value& result = logic::memberOf(zumet, "result");
                   // An answer without contacts still reports the code and description read above,
                   // with count 0 and an empty list.
                   if (!JSON_IsMember(result, "contacts"))
                       return;
                   const Json::Value& contacts = logic::memberOf(result, "contacts");
                   out.count = JSON_GET_INT(contacts, "count");
                   // The contacts sit one level further down, in the "contact" member beside
                   // "count". Their ids are not read here.
                   appendContacts(contacts, out.contacts, false);
               });
}

// Contacts restore.

void ContactsRestoreCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    // The same record type serves the colleague look-up below; since_id and count select the page.
    const auto& r = invite::recordOf<IInvite::GetContanctsRequestStruct>(request);
    getQuery(kPath,
             invite::deviceQuery().add("since_id", std::int64_t { r.since_id }).add("count", std::int64_t { r.count }),
             {});
}

void ContactsRestoreCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The result is a bare list with no result code or description of its own, so an empty page
    // and a failed request differ only in the code given to the callback.
    std::list<ContactsStruct> result;
    reportInto(this, callback, &CB::getContanctsCallback, result, body, length, under("contacts"),
               [](const Json::Value& contacts, std::list<ContactsStruct>& out) {
                   // Unlike the address-book restore, this keeps each contact's uid.
                   appendContacts(contacts, out, true);
               });
}

// Colleague look-up.

void GetZumetContanctsCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::GetContanctsRequestStruct>(request);
    getQuery(kPath,
             invite::deviceQuery().add("since_id", std::int64_t { r.since_id }).add("count", std::int64_t { r.count }),
             {});
}

// Here "count" and "contact" lie directly in the payload, without the result and contacts levels
// of the address-book restore, although both fill the same result type. The sync_id of that type
// is left at 0.
void GetZumetContanctsCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    CB::getContanctsResponseStruct result;
    reportInto(this, callback, &CB::getZumetContanctsCallback, result, body, length, under("zumet"),
               [](const Json::Value& zumet, CB::getContanctsResponseStruct& out) {
                   out.count = JSON_GET_INT(zumet, "count");
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.desc = JSON_GET_STRING(zumet, "desc");
                   logic::forEachElement(logic::memberOf(zumet, "contact"), [&](const Json::Value& element) {
                       ContactsStruct contact = invite::readContact(element);
                       // Set on top of what readContact fills in, before the finished contact is
                       // moved into the list.
                       contact.uid = JSON_GET_STRING(element, "uid");
                       out.contacts.push_back(std::move(contact));
                   });
               });
}

// Service list.

void ServiceListCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    // The request argument is ignored, since this query takes no parameters beyond those of
    // deviceQuery().
    takeCallback(callbackArg);
    getQuery(kPath, invite::deviceQuery(), {});
}

void ServiceListCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // result_code starts at -1 and the list empty, and both stay so when the fill function does
    // not run.
    CB::getServiceListResponseStruct result;
    reportInto(this, callback, &CB::getServiceListCallback, result, body, length, under("services", false),
               [](const Json::Value& services, CB::getServiceListResponseStruct& out) {
                   JSON_GET_RESULT_CODE(services, out.result_code);
                   out.desc = JSON_GET_STRING(services, "desc");
                   // The payload is an object that holds the code and description beside the
                   // "service" array, so the packages are read one level down.
                   logic::forEachArrayElement(services, "service", [&](const Json::Value& element) {
                       // The entry is created in the list first and filled in place, so each
                       // element visited yields one package and none is filtered out.
                       CB::ServiceStruct& service = out.services.emplace_back();
                       service.package_id = JSON_GET_STRING(element, "package_id");
                       service.package_name = JSON_GET_STRING(element, "package_name");
                       service.service_id = JSON_GET_STRING(element, "service_id");
                       service.service_name = JSON_GET_STRING(element, "service_name");
                       service.service_alias = JSON_GET_STRING(element, "service_alias");
                       service.surplus_count = JSON_GET_STRING(element, "surplus_count");
                       service.start_use_time = JSON_GET_STRING(element, "start_use_time");
                       service.end_use_time = JSON_GET_STRING(element, "end_use_time");
                       service.use_type = JSON_GET_STRING(element, "use_type");
                   });
               });
}
