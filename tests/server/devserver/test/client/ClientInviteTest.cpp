// The invite commands against the demo enterprise: a group created, filled,
// renamed, listed and deleted by the signed-in device; the seeded groups and
// their members; the contact upload kept for later look-ups; the resend.

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/invite/IInvite.h"
#include "tests/server/devserver/DemoInvite.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

struct InviteAnswers : IInviteCallback {
  void sendAgainCallback(const int& code, const std::string&, const SendAgainResponseStruct& r) override {
    codes.push_back(code);
    resent.push_back(r);
  }
  void contactsSyncCallback(const int& code, const std::string&, const ContactsSyncResponseStruct& r) override {
    codes.push_back(code);
    synced.push_back(r);
  }
  void groupUpdateCallback(const int& code, const std::string&, const GroupOperateResponseStruct& r) override {
    codes.push_back(code);
    operations.push_back(r);
  }
  void groupDeleteCallback(const int& code, const std::string& msg, const GroupOperateResponseStruct& r) override {
    groupUpdateCallback(code, msg, r);
  }
  void groupListCallback(const int& code, const std::string&, const std::list<GroupResponseStruct>& r) override {
    codes.push_back(code);
    names = r;
  }
  void groupListAllCallback(const int& code, const std::string&, const std::list<GroupAllResponseStruct>& r) override {
    codes.push_back(code);
    groups = r;
  }
  void getContactsByGroupCallback(const int& code, const std::string&, const std::list<ContactsStruct>& r) override {
    codes.push_back(code);
    members = r;
  }
  void addContactsToGroupCallback(const int& code, const std::string&,
                                  const AddContactsToGroupResponseStruct& r) override {
    codes.push_back(code);
    counts.push_back(r.add_count);
  }
  void deleteContactsFromGroupCallback(const int& code, const std::string&,
                                       const DeleteContactsFromGroupResponseStruct& r) override {
    codes.push_back(code);
    counts.push_back(r.del_count);
  }
  void lazyGroupContactsSyncCallback(const int& code, const std::string&,
                                     const LazyGroupContactsSyncResponseStruct& r) override {
    codes.push_back(code);
    lazyCounts.push_back(r.sync_count);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<SendAgainResponseStruct> resent;
  std::vector<ContactsSyncResponseStruct> synced;
  std::vector<GroupOperateResponseStruct> operations;
  std::list<GroupResponseStruct> names;
  std::list<GroupAllResponseStruct> groups;
  std::list<ContactsStruct> members;
  std::vector<int> counts;
  std::vector<std::string> lazyCounts;
};

ContactsStruct person(const std::string& name, const std::string& number, int notice = 1, int remind = 1) {
  ContactsStruct c;
  c.display_name = name;
  c.phone_number = number;
  c.notice_type = notice;
  c.remind_type = remind;
  return c;
}

class ClientInviteTest : public ClientSession {
 protected:
  static IInvite& invite() { return *ManagerModule::sharedManagerModule()->getIInviteInstance(); }

  // Runs one request and gives its code.
  template <typename Call>
  int run(Call&& call) {
    const size_t before = answers_.codes.size();
    call();
    EXPECT_TRUE(::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30));
    EXPECT_EQ(answers_.codes.size(), before + 1);
    return answers_.codes.empty() ? -100 : answers_.codes.back();
  }

  int update(const std::string& name, const std::string& old = "") {
    IInvite::GroupUpdateRequestStruct r;
    r.group_name = name;
    r.old_group_name = old;
    return run([&] { invite().groupUpdate(&answers_, r); });
  }
  int listAll() {
    return run([&] { invite().groupListALL(&answers_); });
  }
  const IInviteCallback::GroupAllResponseStruct* findGroup(const std::string& name) const {
    const auto found = std::find_if(answers_.groups.begin(), answers_.groups.end(),
                                    [&](const auto& group) { return group.group_name == name; });
    return found == answers_.groups.end() ? nullptr : &*found;
  }

  InviteAnswers answers_;
};

TEST_F(ClientInviteTest, CreateFillRenameListAndDeleteAGroup) {
  ASSERT_FALSE(signIn().empty());

  ASSERT_EQ(update("测试组"), 0);
  ASSERT_EQ(answers_.operations.back().result_code, 0);
  const int id = answers_.operations.back().group_id;
  EXPECT_GT(id, 0);

  IInvite::ContactsInGroupRequestStruct add;
  add.group_name = "测试组";
  add.contacts = {person("韩梅梅", "13511112222", 1, 2), person("李雷", "13633334444", 2, 1)};
  ASSERT_EQ(run([&] { invite().addContactsToGroup(&answers_, add); }), 0);
  EXPECT_EQ(answers_.counts.back(), 2);

  ASSERT_EQ(update("测试组 & 伙伴", "测试组"), 0);
  EXPECT_EQ(answers_.operations.back().group_id, id);

  ASSERT_EQ(listAll(), 0);
  EXPECT_FALSE(findGroup("测试组"));
  const auto* renamed = findGroup("测试组 & 伙伴");
  ASSERT_TRUE(renamed);
  EXPECT_EQ(renamed->group_id, id);
  ASSERT_EQ(renamed->contacts.size(), 2u);
  EXPECT_EQ(renamed->contacts.front().display_name, "韩梅梅");
  EXPECT_EQ(renamed->contacts.front().phone_number, "13511112222");
  EXPECT_EQ(renamed->contacts.front().remind_type, 2);
  EXPECT_EQ(renamed->contacts.back().display_name, "李雷");

  IInvite::GroupRequestStruct gone;
  gone.group_name = "测试组 & 伙伴";
  ASSERT_EQ(run([&] { invite().groupDelete(&answers_, gone); }), 0);
  EXPECT_EQ(answers_.operations.back().group_id, id);
  ASSERT_EQ(listAll(), 0);
  EXPECT_FALSE(findGroup("测试组 & 伙伴"));
  EXPECT_EQ(answers_.groups.size(), 2u);
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientInviteTest, TheSeededGroupsComeWithTheirMembers) {
  ASSERT_FALSE(signIn().empty());
  ASSERT_EQ(listAll(), 0);
  const auto* family = findGroup("家人");
  const auto* project = findGroup("项目A");
  ASSERT_TRUE(family);
  ASSERT_TRUE(project);
  EXPECT_EQ(family->contacts.size(), 3u);
  EXPECT_EQ(project->contacts.size(), 5u);
  for (const ContactsStruct& member : project->contacts) {
    EXPECT_FALSE(member.display_name.empty());
    EXPECT_EQ(member.phone_number.size(), 11u);
    EXPECT_GT(member.notice_type, 0);
  }

  ASSERT_EQ(run([&] { invite().groupList(&answers_); }), 0);
  ASSERT_EQ(answers_.names.size(), 2u);
  EXPECT_EQ(answers_.names.front().group_id, std::to_string(family->group_id));

  IInvite::GroupRequestStruct which;
  which.group_name = "项目A";
  ASSERT_EQ(run([&] { invite().getContactsByGroup(&answers_, which); }), 0);
  EXPECT_EQ(answers_.members.size(), 5u);

  // Removing one and a lazy sync to two change what the look-up reads.
  IInvite::ContactsInGroupRequestStruct change;
  change.group_name = "项目A";
  change.contacts = {project->contacts.front()};
  ASSERT_EQ(run([&] { invite().deleteContactsFromGroup(&answers_, change); }), 0);
  EXPECT_EQ(answers_.counts.back(), 1);
  change.contacts = {person("周杰", "13955556666"), person("吴婷", "13277778888")};
  ASSERT_EQ(run([&] { invite().lazyGroupContactsSync(&answers_, change); }), 0);
  EXPECT_EQ(answers_.lazyCounts.back(), "2");
  ASSERT_EQ(run([&] { invite().getContactsByGroup(&answers_, which); }), 0);
  ASSERT_EQ(answers_.members.size(), 2u);
  EXPECT_EQ(answers_.members.back().display_name, "吴婷");
}

TEST_F(ClientInviteTest, UploadedContactsAreCountedAndKeptAndAResendIsAnswered) {
  ASSERT_FALSE(signIn().empty());
  IInvite::ContactsSyncRequestStruct sync;
  sync.contacts = {person("张伟", "13812345678"), person("", "13900001111"), person("李娜", "")};
  ASSERT_EQ(run([&] { invite().contactsSync(&answers_, sync); }), 0);
  EXPECT_EQ(answers_.synced.back().sync_count, 3);
  const auto kept = enterprise_.invite().syncedContacts();
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], std::make_pair(std::string("张伟"), std::string("13812345678")));
  EXPECT_EQ(kept[1].second, "13900001111");
  EXPECT_EQ(kept[2].first, "李娜");

  IInvite::SendAgainRequestStruct resend;
  resend.event_id = "1";
  resend.notice_type = -1;
  ASSERT_EQ(run([&] { invite().sendAgain(&answers_, resend); }), 0);
  EXPECT_EQ(answers_.resent.back().return_code, 0);
  EXPECT_FALSE(answers_.resent.back().mess.empty());
}

TEST_F(ClientInviteTest, WithoutASignInFromThisDeviceTheGroupsAreRefused) {
  EXPECT_EQ(listAll(), 1);
  EXPECT_TRUE(answers_.groups.empty());
  EXPECT_EQ(update("测试组"), 1);
  EXPECT_EQ(enterprise_.invite().groups().size(), 2u);
}

}  // namespace
}  // namespace devserver::test
