#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoInvite.h"

#include <json/reader.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace devserver {

namespace {

Json::Value result(int code, const std::string& desc) {
  Json::Value value(Json::objectValue);
  value["result_code"] = code;
  value["desc"] = desc;
  return value;
}

Json::Value groupResult(int code, int id, const std::string& desc) {
  Json::Value value = result(code, desc);
  value["group_id"] = id;
  return value;
}

int integerOf(const Json::Value& value) {
  if (value.isInt()) return value.asInt();
  if (value.isString()) return std::atoi(value.asCString());
  return 0;
}

std::string textOf(const Json::Value& object, const char* name) {
  const Json::Value* value = object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
  return value && value->isString() ? value->asString() : std::string();
}

// The "contacts" array of a request; the "null" the client sends for none
// and anything unreadable give no one.
Json::Value contactsOf(const testserver::Request& request) {
  const std::string text = request.fieldValue("contacts");
  Json::Value parsed;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr) || !parsed.isArray())
    return Json::Value(Json::arrayValue);
  return parsed;
}

DemoInvite::Member memberOf(const Json::Value& element) {
  DemoInvite::Member member;
  member.name = textOf(element, "display_name");
  member.number = textOf(element, "phone_number");
  if (element.isObject()) {
    member.noticeType = integerOf(element["notice_type"]);
    member.remindType = integerOf(element["remind_type"]);
  }
  return member;
}

bool samePerson(const DemoInvite::Member& a, const DemoInvite::Member& b) {
  if (!a.number.empty() || !b.number.empty()) return a.number == b.number;
  return a.name == b.name;
}

Json::Value contactJson(const DemoInvite::Member& member) {
  Json::Value contact(Json::objectValue);
  contact["display_name"] = member.name;
  contact["phone_number"] = member.number;
  contact["notice_type"] = member.noticeType;
  contact["remind_type"] = member.remindType;
  contact["is_assist"] = member.isAssist;
  return contact;
}

Json::Value contactList(const std::vector<DemoInvite::Member>& members) {
  Json::Value list(Json::arrayValue);
  for (const DemoInvite::Member& member : members) list.append(contactJson(member));
  return list;
}

}  // namespace

const std::vector<DemoInvite::Route>& DemoInvite::routes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "events/send_again.json", &DemoInvite::sendAgain},
      {"POST", "contacts/sync.json", &DemoInvite::syncContacts},
      {"POST", "contacts/group_update.json", &DemoInvite::update},
      {"POST", "contacts/group_del.json", &DemoInvite::remove},
      {"GET", "contacts/group_list.json", &DemoInvite::list},
      {"GET", "contacts/group_list_all.json", &DemoInvite::listAll},
      {"GET", "contacts/get_contacts_by_group.json", &DemoInvite::members},
      {"POST", "contacts/add_contacts_to_group.json", &DemoInvite::addMembers},
      {"POST", "contacts/del_contacts_from_group.json", &DemoInvite::removeMembers},
      {"POST", "contacts/lazy_group_contacts_sync.json", &DemoInvite::syncMembers},
  };
  return kRoutes;
}

DemoInvite::DemoInvite() {
  groups_.push_back({nextId_++, "家人",
                     {{"王建国", "13901234567", 1, 1, 1},
                      {"李秀英", "13812345678", 2, 1, 0},
                      {"王小明", "15098765432", 1, 2, 1}}});
  groups_.push_back({nextId_++, "项目A",
                     {{"陈志强", "13611112222", 1, 1, 1},
                      {"刘洋", "13722223333", 1, 2, 1},
                      {"赵敏", "18633334444", 2, 1, 0},
                      {"孙丽华", "18844445555", 1, 1, 1},
                      {"周杰", "13955556666", 2, 2, 0}}});
}

DemoInvite::Group* DemoInvite::findLocked(const std::string& name) {
  const auto found =
      std::find_if(groups_.begin(), groups_.end(), [&](const Group& group) { return group.name == name; });
  return found == groups_.end() ? nullptr : &*found;
}

Json::Value DemoInvite::update(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  const std::string old = request.fieldValue("old_group_name");
  std::lock_guard lock(mutex_);
  if (name.empty()) return content::servedAnswer("zumet", groupResult(1, 0, "分组名称不能为空"));
  Group* existing = findLocked(name);
  if (old.empty()) {
    if (existing) return content::servedAnswer("zumet", groupResult(1, existing->id, "分组已存在"));
    if (groups_.size() >= kMaxGroups) return content::servedAnswer("zumet", groupResult(1, 0, "分组数量已满"));
    groups_.push_back({nextId_++, name, {}});
    return content::servedAnswer("zumet", groupResult(0, groups_.back().id, "分组已创建"));
  }
  Group* group = findLocked(old);
  if (!group) return content::servedAnswer("zumet", groupResult(1, 0, "分组不存在"));
  if (existing && existing != group) return content::servedAnswer("zumet", groupResult(1, existing->id, "分组已存在"));
  group->name = name;
  return content::servedAnswer("zumet", groupResult(0, group->id, "分组已重命名"));
}

Json::Value DemoInvite::remove(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  std::lock_guard lock(mutex_);
  Group* group = findLocked(name);
  if (!group) return content::servedAnswer("zumet", groupResult(1, 0, "分组不存在"));
  const int id = group->id;
  groups_.erase(groups_.begin() + (group - groups_.data()));
  return content::servedAnswer("zumet", groupResult(0, id, "分组已删除"));
}

Json::Value DemoInvite::list(const Request&) {
  std::lock_guard lock(mutex_);
  Json::Value groups(Json::arrayValue);
  for (const Group& group : groups_) {
    Json::Value entry(Json::objectValue);
    entry["group_id"] = std::to_string(group.id);
    entry["group_name"] = group.name;
    groups.append(entry);
  }
  Json::Value zumet(Json::objectValue);
  zumet["group"] = groups;
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::listAll(const Request&) {
  std::lock_guard lock(mutex_);
  Json::Value groups(Json::arrayValue);
  for (const Group& group : groups_) {
    Json::Value entry(Json::objectValue);
    entry["group_id"] = group.id;
    entry["group_name"] = group.name;
    entry["contact"] = contactList(group.members);
    groups.append(entry);
  }
  Json::Value zumet(Json::objectValue);
  zumet["group"] = groups;
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::members(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  std::lock_guard lock(mutex_);
  const Group* group = findLocked(name);
  Json::Value zumet(Json::objectValue);
  zumet["contact"] = group ? contactList(group->members) : Json::Value(Json::arrayValue);
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::addMembers(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  const Json::Value contacts = contactsOf(request);
  std::lock_guard lock(mutex_);
  Group* group = findLocked(name);
  if (!group) return content::servedAnswer("zumet", result(1, "分组不存在"));
  int added = 0;
  for (const Json::Value& element : contacts) {
    const Member member = memberOf(element);
    if (member.name.empty() && member.number.empty()) continue;
    if (group->members.size() >= kMaxMembers) break;
    const bool present = std::any_of(group->members.begin(), group->members.end(),
                                     [&](const Member& m) { return samePerson(m, member); });
    if (present) continue;
    group->members.push_back(member);
    ++added;
  }
  Json::Value zumet = result(0, "成员已添加");
  zumet["add_count"] = added;
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::removeMembers(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  const Json::Value contacts = contactsOf(request);
  std::lock_guard lock(mutex_);
  Group* group = findLocked(name);
  if (!group) return content::servedAnswer("zumet", result(1, "分组不存在"));
  const size_t before = group->members.size();
  for (const Json::Value& element : contacts) {
    const Member member = memberOf(element);
    std::erase_if(group->members, [&](const Member& m) { return samePerson(m, member); });
  }
  Json::Value zumet = result(0, "成员已删除");
  zumet["del_count"] = static_cast<int>(before - group->members.size());
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::syncMembers(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  const Json::Value contacts = contactsOf(request);
  std::lock_guard lock(mutex_);
  Group* group = findLocked(name);
  if (!group) return content::servedAnswer("zumet", result(1, "分组不存在"));
  std::vector<Member> members;
  for (const Json::Value& element : contacts) {
    if (members.size() >= kMaxMembers) break;
    members.push_back(memberOf(element));
  }
  group->members = std::move(members);
  Json::Value zumet = result(0, "成员已同步");
  zumet["sync_count"] = static_cast<int>(group->members.size());
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::syncContacts(const Request& request) {
  const Json::Value contacts = contactsOf(request);
  std::vector<std::pair<std::string, std::string>> received;
  for (const Json::Value& element : contacts) {
    if (received.size() >= kMaxContacts) break;
    received.emplace_back(textOf(element, "display_name"), textOf(element, "phone_number"));
  }
  const int count = static_cast<int>(received.size());
  {
    std::lock_guard lock(mutex_);
    synced_ = std::move(received);
  }
  Json::Value zumet = result(0, "通讯录已上传");
  zumet["sync_count"] = count;
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::sendAgain(const Request& request) {
  Json::Value event(Json::objectValue);
  if (request.fieldValue("event_id").empty()) {
    event["return_code"] = 1;
    event["mess"] = "缺少事件编号";
  } else {
    event["return_code"] = 0;
    event["mess"] = "通知已重新发送";
  }
  return content::servedAnswer("event", event);
}

std::vector<DemoInvite::Group> DemoInvite::groups() const {
  std::lock_guard lock(mutex_);
  return groups_;
}

std::vector<std::pair<std::string, std::string>> DemoInvite::syncedContacts() const {
  std::lock_guard lock(mutex_);
  return synced_;
}

}  // namespace devserver
