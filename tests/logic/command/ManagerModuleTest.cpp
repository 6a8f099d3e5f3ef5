/*
 * Checks the shared ManagerModule: that it is a single object which opens its log on first use,
 * creates each module once, and owns the commands listed with it. AbstractLogic creates a command,
 * lists it and starts it; from then on the manager's deleteCommand is what ends it. The tests
 * follow this through static counters, which stay readable after a command is gone, and reset the
 * manager after each test.
 */
#include "logic/account/AccountModule.h"
#include "logic/assistant/AssistantModule.h"
#include "logic/contacts/ContactsModule.h"
#include "logic/projectteam/IProjectTeamModule.h"
#include "logic/invite/InviteModule.h"
#include "logic/command/ManagerModule.h"
#include "logic/more/MoreModule.h"
#include "logic/notify/NotifyModule.h"
#include "logic/proceeding/ProceedingModule.h"
#include "logic/shortcutremind/ShortcutRemindModule.h"

#include "logic/command/AbstractLogic.h"
#include "logic/command/ICommand.h"
#include "logic/core/Settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>
#include <typeinfo>

namespace {

// The counters are static because the tests read them after the objects have been deleted. SetUp
// sets them back, since they would otherwise add up over the tests.
class CountedCommand : public ICommand {
public:
    static inline int destroyed = 0;
    static inline int started = 0;
    // Runs inside excuteCommand, as an answer from the cache would.
    static inline std::function<void(CountedCommand*)> onStart;

    ~CountedCommand() override { ++destroyed; }
    void excuteCommand(void*, const void*, void*) override
    {
        // Counted before the callback, which may delete this object. Nothing after the callback
        // touches a member.
        ++started;
        if (onStart)
            onStart(this);
    }
};

class ManagerModuleTest : public testing::Test {
protected:
    void SetUp() override
    {
        CountedCommand::destroyed = 0;
        CountedCommand::started = 0;
        CountedCommand::onStart = nullptr;
    }
    // Removes the shared object, so its modules and listed commands do not reach the next test,
    // where the first access creates a new one.
    void TearDown() override { ManagerModule::resetForTesting(); }

    ManagerModule& manager() { return *ManagerModule::sharedManagerModule(); }
};

TEST_F(ManagerModuleTest, IsOneObjectWhoseLogLiesInTheDataFolder)
{
    const std::string logFile = getDocumentDir() + "/ravo.log";
    // Has to be checked before the first access, as that access is what creates the file.
    ASSERT_FALSE(std::filesystem::exists(logFile));

    ManagerModule* first = ManagerModule::sharedManagerModule();
    EXPECT_EQ(first, ManagerModule::sharedManagerModule());
    EXPECT_EQ(first->dataFolder(), getDocumentDir());
    EXPECT_TRUE(std::filesystem::exists(logFile));
}

TEST_F(ManagerModuleTest, EachGetterCreatesItsOwnModuleOnceAndKeepsIt)
{
    struct Getter {
        // The dynamic_cast turns a module of the wrong class into null, so one null check covers
        // both a missing module and a wrong one.
        std::function<const void*()> get;
        const std::type_info& type;
    };
    ManagerModule& m = manager();
    const Getter getters[] = {
        { [&] { return dynamic_cast<const AccountModule*>(m.getIAccountInstance()); }, typeid(AccountModule) },
        { [&] { return dynamic_cast<const AssistantModule*>(m.getIAssistantInstance()); }, typeid(AssistantModule) },
        { [&] { return dynamic_cast<const ProceedingModule*>(m.getIProceedingInstance()); }, typeid(ProceedingModule) },
        { [&] { return dynamic_cast<const InviteModule*>(m.getIInviteInstance()); }, typeid(InviteModule) },
        { [&] { return dynamic_cast<const ShortcutRemindModule*>(m.getIShortcutRemindInstance()); },
          typeid(ShortcutRemindModule) },
        { [&] { return dynamic_cast<const MoreModule*>(m.getIMoreInstance()); }, typeid(MoreModule) },
        { [&] { return dynamic_cast<const IProjectTeamModule*>(m.getIProjectTeamInstance()); },
          typeid(IProjectTeamModule) },
        { [&] { return dynamic_cast<const ContactsModule*>(m.getIContactsInstance()); }, typeid(ContactsModule) },
        { [&] { return dynamic_cast<const NotifyModule*>(m.getINotifyInstance()); }, typeid(NotifyModule) },
    };
    std::set<const void*> modules;
    for (const Getter& getter : getters) {
        SCOPED_TRACE(getter.type.name());
        const void* module = getter.get();
        ASSERT_NE(module, nullptr); // of the class in the table
        // Asking again must give the same address, so callers may rely on the state a module keeps
        // between calls.
        EXPECT_EQ(getter.get(), module);
        modules.insert(module);
    }
    // Nine different addresses for nine getters: no two of them share a module.
    EXPECT_EQ(modules.size(), 9u);
}

TEST_F(ManagerModuleTest, ListsACommandOnceAndDeletesOnlyListedOnes)
{
    auto* a = new CountedCommand;
    auto* b = new CountedCommand;
    auto* c = new CountedCommand;
    EXPECT_EQ(manager().addCommand(a), a);
    // Adding the same command again returns it but does not list it twice. A second entry would
    // outlive the deletion and point to freed memory.
    EXPECT_EQ(manager().addCommand(a), a);
    manager().addCommand(b);
    manager().addCommand(c);
    EXPECT_EQ(manager().commandCount(), 3u);

    // Lives on the stack, so deleting it would be invalid. The manager has to look an address up
    // in its list first and ignore it when it is not there.
    CountedCommand unlisted;
    manager().deleteCommand(&unlisted);
    EXPECT_EQ(CountedCommand::destroyed, 0);
    EXPECT_EQ(manager().commandCount(), 3u);

    manager().deleteCommand(b);
    EXPECT_EQ(CountedCommand::destroyed, 1);
    // The command is already freed, so the lookup may only compare addresses and never read
    // through the pointer.
    EXPECT_FALSE(manager().findCommand(b));
    EXPECT_TRUE(manager().findCommand(a));
    EXPECT_TRUE(manager().findCommand(c));

    // Logging out leaves running commands alone: both remaining ones stay listed.
    manager().doLogout();
    EXPECT_EQ(manager().commandCount(), 2u);

    manager().deleteCommand(a);
    // The address is no longer listed, so the repeated call does nothing. The total of 3 below
    // would be 4 if it deleted again.
    manager().deleteCommand(a);
    manager().deleteCommand(c);
    EXPECT_EQ(CountedCommand::destroyed, 3);
    EXPECT_EQ(manager().commandCount(), 0u);
}

TEST_F(ManagerModuleTest, CommandAnsweredInsideItsStartIsDeletedExactlyOnce)
{
    // Imitates an answer that arrives during the start: the command is removed from the list and
    // freed while its excuteCommand is still running.
    CountedCommand::onStart = [](CountedCommand* self) {
        ManagerModule::sharedManagerModule()->deleteCommand(self);
    };
    const ICommand* key = AbstractLogic<CountedCommand>::executeLogic(nullptr, nullptr, nullptr);
    // Only an address by now, as the command behind it is gone. It may be compared but not
    // dereferenced.
    EXPECT_NE(key, nullptr);
    EXPECT_EQ(CountedCommand::started, 1);
    EXPECT_EQ(CountedCommand::destroyed, 1);
    EXPECT_EQ(manager().commandCount(), 0u);
}

TEST_F(ManagerModuleTest, StartedCommandStaysListedUntilItAsksToBeDeleted)
{
    ICommand* command = AbstractLogic<CountedCommand>::executeLogic(nullptr, nullptr, nullptr);
    EXPECT_EQ(CountedCommand::started, 1);
    // Returning from the start does not end a command. It stays owned by the manager until
    // deleteCommand is called for it, as a command waiting for the network needs.
    EXPECT_TRUE(manager().findCommand(command));
    manager().deleteCommand(command);
    EXPECT_EQ(CountedCommand::destroyed, 1);
}

} // namespace
