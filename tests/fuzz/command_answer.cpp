// Command answers: the JSON body read with each payload rule and payload
// member, then the payload through the field readers of the directory and
// the event modules, one per payload shape. The first byte picks the rule,
// the member, the reader and whether an unreadable body is logged.

#include "tests/fuzz/FuzzSupport.h"

#include "logic/command/CommandAnswer.h"
#include "logic/contacts/ContactRecords.h"
#include "logic/proceeding/EventReader.h"

#include <cstdlib>
#include <list>
#include <string_view>

namespace {

constexpr logic::PayloadRule kRules[] = { logic::PayloadRule::Member, logic::PayloadRule::NotNull,
                                          logic::PayloadRule::Object };
constexpr std::string_view kMembers[] = { "zumet", "event", "events", "gift" };

void readPayload(const Json::Value& payload, unsigned reader)
{
    namespace contacts = logic::contacts;
    switch (reader % 7) {
    case 0: {
        contacts::ContactList list;
        contacts::readContacts(payload, { "mail", "phone", "work_state", true }, list);
        break;
    }
    case 1: {
        IContactsCallback::ContactsStructureResponseStruct response;
        contacts::readStructurePayload(payload, contacts::StructureLayout::Plain, response);
        contacts::readStructurePayload(payload, contacts::StructureLayout::Enveloped, response);
        break;
    }
    case 2: {
        IContactsCallback::ContactsMyDepartmentResponseStruct response;
        contacts::readMyDepartmentPayload(payload, response);
        break;
    }
    case 3: {
        IContactsCallback::ContactsPersonDetailResponseStruct domain;
        contacts::readPersonDetailPayload(payload, contacts::PersonShape::Domain, domain);
        IContactsCallback::ContactsPersonDetailResponseStruct older;
        contacts::readPersonDetailPayload(payload, contacts::PersonShape::Older, older);
        break;
    }
    case 4: {
        IContactsCallback::ContactsSearchResponseStruct response;
        contacts::readSearchPayload(payload, "work_state", response);
        break;
    }
    case 5:
        (void)proceeding::readEventRecord(payload);
        break;
    default: {
        std::list<IProceedingCallback::EventReadResponseStruct> events;
        proceeding::readEventRecords(payload, events);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const unsigned pick = fuzz::takeByte(data, size);
    const logic::AnswerReading how {
        .payload = kRules[pick % 3],
        .logUnreadable = (pick & 0x80) != 0,
        .logParsed = false,
        .member = kMembers[(pick / 3) % 4],
    };
    const logic::CommandAnswer answer = logic::CommandAnswer::read(reinterpret_cast<const char*>(data), size, how);
    // A payload only in a readable answer, and never a null one unless the
    // rule lets null through.
    if (answer.hasPayload() && !answer.readable())
        std::abort();
    if (answer.hasPayload() && answer.payload().isNull() && how.payload != logic::PayloadRule::Member)
        std::abort();
    readPayload(answer.payload(), pick / 12);
    return 0;
}
