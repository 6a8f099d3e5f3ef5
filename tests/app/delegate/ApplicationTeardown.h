#pragma once
// Ends what a launched application delegate left behind, in the order that
// keeps callbacks off freed objects, before the test's device root goes.

#include "app/account/AccountAdapter.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGetPhizData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/callhistory/CallHistoryCell.h"
#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactsAdapter.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/EnterPriseGetContactsStruct.h"
#include "app/more/MoreAdapter.h"
#include "app/notify/AnnouncementAdapter.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/UserDataRemovals.h"
#include "app/widgets/SignUpHooks.h"
#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/core/MessageCacheCenter.h"
#include "logic/push/Messager.h"
#include "platform/net/Reachability.h"
#include "platform/ui/Application.h"
#include "platform/ui/PopupPanel.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace apptest {

inline void tearDownApplication()
{
    std::weak_ptr<LocationGetContactsStruct> contacts = LocationGetContactsStruct::shareLocationGetContactsStruct();
    ui::Application::shared().reset();
    // An alert a case left up (a payment result, an expiry) is not the next case's.
    ui::PopupPanel::reset();
    MessagerManager::attemptDealloc();
    // Commands still under way go first: their callbacks are the adapters.
    ManagerModule::resetForTesting();
    AccountAdapter::resetForTesting();
    MoreAdapter::resetForTesting();
    AnnouncementAdapter::resetForTesting();
    AssistantAdapter::resetForTesting();
    ShortcutRemindAdapter::resetForTesting();
    ContactsAdapter::resetForTesting();
    AssistantGetSessionData::attemptDealloc();
    AssistantGetAssistantData::attemptDealloc();
    AssistantGetGiftData::attemptDealloc();
    AssistantGetPhizData::attemptDealloc();
    ShortcutHandle::attemptDealloc();
    // The sign-in made the enterprise store; the next test's sign-in makes
    // its own, with observers on that test's notification centre.
    EnterPriseGetContactsStruct::attemptDealloc();
    LocationGetContactsStruct::attemptDealloc();
    // The device contacts' load ends before the device root goes.
    ASSERT_TRUE(test::pumpUntil([&] { return contacts.expired(); }));
    ContactRootViewController::attemptDealloc();
    // The call-log reader took its read flag from this test's device root.
    TalkRecordHandle::resetSharedForTesting();
    clearContactInfoQueryCache();
    // Pushed team messages show the status bar; it goes before the device root.
    CustomStatueBar::atemptToDealloc();
    GlobalDB::shareDB().destroyDB();
    resetContactDBForTesting();
    MCC_close();
    platform::Reachability::clearNetworkStatusForTesting();
    // The hooks the launch filled.
    SignUpHooks::shared() = {};
    UserDataRemovals::removeAll();
}

} // namespace apptest
