// Team pushes of the demo enterprise: once the signed-in user's push
// connection is accepted, a member's chat text and a photo of the first team
// arrive with the team chat's notice and two texts; the intake stores them all
// in that team's chat, fetching the photo from the server's pictures, and
// raises the team's unread count by five.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/projectteam/ProjectTeamDatabaseHandle.h"
#include "app/shell/CustomStatueBar.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/SqlDabase.h"
#include "logic/push/MessagerManager.h"
#include "platform/core/Files.h"
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoPushWatcher.h"
#include "tests/server/devserver/PictureFolder.h"
#include "tests/server/devserver/test/client/ClientSession.h"
#include "tests/support/Fixtures.h"

namespace devserver::test {
namespace {

using H = ProjectTeamDatabaseHandle;

// Hands pushed team messages to the intake as the application's push
// dispatch does.
class TeamPushDelegate : public MessagerManagerDelegate {
 public:
  void messagerManagerMessage(MessagerManager&, const std::shared_ptr<Messager>& message) override {
    const platform::Dictionary userInfo{{"kMessageContent", message}};
    if (message->msg_type == 80) H::insertTeamMessagesWithDictionary(userInfo);
    if (message->msg_type == 90) H::imageHandle(userInfo);
  }
};

class ClientTeamPushTest : public ClientSession {
 protected:
  void SetUp() override {
    ClientSession::SetUp();
    PictureFolder(PictureFolder::treeFolder()).install(server_);
    platform::UserDefaults::standard().setObjectForKey(std::string(content::kUserId), "kUserID");
    platform::UserDefaults::standard().setObjectForKey(false, "count_flag");
    ASSERT_TRUE(GlobalDB::shareDB().initData());
    H::createGroupTable();
    H::createTeamMessagesTable();
  }

  void TearDown() override {
    MessagerManager::attemptDealloc();
    watcher_.reset();
    CustomStatueBar::atemptToDealloc();
    SqlDabase::Destroy();
    ClientSession::TearDown();
  }

  ::test::PinnedTimeZone zone_;
  std::optional<DemoPushWatcher> watcher_;
  TeamPushDelegate delegate_;
};

TEST_F(ClientTeamPushTest, TheDemoTeamPushesLeaveAChatTextAStoredPhotoAndAFailedOneInTheFirstTeam) {
  ASSERT_FALSE(signIn().empty());
  const DemoTeam first = enterprise_.teams().at(0);
  const std::string teamId = std::to_string(first.id);
  // The team list has stored the team, as after its listing.
  H::insertGroupToGroupTableWithGroup_idGroup_nameCreate_userCreate_timeMember_countOwnerMessageCountLastMessageMessage_from(
      teamId, first.name, first.createUser, std::to_string(first.createTime), std::to_string(first.members.size()),
      "1", "0", "", "");

  enterprise_.queueTeamPushes();
  watcher_.emplace(push_, enterprise_, [](const std::string&) {});
  MessagerManager& manager = *MessagerManager::shareMessagerManager();
  manager.setDelegate(&delegate_);
  ASSERT_TRUE(manager.connectToHost());
  ASSERT_TRUE(::test::pumpUntil([&] {
    return H::selectMessagesWithGroup_idLimitOffset(teamId, 10, 0).size() == 6 && H::imagesInFlightForTesting() == 0;
  }));
  ::test::pumpUntil([] { return false; }, 0.2);

  // The chat team's own notice and two texts come too.
  const auto rows = H::selectMessagesWithGroup_idLimitOffset(teamId, 10, 0);
  ASSERT_EQ(rows.size(), 6u);
  std::vector<std::string> notices;
  std::optional<H::Dictionary> textRow;
  std::optional<H::Dictionary> photoRow;
  std::optional<H::Dictionary> failedRow;
  for (const auto& row : rows) {
    if (row.at("msg_show_type").string() == "0") notices.push_back(row.at("act_content").string());
    if (row.at("msg_show_type").string() == "2")
      (row.at("textType").string() == "1" ? photoRow : failedRow) = row;
    if (row.at("act_content").string() == "照片发到群里了，大家看看") textRow = row;
  }
  EXPECT_EQ(notices, std::vector<std::string>{DemoEnterprise::kChatNotice});
  ASSERT_TRUE(textRow && photoRow);
  const H::Dictionary& text = *textRow;
  const H::Dictionary& photo = *photoRow;
  EXPECT_EQ(text.at("act_code").string(), "1013");
  EXPECT_EQ(text.at("act_content").string(), "照片发到群里了，大家看看");
  EXPECT_EQ(text.at("msg_show_type").string(), "1");
  EXPECT_FALSE(text.at("from").string().empty());

  EXPECT_EQ(photo.at("textType").string(), "1");
  EXPECT_EQ(photo.at("from").string(), text.at("from").string());
  const std::string served = PictureFolder::treeFolder() + "/" + std::string(DemoEnterprise::kTeamPhoto);
  const auto downloaded = platform::Files::read(photo.at("imagePath_l").string());
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(downloaded, platform::Files::read(served));
  EXPECT_TRUE(platform::Files::read(photo.at("imagePath").string()).has_value());
  // The second photo is not served: stored failed, with its address and id
  // for fetching it again.
  ASSERT_TRUE(failedRow);
  EXPECT_NE(failedRow->at("imagePath").string().find(std::string(DemoEnterprise::kWithdrawnTeamPhoto)),
            std::string::npos);
  EXPECT_EQ(failedRow->at("imagePath_l").string(), "");
  EXPECT_EQ(failedRow->at("act_extra").string(), failedRow->at("msg_id").string());

  const auto team = H::selectGroupWithGroup_id(teamId);
  ASSERT_EQ(team.size(), 1u);
  EXPECT_EQ(team[0].at("message_count").string(), "6");
  EXPECT_EQ(team[0].at("last_message").string(), "[图片]");
}

}  // namespace
}  // namespace devserver::test
