// The event adapter against the demo enterprise: a whole restore of the
// 90-day window stores every demo event of it once, with its members and
// its calendar event.

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <map>
#include <string>

#include "app/proceeding/ProceedingAdapter.h"
#include "app/proceeding/ProceedingDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "platform/core/Clock.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "tests/server/devserver/DemoEvents.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

// Restores the demo events through the client's shared event adapter, then compares the two
// database tables and the calendar store with the same events computed again in the test. SetUp
// has to provide the clock, the user's defaults, the opened database and its tables before the
// adapter is asked for anything. The test signs in, clears the adapter's progress, sends the first
// request and pumps the run loop until restoreFinished turns true. Adapter, calendar store and
// database are shared instances, so TearDown resets them before the base class finishes.
class ClientEventAdapterTest : public ClientSession {
 protected:
  void SetUp() override {
    ClientSession::SetUp();
    // The demo seeds its events around the real date.
    platform::RunLoop::main().useVirtualClock(static_cast<double>(std::time(nullptr)));
    platform::UserDefaults::standard().setObjectForKey("10001", "kUserID");
    platform::UserDefaults::standard().setObjectForKey(kSelfNo, "kPhoneNo");
    // A fatal failure here ends SetUp, and GoogleTest then skips the test body, so no query runs
    // on a database that failed to open.
    ASSERT_TRUE(GlobalDB::shareDB().initData());
    ProceedingDataHandle::createProceedingTable();
    ProceedingDataHandle::createProceedingMemberTable();
  }

  void TearDown() override {
    // The observer captures a local counter of the test by reference. Removing it here also covers
    // a test that an ASSERT ended early.
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    ProceedingAdapter::resetForTesting();
    ShortcutHandle::attemptDealloc();
    ShortcutHandle::storeAttDealloc();
    SqlDabase::Destroy();
    ClientSession::TearDown();
  }

  static constexpr const char* kSelfNo = "13900000001";
};

TEST_F(ClientEventAdapterTest, ARestoreStoresEveryDemoEventOfTheWindowOnce) {
  ASSERT_FALSE(signIn().empty());
  int pages = 0;
  platform::NotificationCenter::defaultCenter().addObserver(
      this, ProceedingAdapter::kRestoreNotification, [&](const platform::Notification&) { ++pages; });

  ProceedingAdapter& adapter = *ProceedingAdapter::sharedProceedingAdapter();
  // The flag must be false before pumping, since a true value left on the shared adapter would end
  // the wait at once.
  adapter.restoreFinished = false;
  adapter.initRestoreCount();
  adapter.eventRestore(ProceedingAdapter::restoreRequest(-1));
  ASSERT_TRUE(::test::pumpUntil([&] { return adapter.restoreFinished; }, 60));

  // The demo events that start within the window, as the server chose them.
  const std::string from = Utility::getDayAgo(90);
  const std::string to = Utility::stringFromDate(platform::Clock::now());
  std::map<std::string, DemoEvent> expected;
  for (const DemoEvent& event : DemoEvents(std::time(nullptr)).events()) {
    const std::string start = event.startTime.substr(0, 10);
    // Both dates are in yyyy-MM-dd form, so comparing them as text compares them in time. Both
    // ends of the window count.
    if (start >= from && start <= to) expected.emplace(std::to_string(event.id), event);
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(adapter.restoredCount, static_cast<int>(expected.size()));
  // Pages hold 20 events and the division rounds up: 45 events give 64 / 20 = 3 notifications.
  EXPECT_EQ(pages, static_cast<int>((expected.size() + 19) / 20));

  std::map<std::string, int> stored;
  const std::string events = *SqlDabase::quotedIdentifier(ProceedingDataHandle::proceedingTableName());
  const std::string members = *SqlDabase::quotedIdentifier(ProceedingDataHandle::memberTableName());
  for (const auto& [key, row] : SqlDabase::Instance()->query("SELECT event_id, title, start_time, eventIdentifier FROM " + events)) {
    ++stored[row[0]];
    const auto found = expected.find(row[0]);
    ASSERT_NE(found, expected.end()) << row[0];
    const DemoEvent& demo = found->second;
    EXPECT_EQ(row[1], demo.title);
    // The table keeps the start without seconds: "2026-12-30 09:00:00" is stored as "2026-12-30
    // 09:00".
    EXPECT_EQ(row[2], demo.startTime.substr(0, 16));
    const auto calendar = ShortcutHandle::shareStore()->eventWithIdentifier(row[3]);
    ASSERT_TRUE(calendar) << row[0];
    EXPECT_EQ(calendar->title, demo.title);

    const auto memberRows =
        SqlDabase::Instance()->query("SELECT number, type FROM " + members + " WHERE event_id = ?", {row[0]});
    const auto invited = std::count_if(demo.members.begin(), demo.members.end(),
                                       [](const DemoPerson& p) { return p.number != kSelfNo; });
    // One row belongs to the sponsor, the rest to members other than the user: three members
    // including the user give 1 + 2 = 3 rows.
    EXPECT_EQ(memberRows.size(), static_cast<size_t>(1 + invited)) << row[0];
    ASSERT_FALSE(memberRows.empty());
    EXPECT_EQ(memberRows.begin()->second, (std::vector<std::string>{demo.sponsor.number, "0"}));
  }
  // Each stored id was found in expected above, so equal sizes mean that none is missing.
  EXPECT_EQ(stored.size(), expected.size());
  for (const auto& [id, count] : stored) EXPECT_EQ(count, 1) << id;
}

}  // namespace
}  // namespace devserver::test
