#pragma once
// The demo enterprise's directory: a company, five divisions and their
// departments, a settable number of persons and about ten public numbers at
// the top. At about 400 persons there are about 25 departments on two levels
// below the company; larger departments split into groups, a third level
// (about 60 departments at 3,000 persons). Generated from a fixed seed when
// it is built, so every start with the same size has the same people; the
// demo user 张三 and his manager 李四 sit in 研发部 as the account records
// say, at every size. Reporting lines: a division's head leads its
// assistant and its department managers, a manager his department's staff
// and its group leaders, a group leader his group, and 张三 two of the
// department's engineers.
// Immutable once built; any thread.

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace devserver {

struct DirectoryPerson {
  std::string id;
  std::string name;
  std::string userName;
  std::string station;
  std::string departmentId;
  std::string place;
  std::string initials;  // of the name's pinyin or words, lower case: "zs"
  std::string mobile;
  std::string office;  // empty for some in the largest directories
  std::string otherMobile;  // a second mobile, for some
  std::string accountCode;
  std::string mail;
  std::string workState;
  std::string managerId;  // empty for a division's head
};

struct DirectoryDepartment {
  std::string id;
  std::string name;
  std::string parentId;  // empty for the company
  std::vector<std::string> children;  // sub-department ids, in order
  std::vector<size_t> persons;  // indexes into persons(), in order
  int allPersons = 0;  // in it and in every department below
};

struct DirectoryPublicNumber {
  std::string id;
  std::string name;
  std::string number;  // several are joined by "、"
  std::string place;
  std::string mail;  // may be empty
};

class DemoDirectory {
 public:
  // The id the client asks for the top of the tree with.
  static constexpr const char* kTopId = "0";
  static constexpr const char* kCompanyId = "1";

  // Which answer form: the plain one ("mail", "main_phone", "work_state",
  // "parents" an array) or the enveloped one ("email", "main_number",
  // "wrok_state", "parents" under "contact").
  enum class Form { Plain, Enveloped };

  // The key names a person node takes for e-mail, main number and work state.
  struct NodeKeys {
    const char* mail;
    const char* phone;
    const char* workState;
  };

  static constexpr int kDefaultPersons = 3000;
  static constexpr int kMinPersons = 400;
  static constexpr int kMaxPersons = 20000;
  // About `persons` persons (clamped to the range above).
  explicit DemoDirectory(int persons = kDefaultPersons);

  // The "result" of a structure answer for department `id`: its
  // sub-departments and persons (for the top, the divisions and the public
  // numbers) under "contacts" > "contact", and the chain of departments from
  // the company down to it under "parents". An unknown id gives both lists
  // empty.
  Json::Value structure(std::string_view id, Form form) const;

  // The "result" of a my-department answer for person `userId`: the members
  // of his department ("contacts") and its chain from the company down
  // ("parents") with "main_number", his manager, the others under that
  // manager and his direct reports with "main_phone", each list under
  // "contact". An unknown id gives every list empty.
  Json::Value myDepartment(std::string_view userId) const;

  // The person whose user name (any case) or phone number `searchInfo` is;
  // a number may carry "+86" and the office number may lack its "-".
  const DirectoryPerson* findPerson(std::string_view searchInfo) const;

  // The person object of a person-detail answer. The domain shape has typed
  // calls ("工作电话" for the office line, "手机" for the mobile) and the
  // reporting lines; the older shape has the station as "vocation" and the
  // numbers in three lists.
  enum class PersonShape { Domain, Older };
  Json::Value personDetail(const DirectoryPerson& person, PersonShape shape) const;

  // One page (from 1) of the persons whose name, user name, initials, a
  // number or account code holds `key`, followed by the public numbers whose name or number holds
  // it, kPageSize entries a page: the "result" of a search answer with the
  // entries under "contacts" > "contact" and the "pager". Entries name the
  // work state under both keys the clients read.
  static constexpr int kPageSize = 20;
  Json::Value search(std::string_view key, int page) const;

  // The people `manager` leads, in directory order.
  std::vector<const DirectoryPerson*> reportsOf(const DirectoryPerson& manager) const;

  const std::vector<DirectoryPerson>& persons() const { return persons_; }
  const std::vector<DirectoryDepartment>& departments() const { return departments_; }
  const std::vector<DirectoryPublicNumber>& publicNumbers() const { return publicNumbers_; }
  const DirectoryDepartment* department(std::string_view id) const;
  const DirectoryPerson* person(std::string_view id) const;

 private:
  Json::Value personNode(const DirectoryPerson& person, Form form) const;
  Json::Value personNode(const DirectoryPerson& person, const NodeKeys& keys) const;
  // The people under `managerId` but `except`, as nodes under "contact".
  Json::Value teamList(std::string_view managerId, const DirectoryPerson* except) const;
  Json::Value departmentNode(const DirectoryDepartment& department) const;
  // The indexes of the people `managerId` leads, in directory order.
  const std::vector<size_t>& reportIndexes(std::string_view managerId) const;

  std::vector<DirectoryDepartment> departments_;  // the company first, parents before children
  std::vector<DirectoryPerson> persons_;
  std::vector<DirectoryPublicNumber> publicNumbers_;
  std::unordered_map<std::string, size_t> departmentIndex_;
  std::unordered_map<std::string, size_t> personIndex_;
  std::unordered_map<std::string, std::vector<size_t>> reports_;  // by manager id
};

}  // namespace devserver
