#pragma once
// Reading directory nodes out of answers. The commands of the directory read
// the same node under different key names (the plain and the enveloped
// structure answers name e-mail, main number and work state differently, and
// not every list carries the user name); the key set says which. Tolerant of
// every type: a text sent as a number reads as empty, a count sent as a
// number text reads as that number. Stateless; main thread.

#include "logic/contacts/IContacts.h"

#include <json/value.h>

namespace logic::contacts {

struct ContactKeys {
    const char* mail;
    const char* mainPhone;
    const char* workState;
    bool readUserName;
};

// Which structure answer a payload comes from.
enum class StructureLayout {
    Plain, // "contacts" > "contact", "parents" an array
    Enveloped, // "contacts" > "contact", "parents" > "contact"
};

using Contact = IContactsCallback::EnterpriseContactStruct;
using ContactList = std::list<Contact>;

Contact readContact(const Json::Value& element, const ContactKeys& keys);

// One record per element of `list` (an array's elements, an object's member
// values), also for elements that are no object; nothing for anything else.
void readContacts(const Json::Value& list, const ContactKeys& keys, ContactList& out);

// Fills result_code and desc from the payload and, when it holds "result",
// the content and then the parents; true when it held "result".
bool readStructurePayload(const Json::Value& zumet, StructureLayout layout,
                          IContactsCallback::ContactsStructureResponseStruct& response);

} // namespace logic::contacts
