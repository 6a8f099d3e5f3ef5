// The quick-reminder commands against the demo enterprise: a reminder added
// with its recipients, read back, restored page by page and deleted; the
// reminder 李四 set is read and accepted.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/shortcutremind/IShortcutRemind.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

// Records what the reminder module answers. Each callback notes the code and message first, then
// keeps the record it brought, so a test waits for `codes` to grow and then looks at the back of
// the matching list.
struct ReminderAnswers : IShortcutRemindCallback {
  void shortcutAddCallback(const int& code, const std::string& msg, const ShortcutAddResponseStruct& r) override {
    note(code, msg);
    added.push_back(r);
  }
  void shortcutDeleteCallback(const int& code, const std::string& msg,
                              const ShortcutDeleteResponseStruct& r) override {
    note(code, msg);
    deleted.push_back(r);
  }
  void shortcutReadCallback(const int& code, const std::string& msg, const ShortcutReadResponseStruct& r) override {
    note(code, msg);
    read.push_back(r);
  }
  // Keeps the code but no record: the set test expects the reminder itself to arrive through
  // shortcutReadCallback.
  void shortcutSetCallback(const int& code, const std::string& msg, const ShortcutSetResponseStruct&) override {
    note(code, msg);
  }
  void confirmAcceptCallback(const int& code, const std::string& msg,
                             const ConfirmAcceptResponseStruct& r) override {
    note(code, msg);
    accepted.push_back(r);
  }
  void shortcutRestoreCallback(const int& code, const std::string& msg,
                               const ShortcutRestoreResponseStruct& r) override {
    note(code, msg);
    restored.push_back(r);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<std::string> messages;
  std::vector<ShortcutAddResponseStruct> added;
  std::vector<ShortcutDeleteResponseStruct> deleted;
  std::vector<ShortcutReadResponseStruct> read;
  std::vector<ConfirmAcceptResponseStruct> accepted;
  std::vector<ShortcutRestoreResponseStruct> restored;

 private:
  // Both lists grow together, so messages.back() belongs to the same answer as codes.back().
  void note(int code, const std::string& msg) {
    codes.push_back(code);
    messages.push_back(msg);
  }
};

class ClientRemindersTest : public ClientSession {
 protected:
  static IShortcutRemind& reminders() { return *ManagerModule::sharedManagerModule()->getIShortcutRemindInstance(); }

  // Runs one request and waits for its answer.
  bool answered(const std::function<void()>& send) {
    // The count is taken before the send, so an answer delivered inside send() is seen as well. An
    // answer with a failing code ends the wait too: true says only that something came, and
    // callers check the code themselves.
    const size_t before = answers_.codes.size();
    send();
    return ::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30);
  }

  // Every page of the restore, as the adapter asks for them: pages of
  // `pageSize` after the highest id so far, until the total is reached or a
  // page brings nothing.
  std::vector<IShortcutRemindCallback::ShortcutReadResponseStruct> restoreAll(int pageSize) {
    // With five reminders and pages of two this makes three requests, bringing 2, 2 and 1 records.
    // A failure on a later page still returns what the earlier pages brought, so a caller that
    // needs to know why the restore ended looks at `answers_`.
    std::vector<IShortcutRemindCallback::ShortcutReadResponseStruct> all;
    IShortcutRemind::ShortcutRestoreRequestStruct page{0, pageSize};
    for (;;) {
      if (!answered([&] { reminders().shortcutRestore(&answers_, page); })) break;
      // The reference points into a vector that the next answer may reallocate, so it is taken
      // anew in each round.
      const auto& answer = answers_.restored.back();
      // A non-zero code or a non-zero result_code ends the restore. The check for an empty page
      // also keeps the loop finite: without new records since_id would stay where it is and the
      // same page would be asked for again.
      if (answers_.codes.back() != 0 || answer.result_code != 0 || answer.shortcuts.empty()) break;
      for (const auto& r : answer.shortcuts) {
        all.push_back(r);
        // The maximum keeps the cursor on the highest id whatever the order inside a page: ids 3
        // then 2 leave it at 3. Ids must be decimal text, as std::stoi throws on anything else.
        page.since_id = std::max(page.since_id, std::stoi(r.shortcut_id));
      }
      // `count` is the total over all pages, not the size of this one, so it is compared with
      // everything collected so far.
      if (static_cast<int>(all.size()) >= answer.count) break;
    }
    return all;
  }

  // Handed to the module by address. As a fixture member it outlives TearDown, where the manager
  // is reset, so an answer that comes after answered() has given up still finds its receiver.
  ReminderAnswers answers_;
};

TEST_F(ClientRemindersTest, AddReadRestoreAndDeleteOneReminder) {
  ASSERT_FALSE(signIn().empty());

  IShortcutRemind::ShortcutAddRequestStruct added;
  added.shortcut_uuid = "7D0C0001-AAAA-4BBB-8CCC-000000000001";
  added.shortcut_remind_type = "工作汇报";
  // In URL-encoded text & and = part the fields and a plus sign reads as a space, so this title
  // and the phone number below show whether text survives the trip unchanged.
  added.title = "交周报 & 计划=下周";
  added.repeat_condition = "星期五";
  added.repeat_count = -1;
  // Milliseconds: a Friday, 17:00 at UTC+8, as `word` says. The read gives this same string back,
  // the restore 1767344400000 / 1000 = 1767344400.
  added.remind_time = "1767344400000";
  added.operate_time = "1766400000000";
  added.desc_text = "写清进度\n和风险";
  added.word = "星期五 17:00";
  added.contacts.push_back({"10002", "李四", "+86 139 0013 9000", "研发部", "项目经理"});
  // With 李四 above and the department below, three recipients are sent and two are expected back.
  added.contacts.push_back({});
  added.departments.push_back({"D-200", "研发部"});
  ASSERT_TRUE(answered([&] { reminders().shortcutAdd(&answers_, added); }));
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.messages.back();
  const auto stored = answers_.added.back();
  EXPECT_EQ(stored.result_code, 0);
  EXPECT_FALSE(stored.shortcut_id.empty());
  EXPECT_EQ(stored.shortcut_uuid, added.shortcut_uuid);
  EXPECT_EQ(stored.title, added.title);
  EXPECT_EQ(stored.repeat_count, -1);
  EXPECT_EQ(stored.desc_text, added.desc_text);
  ASSERT_EQ(stored.contacts.size(), 2u);  // the empty colleague was no one
  EXPECT_EQ(stored.contacts.front().uid, "10002");
  EXPECT_EQ(stored.contacts.front().phone_number, "+86 139 0013 9000");
  EXPECT_EQ(stored.contacts.front().station, "项目经理");
  EXPECT_EQ(stored.contacts.back().uid, "D-200");  // the department
  EXPECT_EQ(stored.contacts.back().display_name, "研发部");

  ASSERT_TRUE(answered([&] { reminders().shortcutRead(&answers_, {stored.shortcut_id}); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  const auto readBack = answers_.read.back();
  EXPECT_EQ(readBack.result_code, 0);
  EXPECT_EQ(readBack.shortcut_id, stored.shortcut_id);
  EXPECT_EQ(readBack.title, added.title);
  EXPECT_EQ(readBack.remind_time, added.remind_time);
  // The request named no sponsor; the answer carries the name of the signed-in user.
  EXPECT_EQ(readBack.sponsor, "张三");
  EXPECT_FALSE(readBack.desc.empty());
  ASSERT_EQ(readBack.contacts.size(), 2u);
  EXPECT_EQ(readBack.contacts.front().display_name, "李四");
  EXPECT_EQ(readBack.contacts.front().department, "研发部");
  EXPECT_EQ(readBack.contacts.back().phone_number, "D-200");  // a department's id in this answer
  EXPECT_TRUE(readBack.contacts.back().uid.empty());

  // Five reminders in pages of two: the four seeded and the new one.
  const auto all = restoreAll(2);
  EXPECT_EQ(answers_.restored.back().count, 5);
  ASSERT_EQ(all.size(), 5u);
  // The restore moves on by rising id, so the newest reminder is expected at the end of the last
  // page.
  EXPECT_EQ(all.back().shortcut_id, stored.shortcut_id);
  EXPECT_EQ(all.back().remind_time, "1767344400");  // seconds in a restore answer
  EXPECT_EQ(all.back().contacts.size(), 2u);
  // The page carries the result; a restored reminder has none of its own.
  EXPECT_EQ(answers_.restored.back().result_code, 0);
  for (const auto& r : all) EXPECT_EQ(r.result_code, -1);

  ASSERT_TRUE(answered([&] { reminders().shortcutDelete(&answers_, {stored.shortcut_id}); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.deleted.back().result_code, 0);
  EXPECT_EQ(answers_.deleted.back().shortcut_id, stored.shortcut_id);
  ASSERT_TRUE(answered([&] { reminders().shortcutRead(&answers_, {stored.shortcut_id}); }));
  // Reading a deleted id is still answered: result_code 1 and an empty record say that it is gone.
  EXPECT_EQ(answers_.read.back().result_code, 1);
  EXPECT_TRUE(answers_.read.back().shortcut_id.empty());
  // No command may stay registered with the manager once its answer has been delivered.
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientRemindersTest, TheReminderFromLiSiIsReadThroughTheSetAndAccepted) {
  ASSERT_FALSE(signIn().empty());
  ASSERT_TRUE(answered([&] { reminders().shortcutSet(&answers_, {"4"}); }));
  // An answer through shortcutSetCallback would satisfy answered() too but leave this list empty.
  ASSERT_EQ(answers_.read.size(), 1u);  // answered as a read
  const auto& received = answers_.read.back();
  EXPECT_EQ(received.sponsor, "李四");
  EXPECT_EQ(received.sponsor_mobile_number, "13900139000");
  ASSERT_EQ(received.contacts.size(), 1u);
  EXPECT_EQ(received.contacts.front().display_name, "张三");

  // Both values of the flag go to the same reminder, so the second request meets one that has
  // already been answered.
  for (int accept : {1, 0}) {
    ASSERT_TRUE(answered([&] { reminders().confirmAccept(&answers_, {"4", accept}); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    EXPECT_EQ(answers_.accepted.back().result_code, 0);
    EXPECT_FALSE(answers_.accepted.back().desc.empty());
  }
}

// Each of the three scripted pages ends restoreAll after a single request, for a different reason:
// a body that is not JSON, an empty page, and a result_code other than 0.
TEST_F(ClientRemindersTest, ScriptedFaultyRestorePagesReachTheCallbackAsTheyCome) {
  ASSERT_FALSE(signIn().empty());
  const std::string path = "/" + std::string(DemoEnterprise::kApiPrefix) + "shortcut/restore.json";
  // Scripted answers come first, then the enterprise's own pages.
  server_.script("GET", path,
                 {testserver::Response::text("<html>维护中</html>"),
                  testserver::Response::json(R"({"code":0,"msg":"ok","zumet":{"result_code":0,"mess":"ok",)"
                                             R"("result":{"shortcuts":{"result_code":0,"desc":"ok","count":4,)"
                                             R"("shortcut":[]}}}})"),
                  testserver::Response::json(R"({"code":0,"zumet":{"result_code":2,"mess":"登录已过期"}})")});
  EXPECT_TRUE(restoreAll(20).empty());
  EXPECT_EQ(answers_.codes.back(), -1);
  EXPECT_TRUE(answers_.restored.back().shortcuts.empty());
  // An empty page below the total.
  EXPECT_TRUE(restoreAll(20).empty());
  // None of the four announced reminders has come, so the total cannot end the loop here; the
  // empty page does.
  EXPECT_EQ(answers_.restored.back().count, 4);
  EXPECT_TRUE(restoreAll(20).empty());
  // This body has a code of 0 and no `result` part: the failure shows in the inner result_code,
  // and its `mess` arrives as `desc`.
  EXPECT_EQ(answers_.restored.back().result_code, 2);
  EXPECT_EQ(answers_.restored.back().desc, "登录已过期");
  // One hit for each restoreAll above: no faulty page was asked for again. Counted here because
  // the next restore sends more requests to the same path.
  EXPECT_EQ(server_.hits("GET", path), 3);
  // The script is used up: the enterprise answers again.
  EXPECT_EQ(restoreAll(3).size(), 4u);
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientRemindersTest, WithoutASignInReadAndRestoreAreAnsweredAsExpired) {
  // SetUp has already stored the API address, so the request reaches the enterprise without a
  // route. The code is 0 because an answer came; the refusal is in result_code 2.
  ASSERT_TRUE(answered([&] { reminders().shortcutRestore(&answers_, {0, 20}); }));
  EXPECT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.restored.back().result_code, 2);
  EXPECT_TRUE(answers_.restored.back().shortcuts.empty());
  ASSERT_TRUE(answered([&] { reminders().shortcutRead(&answers_, {"1"}); }));
  EXPECT_EQ(answers_.read.back().result_code, 2);
  EXPECT_TRUE(answers_.read.back().title.empty());
}

}  // namespace
}  // namespace devserver::test
