/*
 * Holds one handle to the phone's address book together with the people last read through it, and
 * serves property look-ups, additions and deletion on top of them. A reload creates a handle, asks
 * for access and reads the people outside the lock, then swaps handle and lists in under it.
 * Additions wait until no reload is running and stay pending on the handle until a synchronize, or
 * the next handle swap, saves them. So updateAllContacts has to come first, then
 * addressBookSaveWithName, then synchronizeToAddressBook, whose answer also covers additions that
 * a swap could not save.
 */
#include "app/contacts/VkrAddressBook.h"

#include "app/shell/NSLogEx.h"
#include "app/shell/Utility.h"
#include "foundation/ravo_log.h"
#include "platform/core/Semaphore.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/Application.h"

#include <chrono>
#include <utility>
#include <cstdlib>

namespace {

// Guards both creation and release of the shared instance; it is separate from the instance's own
// m_mutex.
std::mutex gSharedBridgeMutex;
std::shared_ptr<VkrAddressBook> gSharedBridge;

// From 6.0 on the user decides about access to the address book; earlier systems have no such
// question, so callers treat access as given or skip the alert there.
bool systemIsSixOrLater()
{
    return Utility::getDeviceSystemVersion() >= 6.0;
}

std::string textOrEmpty(const std::optional<std::string>& text)
{
    return text.value_or(std::string());
}

// Takes out the marks wherever they stand and keeps everything else, a leading "+" included:
// "(555) 010-9999" becomes "5550109999".
std::string withoutPhoneMarks(std::string value)
{
    std::erase_if(value, [](char c) { return c == '-' || c == '(' || c == ')' || c == ' '; });
    return value;
}

} // namespace

const char* VkrAddressBook::authorizationStatusText(platform::AddressBookAuthorization status)
{
    switch (status) {
    case platform::AddressBookAuthorization::Authorized:
        return "This application is authorized to access the data class.";
    case platform::AddressBookAuthorization::NotDetermined:
        return "The user has not yet made a choice regarding whether this app can access the data class.";
    case platform::AddressBookAuthorization::Restricted:
        return "This application is not authorized to access the data class. The user cannot change this "
               "application’s status, possibly due to active restrictions such as parental controls being in "
               "place.";
    // Denied shares the final return, so a status outside the four enumerators also gets a text
    // rather than running off the end of the function.
    case platform::AddressBookAuthorization::Denied:
        break;
    }
    return " The user explicitly denied access to the data class for this application.";
}

std::shared_ptr<VkrAddressBook> VkrAddressBook::sharAddressBook()
{
    std::lock_guard lock(gSharedBridgeMutex);
    if (!gSharedBridge)
        gSharedBridge = std::make_shared<VkrAddressBook>();
    return gSharedBridge;
}

// Drops only the shared reference: callers still holding the pointer keep their instance alive,
// and the next sharAddressBook makes a new one with nothing loaded.
void VkrAddressBook::releaseAddressBook()
{
    std::lock_guard lock(gSharedBridgeMutex);
    gSharedBridge.reset();
}

bool VkrAddressBook::requestAccess(platform::AddressBook& book)
{
    // The answer comes on the address book's thread; this one only waits.
    auto answered = std::make_shared<platform::Semaphore>();
    // The callback shares ownership of both objects because this function can return as soon as
    // the semaphore is signalled, while the callback's thread is still inside signal().
    auto granted = std::make_shared<std::atomic<bool>>(false);
    book.requestAccess([answered, granted](bool yes, const platform::AddressBookError* error) {
        NSLOGEX("BLOCK CALLED %d", yes ? 1 : 0);
        if (error) {
            NSLOGEX("error code:%ld", error->code);
            NSLOGEX("error code:%s", error->description.c_str());
            NSLOGEX("error:%s", error->description.c_str());
        }
        // The answer is stored before the signal, so the waiting thread cannot wake up and read
        // the initial false.
        granted->store(yes);
        answered->signal();
    });
    answered->wait();
    return granted->load();
}

void VkrAddressBook::updateAllContacts()
{
    RAVO_LOG_DETRC("ENTER");
    {
        // Marked before the new handle exists, so an addition that starts
        // now waits for the swap.
        std::lock_guard lock(m_mutex);
        ++m_runningReloads;
        m_asynchAddressBook = true;
    }

    // Creating the handle, asking and reading the people run without m_mutex, since the user may
    // take long to answer; meanwhile readers still get the lists of the previous reload.
    std::shared_ptr<platform::AddressBook> book;
    bool granted = false;
    if (!systemIsSixOrLater()) {
        book = platform::AddressBook::create();
        granted = true;
    } else if (platform::AddressBook::hasAccessRequest()) {
        book = platform::AddressBook::create();
        if (book)
            granted = requestAccess(*book);
    }
    // Stays without a value when access is refused or there is no handle, which later tells "not
    // loaded" apart from a book with no people in it.
    std::optional<std::vector<Record>> people;
    if (granted && book)
        people = book->copyPeopleOfDefaultSourceByFirstName();

    {
        // Handle, people and record list change under one lock, so a reader never sees the list of
        // one reload beside the handle of another.
        std::lock_guard lock(m_mutex);
        replaceHandleLocked(std::move(book));
        m_allPeople = std::move(people);
        updateABRecordArrayLocked();
        m_bNeedUpdateContactEntityArray = true;
        // The flag falls only with the last of several overlapping reloads: with two running, the
        // first to finish leaves the count at 1 and the flag set, the second brings it to 0 and
        // clears it.
        m_asynchAddressBook = --m_runningReloads > 0;
    }
    // Several additions or synchronizes may be waiting; each tests the flag again after waking, as
    // another reload can still be running.
    m_reloadEnded.notify_all();
    RAVO_LOG_DETRC("LEAVE");
}

void VkrAddressBook::replaceHandleLocked(std::shared_ptr<platform::AddressBook> book)
{
    // Additions made on the old handle are kept, not dropped with it. When
    // they could not be, the synchronize of the additions under way reports
    // it; changes whose own synchronize already failed were reported there.
    if (m_addressBook && m_addressBook->hasUnsavedChanges() && !m_addressBook->save() && m_additionsUnderWay)
        m_lostAdditions = true;
    // A null `book` is stored too, and from then on additions are refused.
    m_addressBook = std::move(book);
}

void VkrAddressBook::updateABRecordArray()
{
    std::lock_guard lock(m_mutex);
    updateABRecordArrayLocked();
}

void VkrAddressBook::updateABRecordArrayLocked()
{
    // Cleared first, so that a reload without access leaves no value here instead of the previous
    // people; hasLoadedPeople relies on this.
    m_allcontacts.reset();
    if (m_allPeople)
        m_allcontacts = *m_allPeople;
}

bool VkrAddressBook::grantOrAlert(ui::AlertViewDelegate* delegate,
                                  const std::function<void(std::shared_ptr<platform::AddressBook>)>& keepHandle)
{
    const platform::AddressBookAuthorization status = platform::AddressBook::authorizationStatus();
    NSLOGEX("%s", authorizationStatusText(status));
    // The status decides only where the system has no access request; otherwise the answer to the
    // request replaces it.
    bool granted = status == platform::AddressBookAuthorization::Authorized;
    if (platform::AddressBook::hasAccessRequest()) {
        std::shared_ptr<platform::AddressBook> book = platform::AddressBook::create();
        // The handle is passed on before the question is asked, even when it is null, so the
        // receiver holds it whatever the answer is. It is called without a lock, which lets the
        // receiver take m_mutex itself.
        keepHandle(book);
        granted = book && requestAccess(*book);
    }
    if (!granted && systemIsSixOrLater())
        showAccessAlert(delegate);
    return granted;
}

void VkrAddressBook::addressBookAdaptation()
{
    const bool granted = grantOrAlert(this, [this](std::shared_ptr<platform::AddressBook> book) {
        std::lock_guard lock(m_mutex);
        replaceHandleLocked(std::move(book));
    });
    if (!granted)
        return;
    // The lock was not held while the user was answering, so a reload may have swapped the handle
    // since; hence the new test for null. Only m_allPeople is filled here: allContacts shows these
    // people after updateABRecordArray has run.
    std::lock_guard lock(m_mutex);
    if (m_addressBook)
        m_allPeople = m_addressBook->copyAllPeople();
    else
        NSLOGEX("copy address book failed! %p", static_cast<void*>(m_addressBook.get()));
}

void VkrAddressBook::showAccessAlert(ui::AlertViewDelegate* delegate)
{
    ui::AlertView::initWithTitle(platform::Bundle::localizedString("CVNote"), kAccessAlertMessage, delegate,
                                 platform::Bundle::localizedString("CVCancel"),
                                 { platform::Bundle::localizedString("CVOK") })
        ->show();
}

void VkrAddressBook::alertViewClickedButtonAtIndex(ui::AlertView&, int buttonIndex)
{
    if (buttonIndex != 1)
        return;
    ui::Application& application = ui::Application::shared();
    if (application.canOpenURL(kPrivacySettingsURL))
        application.openURL(kPrivacySettingsURL);
    else
        NSLOGEX("不能打开 URL:%s", kPrivacySettingsURL);
}

std::vector<VkrAddressBook::Record> VkrAddressBook::allContacts()
{
    std::lock_guard lock(m_mutex);
    // Empty both for a book without people and when nothing is loaded; hasLoadedPeople tells the
    // two apart.
    return m_allcontacts.value_or(std::vector<Record> {});
}

bool VkrAddressBook::hasLoadedPeople()
{
    std::lock_guard lock(m_mutex);
    return m_allcontacts.has_value();
}

std::optional<std::string> VkrAddressBook::firstName(const Record& person)
{
    return person ? person->firstName : std::nullopt;
}

std::optional<std::string> VkrAddressBook::lastName(const Record& person)
{
    return person ? person->lastName : std::nullopt;
}

std::optional<std::string> VkrAddressBook::organizationProperty(const Record& person)
{
    return person ? person->organization : std::nullopt;
}

std::optional<std::string> VkrAddressBook::departmentProperty(const Record& person)
{
    return person ? person->department : std::nullopt;
}

std::optional<std::string> VkrAddressBook::jobTitleProperty(const Record& person)
{
    return person ? person->jobTitle : std::nullopt;
}

VkrAddressBook::MultiValue VkrAddressBook::phone(const Record& person)
{
    return person ? person->phones : MultiValue {};
}

std::optional<std::string> VkrAddressBook::personPhone(const MultiValue& values, std::size_t index)
{
    // The index is unsigned, so a negative number passed by a caller turns into a huge one and
    // ends here as well.
    if (index >= values.size())
        return std::nullopt;
    return values[index].value;
}

platform::Array VkrAddressBook::emailProperty(const Record& person)
{
    platform::Array entries;
    if (!person)
        return entries;
    for (const platform::AddressBookEntry& entry : person->emails) {
        // Entries without a label are left out, whereas phoneProperty keeps them with an empty
        // label.
        if (!entry.label)
            continue;
        entries.push_back(platform::Dictionary {
            { "emailLabel", platform::AddressBook::localizedLabel(*entry.label) },
            { "emailContent", entry.value },
        });
    }
    return entries;
}

platform::Array VkrAddressBook::phoneProperty(const Record& person)
{
    platform::Array entries;
    if (!person)
        return entries;
    for (const platform::AddressBookEntry& entry : person->phones) {
        entries.push_back(platform::Dictionary {
            { "label", entry.label ? platform::AddressBook::localizedLabel(*entry.label) : std::string() },
            { "value", withoutPhoneMarks(entry.value) },
        });
    }
    return entries;
}

// `number` is compared with values already stripped by phoneProperty, so it must come without
// marks: "5550109999" finds a stored "(555) 010-9999", but the marked form finds nothing. The
// search runs on a copy, without holding the lock.
platform::Dictionary VkrAddressBook::selectPropertysWith(const std::string& number)
{
    const std::vector<Record> people = allContacts();
    for (const Record& person : people) {
        platform::Array phones = phoneProperty(person);
        for (const platform::Value& entry : phones) {
            if (entry["value"].string() != number)
                continue;
            // A null person has no phone entries and never gets this far, so the dereferences
            // hold. Moving `phones` invalidates `entry`, which is why the loop is left at once.
            // The name is last name then first name, with no space between.
            return ownerProperties(textOrEmpty(person->lastName) + textOrEmpty(person->firstName), std::move(phones),
                                   emailProperty(person), textOrEmpty(person->organization),
                                   textOrEmpty(person->department), textOrEmpty(person->jobTitle));
        }
    }
    return {};
}

platform::Dictionary VkrAddressBook::ownerProperties(std::string name, platform::Array phones,
                                                     platform::Array emails, std::string organization,
                                                     std::string department, std::string job)
{
    return platform::Dictionary {
        { "name", std::move(name) },
        { "phoneArray", std::move(phones) },
        { "emailArray", std::move(emails) },
        { "organization", std::move(organization) },
        { "department", std::move(department) },
        { "job", std::move(job) },
    };
}

void VkrAddressBook::waitForReloadLocked(std::unique_lock<std::mutex>& lock)
{
    // Rounds of a second, each ended early when the reload ends.
    while (m_asynchAddressBook.load()) {
        // Waiting releases m_mutex, which the reload needs to swap its results in and clear the
        // flag. The caller holds the lock again afterwards, but must re-read any member it tested
        // before.
        m_reloadEnded.wait_for(lock, std::chrono::seconds(1));
        NSLOGEX("sleep for wait");
    }
}

bool VkrAddressBook::addressBookSaveWithName(const std::string& name, const std::string& department,
                                             const std::string& job, const std::vector<std::string>& phones,
                                             const std::vector<std::string>& emails)
{
    platform::AddressBookPerson person;
    if (!name.empty())
        person.firstName = name;
    if (!department.empty())
        person.department = department;
    if (!job.empty())
        person.jobTitle = job;
    for (const std::string& email : emails)
        person.emails.push_back({ platform::AddressBookLabel::kWork, email });
    for (const std::string& number : phones)
        person.phones.push_back({ platform::AddressBookLabel::kMain, number });

    std::unique_lock lock(m_mutex);
    // Tested before waiting: with no handle yet the call fails at once, even while the first
    // reload is running.
    if (!m_addressBook)
        return false;
    waitForReloadLocked(lock);
    // Without access the handle would take the person and its save drop it.
    if (!m_addressBook || !m_allPeople)
        return false;
    m_addressBook->addRecord(person);
    // Tells a later handle swap that a failed save loses additions nobody has been told about yet.
    m_additionsUnderWay = true;
    return true;
}

bool VkrAddressBook::synchronizeToAddressBook()
{
    std::unique_lock lock(m_mutex);
    waitForReloadLocked(lock);
    // The additions since the last synchronize are this call's: what
    // happens to earlier ones was reported then.
    bool saved = !std::exchange(m_lostAdditions, false);
    m_additionsUnderWay = false;
    if (m_addressBook && m_addressBook->hasUnsavedChanges() && !m_addressBook->save())
        saved = false;
    return saved;
}

// Removals are collected on the handle and written by the one save at the end, along with other
// changes pending there. The loaded lists are not touched, so allContacts still returns the
// removed people until they are refreshed.
void VkrAddressBook::deleteAllContacts()
{
    std::unique_lock lock(m_mutex);
    if (!m_addressBook)
        return;
    for (const Record& person : m_addressBook->copyAllPeople())
        m_addressBook->removeRecord(person->recordId);
    m_addressBook->save();
    lock.unlock();
    NSLOGEX("已清空联系人。");
}

bool VkrAddressBook::needsUpdateContactEntityArray()
{
    std::lock_guard lock(m_mutex);
    return m_bNeedUpdateContactEntityArray;
}
