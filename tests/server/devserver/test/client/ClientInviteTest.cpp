// The invite commands against the demo enterprise: a group created, filled,
// renamed, listed and deleted by the signed-in device; the seeded groups and
// their members; the contact upload kept for later look-ups; the resend;
// the look-up of colleagues among uploaded contacts, the address-book backup
// and restore and the service list.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <list>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/invite/IInvite.h"
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "tests/server/devserver/DemoInvite.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

// Drives the client's invite module against the demo server and checks the answers as well as what
// the server holds afterwards. A test sends its request through run, which pumps until the
// recorder below has one more code, and then reads the newest entry of the matching vector or the
// list that answer left behind. Each callback adds to codes, whatever else it stores, so codes is
// the signal that an answer is in. Vectors keep the history of a test, while the lists hold just
// the latest answer, so a pointer into one is good only until the next answer of that kind.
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
  // A delete is answered with the same struct as a create or rename, so it lands in operations too
  // and the deleted group's id is read from there.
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
  void getZumetContanctsCallback(const int& code, const std::string&, const getContanctsResponseStruct& r) override {
    codes.push_back(code);
    pages.push_back(r);
  }
  // Writes to the same list as getContactsByGroupCallback, so members shows whichever of the two
  // was answered last.
  void getContanctsCallback(const int& code, const std::string&, const std::list<ContactsStruct>& r) override {
    codes.push_back(code);
    members = r;
  }
  void getServiceListCallback(const int& code, const std::string&, const getServiceListResponseStruct& r) override {
    codes.push_back(code);
    services = r;
  }
  void addressBookCallback(const int& code, const std::string&, const AddressBookResponseStruct& r) override {
    codes.push_back(code);
    backups.push_back(r);
  }
  // Restore segments share pages with the look-up, so pages.back() has to be read before the other
  // kind of request is sent.
  void addressBookRestoreCallback(const int& code, const std::string&, const getContanctsResponseStruct& r) override {
    codes.push_back(code);
    pages.push_back(r);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<SendAgainResponseStruct> resent;
  std::vector<ContactsSyncResponseStruct> synced;
  std::vector<GroupOperateResponseStruct> operations;
  std::list<GroupResponseStruct> names;
  std::list<GroupAllResponseStruct> groups;
  std::list<ContactsStruct> members;
  std::vector<int> counts;
  // Kept as text because sync_count arrives as text here, unlike the add and delete counts.
  std::vector<std::string> lazyCounts;
  std::vector<getContanctsResponseStruct> pages;  // look-up pages and restore segments
  getServiceListResponseStruct services;
  std::vector<AddressBookResponseStruct> backups;
};

// Fills the four fields the tests send and leaves the rest, uid among them, at the struct's
// defaults; a uid is expected only on contacts the server gives back.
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
    // Taken before the call, so an answer delivered while call() is still running counts as well.
    const size_t before = answers_.codes.size();
    call();
    // Expectations are used instead of assertions because a fatal gtest assertion can only stand
    // in a function returning void. A timeout therefore marks the test as failed but still lets
    // run return.
    EXPECT_TRUE(::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30));
    // One request must bring exactly one callback; a second one delivered by now fails here
    // instead of being taken for the next request's answer.
    EXPECT_EQ(answers_.codes.size(), before + 1);
    // The value -100 is returned only if no answer has come at all, which keeps back() off an
    // empty vector.
    return answers_.codes.empty() ? -100 : answers_.codes.back();
  }

  // With old left empty this creates a group; with old given it renames that group. Both answers
  // go to operations, with the group's id.
  int update(const std::string& name, const std::string& old = "") {
    IInvite::GroupUpdateRequestStruct r;
    r.group_name = name;
    r.old_group_name = old;
    return run([&] { invite().groupUpdate(&answers_, r); });
  }
  int listAll() {
    return run([&] { invite().groupListALL(&answers_); });
  }
  // Restores segment 1, 2, ... until the total is in hand, as the backup
  // screen does; the segments' sizes in order.
  std::vector<size_t> restoreAll(std::list<ContactsStruct>& restored) {
    // The caller's list must start empty, because its size is compared with the server's total to
    // decide when to stop.
    std::vector<size_t> sizes;
    // The limit of ten keeps a server that never reports the end from looping the test; at 20
    // contacts a segment it leaves room for 200.
    for (int segment = 1; segment <= 10; ++segment) {
      IInvite::AddressBookRestoreRequestStruct r;
      r.sync_id = segment;
      if (run([&] { invite().addressBookRestor(&answers_, r); }) != 0) break;
      // Fetched again in each round, since the next answer may move the vector's elements and
      // leave an old reference dangling.
      const auto& page = answers_.pages.back();
      EXPECT_EQ(page.sync_id, segment);
      if (page.contacts.empty()) break;
      sizes.push_back(page.contacts.size());
      restored.insert(restored.end(), page.contacts.begin(), page.contacts.end());
      // The count is that of the whole backup, not of this segment. With 45 contacts the list
      // grows to 20, 40 and 45, so the loop ends after segment 3 without asking for an empty
      // fourth.
      if (static_cast<int>(restored.size()) >= page.count) break;
    }
    return sizes;
  }
  // Matches the whole name and gives nullptr if there is none. The pointer leads into
  // answers_.groups and dangles once another listAll is answered.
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
  // Kept to show that the rename and the delete below act on this same group.
  const int id = answers_.operations.back().group_id;
  EXPECT_GT(id, 0);

  IInvite::ContactsInGroupRequestStruct add;
  add.group_name = "测试组";
  // The two people have their notice and remind types the other way round (1, 2 and 2, 1), so
  // mixing up the fields would show in the remind_type check below.
  add.contacts = {person("韩梅梅", "13511112222", 1, 2), person("李雷", "13633334444", 2, 1)};
  ASSERT_EQ(run([&] { invite().addContactsToGroup(&answers_, add); }), 0);
  EXPECT_EQ(answers_.counts.back(), 2);

  // The "&" separates fields in a form body, so finding this name whole in the next listing shows
  // that it was not cut there.
  ASSERT_EQ(update("测试组 & 伙伴", "测试组"), 0);
  EXPECT_EQ(answers_.operations.back().group_id, id);

  ASSERT_EQ(listAll(), 0);
  // The old name has to be gone, otherwise the rename would have made a second group.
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
  // Only the two seeded groups are left.
  EXPECT_EQ(answers_.groups.size(), 2u);
  // With every answer in, the manager must hold no more commands.
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientInviteTest, TheSeededGroupsComeWithTheirMembers) {
  ASSERT_FALSE(signIn().empty());
  ASSERT_EQ(listAll(), 0);
  // Both pointers stay usable to the end of the test because no second listAll follows; the later
  // requests fill names and members instead.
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
  // This listing gives the id as text where the full one gives a number, hence the conversion. It
  // also fixes the order, with 家人 first.
  EXPECT_EQ(answers_.names.front().group_id, std::to_string(family->group_id));

  IInvite::GroupRequestStruct which;
  which.group_name = "项目A";
  ASSERT_EQ(run([&] { invite().getContactsByGroup(&answers_, which); }), 0);
  EXPECT_EQ(answers_.members.size(), 5u);

  // Removing one and a lazy sync to two change what the look-up reads.
  IInvite::ContactsInGroupRequestStruct change;
  change.group_name = "项目A";
  // Sends back the first member exactly as the listing gave it.
  change.contacts = {project->contacts.front()};
  ASSERT_EQ(run([&] { invite().deleteContactsFromGroup(&answers_, change); }), 0);
  EXPECT_EQ(answers_.counts.back(), 1);
  // After the removal four members remain. The look-up below then finds 2, not 6, so the lazy sync
  // replaces the members instead of adding to them.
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
  // One entry has no name and one has no number; both still count, so the upload is expected to
  // drop nothing.
  sync.contacts = {person("张伟", "13812345678"), person("", "13900001111"), person("李娜", "")};
  ASSERT_EQ(run([&] { invite().contactsSync(&answers_, sync); }), 0);
  EXPECT_EQ(answers_.synced.back().sync_count, 3);
  // Reads the server's own store, under the demo user's id, because the answer carries only a
  // count. The entries are pairs of name and number in the order sent.
  const auto kept = enterprise_.invite().syncedContacts(content::kUserId);
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_EQ(kept[0], std::make_pair(std::string("张伟"), std::string("13812345678")));
  EXPECT_EQ(kept[1].second, "13900001111");
  EXPECT_EQ(kept[2].first, "李娜");

  IInvite::SendAgainRequestStruct resend;
  resend.event_id = "1";
  resend.notice_type = -1;
  ASSERT_EQ(run([&] { invite().sendAgain(&answers_, resend); }), 0);
  // Success is reported twice, by the callback's code and by the return_code inside the answer,
  // and both must be 0.
  EXPECT_EQ(answers_.resent.back().return_code, 0);
  EXPECT_FALSE(answers_.resent.back().mess.empty());
}

TEST_F(ClientInviteTest, TheLookupFindsTheUploadedContactsWhoArePeopleOfTheEnterprise) {
  ASSERT_FALSE(signIn().empty());
  const auto& persons = enterprise_.directory().persons();
  ASSERT_GE(persons.size(), 2u);
  IInvite::ContactsSyncRequestStruct sync;
  // The two people of the directory stand second and fourth among five contacts, so the look-up
  // has to pick them out and cannot just return the first ones.
  sync.contacts = {person("韩梅梅", "13511112222"), person(persons[0].name, persons[0].mobile),
                   person("李雷", "13633334444"), person(persons[1].name, persons[1].mobile),
                   person("王小明", "15098765432")};
  ASSERT_EQ(run([&] { invite().contactsSync(&answers_, sync); }), 0);

  // Pages of one, as the contacts tab asks, from the uid of the last one.
  std::vector<ContactsStruct> found;
  int since = 0;
  // Two rounds are enough: the first page brings persons[0] and its uid becomes since, the second
  // brings persons[1] and reaches the count of 2. The limit of five only ends a look-up that does
  // not advance.
  for (int request = 0; request < 5; ++request) {
    ASSERT_EQ(run([&] { invite().getZumetContancts(&answers_, {since, 1}); }), 0);
    const auto& page = answers_.pages.back();
    // The total stays 2 on each page, although a page holds at most one contact.
    EXPECT_EQ(page.count, 2);
    if (page.contacts.empty()) break;
    found.insert(found.end(), page.contacts.begin(), page.contacts.end());
    if (static_cast<int>(found.size()) >= page.count) break;
    // The uid is text in the answer but a number in the request.
    since = std::atoi(page.contacts.back().uid.c_str());
  }
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].phone_number, persons[0].mobile);
  EXPECT_EQ(found[1].phone_number, persons[1].mobile);
  for (const ContactsStruct& c : found) {
    EXPECT_EQ(c.is_assist, 1);
    EXPECT_FALSE(c.uid.empty());
  }
}

TEST_F(ClientInviteTest, AFreshServerRestoresItsSeededBackupAndABackupOfTwentyFiveComesBack) {
  ASSERT_FALSE(signIn().empty());
  std::list<ContactsStruct> seeded;
  // Must run before this test uploads anything, as the seeded backup is replaced below.
  EXPECT_EQ(restoreAll(seeded), (std::vector<size_t>{20, 20, 5}));
  ASSERT_EQ(seeded.size(), 45u);
  for (const ContactsStruct& c : seeded) {
    EXPECT_FALSE(c.display_name.empty());
    EXPECT_EQ(c.phone_number.size(), 11u);
  }

  std::list<ContactsStruct> first, second;
  // Indexes 0 to 19 go into the first segment and 20 to 24 into the second. The last person is
  // therefore 同事25 with 13700001024, the number checked at the end.
  for (int i = 0; i < 25; ++i)
    (i < 20 ? first : second).push_back(person("同事" + std::to_string(i + 1), "1370000" + std::to_string(1000 + i)));
  // Both segments carry the same book_uuid, and the second must join the first rather than replace
  // it.
  for (const auto& [segment, contacts] : {std::pair{"1", first}, std::pair{"2", second}}) {
    IInvite::AddressBookRequestStruct backup;
    backup.book_uuid = "9B2C4E7A-1111-4A2B-8C3D-000000000025";
    backup.sync_id = segment;
    backup.contacts = contacts;
    ASSERT_EQ(run([&] { invite().addressBook(&answers_, backup); }), 0);
    EXPECT_EQ(answers_.backups.back().result_code, 0);
    // The segment number is sent as text and answered as a number.
    EXPECT_EQ(answers_.backups.back().sync_id, std::atoi(segment));
    EXPECT_EQ(answers_.backups.back().date.size(), 19u);  // yyyy-MM-ddTHH:mm:ss
  }
  std::list<ContactsStruct> restored;
  // The result is 25 contacts, not 45 + 25 = 70, so the new backup has taken the place of the
  // seeded one.
  EXPECT_EQ(restoreAll(restored), (std::vector<size_t>{20, 5}));
  ASSERT_EQ(restored.size(), 25u);
  EXPECT_EQ(restored.front().display_name, "同事1");
  EXPECT_EQ(restored.back().phone_number, "13700001024");
  EXPECT_EQ(answers_.pages.back().count, 25);
}

TEST_F(ClientInviteTest, ABackupOfFortyFiveComesBackInThreeSegmentsWithItsNamesUnchanged) {
  ASSERT_FALSE(signIn().empty());
  // Names the form encoding must carry through: "%", "&", "=", "+" and Chinese.
  const std::string names[] = {"100% 张", "A&B 李", "x=y+z", "王 五", "Zoë", "陈%26"};
  std::vector<ContactsStruct> sent;
  for (int i = 0; i < 45; ++i) {
    // The index makes each name unique while the six patterns repeat; 7, for example, gives "A&B
    // 李7" with 15900001007.
    sent.push_back(person(names[i % 6] + std::to_string(i), "1590000" + std::to_string(1000 + i)));
  }
  for (int segment = 1; segment <= 3; ++segment) {
    IInvite::AddressBookRequestStruct backup;
    backup.book_uuid = "7D1E0C55-2222-4B3C-9D4E-000000000045";
    backup.sync_id = std::to_string(segment);
    const auto from = sent.begin() + (segment - 1) * 20;
    // The third segment runs from 40 to min(60, 45) = 45, so it has five contacts; without the
    // limit the end iterator would pass the end of sent.
    backup.contacts.assign(from, sent.begin() + std::min(segment * 20, 45));
    ASSERT_EQ(run([&] { invite().addressBook(&answers_, backup); }), 0);
    EXPECT_EQ(answers_.backups.back().result_code, 0);
  }
  std::list<ContactsStruct> restored;
  EXPECT_EQ(restoreAll(restored), (std::vector<size_t>{20, 20, 5}));
  EXPECT_EQ(answers_.pages.back().count, 45);
  // Must be an assertion, because the loop below advances back once for each contact sent and
  // would run off a shorter list.
  ASSERT_EQ(restored.size(), sent.size());
  auto back = restored.begin();
  for (const ContactsStruct& c : sent) {
    EXPECT_EQ(back->display_name, c.display_name);
    EXPECT_EQ(back->phone_number, c.phone_number);
    ++back;
  }
}

TEST_F(ClientInviteTest, TheServiceListHoldsTwoCurrentPackagesAndAnExpiredOne) {
  ASSERT_FALSE(signIn().empty());
  ASSERT_EQ(run([&] { invite().getServiceList(&answers_); }), 0);
  ASSERT_EQ(answers_.services.services.size(), 3u);
  // What the invitation picker sums: the current "dropSms" notices left.
  const std::string now = [] {
    const std::time_t t = std::time(nullptr);
    std::tm local{};
    localtime_r(&t, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    return std::string(text);
  }();
  int current = 0;
  int expired = 0;
  for (const auto& service : answers_.services.services) {
    EXPECT_EQ(service.service_alias, "dropSms");
    EXPECT_FALSE(service.package_name.empty());
    // A package ending exactly now counts as expired. The surplus is text and is converted before
    // summing.
    if (service.end_use_time > now)
      current += std::atoi(service.surplus_count.c_str());
    else
      ++expired;
  }
  EXPECT_EQ(current, 50);
  EXPECT_EQ(expired, 1);
}

TEST_F(ClientInviteTest, WithoutASignInFromThisDeviceTheGroupsAreRefused) {
  // No signIn comes first here, and the server answers with code 1.
  EXPECT_EQ(listAll(), 1);
  EXPECT_TRUE(answers_.groups.empty());
  EXPECT_EQ(update("测试组"), 1);
  // Looks at the server itself: the refused create must not have left a third group behind.
  EXPECT_EQ(enterprise_.invite().groups().size(), 2u);
}

}  // namespace
}  // namespace devserver::test
