/*
 * Copies one address book record into a plain object, reading each property through the bridge
 * once and cleaning the texts on the way. The phone entries are held locally until the id has been
 * taken from them.
 */
#include "app/contacts/ContactLocationPersonData.h"

namespace {

// The address book's readers may hand out the text "(null)" for a value that
// was never set; it shows as nothing.
std::string shownText(const std::optional<std::string>& text)
{
    if (!text || *text == "(null)")
        return {};
    return *text;
}

} // namespace

std::shared_ptr<ContactLocationPersonData> ContactLocationPersonData::initLocationPersonDataWithPhoneKey(
    const VkrAddressBook::Record& person, VkrAddressBook& addressBook)
{
    auto data = std::make_shared<ContactLocationPersonData>();
    platform::Array phones = addressBook.phoneProperty(person);
    data->setMails(addressBook.emailProperty(person));
    data->setOrganization(shownText(addressBook.organizationProperty(person)));
    data->setDepartment(shownText(addressBook.departmentProperty(person)));
    data->setStation(shownText(addressBook.jobTitleProperty(person)));
    data->setFirstName(shownText(addressBook.firstName(person)));
    data->setLastName(shownText(addressBook.lastName(person)));
    data->setType(kDeviceContactType);
    // Only the first entry is tried: if its value is not text, the id stays empty even when later
    // entries hold numbers.
    if (!phones.empty() && phones.front()["value"].isString())
        data->setContact_id(shownText(phones.front()["value"].string()));
    data->setPhones(std::move(phones));
    return data;
}
