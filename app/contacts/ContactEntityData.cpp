/*
 * Turns directory answers, member dictionaries and device contacts into list nodes and the details
 * behind them. A structure answer runs record by record through the node factory, whose resulting
 * type then decides where placeByKind puts the node or whether it is dropped. Nodes and person
 * cards feed each other: a card can be copied from a finished node, and a card loaded later can
 * refresh its node's texts. These are copies, so changing one side does not change the other until
 * a reload is called.
 */
#include "app/contacts/ContactEntityData.h"

#include "app/contacts/ContactLocationPersonData.h"
#include "app/shell/Utility.h"

namespace {

using ContactRecord = IContactsCallback::EnterpriseContactStruct;

bool presentAndFilled(const OptionalText& text)
{
    return text && !text->empty();
}

// The result is a list even when nothing survives, so a card built from an answer has present,
// possibly empty, phone lists. For example {"", "12", ""} gives {"12"}.
ContactPersonEntity::PhoneList withoutEmptyTexts(const std::list<std::string>& phones)
{
    ContactPersonEntity::PhoneList kept;
    for (const std::string& phone : phones) {
        if (!phone.empty())
            kept.push_back(phone);
    }
    return kept;
}

// Departments go in front (so they end up in reverse order), persons and
// public numbers after them in order, anything else is left out.
void placeByKind(ContactEntityList& list, std::shared_ptr<ContactEntityData> node)
{
    // The answer D1, P1, D2, P2 (D departments, P persons) grows as D1; D1 P1; D2 D1 P1; D2 D1 P1
    // P2.
    if (node->type() == ContactEntityData::Person || node->type() == ContactEntityData::PublicNumber)
        list.push_back(std::move(node));
    else if (node->type() == ContactEntityData::Department)
        list.insert(list.begin(), std::move(node));
}

} // namespace

std::shared_ptr<ContactEntityData> ContactEntityData::initWithEnterpriseContactStruct(const ContactRecord& record)
{
    auto node = std::make_shared<ContactEntityData>();
    node->m_contact_id = record.id;
    node->m_name = record.name;
    // With an unmatched type word neither branch runs and the type stays Other, which makes
    // placeByKind discard the node.
    if (record.type == "person" || record.type == "public_res") {
        node->m_type = record.type == "person" ? Person : PublicNumber;
        node->m_station = record.station;
        node->m_department = record.department;
        node->m_main_number = record.main_phone;
        node->m_mail = record.mail;
        node->m_work_state = record.work_state;
        node->m_user_name = record.user_name;
    } else if (record.type == "depart") {
        node->m_type = Department;
        node->m_station = std::string();
        node->m_department = std::string();
        node->m_main_number = std::string();
        node->m_mail = std::string();
        node->m_work_state = std::string();
        node->m_sub_depart_number = record.sub_depart_number;
        node->m_sub_children_self = record.sub_children_self;
        node->m_sub_children_all = record.sub_children_all;
    }
    return node;
}

std::shared_ptr<ContactEntityData> ContactEntityData::initWithDict(const platform::Value& member)
{
    auto node = std::make_shared<ContactEntityData>();
    // The blank node has type Other, absent texts and no detail, so callers can't tell the failure
    // by a null pointer.
    if (!member.isDictionary())
        return node;
    // A missing key reads as empty text.
    auto text = [&member](const char* key) { return OptionalText(member[key].string()); };
    node->m_type = Person;
    node->m_station = text("station");
    node->m_department = text("department");
    node->m_main_number = text("main_phone");
    node->m_mail = text("email");
    node->m_contact_id = text("member_id");
    // The member records spell the key this way.
    node->m_work_state = text("wrok_state");
    node->m_name = text("member_name");
    node->m_user_name = text("user_name");
    // This has to follow the assignments above, because the card copies the node's texts as they
    // are at this moment. The main number is not among them and stays on the node alone.
    node->m_detail = ContactPersonEntity::initWithContactData(*node);
    return node;
}

std::shared_ptr<ContactEntityData> ContactEntityData::initLocalContactWithPhoneKey(const VkrAddressBook::Record& person,
                                                                                   VkrAddressBook& addressBook)
{
    auto node = std::make_shared<ContactEntityData>();
    auto contact = ContactLocationPersonData::initLocationPersonDataWithPhoneKey(person, addressBook);
    // One number serves as both id and main number. A contact without a usable first number gets a
    // present but empty text in both, and contacts sharing a first number share an id.
    node->m_contact_id = contact->contact_id();
    node->m_main_number = contact->contact_id();
    // Set first so that a contact without mail entries ends up with an empty text, not an absent
    // one.
    node->m_mail = std::string();
    if (contact->mails() && !contact->mails()->empty())
        node->m_mail = contact->mails()->front()["emailContent"].string();
    node->m_department = contact->department();
    node->m_station = contact->station();
    // The two parts are joined without a separator: "Li" and "Wei" give "LiWei".
    node->m_name = contact->lastName() + contact->firstName();
    node->m_type = DeviceContact;
    node->m_work_state = std::string();
    // The move comes last because the lines above still read from the contact.
    node->m_detail = std::move(contact);
    return node;
}

void ContactEntityData::reloadByContactPersonEntity(const ContactPersonEntity& card)
{
    // Two absent ids do not count as a match, so a node without an id is never refreshed.
    if (!m_contact_id || !card.contact_id() || *m_contact_id != *card.contact_id())
        return;
    // An empty card text can't erase what the node has: a card with name "" and department "Sales"
    // turns "Li", "IT" into "Li", "Sales". If the name does change, pinyin forms made from the old
    // one stay stored, but keptNamePinyin stops returning them.
    if (presentAndFilled(card.name()))
        m_name = card.name();
    if (presentAndFilled(card.department()))
        m_department = card.department();
    if (presentAndFilled(card.station()))
        m_station = card.station();
    if (presentAndFilled(card.work_state()))
        m_work_state = card.work_state();
}

ContactEntityData::NamePinyin ContactEntityData::NamePinyin::of(std::string name)
{
    NamePinyin forms;
    forms.full = Utility::pinyinFromChiniseString(name);
    forms.initials = Utility::getPinyinAllFirstLetter(name);
    // Moved only after both conversions have read the text; it is kept so that a later rename can
    // be detected.
    forms.name = std::move(name);
    return forms;
}

std::shared_ptr<ContactPersonEntity> ContactPersonEntity::initWithContactData(const ContactEntityData& node)
{
    auto card = std::make_shared<ContactPersonEntity>();
    card->m_contact_id = node.contact_id();
    card->m_name = node.name();
    card->m_station = node.station();
    card->m_department = node.department();
    card->m_mail = node.mail();
    card->m_work_state = node.work_state();
    card->m_id_code = node.user_name();
    card->m_place = std::string();
    return card;
}

std::shared_ptr<ContactPersonEntity> ContactPersonEntity::initWithEnterpriseContactStruct(
    const IContactsCallback::ContactsPersonDetailResponseStruct& reply)
{
    auto card = std::make_shared<ContactPersonEntity>();
    card->m_contact_id = reply.person_id;
    card->m_id_code = reply.id_code;
    card->m_mail = reply.email;
    card->m_department = reply.department;
    card->m_place = reply.place;
    card->m_station = reply.station;
    card->m_name = reply.name;
    card->m_work_state = reply.work_state;
    card->m_type = ContactEntityData::Person;
    card->m_matched_phones = withoutEmptyTexts(reply.matched_phones);
    card->m_business_phones = withoutEmptyTexts(reply.business_phones);
    card->m_personal_phones = withoutEmptyTexts(reply.personal_phones);
    return card;
}

std::shared_ptr<ContactDepartmentEntity> ContactDepartmentEntity::initWithContactsStructureResponseStruct(
    const IContactsCallback::ContactsStructureResponseStruct& reply)
{
    auto department = std::make_shared<ContactDepartmentEntity>();
    ContactEntityList children;
    for (const ContactRecord& record : reply.contacts) {
        // Only children are filtered by id; the parents below are taken as they come.
        if (!ContactEntityData::isListedRecord(record))
            continue;
        placeByKind(children, ContactEntityData::initWithEnterpriseContactStruct(record));
    }
    // Every parent, reversed: the last one the answer lists is the
    // department that was asked for.
    ContactEntityList parents;
    for (const ContactRecord& record : reply.parents)
        parents.insert(parents.begin(), ContactEntityData::initWithEnterpriseContactStruct(record));
    // The check also guards front(), which must not be called on an empty vector. Parents listed
    // as Root, A, B are stored as B, A, Root, so B supplies the id and name.
    if (parents.empty()) {
        department->m_contact_id = "0";
        department->m_name = std::string();
    } else {
        department->m_contact_id = parents.front()->contact_id();
        department->m_name = parents.front()->name();
    }
    // Both lists are moved in only after the id and name were read from the parents.
    department->m_childrenArray = std::move(children);
    department->m_parentsArray = std::move(parents);
    return department;
}

std::shared_ptr<ContactDepartmentEntity> ContactDepartmentEntity::initWithEnterpriseContactStruct(const ContactRecord& record)
{
    auto department = std::make_shared<ContactDepartmentEntity>();
    department->m_contact_id = record.id;
    department->m_name = record.name;
    department->m_sub_depart_number = record.sub_depart_number;
    department->m_sub_children_self = record.sub_children_self;
    department->m_sub_children_all = record.sub_children_all;
    department->m_type = ContactEntityData::Department;
    return department;
}

void ContactDepartmentEntity::reloadDepartmentWithContactsStructureResponseStruct(
    const IContactsCallback::ContactsStructureResponseStruct& reply)
{
    // Both lists are made of new nodes, so anyone still holding the old ones keeps them unchanged.
    ContactEntityList children;
    for (const ContactRecord& record : reply.contacts)
        placeByKind(children, ContactEntityData::initWithEnterpriseContactStruct(record));
    ContactEntityList parents;
    // Parents go through placeByKind here, so one of an unknown kind is dropped and a person would
    // land behind the departments. When all are departments, the order is the same reversed one as
    // in the factory.
    for (const ContactRecord& record : reply.parents)
        placeByKind(parents, ContactEntityData::initWithEnterpriseContactStruct(record));
    m_childrenArray = std::move(children);
    m_parentsArray = std::move(parents);
}
