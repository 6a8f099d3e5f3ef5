/*
 * Checks a generated company directory from two sides. The first tests build it directly and
 * examine its tree, reporting lines, repeatability, search and detail answers at several sizes.
 * The later ones start a server, sign in as the demo user and read the same data over HTTP, in a
 * plain and an enveloped form whose key names differ. Helpers turn JSON lists into maps and names,
 * and whole builds into text that can be compared. The largest build is shared between tests
 * because it is only read.
 */
#include "tests/server/devserver/DemoDirectory.h"

#include <gtest/gtest.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tests/server/PushServer.h"
#include "tests/server/test/CurlSession.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

namespace devserver::test {
namespace {

using testserver::percentEncode;

// The nodes of "contacts" > "contact" whose "type" is `type`, by name.
std::map<std::string, Json::Value> nodesOfType(const Json::Value& result, const std::string& type) {
  // A later node replaces an earlier one of the same name, so the map's size equals the node count
  // only where names are unique. A missing list reads as null and gives an empty map.
  std::map<std::string, Json::Value> nodes;
  for (const Json::Value& node : result["contacts"]["contact"]) {
    if (node["type"].asString() == type) nodes[node["name"].asString()] = node;
  }
  return nodes;
}

std::vector<std::string> namesOf(const Json::Value& list) {
  std::vector<std::string> names;
  for (const Json::Value& node : list) names.push_back(node["name"].asString());
  return names;
}

// Leading UTF-8 byte of a CJK ideograph (U+4E00 to U+9FFF).
bool startsWithIdeograph(const std::string& text) {
  // The cast matters where char is signed, since a byte such as 0xe5 would otherwise compare as
  // negative. For example 张 is E5 BC A0 and passes, while a Latin letter is below 0x80 and fails.
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) >= 0xe4 &&
         static_cast<unsigned char>(text[0]) <= 0xe9;
}

TEST(DemoDirectoryTest, AboutFourHundredPersonsInAboutTwentyFiveDepartmentsOnThreeLevels) {
  const DemoDirectory directory{kTestPersons};
  EXPECT_GE(directory.persons().size(), 300u);
  EXPECT_LE(directory.persons().size(), 500u);
  EXPECT_GE(directory.departments().size(), 20u);
  EXPECT_LE(directory.departments().size(), 30u);

  // Counts departments by depth, where the one without a parent is level 1.
  std::map<int, int> perLevel;
  for (const DirectoryDepartment& department : directory.departments()) {
    int level = 1;
    // The check in the body runs before the loop steps to the parent, so a dangling parent id ends
    // the test instead of dereferencing null.
    for (const DirectoryDepartment* d = &department; !d->parentId.empty(); d = directory.department(d->parentId)) {
      ASSERT_NE(directory.department(d->parentId), nullptr) << d->id;
      ++level;
    }
    ++perLevel[level];
  }
  EXPECT_EQ(perLevel.size(), 3u);
  // One company and five divisions directly beneath it; with three levels in all, the remaining
  // departments are on the third.
  EXPECT_EQ(perLevel[1], 1);
  EXPECT_EQ(perLevel[2], 5);
  const DirectoryDepartment* company = directory.department(DemoDirectory::kCompanyId);
  ASSERT_NE(company, nullptr);
  // The company's count covers the whole tree, although nobody is placed in the company itself, as
  // checked below.
  EXPECT_EQ(company->allPersons, static_cast<int>(directory.persons().size()));

  std::set<std::string> ids, userNames, mobiles, offices;
  std::set<std::string> states;
  for (const DirectoryPerson& p : directory.persons()) {
    SCOPED_TRACE(p.id + " " + p.name);
    // insert() reports false for a value already present, which makes these four lines uniqueness
    // checks.
    EXPECT_TRUE(ids.insert(p.id).second);
    EXPECT_TRUE(userNames.insert(p.userName).second);
    EXPECT_TRUE(mobiles.insert(p.mobile).second);
    EXPECT_TRUE(offices.insert(p.office).second);
    EXPECT_TRUE(startsWithIdeograph(p.name));
    EXPECT_FALSE(p.station.empty());
    EXPECT_FALSE(p.place.empty());
    EXPECT_EQ(p.mobile.size(), 11u);
    EXPECT_EQ(p.mobile[0], '1');
    EXPECT_NE(p.office.find('-'), std::string::npos);
    EXPECT_EQ(p.mail, p.userName + "@example.com");
    // Fatal, because a person pointing to an unknown department would make the lookups by
    // department in other tests meaningless.
    ASSERT_NE(directory.department(p.departmentId), nullptr);
    EXPECT_NE(p.departmentId, DemoDirectory::kCompanyId);
    states.insert(p.workState);
  }
  // Mostly at work, some away.
  EXPECT_GE(states.size(), 3u);
  EXPECT_EQ(states.count("正常上班"), 1u);
  EXPECT_GE(directory.publicNumbers().size(), 3u);
}

TEST(DemoDirectoryTest, TheDemoUserAndHisManagerSitInTheResearchDepartment) {
  const DemoDirectory directory{kTestPersons};
  // Other tests rely on these two ids: 10001 is the user they sign in as, and 10000 is his
  // manager.
  const DirectoryPerson* user = directory.person("10001");
  const DirectoryPerson* manager = directory.person("10000");
  ASSERT_NE(user, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(user->name, "张三");
  EXPECT_EQ(user->userName, "zhangsan");
  EXPECT_EQ(user->station, "软件工程师");
  EXPECT_EQ(user->place, "北京总部");
  EXPECT_EQ(user->mobile, "13800138000");
  EXPECT_EQ(user->office, "010-88881001");
  EXPECT_EQ(user->mail, "zhangsan@example.com");
  EXPECT_EQ(manager->name, "李四");
  EXPECT_EQ(manager->userName, "lisi");
  EXPECT_EQ(manager->station, "研发经理");
  EXPECT_EQ(manager->mobile, "13900139000");
  // Comparing the two ids first lets the single name check below stand for both persons.
  EXPECT_EQ(user->departmentId, manager->departmentId);
  EXPECT_EQ(directory.department(user->departmentId)->name, "研发部");
}

TEST(DemoDirectoryTest, ReportingLinesEndAtTheDivisionHeadsAndTheDemoUserLeadsTwo) {
  const DemoDirectory directory{kTestPersons};
  int heads = 0;
  for (const DirectoryPerson& p : directory.persons()) {
    SCOPED_TRACE(p.id + " " + p.name);
    // Only a head may lack a manager, and a head must sit in a department directly below the
    // company.
    if (p.managerId.empty()) {
      ++heads;
      EXPECT_EQ(directory.department(p.departmentId)->parentId, DemoDirectory::kCompanyId);
      continue;
    }
    // At most a manager and a head above anyone (three for the user's reports).
    int steps = 0;
    // The limit of 5 keeps a circular reporting line from looping forever; it would stop at 5 and
    // fail the check below. A report of 10001 takes three steps: to 10001, to 10000, and to the
    // division head.
    for (const DirectoryPerson* up = &p; !up->managerId.empty() && steps < 5; ++steps) {
      up = directory.person(up->managerId);
      ASSERT_NE(up, nullptr);
    }
    EXPECT_LE(steps, 3);
  }
  // Matches the five divisions on the second level. Together with the parent check above, this
  // ties the number of heads to the number of divisions.
  EXPECT_EQ(heads, 5);

  const DirectoryPerson* user = directory.person("10001");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->managerId, "10000");
  // The reverse lookup has to agree with managerId, and both reports share the user's department.
  const auto reports = directory.reportsOf(*user);
  ASSERT_EQ(reports.size(), 2u);
  for (const DirectoryPerson* report : reports) EXPECT_EQ(report->departmentId, user->departmentId);
  // Lookup ignores letter case in the user name, accepts a mobile number with its country prefix
  // and an office number without its dash. Pointers are compared, so it must return the very same
  // record.
  EXPECT_EQ(directory.findPerson("ZhangSan"), user);
  EXPECT_EQ(directory.findPerson("+8613800138000"), user);
  EXPECT_EQ(directory.findPerson("01088881001"), user);
  // One digit short of the user's mobile number: a partial number must not match here, unlike in
  // search. An empty key finds nobody rather than someone with an empty field.
  EXPECT_EQ(directory.findPerson("1380013800"), nullptr);
  EXPECT_EQ(directory.findPerson(""), nullptr);
}

TEST(DemoDirectoryTest, EveryBuildIsTheSame) {
  // Two separate builds in one process must not differ, so generation may not depend on state left
  // over from the first.
  const DemoDirectory first{kTestPersons};
  const DemoDirectory second{kTestPersons};
  ASSERT_EQ(first.persons().size(), second.persons().size());
  for (const DirectoryDepartment& department : first.departments()) {
    SCOPED_TRACE(department.name);
    for (auto form : {DemoDirectory::Form::Plain, DemoDirectory::Form::Enveloped}) {
      EXPECT_EQ(first.structure(department.id, form), second.structure(department.id, form));
    }
  }
}

// Text makes answers from many calls comparable as one string.
std::string writeJson(const Json::Value& value) { return Json::writeString(Json::StreamWriterBuilder(), value); }

// Every answer the directory gives for one build, as text.
std::string everyAnswer(const DemoDirectory& directory) {
  std::string text;
  for (const DirectoryDepartment& department : directory.departments()) {
    for (auto form : {DemoDirectory::Form::Plain, DemoDirectory::Form::Enveloped}) {
      text += writeJson(directory.structure(department.id, form));
    }
  }
  // About three hundred details at every size, spread over the directory.
  const size_t stride = std::max<size_t>(7, directory.persons().size() / 300);
  // With 400 persons the stride stays at its minimum of 7 and gives about 58 details; with 3000 it
  // is 10 and gives 300; with 20000 it is 66 and gives about 304.
  for (size_t i = 0; i < directory.persons().size(); i += stride) {
    text += writeJson(directory.personDetail(directory.persons()[i], DemoDirectory::PersonShape::Domain));
  }
  text += writeJson(directory.myDepartment("10001"));
  text += writeJson(directory.search("张", 2));
  return text;
}

// Everything a build generated, as text: persons, departments and public
// numbers with every field.
std::string everyRecord(const DemoDirectory& directory) {
  std::string text;
  // Pointers avoid copying each field. The tab after each field and the newline after each record
  // keep values apart, so "ab", "c" and "a", "bc" give different text.
  const auto add = [&text](std::initializer_list<const std::string*> fields) {
    for (const std::string* field : fields) text += *field + '\t';
    text += '\n';
  };
  for (const DirectoryPerson& p : directory.persons()) {
    add({&p.id, &p.name, &p.userName, &p.station, &p.departmentId, &p.place, &p.initials, &p.mobile, &p.office,
         &p.otherMobile, &p.accountCode, &p.mail, &p.workState, &p.managerId});
  }
  for (const DirectoryDepartment& d : directory.departments()) {
    add({&d.id, &d.name, &d.parentId});
    for (const std::string& child : d.children) text += child + ' ';
    // These are positions rather than ids, so a changed order of persons shows up here as well.
    for (size_t index : d.persons) text += std::to_string(index) + ' ';
    text += std::to_string(d.allPersons) + '\n';
  }
  for (const DirectoryPublicNumber& n : directory.publicNumbers()) add({&n.id, &n.name, &n.number, &n.place, &n.mail});
  return text;
}

// The largest directory, built once for the tests that read it.
const DemoDirectory& largestDirectory() {
  // Built on the first call and kept until the process ends, so the returned reference stays valid
  // across tests. Being const, it cannot carry changes from one test to another.
  static const DemoDirectory directory{DemoDirectory::kMaxPersons};
  return directory;
}

TEST(DemoDirectorySizeTest, EverySizeIsRepeatableWithTheDemoUsersPlaceAndRelations) {
  struct Case {
    int persons;
    // Both bounds are inclusive.
    size_t minDepartments, maxDepartments;
    size_t levels;  // the company's included
  };
  const Case cases[] = {{400, 20, 30, 3}, {3000, 50, 75, 4}, {20000, 250, 450, 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.persons);
    const bool largest = c.persons == DemoDirectory::kMaxPersons;
    // Holds the smaller builds only. It stays empty for the largest size, where the shared
    // directory is used instead, and it must outlive the reference bound on the next line.
    std::optional<DemoDirectory> built;
    const DemoDirectory& first = largest ? largestDirectory() : built.emplace(c.persons);
    // Always a fresh build, so even the shared directory is compared with an independent one.
    const DemoDirectory second{c.persons};
    EXPECT_EQ(everyRecord(first), everyRecord(second));
    // The answers are made by the same code at every size: the smaller sizes
    // show they follow from the records alone, without writing them all for
    // the largest again.
    if (!largest) {
      EXPECT_EQ(everyAnswer(first), everyAnswer(second));
    }

    const auto& persons = first.persons();
    // Five per cent either way, in whole numbers: 400 allows 380 to 420 persons, 3000 allows 2850
    // to 3150.
    EXPECT_GE(persons.size(), static_cast<size_t>(c.persons) * 95 / 100);
    EXPECT_LE(persons.size(), static_cast<size_t>(c.persons) * 105 / 100);
    EXPECT_GE(first.departments().size(), c.minDepartments);
    EXPECT_LE(first.departments().size(), c.maxDepartments);

    std::set<std::string> departmentIds;
    std::set<size_t> levels;
    for (const DirectoryDepartment& department : first.departments()) {
      EXPECT_TRUE(departmentIds.insert(department.id).second) << department.id;
      size_t level = 1;
      // Same climb as in the first test: the parent is checked before it is followed.
      for (const DirectoryDepartment* d = &department; !d->parentId.empty(); d = first.department(d->parentId)) {
        ASSERT_NE(first.department(d->parentId), nullptr) << d->id;
        ++level;
      }
      levels.insert(level);
    }
    // Counting distinct depths gives the height of the tree, because every parent is itself in the
    // list and no depth can be skipped.
    EXPECT_EQ(levels.size(), c.levels);
    EXPECT_EQ(first.department(DemoDirectory::kCompanyId)->allPersons, static_cast<int>(persons.size()));

    // One set for all three kinds of number, so one person's second mobile may not equal another's
    // first either.
    std::set<std::string> ids, numbers;
    for (const DirectoryPerson& p : persons) {
      EXPECT_TRUE(ids.insert(p.id).second) << p.id;
      ASSERT_NE(first.department(p.departmentId), nullptr) << p.id;
      for (const std::string* number : {&p.mobile, &p.office, &p.otherMobile}) {
        // Several persons may lack a number, so empty ones must not count as duplicates.
        if (!number->empty()) {
          EXPECT_TRUE(numbers.insert(*number).second) << *number;
        }
      }
      // A manager id, when given, must lead to a real person.
      if (!p.managerId.empty()) {
        EXPECT_NE(first.person(p.managerId), nullptr) << p.id;
      }
    }

    const DirectoryPerson* user = first.person("10001");
    const DirectoryPerson* manager = first.person("10000");
    ASSERT_NE(user, nullptr);
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(user->name, "张三");
    EXPECT_EQ(manager->name, "李四");
    EXPECT_EQ(first.department(user->departmentId)->name, "研发部");
    EXPECT_EQ(user->managerId, manager->id);

    const Json::Value mine = first.myDepartment("10001");
    // Comparing the whole list also proves there is exactly one manager.
    EXPECT_EQ(namesOf(mine["manager"]["contact"]), std::vector<std::string>{"李四"});
    EXPECT_GE(mine["same_manager"]["contact"].size(), 2u);
    // Compared as sets because the order of the reports is not part of what is checked. The
    // expected ids come from the records, which ties the JSON answer to reportsOf().
    std::set<std::string> reportIds;
    for (const Json::Value& report : mine["direct_reports"]["contact"]) reportIds.insert(report["id"].asString());
    std::set<std::string> expectedReports;
    for (const DirectoryPerson* report : first.reportsOf(*user)) expectedReports.insert(report->id);
    EXPECT_EQ(reportIds.size(), 2u);
    EXPECT_EQ(reportIds, expectedReports);
  }
}

TEST(DemoDirectorySizeTest, TheDefaultSizeShowsTheVarietyTheScreensShow) {
  // Uses the default size instead of the small test size, since the rarer variants need enough
  // persons to turn up.
  const DemoDirectory directory;
  int latin = 0, twoMobiles = 0, withoutOffice = 0, beijingOffices = 0;
  std::set<std::string> states;
  for (const DirectoryPerson& p : directory.persons()) {
    // A name that does not start with an ideograph counts as Latin and must have a space between
    // its parts.
    if (!startsWithIdeograph(p.name)) {
      ++latin;
      EXPECT_NE(p.name.find(' '), std::string::npos) << p.name;
    }
    if (!p.otherMobile.empty()) ++twoMobiles;
    if (p.office.empty()) ++withoutOffice;
    // rfind with position 0 can only match at the start, so this is a prefix test.
    if (p.office.rfind("010-", 0) == 0) ++beijingOffices;
    EXPECT_EQ(p.accountCode, "E" + p.id);
    EXPECT_FALSE(p.initials.empty()) << p.name;
    states.insert(p.workState);
  }
  const int all = static_cast<int>(directory.persons().size());
  EXPECT_GT(latin, 0);
  // Latin names exist but stay below one in twenty; second mobiles, next, are above one in ten.
  // With 3000 persons that means fewer than 150 and more than 300.
  EXPECT_LT(latin, all / 20);
  EXPECT_GT(twoMobiles, all / 10);
  // At this size everyone still has an office line, in contrast to the largest directory below.
  EXPECT_EQ(withoutOffice, 0);
  EXPECT_GT(beijingOffices, 0);
  for (const char* state : {"正常上班", "出差", "年假", "病假"}) EXPECT_EQ(states.count(state), 1u) << state;

  int joined = 0, mailed = 0;
  for (const DirectoryPublicNumber& n : directory.publicNumbers()) {
    // One entry may hold several numbers in a single string, separated by this mark.
    if (n.number.find("、") != std::string::npos) ++joined;
    if (!n.mail.empty()) ++mailed;
  }
  EXPECT_GE(directory.publicNumbers().size(), 9u);
  EXPECT_GE(joined, 2);
  EXPECT_GE(mailed, 1);

  // The largest directories leave some without an office line rather than
  // run into the public numbers.
  const DemoDirectory& largest = largestDirectory();
  std::set<std::string> publicNumbers;
  for (const DirectoryPublicNumber& n : largest.publicNumbers()) publicNumbers.insert(n.number);
  int noOffice = 0;
  for (const DirectoryPerson& p : largest.persons()) {
    if (p.office.empty()) ++noOffice;
    // Whole strings are compared, so an entry with joined numbers is matched only as its full
    // text.
    EXPECT_EQ(publicNumbers.count(p.office), 0u) << p.office;
    if (!p.office.empty()) {
      // Area code, dash and line number together, as in 010-88881001: 3 + 1 + 8 characters.
      EXPECT_EQ(p.office.size(), 12u) << p.office;
    }
  }
  // Proves that the fallback is really reached at this size; otherwise the empty-office branch
  // above would go untested.
  EXPECT_GT(noOffice, 0);
}

TEST(DemoDirectorySizeTest, SearchCountsEveryMatchAcrossPages) {
  const DemoDirectory directory;
  // tolower() is undefined for negative values other than EOF, which the bytes of Chinese text
  // would be where char is signed, hence the cast.
  const auto lower = [](std::string text) {
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
  };
  struct Case {
    std::string key;
    const char* mustFind;  // an id on one of the pages
    bool severalPages;
  };
  // The keys reach different fields. "zs" is in neither the name nor the user name of 10001, so it
  // has to match the initials; "E10000" is an account code; "0138000" is the end of 13800138000;
  // "88886002" is part of a public number.
  const Case cases[] = {
      {"张", "10001", true},        {"zs", "10001", false},   {"E10000", "10000", false},
      {"0138000", "10001", false},  {"服务台", "pr2", false}, {"88886002", "pr2", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    // A substring match on the key exactly as given. Empty fields are excluded explicitly.
    const auto holds = [&](const std::string& text) { return !text.empty() && text.find(c.key) != std::string::npos; };
    // Takes a copy because the dashes are removed from it: 010-88881001 is searched as
    // 01088881001.
    const auto dialled = [&](std::string number) {
      number.erase(std::remove(number.begin(), number.end(), '-'), number.end());
      return holds(number);
    };
    // The expected result is found by scanning all records, independently of the search. A set
    // counts an entry once even when several of its fields match.
    std::set<std::string> expected;
    for (const DirectoryPerson& p : directory.persons()) {
      // The key itself is not lowered here, only the user name.
      if (holds(p.name) || holds(p.userName) || holds(p.initials) || holds(p.accountCode) || dialled(p.mobile) ||
          dialled(p.office) || dialled(p.otherMobile) || holds(lower(p.userName))) {
        expected.insert(p.id);
      }
    }
    for (const DirectoryPublicNumber& n : directory.publicNumbers()) {
      if (holds(n.name) || dialled(n.number)) expected.insert(n.id);
    }
    const Json::Value first = directory.search(c.key, 1);
    const int total = first["pager"]["total_count"].asInt();
    const int pages = first["pager"]["total_pages"].asInt();
    // Would fail if the search counted someone once for each matching field.
    EXPECT_EQ(total, static_cast<int>(expected.size()));
    // Division rounded up: one match more than a page holds makes two pages, and no match makes
    // none.
    EXPECT_EQ(pages, (total + DemoDirectory::kPageSize - 1) / DemoDirectory::kPageSize);
    EXPECT_EQ(pages > 1, c.severalPages) << pages;
    std::set<std::string> seen;
    // Pages are numbered from 1. Each must repeat the same total, and their entries together must
    // equal the expected set, so an entry lost at a page border is noticed.
    for (int page = 1; page <= pages; ++page) {
      const Json::Value found = directory.search(c.key, page);
      EXPECT_EQ(found["pager"]["total_count"].asInt(), total);
      for (const Json::Value& entry : found["contacts"]["contact"]) seen.insert(entry["id"].asString());
    }
    EXPECT_EQ(seen, expected);
    EXPECT_EQ(seen.count(c.mustFind), 1u);
  }
}

TEST(DemoDirectorySizeTest, EveryDetailCarriesNumbersMailAndReportingLines) {
  const DemoDirectory directory{kTestPersons};
  // The manager is the useful case here: he has someone above him, colleagues beside him and
  // reports below him.
  const DirectoryPerson* manager = directory.person("10000");
  ASSERT_NE(manager, nullptr);
  const Json::Value lead = directory.personDetail(*manager, DemoDirectory::PersonShape::Domain);
  EXPECT_EQ(lead["manager"]["contact"].size(), 1u);
  EXPECT_GE(lead["same_manager"]["contact"].size(), 1u);
  EXPECT_GE(lead["direct_reports"]["contact"].size(), 3u);
  for (const DirectoryPerson& p : directory.persons()) {
    SCOPED_TRACE(p.id);
    const Json::Value older = directory.personDetail(p, DemoDirectory::PersonShape::Older);
    EXPECT_EQ(older["email"].asString(), p.mail);
    EXPECT_EQ(older["id_code"].asString(), p.accountCode);
    // This shape groups numbers by kind: the office line is a business phone, the one or two
    // mobiles are personal.
    EXPECT_EQ(older["all_calls"]["business_phones"].size(), p.office.empty() ? 0u : 1u);
    EXPECT_EQ(older["all_calls"]["personal_phones"].size(), p.otherMobile.empty() ? 1u : 2u);
    EXPECT_EQ(older["all_calls"]["matched_phones"].size(), 1u);
    const Json::Value domain = directory.personDetail(p, DemoDirectory::PersonShape::Domain);
    // The other shape puts all numbers in one list. Each negation adds 0 or 1, so a person with an
    // office line and a second mobile has three entries, and one with neither has one.
    EXPECT_EQ(domain["all_calls"]["calls"].size(), 1u + !p.office.empty() + !p.otherMobile.empty());
    // Relations must be the same in both shapes. An empty colleague list still has to be an array,
    // not a missing member.
    for (const Json::Value* shape : {&older, &domain}) {
      EXPECT_EQ((*shape)["manager"]["contact"].size(), p.managerId.empty() ? 0u : 1u);
      EXPECT_TRUE((*shape)["same_manager"]["contact"].isArray());
      EXPECT_EQ((*shape)["direct_reports"]["contact"].size(), directory.reportsOf(p).size());
    }
  }
}

// Gives each test its own server, enterprise and signed-in client, so recorded reports and the
// last request come from that test alone.
class DemoDirectoryRouteTest : public ::testing::Test {
 protected:
  // Signing in also moves the client to the API address named by the route. A failed sign-in ends
  // the test here, before requests with an empty token could produce misleading failures.
  void SetUp() override { token_ = client_.signIn("zhangsan", kTestPassword).token; ASSERT_FALSE(token_.empty()); }

  // Both parameters travel in the query and the body is empty.
  Answer plain(const std::string& id) {
    return client_.post("contacts/structure.json?contacts_id=" + percentEncode(id) + "&token=" + token_, "");
  }
  // The same parameters travel inside the sealed form; the path carries none.
  Answer enveloped(const std::string& id) {
    return client_.postSealed("contacts/structure.json", server_.publicKeyBase64(),
                              "contacts_id=" + percentEncode(id) + "&token=" + token_ + "&");
  }

  // Order matters: the enterprise takes the server and the push address, and the client takes the
  // enterprise's address. Destruction runs in reverse, so the client goes first and the servers
  // outlast the enterprise.
  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  DemoClient client_{enterprise_.apiAddress()};
  std::string token_;
};

TEST_F(DemoDirectoryRouteTest, TopListsTheDivisionsAndThePublicNumbers) {
  // The enterprise builds the directory at the size its settings give.
  EXPECT_EQ(enterprise_.directory().persons().size(), DemoDirectory{kTestPersons}.persons().size());
  // Id 0 asks for the top of the directory.
  const Answer top = plain("0");
  ASSERT_EQ(top.code(), 0);
  ASSERT_EQ(top.resultCode(), 0);
  const Json::Value& result = top.zumet()["result"];
  const auto divisions = nodesOfType(result, "depart");
  EXPECT_EQ(divisions.size(), 5u);
  EXPECT_EQ(divisions.count("技术中心"), 1u);
  for (const auto& [name, node] : divisions) {
    EXPECT_GE(node["sub_depart_number"].asInt(), 3) << name;
    // A division's full count must exceed its own members, since people also sit in the
    // departments below it.
    EXPECT_GT(node["sub_children_all"].asInt(), node["sub_children_self"].asInt()) << name;
  }
  const auto numbers = nodesOfType(result, "public_res");
  EXPECT_EQ(numbers.size(), enterprise_.directory().publicNumbers().size());
  // at() throws on a missing name, so presence is asserted before it is used.
  ASSERT_EQ(numbers.count("总部前台"), 1u);
  EXPECT_EQ(numbers.at("总部前台")["main_phone"].asString(), "010-88886666");
  EXPECT_EQ(numbers.at("总部前台")["mail"].asString(), "reception@example.com");
  EXPECT_TRUE(nodesOfType(result, "person").empty());
  // The plain form gives parents as an array, and it is present but empty at the top.
  ASSERT_TRUE(result["parents"].isArray());
  EXPECT_EQ(result["parents"].size(), 0u);
}

TEST_F(DemoDirectoryRouteTest, WalkingDownReachesTheResearchDepartmentInBothForms) {
  // Plain: down from the top by name.
  const auto divisions = nodesOfType(plain("0").zumet()["result"], "depart");
  ASSERT_EQ(divisions.count("技术中心"), 1u);
  // Ids come from the previous answer, as they would for a user opening one level after another;
  // no department id is written into the test.
  const auto departments = nodesOfType(plain(divisions.at("技术中心")["id"].asString()).zumet()["result"], "depart");
  ASSERT_EQ(departments.count("研发部"), 1u);
  const std::string research = departments.at("研发部")["id"].asString();

  const Json::Value plainResult = plain(research).zumet()["result"];
  const auto people = nodesOfType(plainResult, "person");
  ASSERT_EQ(people.count("张三"), 1u);
  ASSERT_EQ(people.count("李四"), 1u);
  const Json::Value& user = people.at("张三");
  EXPECT_EQ(user["id"].asString(), "10001");
  EXPECT_EQ(user["user_name"].asString(), "zhangsan");
  EXPECT_EQ(user["mail"].asString(), "zhangsan@example.com");
  EXPECT_EQ(user["main_phone"].asString(), "13800138000");
  EXPECT_EQ(user["work_state"].asString(), "正常上班");
  EXPECT_EQ(user["department"].asString(), "研发部");
  // The enveloped form's key must not leak into the plain one; the reverse is checked further
  // down.
  EXPECT_FALSE(user.isMember("email"));
  EXPECT_EQ(people.at("李四")["id"].asString(), "10000");
  ASSERT_TRUE(plainResult["parents"].isArray());
  // The path runs from the company downwards and ends with the department itself.
  EXPECT_EQ(namesOf(plainResult["parents"]), (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));

  // Enveloped: the same department under the other key names, sealed.
  const Answer sealed = enveloped(research);
  ASSERT_EQ(sealed.code(), 0) << sealed.body;
  // Confirms that the request just made really arrived in an envelope, so the checks below do not
  // pass on a plain request.
  const auto request = server_.lastRequest();
  ASSERT_TRUE(request && request->envelope);
  const Json::Value& result = sealed.zumet()["result"];
  const auto sealedPeople = nodesOfType(result, "person");
  ASSERT_EQ(sealedPeople.count("张三"), 1u);
  const Json::Value& same = sealedPeople.at("张三");
  // Same values under other keys: email for mail, main_number for main_phone and wrok_state for
  // work_state. Only user_name is shared among those checked here.
  EXPECT_EQ(same["email"].asString(), "zhangsan@example.com");
  EXPECT_EQ(same["main_number"].asString(), "13800138000");
  EXPECT_EQ(same["wrok_state"].asString(), "正常上班");
  EXPECT_EQ(same["user_name"].asString(), "zhangsan");
  EXPECT_FALSE(same.isMember("mail"));
  // In this form parents is an object with its list under "contact", not a bare array.
  EXPECT_EQ(namesOf(result["parents"]["contact"]),
            (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));
  EXPECT_EQ(result["contacts"]["contact"].size(), plainResult["contacts"]["contact"].size());
}

TEST_F(DemoDirectoryRouteTest, UnknownDepartmentIsEmptyAndAStaleTokenExpires) {
  // An unknown id is not an error in either form: both codes are 0 and the list is empty.
  for (const Answer& answer : {plain("no-such"), enveloped("no-such")}) {
    ASSERT_EQ(answer.code(), 0) << answer.body;
    EXPECT_EQ(answer.resultCode(), 0);
    EXPECT_EQ(answer.zumet()["result"]["contacts"]["contact"].size(), 0u);
  }
  const Answer stale = client_.post("contacts/structure.json?contacts_id=0&token=stale", "");
  // Result code 2 marks an expired token, distinct from 1 for a malformed request.
  EXPECT_EQ(stale.resultCode(), 2);
}

TEST_F(DemoDirectoryRouteTest, MalformedRequestsGetAnErrorAnswer) {
  struct Case {
    const char* name;
    // Kept as a function so that each request is sent inside the loop, under its own trace name.
    std::function<Answer()> send;
  };
  const Case cases[] = {
      {"no contacts_id", [&] { return client_.post("contacts/structure.json?token=" + token_, ""); }},
      {"no contacts_id, sealed",
       [&] { return client_.postSealed("contacts/structure.json", server_.publicKeyBase64(), "token=" + token_ + "&"); }},
      {"a page that is no number",
       [&] { return client_.get("contacts/search_all.json?search_key=%E5%BC%A0&page=two&token=" + token_); }},
      {"a page with a tail", [&] { return client_.get("contacts/search_all.json?search_key=a&page=2x&token=" + token_); }},
      {"an empty accusation number",
       [&] { return client_.post("contacts/accusation.json", "?accusation_number=&accusation_type=x&token=" + token_); }},
      {"no person", [&] { return client_.get("contacts/person_detail.json?search_info=&token=" + token_); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Answer answer = c.send();
    // The outer code stays 0 because the request reached its route; the route's own refusal is in
    // result_code, with a description.
    ASSERT_EQ(answer.code(), 0) << answer.body;
    EXPECT_EQ(answer.resultCode(), 1) << answer.body;
    EXPECT_FALSE(answer.zumet()["desc"].asString().empty());
  }
  // The accusation with an empty number must leave no record behind.
  EXPECT_TRUE(enterprise_.numberReports().empty());

  // An envelope that does not open is refused before any route.
  testserver::client::CurlSession session;
  const auto fetched = session.fetch(
      enterprise_.apiAddress() + "contacts/structure.json",
      testserver::client::FetchOptions::send("POST", "key=bm90LWEta2V5&data=bm90LWRhdGE%3D",
                                             {"Content-Security: 1", "Content-Type: application/x-www-form-urlencoded"}));
  const Json::Value refused = parseJson(fetched.body);
  // Here the outer code itself is 1, unlike the malformed requests above.
  EXPECT_EQ(refused["code"].asInt(), 1) << fetched.body;
  // The server still answers afterwards.
  EXPECT_EQ(plain("0").code(), 0);
}

TEST_F(DemoDirectoryRouteTest, AStaleTokenExpiresOnEveryContactsRoute) {
  struct Case {
    const char* method;
    const char* path;
    const char* parameters;
  };
  const Case cases[] = {
      {"POST", "contacts/structure.json", "contacts_id=0"},
      {"POST", "contacts/get_my_department.json", ""},
      {"GET", "contacts/search_all.json", "search_key=a&page=1"},
      {"GET", "contacts/person_detail.json", "search_info=zhangsan&version=2"},
      {"POST", "contacts/accusation.json", "accusation_number=13900000000"},
      {"GET", "contacts/get_key.json", ""},
      {"GET", "contacts/get_accessiable_resources.json", ""},
      {"GET", "contacts/get_my_contacts_status.json", ""},
      {"GET", "contacts/get_my_contacts.json", ""},
      {"GET", "contacts/get_my_contacts_uppackage.json", ""},
      {"POST", "contacts/addressbook.json", "book_uuid=B&sync_id=1"},
      {"POST", "contacts/addressbook_restore.json", "sync_id=1"},
  };
  // The other parameters are filled in where the table gives them, so the stale token is what
  // decides the answer.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // The separator is added only after real parameters: "contacts_id=0&token=stale", but just
    // "token=stale" when there are none.
    const std::string query = std::string(c.parameters) + (*c.parameters ? "&" : "") + "token=stale";
    // GET carries the text in the address, POST in the body.
    const Answer answer = std::string_view(c.method) == "GET" ? client_.get(std::string(c.path) + "?" + query)
                                                              : client_.post(c.path, query);
    EXPECT_EQ(answer.resultCode(), 2) << answer.body;
  }
  // The table includes an accusation with a number, so this shows the token is checked before
  // anything is recorded.
  EXPECT_TRUE(enterprise_.numberReports().empty());
}

TEST(DemoDirectoryAnswerFormTest, EnvelopedAnswersMayBePlain) {
  testserver::PushServer push;
  testserver::HttpServer server;
  DemoSettings settings = testSettings();
  // Has to be set before the enterprise is built from these settings.
  settings.sealDirectoryAnswers = false;
  DemoEnterprise enterprise{server, push.address(), settings};
  DemoClient client{enterprise.apiAddress()};
  const std::string token = client.signIn("zhangsan", kTestPassword).token;
  ASSERT_FALSE(token.empty());
  const Answer answer =
      client.postSealed("contacts/structure.json", server.publicKeyBase64(), "contacts_id=0&token=" + token + "&");
  // Plain JSON on the wire, with the enveloped form's key names.
  EXPECT_TRUE(parseJson(answer.body).isObject());
  ASSERT_EQ(answer.code(), 0);
  const auto numbers = nodesOfType(answer.zumet()["result"], "public_res");
  ASSERT_FALSE(numbers.empty());
  // Key names follow the form of the request, not whether the answer is sealed. The map was
  // asserted non-empty above, so begin() is valid.
  EXPECT_TRUE(numbers.begin()->second.isMember("main_number"));
  ASSERT_EQ(numbers.count("总部前台"), 1u);
  EXPECT_EQ(numbers.at("总部前台")["email"].asString(), "reception@example.com");
  EXPECT_FALSE(numbers.at("总部前台").isMember("mail"));
  EXPECT_TRUE(answer.zumet()["result"]["parents"].isObject());
}

TEST_F(DemoDirectoryRouteTest, ReportsAreRecordedAndThePackageNamesAVersion) {
  // The plus sign is sent as %2B because a bare one would mean a space in a form. The leading
  // question mark in the body must not hide the first parameter, as the recorded number shows.
  const Answer report = client_.post("contacts/accusation.json",
                                     "?accusation_number=%2B8613912345678&accusation_type=%E9%AA%9A%E6%89%B0"
                                     "&accusation_desc=&token=" + token_);
  ASSERT_EQ(report.code(), 0);
  EXPECT_EQ(report.resultCode(), 0);
  const auto reports = enterprise_.numberReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].number, "+8613912345678");
  EXPECT_EQ(reports[0].type, "骚扰");
  // An empty description is accepted, whereas an empty number is refused.
  EXPECT_EQ(reports[0].desc, "");

  const Answer stale = client_.post("contacts/accusation.json", "?accusation_number=1&token=stale");
  EXPECT_EQ(stale.resultCode(), 2);
  // Still the one earlier report: the stale request added nothing.
  EXPECT_EQ(enterprise_.numberReports().size(), 1u);

  const Answer package = client_.get("contacts/get_my_contacts_uppackage.json?token=" + token_);
  ASSERT_EQ(package.code(), 0);
  EXPECT_EQ(package.resultCode(), 0);
  // isInt() also fails for a missing member, so this checks both presence and type.
  EXPECT_TRUE(package.zumet()["result"]["file_version"].isInt());
}

}  // namespace
}  // namespace devserver::test
