/*
 * Turns a record id into a wrapped person by one of two routes, picked by system version: a handle
 * opened directly before 6.0, or one that VkrAddressBook hands over after a grant. Both end in
 * wrap(), so an unknown id gives null either way.
 */
#include "app/contacts/ABRecordWrapper.h"

#include "app/contacts/VkrAddressBook.h"
#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"

ABRecordWrapper::ABRecordWrapper(platform::AddressBookRecord record)
    : m_record(std::move(record))
{
}

std::shared_ptr<ABRecordWrapper> ABRecordWrapper::wrap(platform::AddressBook& book, std::int32_t recordId)
{
    platform::AddressBookRecord person = book.personWithRecordId(recordId);
    if (!person)
        return nullptr;
    return std::make_shared<ABRecordWrapper>(std::move(person));
}

std::shared_ptr<ABRecordWrapper> ABRecordWrapper::contactWithRecordID(std::int32_t recordId)
{
    if (Utility::getDeviceSystemVersion() >= 6.0)
        return addressBookAdaptation(recordId);
    // Before 6.0 the book needs no grant; the handle lives for this call only.
    std::shared_ptr<platform::AddressBook> book = platform::AddressBook::create();
    return book ? wrap(*book, recordId) : nullptr;
}

std::shared_ptr<ABRecordWrapper> ABRecordWrapper::addressBookAdaptation(std::int32_t recordId)
{
    std::shared_ptr<platform::AddressBook> book;
    // The lambda fills the local book by reference, so it has to run before grantOrAlert returns.
    // A refusal ends here; a grant with an empty handle goes on to the log line.
    if (!VkrAddressBook::grantOrAlert(nullptr, [&book](std::shared_ptr<platform::AddressBook> handle) {
            book = std::move(handle);
        }))
        return nullptr;
    if (book)
        return wrap(*book, recordId);
    NSLOGEX("copy address book failed! %p", static_cast<void*>(book.get()));
    return nullptr;
}
