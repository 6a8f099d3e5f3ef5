#pragma once
// The process-wide bridge to the phone's own address book. A reload loads
// the people of the default source (asking the user for access where the
// system does) and blocks its thread until the question is answered; the
// readers hand out a person's properties, the owner of a phone number, and
// additions wait for a running reload and go into the book on save.
//
// Any thread. One lock guards the handle and the lists: a reload swaps them
// under it, and readers work on copies taken under it. A reload never drops
// additions pending on the handle it replaces: it saves them first.

#include "platform/core/Value.h"
#include "platform/device/AddressBook.h"
#include "platform/ui/AlertView.h"

#include <atomic>
#include <map>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ContactEntityData;

class VkrAddressBook : public ui::AlertViewDelegate {
public:
    using Record = platform::AddressBookRecord;
    using MultiValue = platform::AddressBookMultiValue;

    static constexpr const char* kPrivacySettingsURL = "prefs:root=Privacy";
    static constexpr const char* kAccessAlertMessage =
        "邀请服务需要开启通讯录才能正常进行，请在:[设置->隐私->通讯录]中进行开启";

    // Made exactly once, also when several threads ask at the same moment.
    static std::shared_ptr<VkrAddressBook> sharAddressBook();
    static void releaseAddressBook();

    VkrAddressBook() = default;
    ~VkrAddressBook() override = default;
    VkrAddressBook(const VkrAddressBook&) = delete;
    VkrAddressBook& operator=(const VkrAddressBook&) = delete;

    bool isAsynchronAddressBook() const { return m_asynchAddressBook.load(); }

    // The reload. Blocks the calling thread until the access question is
    // answered (the answer comes on another thread, so the main thread may
    // call it).
    void updateAllContacts();
    // Rebuilds the record list from the people of the last reload.
    void updateABRecordArray();
    // Logs the access status, asks again and shows the access alert when
    // refused on 6.0 and later. Main thread (the alert).
    void addressBookAdaptation();
    // Button 1 of the access alert opens the privacy settings.
    void alertViewClickedButtonAtIndex(ui::AlertView& alertView, int buttonIndex) override;

    // What the access check writes to the console for each status.
    static const char* authorizationStatusText(platform::AddressBookAuthorization status);
    // Asks for access on `book`; blocks until answered.
    static bool requestAccess(platform::AddressBook& book);
    // Shows the alert that asks the user to allow access in the settings.
    static void showAccessAlert(ui::AlertViewDelegate* delegate);
    // The access check of addressBookAdaptation and of a single record's
    // look-up: logs the status; where the system asks for access, hands a
    // fresh handle to `keepHandle` and asks on it; when refused on 6.0 and
    // later, shows the access alert with `delegate`. Answers the grant.
    static bool grantOrAlert(ui::AlertViewDelegate* delegate,
                             const std::function<void(std::shared_ptr<platform::AddressBook>)>& keepHandle);

    // A copy of the records of the last reload (empty before it).
    std::vector<Record> allContacts();
    // The last reload got the people (access granted with a handle).
    bool hasLoadedPeople();

    static std::optional<std::string> firstName(const Record& person);
    static std::optional<std::string> lastName(const Record& person);
    static std::optional<std::string> organizationProperty(const Record& person);
    static std::optional<std::string> departmentProperty(const Record& person);
    static std::optional<std::string> jobTitleProperty(const Record& person);
    static MultiValue phone(const Record& person);
    // The value at `index`; nothing past the end.
    static std::optional<std::string> personPhone(const MultiValue& values, std::size_t index);
    // {"emailLabel", "emailContent"} per labelled entry, in order.
    static platform::Array emailProperty(const Record& person);
    // {"label", "value"} per entry, in order; the value without "-", "(",
    // ")" and spaces.
    static platform::Array phoneProperty(const Record& person);

    // The first person of the last reload with a phone entry equal to
    // `number`: {"name", "phoneArray", "emailArray", "organization",
    // "department", "job"}; an empty dictionary when none has it.
    platform::Dictionary selectPropertysWith(const std::string& number);

    // Adds one person to the book (saved by synchronizeToAddressBook); waits
    // while a reload runs. False before the first reload and when the last
    // one got no access: the book would not keep the person.
    bool addressBookSaveWithName(const std::string& name, const std::string& department, const std::string& job,
                                 const std::vector<std::string>& phones, const std::vector<std::string>& emails);
    // Saves the pending additions (with any an earlier failed save left on
    // the book). False when they could not be written, or when a reload
    // could not keep the additions made since the last call; what a reload
    // lost before an earlier call was reported to that call only.
    bool synchronizeToAddressBook();
    void deleteAllContacts();

    // Directory entities over the people of the last reload (defined in
    // VkrAddressBookExtend.cpp). They work on copies of the lists taken
    // under the lock and never hold it while reading people, so the store's
    // loading thread and the main thread may call them at once.

    // One device-contact node per person of the last reload, in its order;
    // rebuilt on every call once a reload has run.
    std::vector<std::shared_ptr<ContactEntityData>> allContactEntity();
    // Fills `keys` with the first letters in use ("A" to "Z", then "#") and
    // `indexMap` with the nodes under each, plus "depart" (never a key) for
    // departments. Callers pass both empty; nothing happens when either is
    // missing or before the entity list was first built.
    void InitIndexWithContacts(std::vector<std::string>* keys,
                               std::map<std::string, std::vector<std::shared_ptr<ContactEntityData>>>* indexMap);
    // The owner of `number` among the entities, a stored "+86" prefix
    // ignored; nothing when none has it or before the list was first built.
    std::optional<platform::Dictionary> getPropertyForCallHistory(const std::string& number);

    // Set by every reload, and never cleared.
    bool needsUpdateContactEntityArray();

private:
    // REQUIRES: m_mutex held through `lock`.
    void waitForReloadLocked(std::unique_lock<std::mutex>& lock);
    // Saves what is pending on the held handle, then holds `book`.
    // REQUIRES: m_mutex held.
    void replaceHandleLocked(std::shared_ptr<platform::AddressBook> book);
    // REQUIRES: m_mutex held.
    void updateABRecordArrayLocked();
    // The owner of a number as both owner look-ups answer it.
    static platform::Dictionary ownerProperties(std::string name, platform::Array phones, platform::Array emails,
                                                std::string organization, std::string department,
                                                std::string job);

    std::mutex m_mutex;
    std::condition_variable m_reloadEnded;
    std::shared_ptr<platform::AddressBook> m_addressBook;
    std::optional<std::vector<Record>> m_allPeople;
    std::optional<std::vector<Record>> m_allcontacts;
    std::optional<std::vector<std::shared_ptr<ContactEntityData>>> m_contactEntityArray;
    // Each number of the entity list (a stored "+86" prefix dropped) to the
    // first entity holding it; made with the list, so that the call list's
    // rows do not walk the whole book.
    std::unordered_map<std::string, std::size_t> m_entityOfNumber;
    std::atomic<bool> m_asynchAddressBook { false };
    // Reloads under way (two threads may reload at once).
    int m_runningReloads { 0 };
    bool m_bNeedUpdateContactEntityArray { false };
    // Additions were made since the last synchronize.
    bool m_additionsUnderWay { false };
    // A reload could not save the handle it replaced while additions since
    // the last synchronize were on it.
    bool m_lostAdditions { false };
};
