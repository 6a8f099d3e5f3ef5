#include "logic/contacts/ContactRecords.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"

namespace logic::contacts {

namespace {

constexpr ContactKeys kPlainContent { "mail", "main_phone", "work_state", false };
constexpr ContactKeys kPlainParents { "mail", "main_phone", "work_state", true };
constexpr ContactKeys kEnvelopedContent { "email", "main_number", "wrok_state", true };
constexpr ContactKeys kEnvelopedParents { "email", "main_number", "wrok_state", false };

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
    response.result_code = JSON_GET_INT(zumet, "result_code");
    response.desc = JSON_GET_STRING(zumet, "desc");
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

} // namespace logic::contacts
