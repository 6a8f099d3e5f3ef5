// The directory commands against the demo enterprise: the top of the tree
// in the plain form, the way down to the demo user's department through the
// envelope, a number report and the update-package request, the demo user's
// own department, the search and a colleague's card.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <set>
#include <string>
#include <vector>

#include "logic/command/ManagerModule.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/contacts/IContacts.h"
#include "platform/storage/UserDefaults.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "tests/server/devserver/test/client/ClientSession.h"

namespace devserver::test {
namespace {

using Contact = IContactsCallback::EnterpriseContactStruct;

// Records the directory's answers. Apart from the department detail callback, which must not run,
// every callback adds one code and one response, so a grown codes vector means an answer has come;
// the tests then read the newest response.
struct ContactsAnswers : IContactsCallback {
  void contactsStructureCallback(const int& code, const std::string&,
                                 const ContactsStructureResponseStruct& r) override {
    codes.push_back(code);
    // Holds the answers to both the plain structure request and the department detail.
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
  void contactsGetKeyCallback(const int& code, const std::string&, const ContactsGetKeyResponseStruct& r) override {
    codes.push_back(code);
    keys.push_back(r);
  }
  void contactsGetMyContactsUppackageCallback(const int& code, const std::string&,
                                              const ContactsGetMyContactsUppackageResponseStruct& r) override {
    codes.push_back(code);
    packages.push_back(r);
  }
  void ContactsGetAccessiableResourcesCallback(const int& code, const std::string&,
                                               const ContactsGetAccessiableResourcesResponseStruct& r) override {
    codes.push_back(code);
    resources.push_back(r);
  }
  void ContactsDepartDetailCallback(const int&, const std::string&, const ContactsStructureResponseStruct&) override {
    // Adds no code either, so a detail reported this way would also leave answered() waiting until
    // its limit.
    ADD_FAILURE() << "the department detail reports as a structure";
  }
  void ContactsAccusationCallback(const int& code, const std::string&,
                                  const ContactsAccusationResponseStruct& r) override {
    codes.push_back(code);
    reports.push_back(r);
  }
  void ContactsGetContactsStatusCallback(const int& code, const std::string&,
                                         const ContactsGetContactStatusResponseStruct& r) override {
    codes.push_back(code);
    statuses.push_back(r);
  }
  void ContactsGetContactsCallback(const int& code, const std::string&,
                                   const ContactsGetContactResponseStruct& r) override {
    codes.push_back(code);
    addresses.push_back(r);
  }
  // The bytes are valid only during the callback.
  void ContactsDownloadContactsCallback(const int& code, const std::string&,
                                        const ContactsDownloadContactsResponseStruct& r) override {
    codes.push_back(code);
    // Copied by length and not as a C string, because a database file contains zero bytes. A null
    // pointer becomes an empty string.
    downloaded.push_back(r.bytes ? std::string(r.bytes, static_cast<size_t>(r.length)) : std::string());
  }

  std::vector<int> codes;  // every answer's code, in order
  std::vector<ContactsStructureResponseStruct> structures;
  std::vector<ContactsMyDepartmentResponseStruct> departments;
  std::vector<ContactsSearchResponseStruct> searches;
  std::vector<ContactsPersonDetailResponseStruct> persons;
  std::vector<ContactsGetMyContactsUppackageResponseStruct> packages;
  std::vector<ContactsAccusationResponseStruct> reports;
  std::vector<ContactsGetKeyResponseStruct> keys;
  std::vector<ContactsGetAccessiableResourcesResponseStruct> resources;
  std::vector<ContactsGetContactStatusResponseStruct> statuses;
  std::vector<ContactsGetContactResponseStruct> addresses;
  std::vector<std::string> downloaded;
};

// The first contact of that name, or null. The result points into `list`, so the list must be kept
// in a variable for as long as the pointer is used.
const Contact* named(const std::list<Contact>& list, const std::string& name) {
  const auto found = std::find_if(list.begin(), list.end(), [&](const Contact& c) { return c.name == name; });
  return found == list.end() ? nullptr : &*found;
}

// Keeps the list's order, so that comparing the result also checks the order.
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
    // Counted before the send, because an answer from the cache arrives while send() is still
    // running; the wait then ends at once.
    const size_t before = answers_.codes.size();
    send();
    // False after a timeout, which leaves it to the caller whether to stop the test or go on.
    return ::test::pumpUntil([&] { return answers_.codes.size() > before; }, 30);
  }

  // Asks for a department in the plain form. Returns a copy, so pointers taken with named() stay
  // good when later answers make the vector grow.
  IContactsCallback::ContactsStructureResponseStruct structure(const std::string& id) {
    IContacts::ContactsStructureRequestStruct request;
    request.contacts_id = id;
    EXPECT_TRUE(answered([&] { contacts().contactsStructure(&answers_, request); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    return answers_.structures.back();
  }

  // Asks for a department through the detail command, whose answer comes in by the structure
  // callback and is therefore taken from structures.
  IContactsCallback::ContactsStructureResponseStruct detail(const std::string& id) {
    IContacts::ContactsDepartDetailRequestStruct request;
    request.contacts_id = id;
    EXPECT_TRUE(answered([&] { contacts().contactsDepartDetail(&answers_, request); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    return answers_.structures.back();
  }

  // Pages count from 1. A page past the last one is a valid request, answered with no contacts.
  IContactsCallback::ContactsSearchResponseStruct search(const std::string& key, int page) {
    IContacts::ContactsSearchRequestStruct request;
    request.search_key = key;
    request.page = page;
    EXPECT_TRUE(answered([&] { contacts().contactsSearch(&answers_, request); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    return answers_.searches.back();
  }

  // `searchInfo` may be a user name, a mobile number or an office line. Somebody unknown still
  // gives code 0 here; the answer's result_code tells.
  IContactsCallback::ContactsPersonDetailResponseStruct person(const std::string& searchInfo) {
    IContacts::ContactsPersonDetailRequestStruct request;
    request.search_info = searchInfo;
    EXPECT_TRUE(answered([&] { contacts().contactsPersonDetail(&answers_, request); }));
    EXPECT_EQ(answers_.codes.back(), 0);
    return answers_.persons.back();
  }

  // Chooses the shape of the person card. The switch lies in the user defaults and not in the
  // request, so it holds for later requests until it is set back.
  static void setDomain(bool on) {
    platform::UserDefaults::standard().setObjectForKey(platform::Value(on), "kDomainEnter");
  }

  ContactsAnswers answers_;
};

// Walks from the top of the tree to 研发部, taking each id from the answer before, then asks for the
// last department again to see the cache answer.
TEST_F(ClientContactsTest, FromTheTopDownToTheDemoUsersDepartment) {
  ASSERT_FALSE(signIn().empty());

  const auto top = structure("0");
  EXPECT_EQ(top.result_code, 0);
  EXPECT_TRUE(top.parents.empty());
  // The top level mixes departments with public numbers, so just the entries of type "depart" are
  // counted.
  const auto divisions = std::count_if(top.contacts.begin(), top.contacts.end(),
                                       [](const Contact& c) { return c.type == "depart"; });
  EXPECT_EQ(divisions, 5);
  const Contact* desk = named(top.contacts, "总部前台");
  ASSERT_NE(desk, nullptr);
  EXPECT_EQ(desk->type, "public_res");
  EXPECT_EQ(desk->main_phone, "010-88886666");
  const Contact* division = named(top.contacts, "技术中心");
  ASSERT_NE(division, nullptr);
  // The first number counts the whole subtree and the second the division's own entries. They
  // differ because the division has departments below it.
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
  // The count announced one level up must agree with the entries actually delivered.
  EXPECT_EQ(static_cast<int>(department.contacts.size()), research->sub_children_self);
  // The parents run from the company down and end with the department itself.
  EXPECT_EQ(namesOf(department.parents), (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));

  // The same department again within the hour: from the cache, not the server.
  const int hits = server_.hits("POST", "/interface2/contacts/structure.json");
  // Sent without answered(), since nothing is to be waited for: a cached answer must be there when
  // the call returns.
  const size_t before = answers_.codes.size();
  IContacts::ContactsDepartDetailRequestStruct again;
  again.contacts_id = research->id;
  contacts().contactsDepartDetail(&answers_, again);
  // Exactly one answer, already delivered. The unchanged hit count below shows that the server was
  // not asked.
  ASSERT_EQ(answers_.codes.size(), before + 1);
  EXPECT_EQ(answers_.structures.back().contacts.size(), department.contacts.size());
  EXPECT_EQ(server_.hits("POST", "/interface2/contacts/structure.json"), hits);
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
}

// Compares the number report with what the enterprise stored, so its plus sign, spaces, ampersand
// and Chinese text have to survive the way to the server.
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
  // Exactly one report: a request sent twice would show here.
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].number, report.accusation_number);
  EXPECT_EQ(received[0].type, report.accusation_type);
  EXPECT_EQ(received[0].desc, report.accusation_desc);

  ASSERT_TRUE(answered([&] { contacts().contactsGetMyContactsUppackage(&answers_, ""); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.packages.back().result_code, 0);
  EXPECT_GT(answers_.packages.back().file_version, 0);
}

// The caller-data sequence of a sign-in on a jailbroken phone: keys, the
// resources allow the download, the status names a version, the package
// address, the package itself; then the demo user's mobile number names him.
TEST_F(ClientContactsTest, CallerDataDownloadsAndNamesTheDemoUsersNumber) {
  ASSERT_FALSE(signIn().empty());
  // The caller database belongs to the whole process and not to the fixture, so it is dropped
  // here, before the sequence, and again at the end for the tests that follow.
  resetContactDBForTesting();
  closeDB();
  setEnterpriseName("demo");

  ASSERT_TRUE(answered([&] { contacts().contactsGetKey(&answers_); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  ASSERT_EQ(answers_.keys.back().result_code, 0);
  // Both keys come from the server's answer and must be accepted before the sequence goes on.
  ASSERT_TRUE(setHashKeyValue(answers_.keys.back().phone_hash_key.c_str()));
  ASSERT_TRUE(setInfoKeyValue(answers_.keys.back().info_key.c_str()));
  // Taking the keys must not create a database by itself.
  EXPECT_FALSE(existDB());

  ASSERT_TRUE(answered([&] { contacts().contactsGetAccessiableResourcesy(&answers_); }));
  EXPECT_TRUE(answers_.resources.back().download_org_contacts_db);
  ASSERT_TRUE(answered([&] { contacts().contactsGetStatus(&answers_); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  const std::string version = answers_.statuses.back().last_update_time;
  ASSERT_FALSE(version.empty());
  // With no database yet, the version the server names counts as newer. The same question is asked
  // again after the package is written and must then be answered with no.
  EXPECT_TRUE(isDbVersionOverdue(version.c_str()));
  // Notes which version the coming package has, before it is downloaded and written.
  setTemplateVersion(version.c_str());

  ASSERT_TRUE(answered([&] { contacts().contactsGetMyContacts(&answers_); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  IContacts::ContactsDownloadRequestStruct request;
  // The package's address is known just from the answer to the request before, so the two cannot
  // be swapped.
  request.file_url = answers_.addresses.back().file_url;
  ASSERT_TRUE(answered([&] { contacts().contactsDownloadMyContacts(&answers_, request); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  const std::string& database = answers_.downloaded.back();
  // A SQLite file starts with these 15 characters and a zero byte. The explicit length 16 keeps
  // the zero, which a plain C string would lose.
  EXPECT_EQ(database.substr(0, 16), std::string("SQLite format 3\0", 16));
  // The lookups below read what is written here, so a failed write ends the test.
  ASSERT_TRUE(writeDB(static_cast<long>(database.size()), database.data()));

  const ContactBrief user = queryEContactsByPhone("13800138000");
  EXPECT_TRUE(user.found);
  EXPECT_STREQ(user.name, "张三");
  EXPECT_STREQ(user.department, "研发部");
  EXPECT_STREQ(user.station, "软件工程师");
  EXPECT_STREQ(user.vem_code, "zhangsan");
  // The lookup does not strip a country code: the same number with +86 in front finds nobody.
  EXPECT_FALSE(queryEContactsByPhone("+8613800138000").found);
  // Colleagues by either of their mobiles: the package holds the directory's persons.
  const DemoDirectory& directory = enterprise_.directory();
  // Takes the first person with a second mobile from the directory, so the test does not depend on
  // who that is.
  const auto twoMobiles = std::find_if(directory.persons().begin(), directory.persons().end(),
                                       [](const DirectoryPerson& p) { return !p.otherMobile.empty(); });
  ASSERT_NE(twoMobiles, directory.persons().end());
  const DirectoryPerson* manager = directory.person("10000");
  ASSERT_NE(manager, nullptr);
  // Three lookups: the manager by his mobile, then one colleague by each of his two numbers. `&*`
  // turns the iterator into a plain pointer, to match the manager's.
  for (const auto& [person, number] : {std::pair{manager, manager->mobile}, std::pair{&*twoMobiles, twoMobiles->mobile},
                                       std::pair{&*twoMobiles, twoMobiles->otherMobile}}) {
    SCOPED_TRACE(number);
    const ContactBrief colleague = queryEContactsByPhone(number.c_str());
    EXPECT_TRUE(colleague.found);
    EXPECT_EQ(std::string(colleague.name), person->name);
    EXPECT_EQ(std::string(colleague.department), directory.department(person->departmentId)->name);
  }
  // The version noted before the download now belongs to the stored package, so there is nothing
  // newer to fetch.
  EXPECT_FALSE(isDbVersionOverdue(version.c_str()));
  EXPECT_EQ(ManagerModule::sharedManagerModule()->commandCount(), 0u);
  resetContactDBForTesting();
}

// Without a sign-in the command itself succeeds with code 0; the expiry is told by result_code 2
// and an empty list.
TEST_F(ClientContactsTest, WithoutASignInTheDirectoryAnswersExpired) {
  IContacts::ContactsStructureRequestStruct request;
  request.contacts_id = "0";
  ASSERT_TRUE(answered([&] { contacts().contactsStructure(&answers_, request); }));
  EXPECT_EQ(answers_.codes.back(), 0);
  EXPECT_EQ(answers_.structures.back().result_code, 2);
  EXPECT_TRUE(answers_.structures.back().contacts.empty());
}

TEST_F(ClientContactsTest, MyDepartmentNamesTheDemoUsersManagerColleaguesAndReports) {
  ASSERT_FALSE(signIn().empty());
  ASSERT_TRUE(answered([&] { contacts().contactsMyDepartment(&answers_); }));
  ASSERT_EQ(answers_.codes.back(), 0);
  // A copy, since the repeated request at the end appends another answer to the same vector.
  const auto mine = answers_.departments.back();
  EXPECT_EQ(mine.result_code, 0);

  ASSERT_EQ(mine.manager.size(), 1u);
  EXPECT_EQ(mine.manager.front().name, "李四");
  EXPECT_EQ(mine.manager.front().id, "10000");
  EXPECT_EQ(mine.manager.front().main_phone, "13900139000");

  // The members are 研发部's, in the directory's order, and carry their numbers.
  const DemoDirectory& directory = enterprise_.directory();
  // The expected members are read from the enterprise's own directory and not written out here, so
  // the test holds for other numbers of persons.
  const DirectoryDepartment* research = directory.department(directory.person("10001")->departmentId);
  ASSERT_NE(research, nullptr);
  EXPECT_EQ(research->name, "研发部");
  std::vector<std::string> memberIds;
  for (const Contact& member : mine.contacts) {
    memberIds.push_back(member.id);
    EXPECT_EQ(member.main_phone, directory.person(member.id)->mobile) << member.name;
  }
  std::vector<std::string> expected;
  // The department keeps positions in the directory's list of persons, which are turned into ids
  // here.
  for (size_t index : research->persons) expected.push_back(directory.persons()[index].id);
  // Compares vectors, so the order counts as well as the members.
  EXPECT_EQ(memberIds, expected);
  EXPECT_EQ(namesOf(mine.parents), (std::vector<std::string>{"演示科技有限公司", "技术中心", "研发部"}));
  for (const Contact& parent : mine.parents) EXPECT_EQ(parent.type, "depart");

  // Colleagues under 李四 and the user's two reports: all of 研发部, none twice.
  ASSERT_EQ(mine.direct_reports.size(), 2u);
  // 王五 has the same manager as the user. The user himself and the manager must not be among these
  // colleagues.
  EXPECT_NE(named(mine.same_manager, "王五"), nullptr);
  EXPECT_EQ(named(mine.same_manager, "张三"), nullptr);
  EXPECT_EQ(named(mine.same_manager, "李四"), nullptr);
  // Starts with the manager and the user, who stand in neither list, so that the total below can
  // cover the whole department.
  std::set<std::string> everyone{"10000", "10001"};
  for (const auto* list : {&mine.same_manager, &mine.direct_reports}) {
    for (const Contact& contact : *list) {
      // insert() reports false for an id already present, which would mean somebody stands in both
      // lists, or twice in one.
      EXPECT_TRUE(everyone.insert(contact.id).second) << contact.name;
      EXPECT_EQ(contact.department, "研发部");
    }
  }
  // The manager, the user, the colleagues and the two reports together make up the department;
  // with no id twice, equal counts mean nobody is left out.
  EXPECT_EQ(everyone.size(), research->persons.size());

  // Asked again within the hour: from the cache, not the server.
  const int hits = server_.hits("POST", "/interface2/contacts/get_my_department.json");
  const size_t before = answers_.codes.size();
  contacts().contactsMyDepartment(&answers_);
  // Read straight after the call with no waiting, so the answer must have come from the cache.
  ASSERT_EQ(answers_.codes.size(), before + 1);
  EXPECT_EQ(answers_.departments.back().contacts.size(), mine.contacts.size());
  EXPECT_EQ(server_.hits("POST", "/interface2/contacts/get_my_department.json"), hits);
}

// A number without its "-", as the search matches numbers.
std::string withoutDashes(std::string number) {
  // remove() moves the kept characters to the front and erase() cuts off the rest: "010-88886666"
  // becomes "01088886666".
  number.erase(std::remove(number.begin(), number.end(), '-'), number.end());
  return number;
}

// Works out the expected matches by scanning the directory, then reads every page and requires the
// same ids, each once. A second part looks up single entries by one kind of key each.
TEST_F(ClientContactsTest, SearchPagesThroughEveryMatchingDemoPersonWithConsistentTotals) {
  ASSERT_FALSE(signIn().empty());
  const DemoDirectory& directory = enterprise_.directory();
  // A surname, a piece of pinyin user names, a piece of mobile numbers.
  for (const std::string key : {"王", "li", "138", "张", "zs", "E1012"}) {
    SCOPED_TRACE(key);
    // Matches any part of a text and minds upper and lower case, so the keys above are written as
    // the directory writes them.
    const auto holds = [&](const std::string& text) { return text.find(key) != std::string::npos; };
    std::set<std::string> expected;
    for (const DirectoryPerson& p : directory.persons()) {
      // One matching field is enough. Only office lines have their dashes taken out, the mobiles
      // being compared as they are.
      if (holds(p.name) || holds(p.userName) || holds(p.initials) || holds(p.accountCode) || holds(p.mobile) ||
          holds(withoutDashes(p.office)) || holds(p.otherMobile)) {
        // A set of ids, so a person who matches in several fields, such as name and user name,
        // counts once.
        expected.insert(p.id);
      }
    }
    for (const DirectoryPublicNumber& n : directory.publicNumbers()) {
      if (holds(n.name) || holds(withoutDashes(n.number))) expected.insert(n.id);
    }
    // A key without matches would let the checks below pass without testing any contact.
    ASSERT_FALSE(expected.empty());

    const auto first = search(key, 1);
    EXPECT_EQ(first.result_code, 0);
    // At the test size a piece of pinyin spans several pages ("张" does at the default size).
    if (key == "li") {
      EXPECT_GT(first.total_pages, 1);
    }
    EXPECT_EQ(first.total_count, static_cast<int>(expected.size()));
    const int pages = first.total_pages;
    // Division rounded up. Were a page 20 entries long, 41 matches would give (41 + 19) / 20 = 3
    // pages and 40 would give 2.
    EXPECT_EQ(pages, (first.total_count + DemoDirectory::kPageSize - 1) / DemoDirectory::kPageSize);
    std::set<std::string> seen;
    for (int page = 1; page <= pages; ++page) {
      SCOPED_TRACE(page);
      // The first page is already there and is not asked for again.
      const auto found = page == 1 ? first : search(key, page);
      EXPECT_EQ(found.cur_page, page);
      EXPECT_EQ(found.total_count, first.total_count);
      EXPECT_EQ(found.total_pages, pages);
      // Every page but the last is full, and the last has the rest. With pages of 20, 41 matches
      // leave 41 - 2 * 20 = 1, while 40 leave a full 20.
      const size_t full =
          page < pages ? DemoDirectory::kPageSize : expected.size() - (pages - 1) * DemoDirectory::kPageSize;
      EXPECT_EQ(found.contacts.size(), full);
      for (const Contact& c : found.contacts) {
        // Fails when an id has already been on an earlier page, that is, when pages overlap.
        EXPECT_TRUE(seen.insert(c.id).second) << c.id;
        // Public numbers are found by the same search, but the work state is required just for
        // persons.
        if (c.type == "person") {
          EXPECT_FALSE(c.work_state.empty()) << c.name;
        }
      }
    }
    // Together with the check for repeats, this shows that paging neither skips nor doubles a
    // match.
    EXPECT_EQ(seen, expected);
    // Asking past the end gives an empty page, not the last one again.
    EXPECT_TRUE(search(key, pages + 1).contacts.empty());
  }

  // Numbers and user names find people; names and numbers find the public ones.
  struct Case {
    std::string key;
    std::string name;
    std::string type;
  };
  // "ZhangSan" shows that the search ignores case in user names, and "01088881000" that an office
  // line is found without its dashes. A public number may be typed with its dash, as
  // "010-88886666" shows.
  const Case cases[] = {
      {"13800138000", "张三", "person"},
      {"ZhangSan", "张三", "person"},
      {"01088881000", "李四", "person"},
      {"前台", "总部前台", "public_res"},
      {"010-88886666", "总部前台", "public_res"},
      {"zs", "张三", "person"},
      {"E10001", "张三", "person"},
      {"88886002", "信息中心服务台", "public_res"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.key);
    const auto found = search(c.key, 1);
    const Contact* hit = named(found.contacts, c.name);
    // The entry has to be on the first page, the only one asked for.
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->type, c.type);
  }
}

// Looks up one colleague's card by three kinds of key and in both shapes. The person must be the
// same each time; the shapes differ in whether the manager is given.
TEST_F(ClientContactsTest, PersonDetailOfASearchedColleagueCarriesHisNumbersInEitherShape) {
  ASSERT_FALSE(signIn().empty());
  const auto found = search("王", 1);
  ASSERT_FALSE(found.contacts.empty());
  const Contact colleague = found.contacts.front();
  const DirectoryPerson* known = enterprise_.directory().person(colleague.id);
  // Also makes sure that the first hit is a person, because a public number's id finds nobody
  // here.
  ASSERT_NE(known, nullptr);
  // May be null for somebody without a manager, which the loop below allows for.
  const DirectoryPerson* boss = enterprise_.directory().person(known->managerId);

  struct Case {
    const char* name;
    bool domain;
    std::string searchInfo;
  };
  const Case cases[] = {
      {"older shape, by user name", false, colleague.user_name},
      {"domain shape, by mobile", true, colleague.main_phone},
      {"domain shape, by office line", true, known->office},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Set before each request, as the card's shape follows the switch at that time.
    setDomain(c.domain);
    const auto card = person(c.searchInfo);
    EXPECT_EQ(card.result_code, 0) << card.desc;
    EXPECT_EQ(card.person_id, colleague.id);
    EXPECT_EQ(card.name, colleague.name);
    EXPECT_EQ(card.station, colleague.station);
    EXPECT_EQ(card.department, colleague.department);
    // The office line is the only matched number, whichever number or name was searched for.
    EXPECT_EQ(std::vector<std::string>(card.matched_phones.begin(), card.matched_phones.end()),
              std::vector<std::string>{known->office});
    // The mobile comes first, followed by the second one if the directory has it.
    std::vector<std::string> personal{colleague.main_phone};
    if (!known->otherMobile.empty()) personal.push_back(known->otherMobile);
    EXPECT_EQ(std::vector<std::string>(card.personal_phones.begin(), card.personal_phones.end()), personal);
    // Only the domain shape names the manager. In the older shape the list stays empty even when
    // the directory knows one.
    if (c.domain && boss) {
      ASSERT_EQ(card.manager.size(), 1u);
      EXPECT_EQ(card.manager.front().id, boss->id);
      // The colleague himself is left out of those who share his manager.
      EXPECT_EQ(named(card.same_manager, colleague.name), nullptr);
    } else {
      EXPECT_TRUE(card.manager.empty());
    }
  }
  // Puts the switch back, so the last request uses the older shape and the setting is not left on.
  setDomain(false);
  EXPECT_EQ(person("nobody-here").result_code, 1);
}

}  // namespace
}  // namespace devserver::test
