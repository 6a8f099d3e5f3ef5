/*
 * Turns the group, member, upload and resend operations into HTTP requests and their JSON answers
 * into typed results. excuteCommand stores the callback, reads the request record and sends;
 * onHttpResponse later passes the body to answerInto together with the callback operation to use
 * and a function that fills the result. Between the two calls the command keeps only the callback
 * and the form. The local helpers hold the parts that several answers share: the group operation
 * result, the walk over groups and the contact list.
 */
#include "logic/invite/InviteCommands.h"

#include "logic/core/JsonReaders.h"
#include "logic/invite/IInvite.h"

#include <string>

namespace {

// Reads the answer, fills `Result` from its payload when the code is 0,
// reports it once through `report` and has the command deleted.
template <class Result, class Fill>
void answerInto(ICommand* command, IInviteCallback* callback,
                void (IInviteCallback::*report)(const int&, const std::string&, const Result&), const char* body,
                std::size_t length, Fill&& fill, std::string_view member = "zumet")
{
    // Value-initialised, so a failed request still reports a defined result: numbers without an
    // initialiser of their own are 0 and lists are empty.
    Result result {};
    // Both lambdas hold result by reference, so they must run before this function returns, the
    // fill ahead of the report. The command is to be treated as gone afterwards, which is why
    // answerInto is the last statement of each onHttpResponse.
    logic::answerWith(
        command, invite::readAnswer(body, length, member), [&](const Json::Value& payload) { fill(payload, result); },
        [&](int code, const std::string& message) {
            // A null callback drops only the report; the command still goes through answerWith and
            // its clean-up.
            if (callback)
                (callback->*report)(code, message, result);
        });
}

// Shared by the update and the delete, whose answers have the same shape. result_code comes from
// inside the payload and is separate from the code handed to the callback, which belongs to the
// whole answer.
void readGroupOperation(const Json::Value& zumet, IInviteCallback::GroupOperateResponseStruct& out)
{
    JSON_GET_RESULT_CODE(zumet, out.result_code);
    out.group_id = JSON_GET_INT(zumet, "group_id");
}

// Each element of the payload's "group" (a "zumet" that is no object has none).
template <class Visit>
void forEachGroup(const Json::Value& zumet, Visit&& visit)
{
    // With "group" missing, memberOf gives null and nothing is visited, so the caller's list stays
    // empty and the answer is still reported with its own code.
    logic::forEachElement(logic::memberOf(zumet, "group"), visit);
}

// Takes whatever object holds "contact": one group in the full list, or the payload itself for a
// single group. Contacts keep the order of the answer and duplicates are not merged.
std::list<ContactsStruct> contactsOf(const Json::Value& holder)
{
    std::list<ContactsStruct> contacts;
    logic::forEachElement(logic::memberOf(holder, "contact"),
                          [&](const Json::Value& contact) { contacts.push_back(invite::readContact(contact)); });
    return contacts;
}

} // namespace

// Resend.

void SendAgainCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    // The reference points into the caller's record, which is needed only until this method
    // returns, so nothing from it may be kept for onHttpResponse.
    const auto& r = invite::recordOf<IInvite::SendAgainRequestStruct>(request);
    // The braces widen notice_type to 64 bits and would reject a narrowing conversion at compile
    // time.
    postForm(kPath, invite::deviceQuery().add("event_id", r.event_id).add("notice_type", std::int64_t { r.notice_type }));
}

void SendAgainCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The payload is under "event" here, not the default "zumet". For
    // {"code":0,"msg":"ok","event":{"return_code":3,"mess":"x"}} the callback gets 0, "ok" and a
    // result holding 3 and "x".
    answerInto(
        this, callback, &IInviteCallback::sendAgainCallback, body, length,
        [](const Json::Value& event, IInviteCallback::SendAgainResponseStruct& out) {
            out.return_code = JSON_GET_INT(event, "return_code");
            out.mess = JSON_GET_STRING(event, "mess");
        },
        "event");
}

// Contact upload.

void ContactsSyncCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::ContactsSyncRequestStruct>(request);
    // Uses syncText and not memberText, so the notice and remind types of the records are not
    // uploaded. With no contacts the parameter is still sent, as the styled null.
    postForm(kPath, invite::deviceQuery().add("contacts", invite::syncText(r.contacts)));
}

void ContactsSyncCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // sync_count is a number in this result, while the lazy group sync below reports its count as
    // text.
    answerInto(this, callback, &IInviteCallback::contactsSyncCallback, body, length,
               [](const Json::Value& zumet, IInviteCallback::ContactsSyncResponseStruct& out) {
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.sync_count = JSON_GET_INT(zumet, "sync_count");
               });
}

// Create or rename, delete.

void GroupUpdateCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::GroupUpdateRequestStruct>(request);
    // Both names come straight from the record and are not compared or checked here, so an
    // unchanged or empty new name is sent as it stands.
    postForm(kPath,
             invite::deviceQuery().add("group_name", r.group_name).add("old_group_name", r.old_group_name));
}

void GroupUpdateCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    answerInto(this, callback, &IInviteCallback::groupUpdateCallback, body, length, readGroupOperation);
}

void GroupDeleteCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::GroupRequestStruct>(request);
    // The group is identified by its name; the group_id that the answer returns plays no part in
    // the request.
    postForm(kPath, invite::deviceQuery().add("group_name", r.group_name));
}

void GroupDeleteCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    answerInto(this, callback, &IInviteCallback::groupDeleteCallback, body, length, readGroupOperation);
}

// The two lists.

void GroupListCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    takeCallback(callbackArg);
    // There is no request record to read, so the device id is the whole query.
    getQuery(kPath, invite::deviceQuery(), formHeaders());
}

void GroupListCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    answerInto(this, callback, &IInviteCallback::groupListCallback, body, length,
               [](const Json::Value& zumet, std::list<IInviteCallback::GroupResponseStruct>& out) {
                   forEachGroup(zumet, [&](const Json::Value& group) {
                       // The entry is built in place and filled through the reference; a group
                       // lacking one of the fields still takes up its place in the list.
                       auto& entry = out.emplace_back();
                       entry.group_id = JSON_GET_STRING(group, "group_id");
                       entry.group_name = JSON_GET_STRING(group, "group_name");
                   });
               });
}

void GroupListAllCommand::excuteCommand(void* callbackArg, const void*, void*)
{
    takeCallback(callbackArg);
    // The empty braces pass an empty header set, where groupList passes formHeaders().
    getQuery(kPath, invite::deviceQuery(), {});
}

void GroupListAllCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    answerInto(this, callback, &IInviteCallback::groupListAllCallback, body, length,
               [](const Json::Value& zumet, std::list<IInviteCallback::GroupAllResponseStruct>& out) {
                   forEachGroup(zumet, [&](const Json::Value& group) {
                       auto& entry = out.emplace_back();
                       // The id is read as a number here but as text in the plain group list, so
                       // code that matches entries of the two lists has to convert one of them.
                       entry.group_id = JSON_GET_INT(group, "group_id");
                       entry.group_name = JSON_GET_STRING(group, "group_name");
                       // Each group carries its own contacts: a group whose "contact" array has
                       // two elements gives one entry with two contacts, and a group without that
                       // member gives an entry with an empty list.
                       entry.contacts = contactsOf(group);
                   });
               });
}

// Members.

void GetContactsByGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::GroupRequestStruct>(request);
    getQuery(kPath, invite::deviceQuery().add("group_name", r.group_name), {}, true);
}

void GetContactsByGroupCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // The contacts sit directly in the payload, with no group level in between, so the payload
    // itself is what contactsOf receives.
    answerInto(this, callback, &IInviteCallback::getContactsByGroupCallback, body, length,
               [](const Json::Value& zumet, std::list<ContactsStruct>& out) { out = contactsOf(zumet); });
}

void AddContactsToGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::ContactsInGroupRequestStruct>(request);
    // Plain auto makes form an object of its own. The chain starts from a temporary that ends with
    // this statement, so a reference into it must not be kept for the add below.
    auto form = invite::deviceQuery().add("group_name", r.group_name);
    // An empty add leaves the parameter out, unlike the removal and the sync.
    if (!r.contacts.empty())
        form.add("contacts", invite::memberText(r.contacts));
    postForm(kPath, form);
}

void AddContactsToGroupCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // add_count is the server's figure and is not compared with the number of members sent.
    answerInto(this, callback, &IInviteCallback::addContactsToGroupCallback, body, length,
               [](const Json::Value& zumet, IInviteCallback::AddContactsToGroupResponseStruct& out) {
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.desc = JSON_GET_STRING(zumet, "desc");
                   out.add_count = JSON_GET_INT(zumet, "add_count");
               });
}

void DeleteContactsFromGroupCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::ContactsInGroupRequestStruct>(request);
    // memberText is called even for an empty list, so the server receives "contacts" with the
    // styled null and not a request lacking the parameter.
    postForm(kPath,
             invite::deviceQuery().add("group_name", r.group_name).add("contacts", invite::memberText(r.contacts)));
}

void DeleteContactsFromGroupCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Same shape as the answer to an add, except that the count is read from "del_count".
    answerInto(this, callback, &IInviteCallback::deleteContactsFromGroupCallback, body, length,
               [](const Json::Value& zumet, IInviteCallback::DeleteContactsFromGroupResponseStruct& out) {
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.desc = JSON_GET_STRING(zumet, "desc");
                   out.del_count = JSON_GET_INT(zumet, "del_count");
               });
}

void LazyGroupContactsSyncCommand::excuteCommand(void* callbackArg, const void* request, void*)
{
    takeCallback(callbackArg);
    const auto& r = invite::recordOf<IInvite::ContactsInGroupRequestStruct>(request);
    // The form has the same parameters as a removal; only the path tells the server which of the
    // two is meant, so the right kPath matters.
    postForm(kPath,
             invite::deviceQuery().add("group_name", r.group_name).add("contacts", invite::memberText(r.contacts)));
}

void LazyGroupContactsSyncCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    answerInto(this, callback, &IInviteCallback::lazyGroupContactsSyncCallback, body, length,
               [](const Json::Value& zumet, IInviteCallback::LazyGroupContactsSyncResponseStruct& out) {
                   JSON_GET_RESULT_CODE(zumet, out.result_code);
                   out.desc = JSON_GET_STRING(zumet, "desc");
                   // The count is read as 64 bits and then turned into decimal text, because the
                   // result field is a string: 42 becomes "42".
                   out.sync_count = std::to_string(JSON_GET_INT64(zumet, "sync_count"));
               });
}
