// The event commands against the demo enterprise: one event added, changed,
// read back in detail and deleted by the signed-in device; the events of a
// window restored page by page; unread events read, marked read and
// answered; a backup; the download information.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/proceeding/IProceeding.h"
#include "tests/server/Codec.h"
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoEvents.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

// Sends the client's event commands to the server and checks what comes back through one callback
// object. EventAnswers appends the code and message of an answer to two common lists and its
// payload to a list for that kind of answer. The fixture's answered() runs a request and pumps the
// run loop until codes has grown, after which the test looks at back() of the lists. Codes and
// messages are common to all kinds, so their back() belongs to a payload's back() only until a
// request of another kind is answered. Except for the refusal test, the tests sign in first.
struct EventAnswers : IProceedingCallback {
  void eventAddCallback(const int& code, const std::string& msg, const EventsResponseStruct& r) override {
    codes.push_back(code);
    messages.push_back(msg);
    written.push_back(r);
  }
  void eventUpdateCallback(const int& code, const std::string& msg, const EventsResponseStruct& r) override {
    // Add and update answers carry the same record, so both land in written and its back() is the
    // latest of either kind.
    eventAddCallback(code, msg, r);
  }
  void eventDeleteCallback(const int& code, const std::string& msg, const EventDeleteResponseStruct& r) override {
    codes.push_back(code);
    messages.push_back(msg);
    deleted.push_back(r);
  }
  void getDetailByUmidCallback(const int& code, const std::string& msg,
                               const GetDetailByUmidResponseStruct& r) override {
    codes.push_back(code);
    messages.push_back(msg);
    details.push_back(r);
  }

  void eventReadCallback(const int& code, const std::string& msg,
                         const std::list<EventReadResponseStruct>& r) override {
    add(code, msg, read, r);
  }
  void eventBackupCallback(const int& code, const std::string& msg, const EventBackupResponseStruct& r) override {
    add(code, msg, backups, r);
  }
  void eventRestoreCallback(const int& code, const std::string& msg, const EventRestoreResponseStruct& r) override {
    add(code, msg, restored, r);
  }
  void evnetSureReadCallback(const int& code, const std::string& msg,
                             const EvnetSureReadResponseStruct& r) override {
    add(code, msg, receipts, r);
  }
  void confirmAcceptCallback(const int& code, const std::string& msg,
                             const EventConfirmAcceptResponseStruct& r) override {
    add(code, msg, accepted, r);
  }
  void appDownloadAppCallback(const int& code, const std::string& msg,
                              const AppDownloadAppResponseStruct& r) override {
    add(code, msg, downloads, r);
  }

  std::vector<int> codes;  // every answer's code, in order
  // Grows in step with codes: the same index in both belongs to the same answer.
  std::vector<std::string> messages;
  std::vector<EventsResponseStruct> written;
  std::vector<EventDeleteResponseStruct> deleted;
  std::vector<GetDetailByUmidResponseStruct> details;
  // One element is the whole list of one answer, so an answer without events still adds an
  // element, an empty list.
  std::vector<std::list<EventReadResponseStruct>> read;
  std::vector<EventBackupResponseStruct> backups;
  std::vector<EventRestoreResponseStruct> restored;
  std::vector<EvnetSureReadResponseStruct> receipts;
  std::vector<EventConfirmAcceptResponseStruct> accepted;
  std::vector<AppDownloadAppResponseStruct> downloads;

 private:
  // Record is deduced from both the list and the payload, so passing an answer to a list of
  // another kind does not compile. For read answers, Record is itself a std::list.
  template <typename Record>
  void add(int code, const std::string& msg, std::vector<Record>& list, const Record& record) {
    codes.push_back(code);
    messages.push_back(msg);
    list.push_back(record);
  }
};

class ClientEventsTest : public ClientSession {
 protected:
  static IProceeding& events() { return *ManagerModule::sharedManagerModule()->getIProceedingInstance(); }

  // Runs one request and waits for its answer.
  bool answered(const std::function<void()>& send) {
    // The count is taken before sending, so an answer that arrives while send() is still running
    // is noticed too.
    const size_t before = answers_.codes.size();
    send();
    // Any new answer ends the wait, whatever its kind, so requests go out one at a time. The
    // result is false when none arrives within the limit, and callers must check it before using
    // back().
    return ::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30);
  }

  // "yyyy-MM-dd", local time, `days` from now.
  static std::string day(int days) {
    const std::time_t time = std::time(nullptr) + days * 86400;
    std::tm local{};
    localtime_r(&time, &local);
    char text[16];
    // Zero-padded year, month and day make the text sort in date order, which the window
    // comparisons rely on. Ten characters and the terminator fit the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%d", &local);
    return text;
  }

  // What a restore of the last 90 days brought, asked for the way the events
  // adapter asks: the first page with since_id -1, each next one after the
  // highest id so far, until the total is reached, a page brings no higher
  // id, or an answer fails.
  struct Restored {
    int pages = 0;
    // Taken from the count of the latest successful page; it stays 0 if the first answer fails.
    int total = 0;
    std::vector<long long> ids;  // in arrival order
  };
  Restored restoreWindow(int pageSize) {
    IProceeding::EvnetRestoreRequestStruct request;
    request.from_time = day(-90);
    request.to_time = day(0);
    request.count = pageSize;
    request.since_id = -1;
    Restored out;
    // The limit of 20 pages ends the loop even if the server keeps sending higher ids. An answer
    // that doesn't arrive in time ends it as well.
    while (out.pages < 20 && answered([&] { events().eventRestore(&answers_, request); })) {
      // Counted before the codes are checked, so a page that reports an error still counts as
      // asked for.
      ++out.pages;
      // The reference points into a vector that the next answer may reallocate, so it is used only
      // within this pass of the loop.
      const auto& page = answers_.restored.back();
      if (answers_.codes.back() != 0 || page.result_code != 0) break;
      out.total = page.count;
      // Starting from the id just asked for makes an empty page leave highest unchanged, which the
      // check below takes as the end.
      long long highest = request.since_id;
      for (const auto& event : page.event) {
        out.ids.push_back(std::strtoll(event.event_id.c_str(), nullptr, 10));
        highest = std::max(highest, out.ids.back());
      }
      // With 45 events and pages of 7, six pages bring 42 ids and the loop goes on; the seventh
      // brings the last 3 and reaches the total. Repeated ids count towards that size too, as ids
      // keeps duplicates.
      if (highest <= request.since_id || static_cast<int>(out.ids.size()) >= out.total) break;
      // The ids are collected as long long but asked for as int, so paging relies on them fitting
      // an int.
      request.since_id = static_cast<int>(highest);
    }
    return out;
  }

  // How many demo events start within the last 90 days.
  static int eventsInWindow() {
    // These are the same two dates that restoreWindow sends, and both ends are included, so the
    // count can be compared directly with a restore's total.
    const std::string from = day(-90), to = day(0);
    const auto seeded = DemoEvents(std::time(nullptr)).events();
    return static_cast<int>(std::count_if(seeded.begin(), seeded.end(), [&](const DemoEvent& e) {
      const std::string start = e.startTime.substr(0, 10);
      return start >= from && start <= to;
    }));
  }

  // Requests get the address of this member as their callback, so it has to outlive any answer
  // still to come.
  EventAnswers answers_;
};

// Follows one event through its life. The uuid chosen by the client identifies it for the update
// and the lookups, while the deletion uses the event_id that the server returned for the add.
TEST_F(ClientEventsTest, AddUpdateReadBackAndDeleteOneEvent) {
  ASSERT_FALSE(signIn().empty());

  IProceeding::EvnetAddRequestStruct added;
  // The characters &, = and + have a meaning of their own in URL-encoded data, so getting the same
  // title back shows that it was carried unchanged. The line break in desc_text tests the same for
  // control characters.
  added.title = "项目周会 A&B=1+1";
  added.position = "会议室B";
  added.type = "1";
  added.repeat = "不重复";
  added.remind = "15";
  added.start_time = "2026-12-30 09:00:00";
  added.end_time = "2026-12-30 10:00:00";
  added.desc_text = "议程：进度\n风险";
  added.create_uid = "10001";
  added.event_uuid = "C0FFEE00-1111-4222-8333-444455556666";
  ASSERT_TRUE(answered([&] { events().eventAdd(&answers_, added); }));
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.messages.back();
  // A copy, because the update below appends to written and could invalidate a reference into it.
  const auto event = answers_.written.back();
  EXPECT_FALSE(event.event_id.empty());
  EXPECT_EQ(event.event_uuid, added.event_uuid);
  EXPECT_EQ(event.imei, getDeviceUID());
  EXPECT_EQ(event.title, added.title);
  EXPECT_EQ(event.position, added.position);
  EXPECT_EQ(event.start_time, added.start_time);
  EXPECT_EQ(event.desc_text, added.desc_text);
  EXPECT_EQ(event.is_read, 1);

  IProceeding::EvnetUpdateRequestStruct changed;
  changed.title = "项目周会（改到周四）";
  changed.position = "会议室A";
  changed.start_time = "2026-12-31 14:00:00";
  changed.end_time = "2026-12-31 15:00:00";
  // No event_id is set, so the uuid is what links the change to the event. The answer must then
  // carry the id from the add, not a new one.
  changed.event_uuid = added.event_uuid;
  ASSERT_TRUE(answered([&] { events().evnetUpdate(&answers_, changed); }));
  ASSERT_EQ(answers_.codes.back(), 0) << answers_.messages.back();
  EXPECT_EQ(answers_.written.back().event_id, event.event_id);
  EXPECT_EQ(answers_.written.back().title, changed.title);

  IProceeding::GetDetailByUmidRequestStruct byUmid;
  byUmid.umid = added.event_uuid;
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  // Exactly one event under this uuid shows that the update changed the existing event instead of
  // adding a second.
  ASSERT_EQ(answers_.details.back().events.size(), 1u);
  const auto& detail = answers_.details.back().events.front();
  EXPECT_EQ(detail.event_id, event.event_id);
  EXPECT_EQ(detail.title, changed.title);
  EXPECT_EQ(detail.position, "会议室A");
  EXPECT_EQ(detail.start_time, changed.start_time);
  EXPECT_EQ(detail.imei, getDeviceUID());
  // The add sent type "1", yet the detail is expected to come without a type.
  EXPECT_TRUE(detail.type.empty());

  IProceeding::EvnetDeleteRequestStruct removal;
  removal.event_id = event.event_id;
  ASSERT_TRUE(answered([&] { events().evnetDelete(&answers_, removal); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.deleted.back().event_id, event.event_id);
  EXPECT_EQ(answers_.deleted.back().return_code, 0);
  // Deleting the same id again is still answered, but return_code changes from 0 to 1 and a
  // message explains why. The outcome of a deletion is therefore read from return_code.
  ASSERT_TRUE(answered([&] { events().evnetDelete(&answers_, removal); }));
  EXPECT_EQ(answers_.deleted.back().return_code, 1);
  EXPECT_FALSE(answers_.deleted.back().mess.empty());

  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  EXPECT_TRUE(answers_.details.back().events.empty());
  // Every request above has been answered, so the manager must not hold on to any command.
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientEventsTest, ASeededEventComesWithItsPartners) {
  ASSERT_FALSE(signIn().empty());
  IProceeding::GetDetailByUmidRequestStruct byUmid;
  // The lookup accepts an event id as well as a uuid: here "1" is the id of a seeded event.
  byUmid.umid = "1";
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  ASSERT_EQ(answers_.details.back().events.size(), 1u);
  const auto& detail = answers_.details.back().events.front();
  EXPECT_EQ(detail.event_id, "1");
  EXPECT_FALSE(detail.title.empty());
  // Also keeps the loop below from passing without having checked a single partner.
  EXPECT_GE(detail.partners.size(), 2u);
  for (const auto& partner : detail.partners) {
    EXPECT_FALSE(partner.display_name.empty());
    EXPECT_TRUE(partner.status == "0" || partner.status == "1" || partner.status == "2") << partner.status;
  }
}

// Leaves out signIn() on purpose. A refusal still reaches the callback with a non-zero code and a
// payload without an event, so back() can be read on each list afterwards.
TEST_F(ClientEventsTest, WithoutASignInFromThisDeviceEveryRequestIsRefused) {
  IProceeding::EvnetAddRequestStruct added;
  added.title = "未登录";
  ASSERT_TRUE(answered([&] { events().eventAdd(&answers_, added); }));
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_FALSE(answers_.messages.back().empty());
  EXPECT_TRUE(answers_.written.back().event_id.empty());
  IProceeding::GetDetailByUmidRequestStruct byUmid;
  byUmid.umid = "1";
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  EXPECT_NE(answers_.codes.back(), 0);
  EXPECT_TRUE(answers_.details.back().events.empty());
}

TEST_F(ClientEventsTest, RestoreBringsEveryEventOfTheWindowPageByPage) {
  ASSERT_FALSE(signIn().empty());
  const int expected = eventsInWindow();
  // With more than 14 events, pages of 7 need at least three requests, so since_id has to advance
  // more than once.
  ASSERT_GT(expected, 14);
  for (const int pageSize : {7, 20}) {
    SCOPED_TRACE(pageSize);
    const Restored restored = restoreWindow(pageSize);
    EXPECT_EQ(restored.total, expected);
    // Rounds up: 45 events make (45 + 6) / 7 = 7 pages of 7 and (45 + 19) / 20 = 3 pages of 20.
    EXPECT_EQ(restored.pages, (expected + pageSize - 1) / pageSize);
    ASSERT_EQ(static_cast<int>(restored.ids.size()), expected);
    // is_sorted alone would accept equal neighbours. Together with the set, which drops
    // duplicates, it shows that the ids rise strictly across page borders.
    EXPECT_TRUE(std::is_sorted(restored.ids.begin(), restored.ids.end()));
    EXPECT_EQ(std::set<long long>(restored.ids.begin(), restored.ids.end()).size(), restored.ids.size());
  }
  // This is the last page of the run with 20 per page. It can't be empty, because the page count
  // was rounded up from the number of events.
  const auto& event = answers_.restored.back().event.front();
  EXPECT_FALSE(event.title.empty());
  // A uuid in text form has 32 hexadecimal digits and 4 hyphens.
  EXPECT_EQ(event.event_uuid.size(), 36u);
  EXPECT_GE(event.start_time.substr(0, 10), day(-90));
  EXPECT_FALSE(event.multi_persons.sponsor.display_name.empty());
  EXPECT_GE(event.multi_persons.members.size(), 2u);
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

// Checks that restoreWindow stops on pages that bring no progress although the total says more are
// to come, and that scripted answers don't affect a later restore.
TEST_F(ClientEventsTest, AFaultyPageEndsTheRestoreAndTheDemoAnswersAgainAfterIt) {
  ASSERT_FALSE(signIn().empty());
  // Claims 45 events but carries three, so reaching the total can't be what ends the loop.
  const std::string page = R"({"code":0,"msg":"ok","events":{"result_code":0,"desc":"ok","count":45,"event":[)"
                           R"({"event_id":"1"},{"event_id":"2"},{"event_id":"3"}]}})";
  // Pairs the scripted answers with the number of requests and the ids, in arrival order, that
  // restoreWindow should report for them.
  struct Case {
    const char* name;
    std::vector<testserver::Response> pages;
    int pagesAsked;
    std::vector<long long> ids;
  };
  // The empty page leaves highest at -1, so one request is made. The repeated page first raises
  // since_id to 3 with 3 of 45 ids collected; its second copy brings nothing above 3, so the loop
  // ends after two requests with six ids, the duplicates included.
  const Case cases[] = {
      {"an empty page below the total",
       {testserver::Response::json(R"({"code":0,"msg":"ok","events":{"result_code":0,"count":45,"event":[]}})")},
       1,
       {}},
      {"a page that repeats the last ids",
       {testserver::Response::json(page), testserver::Response::json(page)},
       2,
       {1, 2, 3, 1, 2, 3}},
  };
  const std::string path = "/" + std::string(DemoEnterprise::kApiPrefix) + "events/restore.json";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // One scripted answer is queued for each expected request. If the loop stopped too early, a
    // leftover page would reach the second restore below and spoil its count.
    server_.script("GET", path, c.pages);
    const Restored faulty = restoreWindow(7);
    EXPECT_EQ(faulty.pages, c.pagesAsked);
    EXPECT_EQ(faulty.total, 45);
    EXPECT_EQ(faulty.ids, c.ids);
    // The scripted pages are used up: the demo's own pages follow.
    EXPECT_EQ(static_cast<int>(restoreWindow(7).ids.size()), eventsInWindow());
  }
}

TEST_F(ClientEventsTest, UnreadEventsAreAnsweredAcknowledgedAndThenNoLongerUnread) {
  ASSERT_FALSE(signIn().empty());
  IProceeding::EvnetReadRequestStruct unreadOnly;  // is_read 0, no since_id, no count
  ASSERT_TRUE(answered([&] { events().eventRead(&answers_, unreadOnly); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  // Copied because later answers append to read, while this list is still needed for the receipts
  // at the end.
  const std::list<IProceedingCallback::EventReadResponseStruct> unread = answers_.read.back();
  ASSERT_FALSE(unread.empty());
  for (const auto& event : unread) {
    EXPECT_EQ(event.is_read, 0);
    EXPECT_FALSE(event.multi_persons.sponsor.number.empty());
  }

  // An invitation of the user among them is accepted.
  const auto invitation = std::find_if(unread.begin(), unread.end(), [](const auto& event) {
    // Members are matched by the user's display name. Without such an invitation among the unread
    // events, the assertion below ends the test before the iterator is used.
    const auto& members = event.multi_persons.members;
    return std::any_of(members.begin(), members.end(), [](const auto& m) { return m.display_name == "张三"; });
  });
  ASSERT_NE(invitation, unread.end());
  IProceeding::EvnetConfirmAcceptRequestStruct answer;
  answer.event_id = invitation->event_id;
  answer.accept = 1;
  ASSERT_TRUE(answered([&] { events().evnetConfirmAccept(&answers_, answer); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.accepted.back().return_code, 0);
  EXPECT_FALSE(answers_.accepted.back().mess.empty());
  IProceeding::GetDetailByUmidRequestStruct byUmid;
  byUmid.umid = invitation->event_id;
  ASSERT_TRUE(answered([&] { events().getDetailByUmid(&answers_, byUmid); }));
  ASSERT_EQ(answers_.details.back().events.size(), 1u);
  const auto& partners = answers_.details.back().events.front().partners;
  // Accepting with 1 must show in a fresh lookup as status "1" for this user, which proves that
  // the answer was stored and not just acknowledged.
  EXPECT_TRUE(std::any_of(partners.begin(), partners.end(),
                          [](const auto& p) { return p.display_name == "张三" && p.status == "1"; }));

  // One receipt per event, by its uuid alone, as the adapter sends them.
  for (const auto& event : unread) {
    IProceeding::EvnetSureReadRequestStruct receipt;
    receipt.event_uuid = event.event_uuid;
    ASSERT_TRUE(answered([&] { events().evnetSureRead(&answers_, receipt); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    EXPECT_EQ(answers_.receipts.back().return_code, 0);
    // Only the uuid was sent, so the returned event_id shows which event the server matched it to.
    EXPECT_EQ(answers_.receipts.back().event_id, event.event_id);
  }
  // Repeats the first request unchanged. An empty list now means that the first answer had listed
  // all unread events, since one left out would have got no receipt and would appear here.
  ASSERT_TRUE(answered([&] { events().eventRead(&answers_, unreadOnly); }));
  EXPECT_EQ(answers_.codes.back(), 0);
  EXPECT_TRUE(answers_.read.back().empty());
}

TEST_F(ClientEventsTest, ABackupIsCountedAndTheDownloadInformationNeedsTheToken) {
  const std::string token = signIn();
  ASSERT_FALSE(token.empty());
  IProceeding::EvnetBackupListRequestStruct backup;
  // A backup without events is a valid request: it succeeds and counts 0.
  ASSERT_TRUE(answered([&] { events().eventBackup(&answers_, backup); }));
  EXPECT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.backups.back().return_code, 0);
  EXPECT_EQ(answers_.backups.back().succ_num, 0);
  for (const char* title : {"周例会 & 总结", "客户拜访"}) {
    IProceeding::EvnetBackupRequestStruct event;
    event.title = title;
    event.start_time = "2026-12-30 09:00:00";
    // The same request object is filled up and sent again, so its two events are the whole backup
    // and succ_num must be 2.
    backup.events.push_back(event);
  }
  ASSERT_TRUE(answered([&] { events().eventBackup(&answers_, backup); }));
  EXPECT_EQ(answers_.backups.back().return_code, 0);
  EXPECT_EQ(answers_.backups.back().succ_num, 2);

  IProceeding::AppDownloadAppRequestStruct about;
  // This command carries the token in the request itself, which is why the test keeps the result
  // of signIn().
  about.token = token;
  about.timestamp = std::to_string(std::time(nullptr));
  ASSERT_TRUE(answered([&] { events().appDownloadApp(&answers_, about); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  const auto information = answers_.downloads.back();
  EXPECT_EQ(information.result_code, 0);
  // The answer holds the uid as a number while the demo content holds text, so it is converted
  // before comparing.
  EXPECT_EQ(std::to_string(information.uid), content::kUserId);
  EXPECT_GT(information.timeaspn, 0);
  EXPECT_EQ(information.downloadversion, content::kDownloadVersion);
  EXPECT_EQ(information.downloadimg, server_.baseUrl() + "pictures/" + content::kDownloadPicture);
  EXPECT_EQ(information.downloadurl, server_.baseUrl() + "download/index.html");
  // Phone and email arrive Base64-encoded and have to be decoded before they match the demo
  // content.
  EXPECT_EQ(testserver::base64Decode(information.downloadphone), content::kServicePhone);
  EXPECT_EQ(testserver::base64Decode(information.downloademail), content::kServiceEmail);

  // A wrong token doesn't change the outer code, which stays 0. The refusal appears as result_code
  // 2 with an empty download address, so a caller has to check both values.
  about.token = "stale";
  ASSERT_TRUE(answered([&] { events().appDownloadApp(&answers_, about); }));
  EXPECT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.downloads.back().result_code, 2);
  EXPECT_TRUE(answers_.downloads.back().downloadurl.empty());
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

}  // namespace
}  // namespace devserver::test
