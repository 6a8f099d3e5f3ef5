// A reminder pushed by the demo enterprise: once the signed-in user's push
// connection is accepted, the notice of the reminder 李四 set arrives; the
// application reads it, accepts it, stores it with its calendar event and
// sends it back as the user's own copy.

#include <gtest/gtest.h>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "app/proceeding/ShortcutDataHandle.h"
#include "app/proceeding/ShortcutHandle.h"
#include "app/proceeding/ShortcutRemindAdapter.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "logic/push/MessagerManager.h"
#include "platform/core/RunLoop.h"
#include "tests/server/devserver/DemoPushWatcher.h"
#include "tests/server/devserver/test/client/ClientSession.h"
#include "tests/support/Fixtures.h"

namespace devserver::test {
namespace {

// Hands a pushed quick reminder on as the application's delegate does.
class PushedReminderDelegate : public MessagerManagerDelegate {
 public:
  void messagerManagerMessage(MessagerManager&, const std::shared_ptr<Messager>& message) override {
    const auto action = std::dynamic_pointer_cast<MessagerContent80>(message->msg_content);
    if (message->msg_type != 80 || !action) return;
    // The team chat's pushes on the same connection are another test's.
    if (action->act_code == 1013) return;
    actions.push_back(action->act_code);
    if (action->act_code == 1006) ShortcutHandle::addShortcut(action->act_extra);
  }

  std::vector<int> actions;
};

class ClientPushedReminderTest : public ClientSession {
 protected:
  void SetUp() override {
    ClientSession::SetUp();
    // The demo seeds its reminders around the real date.
    platform::RunLoop::main().useVirtualClock(static_cast<double>(std::time(nullptr)));
    platform::UserDefaults::standard().setObjectForKey("10001", "kUserID");
    ASSERT_TRUE(GlobalDB::shareDB().initData());
    ShortcutDataHandle::createShortcutTable();
    ShortcutDataHandle::createShortcutInviteMemberTable();
  }

  void TearDown() override {
    MessagerManager::attemptDealloc();
    watcher_.reset();
    ShortcutRemindAdapter::resetForTesting();
    ShortcutHandle::attemptDealloc();
    ShortcutHandle::storeAttDealloc();
    SqlDabase::Destroy();
    ClientSession::TearDown();
  }

  int hits(const char* method, const char* path) const {
    return server_.hits(method, "/" + std::string(DemoEnterprise::kApiPrefix) + path);
  }

  ::test::PinnedTimeZone zone_{"Asia/Shanghai"};
  std::optional<DemoPushWatcher> watcher_;
  PushedReminderDelegate delegate_;
};

TEST_F(ClientPushedReminderTest, ThePushedReminderIsStoredOnceWithItsEventAndTheServerHoldsTheUsersCopy) {
  ASSERT_FALSE(signIn().empty());
  watcher_.emplace(push_, enterprise_, [](const std::string&) {});
  const DemoReminder received = enterprise_.reminders().at(3);
  ASSERT_EQ(received.id, enterprise_.receivedReminderId());

  MessagerManager& manager = *MessagerManager::shareMessagerManager();
  manager.setDelegate(&delegate_);
  ASSERT_TRUE(manager.connectToHost());
  // The copy is the server's next reminder; its id ends up on the row.
  ASSERT_TRUE(::test::pumpUntil([&] {
    const auto rows = ShortcutDataHandle::getShortcutWithShortcut_uuid(received.uuid);
    return rows.size() == 1 && rows[0].at("shortcut_id").string() == "5";
  }));
  // The reminder's notice, then the chief assistant's notices of its series.
  const std::vector<int> notices{1006, 1005, 1002, 1007, 1010, 1100};
  ASSERT_TRUE(::test::pumpUntil([&] { return delegate_.actions.size() == notices.size(); }));
  EXPECT_EQ(delegate_.actions, notices);

  const platform::Dictionary row = ShortcutDataHandle::getShortcutList().at(0);
  EXPECT_EQ(row.at("title").string(), received.title);
  EXPECT_EQ(row.at("repeat_condition").string(), "自定义");  // "星期五" is a chosen weekday
  const auto event = ShortcutHandle::shareStore()->eventWithIdentifier(row.at("shortcut_eventIdentifier").string());
  ASSERT_TRUE(event);
  EXPECT_EQ(event->title, received.title);
  ASSERT_TRUE(event->recurrenceRule);
  EXPECT_EQ(event->recurrenceRule->daysOfTheWeek, std::vector<int>{6});

  const std::vector<DemoReminder> held = enterprise_.reminders();
  ASSERT_EQ(held.size(), 5u);
  EXPECT_EQ(held[3].accept, 1);
  EXPECT_EQ(held[4].uuid, received.uuid);
  EXPECT_EQ(held[4].sponsor, "张三");
  EXPECT_EQ(held[4].title, received.title);
  EXPECT_EQ(held[4].repeatCount, -1);
  // Minutes are kept; the seconds the read answer carried are not.
  EXPECT_EQ(held[4].remindTime, received.remindTime / 60000 * 60000);

  // A later connection brings no second notice.
  manager.disconnect();
  ASSERT_TRUE(manager.connectToHost());
  ASSERT_TRUE(push_.waitForConnections(2, 30));
  ASSERT_TRUE(::test::pumpUntil([&] { return push_.opening(2).has_value(); }));
  ::test::pumpUntil([] { return false; }, 0.3);
  EXPECT_EQ(delegate_.actions, notices);
  EXPECT_EQ(ShortcutDataHandle::getShortcutList().size(), 1u);
  EXPECT_EQ(hits("GET", "shortcut/read.json"), 1);
  EXPECT_EQ(hits("GET", "shortcut/confirm_accept.json"), 1);
  EXPECT_EQ(hits("POST", "shortcut/add.json"), 1);
}

}  // namespace
}  // namespace devserver::test
