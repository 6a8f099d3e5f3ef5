#pragma once
// People written straight into the phone's address book of the test's device
// root, for the fixtures of the address-book readers and the contacts tab.

#include "platform/device/AddressBook.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace contactstest {

struct Someone {
    std::string first;
    std::string last;
    platform::AddressBookMultiValue phones;
    platform::AddressBookMultiValue emails = {};
    std::string organization = {};
};

// Written straight into the book of the test's device root, without asking
// for access, as the device itself would.
inline void storeInDeviceBook(const std::vector<Someone>& people)
{
    auto book = platform::AddressBook::createForDevice();
    ASSERT_TRUE(book);
    for (const Someone& each : people) {
        platform::AddressBookPerson person;
        if (!each.first.empty())
            person.firstName = each.first;
        if (!each.last.empty())
            person.lastName = each.last;
        if (!each.organization.empty())
            person.organization = each.organization;
        person.phones = each.phones;
        person.emails = each.emails;
        book->addRecord(person);
    }
    ASSERT_TRUE(book->save());
}

} // namespace contactstest
