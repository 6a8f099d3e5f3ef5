#include "tests/server/devserver/DemoDirectory.h"

#include <gtest/gtest.h>

#include <map>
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

// The nodes of "contacts" > "contact" whose "type" is `type`, by name.
std::map<std::string, Json::Value> nodesOfType(const Json::Value& result, const std::string& type) {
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
  return text.size() >= 3 && static_cast<unsigned char>(text[0]) >= 0xe4 &&
         static_cast<unsigned char>(text[0]) <= 0xe9;
}

TEST(DemoDirectoryTest, AboutFourHundredPersonsInAboutTwentyFiveDepartmentsOnThreeLevels) {
  const DemoDirectory directory;
  EXPECT_GE(directory.persons().size(), 300u);
  EXPECT_LE(directory.persons().size(), 500u);
  EXPECT_GE(directory.departments().size(), 20u);
  EXPECT_LE(directory.departments().size(), 30u);

  std::map<int, int> perLevel;
  for (const DirectoryDepartment& department : directory.departments()) {
    int level = 1;
    for (const DirectoryDepartment* d = &department; !d->parentId.empty(); d = directory.department(d->parentId)) {
      ASSERT_NE(directory.department(d->parentId), nullptr) << d->id;
      ++level;
    }
    ++perLevel[level];
  }
  EXPECT_EQ(perLevel.size(), 3u);
  EXPECT_EQ(perLevel[1], 1);
  EXPECT_EQ(perLevel[2], 5);
  const DirectoryDepartment* company = directory.department(DemoDirectory::kCompanyId);
  ASSERT_NE(company, nullptr);
  EXPECT_EQ(company->allPersons, static_cast<int>(directory.persons().size()));

  std::set<std::string> ids, userNames, mobiles, offices;
  std::set<std::string> states;
  for (const DirectoryPerson& p : directory.persons()) {
    SCOPED_TRACE(p.id + " " + p.name);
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
  const DemoDirectory directory;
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
  EXPECT_EQ(user->departmentId, manager->departmentId);
  EXPECT_EQ(directory.department(user->departmentId)->name, "研发部");
}

TEST(DemoDirectoryTest, ReportingLinesEndAtTheDivisionHeadsAndTheDemoUserLeadsTwo) {
  const DemoDirectory directory;
  int heads = 0;
  for (const DirectoryPerson& p : directory.persons()) {
    SCOPED_TRACE(p.id + " " + p.name);
    if (p.managerId.empty()) {
      ++heads;
      EXPECT_EQ(directory.department(p.departmentId)->parentId, DemoDirectory::kCompanyId);
      continue;
    }
    // At most a manager and a head above anyone (three for the user's reports).
    int steps = 0;
    for (const DirectoryPerson* up = &p; !up->managerId.empty() && steps < 5; ++steps) {
      up = directory.person(up->managerId);
      ASSERT_NE(up, nullptr);
    }
    EXPECT_LE(steps, 3);
  }
  EXPECT_EQ(heads, 5);

  const DirectoryPerson* user = directory.person("10001");
  ASSERT_NE(user, nullptr);
  EXPECT_EQ(user->managerId, "10000");
  const auto reports = directory.reportsOf(*user);
  ASSERT_EQ(reports.size(), 2u);
  for (const DirectoryPerson* report : reports) EXPECT_EQ(report->departmentId, user->departmentId);
  EXPECT_EQ(directory.findPerson("ZhangSan"), user);
  EXPECT_EQ(directory.findPerson("+8613800138000"), user);
  EXPECT_EQ(directory.findPerson("01088881001"), user);
  EXPECT_EQ(directory.findPerson("1380013800"), nullptr);
  EXPECT_EQ(directory.findPerson(""), nullptr);
}

TEST(DemoDirectoryTest, EveryBuildIsTheSame) {
  const DemoDirectory first;
  const DemoDirectory second;
  ASSERT_EQ(first.persons().size(), second.persons().size());
  for (const DirectoryDepartment& department : first.departments()) {
    SCOPED_TRACE(department.name);
    for (auto form : {DemoDirectory::Form::Plain, DemoDirectory::Form::Enveloped}) {
      EXPECT_EQ(first.structure(department.id, form), second.structure(department.id, form));
    }
  }
}

class DemoDirectoryRouteTest : public ::testing::Test {
 protected:
  void SetUp() override { token_ = client_.signIn("zhangsan", kTestPassword).token; ASSERT_FALSE(token_.empty()); }

  Answer plain(const std::string& id) {
    return client_.post("contacts/structure.json?contacts_id=" + percentEncode(id) + "&token=" + token_, "");
  }
  Answer enveloped(const std::string& id) {
    return client_.postSealed("contacts/structure.json", server_.publicKeyBase64(),
                              "contacts_id=" + percentEncode(id) + "&token=" + token_ + "&");
  }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  DemoEnterprise enterprise_{server_, push_.address(), testSettings()};
  DemoClient client_{enterprise_.apiAddress()};
  std::string token_;
};

TEST_F(DemoDirectoryRouteTest, TopListsTheDivisionsAndThePublicNumbers) {
  const Answer top = plain("0");
  ASSERT_EQ(top.code(), 0);
  ASSERT_EQ(top.resultCode(), 0);
  const Json::Value& result = top.zumet()["result"];
  const auto divisions = nodesOfType(result, "depart");
  EXPECT_EQ(divisions.size(), 5u);
  EXPECT_EQ(divisions.count("技术中心"), 1u);
  for (const auto& [name, node] : divisions) {
    EXPECT_GE(node["sub_depart_number"].asInt(), 3) << name;
    EXPECT_GT(node["sub_children_all"].asInt(), node["sub_children_self"].asInt()) << name;
  }
  const auto numbers = nodesOfType(result, "public_res");
  EXPECT_EQ(numbers.size(), enterprise_.directory().publicNumbers().size());
  ASSERT_EQ(numbers.count("总部前台"), 1u);
  EXPECT_EQ(numbers.at("总部前台")["main_phone"].asString(), "010-88886666");
  EXPECT_TRUE(nodesOfType(result, "person").empty());
  ASSERT_TRUE(result["parents"].isArray());
  EXPECT_EQ(result["parents"].size(), 0u);
}

TEST_F(DemoDirectoryRouteTest, WalkingDownReachesTheResearchDepartmentInBothForms) {
  // Plain: down from the top by name.
  const auto divisions = nodesOfType(plain("0").zumet()["result"], "depart");
  ASSERT_EQ(divisions.count("技术中心"), 1u);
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
  EXPECT_FALSE(user.isMember("email"));
  EXPECT_EQ(people.at("李四")["id"].asString(), "10000");
  ASSERT_TRUE(plainResult["parents"].isArray());
  EXPECT_EQ(namesOf(plainResult["parents"]), (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));

  // Enveloped: the same department under the other key names, sealed.
  const Answer sealed = enveloped(research);
  ASSERT_EQ(sealed.code(), 0) << sealed.body;
  const auto request = server_.lastRequest();
  ASSERT_TRUE(request && request->envelope);
  const Json::Value& result = sealed.zumet()["result"];
  const auto sealedPeople = nodesOfType(result, "person");
  ASSERT_EQ(sealedPeople.count("张三"), 1u);
  const Json::Value& same = sealedPeople.at("张三");
  EXPECT_EQ(same["email"].asString(), "zhangsan@example.com");
  EXPECT_EQ(same["main_number"].asString(), "13800138000");
  EXPECT_EQ(same["wrok_state"].asString(), "正常上班");
  EXPECT_EQ(same["user_name"].asString(), "zhangsan");
  EXPECT_FALSE(same.isMember("mail"));
  EXPECT_EQ(namesOf(result["parents"]["contact"]),
            (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));
  EXPECT_EQ(result["contacts"]["contact"].size(), plainResult["contacts"]["contact"].size());
}

TEST_F(DemoDirectoryRouteTest, UnknownDepartmentIsEmptyAndAStaleTokenExpires) {
  for (const Answer& answer : {plain("no-such"), enveloped("no-such")}) {
    ASSERT_EQ(answer.code(), 0) << answer.body;
    EXPECT_EQ(answer.resultCode(), 0);
    EXPECT_EQ(answer.zumet()["result"]["contacts"]["contact"].size(), 0u);
  }
  const Answer stale = client_.post("contacts/structure.json?contacts_id=0&token=stale", "");
  EXPECT_EQ(stale.resultCode(), 2);
}

TEST(DemoDirectoryAnswerFormTest, EnvelopedAnswersMayBePlain) {
  testserver::PushServer push;
  testserver::HttpServer server;
  DemoSettings settings = testSettings();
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
  EXPECT_TRUE(numbers.begin()->second.isMember("main_number"));
  EXPECT_TRUE(answer.zumet()["result"]["parents"].isObject());
}

TEST_F(DemoDirectoryRouteTest, ReportsAreRecordedAndThePackageNamesAVersion) {
  const Answer report = client_.post("contacts/accusation.json",
                                     "?accusation_number=%2B8613912345678&accusation_type=%E9%AA%9A%E6%89%B0"
                                     "&accusation_desc=&token=" + token_);
  ASSERT_EQ(report.code(), 0);
  EXPECT_EQ(report.resultCode(), 0);
  const auto reports = enterprise_.numberReports();
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].number, "+8613912345678");
  EXPECT_EQ(reports[0].type, "骚扰");
  EXPECT_EQ(reports[0].desc, "");

  const Answer stale = client_.post("contacts/accusation.json", "?accusation_number=1&token=stale");
  EXPECT_EQ(stale.resultCode(), 2);
  EXPECT_EQ(enterprise_.numberReports().size(), 1u);

  const Answer package = client_.get("contacts/get_my_contacts_uppackage.json?token=" + token_);
  ASSERT_EQ(package.code(), 0);
  EXPECT_EQ(package.resultCode(), 0);
  EXPECT_TRUE(package.zumet()["result"]["file_version"].isInt());
}

}  // namespace
}  // namespace devserver::test
