/*
 * Checks the demo event store twice over: directly, through the list it seeds for a given start
 * time, and over HTTP, through the routes of a demo enterprise. The route tests share a fixture
 * that starts the servers and signs the demo device in before the body runs; requests then go out
 * as query strings or form bodies, and the JSON answers are compared with expectations. Several
 * tests build a second store for the current time and take its ids, titles and members as what the
 * server holds, so they depend on seeding being repeatable. Answers report failure in two places,
 * a top-level code or a return code inside the event, and the key spellings, trailing blanks
 * included, are part of what is checked.
 */
#include "tests/server/devserver/DemoEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <set>
#include <string>
#include <vector>

#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

namespace devserver::test {
namespace {

using testserver::percentEncode;

// "yyyy-MM-dd HH:mm:ss" in local time back to seconds.
std::time_t parseLocal(const std::string& text) {
  // Zeroed first because strptime sets just the fields its format names; mktime would otherwise
  // read indeterminate values from the rest.
  std::tm local{};
  // Text that doesn't parse gives 0, which the caller tests for before it uses the time in a
  // comparison.
  if (!strptime(text.c_str(), "%Y-%m-%d %H:%M:%S", &local)) return 0;
  // A negative flag makes mktime work out whether daylight saving applies on that date. With 0
  // left in place, a summer time could come back an hour off.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// Seeds a store from a fixed time, so the expected ranges don't move with the day of the run. The
// size is checked as a range, 22 to 30, which leaves room to add or drop a few seeded events.
TEST(DemoEventsSeedTest, AboutTwentyFiveEventsAroundTheStartWithSponsorAndMembers) {
  const std::time_t now = 1765000000;  // early December 2025
  const DemoEvents store(now);
  const std::vector<DemoEvent> events = store.events();
  EXPECT_GE(events.size(), 22u);
  EXPECT_LE(events.size(), 30u);

  std::set<std::string> titles;
  // Starting from 0 and comparing strictly, the loop requires positive ids that rise in list order
  // without duplicates. Other tests rely on this when they take the last event's id as the
  // highest.
  int64_t lastId = 0;
  int weekly = 0;
  bool past = false;
  bool ahead = false;
  for (const DemoEvent& e : events) {
    SCOPED_TRACE(e.title + " " + e.startTime);
    EXPECT_GT(e.id, lastId);
    lastId = e.id;
    titles.insert(e.title);
    EXPECT_EQ(e.uuid.size(), 36u);
    const std::time_t start = parseLocal(e.startTime);
    ASSERT_NE(start, 0);
    // The window runs from 91 days before the start to 29 days after it: 1765000000 - 7862400 =
    // 1757137600 up to 1765000000 + 2505600 = 1767505600.
    EXPECT_GE(start, now - 91 * 86400);
    EXPECT_LE(start, now + 29 * 86400);
    EXPECT_LT(start, parseLocal(e.endTime));
    // Collected over the whole list, since a single event can't show the spread: at least one must
    // start more than 60 days back and at least one more than 14 days ahead.
    past = past || start < now - 60 * 86400;
    ahead = ahead || start > now + 14 * 86400;
    // Name and number are tested as a pair, so a sponsor carrying the other person's number fails.
    EXPECT_TRUE((e.sponsor.displayName == "张三" && e.sponsor.number == "13800138000") ||
                (e.sponsor.displayName == "李四" && e.sponsor.number == "13900139000"));
    EXPECT_GE(e.members.size(), 2u);
    EXPECT_LE(e.members.size(), 3u);
    if (e.title == "周例会") {
      ++weekly;
      EXPECT_EQ(e.position, "会议室A");
    }
  }
  EXPECT_TRUE(past);
  EXPECT_TRUE(ahead);
  EXPECT_GE(weekly, 12);
  // A set holds a title once however often it occurs, so a count of 1 means present, not unique.
  // The repeated weekly meeting is therefore counted separately above.
  for (const char* title : {"周例会", "季度评审", "客户拜访"}) EXPECT_EQ(titles.count(title), 1u) << title;
}

class DemoEventsRouteTest : public ::testing::Test {
 protected:
  // A fatal failure here keeps the test body from running, so no route test goes on without a
  // signed-in device. The sign-in also makes this device the one the event routes serve.
  void SetUp() override { ASSERT_FALSE(client_.signIn("zhangsan", "demo123").token.empty()); }

  // The sixteen fields of an add or update after the device id.
  static std::string form(const std::string& device, const std::string& title, const std::string& uuid) {
    // Title, device and uuid are escaped because a raw & in them would end the field early. The
    // rest is already encoded and stays fixed: the position decodes to 会议室B and the start to
    // 2026-12-30 09:00:00, the values the add test expects back.
    return "imei=" + percentEncode(device) + "&title=" + percentEncode(title) +
           "&position=%E4%BC%9A%E8%AE%AE%E5%AE%A4B&type=1&repeat=&remind=10"
           "&start_time=2026-12-30%2009%3A00%3A00&end_time=2026-12-30%2010%3A00%3A00&desc_text="
           "&create_uid=10001&eid_group=&event_uuid=" +
           percentEncode(uuid) + "&require_push=0&notice_type=&remind_type=&repeat_count=&shortcut_id=";
  }

  Answer add(const std::string& title, const std::string& uuid, const std::string& device = DemoClient::kDevice) {
    return client_.post("events/add.json", form(device, title, uuid));
  }

  // Declaration order matters: members are built top to bottom, and the enterprise needs the
  // server and the push address, the client the enterprise's address. Destruction runs in reverse,
  // so the client goes first.
  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  DemoClient client_{enterprise_.apiAddress()};
};

// Follows one event through its life, each stage using the id or uuid of the one before. The title
// holds an & and Chinese text to prove that form values survive the encoding.
TEST_F(DemoEventsRouteTest, AddUpdateDetailAndDeleteOneEvent) {
  const Answer added = add("部门周会 & 总结", "A1B2C3D4-0000-4000-8000-000000000001");
  ASSERT_EQ(added.code(), 0) << added.body;
  // Refers into the answer above, which must stay in scope while the event is read.
  const Json::Value& event = added.json["event"];
  // The answer carries the keys the client reads, the uuid's with its blank.
  EXPECT_TRUE(event.isMember("event_uuid "));
  EXPECT_FALSE(event.isMember("event_uuid"));
  EXPECT_EQ(event["event_uuid "].asString(), "A1B2C3D4-0000-4000-8000-000000000001");
  EXPECT_EQ(event["title"].asString(), "部门周会 & 总结");
  EXPECT_EQ(event["position"].asString(), "会议室B");
  EXPECT_EQ(event["start_time"].asString(), "2026-12-30 09:00:00");
  EXPECT_EQ(event["imei"].asString(), DemoClient::kDevice);
  EXPECT_EQ(event["is_read"].asString(), "1");
  const std::string id = event["event_id"].asString();
  // The next numeric id after the seeded events.
  const std::vector<DemoEvent> seeded = DemoEvents(std::time(nullptr)).events();
  EXPECT_EQ(id, std::to_string(seeded.back().id + 1));

  // A second add of the same uuid finds the first event.
  EXPECT_EQ(add("部门周会 & 总结", "A1B2C3D4-0000-4000-8000-000000000001").json["event"]["event_id"].asString(), id);
  // An empty uuid matches no earlier event, so this add creates one. Its id being exactly one
  // higher also shows that the repeated add before it used up no id.
  const std::string next = add("另一个", "").json["event"]["event_id"].asString();
  EXPECT_EQ(next, std::to_string(std::stoll(id) + 1));

  // The form carries no event id; the uuid alone selects the event, and the unchanged id shows
  // that it was edited in place, not replaced.
  const Answer updated = client_.post(
      "events/update.json", form(DemoClient::kDevice, "部门周会（改期）", "A1B2C3D4-0000-4000-8000-000000000001"));
  ASSERT_EQ(updated.code(), 0) << updated.body;
  EXPECT_EQ(updated.json["event"]["event_id"].asString(), id);
  EXPECT_EQ(updated.json["event"]["title"].asString(), "部门周会（改期）");

  const Answer detail = client_.get("events/get_detail_by_umid.json?imei=" + std::string(DemoClient::kDevice) +
                                    "&umid=A1B2C3D4-0000-4000-8000-000000000001");
  ASSERT_EQ(detail.code(), 0);
  ASSERT_EQ(detail.json["events"]["event"].size(), 1u);
  EXPECT_EQ(detail.json["events"]["event"][0]["title"].asString(), "部门周会（改期）");
  // The form names no members, yet the partner list must still be an array, so a reader can
  // iterate it without a special case.
  EXPECT_TRUE(detail.json["events"]["event"][0]["partners"]["partner"].isArray());

  const std::string del = "events/del.json?imei=" + std::string(DemoClient::kDevice) + "&event_id=";
  const Answer removed = client_.get(del + id);
  EXPECT_EQ(removed.code(), 0);
  EXPECT_EQ(removed.json["event"]["event_id"].asString(), id);
  EXPECT_EQ(removed.json["event"]["return_code "].asInt(), 0);
  EXPECT_FALSE(removed.json["event"].isMember("return_code"));
  // Deleting the same id again, an unknown number, text that is no number, or nothing at all is
  // still answered with code 0; the failure shows only in the inner return code, 1 instead of 0.
  for (const std::string& unknown : {id, std::string("999999"), std::string("x1"), std::string("")}) {
    SCOPED_TRACE(unknown);
    const Answer again = client_.get(del + unknown);
    EXPECT_EQ(again.code(), 0);
    EXPECT_EQ(again.json["event"]["return_code "].asInt(), 1);
  }
  // The umid parameter takes a numeric id as well as a uuid. A deleted event gives an empty list
  // here, not an error code.
  EXPECT_EQ(client_.get("events/get_detail_by_umid.json?imei=" + std::string(DemoClient::kDevice) + "&umid=" + id)
                .json["events"]["event"]
                .size(),
            0u);
}

TEST_F(DemoEventsRouteTest, DetailOfASeededEventListsItsMembersAsPartners) {
  const DemoEvent first = DemoEvents(std::time(nullptr)).events().front();
  const Answer detail = client_.get("events/get_detail_by_umid.json?imei=" + std::string(DemoClient::kDevice) +
                                    "&umid=" + std::to_string(first.id));
  ASSERT_EQ(detail.code(), 0);
  ASSERT_EQ(detail.json["events"]["event"].size(), 1u);
  const Json::Value& event = detail.json["events"]["event"][0];
  EXPECT_EQ(event["title"].asString(), first.title);
  const Json::Value& partners = event["partners"]["partner"];
  // Must be fatal: the loop indexes the seeded members by the partner position and would run past
  // their end if the answer held more.
  ASSERT_EQ(partners.size(), first.members.size());
  for (Json::ArrayIndex i = 0; i < partners.size(); ++i) {
    EXPECT_EQ(partners[i]["display_name"].asString(), first.members[i].displayName);
    EXPECT_TRUE(partners[i]["status"].isInt());
  }
}

// Refusals of add and update appear in the top-level code, unlike those of a delete. An empty uuid
// is refused for an update, which needs one to find its event, although an add accepts it; an add
// without a title is refused.
TEST_F(DemoEventsRouteTest, UpdatesAndAddsThatCannotBeServedAreRefused) {
  const Answer unknown = client_.post("events/update.json", form(DemoClient::kDevice, "x", "NO-SUCH-UUID"));
  EXPECT_EQ(unknown.code(), 1);
  EXPECT_FALSE(unknown.json.isMember("event"));
  EXPECT_EQ(client_.post("events/update.json", form(DemoClient::kDevice, "x", "")).code(), 1);
  EXPECT_EQ(add("", "U-EMPTY-TITLE").code(), 1);
}

TEST_F(DemoEventsRouteTest, OnlyTheDeviceOfTheLatestSignInIsServed) {
  const std::string other = "OTHER-DEVICE-2";
  struct Call {
    const char* name;
    std::function<Answer(const std::string& device)> send;
  };
  // The order is relied on below: entry 0 (add) and entry 2 (detail) are called by index after the
  // device changes. The lambdas capture by reference, so they use the fixture's current sign-in
  // state, not a copy.
  const Call calls[] = {
      {"add", [&](const std::string& device) { return add("设备检查", "U-DEVICE-CHECK", device); }},
      {"update",
       [&](const std::string& device) {
         return client_.post("events/update.json", form(device, "设备检查", "U-DEVICE-CHECK"));
       }},
      {"detail",
       [&](const std::string& device) {
         return client_.get("events/get_detail_by_umid.json?imei=" + device + "&umid=1");
       }},
      {"delete", [&](const std::string& device) { return client_.get("events/del.json?imei=" + device + "&event_id=1"); }},
      {"restore",
       [&](const std::string& device) { return client_.get("events/restore.json?imei=" + device + "&count=20"); }},
      {"backup",
       [&](const std::string& device) {
         return client_.post("events/backup.json", "imei=" + device + "&back_bunddle=null%0A");
       }},
  };
  for (const Call& call : calls) {
    SCOPED_TRACE(call.name);
    const Answer refused = call.send(other);
    EXPECT_EQ(refused.code(), 1);
    EXPECT_FALSE(refused.json.isMember("event"));
    EXPECT_FALSE(refused.json.isMember("events"));
    // A missing device is refused just like a wrong one.
    EXPECT_EQ(call.send("").code(), 1);
  }
  // Nothing was changed by the refused requests: event 1 is still there.
  EXPECT_EQ(client_.get("events/get_detail_by_umid.json?imei=" + std::string(DemoClient::kDevice) + "&umid=1")
                .json["events"]["event"]
                .size(),
            1u);

  // A sign-in from the other device moves the service there.
  ASSERT_FALSE(client_.signIn("zhangsan", "demo123", "demo", other).token.empty());
  // One device is served at a time: the new sign-in shuts out the first device, which was served
  // until then.
  EXPECT_EQ(calls[0].send(DemoClient::kDevice).code(), 1);
  EXPECT_EQ(calls[0].send(other).code(), 0);
  // A refused sign-in does not.
  EXPECT_TRUE(client_.signIn("zhangsan", "wrong-password", "demo", DemoClient::kDevice).token.empty());
  // The detail call changes nothing, so it can probe both devices: the one signed in last is still
  // served after the failed attempt.
  EXPECT_EQ(calls[2].send(other).code(), 0);
  EXPECT_EQ(calls[2].send(DemoClient::kDevice).code(), 1);
}

// Days as the restore asks for them, around the time the test runs.
std::string dayText(std::time_t time) {
  std::tm local{};
  localtime_r(&time, &local);
  // The text takes ten characters and a terminator, 11 of the 16 bytes.
  char text[16];
  std::strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST_F(DemoEventsRouteTest, RestorePagesTheWindowByIdAndCountsItsTotal) {
  const std::time_t now = std::time(nullptr);
  // Year, month and day are zero-padded and in that order, so comparing two such texts as strings
  // compares the dates. Both ends of the window count as inside.
  const std::string from = dayText(now - 90 * 86400);
  const std::string to = dayText(now);
  size_t inWindow = 0;
  for (const DemoEvent& e : DemoEvents(now).events()) {
    // The assignment binds weaker than the && before it, so the whole condition is added as 0 or
    // 1.
    inWindow += e.startTime.substr(0, 10) >= from && e.startTime.substr(0, 10) <= to;
  }
  // Small pages, so the window takes several.
  constexpr int kPage = 7;
  // More than 14 events mean at least three pages with content, enough to show that paging carries
  // on past the second.
  ASSERT_GT(inWindow, 2u * kPage);
  // The demo user's last 90 days take more than one page of a restore.
  EXPECT_GT(inWindow, 20u);
  // The first page sends no since_id at all; later ones name the last id received, and the service
  // continues after it.
  const auto pageAfter = [&](int64_t since) {
    return client_.get("events/restore.json?imei=" + std::string(DemoClient::kDevice) +
                       (since > 0 ? "&since_id=" + std::to_string(since) : "") + "&count=" + std::to_string(kPage) +
                       "&from_time=" + from + "&to_time=" + to);
  };

  std::vector<int64_t> ids;
  int64_t since = 0;
  // Bounded so that a service which keeps repeating a page fails the checks below instead of
  // looping forever. With 22 events, for example, the pages hold 7, 7, 7 and 1, and the fifth is
  // empty and ends the loop.
  for (int page = 0; page < 10; ++page) {
    const Answer answer = pageAfter(since);
    ASSERT_EQ(answer.code(), 0) << answer.body;
    const Json::Value& events = answer.json["events"];
    EXPECT_EQ(events["result_code"].asInt(), 0);
    // The count is the total of the window, not the length of the page, so it stays the same on
    // every page, the empty last one included.
    EXPECT_EQ(events["count"].asUInt(), inWindow);
    const Json::Value& list = events["event"];
    ASSERT_TRUE(list.isArray());
    EXPECT_LE(list.size(), static_cast<unsigned>(kPage));
    // Has to come before the last id is taken: with no event received at all, ids would be empty
    // and back() undefined.
    if (list.empty()) break;
    for (const Json::Value& event : list) {
      const std::string day = event["start_time"].asString().substr(0, 10);
      EXPECT_TRUE(day >= from && day <= to) << day;
      // The keys the event reader knows, spelt as the service spells them.
      EXPECT_TRUE(event.isMember("event_uuid"));
      EXPECT_TRUE(event["repeate_count"].isInt());
      EXPECT_TRUE(event["multi_persons"]["sponsor"]["display_name"].isString());
      EXPECT_GE(event["multi_persons"]["members"]["member"].size(), 2u);
      ids.push_back(std::stoll(event["event_id"].asString()));
    }
    since = ids.back();
  }
  // The three checks belong together: none missing, ascending order, and no repeats. Sorting alone
  // would let equal neighbours through.
  EXPECT_EQ(ids.size(), inWindow);
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::set<int64_t>(ids.begin(), ids.end()).size(), ids.size());

  // No count asked for: a page of the default size.
  const Answer all = client_.get("events/restore.json?imei=" + std::string(DemoClient::kDevice) + "&count=0");
  EXPECT_EQ(all.json["events"]["event"].size(), static_cast<size_t>(DemoEvents::kDefaultPage));
  // Without a window the total covers all seeded events, those still ahead included, while the
  // list stops at the default page size.
  EXPECT_EQ(all.json["events"]["count"].asUInt(), DemoEvents(now).events().size());
}

TEST_F(DemoEventsRouteTest, ReadGivesTheUnreadEventsUntilAReceiptMarksThemRead) {
  const std::string read = "events/read.json?imei=" + std::string(DemoClient::kDevice) + "&is_read=0";
  // Kept as a copy from before the receipts; the later sizes are measured against it.
  const Json::Value unread = client_.get(read).json["events"]["event"];
  // Two are needed because the first is marked read by its uuid and the second by its id.
  ASSERT_GE(unread.size(), 2u);
  // Comparing with a JSON value checks the type too: the number 0 passes, the text "0" would not.
  for (const Json::Value& event : unread) EXPECT_EQ(event["is_read"], Json::Value(0));
  EXPECT_EQ(client_.get(read + "&count=1").json["events"]["event"].size(), 1u);
  const std::string first = unread[0]["event_id"].asString();
  // The first unread event has the lowest id, so asking for those after it drops exactly that one.
  EXPECT_EQ(client_.get(read + "&since_id=" + first).json["events"]["event"].size(), unread.size() - 1);

  const std::string receipt = "events/sure_read.json?imei=" + std::string(DemoClient::kDevice);
  const Answer byUuid = client_.get(receipt + "&event_uuid=" + unread[0]["event_uuid"].asString());
  EXPECT_EQ(byUuid.json["event"]["return_code "], Json::Value(0));
  EXPECT_EQ(byUuid.json["event"]["event_id"].asString(), first);
  const Answer byId = client_.get(receipt + "&event_id=" + unread[1]["event_id"].asString());
  EXPECT_EQ(byId.json["event"]["return_code "], Json::Value(0));
  // Both receipts must have taken effect: with five unread events before, three would be left.
  EXPECT_EQ(client_.get(read).json["events"]["event"].size(), unread.size() - 2);
  const Json::Value nowRead =
      client_.get("events/read.json?imei=" + std::string(DemoClient::kDevice) + "&is_read=1").json["events"]["event"];
  EXPECT_TRUE(std::any_of(nowRead.begin(), nowRead.end(), [&](const Json::Value& e) {
    return e["event_id"].asString() == first && !e["last_read_time"].asString().empty();
  }));

  // No identifier, an unknown id and an unknown uuid each give return code 1.
  for (const std::string& unknown : {std::string(""), std::string("&event_id=999999"), std::string("&event_uuid=X")}) {
    SCOPED_TRACE(unknown);
    EXPECT_EQ(client_.get(receipt + unknown).json["event"]["return_code "], Json::Value(1));
  }
}

TEST_F(DemoEventsRouteTest, ConfirmAcceptRecordsTheAnswerOfAnInvitedUser) {
  const std::vector<DemoEvent> seeded = DemoEvents(std::time(nullptr)).events();
  // Looks for an event the user is invited to and hasn't answered, status 0, and below for one the
  // user sponsors. Both iterators point into the seeded list, which has to outlive them.
  const auto invited = std::find_if(seeded.begin(), seeded.end(), [](const DemoEvent& e) {
    return std::any_of(e.members.begin(), e.members.end(),
                       [](const DemoPerson& p) { return p.displayName == "张三" && p.status == 0; });
  });
  const auto own = std::find_if(seeded.begin(), seeded.end(),
                                [](const DemoEvent& e) { return e.sponsor.displayName == "张三"; });
  // Fatal, because both iterators are dereferenced from here on.
  ASSERT_NE(invited, seeded.end());
  ASSERT_NE(own, seeded.end());
  const std::string accept = "events/confirm_accept?imei=" + std::string(DemoClient::kDevice) + "&event_id=";
  const auto userStatus = [&](int64_t id) {
    const Json::Value partners = client_.get("events/get_detail_by_umid.json?imei=" + std::string(DemoClient::kDevice) +
                                             "&umid=" + std::to_string(id))
                                     .json["events"]["event"][0]["partners"]["partner"];
    for (const Json::Value& p : partners) {
      if (p["display_name"].asString() == "张三") return p["status"].asInt();
    }
    // -1 is none of the expected statuses, so a user missing from the partners fails the
    // comparison.
    return -1;
  };

  struct Case {
    std::string query;
    int returnCode;
    int status;  // the user's status in the invited event afterwards
  };
  // The rows run in order against one server. Accepting sets status 1 and declining sets 2; the
  // refused rows after that must leave the 2 alone, whether the answer value is unknown, the user
  // is the sponsor, or the event is missing or unknown.
  const Case cases[] = {
      {std::to_string(invited->id) + "&accept=1", 0, 1},
      {std::to_string(invited->id) + "&accept=0", 0, 2},
      {std::to_string(invited->id) + "&accept=2", 1, 2},
      {std::to_string(own->id) + "&accept=1", 1, 2},
      {"&accept=1", 1, 2},
      {"999999&accept=1", 1, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.query);
    const Answer answer = client_.get(accept + c.query);
    ASSERT_EQ(answer.code(), 0);
    EXPECT_EQ(answer.json["event"]["return_code "], Json::Value(c.returnCode));
    EXPECT_FALSE(answer.json["event"]["mess"].asString().empty());
    EXPECT_EQ(userStatus(invited->id), c.status);
  }
}

TEST_F(DemoEventsRouteTest, BackupCountsTheEventsOfTheBundle) {
  struct Case {
    std::string bundle;
    int returnCode;
    int count;
  };
  // Only a JSON array is counted. The text null is a valid empty bundle with count 0, whereas an
  // object or broken JSON gives return code 1, also with count 0.
  const Case cases[] = {
      {"[{\"title\":\"周例会\"},{\"title\":\"客户拜访\"}]", 0, 2},
      {"null\n", 0, 0},
      {"{\"title\":\"x\"}", 1, 0},
      {"[{", 1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bundle);
    const Answer answer = client_.post("events/backup.json", "imei=" + std::string(DemoClient::kDevice) +
                                                                 "&back_bunddle=" + percentEncode(c.bundle));
    ASSERT_EQ(answer.code(), 0);
    const Json::Value& event = answer.json["event"];
    // Here the return code has no trailing blank but the number of events does, the reverse of a
    // guess made from the other routes.
    EXPECT_EQ(event["return_code"], Json::Value(c.returnCode));
    EXPECT_EQ(event["succ_num "], Json::Value(c.count));
    EXPECT_FALSE(event.isMember("succ_num"));
  }
}

// Asks the static route check directly, so no server is started. The suite name differs from the
// fixture's because GoogleTest doesn't allow TEST and TEST_F in one suite.
TEST(DemoEventsRoutesTest, TheEnterpriseServesTheEventRoutes) {
  for (const auto& [method, path] : {std::pair{"POST", "/interface2/events/add.json"},
                                     std::pair{"POST", "/interface2/events/update.json"},
                                     std::pair{"GET", "/interface2/events/del.json"},
                                     std::pair{"GET", "/interface2/events/get_detail_by_umid.json"},
                                     std::pair{"GET", "/interface2/events/read.json"},
                                     std::pair{"GET", "/interface2/events/restore.json"},
                                     std::pair{"POST", "/interface2/events/backup.json"},
                                     std::pair{"GET", "/interface2/events/sure_read.json"},
                                     std::pair{"GET", "/interface2/events/confirm_accept"},
                                     std::pair{"POST", "/interface2/app/downloadapp.json"}}) {
    EXPECT_TRUE(DemoEnterprise::serves(method, path)) << path;
  }
  // Method, prefix and ending must all match: the wrong verb, a path without /interface2 and an
  // added .json are each turned down.
  EXPECT_FALSE(DemoEnterprise::serves("GET", "/interface2/events/add.json"));
  EXPECT_FALSE(DemoEnterprise::serves("POST", "/events/add.json"));
  EXPECT_FALSE(DemoEnterprise::serves("GET", "/interface2/events/confirm_accept.json"));
}

}  // namespace
}  // namespace devserver::test
