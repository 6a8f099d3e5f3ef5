#pragma once
// The address-book record wrapper: one person of the phone's address book,
// held as the platform's record, made from a record id. Both makers ask for
// access as the bridge does (VkrAddressBook) and log to the console; a
// refusal on system 6.0 and later shows the access alert with no delegate,
// so its buttons only close it. Nothing calls them yet. Main thread (the
// alert).

#include "platform/device/AddressBook.h"

#include <cstdint>
#include <memory>

class ABRecordWrapper {
public:
    explicit ABRecordWrapper(platform::AddressBookRecord record);

    const platform::AddressBookRecord& record() const { return m_record; }

    // The person with `recordId`: through addressBookAdaptation on system
    // 6.0 and later; before that from a handle opened for the purpose, with
    // no question asked. Null when there is no such person.
    static std::shared_ptr<ABRecordWrapper> contactWithRecordID(std::int32_t recordId);

    // Logs the access status, asks for access on a handle of its own and,
    // when granted, wraps the person with `recordId` (null when there is
    // none). Without a handle it logs "copy address book failed! %p"; when
    // refused it shows the access alert on 6.0 and later. Null in both
    // cases.
    static std::shared_ptr<ABRecordWrapper> addressBookAdaptation(std::int32_t recordId);

private:
    static std::shared_ptr<ABRecordWrapper> wrap(platform::AddressBook& book, std::int32_t recordId);

    platform::AddressBookRecord m_record;
};
