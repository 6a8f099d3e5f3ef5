/*
 * Checks the seeded reminders and the shortcut routes that add, read, restore, delete and accept
 * them. The first test builds DemoReminders directly from a fixed time; the others go through HTTP
 * with the token that SetUp obtains, and some also look at the enterprise's stored list. Every
 * test gets a new enterprise, so ids 1 to 4 are the seeded reminders and the first one added is 5.
 * Several expectations rest on that numbering, so a change to the seed reaches most of this file.
 */
#include "tests/server/devserver/DemoReminders.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

namespace devserver::test {
namespace {

using testserver::percentEncode;

TEST(DemoRemindersSeedTest, ThreeSetByTheUserAndOneFromLiSi) {
  // A fixed start keeps the seed the same on whatever day the test runs; only the machine's time
  // zone can still shift it.
  const std::time_t now = 1765000000;  // early December 2025
  const std::vector<DemoReminder> reminders = DemoReminders(now).reminders();
  ASSERT_EQ(reminders.size(), 4u);
  std::vector<std::string> titles;
  for (size_t i = 0; i < reminders.size(); ++i) {
    const DemoReminder& r = reminders[i];
    SCOPED_TRACE(r.title);
    titles.push_back(r.title);
    // Ids follow the list order from 1, which the route tests use when they ask for a reminder by
    // number.
    EXPECT_EQ(r.id, static_cast<int64_t>(i + 1));
    EXPECT_EQ(r.uuid.size(), 36u);
    // Ahead of the start, within a week, in milliseconds.
    EXPECT_GT(r.remindTime, static_cast<int64_t>(now) * 1000);
    // The upper bound is eight days, 691200 seconds, so with this start no reminder may lie beyond
    // 1765691200000.
    EXPECT_LE(r.remindTime, (static_cast<int64_t>(now) + 8 * 86400) * 1000);
    EXPECT_LT(r.operateTime, static_cast<int64_t>(now) * 1000);
    EXPECT_EQ(r.sponsor, i < 3 ? "张三" : "李四");
  }
  EXPECT_EQ(titles, (std::vector<std::string>{"起床闹钟", "周例会提醒", "吃药提醒", "提交周报"}));
  EXPECT_EQ(reminders[0].repeatCondition, "工作日");
  EXPECT_EQ(reminders[1].repeatCondition, "星期一");
  EXPECT_EQ(reminders[2].repeatCount, 3);
  EXPECT_FALSE(reminders[2].extraInfo.empty());
  EXPECT_EQ(reminders[3].sponsorMobile, "13900139000");
  ASSERT_EQ(reminders[3].persons.size(), 1u);
  EXPECT_EQ(reminders[3].persons[0].name, "张三");
  // The wake-up call rings at 07:00 local time.
  const std::time_t wake = static_cast<std::time_t>(reminders[0].remindTime / 1000);
  // localtime_r uses the zone of this process, so the seed must work out 07:00 in that same zone.
  std::tm local{};
  localtime_r(&wake, &local);
  EXPECT_EQ(local.tm_hour, 7);
  EXPECT_EQ(local.tm_min, 0);
}

// Runs the routes against an enterprise of its own for each test, so a reminder added or deleted
// in one test does not show in another.
class DemoRemindersRouteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = client_.signIn("zhangsan", kTestPassword).token;
    ASSERT_FALSE(token_.empty());
  }

  // `persons` and `groups` are JSON text, and an empty string sends the field empty. An empty
  // `uuid` instead leaves shortcut_uuid out of the request altogether. The times are fixed and in
  // milliseconds.
  Answer add(const std::string& title, const std::string& uuid, const std::string& persons,
             const std::string& groups) {
    return client_.post("shortcut/add.json",
                        "imei=" + std::string(DemoClient::kDevice) + "&token=" + token_ +
                            (uuid.empty() ? "" : "&shortcut_uuid=" + uuid) +
                            "&shortcut_remind_type=%E4%BC%9A%E8%AE%AE&title=" + percentEncode(title) +
                            "&repeat_condition=&repeat_count=-1&remind_time=1767000000000"
                            "&operate_time=1766000000000&desc_text=&extra_info=&word=&contacts_person=" +
                            percentEncode(persons) + "&contacts_group=" + percentEncode(groups));
  }
  Answer read(const std::string& id) { return client_.get("shortcut/read.json?token=" + token_ + "&shortcut_id=" + id); }
  // `parameters` is appended straight after the token, so it must be empty or begin with &.
  Answer restore(const std::string& parameters) {
    return client_.get("shortcut/restore.json?token=" + token_ + parameters);
  }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  // Built from `server_` and `push_`, and `client_` is built from its address, so these four must
  // keep their order.
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  DemoClient client_{enterprise_.apiAddress()};
  std::string token_;
};

TEST_F(DemoRemindersRouteTest, AnAddedReminderKeepsItsRecipientsAndReadsBack) {
  // The & and the spaces in the title would break the form if the encoding failed anywhere. The
  // person list mixes a full entry, a null and one with just a name, to show which of them are
  // kept.
  const Answer added = add("交周报 & 总结", "U-ADD-1",
                           R"([{"id":"10002","name":"李四","main_phone":"+86 139"},null,{"name":"王五"}])",
                           R"([{"group_name":"研发部","group_uuid":"D-200"}])");
  ASSERT_EQ(added.resultCode(), 0) << added.body;
  const Json::Value& shortcut = added.zumet()["result"]["shortcut"];
  EXPECT_EQ(shortcut["shortcut_id"].asString(), "5");  // after the four seeded
  EXPECT_EQ(shortcut["shortcut_uuid"].asString(), "U-ADD-1");
  EXPECT_EQ(shortcut["title"].asString(), "交周报 & 总结");
  EXPECT_EQ(shortcut["repeat_count"].asInt(), -1);
  // The add answer gives the status as a string, while the read answer further down gives it as an
  // integer; both types are pinned.
  EXPECT_TRUE(shortcut["remind_status"].isString());
  ASSERT_EQ(shortcut["contacts_person"].size(), 2u);  // the null is no one
  EXPECT_EQ(shortcut["contacts_person"][0]["main_phone"].asString(), "+86 139");
  EXPECT_EQ(shortcut["contacts_group"][0]["group_uuid"].asString(), "D-200");
  // The same uuid again finds the first; without one a new id follows.
  EXPECT_EQ(add("x", "U-ADD-1", "", "").zumet()["result"]["shortcut"]["shortcut_id"].asString(), "5");
  // The repeated uuid used up no id, so this one is 6 and not 7.
  EXPECT_EQ(add("y", "", "", "").zumet()["result"]["shortcut"]["shortcut_id"].asString(), "6");

  const Answer readBack = read("5");
  ASSERT_EQ(readBack.resultCode(), 0) << readBack.body;
  const Json::Value& r = readBack.zumet()["result"]["shortcut"];
  EXPECT_EQ(r["title"].asString(), "交周报 & 总结");
  // Reading gives back the 13-digit milliseconds as they were sent; restore, tested below, answers
  // in seconds.
  EXPECT_EQ(r["remind_time"].asString(), "1767000000000");
  EXPECT_TRUE(r["remind_status"].isInt());
  EXPECT_FALSE(r["result_cdescode"].asString().empty());
  EXPECT_EQ(r["sponsor"].asString(), "张三");
  EXPECT_EQ(r["contacts_person"][1]["name"].asString(), "王五");
  EXPECT_EQ(r["contacts_group"][0]["group_name"].asString(), "研发部");

  // The first is valid JSON but not a list, the second is not JSON at all. An empty string, by
  // contrast, was accepted above as no recipients.
  for (const std::string& refused : {std::string("{}"), std::string("x")}) {
    SCOPED_TRACE(refused);
    const Answer answer = add("z", "", refused, "");
    EXPECT_EQ(answer.resultCode(), 1);
    EXPECT_FALSE(answer.zumet().isMember("result"));
  }
  // An id without a reminder, one that is not a number and an empty one are all refused alike.
  for (const std::string& unknown : {std::string("999"), std::string("x"), std::string("")}) {
    EXPECT_EQ(read(unknown).resultCode(), 1) << unknown;
  }
}

TEST_F(DemoRemindersRouteTest, AReceivedReminderSentBackBecomesTheUsersOwnCopy) {
  // Index 3 is the fourth seeded reminder, the one from 李四. It is held as a copy, so the
  // comparisons after the add still see it as it was.
  const DemoReminder received = enterprise_.reminders().at(3);
  ASSERT_EQ(received.id, enterprise_.receivedReminderId());
  ASSERT_EQ(received.sponsor, "李四");
  // The times go out as local date and time text here, not as the milliseconds add() sends, so the
  // route has to accept both forms.
  const Answer added = client_.post(
      "shortcut/add.json", "imei=" + std::string(DemoClient::kDevice) + "&token=" + token_ +
                               "&shortcut_uuid=" + received.uuid + "&shortcut_remind_type=" +
                               percentEncode(received.remindType) + "&title=" + percentEncode(received.title) +
                               "&repeat_condition=" + percentEncode("工作日") + "&repeat_count=-1" +
                               "&remind_time=" + percentEncode("2025-12-12 17:00") +
                               "&operate_time=" + percentEncode("2025-12-10 09:30") +
                               "&desc_text=&extra_info=&word=&contacts_person=&contacts_group=");
  ASSERT_EQ(added.resultCode(), 0) << added.body;
  // A new id, although the uuid is already stored: the stored one belongs to another sponsor, so
  // it does not count as the user's.
  EXPECT_EQ(added.zumet()["result"]["shortcut"]["shortcut_id"].asString(), "5");

  const std::vector<DemoReminder> now = enterprise_.reminders();
  ASSERT_EQ(now.size(), 5u);
  EXPECT_EQ(now[3].sponsor, "李四");  // the sender's stays as it was
  EXPECT_EQ(now[4].uuid, received.uuid);
  EXPECT_EQ(now[4].sponsor, "张三");
  std::tm local{};
  // tm_year counts from 1900 and tm_mon from 0, so 125 and 11 mean December 2025. The -1 in
  // tm_isdst lets mktime work out daylight saving for that date.
  local.tm_year = 2025 - 1900;
  local.tm_mon = 11;
  local.tm_mday = 12;
  local.tm_hour = 17;
  local.tm_isdst = -1;
  EXPECT_EQ(now[4].remindTime, static_cast<int64_t>(std::mktime(&local)) * 1000);
  // Sent back again, it finds the user's copy.
  const Answer again = client_.post(
      "shortcut/add.json", "imei=" + std::string(DemoClient::kDevice) + "&token=" + token_ +
                               "&shortcut_uuid=" + received.uuid + "&remind_time=x");
  // The time "x" does no harm, because the uuid already leads to the user's copy and no new
  // reminder is made.
  EXPECT_EQ(again.zumet()["result"]["shortcut"]["shortcut_id"].asString(), "5");
}

TEST_F(DemoRemindersRouteTest, RestorePagesByIdWithTimesInSeconds) {
  const Answer first = restore("&count=3");
  ASSERT_EQ(first.resultCode(), 0) << first.body;
  const Json::Value& shortcuts = first.zumet()["result"]["shortcuts"];
  EXPECT_EQ(first.zumet()["mess"].asString(), "success");
  EXPECT_EQ(shortcuts["result_code"].asInt(), 0);
  // The count is the total of 4 stored reminders, not the 3 on this page, so a client can tell
  // that more follow.
  EXPECT_EQ(shortcuts["count"].asInt(), 4);
  ASSERT_EQ(shortcuts["shortcut"].size(), 3u);
  // A second seeding supplies the expected recipients. Its start differs from the server's, so its
  // times are not compared, only the list sizes.
  const std::vector<DemoReminder> stored = DemoReminders(std::time(nullptr)).reminders();
  for (Json::ArrayIndex i = 0; i < 3; ++i) {
    const Json::Value& item = shortcuts["shortcut"][i];
    EXPECT_EQ(item["shortcut_id"].asString(), std::to_string(i + 1));
    // Ten digits are seconds for present-day times; milliseconds would take thirteen.
    EXPECT_EQ(item["remind_time"].asString().size(), 10u) << item["remind_time"].asString();
    EXPECT_TRUE(item["contacts"].isArray());
  }
  // The weekly meeting lists its two colleagues and its department.
  EXPECT_EQ(shortcuts["shortcut"][1]["contacts"].size(), stored[1].persons.size() + stored[1].groups.size());

  // since_id is exclusive: after 3 the page starts at 4, and after 4 it is empty without being an
  // error.
  const Answer next = restore("&since_id=3&count=3");
  ASSERT_EQ(next.zumet()["result"]["shortcuts"]["shortcut"].size(), 1u);
  EXPECT_EQ(next.zumet()["result"]["shortcuts"]["shortcut"][0]["shortcut_id"].asString(), "4");
  EXPECT_EQ(next.zumet()["result"]["shortcuts"]["shortcut"][0]["sponsor"].asString(), "李四");
  EXPECT_EQ(restore("&since_id=4&count=3").zumet()["result"]["shortcuts"]["shortcut"].size(), 0u);
  // No count asks for the default page.
  EXPECT_EQ(restore("").zumet()["result"]["shortcuts"]["shortcut"].size(), 4u);
}

TEST_F(DemoRemindersRouteTest, DeleteAnswersAtTheRootAndAcceptanceIsRecorded) {
  // Ends at the bare parameter name so that each call can append the id it wants.
  const std::string del = "shortcut/del.json?imei=" + std::string(DemoClient::kDevice) + "&token=" + token_ +
                          "&shortcut_id=";
  const Answer removed = client_.get(del + "2");
  ASSERT_EQ(removed.resultCode(), 0) << removed.body;
  // Delete puts its result beside "zumet" at the root, unlike the other routes here, so both
  // places are checked.
  EXPECT_EQ(removed.json["result"]["shortcut_id"].asString(), "2");
  EXPECT_FALSE(removed.zumet().isMember("result"));
  // A second delete of the same id is refused, and the reminder is gone from read and from the
  // restore count as well.
  EXPECT_EQ(client_.get(del + "2").resultCode(), 1);
  EXPECT_EQ(read("2").resultCode(), 1);
  EXPECT_EQ(restore("").zumet()["result"]["shortcuts"]["count"].asInt(), 3);

  const auto acceptance = [&](const std::string& id, const std::string& accept) {
    return client_.get("shortcut/confirm_accept.json?imei=" + std::string(DemoClient::kDevice) + "&shortcut_id=" +
                       id + "&token=" + token_ + "&accept=" + accept);
  };
  // Both 1 and 0 are accepted for the same reminder one after the other, so an earlier answer does
  // not block a later one. Other values and unknown ids are refused.
  EXPECT_EQ(acceptance("4", "1").resultCode(), 0);
  EXPECT_EQ(acceptance("4", "0").resultCode(), 0);
  EXPECT_EQ(acceptance("4", "5").resultCode(), 1);
  EXPECT_EQ(acceptance("99", "1").resultCode(), 1);
}

TEST_F(DemoRemindersRouteTest, EveryRouteWantsTheCurrentToken) {
  // One path each for a stale, a missing and an empty token. Code 2 means the token was refused,
  // where 1 stands for a bad id or value.
  for (const std::string& path :
       {std::string("shortcut/read.json?token=stale&shortcut_id=1"), std::string("shortcut/restore.json?count=5"),
        std::string("shortcut/del.json?imei=X&token=&shortcut_id=1")}) {
    SCOPED_TRACE(path);
    const Answer answer = client_.get(path);
    EXPECT_EQ(answer.resultCode(), 2);
    EXPECT_FALSE(answer.zumet().isMember("result"));
    // Delete answers at the root, so checking "zumet" alone would miss a result that slipped
    // through there.
    EXPECT_FALSE(answer.json.isMember("result"));
  }
  // The refused delete changed nothing.
  EXPECT_EQ(read("1").resultCode(), 0);
}

}  // namespace
}  // namespace devserver::test
