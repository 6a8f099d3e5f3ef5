// The project-team commands against the demo enterprise: the demo user's
// three teams, a new team created, renamed, talked to and disbanded, leaving
// as a member and as the creator, and the group SMS quota.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/projectteam/IProjectTeam.h"
#include "tests/logic/projectteam/ProjectTeamTestSupport.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

using projectteamtest::Answer;
using Team = IProjectTeamCallback::GroupResponseStruct;

// Sends project-team requests as the signed-in demo user and compares the answers, and in one case
// the server's own records, with what each step should have changed. Every request goes through
// answered, which waits for the recorder to gain an entry and returns a copy of it; the test then
// reads the part of the Answer that fits its request. The outer code and the result_code inside
// are separate, so a refusal can come with a code of 0. Listings are copies too, taken again after
// a change to see its effect.
class ClientProjectTeamTest : public ClientSession {
 protected:
  // The base fixture has to be set up before signing in. If the assertion fails, gtest skips the
  // test body, so no test runs without a signed-in user.
  void SetUp() override {
    ClientSession::SetUp();
    ASSERT_FALSE(signIn().empty());
  }

  static IProjectTeam& teams() { return *ManagerModule::sharedManagerModule()->getIProjectTeamInstance(); }

  // Runs one request and gives its answer.
  Answer answered(const std::function<void()>& send) {
    // Counted before sending, so an answer that arrives during send() is not missed.
    const size_t before = answers_.answers.size();
    send();
    EXPECT_TRUE(::test::pumpUntil([&] { return answers_.answers.size() > before; }, 30));
    // An empty Answer is returned only if nothing has been recorded at all; a timeout has already
    // failed the test above.
    return answers_.answers.empty() ? Answer{} : answers_.answers.back();
  }

  std::list<Team> listing() {
    const Answer a = answered([&] { teams().getGroupAndMember(&answers_, {}); });
    EXPECT_EQ(a.code, 0);
    EXPECT_EQ(a.list.result_code, 0);
    return a.list.groups;
  }

  // The pointer leads into the list passed in, so that list must be a variable that outlives it,
  // not the temporary returned by listing().
  static const Team* named(const std::list<Team>& list, const std::string& name) {
    const auto found = std::find_if(list.begin(), list.end(), [&](const Team& t) { return t.group_name == name; });
    return found == list.end() ? nullptr : &*found;
  }

  // Listings give team ids as numbers, while the requests take them as text.
  static std::string idOf(const Team& team) { return std::to_string(team.group_id); }

  projectteamtest::RecordingCallback answers_;
};

TEST_F(ClientProjectTeamTest, ATeamIsCreatedRenamedTalkedToAndDisbanded) {
  const std::list<Team> start = listing();
  ASSERT_EQ(start.size(), 3u);
  // The demo user is the owner of exactly one of the three teams; the leaving test relies on there
  // being both kinds.
  EXPECT_EQ(std::count_if(start.begin(), start.end(), [](const Team& t) { return t.owner == 1; }), 1);
  for (const Team& team : start) {
    SCOPED_TRACE(team.group_name);
    EXPECT_GE(team.members.size(), 3u);
    EXPECT_LE(team.members.size(), 8u);
    EXPECT_EQ(team.group_member_count, static_cast<int>(team.members.size()));
    for (const MembersStruct& m : team.members) {
      EXPECT_FALSE(m.id.empty() || m.name.empty() || m.main_phone.empty() || m.department.empty());
      // Accepts digits only; an empty state passes as well, since nothing in it can fail to match.
      EXPECT_EQ(m.wrok_state.find_first_not_of("0123456789"), std::string::npos);
    }
  }

  // Names and member lists travel raw and arrive as they were.
  const Answer created = answered([&] { teams().addGroup(&answers_, {"A&B=C 项目", R"(["10002","10003"])"}); });
  ASSERT_EQ(created.code, 0);
  ASSERT_EQ(created.single.result_code, 0);
  // Copied because its id addresses each later step, up to the disbanding.
  const Team team = created.single.group;
  EXPECT_EQ(team.group_name, "A&B=C 项目");
  EXPECT_EQ(team.owner, 1);
  EXPECT_EQ(team.members.size(), 3u);  // the creator and the two chosen

  const Answer renamed =
      answered([&] { teams().updateGroup(&answers_, {idOf(team), "新项目组", R"(["10002","10003"])"}); });
  EXPECT_EQ(renamed.single.result_code, 0);
  EXPECT_EQ(renamed.single.group.group_name, "新项目组");
  const std::list<Team> afterRename = listing();
  EXPECT_EQ(afterRename.size(), 4u);
  ASSERT_NE(named(afterRename, "新项目组"), nullptr);
  // The same id under the new name, with four teams in all, shows a rename and not a second team.
  EXPECT_EQ(named(afterRename, "新项目组")->group_id, team.group_id);

  const Answer chat = answered([&] { teams().groupSendChat(&answers_, {idOf(team), "大家好 & 欢迎"}); });
  EXPECT_EQ(chat.sent.result_code, 0);
  EXPECT_GT(chat.sent.event_id, 0);

  // The content holds line breaks and a byte outside ASCII, so it is not plain text.
  const std::string picture = "\x89PNG\r\n\x1a\n-demo-";
  IProjectTeam::sendImageRequestStruct image;
  image.file_data = {reinterpret_cast<const std::uint8_t*>(picture.data()), picture.size()};
  image.file_length = static_cast<int>(picture.size());
  image.file_name = "photo.png";
  // The id goes into the JSON without quotes, as a number.
  image.contacts = R"({"send_type":"group","ids":)" + idOf(team) + "}";
  image.msg_id = "IMG-1";
  const Answer sent = answered([&] { teams().sendImage(&answers_, image); });
  EXPECT_EQ(sent.code, 0);
  EXPECT_EQ(sent.image.result_code, 0);
  EXPECT_EQ(sent.image.msg_id, "IMG-1");
  // Chat and picture events draw on rising ids, so the later picture must have the higher one.
  EXPECT_GT(sent.image.event_id, chat.sent.event_id);

  const Answer disbanded = answered([&] { teams().deleteGroup(&answers_, {idOf(team)}); });
  EXPECT_EQ(disbanded.result.result_code, 0);
  const std::list<Team> end = listing();
  EXPECT_EQ(end.size(), 3u);
  EXPECT_EQ(named(end, "新项目组"), nullptr);
}

TEST_F(ClientProjectTeamTest, MembersAndTheCreatorLeaveTheirTeams) {
  const std::list<Team> start = listing();
  // Both iterators point into start, which is left unchanged so that they stay valid after the
  // teams have been left.
  const auto own = std::find_if(start.begin(), start.end(), [](const Team& t) { return t.owner == 1; });
  const auto other = std::find_if(start.begin(), start.end(), [](const Team& t) { return t.owner == 0; });
  ASSERT_NE(own, start.end());
  ASSERT_NE(other, start.end());

  // A member may not disband or leave as the creator.
  EXPECT_NE(answered([&] { teams().deleteGroup(&answers_, {idOf(*other)}); }).result.result_code, 0);
  EXPECT_EQ(answered([&] { teams().quitGroup(&answers_, {idOf(*other)}); }).result.result_code, 0);
  // The creator must first name a successor among the members.
  EXPECT_NE(answered([&] { teams().quitGroup(&answers_, {idOf(*own)}); }).result.result_code, 0);
  // The refused successor must leave the team as it was, since the next line hands over the same
  // team.
  EXPECT_NE(answered([&] { teams().createUserQuitGroup(&answers_, {idOf(*own), "10004"}); }).result.result_code, 0);
  EXPECT_EQ(answered([&] { teams().createUserQuitGroup(&answers_, {idOf(*own), "10000"}); }).result.result_code, 0);

  // Of three teams, one was left as a member and one handed over, which leaves one.
  EXPECT_EQ(listing().size(), 1u);
  // The user no longer sees the team handed over, so the server's records are read to show that it
  // still exists under its new creator.
  const auto teamsNow = enterprise_.teams();
  const auto handed = std::find_if(teamsNow.begin(), teamsNow.end(),
                                   [&](const DemoTeam& t) { return t.id == own->group_id; });
  ASSERT_NE(handed, teamsNow.end());
  EXPECT_EQ(handed->createUser, "10000");
}

TEST_F(ClientProjectTeamTest, GroupSmsStopsWhenTheQuotaIsUsedUp) {
  const std::string id = idOf(listing().front());
  // Every message up to the quota must go through; the assertion stops at the first refusal and
  // prints its index.
  for (int i = 0; i < DemoTeams::kNoteQuota; ++i) {
    ASSERT_EQ(answered([&] { teams().groupSendNote(&answers_, {id, "会议改到三点"}); }).sent.result_code, 0) << i;
  }
  const Answer refused = answered([&] { teams().groupSendNote(&answers_, {id, "会议改到三点"}); });
  // The request itself is answered normally; the used-up quota shows only in the inner
  // result_code, which is 5.
  EXPECT_EQ(refused.code, 0);
  EXPECT_EQ(refused.sent.result_code, 5);
}

}  // namespace
}  // namespace devserver::test
