/*
 * Exercises the demo invite service by calling its handlers directly with hand-built requests, so
 * no server or sign-in is involved. Three kinds of state are covered: group members kept by group
 * name, address book backups sent in numbered segments, and contact uploads kept per user. Within
 * a test the steps share one service object and build on what earlier steps stored, so their order
 * matters. Outcomes are read from the result code inside the answer, apart from its top-level
 * code.
 */
#include "tests/server/devserver/DemoInvite.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace devserver::test {
namespace {

// Takes the form by value and moves it into the request, so callers can pass a braced list without
// an extra copy.
testserver::Request formRequest(testserver::Pairs form) {
  testserver::Request request;
  request.method = "POST";
  request.form = std::move(form);
  return request;
}

// Builds a JSON array with distinct names and numbers: prefix 甲 and index 0 give 甲0 with
// 13700001000. A count of 0 gives "[]". The prefix goes in unescaped, so it must not contain
// quotes or backslashes.
std::string contactsText(int count, const std::string& prefix) {
  std::string text = "[";
  for (int i = 0; i < count; ++i)
    text += std::string(i ? "," : "") + R"({"display_name":")" + prefix + std::to_string(i) +
            R"(","phone_number":"1370000)" + std::to_string(1000 + i) + R"("})";
  return text + "]";
}

Json::Value backup(DemoInvite& invite, const std::string& book, const std::string& segment,
                   const std::string& contacts) {
  return invite.backup(formRequest({{"token", "t"}, {"book_uuid", book}, {"sync_id", segment}, {"contacts", contacts}}));
}

std::vector<std::string> memberNumbers(DemoInvite& invite, const std::string& group) {
  testserver::Request request;
  request.method = "GET";
  request.queryPairs = {{"group_name", group}};
  std::vector<std::string> numbers;
  // The named variable keeps the answer alive while the loop walks a part of it. Being const, it
  // yields null for a missing key, so a group without contacts gives an empty list.
  const Json::Value answer = invite.members(request);
  for (const Json::Value& contact : answer["zumet"]["contact"])
    numbers.push_back(contact["phone_number"].asString());
  return numbers;
}

// Members of one group are read, added and removed by the group's name;
// every step works on the list the one before left.
TEST(DemoInviteTest, MembersAreAddedAndRemovedByGroupName) {
  using Numbers = std::vector<std::string>;
  struct Step {
    const char* name;
    const char* path;  // "" reads only
    std::string group;
    std::string contacts;
    int resultCode;
    int count;  // "add_count" or "del_count"
    Numbers members;
  };
  const std::string two = R"([{"display_name":"甲","phone_number":"13700000001"},)"
                          R"({"display_name":"乙","phone_number":"13901234567"}])";
  // The group 家人 starts with three seeded numbers. Adding two contacts, one of them already
  // present, counts 1 and appends only 13700000001; the same two count 2 in the new, empty group.
  // Removal goes by number alone, as the differing name x shows.
  const Step steps[] = {
      {"an unknown group has none", "", "家 & 人", "", 0, 0, {}},
      {"created", "update", "家 & 人", "", 0, 0, {}},
      {"a new and a present number", "add", "家人", two, 0, 1,
       {"13901234567", "13812345678", "15098765432", "13700000001"}},
      {"the other group untouched", "", "家 & 人", "", 0, 0, {}},
      {"added to the new group", "add", "家 & 人", two, 0, 2, {"13700000001", "13901234567"}},
      {"removed by number", "del", "家 & 人", R"([{"display_name":"x","phone_number":"13700000001"}])", 0, 1,
       {"13901234567"}},
      {"unknown group refused", "add", "无此组", two, 1, 0, {}},
  };
  DemoInvite invite;
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    const std::string kind = step.path;
    if (kind == "update") {
      // An empty old name makes the update create the group instead of renaming one.
      EXPECT_EQ(invite.update(formRequest({{"group_name", step.group}, {"old_group_name", ""}}))["zumet"]["result_code"]
                    .asInt(),
                step.resultCode);
    } else if (!kind.empty()) {
      const auto request = formRequest({{"group_name", step.group}, {"contacts", step.contacts}});
      const Json::Value answer = kind == "add" ? invite.addMembers(request) : invite.removeMembers(request);
      EXPECT_EQ(answer["zumet"]["result_code"].asInt(), step.resultCode);
      if (step.resultCode == 0) {
        EXPECT_EQ(answer["zumet"][kind == "add" ? "add_count" : "del_count"].asInt(), step.count);
      }
    }
    // A refused step has no member list to compare, so only its result code is checked.
    if (step.resultCode == 0) {
      EXPECT_EQ(memberNumbers(invite, step.group), step.members);
    }
  }
}

TEST(DemoInviteTest, BackupResultCodes) {
  struct Case {
    const char* name;
    std::string book;
    std::string segment;
    std::string contacts;
    int resultCode;
  };
  // The rows share one service, and the last continues run B from the first. Segment numbers start
  // at 1, so 0 and x give 6, as does a missing run. Empty contacts mean an empty address book,
  // result 3, only in segment 1; in a later segment they are accepted.
  const Case cases[] = {
      {"a segment", "B", "1", contactsText(3, "甲"), 0},
      {"no run", "", "1", contactsText(3, "甲"), 6},
      {"no segment number", "B", "x", contactsText(3, "甲"), 6},
      {"segment 0", "B", "0", contactsText(3, "甲"), 6},
      {"an empty address book", "C", "1", "null\n", 3},
      {"an empty later segment", "B", "2", "null\n", 0},
  };
  DemoInvite invite;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Json::Value answer = backup(invite, c.book, c.segment, c.contacts);
    EXPECT_EQ(answer["code"].asInt(), 0);
    EXPECT_EQ(answer["zumet"]["result_code"].asInt(), c.resultCode);
    // Server time, "yyyy-MM-ddTHH:mm:ss".
    const std::string date = answer["zumet"]["result"]["contacts"]["date"].asString();
    // A date such as 2026-12-30T09:00:00 has 10 + 1 + 8 = 19 characters; a refused backup carries
    // an empty one.
    EXPECT_EQ(date.size(), c.resultCode == 0 ? 19u : 0u);
    if (c.resultCode == 0) {
      EXPECT_EQ(date[10], 'T') << date;
      EXPECT_EQ(date.find_first_not_of("0123456789-T:"), std::string::npos) << date;
    }
  }
}

TEST(DemoInviteTest, TheRestoreServesTheLatestCompleteRun) {
  DemoInvite invite;
  EXPECT_EQ(invite.latestBackup().size(), 45u);  // the seeded run

  // Segment 2 alone is no complete run: the seeded one is still served.
  backup(invite, "partial", "2", contactsText(5, "乙"));
  EXPECT_EQ(invite.latestBackup().size(), 45u);
  backup(invite, "full", "1", contactsText(20, "丙"));
  backup(invite, "full", "2", contactsText(4, "丙"));
  // Both segments together: 20 + 4 = 24 contacts, which now replace the seeded 45.
  ASSERT_EQ(invite.latestBackup().size(), 24u);
  // Its missing first segment arriving makes the partial run the latest.
  backup(invite, "partial", "1", contactsText(20, "乙"));
  const auto latest = invite.latestBackup();
  // The run that was completed last counts as the latest, even though it was begun before the full
  // one. Its contacts follow the segment number, not arrival: 乙0 opens segment 1, and 乙4 closes
  // segment 2, which came in first.
  ASSERT_EQ(latest.size(), 25u);
  EXPECT_EQ(latest.front().name, "乙0");
  EXPECT_EQ(latest.back().name, "乙4");

  const Json::Value third = invite.restore(formRequest({{"token", "t"}, {"sync_id", "2"}}));
  // The count is the whole run, 25, while the second page holds the five contacts left after the
  // first 20. A page past the end is an empty list.
  EXPECT_EQ(third["zumet"]["result"]["contacts"]["count"].asInt(), 25);
  ASSERT_EQ(third["zumet"]["result"]["contacts"]["contact"].size(), 5u);
  const Json::Value beyond = invite.restore(formRequest({{"token", "t"}, {"sync_id", "3"}}));
  EXPECT_EQ(beyond["zumet"]["result"]["contacts"]["contact"].size(), 0u);

  // The contacts restore pages the same run by position, at the root.
  testserver::Request page;
  page.queryPairs = {{"imei", "d"}, {"since_id", "20"}, {"count", "3"}};
  const Json::Value restored = invite.contactsRestore(page);
  ASSERT_EQ(restored["contacts"]["contact"].size(), 3u);
  // Positions count from 1 through the whole run, so the first contact after 20 is number 21. It
  // is 乙0 again because the names start over in segment 2.
  EXPECT_EQ(restored["contacts"]["contact"][0]["uid"].asString(), "21");
  EXPECT_EQ(restored["contacts"]["contact"][0]["display_name"].asString(), "乙0");
}

TEST(DemoInviteTest, WithNothingStoredTheRestoreAnswersThree) {
  // False leaves out the seeded run, so there is nothing to restore until a complete one is
  // uploaded.
  DemoInvite invite({}, false);
  const Json::Value empty = invite.restore(formRequest({{"token", "t"}, {"sync_id", "1"}}));
  EXPECT_EQ(empty["code"].asInt(), 0);
  EXPECT_EQ(empty["zumet"]["result_code"].asInt(), 3);
  EXPECT_FALSE(empty["zumet"]["desc"].asString().empty());
  // An incomplete run is still nothing to restore.
  backup(invite, "partial", "2", contactsText(5, "乙"));
  EXPECT_EQ(invite.restore(formRequest({{"token", "t"}, {"sync_id", "1"}}))["zumet"]["result_code"].asInt(), 3);
  // Segment 1 closes the gap, and the restore changes from result 3 to 0 with 20 + 5 contacts.
  backup(invite, "partial", "1", contactsText(20, "乙"));
  const Json::Value first = invite.restore(formRequest({{"token", "t"}, {"sync_id", "1"}}));
  EXPECT_EQ(first["zumet"]["result_code"].asInt(), 0);
  EXPECT_EQ(first["zumet"]["result"]["contacts"]["count"].asInt(), 25);
}

// Each user's upload is that user's list: another user's upload neither
// replaces it nor shows in its look-up, and a new upload replaces only the
// uploader's own. The look-up pages by since_id and count with the total.
TEST(DemoInviteTest, UploadsAndLookUpsArePerUser) {
  // The listed numbers are the ones a look-up can find; an uploaded contact with another number is
  // stored but not returned.
  DemoInvite invite({"13900000001", "13900000002", "13900000003"}, false);
  const auto upload = [&](const std::string& user, const std::string& contacts) {
    return invite.syncContacts(user, formRequest({{"imei", "d"}, {"contacts", contacts}}))["zumet"]["sync_count"];
  };
  const auto numbersOf = [](const Json::Value& page) {
    std::vector<std::string> numbers;
    for (const Json::Value& contact : page["zumet"]["contact"]) numbers.push_back(contact["phone_number"].asString());
    return numbers;
  };
  const auto lookup = [&](const std::string& user, const std::string& since, const std::string& count) {
    testserver::Request request;
    request.method = "GET";
    request.queryPairs = {{"imei", "d"}, {"since_id", since}, {"count", count}};
    return invite.lookup(user, request);
  };

  // All four contacts count as synced, including 13500000000, which isn't among the listed
  // numbers; the look-ups below therefore total 3.
  EXPECT_EQ(upload("1", R"([{"display_name":"a","phone_number":"13900000001"},{"display_name":"x","phone_number":"13500000000"},)"
                         R"({"display_name":"b","phone_number":"13900000002"},{"display_name":"c","phone_number":"13900000003"}])")
                .asInt(),
            4);
  EXPECT_EQ(upload("2", R"([{"display_name":"b","phone_number":"13900000002"}])").asInt(), 1);

  struct Case {
    const char* user;
    const char* since;
    const char* count;
    int total;
    std::vector<std::string> numbers;
  };
  // The ids behind since_id can be read off the rows: after 2003 only the third contact is left
  // and after 2004 none, so its id is 2004. The total stays 3 even when the page is empty, and a
  // user who never uploaded gets 0.
  const Case cases[] = {
      {"1", "0", "2", 3, {"13900000001", "13900000002"}},
      {"1", "2003", "2", 3, {"13900000003"}},
      {"1", "2004", "20", 3, {}},
      {"2", "0", "20", 1, {"13900000002"}},
      {"3", "0", "20", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.user) + " after " + c.since);
    const Json::Value page = lookup(c.user, c.since, c.count);
    EXPECT_EQ(page["zumet"]["count"].asInt(), c.total);
    EXPECT_EQ(numbersOf(page), c.numbers);
  }

  // An empty upload is a valid replacement: it clears user 2's list and leaves user 1's as it was.
  EXPECT_EQ(upload("2", "[]").asInt(), 0);
  EXPECT_EQ(lookup("2", "0", "20")["zumet"]["count"].asInt(), 0);
  EXPECT_EQ(lookup("1", "0", "20")["zumet"]["count"].asInt(), 3);
  // The stored list keeps all four contacts; the narrowing to known numbers happens in the
  // look-up.
  EXPECT_EQ(invite.syncedContacts("1").size(), 4u);
  EXPECT_TRUE(invite.syncedContacts("2").empty());
}

}  // namespace
}  // namespace devserver::test
