#pragma once
// The directory's screen-facing model. A ContactEntityData is one row of
// every directory list: a person, a department, a contact of the phone's
// address book or a public number. Its detail, once loaded, is a person
// card (ContactPersonEntity), a department (ContactDepartmentEntity) or a
// device contact (ContactLocationPersonData).
//
// Entities are shared: one node may sit in several lists at once, and no
// entity refers back to what holds it. An absent text or list is not an
// empty one (a department made from a record has empty texts but no user
// name). Built and read on the main thread, except device-contact nodes,
// which the device-contact store builds on its loading thread and hands
// over finished.

#include "app/contacts/VkrAddressBook.h"
#include "logic/contacts/IContacts.h"
#include "platform/core/Value.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ContactEntityData;
class ContactPersonEntity;
using ContactEntityList = std::vector<std::shared_ptr<ContactEntityData>>;
using OptionalText = std::optional<std::string>;

class ContactEntityData : public platform::Object {
public:
    enum Type : std::int32_t { Other = 0, Person = 1, Department = 2, DeviceContact = 3, PublicNumber = 4 };

    // The record's id and name always; the rest by its type word, compared
    // exactly: a person or public number copies its texts, a department its
    // counts (and empty texts), any other word nothing more. The record's
    // place is never taken.
    static std::shared_ptr<ContactEntityData> initWithEnterpriseContactStruct(
        const IContactsCallback::EnterpriseContactStruct& record);
    // A person from a member dictionary (missing keys read as empty), with a
    // card made from the node; a blank node for anything but a dictionary.
    static std::shared_ptr<ContactEntityData> initWithDict(const platform::Value& member);
    // A device contact read through the bridge; its name is the last name
    // followed by the first, its id the first phone number.
    static std::shared_ptr<ContactEntityData> initLocalContactWithPhoneKey(const VkrAddressBook::Record& person,
                                                                           VkrAddressBook& addressBook);
    // The enterprise store's node with the record's id, or a new one that
    // the store then lists among its nodes (defined with the store).
    static std::shared_ptr<ContactEntityData> contactEntityDataWithEnterpriseContactStruct(
        const IContactsCallback::EnterpriseContactStruct& record);

    // Whether a directory answer's record names someone to list: an empty
    // id, or the server's "null", lists nothing.
    static bool isListedRecord(const IContactsCallback::EnterpriseContactStruct& record)
    {
        return !record.id.empty() && record.id != "null";
    }

    // Takes the card's non-empty name, department, station and work state
    // when the card is of this node; the detail stays.
    void reloadByContactPersonEntity(const ContactPersonEntity& card);

    // A name's two pinyin forms as the directory search matches them: the
    // whole pinyin and the first letter of each syllable, both upper case.
    struct NamePinyin {
        std::string name; // what they were made from
        std::string full;
        std::string initials;
        static NamePinyin of(std::string name);
    };
    // Forms kept with the node; the device-contact store keeps them for its
    // nodes while it loads, before it hands them over, and they are not
    // changed afterwards. Nothing when none were kept or the name has
    // changed since.
    const NamePinyin* keptNamePinyin() const
    {
        return m_namePinyin && m_namePinyin->name == m_name.value_or(std::string()) ? m_namePinyin.get() : nullptr;
    }
    bool hasKeptNamePinyin() const { return m_namePinyin != nullptr; }
    void setNamePinyin(NamePinyin forms) { m_namePinyin = std::make_shared<const NamePinyin>(std::move(forms)); }
    void keepNamePinyin() { setNamePinyin(NamePinyin::of(m_name.value_or(std::string()))); }

    const OptionalText& contact_id() const { return m_contact_id; }
    void setContact_id(OptionalText text) { m_contact_id = std::move(text); }
    std::int32_t type() const { return m_type; }
    void setType(std::int32_t type) { m_type = type; }
    const OptionalText& name() const { return m_name; }
    void setName(OptionalText text) { m_name = std::move(text); }
    const OptionalText& station() const { return m_station; }
    void setStation(OptionalText text) { m_station = std::move(text); }
    const OptionalText& department() const { return m_department; }
    void setDepartment(OptionalText text) { m_department = std::move(text); }
    const OptionalText& main_number() const { return m_main_number; }
    void setMain_number(OptionalText text) { m_main_number = std::move(text); }
    const OptionalText& mail() const { return m_mail; }
    void setMail(OptionalText text) { m_mail = std::move(text); }
    const OptionalText& work_state() const { return m_work_state; }
    void setWork_state(OptionalText text) { m_work_state = std::move(text); }
    std::int32_t sub_depart_number() const { return m_sub_depart_number; }
    void setSub_depart_number(std::int32_t count) { m_sub_depart_number = count; }
    std::int32_t sub_children_self() const { return m_sub_children_self; }
    void setSub_children_self(std::int32_t count) { m_sub_children_self = count; }
    std::int32_t sub_children_all() const { return m_sub_children_all; }
    void setSub_children_all(std::int32_t count) { m_sub_children_all = count; }
    // Nothing until loaded.
    const std::shared_ptr<platform::Object>& detail() const { return m_detail; }
    void setDetail(std::shared_ptr<platform::Object> detail) { m_detail = std::move(detail); }
    template <class T>
    std::shared_ptr<T> detailAs() const { return std::dynamic_pointer_cast<T>(m_detail); }
    const OptionalText& user_name() const { return m_user_name; }
    void setUser_name(OptionalText text) { m_user_name = std::move(text); }

private:
    OptionalText m_contact_id;
    std::int32_t m_type { Other };
    OptionalText m_name;
    OptionalText m_station;
    OptionalText m_department;
    OptionalText m_main_number;
    OptionalText m_mail;
    OptionalText m_work_state;
    std::int32_t m_sub_depart_number { 0 };
    std::int32_t m_sub_children_self { 0 };
    std::int32_t m_sub_children_all { 0 };
    std::shared_ptr<platform::Object> m_detail;
    OptionalText m_user_name;
    // Behind a pointer: most nodes never have forms.
    std::shared_ptr<const NamePinyin> m_namePinyin;
};

// A person's card: texts, phone lists and reporting lines.
class ContactPersonEntity : public platform::Object {
public:
    using PhoneList = std::vector<std::string>;

    // The node's texts, its user name as the id code and an empty place; no
    // lists; type 0.
    static std::shared_ptr<ContactPersonEntity> initWithContactData(const ContactEntityData& node);
    // A person-detail answer: texts, type 1 and the three phone lists without
    // empty entries. The reporting lines stay absent for the caller to fill.
    static std::shared_ptr<ContactPersonEntity> initWithEnterpriseContactStruct(
        const IContactsCallback::ContactsPersonDetailResponseStruct& reply);

    const OptionalText& contact_id() const { return m_contact_id; }
    void setContact_id(OptionalText text) { m_contact_id = std::move(text); }
    std::int32_t type() const { return m_type; }
    void setType(std::int32_t type) { m_type = type; }
    const OptionalText& name() const { return m_name; }
    void setName(OptionalText text) { m_name = std::move(text); }
    const OptionalText& station() const { return m_station; }
    void setStation(OptionalText text) { m_station = std::move(text); }
    const OptionalText& department() const { return m_department; }
    void setDepartment(OptionalText text) { m_department = std::move(text); }
    const OptionalText& id_code() const { return m_id_code; }
    void setId_code(OptionalText text) { m_id_code = std::move(text); }
    const OptionalText& place() const { return m_place; }
    void setPlace(OptionalText text) { m_place = std::move(text); }
    const OptionalText& mail() const { return m_mail; }
    void setMail(OptionalText text) { m_mail = std::move(text); }
    const OptionalText& work_state() const { return m_work_state; }
    void setWork_state(OptionalText text) { m_work_state = std::move(text); }
    const std::optional<PhoneList>& personal_phones() const { return m_personal_phones; }
    void setPersonal_phones(std::optional<PhoneList> phones) { m_personal_phones = std::move(phones); }
    const std::optional<PhoneList>& business_phones() const { return m_business_phones; }
    void setBusiness_phones(std::optional<PhoneList> phones) { m_business_phones = std::move(phones); }
    const std::optional<PhoneList>& matched_phones() const { return m_matched_phones; }
    void setMatched_phones(std::optional<PhoneList> phones) { m_matched_phones = std::move(phones); }
    const std::optional<ContactEntityList>& manager() const { return m_manager; }
    void setManager(std::optional<ContactEntityList> nodes) { m_manager = std::move(nodes); }
    const std::optional<ContactEntityList>& same_manager() const { return m_same_manager; }
    void setSame_manager(std::optional<ContactEntityList> nodes) { m_same_manager = std::move(nodes); }
    const std::optional<ContactEntityList>& direct_reports() const { return m_direct_reports; }
    void setDirect_reports(std::optional<ContactEntityList> nodes) { m_direct_reports = std::move(nodes); }

private:
    OptionalText m_contact_id;
    std::int32_t m_type { 0 };
    OptionalText m_name;
    OptionalText m_station;
    OptionalText m_department;
    OptionalText m_id_code;
    OptionalText m_place;
    OptionalText m_mail;
    OptionalText m_work_state;
    std::optional<PhoneList> m_personal_phones;
    std::optional<PhoneList> m_business_phones;
    std::optional<PhoneList> m_matched_phones;
    std::optional<ContactEntityList> m_manager;
    std::optional<ContactEntityList> m_same_manager;
    std::optional<ContactEntityList> m_direct_reports;
};

// A department's children (sub-departments first, then persons) and its
// line of parents.
class ContactDepartmentEntity : public platform::Object {
public:
    // From a structure or department-detail answer: the children without
    // blank or "null" ids and without other kinds, departments in front in
    // reverse answer order, persons and public numbers (the top of the tree
    // lists them) after them in answer order; the parents
    // reversed, so the first is the department asked for and gives its id
    // and name ("0" and "" without parents). Type and counts stay 0.
    static std::shared_ptr<ContactDepartmentEntity> initWithContactsStructureResponseStruct(
        const IContactsCallback::ContactsStructureResponseStruct& reply);
    // Id, name and counts of a department record, type 2, no lists.
    static std::shared_ptr<ContactDepartmentEntity> initWithEnterpriseContactStruct(
        const IContactsCallback::EnterpriseContactStruct& record);

    // Replaces both lists from an answer, placing departments in front and
    // persons and public numbers after them, without the id filter; id,
    // name, type and counts stay.
    void reloadDepartmentWithContactsStructureResponseStruct(
        const IContactsCallback::ContactsStructureResponseStruct& reply);

    const OptionalText& contact_id() const { return m_contact_id; }
    void setContact_id(OptionalText text) { m_contact_id = std::move(text); }
    std::int32_t type() const { return m_type; }
    void setType(std::int32_t type) { m_type = type; }
    const OptionalText& name() const { return m_name; }
    void setName(OptionalText text) { m_name = std::move(text); }
    std::int32_t sub_depart_number() const { return m_sub_depart_number; }
    void setSub_depart_number(std::int32_t count) { m_sub_depart_number = count; }
    std::int32_t sub_children_self() const { return m_sub_children_self; }
    void setSub_children_self(std::int32_t count) { m_sub_children_self = count; }
    std::int32_t sub_children_all() const { return m_sub_children_all; }
    void setSub_children_all(std::int32_t count) { m_sub_children_all = count; }
    const std::optional<ContactEntityList>& childrenArray() const { return m_childrenArray; }
    void setChildrenArray(std::optional<ContactEntityList> nodes) { m_childrenArray = std::move(nodes); }
    const std::optional<ContactEntityList>& parentsArray() const { return m_parentsArray; }
    void setParentsArray(std::optional<ContactEntityList> nodes) { m_parentsArray = std::move(nodes); }

private:
    OptionalText m_contact_id;
    std::int32_t m_type { 0 };
    OptionalText m_name;
    std::int32_t m_sub_depart_number { 0 };
    std::int32_t m_sub_children_self { 0 };
    std::int32_t m_sub_children_all { 0 };
    std::optional<ContactEntityList> m_childrenArray;
    std::optional<ContactEntityList> m_parentsArray;
};
