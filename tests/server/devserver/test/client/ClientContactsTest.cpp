// The directory commands against the demo enterprise: the top of the tree
// in the plain form, the way down to the demo user's department through the
// envelope, a number report and the update-package request.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/contacts/IContacts.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

using Contact = IContactsCallback::EnterpriseContactStruct;

struct ContactsAnswers : IContactsCallback {
  void contactsStructureCallback(const int& code, const std::string&,
                                 const ContactsStructureResponseStruct& r) override {
    codes.push_back(code);
    structures.push_back(r);
  }
  void contactsMyDepartmentCallback(const int& code, const std::string&,
                                    const ContactsMyDepartmentResponseStruct& r) override {
    codes.push_back(code);
    departments.push_back(r);
  }
  void contactsSearchCallback(const int& code, const std::string&, const ContactsSearchResponseStruct& r) override {
    codes.push_back(code);
    searches.push_back(r);
  }
  void contactsPersonDetailCallback(const int& code, const std::string&,
                                    const ContactsPersonDetailResponseStruct& r) override {
    codes.push_back(code);
    persons.push_back(r);
  }
  void contactsGetMyContactsUppackageCallback(const int& code, const std::string&,
                                              const ContactsGetMyContactsUppackageResponseStruct& r) override {
    codes.push_back(code);
    packages.push_back(r);
  }
  void ContactsDepartDetailCallback(const int&, const std::string&, const ContactsStructureResponseStruct&) override {
    ADD_FAILURE() << "the department detail reports as a structure";
  }
  void ContactsAccusationCallback(const int& code, const std::string&,
                                  const ContactsAccusationResponseStruct& r) override {
    codes.push_back(code);
    reports.push_back(r);
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<ContactsStructureResponseStruct> structures;
  std::vector<ContactsMyDepartmentResponseStruct> departments;
  std::vector<ContactsSearchResponseStruct> searches;
  std::vector<ContactsPersonDetailResponseStruct> persons;
  std::vector<ContactsGetMyContactsUppackageResponseStruct> packages;
  std::vector<ContactsAccusationResponseStruct> reports;
};

const Contact* named(const std::list<Contact>& list, const std::string& name) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const Contact& c) { return c.name == name; });
  return found == list.end() ? nullptr : &*found;
}

std::vector<std::string> namesOf(const std::list<Contact>& list) {
  std::vector<std::string> names;
  for (const Contact& contact : list) names.push_back(contact.name);
  return names;
}

class ClientContactsTest : public ClientSession {
 protected:
  static IContacts& contacts() { return *ManagerModule::sharedManagerModule()->getIContactsInstance(); }

  // Runs one request and waits for its answer.
  bool answered(const std::function<void()>& send) {
    const size_t before = answers_.codes.size();
    send();
    return ::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30);
  }

  IContactsCallback::ContactsStructureResponseStruct structure(const std::string& id) {
    IContacts::ContactsStructureRequestStruct request;
    request.contacts_id = id;
    EXPECT_TRUE(answered([&] { contacts().contactsStructure(&answers_, request); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    return answers_.structures.back();
  }

  IContactsCallback::ContactsStructureResponseStruct detail(const std::string& id) {
    IContacts::ContactsDepartDetailRequestStruct request;
    request.contacts_id = id;
    EXPECT_TRUE(answered([&] { contacts().contactsDepartDetail(&answers_, request); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    return answers_.structures.back();
  }

  ContactsAnswers answers_;
};

TEST_F(ClientContactsTest, FromTheTopDownToTheDemoUsersDepartment) {
  ASSERT_FALSE(signIn().empty());

  const auto top = structure("0");
  EXPECT_EQ(top.result_code, 0);
  EXPECT_TRUE(top.parents.empty());
  const auto divisions = std::count_if(top.contacts.begin(), top.contacts.end(),
                                       [](const Contact& c) { return c.type == "depart"; });
  EXPECT_EQ(divisions, 5);
  const Contact* desk = named(top.contacts, "总部前台");
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(desk->type, "public_res");
  EXPECT_EQ(desk->main_phone, "010-88886666");
  const Contact* division = named(top.contacts, "技术中心");
  ASSERT_NE(division, nullptr);
  EXPECT_GT(division->sub_children_all, division->sub_children_self);

  const auto inDivision = detail(division->id);
  const Contact* research = named(inDivision.contacts, "研发部");
  ASSERT_NE(research, nullptr);
  EXPECT_EQ(research->type, "depart");

  const auto department = detail(research->id);
  EXPECT_EQ(department.result_code, 0);
  const Contact* user = named(department.contacts, "张三");
  const Contact* manager = named(department.contacts, "李四");
  ASSERT_NE(user, nullptr);
  ASSERT_NE(manager, nullptr);
  EXPECT_EQ(user->id, "10001");
  EXPECT_EQ(user->type, "person");
  EXPECT_EQ(user->user_name, "zhangsan");
  EXPECT_EQ(user->mail, "zhangsan@example.com");
  EXPECT_EQ(user->main_phone, "13800138000");
  EXPECT_EQ(user->work_state, "正常上班");
  EXPECT_EQ(user->department, "研发部");
  EXPECT_EQ(manager->id, "10000");
  EXPECT_EQ(manager->station, "研发经理");
  EXPECT_EQ(static_cast<int>(department.contacts.size()), research->sub_children_self);
  EXPECT_EQ(namesOf(department.parents), (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));

  // The same department again within the hour: from the cache, not the server.
  const int hits = server_.hits("POST", "/interface2/contacts/structure.json");
  const size_t before = answers_.codes.size();
  IContacts::ContactsDepartDetailRequestStruct again;
  again.contacts_id = research->id;
  contacts().contactsDepartDetail(&answers_, again);
  ASSERT_EQ(answers_.codes.size(), before + 1);
  EXPECT_EQ(answers_.structures.back().contacts.size(), department.contacts.size());
  EXPECT_EQ(server_.hits("POST", "/interface2/contacts/structure.json"), hits);
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

TEST_F(ClientContactsTest, AReportReachesTheServerAndThePackageNamesAVersion) {
  ASSERT_FALSE(signIn().empty());
  IContacts::ContactsAccusationRequestStruct report;
  report.accusation_number = "+86 139 1234 5678";
  report.accusation_type = "推销";
  report.accusation_desc = "自称银行 & 推销贷款";
  ASSERT_TRUE(answered([&] { contacts().contactsAccusation(&answers_, report); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.reports.back().result_code, 0);
  const auto received = enterprise_.numberReports();
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].number, report.accusation_number);
  EXPECT_EQ(received[0].type, report.accusation_type);
  EXPECT_EQ(received[0].desc, report.accusation_desc);

  ASSERT_TRUE(answered([&] { contacts().contactsGetMyContactsUppackage(&answers_, ""); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.packages.back().result_code, 0);
  EXPECT_GT(answers_.packages.back().file_version, 0);
}

TEST_F(ClientContactsTest, WithoutASignInTheDirectoryAnswersExpired) {
  IContacts::ContactsStructureRequestStruct request;
  request.contacts_id = "0";
  ASSERT_TRUE(answered([&] { contacts().contactsStructure(&answers_, request); }));
  EXPECT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.structures.back().result_code, 2);
  EXPECT_TRUE(answers_.structures.back().contacts.empty());
}

}  // namespace
}  // namespace devserver::test
