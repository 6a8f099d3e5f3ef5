#pragma once
// What the event and reminder table and adapter tests share: the main database
// open, the tables of user "u1" (own number "13800000000") made, the zone
// pinned and the virtual clock at a Wednesday morning.

#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "platform/core/RunLoop.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/CalendarDate.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace proceedingtables {

inline constexpr const char* kSelfNo = "13800000000";

// Local wall-clock time in the pinned zone.
inline double at(int year, int month, int day, int hour = 0, int minute = 0)
{
    return *platform::text::secondsOf({ year, month, day, 0, hour, minute, 0 });
}

// Wednesday 2023-11-15 10:00.
inline double wednesday() { return at(2023, 11, 15, 10, 0); }

inline void useUser(const std::string& userId)
{
    platform::UserDefaults::standard().setObjectForKey(userId, "kUserID");
    ProceedingDataHandle::createProceedingTable();
    ProceedingDataHandle::createProceedingMemberTable();
    ShortcutDataHandle::createShortcutTable();
    ShortcutDataHandle::createShortcutInviteMemberTable();
}

class TablesFixture {
protected:
    void setUpTables()
    {
        platform::UserDefaults::standard().setObjectForKey(kSelfNo, "kPhoneNo");
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        useUser("u1");
        platform::RunLoop::main().useVirtualClock(wednesday());
    }

    static void tearDownTables()
    {
        ShortcutHandle::attemptDealloc();
        ShortcutHandle::storeAttDealloc();
        SqlDabase::Destroy();
    }

    // Every row of a table of the main database, columns as named.
    static std::vector<std::vector<std::string>> rows(const std::string& sql)
    {
        std::vector<std::vector<std::string>> out;
        for (const auto& [key, row] : SqlDabase::Instance()->query(sql))
            out.push_back(row);
        return out;
    }

    test::ScopedEnv m_zone { "TZ", "Asia/Shanghai" };
};

} // namespace proceedingtables
