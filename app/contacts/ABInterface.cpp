/*
 * Reads people from the platform's address book so that a null record, an index past the end or a
 * missing label yields an empty result rather than an error. The constructor takes the list of
 * people once; the static readers work on the record or multi-value handed to them. Multi-values
 * are read in two steps: phone(person) fetches the list, then personPhone(list, i) and
 * personPhoneLabel(list, i) pick the value and label of the same entry. Writing happens only in
 * insertContactToAddressBookWithNamePhone, on a separate handle.
 */
#include "app/contacts/ABInterface.h"

#include "platform/graphics/Image.h"

namespace {

// The null check sits here, so the text readers below can pass a record straight through.
std::optional<std::string> property(const ABInterface::Record& person, platform::AddressBookProperty which)
{
    return person ? person->value(which) : std::nullopt;
}

// A null record gives an empty list, on which each index reader then returns nullopt.
ABInterface::MultiValue multiValue(const ABInterface::Record& person, platform::AddressBookMultiProperty which)
{
    return person ? person->multiValue(which) : ABInterface::MultiValue {};
}

// With two entries, indexes 0 and 1 give values and index 2 gives nullopt. The result is a string
// of its own and may outlive the list.
std::optional<std::string> valueAt(const ABInterface::MultiValue& values, std::size_t index)
{
    return index < values.size() ? std::optional<std::string>(values[index].value) : std::nullopt;
}

// An entry may lack a label, so nullopt means either no such entry or an unlabelled one.
std::optional<std::string> rawLabelAt(const ABInterface::MultiValue& values, std::size_t index)
{
    return index < values.size() ? values[index].label : std::nullopt;
}

// localizedLabel is called only for a label that exists; nullopt passes through unchanged.
std::optional<std::string> localizedLabelAt(const ABInterface::MultiValue& values, std::size_t index)
{
    const std::optional<std::string> raw = rawLabelAt(values, index);
    return raw ? std::optional<std::string>(platform::AddressBook::localizedLabel(*raw)) : std::nullopt;
}

} // namespace

using platform::AddressBookMultiProperty;
using platform::AddressBookProperty;

ABInterface::ABInterface()
    : m_addressBook(platform::AddressBook::create())
{
    // Without a handle m_results stays empty, so a caller of allContacts() cannot tell a failed
    // open from an empty address book.
    if (m_addressBook)
        m_results = m_addressBook->copyAllPeople();
}

// The list is filled in the constructor and nowhere else: people added later, even through this
// class, need a new ABInterface to show up.
std::vector<ABInterface::Record> ABInterface::allContacts() const
{
    return m_results;
}

// Gives the first name alone; a full name has to be joined from this, middleName and lastName.
std::optional<std::string> ABInterface::personName(const Record& person)
{
    return property(person, AddressBookProperty::FirstName);
}

std::optional<std::string> ABInterface::lastName(const Record& person)
{
    return property(person, AddressBookProperty::LastName);
}

std::optional<std::string> ABInterface::middleName(const Record& person)
{
    return property(person, AddressBookProperty::MiddleName);
}

std::optional<std::string> ABInterface::prefix(const Record& person)
{
    return property(person, AddressBookProperty::Prefix);
}

std::optional<std::string> ABInterface::suffix(const Record& person)
{
    return property(person, AddressBookProperty::Suffix);
}

std::optional<std::string> ABInterface::nickName(const Record& person)
{
    return property(person, AddressBookProperty::Nickname);
}

std::optional<std::string> ABInterface::firstNamePhonetic(const Record& person)
{
    return property(person, AddressBookProperty::FirstNamePhonetic);
}

std::optional<std::string> ABInterface::lastNamePhonetic(const Record& person)
{
    return property(person, AddressBookProperty::LastNamePhonetic);
}

std::optional<std::string> ABInterface::middleNamePhonetic(const Record& person)
{
    return property(person, AddressBookProperty::MiddleNamePhonetic);
}

std::optional<std::string> ABInterface::organization(const Record& person)
{
    return property(person, AddressBookProperty::Organization);
}

std::optional<std::string> ABInterface::jobtitle(const Record& person)
{
    return property(person, AddressBookProperty::JobTitle);
}

std::optional<std::string> ABInterface::department(const Record& person)
{
    return property(person, AddressBookProperty::Department);
}

std::optional<std::string> ABInterface::note(const Record& person)
{
    return property(person, AddressBookProperty::Note);
}

std::optional<double> ABInterface::birthday(const Record& person)
{
    return person ? person->birthday : std::nullopt;
}

// The date is the record's creation; lastKnow gives its last modification.
std::optional<double> ABInterface::firstKnow(const Record& person)
{
    return person ? person->creationDate : std::nullopt;
}

std::optional<double> ABInterface::lastKnow(const Record& person)
{
    return person ? person->modificationDate : std::nullopt;
}

// The record's kind is converted to a plain int, and nullopt means there was no record.
std::optional<int> ABInterface::recordType(const Record& person)
{
    return person ? std::optional<int>(person->kind) : std::nullopt;
}

ABInterface::MultiValue ABInterface::emails(const Record& person)
{
    return multiValue(person, AddressBookMultiProperty::Email);
}

ABInterface::MultiValue ABInterface::address(const Record& person)
{
    return multiValue(person, AddressBookMultiProperty::Address);
}

ABInterface::MultiValue ABInterface::dates(const Record& person)
{
    return multiValue(person, AddressBookMultiProperty::Date);
}

ABInterface::MultiValue ABInterface::instantMessage(const Record& person)
{
    return multiValue(person, AddressBookMultiProperty::InstantMessage);
}

ABInterface::MultiValue ABInterface::phone(const Record& person)
{
    return multiValue(person, AddressBookMultiProperty::Phone);
}

ABInterface::MultiValue ABInterface::url(const Record& person)
{
    return multiValue(person, AddressBookMultiProperty::URL);
}

// The six value readers share valueAt and do not check which kind of list they get: personPhone on
// a list from emails() returns an e-mail address. Pairing list and reader is up to the caller.
std::optional<std::string> ABInterface::emailContent(const MultiValue& values, std::size_t index)
{
    return valueAt(values, index);
}

std::optional<std::string> ABInterface::personAddress(const MultiValue& values, std::size_t index)
{
    return valueAt(values, index);
}

std::optional<std::string> ABInterface::datesContent(const MultiValue& values, std::size_t index)
{
    return valueAt(values, index);
}

std::optional<std::string> ABInterface::instantMessageContent(const MultiValue& values, std::size_t index)
{
    return valueAt(values, index);
}

std::optional<std::string> ABInterface::personPhone(const MultiValue& values, std::size_t index)
{
    return valueAt(values, index);
}

std::optional<std::string> ABInterface::urlContent(const MultiValue& values, std::size_t index)
{
    return valueAt(values, index);
}

// Email, date, phone and URL labels are localized, so they are for display rather than for
// comparing with the platform's label constants.
std::optional<std::string> ABInterface::emailLabel(const MultiValue& values, std::size_t index)
{
    return localizedLabelAt(values, index);
}

std::optional<std::string> ABInterface::datesLabel(const MultiValue& values, std::size_t index)
{
    return localizedLabelAt(values, index);
}

std::optional<std::string> ABInterface::personPhoneLabel(const MultiValue& values, std::size_t index)
{
    return localizedLabelAt(values, index);
}

std::optional<std::string> ABInterface::urlLabel(const MultiValue& values, std::size_t index)
{
    return localizedLabelAt(values, index);
}

// Address and instant-message labels come back as stored, so they can look different from those of
// the four readers above.
std::optional<std::string> ABInterface::addressLabel(const MultiValue& values, std::size_t index)
{
    return rawLabelAt(values, index);
}

std::optional<std::string> ABInterface::instantMessageLabel(const MultiValue& values, std::size_t index)
{
    return rawLabelAt(values, index);
}

std::shared_ptr<gfx::Image> ABInterface::image(const Record& person)
{
    if (!person || !person->imageData)
        return nullptr;
    // The bytes are passed as a view into the record's own data, with no copy made here, so the
    // record has to stay alive through the decoding.
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(person->imageData->data());
    std::shared_ptr<gfx::Image> picture = gfx::Image::fromData({ bytes, person->imageData->size() });
    // A failed decoding may show as null or as an empty picture; both become null, so callers have
    // one case to test.
    return picture && !picture->isEmpty() ? picture : nullptr;
}

// The whole name goes into firstName, so a two-word name is not split into first and last. No
// existing person is looked up first.
bool ABInterface::insertContactToAddressBookWithNamePhone(const std::string& name, const std::string& phone)
{
    std::shared_ptr<platform::AddressBook> book = platform::AddressBook::create();
    if (!book)
        return false;
    platform::AddressBookPerson person;
    person.firstName = name;
    person.phones.push_back({ platform::AddressBookLabel::kMobile, phone });
    // Adding changes only the open handle; the save stores it, so it must come second, and its
    // outcome is the one returned.
    book->addRecord(person);
    return book->save();
}
