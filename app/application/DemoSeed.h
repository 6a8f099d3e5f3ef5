#pragma once
// Demo data for `corvela --seed DIR`: every file of DIR is read and checked
// first, and only then loaded into the stand-ins of the device root, and
// only when that root is fresh (nothing stored in it yet), so that a second
// start never adds the people again. A file is known by its name:
//
//   address-book.json  {"people": [{"firstName", "lastName", "middleName",
//                      "nickname", "organization", "department", "jobTitle",
//                      "note" (texts, each optional), "phones", "emails",
//                      "urls" ([{"label", "value"}], label optional)}]}
//
// Main thread, before the application launches.

#include "platform/device/AddressBook.h"

#include <string>
#include <vector>

class DemoSeed {
public:
    // False, with a reason that names the file, when DIR cannot be read or
    // one of its files is unknown, not JSON or not of its form.
    bool read(const std::string& directory, std::string* error);

    // True when the current device root holds no file yet.
    static bool isFreshRoot();

    // Loads what read() took into the current device root. False, with a
    // reason, when a stand-in could not store it.
    bool apply(std::string* error) const;

    const std::vector<platform::AddressBookPerson>& people() const { return m_people; }

private:
    std::vector<platform::AddressBookPerson> m_people;
};
