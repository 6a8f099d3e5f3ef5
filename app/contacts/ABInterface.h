#pragma once
// An older, thin reader over the phone's address book: made, it opens a
// handle (without asking for access) and copies all people as they are at
// that moment; the readers hand out one property of a person, or one entry
// of a multi-value. Any thread; an object is used by one thread at a time.

#include "platform/device/AddressBook.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {
class Image;
}

class ABInterface {
public:
    using Record = platform::AddressBookRecord;
    using MultiValue = platform::AddressBookMultiValue;

    ABInterface();

    // A copy of the people read when this object was made (empty without a
    // handle).
    std::vector<Record> allContacts() const;

    static std::optional<std::string> personName(const Record& person);
    static std::optional<std::string> lastName(const Record& person);
    static std::optional<std::string> middleName(const Record& person);
    static std::optional<std::string> prefix(const Record& person);
    static std::optional<std::string> suffix(const Record& person);
    static std::optional<std::string> nickName(const Record& person);
    static std::optional<std::string> firstNamePhonetic(const Record& person);
    static std::optional<std::string> lastNamePhonetic(const Record& person);
    static std::optional<std::string> middleNamePhonetic(const Record& person);
    static std::optional<std::string> organization(const Record& person);
    static std::optional<std::string> jobtitle(const Record& person);
    static std::optional<std::string> department(const Record& person);
    static std::optional<std::string> note(const Record& person);
    // Seconds since 1970.
    static std::optional<double> birthday(const Record& person);
    static std::optional<double> firstKnow(const Record& person);
    static std::optional<double> lastKnow(const Record& person);
    static std::optional<int> recordType(const Record& person);

    static MultiValue emails(const Record& person);
    static MultiValue address(const Record& person);
    static MultiValue dates(const Record& person);
    static MultiValue instantMessage(const Record& person);
    static MultiValue phone(const Record& person);
    static MultiValue url(const Record& person);

    // Values at `index`; nothing past the end.
    static std::optional<std::string> emailContent(const MultiValue& values, std::size_t index);
    static std::optional<std::string> personAddress(const MultiValue& values, std::size_t index);
    static std::optional<std::string> datesContent(const MultiValue& values, std::size_t index);
    static std::optional<std::string> instantMessageContent(const MultiValue& values, std::size_t index);
    static std::optional<std::string> personPhone(const MultiValue& values, std::size_t index);
    static std::optional<std::string> urlContent(const MultiValue& values, std::size_t index);
    // Localized labels at `index`; nothing past the end or without a label.
    static std::optional<std::string> emailLabel(const MultiValue& values, std::size_t index);
    static std::optional<std::string> datesLabel(const MultiValue& values, std::size_t index);
    static std::optional<std::string> personPhoneLabel(const MultiValue& values, std::size_t index);
    static std::optional<std::string> urlLabel(const MultiValue& values, std::size_t index);
    // Raw labels at `index`.
    static std::optional<std::string> addressLabel(const MultiValue& values, std::size_t index);
    static std::optional<std::string> instantMessageLabel(const MultiValue& values, std::size_t index);

    // The person's picture; nothing without one or when it cannot be read.
    static std::shared_ptr<gfx::Image> image(const Record& person);

    // Adds a person with this first name and one number labelled mobile,
    // and saves, on a handle of its own. False when the book cannot be
    // opened or the save is refused (nothing is then stored).
    static bool insertContactToAddressBookWithNamePhone(const std::string& name, const std::string& phone);

private:
    std::shared_ptr<platform::AddressBook> m_addressBook;
    std::vector<Record> m_results;
};
