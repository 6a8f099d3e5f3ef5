#pragma once
// The phone's own address book: people with their properties and ordered
// labelled multi-values, kept in "<library>/AddressBook/AddressBook.sqlite3"
// of the device root (outside the application's data folder, so clearing
// the application's data keeps it). A handle has its own connection; what it
// adds or removes stays pending until save(). Person records are immutable
// shared values that outlive the handle that read them. Any thread.
//
// Access follows the device's privacy setting (per device root): on system
// version 6.0 and later a handle reads and saves only while the status is
// Authorized; before 6.0 every handle may.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;

namespace platform {

enum class AddressBookProperty {
    FirstName,
    LastName,
    MiddleName,
    Prefix,
    Suffix,
    Nickname,
    FirstNamePhonetic,
    LastNamePhonetic,
    MiddleNamePhonetic,
    Organization,
    Department,
    JobTitle,
    Note,
};

enum class AddressBookMultiProperty { Phone, Email, Address, Date, InstantMessage, URL };

// Raw labels of multi-value entries; AddressBook::localizedLabel turns them
// into the texts the user sees.
namespace AddressBookLabel {
inline constexpr const char* kMobile = "mobile";
inline constexpr const char* kMain = "main";
inline constexpr const char* kWork = "work";
inline constexpr const char* kHome = "home";
inline constexpr const char* kOther = "other";
inline constexpr const char* kHomeFax = "homefax";
inline constexpr const char* kWorkFax = "workfax";
inline constexpr const char* kPager = "pager";
inline constexpr const char* kBirthday = "birthday";
inline constexpr const char* kAnniversary = "anniversary";
inline constexpr const char* kHomePage = "homepage";
} // namespace AddressBookLabel

// 0 not yet asked, 1 restricted, 2 denied, 3 authorized.
enum class AddressBookAuthorization { NotDetermined = 0, Restricted = 1, Denied = 2, Authorized = 3 };

struct AddressBookEntry {
    // None for an entry without a label.
    std::optional<std::string> label;
    std::string value;

    bool operator==(const AddressBookEntry&) const = default;
};
using AddressBookMultiValue = std::vector<AddressBookEntry>;

struct AddressBookPerson {
    enum Kind { PersonKind = 0, OrganizationKind = 1 };

    // 0 until the person is saved.
    std::int32_t recordId { 0 };
    std::optional<std::string> firstName, lastName, middleName, prefix, suffix, nickname;
    std::optional<std::string> firstNamePhonetic, lastNamePhonetic, middleNamePhonetic;
    std::optional<std::string> organization, department, jobTitle, note;
    // Seconds since 1970.
    std::optional<double> birthday, creationDate, modificationDate;
    int kind { PersonKind };
    std::optional<std::string> imageData;
    AddressBookMultiValue phones, emails, addresses, dates, instantMessages, urls;

    const std::optional<std::string>& value(AddressBookProperty property) const;
    std::optional<std::string>& value(AddressBookProperty property);
    // Empty for none.
    const AddressBookMultiValue& multiValue(AddressBookMultiProperty property) const;
    AddressBookMultiValue& multiValue(AddressBookMultiProperty property);
};
using AddressBookRecord = std::shared_ptr<const AddressBookPerson>;

struct AddressBookError {
    long code { 0 };
    std::string description;
};

class AddressBook {
public:
    // A handle on the current root's book, the file and its schema made
    // when missing. None when the file cannot be opened.
    static std::shared_ptr<AddressBook> create();
    ~AddressBook();
    AddressBook(const AddressBook&) = delete;
    AddressBook& operator=(const AddressBook&) = delete;

    // Where the current root keeps the book.
    static std::string pathForCurrentRoot();

    // The people of the default source sorted by first name (Chinese
    // collation), all people by record id, their number, one by id. Empty
    // without access. Pending changes are not seen.
    std::vector<AddressBookRecord> copyPeopleOfDefaultSourceByFirstName();
    std::vector<AddressBookRecord> copyAllPeople();
    int personCount();
    AddressBookRecord personWithRecordId(std::int32_t recordId);

    // Kept until save() or the handle goes.
    void addRecord(const AddressBookPerson& person);
    void removeRecord(std::int32_t recordId);
    bool hasUnsavedChanges();
    // Writes the pending changes in one transaction. False (and the changes
    // stay pending) without access or when the write fails.
    bool save(AddressBookError* error = nullptr);

    // The text a raw label is shown as, from the bundle's "AddressBook"
    // string table; an unknown label as it is.
    static std::string localizedLabel(std::string_view rawLabel);

    // Access settings of the current device root (defaults: NotDetermined,
    // the user grants, the request call exists). Below system 6.0 (the
    // device facts' version) the book needs no grant.
    static AddressBookAuthorization authorizationStatus();
    static void setAuthorizationStatus(AddressBookAuthorization status);
    static void setAccessAnswer(bool grant);
    static bool hasAccessRequest();
    static void setHasAccessRequest(bool exists);
    // Asks once while NotDetermined (the answer becomes the status); the
    // completion runs on a thread of the address book, never the caller's,
    // so the caller may block until it has run. An error comes with a
    // refusal the user cannot change here (restricted).
    void requestAccess(std::function<void(bool granted, const AddressBookError* error)> completion);

    // While held, the user has not answered yet: completions wait, in
    // order, until the hold ends. Tests.
    static void holdAccessAnswers(bool hold);

    // Forgets what this process knows of every root (access settings,
    // opened files), as a new process would start. Tests.
    static void resetProcessState();

    // The device's own view for loading demo people: never asks for access.
    static std::shared_ptr<AddressBook> createForDevice();

private:
    struct Pending;
    explicit AddressBook(sqlite3* db, bool checked);
    bool accessible() const;

    std::mutex m_mutex;
    sqlite3* m_db { nullptr };
    const bool m_checked;
    std::vector<AddressBookPerson> m_added;
    std::vector<std::int32_t> m_removed;
};

} // namespace platform
