#pragma once
// The address-book tab's world: signed in to the in-process demo enterprise
// as 张三, a caller directory written for the favourites' look-ups, the
// phone's own address book, and a device root that is jailbroken (its call
// log readable) only when a test says so.

#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/VkrAddressBook.h"
#include "app/contacts/addressbook/FavoriteContactsCell.h"
#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/GlobalDB.h"
#include "logic/contacts/ContactDBHandle.h"
#include "platform/core/DeviceRoot.h"
#include "platform/device/AddressBook.h"
#include "platform/device/CallHistory.h"
#include "platform/ui/Animation.h"
#include "platform/ui/PopupPanel.h"
#include "tests/app/contacts/DeviceBook.h"
#include "tests/app/contacts/BrowserFixture.h"
#include "tests/server/CallerDirectory.h"

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace addressbooktest {

inline constexpr const char* kHashKey = "tab-hash-key";
inline constexpr const char* kInfoKey = "tab-info-key";

class TabFixture : public browsertest::BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        platform::AddressBook::resetProcessState();
        TalkRecordHandle::resetSharedForTesting();
        z_clearContactInfoQueryCache();
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
    }

    void TearDown() override
    {
        z_clearContactInfoQueryCache();
        ContactRootViewController::attemptDealloc();
        LocationGetContactsStruct::attemptDealloc();
        VkrAddressBook::releaseAddressBook();
        TalkRecordHandle::resetSharedForTesting();
        SqlDabase::Destroy();
        ui::PopupPanel::reset();
        ui::Animation::reset();
        platform::AddressBook::resetProcessState();
        BrowserTest::TearDown();
    }

    // The call log becomes readable; the data folder, and with it the main
    // database, moves with the marker.
    static void jailbreak()
    {
        std::filesystem::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        TalkRecordHandle::resetSharedForTesting();
    }

    // The caller data a sign-in brings.
    static void callerDirectory(const std::vector<testserver::CallerPerson>& people)
    {
        setEnterpriseName("示例科技");
        ASSERT_TRUE(setHashKeyValue(kHashKey));
        ASSERT_TRUE(setInfoKeyValue(kInfoKey));
        const std::string db = testserver::CallerDirectory::database(people, { kHashKey, kInfoKey });
        ASSERT_TRUE(writeDB(static_cast<long>(db.size()), db.data()));
    }

    using Someone = contactstest::Someone;
    // Saved straight into the phone's book, then read by the shared reader.
    static void phoneContacts(const std::vector<Someone>& people)
    {
        contactstest::storeInDeviceBook(people);
        if (testing::Test::HasFatalFailure())
            return;
        const auto shared = VkrAddressBook::sharAddressBook();
        shared->updateAllContacts();
        shared->allContactEntity();
    }

    // Frequently-called rows as the call-log reader writes them.
    static void favourites(const std::vector<std::pair<std::string, std::string>>& rows)
    {
        ProjectTeamDatabaseHandle::createFavoriteContactsTable();
        for (const auto& [address, calls] : rows)
            ProjectTeamDatabaseHandle::insertFavoriteContactsWithAddressCountryCodeNumberOfCallsTotalCallDurationDate(
                address, "cn", calls, "60", "1699000000");
    }

    static std::string callsOf(const std::string& address)
    {
        const auto rows = ProjectTeamDatabaseHandle::selectFavoriteContactWithPhone(address);
        return rows.empty() ? std::string("<none>") : rows.front().at("numberOfCalls").string();
    }
};

} // namespace addressbooktest
