/*
 * Turns parsed directory answers into the records that the contact callbacks receive. Each payload
 * reader takes the result code and text first and the content after them, so an answer without
 * content still delivers its outcome. Lists of nodes end in readContact, where a key set picks the
 * member names that differ between answers. The readers append and never clear, so a caller passes
 * a freshly made response. The last two functions serve the enveloped requests: one is called
 * before sending, the other on the body that comes back.
 */
#include "logic/contacts/ContactRecords.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"

#include <cstdint>
#include <string_view>

namespace logic::contacts {

namespace {

constexpr ContactKeys kPlainContent { "mail", "main_phone", "work_state", false };
constexpr ContactKeys kPlainParents { "mail", "main_phone", "work_state", true };
// The strings are looked up exactly as spelt, wrok_state included; changing a letter would look
// for a different member.
constexpr ContactKeys kEnvelopedContent { "email", "main_number", "wrok_state", true };
constexpr ContactKeys kEnvelopedParents { "email", "main_number", "wrok_state", false };
// People named beside the user or a colleague (managers, colleagues under
// the same manager, direct reports), and the members and the chain of the
// user's own department.
constexpr ContactKeys kRelatedPerson { "mail", "main_phone", "work_state", true };
// Mixes the two namings: the e-mail under the plain name, the main number under the enveloped one,
// so neither structure key set can stand in for it.
constexpr ContactKeys kMyDepartmentMember { "mail", "main_number", "work_state", true };

// The call type that marks a work number in the domain person answer.
constexpr std::string_view kWorkPhoneType = "工作电话";

// Steps down two levels, so "manager" yields the value at manager > contact. The result refers
// into the parsed answer and must not outlive it.
const Json::Value& contactListOf(const Json::Value& container, const char* name)
{
    return memberOf(memberOf(container, name), "contact");
}

// Only elements that carry an id name a colleague one can open.
void readRelatedPersons(const Json::Value& person, const char* name, ContactList& out)
{
    forEachElement(contactListOf(person, name), [&](const Json::Value& element) {
        if (JSON_IsMember(element, "id"))
            out.push_back(readContact(element, kRelatedPerson));
    });
}

// The station key is a parameter because the domain answer holds that text under station and the
// older one under vocation. Phone numbers and related people are left to the caller.
void readPersonTexts(const Json::Value& person, const char* stationKey,
                     IContactsCallback::ContactsPersonDetailResponseStruct& response)
{
    response.person_id = JSON_GET_STRING(person, "person_id");
    response.id_code = JSON_GET_STRING(person, "id_code");
    response.email = JSON_GET_STRING(person, "email");
    response.department = JSON_GET_STRING(person, "department");
    response.place = JSON_GET_STRING(person, "place");
    response.station = JSON_GET_STRING(person, stationKey);
    response.name = JSON_GET_STRING(person, "name");
    response.work_state = JSON_GET_STRING(person, "work_state");
}

void readNumbers(const Json::Value& list, std::list<std::string>& out)
{
    forEachElement(list, [&](const Json::Value& entry) { out.push_back(JSON_GET_STRING(entry, "number")); });
}

} // namespace

Contact readContact(const Json::Value& element, const ContactKeys& keys)
{
    Contact contact;
    contact.id = JSON_GET_STRING(element, "id");
    contact.type = JSON_GET_STRING(element, "type");
    contact.name = JSON_GET_STRING(element, "name");
    contact.station = JSON_GET_STRING(element, "station");
    contact.department = JSON_GET_STRING(element, "department");
    contact.place = JSON_GET_STRING(element, "place");
    contact.mail = JSON_GET_STRING(element, keys.mail);
    contact.main_phone = JSON_GET_STRING(element, keys.mainPhone);
    contact.work_state = JSON_GET_STRING(element, keys.workState);
    // When the key set says no, user_name keeps the value a new record starts with, even if the
    // element has that member.
    if (keys.readUserName)
        contact.user_name = JSON_GET_STRING(element, "user_name");
    contact.sub_depart_number = JSON_GET_INT(element, "sub_depart_number");
    contact.sub_children_self = JSON_GET_INT(element, "sub_children_self");
    contact.sub_children_all = JSON_GET_INT(element, "sub_children_all");
    return contact;
}

void readContacts(const Json::Value& list, const ContactKeys& keys, ContactList& out)
{
    forEachElement(list, [&](const Json::Value& element) { out.push_back(readContact(element, keys)); });
}

bool readStructurePayload(const Json::Value& zumet, StructureLayout layout,
                          IContactsCallback::ContactsStructureResponseStruct& response)
{
    // Kept apart from the code itself: a missing or non-numeric code leaves result_code at its
    // starting value, and this flag tells that case from a code the server sent.
    response.result_code_given = JSON_GET_RESULT_CODE(zumet, response.result_code);
    response.desc = JSON_GET_STRING(zumet, "desc");
    // The false return keeps a department answer without content out of the response cache, even
    // when its code is 0.
    if (!JSON_IsMember(zumet, "result"))
        return false;
    const Json::Value& result = memberOf(zumet, "result");
    const Json::Value& content = memberOf(memberOf(result, "contacts"), "contact");
    if (layout == StructureLayout::Plain) {
        readContacts(content, kPlainContent, response.contacts);
        readContacts(memberOf(result, "parents"), kPlainParents, response.parents);
    } else {
        readContacts(content, kEnvelopedContent, response.contacts);
        readContacts(memberOf(memberOf(result, "parents"), "contact"), kEnvelopedParents, response.parents);
    }
    return true;
}

bool readMyDepartmentPayload(const Json::Value& zumet, IContactsCallback::ContactsMyDepartmentResponseStruct& response)
{
    JSON_GET_RESULT_CODE(zumet, response.result_code);
    response.desc = JSON_GET_STRING(zumet, "desc");
    if (!JSON_IsMember(zumet, "result"))
        return false;
    // Set as soon as the member exists, whatever is in it, so an answer with empty lists can be
    // told from one that had no content.
    response.result_given = true;
    const Json::Value& result = memberOf(zumet, "result");
    readContacts(contactListOf(result, "manager"), kRelatedPerson, response.manager);
    readContacts(contactListOf(result, "same_manager"), kRelatedPerson, response.same_manager);
    readContacts(contactListOf(result, "contacts"), kMyDepartmentMember, response.contacts);
    readContacts(contactListOf(result, "parents"), kMyDepartmentMember, response.parents);
    // The chain holds departments whatever the answer calls them.
    for (Contact& parent : response.parents) {
        // These values replace what readContact has just stored, so the loop has to come after the
        // parents are read: a node sent with sub_children_all 42 ends with 0.
        parent.type = "depart";
        parent.sub_depart_number = 0;
        parent.sub_children_self = 0;
        parent.sub_children_all = 0;
    }
    readContacts(contactListOf(result, "direct_reports"), kRelatedPerson, response.direct_reports);
    return true;
}

void readPersonDetailPayload(const Json::Value& zumet, PersonShape shape,
                             IContactsCallback::ContactsPersonDetailResponseStruct& response)
{
    response.result_code_given = JSON_GET_RESULT_CODE(zumet, response.result_code);
    response.desc = JSON_GET_STRING(zumet, "desc");
    if (shape == PersonShape::Domain) {
        const Json::Value& result = memberOf(zumet, "result");
        if (!JSON_IsMember(result, "person"))
            return;
        const Json::Value& person = memberOf(result, "person");
        readPersonTexts(person, "station", response);
        forEachElement(memberOf(memberOf(person, "all_calls"), "calls"), [&](const Json::Value& call) {
            // The type must equal the constant in full; any other type sends the number to the
            // personal list. One work call and two others give one matched and two personal
            // numbers, and business_phones stays untouched in this shape.
            const bool work = JSON_GET_STRING(call, "phone_type") == kWorkPhoneType;
            (work ? response.matched_phones : response.personal_phones)
                .push_back(JSON_GET_STRING(call, "phone_number"));
        });
        readRelatedPersons(person, "manager", response.manager);
        readRelatedPersons(person, "same_manager", response.same_manager);
        readRelatedPersons(person, "direct_reports", response.direct_reports);
        return;
    }
    if (!JSON_IsMember(zumet, "person"))
        return;
    const Json::Value& person = memberOf(zumet, "person");
    readPersonTexts(person, "vocation", response);
    const Json::Value& calls = memberOf(person, "all_calls");
    readNumbers(memberOf(calls, "matched_phones"), response.matched_phones);
    readNumbers(memberOf(calls, "business_phones"), response.business_phones);
    readNumbers(memberOf(calls, "personal_phones"), response.personal_phones);
}

void readSearchPayload(const Json::Value& zumet, const char* workStateKey,
                       IContactsCallback::ContactsSearchResponseStruct& response)
{
    response.result_code_given = JSON_GET_RESULT_CODE(zumet, response.result_code);
    response.desc = JSON_GET_STRING(zumet, "desc");
    if (!JSON_IsMember(zumet, "result"))
        return;
    const Json::Value& result = memberOf(zumet, "result");
    // Built per call because the member name of the work state comes from the caller. The set only
    // borrows that pointer, which has to stay valid until the contacts are read.
    const ContactKeys keys { "mail", "main_phone", workStateKey, true };
    readContacts(contactListOf(result, "contacts"), keys, response.contacts);
    const Json::Value& pager = memberOf(result, "pager");
    // An empty pager comes as [] when nothing is paged.
    if (JSON_IsMember(result, "pager") && !pager.isArray()) {
        // When this block is skipped, the three numbers keep the values the record started with.
        response.cur_page = JSON_GET_INT(pager, "cur_page");
        response.total_count = JSON_GET_INT(pager, "total_count");
        response.total_pages = JSON_GET_INT(pager, "total_pages");
    }
}

// Has to run before the request is sent, since it sets how the request travels. It only prepares
// caching: the response handler still has to call addMsgCache for an answer worth keeping.
void sealAndCacheForAnHour(HttpClient& client)
{
    constexpr std::int64_t kHour = 3600;
    client.setEncrypt(true);
    client.setUseMsgCache(true);
    client.configMsgCache(kHour, kHour);
}

logic::CommandAnswer readEnvelopedAnswer(const char* body, std::size_t length)
{
    // The body itself goes to the log file only: it may hold personal data.
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .logUnreadable = true };
    return logic::CommandAnswer::read(body, length, reading);
}

} // namespace logic::contacts
