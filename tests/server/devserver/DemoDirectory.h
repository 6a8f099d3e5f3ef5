#pragma once
// The demo enterprise's directory: a company, five divisions and their
// departments (about 25 departments on three levels), about 400 persons and
// a handful of public numbers at the top. Generated from a fixed seed when
// it is built, so every start of the server has the same people; the demo
// user 张三 and his manager 李四 sit in 研发部 as the account records say.
// Immutable once built; any thread.

#include <json/value.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {

struct DirectoryPerson {
  std::string id;
  std::string name;
  std::string userName;
  std::string station;
  std::string departmentId;
  std::string place;
  std::string mobile;
  std::string office;
  std::string mail;
  std::string workState;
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
  std::string number;
  std::string place;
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

  DemoDirectory();

  // The "result" of a structure answer for department `id`: its
  // sub-departments and persons (for the top, the divisions and the public
  // numbers) under "contacts" > "contact", and the chain of departments from
  // the company down to it under "parents". An unknown id gives both lists
  // empty.
  Json::Value structure(std::string_view id, Form form) const;

  const std::vector<DirectoryPerson>& persons() const { return persons_; }
  const std::vector<DirectoryDepartment>& departments() const { return departments_; }
  const std::vector<DirectoryPublicNumber>& publicNumbers() const { return publicNumbers_; }
  const DirectoryDepartment* department(std::string_view id) const;
  const DirectoryPerson* person(std::string_view id) const;

 private:
  Json::Value personNode(const DirectoryPerson& person, Form form) const;
  Json::Value departmentNode(const DirectoryDepartment& department) const;

  std::vector<DirectoryDepartment> departments_;  // the company first, parents before children
  std::vector<DirectoryPerson> persons_;
  std::vector<DirectoryPublicNumber> publicNumbers_;
};

}  // namespace devserver
