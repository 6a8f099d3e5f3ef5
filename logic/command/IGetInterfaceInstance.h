#pragma once
// The process-wide entry to the nine service modules. Main thread only.

class IAccount;
class IAssistant;
class IProceeding;
class IInvite;
class IShortcutRemind;
class IMore;
class IProjectTeam;
class IContacts;
class INotify;

class IGetInterfaceInstance {
public:
    virtual ~IGetInterfaceInstance() = default;

    // Each creates its module on the first call and keeps it; never null.
    virtual IAccount* getIAccountInstance() = 0;
    virtual IAssistant* getIAssistantInstance() = 0;
    virtual IProceeding* getIProceedingInstance() = 0;
    virtual IInvite* getIInviteInstance() = 0;
    virtual IShortcutRemind* getIShortcutRemindInstance() = 0;
    virtual IMore* getIMoreInstance() = 0;
    virtual IProjectTeam* getIProjectTeamInstance() = 0;
    virtual IContacts* getIContactsInstance() = 0;
    virtual INotify* getINotifyInstance() = 0;
};
