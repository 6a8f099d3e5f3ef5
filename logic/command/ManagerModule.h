#pragma once
// The module manager: the process's one entry to the nine service modules
// (each created on first use) and the owner of the live commands, which it
// deletes when a command's answer handler asks for it. Creating it starts
// the foundation library with the log in the data folder. Main thread only.

#include "logic/command/IGetInterfaceInstance.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

class AccountModule;
class AssistantModule;
class ProceedingModule;
class ShortcutRemindModule;
class InviteModule;
class MoreModule;
class IProjectTeamModule;
class ContactsModule;
class NotifyModule;
class ICommand;

class ManagerModule : public IGetInterfaceInstance {
public:
    // Created on the first call; lives until the process ends.
    static ManagerModule* sharedManagerModule();
    // Destroys the shared manager (commands still listed are not deleted) so
    // that the next sharedManagerModule builds a new one. Tests only.
    static void resetForTesting();

    ~ManagerModule() override;
    ManagerModule(const ManagerModule&) = delete;
    ManagerModule& operator=(const ManagerModule&) = delete;

    IAccount* getIAccountInstance() override;
    IAssistant* getIAssistantInstance() override;
    IProceeding* getIProceedingInstance() override;
    IInvite* getIInviteInstance() override;
    IShortcutRemind* getIShortcutRemindInstance() override;
    IMore* getIMoreInstance() override;
    IProjectTeam* getIProjectTeamInstance() override;
    IContacts* getIContactsInstance() override;
    INotify* getINotifyInstance() override;

    // Appends the command unless it is listed already; returns it.
    ICommand* addCommand(ICommand* command);
    bool findCommand(const ICommand* command) const;
    // A listed command is removed and deleted; anything else is left alone.
    void deleteCommand(ICommand* command);
    std::size_t commandCount() const { return m_commands.size(); }

    // Logout hook: the session ends here. The token leaves the keychain and
    // the extension's hand-off file; what the next sign-in shows (enterprise,
    // user name) and the user's data stay.
    void doLogout();

    const std::string& dataFolder() const { return m_dataFolder; }

private:
    ManagerModule();

    std::string m_dataFolder;
    std::unique_ptr<AccountModule> m_account;
    std::unique_ptr<AssistantModule> m_assistant;
    std::unique_ptr<ProceedingModule> m_proceeding;
    std::unique_ptr<ShortcutRemindModule> m_shortcutRemind;
    std::unique_ptr<InviteModule> m_invite;
    std::unique_ptr<MoreModule> m_more;
    std::unique_ptr<IProjectTeamModule> m_projectTeam;
    std::unique_ptr<ContactsModule> m_contacts;
    std::unique_ptr<NotifyModule> m_notify;
    std::vector<ICommand*> m_commands; // oldest first; not owned until deleteCommand
};
