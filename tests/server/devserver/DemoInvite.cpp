/*
 * Answers the contact requests from memory: named groups with their members, each user's uploaded
 * contacts, and address book backups sent in numbered segments. Three tables pair a path with a
 * handler, and those in userRoutes() also get the user's name. backup fills books_, from which
 * restore and contactsRestore serve the newest complete book; syncContacts fills synced_, from
 * which lookup picks the numbers that belong to the enterprise. groups_, synced_ and books_ share
 * mutex_, and the methods ending in Locked expect the caller to hold it. Handlers pass their
 * payload to content::servedAnswer with the key it belongs to, and report failures in
 * "result_code" or "return_code".
 */
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoInvite.h"

#include <json/reader.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

namespace devserver {

namespace {

// Code 0 means success in the handlers below; 1, 3 and 6 are their refusals.
Json::Value result(int code, const std::string& desc) {
  Json::Value value(Json::objectValue);
  value["result_code"] = code;
  value["desc"] = desc;
  return value;
}

// The id is 0 when no group is concerned. On a name clash it is the id of the group that already
// has the name.
Json::Value groupResult(int code, int id, const std::string& desc) {
  Json::Value value = result(code, desc);
  value["group_id"] = id;
  return value;
}

// Takes a number or a text such as "2". Text that isn't a number, and values of other kinds, give
// 0.
int integerOf(const Json::Value& value) {
  if (value.isInt()) return value.asInt();
  if (value.isString()) return std::atoi(value.asCString());
  return 0;
}

std::string textOf(const Json::Value& object, const char* name) {
  // find leaves the object unchanged and gives null for a missing name. It must not be called on
  // an array or a string, hence the check of the kind first.
  const Json::Value* value = object.isObject() ? object.find(name, name + std::strlen(name)) : nullptr;
  // A value that isn't a string counts as missing, so a phone number sent as a JSON number is read
  // as empty.
  return value && value->isString() ? value->asString() : std::string();
}

// The "contacts" array of a request; the "null" the client sends for none
// and anything unreadable give no one.
Json::Value contactsOf(const testserver::Request& request) {
  const std::string text = request.fieldValue("contacts");
  Json::Value parsed;
  Json::CharReaderBuilder builder;
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  // "null" parses well but is no array, so it ends here together with broken text and objects.
  // Callers can loop over the result without further checks.
  if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr) || !parsed.isArray())
    return Json::Value(Json::arrayValue);
  return parsed;
}

DemoInvite::Member memberOf(const Json::Value& element) {
  DemoInvite::Member member;
  member.name = textOf(element, "display_name");
  member.number = textOf(element, "phone_number");
  // Looking up a name in an element that is a string or a number would fail inside jsoncpp; such
  // an element leaves a member with empty texts. A missing name in an object reads as null, which
  // integerOf turns into 0.
  if (element.isObject()) {
    member.noticeType = integerOf(element["notice_type"]);
    member.remindType = integerOf(element["remind_type"]);
  }
  return member;
}

bool samePerson(const DemoInvite::Member& a, const DemoInvite::Member& b) {
  // The number decides as soon as one side has one: two members with the same name, one with a
  // number and one without, are different people. Names count only when both lack a number.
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

// "yyyy-MM-dd" (with `withTime`, " HH:mm:ss" too) of `when`, local time.
std::string dateText(std::time_t when, bool withTime) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  // Fixed-width output; even the longer form takes 19 characters of the buffer.
  std::strftime(text, sizeof text, withTime ? "%Y-%m-%d %H:%M:%S" : "%Y-%m-%d", &local);
  return text;
}

// The server time of a backup, "yyyy-MM-ddTHH:mm:ss".
std::string backupDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%S", &local);
  return text;
}

// The page of `count` (1 to kMaxPage, 20 when not given) after uid `since`.
int pageSize(const testserver::Request& request) {
  // atoi gives 0 for a missing or non-numeric count, which leads to the default of 20. Larger
  // requests are cut to kMaxPage.
  const int count = std::atoi(request.fieldValue("count").c_str());
  return count <= 0 ? 20 : std::min(count, DemoInvite::kMaxPage);
}

// The address book of the backup a fresh server holds.
std::vector<DemoInvite::Contact> seededAddressBook() {
  // The moduli below, 9, 23 and 9, are the lengths of these three tables and must change with
  // them.
  static const char* const kSurnames[] = {"王", "李", "张", "刘", "陈", "杨", "黄", "赵", "周"};
  static const char* const kGiven[] = {"伟", "芳", "娜", "敏", "静", "强", "磊", "洋", "艳", "勇", "军", "杰",
                                       "娟", "涛", "明", "超", "秀兰", "霞", "平", "刚", "桂英", "建华", "晓东"};
  static const char* const kPrefixes[] = {"138", "139", "136", "150", "186", "188", "135", "137", "159"};
  std::vector<DemoInvite::Contact> contacts;
  for (int i = 0; i < 45; ++i) {
    char digits[16];
    // % binds tighter than +, so it applies to the product alone. For i = 1 this gives 11965624
    // and for i = 44 it gives 86401075, so the result has eight digits throughout the loop.
    std::snprintf(digits, sizeof digits, "%08d", 10234567 + i * 1731057 % 89999999);
    // Steps of 7 through 23 given names and of 1 through 9 surnames repeat a pair only after 207
    // contacts, so all 45 names differ. The prefix changes after every five contacts: i = 10 takes
    // surname 1, given name 70 % 23 = 1 and prefix 2.
    contacts.push_back({std::string(kSurnames[i % 9]) + kGiven[(i * 7) % 23], kPrefixes[(i / 5) % 9] + std::string(digits)});
  }
  return contacts;
}

Json::Value wireContact(const std::string& uid, const DemoInvite::Contact& contact) {
  Json::Value value(Json::objectValue);
  value["uid"] = uid;
  value["display_name"] = contact.name;
  value["phone_number"] = contact.number;
  return value;
}

}  // namespace

// Kept apart from routes() so that the caller can treat the address book backup and restore
// differently; the handlers have the same form.
const std::vector<DemoInvite::Route>& DemoInvite::signedInRoutes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "contacts/addressbook.json", &DemoInvite::backup},
      {"POST", "contacts/addressbook_restore.json", &DemoInvite::restore},
  };
  return kRoutes;
}

// The table is built once, on the first call, and the reference stays valid until the program
// ends.
const std::vector<DemoInvite::Route>& DemoInvite::routes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "events/send_again.json", &DemoInvite::sendAgain},
      {"POST", "contacts/group_update.json", &DemoInvite::update},
      {"POST", "contacts/group_del.json", &DemoInvite::remove},
      {"GET", "contacts/group_list.json", &DemoInvite::list},
      {"GET", "contacts/group_list_all.json", &DemoInvite::listAll},
      {"GET", "contacts/get_contacts_by_group.json", &DemoInvite::members},
      {"POST", "contacts/add_contacts_to_group.json", &DemoInvite::addMembers},
      {"POST", "contacts/del_contacts_from_group.json", &DemoInvite::removeMembers},
      {"POST", "contacts/lazy_group_contacts_sync.json", &DemoInvite::syncMembers},
      {"GET", "contacts/restore.json", &DemoInvite::contactsRestore},
      {"GET", "service/list.json", &DemoInvite::serviceList},
  };
  return kRoutes;
}

// These handlers take the user as well as the request, because they work on that user's entry in
// synced_.
const std::vector<DemoInvite::UserRoute>& DemoInvite::userRoutes() {
  static const std::vector<UserRoute> kRoutes = {
      {"POST", "contacts/sync.json", &DemoInvite::syncContacts},
      {"GET", "contacts/get_zumet_contancts.json", &DemoInvite::lookup},
  };
  return kRoutes;
}

DemoInvite::DemoInvite(std::set<std::string> enterpriseNumbers, bool seedBackup)
    : enterpriseNumbers_(std::move(enterpriseNumbers)) {
  // Without the seed the groups stay empty too, not just the backups. The enterprise numbers are
  // set in either case.
  if (!seedBackup) return;
  const std::vector<Contact> seeded = seededAddressBook();
  Book& book = books_["3F2504E0-4F89-11D3-9A0C-0305E82C3301"];
  // Segments count from 1: the first kSegmentSize contacts go to segment 1, the next to segment 2.
  // There must be no gap, or latestBackupLocked would not count the book as complete.
  for (size_t i = 0; i < seeded.size(); ++i) book.segments[static_cast<int>(i) / kSegmentSize + 1].push_back(seeded[i]);
  // Stamps grow with each write to a book, so the highest marks the book written last.
  book.stamp = nextStamp_++;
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

// The caller must hold mutex_, and the pointer is good only until groups_ grows or shrinks. Names
// are compared exactly; update keeps them unique, so the first match is the only one.
DemoInvite::Group* DemoInvite::findLocked(const std::string& name) {
  const auto found =
      std::find_if(groups_.begin(), groups_.end(), [&](const Group& group) { return group.name == name; });
  return found == groups_.end() ? nullptr : &*found;
}

// Serves both creating and renaming: an empty "old_group_name" asks for a new group.
Json::Value DemoInvite::update(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  const std::string old = request.fieldValue("old_group_name");
  std::lock_guard lock(mutex_);
  if (name.empty()) return content::servedAnswer("zumet", groupResult(1, 0, "分组名称不能为空"));
  // Looked up once for both cases. When creating, any match is a clash; when renaming, a match may
  // be the group itself.
  Group* existing = findLocked(name);
  if (old.empty()) {
    if (existing) return content::servedAnswer("zumet", groupResult(1, existing->id, "分组已存在"));
    if (groups_.size() >= kMaxGroups) return content::servedAnswer("zumet", groupResult(1, 0, "分组数量已满"));
    // This may move the whole vector, so pointers from findLocked are dead afterwards; the new id
    // is therefore read from the back of groups_.
    groups_.push_back({nextId_++, name, {}});
    return content::servedAnswer("zumet", groupResult(0, groups_.back().id, "分组已创建"));
  }
  Group* group = findLocked(old);
  if (!group) return content::servedAnswer("zumet", groupResult(1, 0, "分组不存在"));
  // Renaming a group to the name it already has passes this check and succeeds without a change.
  if (existing && existing != group) return content::servedAnswer("zumet", groupResult(1, existing->id, "分组已存在"));
  group->name = name;
  return content::servedAnswer("zumet", groupResult(0, group->id, "分组已重命名"));
}

Json::Value DemoInvite::remove(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  std::lock_guard lock(mutex_);
  Group* group = findLocked(name);
  if (!group) return content::servedAnswer("zumet", groupResult(1, 0, "分组不存在"));
  // Saved before the erase, after which the pointer no longer refers to this group.
  const int id = group->id;
  // The distance from data() is the group's index, which turns the pointer into an iterator: the
  // third group gives begin() + 2.
  groups_.erase(groups_.begin() + (group - groups_.data()));
  return content::servedAnswer("zumet", groupResult(0, id, "分组已删除"));
}

Json::Value DemoInvite::list(const Request&) {
  std::lock_guard lock(mutex_);
  Json::Value groups(Json::arrayValue);
  for (const Group& group : groups_) {
    Json::Value entry(Json::objectValue);
    // Text here, but a number in listAll. Keep the difference, as a client may read each by its
    // kind.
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
  // An unknown group gives an empty list and no error, so the answer doesn't tell it from a group
  // without members.
  zumet["contact"] = group ? contactList(group->members) : Json::Value(Json::arrayValue);
  return content::servedAnswer("zumet", zumet);
}

// Adds what is new and skips the rest; the answer stays a success even if nothing was added, and
// "add_count" tells how much was.
Json::Value DemoInvite::addMembers(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  // Parsed before the lock is taken, so that a long list doesn't hold up the other handlers.
  const Json::Value contacts = contactsOf(request);
  std::lock_guard lock(mutex_);
  Group* group = findLocked(name);
  if (!group) return content::servedAnswer("zumet", result(1, "分组不存在"));
  int added = 0;
  for (const Json::Value& element : contacts) {
    const Member member = memberOf(element);
    if (member.name.empty() && member.number.empty()) continue;
    // Reaching the limit ends the loop but keeps the members added so far.
    if (group->members.size() >= kMaxMembers) break;
    // Compares with the group as it grows, so a person who appears twice in one request is added
    // once. Of three contacts sent with one already in the group, two are counted.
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
    // Removes every match, not just the first. By the rule of samePerson, a contact sent by name
    // alone doesn't remove a member who has a number.
    std::erase_if(group->members, [&](const Member& m) { return samePerson(m, member); });
  }
  Json::Value zumet = result(0, "成员已删除");
  // Taken from the sizes, so it counts members actually removed, whatever the number of contacts
  // sent.
  zumet["del_count"] = static_cast<int>(before - group->members.size());
  return content::servedAnswer("zumet", zumet);
}

// Replaces the whole membership instead of merging into it. An empty, "null" or unreadable
// "contacts" therefore clears the group.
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
  // `members` is moved from here, so the count below has to come from the group.
  group->members = std::move(members);
  Json::Value zumet = result(0, "成员已同步");
  zumet["sync_count"] = static_cast<int>(group->members.size());
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::syncContacts(const std::string& user, const Request& request) {
  const Json::Value contacts = contactsOf(request);
  std::vector<std::pair<std::string, std::string>> received;
  for (const Json::Value& element : contacts) {
    if (received.size() >= kMaxContacts) break;
    // Elements without a name or number are kept in their place, since lookup derives a contact's
    // uid from its position in this list.
    received.emplace_back(textOf(element, "display_name"), textOf(element, "phone_number"));
  }
  // Must be read before the list is moved into synced_.
  const int count = static_cast<int>(received.size());
  {
    std::lock_guard lock(mutex_);
    // Each upload replaces the user's earlier one as a whole, also when it is empty.
    synced_[user] = std::move(received);
  }
  Json::Value zumet = result(0, "通讯录已上传");
  zumet["sync_count"] = count;
  return content::servedAnswer("zumet", zumet);
}

// Checks only that an event id was given. It looks nothing up and changes nothing, so it needs no
// lock.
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

Json::Value DemoInvite::backup(const Request& request) {
  const std::string bookId = request.fieldValue("book_uuid");
  // A missing or non-numeric "sync_id" becomes 0 and is refused below, as segments count from 1.
  const int segment = std::atoi(request.fieldValue("sync_id").c_str());
  if (bookId.empty() || segment < 1 || segment > kMaxSegments)
    return content::servedAnswer("zumet", result(6, "参数错误"));
  std::vector<Contact> contacts;
  for (const Json::Value& element : contactsOf(request)) {
    if (contacts.size() >= kMaxSegmentContacts) break;
    Contact contact{textOf(element, "display_name"), textOf(element, "phone_number")};
    if (!contact.name.empty() || !contact.number.empty()) contacts.push_back(std::move(contact));
  }
  // Only an empty first segment is refused, as it would mean an empty address book. A later one is
  // stored empty and still counts as present when the book is checked for gaps.
  if (contacts.empty() && segment == 1) return content::servedAnswer("zumet", result(3, "通讯录为空"));
  {
    std::lock_guard lock(mutex_);
    // Room is needed only for a new book; writing another segment of a known book drops nothing.
    // The book that goes is the one whose last write lies furthest back.
    if (!books_.count(bookId) && books_.size() >= kMaxBooks) {
      const auto oldest = std::min_element(books_.begin(), books_.end(), [](const auto& a, const auto& b) {
        return a.second.stamp < b.second.stamp;
      });
      books_.erase(oldest);
    }
    Book& book = books_[bookId];
    // Sending a segment again replaces it, so a retry doesn't double its contacts.
    book.segments[segment] = std::move(contacts);
    // Renewed on every segment, which makes this book the newest both for a restore and for the
    // choice above.
    book.stamp = nextStamp_++;
  }
  Json::Value zumet = result(0, "备份成功");
  zumet["result"]["contacts"]["date"] = backupDate(std::time(nullptr));
  return content::servedAnswer("zumet", zumet);
}

std::vector<DemoInvite::Contact> DemoInvite::latestBackupLocked() const {
  // Segment numbers are distinct and start at 1, so a book has no gap when its highest number
  // equals its size: 1, 2, 3 passes, while 1, 2, 4 fails because 4 is not 3. A newer book with a
  // gap is passed over for an older complete one.
  const Book* latest = nullptr;
  for (const auto& [id, book] : books_) {
    // Complete: segments 1 to n, none missing.
    const bool complete = !book.segments.empty() && book.segments.begin()->first == 1 &&
                          book.segments.rbegin()->first == static_cast<int>(book.segments.size());
    if (complete && (!latest || book.stamp > latest->stamp)) latest = &book;
  }
  // The segments are visited in number order, so the contacts come out in the order of the upload.
  // Without a complete book the result is empty.
  std::vector<Contact> contacts;
  if (latest)
    for (const auto& [number, segment] : latest->segments) contacts.insert(contacts.end(), segment.begin(), segment.end());
  return contacts;
}

// Takes the lock itself, so it must not be called with mutex_ held. The result is a copy that the
// callers can page through unlocked.
std::vector<DemoInvite::Contact> DemoInvite::latestBackup() const {
  std::lock_guard lock(mutex_);
  return latestBackupLocked();
}

Json::Value DemoInvite::restore(const Request& request) {
  const int segment = std::atoi(request.fieldValue("sync_id").c_str());
  const std::vector<Contact> contacts = latestBackup();
  Json::Value list(Json::arrayValue);
  if (segment >= 1 && segment <= kMaxSegments) {
    // Segments are cut anew from the joined list, so they needn't match the ones uploaded. Segment
    // 1 starts at index 0 and segment 3 at 2 * kSegmentSize.
    const size_t from = static_cast<size_t>(segment - 1) * kSegmentSize;
    for (size_t i = from; i < contacts.size() && i < from + kSegmentSize; ++i) {
      Json::Value contact(Json::objectValue);
      contact["display_name"] = contacts[i].name;
      contact["phone_number"] = contacts[i].number;
      list.append(contact);
    }
  }
  // No backup is an error of its own. A segment past the end of an existing backup is a success
  // with an empty list.
  if (contacts.empty()) return content::servedAnswer("zumet", result(3, "暂无备份"));
  Json::Value zumet = result(0, "success");
  // The size of the whole backup, the same for every segment, and not the length of the list
  // beside it.
  zumet["result"]["contacts"]["count"] = static_cast<int>(contacts.size());
  zumet["result"]["contacts"]["contact"] = list;
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::lookup(const std::string& user, const Request& request) {
  const long since = std::atol(request.fieldValue("since_id").c_str());
  const int count = pageSize(request);
  std::lock_guard lock(mutex_);
  // Gives the reference below something lasting to bind to when the user has uploaded nothing; the
  // upload itself is not copied and must be read under the lock.
  static const std::vector<std::pair<std::string, std::string>> kNone;
  const auto found = synced_.find(user);
  const auto& uploaded = found == synced_.end() ? kNone : found->second;
  // A colleague's uid is 2000 plus the contact's place in the user's latest upload.
  Json::Value list(Json::arrayValue);
  int total = 0;
  for (size_t i = 0; i < uploaded.size(); ++i) {
    const auto& [name, number] = uploaded[i];
    if (!enterpriseNumbers_.count(number)) continue;
    // Counted before "since_id" and the page size apply, so each page reports the same total.
    ++total;
    // The position counts all uploaded contacts, not just colleagues, so uids can have gaps:
    // colleagues in first and fourth place get 2001 and 2004. A new upload may give the same
    // person another uid.
    const long uid = 2001 + static_cast<long>(i);
    // Goes on instead of stopping, because the total still needs the remaining contacts. In the
    // example above, "since_id" 2001 lists only 2004 and still reports 2.
    if (uid <= since || static_cast<int>(list.size()) >= count) continue;
    Json::Value contact = wireContact(std::to_string(uid), {name, number});
    contact["notice_type"] = 1;
    contact["remind_type"] = 1;
    contact["is_assist"] = 1;
    list.append(contact);
  }
  Json::Value zumet = result(0, "success");
  zumet["count"] = total;
  zumet["contact"] = list;
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoInvite::contactsRestore(const Request& request) {
  const long since = std::atol(request.fieldValue("since_id").c_str());
  const int count = pageSize(request);
  const std::vector<Contact> contacts = latestBackup();
  Json::Value list(Json::arrayValue);
  // The uid is the index plus 1, so the last uid seen is also the index of the next contact: after
  // uid 20 the page starts at index 20, which is uid 21. A missing or negative "since_id" starts
  // at the beginning.
  for (size_t i = since > 0 ? static_cast<size_t>(since) : 0; i < contacts.size() && static_cast<int>(list.size()) < count; ++i)
    list.append(wireContact(std::to_string(i + 1), contacts[i]));
  Json::Value holder(Json::objectValue);
  // Unlike restore, this answer has no result code and no total; having no backup shows as an
  // empty list.
  holder["contact"] = list;
  return content::servedAnswer("contacts", holder);
}

Json::Value DemoInvite::serviceList(const Request&) {
  constexpr std::time_t kDay = 24 * 60 * 60;
  const std::time_t now = std::time(nullptr);
  struct Package {
    const char* id;
    const char* name;
    const char* count;
    std::time_t start;
    std::time_t end;
  };
  // The dates are set relative to now, so the first two packages are always current and the third
  // ended 20 days ago, whenever the server runs.
  const Package packages[] = {
      {"PKG-2024-01", "短信通知包（季度）", "30", now - 30 * kDay, now + 60 * kDay},
      {"PKG-2024-02", "短信通知包（年度）", "20", now - 100 * kDay, now + 265 * kDay},
      {"PKG-2023-07", "短信通知包（试用）", "15", now - 200 * kDay, now - 20 * kDay},
  };
  Json::Value list(Json::arrayValue);
  for (const Package& package : packages) {
    Json::Value service(Json::objectValue);
    service["package_id"] = package.id;
    service["package_name"] = package.name;
    service["service_id"] = "SRV-SMS";
    service["service_name"] = "短信提醒";
    service["service_alias"] = "dropSms";
    // Sent as text, like "use_type".
    service["surplus_count"] = package.count;
    service["start_use_time"] = dateText(package.start, true);
    service["end_use_time"] = dateText(package.end, true);
    service["use_type"] = "1";
    list.append(service);
  }
  Json::Value services = result(0, "success");
  services["service"] = list;
  return content::servedAnswer("services", services);
}

std::vector<DemoInvite::Group> DemoInvite::groups() const {
  std::lock_guard lock(mutex_);
  // A copy made under the lock; later requests don't change what the caller holds.
  return groups_;
}

std::vector<std::pair<std::string, std::string>> DemoInvite::syncedContacts(const std::string& user) const {
  std::lock_guard lock(mutex_);
  const auto found = synced_.find(user);
  // A user who has uploaded nothing gives an empty list, the same as one whose last upload was
  // empty.
  return found == synced_.end() ? std::vector<std::pair<std::string, std::string>>{} : found->second;
}

}  // namespace devserver
