// The demo enterprise's assistant pushes taken in by the conversation store:
// once the signed-in user's push connection is accepted, the chief
// assistant's welcome is filed under it; a text message the user sends to
// another assistant is answered by that assistant a moment later.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/assistant/AssaistantDataHandle.h"
#include "app/assistant/AssistantAdapter.h"
#include "app/assistant/AssistantEntity.h"
#include "app/assistant/AssistantGetAssistantData.h"
#include "app/assistant/AssistantGetSessionData.h"
#include "app/assistant/AssistantSessionItem.h"
#include "app/assistant/SessionDataHandle.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "logic/push/MessagerManager.h"
#include "platform/core/NotificationCenter.h"
#include "tests/server/devserver/DemoPushWatcher.h"
#include "tests/server/devserver/test/client/ClientSession.h"
#include "tests/support/Fixtures.h"

namespace devserver::test {
namespace {

// Hands pushed assistant messages to the store as the application's push
// dispatch does.
class AssistantPushDelegate : public MessagerManagerDelegate {
 public:
  void messagerManagerMessage(MessagerManager&, const std::shared_ptr<Messager>& message) override {
    if (message->msg_type == 10)
      AssistantGetSessionData::shareAssistantGetSessionData()->handleMESSAGE_10({{"kMessageContent", message}});
    else if (message->msg_type == 80 && withNotices)
      AssistantGetSessionData::shareAssistantGetSessionData()->handleMESSAGE_80({{"kMessageContent", message}});
  }
  bool withNotices{false};
};

class ClientAssistantPushTest : public ClientSession {
 protected:
  void SetUp() override {
    ClientSession::SetUp();
    platform::UserDefaults::standard().setObjectForKey("10001", "kUserID");
    ASSERT_TRUE(GlobalDB::shareDB().initData());
    AssaistantDataHandle::createAssaistantTable();
    SessionDataHandle::createSessionTable();
    AssaistantDataHandle::createAssaistantSessionView();
  }

  void TearDown() override {
    MessagerManager::attemptDealloc();
    watcher_.reset();
    AssistantGetSessionData::attemptDealloc();
    AssistantGetAssistantData::attemptDealloc();
    AssistantAdapter::resetForTesting();
    CustomStatueBar::atemptToDealloc();
    SqlDabase::Destroy();
    ClientSession::TearDown();
  }

  // (ua_id, text) of the assistants' messages, in stored order.
  static std::vector<std::pair<std::string, std::string>> received() {
    std::vector<std::pair<std::string, std::string>> rows;
    for (const auto& row : AssaistantDataHandle::rowsByFirstValue(
             GlobalDB::shareDB().Query("SELECT id, ua_id, tmessage, isSelf FROM \"Session_10001\"")))
      if (row.at(3) == "0") rows.emplace_back(row.at(1), row.at(2));
    return rows;
  }

  ::test::PinnedTimeZone zone_;
  std::optional<DemoPushWatcher> watcher_;
  AssistantPushDelegate delegate_;
};

TEST_F(ClientAssistantPushTest, TheChiefWelcomesTheUserAndAnAssistantAnswersAMessage) {
  ASSERT_FALSE(signIn().empty());
  // The policy's assistants, as the sign-in hands them to the list cache.
  AssistantGetAssistantData::shareAssistantGetSessionData();
  platform::NotificationCenter::defaultCenter().post(
      "ASSISTANT_INFO_NOTIFICATION",
      {{"assistants", platform::Array{platform::Dictionary{{"ass_u_id", "101"}, {"ass_name", "小薇"}},
                                      platform::Dictionary{{"ass_u_id", "102"}, {"ass_name", "小安"}}}}});
  watcher_.emplace(push_, enterprise_, [](const std::string&) {});
  MessagerManager& manager = *MessagerManager::shareMessagerManager();
  manager.setDelegate(&delegate_);
  ASSERT_TRUE(manager.connectToHost());

  // The welcome opens the chief's series of four texts.
  ASSERT_TRUE(::test::pumpUntil([] { return received().size() == 4; }));
  EXPECT_EQ(received().front(), (std::pair<std::string, std::string>{"101", DemoEnterprise::kWelcomeText}));
  EXPECT_EQ(AssistantGetAssistantData::shareAssistantGetSessionData()->reloadDataSourceArray(), 4);  // the series, unread

  const auto second = AssaistantDataHandle::getAssaistants().at(1);
  ASSERT_EQ(second->m_ua_id, "102");
  const auto item = AssistantSessionItem::initTextSendItem("帮我订明天的会议室", {}, *second);
  SessionDataHandle::insertWithID(*item);
  AssistantGetSessionData::shareAssistantGetSessionData()->sendRecord(item);
  ASSERT_TRUE(::test::pumpUntil([] { return received().size() == 5; }));
  EXPECT_EQ(received().back().first, "102");
  EXPECT_NE(received().back().second.find("帮我订明天的会议室"), std::string::npos);
  const auto sent = SessionDataHandle::getRecordsByClient_mess_id(item->client_mess_id());
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]->succese(), 1);
}

TEST_F(ClientAssistantPushTest, TheChiefsNoticesAreStoredAsTextUnderIt) {
  ASSERT_FALSE(signIn().empty());
  AssistantGetAssistantData::shareAssistantGetSessionData();
  platform::NotificationCenter::defaultCenter().post(
      "ASSISTANT_INFO_NOTIFICATION",
      {{"assistants", platform::Array{platform::Dictionary{{"ass_u_id", "101"}, {"ass_name", "小薇"}}}}});
  watcher_.emplace(push_, enterprise_, [](const std::string&) {});
  delegate_.withNotices = true;
  MessagerManager& manager = *MessagerManager::shareMessagerManager();
  manager.setDelegate(&delegate_);
  ASSERT_TRUE(manager.connectToHost());

  // A text notice arrives as the content's JSON text (quoted, with a line
  // feed), as the push parser hands every content over.
  const auto textOf = [](std::string_view part) -> std::optional<std::string> {
    for (const auto& [assistant, text] : received())
      if (assistant == "101" && text.find(part) != std::string::npos) return text;
    return std::nullopt;
  };
  ASSERT_TRUE(::test::pumpUntil([&] { return textOf(DemoEnterprise::kSystemText).has_value(); })) << [] {
    std::string shown;
    for (const auto& [assistant, text] : received()) shown += assistant + ": " + text + "\n";
    return shown;
  }();
  const std::optional<std::string> accepted = textOf(DemoEnterprise::kAcceptedText);
  ASSERT_TRUE(accepted);
  EXPECT_TRUE(accepted->ends_with("(已接受)")) << *accepted;
  EXPECT_TRUE(textOf(DemoEnterprise::kSyncedText));
  const std::optional<std::string> weather = textOf(std::string(DemoEnterprise::kWeatherCity) + "\t");
  ASSERT_TRUE(weather);
  EXPECT_NE(weather->find("晴转多云\t北风3级\t2℃~10℃\n"), std::string::npos) << *weather;
  EXPECT_EQ(weather->find('{'), std::string::npos) << *weather;
  // The newest rows of the chief's conversation, each of its notice's kind,
  // which the message cell draws as plain text.
  const auto items = SessionDataHandle::getTheLastNumRecordByUa_id(4, 101);
  ASSERT_EQ(items.size(), 4u);
  const int kinds[] = {1002, 1007, 1010, 1100};
  for (size_t i = 0; i < items.size(); ++i) EXPECT_EQ(items[i]->cellType(), kinds[i]) << items[i]->tmessage();
  EXPECT_NE(items.back()->tmessage().find(DemoEnterprise::kSystemText), std::string::npos);
}

}  // namespace
}  // namespace devserver::test
