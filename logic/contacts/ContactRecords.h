#pragma once
// Reading directory nodes out of answers. The commands of the directory read
// the same node under different key names (the plain and the enveloped
// structure answers name e-mail, main number and work state differently, and
// not every list carries the user name); the key set says which. Tolerant of
// every type: a text sent as a number reads as empty, a count sent as a
// number text reads as that number. Also what the enveloped detail requests
// share in sending and reading. Stateless; main thread.

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/IContacts.h"

#include <cstddef>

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

// Fills result_code and desc and, when the payload holds "result", the
// user's managers, colleagues, department members, department chain and
// direct reports; true when it held "result".
bool readMyDepartmentPayload(const Json::Value& zumet, IContactsCallback::ContactsMyDepartmentResponseStruct& response);

// Which person answer to read: the domain one ("result" > "person", typed
// calls, reporting lines) or the older one ("person", three number lists).
enum class PersonShape { Domain, Older };

void readPersonDetailPayload(const Json::Value& zumet, PersonShape shape,
                             IContactsCallback::ContactsPersonDetailResponseStruct& response);

// Fills result_code, desc and, from "result", every contact (with or without
// an id) and the pager unless it is an array. `workStateKey` names the
// member the work state is read from.
void readSearchPayload(const Json::Value& zumet, const char* workStateKey,
                       IContactsCallback::ContactsSearchResponseStruct& response);

// The department detail, my department and person detail travel in the
// envelope and keep a successful answer for an hour of use and of storage.
void sealAndCacheForAnHour(HttpClient& client);

// Reads the answer of an enveloped directory request; a body that is no
// answer is logged to the log file (secrets masked) before it is reported.
logic::CommandAnswer readEnvelopedAnswer(const char* body, std::size_t length);

} // namespace logic::contacts
