#pragma once
// One contact of the phone's own address book as the directory shows it (the
// detail of a device-contact node, type 3), read once through the bridge at
// each load of the book and not changed afterwards. Built on the loading
// thread, read on the main thread after the hand-over.

#include "app/contacts/VkrAddressBook.h"
#include "platform/core/Value.h"

#include <memory>
#include <optional>
#include <string>

class ContactLocationPersonData : public platform::Object {
public:
    static constexpr int kDeviceContactType = 3;

    // The person's names, company, department and job title (a missing text
    // or "(null)" reads as empty), the bridge's phone and mail entries, and
    // the first phone number as the id (empty without one).
    static std::shared_ptr<ContactLocationPersonData> initLocationPersonDataWithPhoneKey(
        const VkrAddressBook::Record& person, VkrAddressBook& addressBook);

    const std::string& contact_id() const { return m_contact_id; }
    void setContact_id(std::string text) { m_contact_id = std::move(text); }
    const std::string& firstName() const { return m_firstName; }
    void setFirstName(std::string text) { m_firstName = std::move(text); }
    const std::string& middleName() const { return m_middleName; }
    void setMiddleName(std::string text) { m_middleName = std::move(text); }
    const std::string& lastName() const { return m_lastName; }
    void setLastName(std::string text) { m_lastName = std::move(text); }
    int type() const { return m_type; }
    void setType(int type) { m_type = type; }
    const std::string& organization() const { return m_organization; }
    void setOrganization(std::string text) { m_organization = std::move(text); }
    const std::string& department() const { return m_department; }
    void setDepartment(std::string text) { m_department = std::move(text); }
    const std::string& station() const { return m_station; }
    void setStation(std::string text) { m_station = std::move(text); }
    // {"emailLabel", "emailContent"} entries; nothing when unset.
    const std::optional<platform::Array>& mails() const { return m_mails; }
    void setMails(std::optional<platform::Array> mails) { m_mails = std::move(mails); }
    // {"label", "value"} entries; nothing when unset.
    const std::optional<platform::Array>& phones() const { return m_phones; }
    void setPhones(std::optional<platform::Array> phones) { m_phones = std::move(phones); }
    const std::string& place() const { return m_place; }
    void setPlace(std::string text) { m_place = std::move(text); }

private:
    std::string m_contact_id;
    std::string m_firstName;
    std::string m_middleName;
    std::string m_lastName;
    int m_type { kDeviceContactType };
    std::string m_organization;
    std::string m_department;
    std::string m_station;
    std::optional<platform::Array> m_mails;
    std::optional<platform::Array> m_phones;
    std::string m_place;
};
