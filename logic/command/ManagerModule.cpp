/*
 * Keeps one lazily built manager, and through it one lazily built module per service and the list
 * of commands under way. A command enters the list through addCommand and leaves it through
 * deleteCommand, which also frees it; whatever is still listed is freed when the manager is
 * destroyed. Nothing here locks, so all calls must come from one thread.
 */
#include "logic/command/ManagerModule.h"

#include "foundation/ravo_os_unix.h"
#include "logic/account/AccountModule.h"
#include "logic/assistant/AssistantModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/contacts/ContactsModule.h"
#include "logic/command/ICommand.h"
#include "logic/projectteam/IProjectTeamModule.h"
#include "logic/invite/InviteModule.h"
#include "logic/core/Settings.h"
#include "logic/more/MoreModule.h"
#include "logic/notify/NotifyModule.h"
#include "logic/proceeding/ProceedingModule.h"
#include "logic/shortcutremind/ShortcutRemindModule.h"
#include "platform/security/Keychain.h"

#include <algorithm>

namespace {

// A plain pointer, so no destructor runs at process exit.
ManagerModule* g_shared = nullptr;

// The slot owns the module; callers borrow a pointer that stays valid until the manager's
// destructor resets the slot.
template <class Module>
Module* moduleOf(std::unique_ptr<Module>& slot)
{
    if (!slot)
        slot = std::make_unique<Module>();
    return slot.get();
}

} // namespace

ManagerModule* ManagerModule::sharedManagerModule()
{
    if (!g_shared)
        g_shared = new ManagerModule();
    return g_shared;
}

void ManagerModule::resetForTesting()
{
    delete g_shared;
    g_shared = nullptr;
}

ManagerModule::ManagerModule()
    : m_dataFolder(getDocumentDir())
{
    // The log files lie directly in the data folder.
    const std::string logDirectory = m_dataFolder + "/";
    ravo_foundation_init(logDirectory.c_str());
}

ManagerModule::~ManagerModule()
{
    // Commands still under way go with their exchanges, so no late answer
    // reaches a callback object that is gone by then.
    const std::vector<ICommand*> pending = std::move(m_commands);
    // A moved-from vector has no guaranteed content. Emptying it means a deleteCommand call made
    // during the loop finds nothing and cannot free a command twice.
    m_commands.clear();
    for (ICommand* command : pending)
        delete command;
    ravo_foundation_shutdown();
    m_account.reset();
    m_assistant.reset();
    m_proceeding.reset();
    m_shortcutRemind.reset();
    m_invite.reset();
    m_more.reset();
    m_projectTeam.reset();
    m_contacts.reset();
    m_notify.reset();
}

IAccount* ManagerModule::getIAccountInstance() { return moduleOf(m_account); }
IAssistant* ManagerModule::getIAssistantInstance() { return moduleOf(m_assistant); }
IProceeding* ManagerModule::getIProceedingInstance() { return moduleOf(m_proceeding); }
IInvite* ManagerModule::getIInviteInstance() { return moduleOf(m_invite); }
IShortcutRemind* ManagerModule::getIShortcutRemindInstance() { return moduleOf(m_shortcutRemind); }
IMore* ManagerModule::getIMoreInstance() { return moduleOf(m_more); }
IProjectTeam* ManagerModule::getIProjectTeamInstance() { return moduleOf(m_projectTeam); }
IContacts* ManagerModule::getIContactsInstance() { return moduleOf(m_contacts); }
INotify* ManagerModule::getINotifyInstance() { return moduleOf(m_notify); }

ICommand* ManagerModule::addCommand(ICommand* command)
{
    // Null and repeats are not listed but still returned. A second entry would outlive the single
    // erase in deleteCommand and dangle.
    if (command && !findCommand(command))
        m_commands.push_back(command);
    return command;
}

bool ManagerModule::findCommand(const ICommand* command) const
{
    return std::find(m_commands.begin(), m_commands.end(), command) != m_commands.end();
}

void ManagerModule::deleteCommand(ICommand* command)
{
    // Compares addresses only, so an unlisted pointer is never dereferenced: with A and B listed,
    // deleting A twice leaves B.
    auto listed = std::find(m_commands.begin(), m_commands.end(), command);
    if (listed == m_commands.end())
        return;
    // Erased before the delete, while the iterator is still valid and in case the destructor
    // reaches the list.
    m_commands.erase(listed);
    delete command;
}

// Listed commands and created modules are untouched.
void ManagerModule::doLogout()
{
    platform::Keychain::shared().remove("kToken");
    clearHandOffToken();
}
