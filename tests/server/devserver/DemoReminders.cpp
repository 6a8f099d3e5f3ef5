/*
 * Keeps a list of reminders in memory and answers form requests about it with JSON. The route
 * table ties a method and path to a member function, which reads its form fields first, then takes
 * the one mutex, works on the list and builds the answer. Ids come from a rising counter and new
 * entries go to the end, so the list stays in id order, which paging relies on. A refused request
 * still has "code" 0; the refusal shows in the "result_code" inside "zumet".
 */
#include "tests/server/devserver/DemoReminders.h"

#include <json/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <string_view>

#include "tests/server/devserver/DemoContent.h"

namespace devserver {

namespace {

// The demo user: add() makes this person the sponsor of what it stores and recognises the user's
// own reminders by this phone number.
const DemoRemindPerson kZhangSan{content::kUserId, "张三", "13800138000", "销售部", "销售经理"};
const DemoRemindPerson kLiSi{"10002", "李四", "13900139000", "研发部", "项目经理"};
const DemoRemindPerson kWangWu{"10003", "王五", "13700137000", "研发部", "工程师"};
const DemoRemindGroup kResearch{"D-200", "研发部"};

// Times are stored in milliseconds, while time_t and the restore answer count seconds.
constexpr int64_t kMillis = 1000;

// The first day from tomorrow on whose weekday is `weekday` (0 Sunday; -1
// any day), at hour:minute local time.
std::time_t nextAt(std::time_t now, int weekday, int hour, int minute) {
  // Counting starts at 1, so today is never chosen, even when the hour is still ahead. On a
  // Wednesday, weekday 1 is met at days = 5, the next Monday; weekday -1 returns at days = 1.
  for (int days = 1; days <= 7; ++days) {
    std::tm local{};
    localtime_r(&now, &local);
    // The day may run past the end of the month: mktime turns 32 January into 1 February and fills
    // in tm_wday, which the check below reads.
    local.tm_mday += days;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = 0;
    // Lets mktime work out daylight saving for the target day; today's flag could move the hour
    // across a clock change.
    local.tm_isdst = -1;
    const std::time_t at = std::mktime(&local);
    if (weekday < 0 || local.tm_wday == weekday) return at;
  }
  // Seven days in a row cover weekdays 0 to 6, so a larger number ends up here.
  return now;
}

// A uuid of the 36-character form, the same for the same id.
std::string uuidFor(int64_t id) {
  // The fixed part has 24 characters and the padded id 12, so id 4 ends in 000000000004. An id of
  // more than 12 digits makes the text longer, and snprintf cuts it at the buffer's end.
  char text[40];
  std::snprintf(text, sizeof text, "5A0C7E10-2B3D-4F00-9000-%012lld", static_cast<long long>(id));
  return text;
}

// A whole decimal number; none for anything else.
std::optional<int64_t> parseNumber(std::string_view text) {
  // from_chars accepts a leading minus but no plus sign or space, and stops at the first other
  // character. Comparing `end` with the end of the text therefore refuses "12a"; a number too
  // large for 64 bits is refused through `error`.
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Epoch milliseconds from a whole number, or from a local
// "yyyy-MM-dd HH:mm" (how a received reminder is sent back); none otherwise.
std::optional<int64_t> parseTime(const std::string& text) {
  // The number goes first: for "2024-05-06 09:30" it stops at the first dash and fails, so the
  // date form gets its turn. A number is taken as milliseconds without a range check.
  if (const auto number = parseNumber(text)) return number;
  std::tm local{};
  const char* end = strptime(text.c_str(), "%Y-%m-%d %H:%M", &local);
  // strptime returns the first character it did not use, so a time with seconds added is refused.
  if (!end || *end != '\0') return std::nullopt;
  local.tm_isdst = -1;
  const std::time_t at = std::mktime(&local);
  if (at == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(at) * kMillis;
}

// The usual answer, for success and refusal alike: callers pass 0 or an error code, and add their
// "result" to the returned value.
Json::Value answer(int resultCode, const std::string& desc) {
  Json::Value root(Json::objectValue);
  root["code"] = 0;
  root["msg"] = desc;
  root["zumet"]["result_code"] = resultCode;
  root["zumet"]["desc"] = desc;
  return root;
}

// The elements of a JSON list sent as form text; null elements are left
// out. None when the text is not empty and not an array.
std::optional<std::vector<Json::Value>> listOf(const std::string& text) {
  std::vector<Json::Value> elements;
  // An absent list counts as an empty one, so a reminder without recipients is accepted.
  if (text.empty()) return elements;
  Json::Value list;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &list, &errors) || !list.isArray()) {
    return std::nullopt;
  }
  for (const Json::Value& element : list) {
    // Strings and numbers are dropped as well as nulls, because text() looks members up by name
    // and that needs an object.
    if (element.isObject()) elements.push_back(element);
  }
  return elements;
}

// The const lookup gives a null value for a missing member and inserts nothing. Anything but a
// string becomes "", so an id sent as the number 10002 is lost while "10002" is kept.
std::string text(const Json::Value& object, const char* name) {
  const Json::Value& value = object[name];
  return value.isString() ? value.asString() : "";
}

// The two type fields are constants here; the store keeps no such values, so whatever a client
// sent for them does not come back.
Json::Value personJson(const DemoRemindPerson& p) {
  Json::Value item(Json::objectValue);
  item["id"] = p.id;
  item["name"] = p.name;
  item["main_phone"] = p.mainPhone;
  item["department"] = p.department;
  item["station"] = p.station;
  item["notice_type"] = 1;
  item["remind_type"] = 1;
  return item;
}

Json::Value groupJson(const DemoRemindGroup& g) {
  Json::Value item(Json::objectValue);
  item["group_uuid"] = g.uuid;
  item["group_name"] = g.name;
  item["notice_type"] = 1;
  item["remind_type"] = 1;
  return item;
}

// A recipient as the restore answer lists it.
Json::Value contactJson(const std::string& name, const std::string& number) {
  Json::Value item(Json::objectValue);
  item["display_name"] = name;
  item["phone_number"] = number;
  item["notice_type"] = 1;
  item["remind_type"] = 1;
  return item;
}

// The reminder's own fields; `remindTime` as the answer carries it.
Json::Value reminderJson(const DemoReminder& r, int64_t remindTime) {
  // Ids and times go out as text, the repeat count and status as numbers. Only the remind time is
  // a parameter, because restore() sends it in seconds; "operate_time" stays in milliseconds in
  // each answer.
  Json::Value item(Json::objectValue);
  item["shortcut_id"] = std::to_string(r.id);
  item["shortcut_uuid"] = r.uuid;
  item["shortcut_remind_type"] = r.remindType;
  item["title"] = r.title;
  item["repeat_condition"] = r.repeatCondition;
  item["repeat_count"] = r.repeatCount;
  item["remind_time"] = std::to_string(remindTime);
  item["desc_text"] = r.descText;
  item["extra_info"] = r.extraInfo;
  item["operate_time"] = std::to_string(r.operateTime);
  item["remind_status"] = r.remindStatus;
  return item;
}

// `at` and `saved` are in seconds and are converted here. The word, the status and the accept
// answer keep their defaults.
DemoReminder seeded(int64_t id, const char* type, const char* title, const char* repeat, int count,
                    std::time_t at, std::time_t saved, const char* desc, const char* extra,
                    const DemoRemindPerson& sponsor, std::vector<DemoRemindPerson> persons,
                    std::vector<DemoRemindGroup> groups) {
  DemoReminder r;
  r.id = id;
  r.uuid = uuidFor(id);
  r.remindType = type;
  r.title = title;
  r.repeatCondition = repeat;
  r.repeatCount = count;
  r.remindTime = static_cast<int64_t>(at) * kMillis;
  r.operateTime = static_cast<int64_t>(saved) * kMillis;
  r.descText = desc;
  r.extraInfo = extra;
  r.sponsor = sponsor.name;
  r.sponsorMobile = sponsor.mainPhone;
  r.persons = std::move(persons);
  r.groups = std::move(groups);
  return r;
}

}  // namespace

const std::vector<DemoReminders::Route>& DemoReminders::routes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "shortcut/add.json", &DemoReminders::add},
      {"GET", "shortcut/read.json", &DemoReminders::read},
      {"GET", "shortcut/restore.json", &DemoReminders::restore},
      {"GET", "shortcut/del.json", &DemoReminders::remove},
      {"GET", "shortcut/confirm_accept.json", &DemoReminders::confirmAccept},
  };
  return kRoutes;
}

// The order of these calls fixes the ids: the counter starts at 1, so the seeds get 1 to 4, the
// received one being 4.
DemoReminders::DemoReminders(std::time_t now) {
  const std::time_t week = 7 * 86400;
  reminders_.push_back(seeded(nextId_++, "起床闹钟", "起床闹钟", "工作日", 0, nextAt(now, -1, 7, 0), now - week,
                              "记得带工牌", "", kZhangSan, {}, {}));
  reminders_.push_back(seeded(nextId_++, "例会提醒", "周例会提醒", "星期一", 0, nextAt(now, 1, 9, 0),
                              now - 2 * week, "会议室A，准备本周进度", "", kZhangSan, {kLiSi, kWangWu},
                              {kResearch}));
  reminders_.push_back(seeded(nextId_++, "吃药提醒", "吃药提醒", "每天", 3, nextAt(now, -1, 8, 0), now - 3 * 86400,
                              "饭后服用", "每日三次：08:00、12:30、19:00", kZhangSan, {}, {}));
  // Set by 李四 for the demo user; the push that announces it comes later.
  DemoReminder received = seeded(nextId_++, "工作汇报", "提交周报", "星期五", 0, nextAt(now, 5, 17, 0), now - 86400,
                                 "本周项目进度周报", "", kLiSi, {kZhangSan}, {});
  received.remindStatus = 1;
  // Written only here, which is why receivedReminderId() can read it without the lock.
  receivedId_ = received.id;
  reminders_.push_back(std::move(received));
}

Json::Value DemoReminders::add(const Request& request) {
  const auto persons = listOf(request.fieldValue("contacts_person"));
  const auto groups = listOf(request.fieldValue("contacts_group"));
  // Both lists are checked before anything is stored, so a bad one leaves the store unchanged.
  if (!persons || !groups) return answer(1, "收件人格式错误");
  DemoReminder r;
  r.uuid = request.fieldValue("shortcut_uuid");
  r.remindType = request.fieldValue("shortcut_remind_type");
  r.title = request.fieldValue("title");
  r.repeatCondition = request.fieldValue("repeat_condition");
  // The clamp runs on 64 bits, before the cast to int: "5000" becomes 1000, "-7" becomes -1 and
  // unreadable text 0.
  r.repeatCount = static_cast<int>(std::clamp<int64_t>(parseNumber(request.fieldValue("repeat_count")).value_or(0),
                                                       -1, 1000));
  // A time that cannot be read is stored as 0; the request is not refused for it.
  r.remindTime = parseTime(request.fieldValue("remind_time")).value_or(0);
  r.operateTime = parseTime(request.fieldValue("operate_time")).value_or(0);
  r.descText = request.fieldValue("desc_text");
  r.extraInfo = request.fieldValue("extra_info");
  r.word = request.fieldValue("word");
  r.sponsor = kZhangSan.name;
  r.sponsorMobile = kZhangSan.mainPhone;
  for (const Json::Value& p : *persons) {
    r.persons.push_back({text(p, "id"), text(p, "name"), text(p, "main_phone"), text(p, "department"),
                         text(p, "station")});
  }
  for (const Json::Value& g : *groups) r.groups.push_back({text(g, "group_uuid"), text(g, "group_name")});

  // Held from the search to the append, so two requests with the same uuid cannot both find
  // nothing and both be stored.
  std::lock_guard lock(mutex_);
  // The sponsor's phone is part of the match: the seeded reminder from 李四 has the same uuid when
  // it is sent back, but another sponsor, so it is stored again as the user's own. Empty uuids
  // match nothing.
  const auto same = std::find_if(reminders_.begin(), reminders_.end(), [&](const DemoReminder& e) {
    return !r.uuid.empty() && e.uuid == r.uuid && e.sponsorMobile == kZhangSan.mainPhone;
  });
  if (same != reminders_.end()) {
    // A repeated add answers with the stored reminder; the newly sent values are dropped.
    r = *same;
  } else {
    // Checked only for a new entry, so a repeated add still succeeds when the store is full.
    if (reminders_.size() >= kMaxReminders) return answer(1, "提醒数量已达上限");
    r.id = nextId_++;
    // Needs the id, so it must follow the line that assigns it.
    if (r.uuid.empty()) r.uuid = uuidFor(r.id);
    reminders_.push_back(r);
  }
  Json::Value shortcut = reminderJson(r, r.remindTime);
  shortcut["remind_status"] = std::to_string(r.remindStatus);  // a text in this answer
  shortcut["contacts_person"] = Json::Value(Json::arrayValue);
  for (const DemoRemindPerson& p : r.persons) shortcut["contacts_person"].append(personJson(p));
  shortcut["contacts_group"] = Json::Value(Json::arrayValue);
  for (const DemoRemindGroup& g : r.groups) shortcut["contacts_group"].append(groupJson(g));
  // Stays empty in this answer; the recipients are in the two lists above.
  shortcut["contacts"] = Json::Value(Json::arrayValue);
  Json::Value root = answer(0, "添加成功");
  root["zumet"]["result"]["shortcut"] = shortcut;
  return root;
}

Json::Value DemoReminders::read(const Request& request) {
  const std::optional<int64_t> id = parseNumber(request.fieldValue("shortcut_id"));
  std::lock_guard lock(mutex_);
  // An unreadable id finds nothing and gets the same answer as an unknown one. The iterator is
  // valid only under the lock, since adding or deleting can move the elements.
  const auto found = findLocked(id);
  if (found == reminders_.end()) return answer(1, "提醒不存在");
  Json::Value shortcut = reminderJson(*found, found->remindTime);
  shortcut["result_cdescode"] = "读取成功";
  shortcut["sponsor"] = found->sponsor;
  shortcut["sponsor_mobile_number"] = found->sponsorMobile;
  shortcut["contacts_person"] = Json::Value(Json::arrayValue);
  for (const DemoRemindPerson& p : found->persons) shortcut["contacts_person"].append(personJson(p));
  shortcut["contacts_group"] = Json::Value(Json::arrayValue);
  for (const DemoRemindGroup& g : found->groups) shortcut["contacts_group"].append(groupJson(g));
  Json::Value root = answer(0, "success");
  root["zumet"]["result"]["shortcut"] = shortcut;
  return root;
}

Json::Value DemoReminders::restore(const Request& request) {
  // Ids start at 1, so a missing or unreadable "since_id" begins with the first reminder.
  const int64_t since = parseNumber(request.fieldValue("since_id")).value_or(0);
  int64_t count = parseNumber(request.fieldValue("count")).value_or(0);
  // Zero, negative or unreadable counts give 20, and 500 gives 100.
  count = count <= 0 ? kDefaultPage : std::min<int64_t>(count, kMaxPage);
  Json::Value page(Json::arrayValue);
  int total = 0;
  {
    std::lock_guard lock(mutex_);
    // Counts the whole store, not the page. With the four seeds, since_id 1 and count 2 return ids
    // 2 and 3 and a total of 4.
    total = static_cast<int>(reminders_.size());
    for (const DemoReminder& r : reminders_) {
      if (r.id <= since || static_cast<int64_t>(page.size()) >= count) continue;
      // Restore answers give the time in seconds.
      Json::Value item = reminderJson(r, r.remindTime / kMillis);
      item["result_cdescode"] = "success";
      item["sponsor"] = r.sponsor;
      item["sponsor_mobile_number"] = r.sponsorMobile;
      Json::Value contacts(Json::arrayValue);
      for (const DemoRemindPerson& p : r.persons) contacts.append(contactJson(p.name, p.mainPhone));
      // Persons and departments share one list here; a department carries its uuid in
      // "phone_number".
      for (const DemoRemindGroup& g : r.groups) contacts.append(contactJson(g.name, g.uuid));
      item["contacts"] = contacts;
      page.append(item);
    }
  }
  // Built by hand because this answer has "mess" where answer() writes "desc", and a second result
  // code beside the list.
  Json::Value root(Json::objectValue);
  root["code"] = 0;
  root["msg"] = "success";
  Json::Value& zumet = root["zumet"];
  zumet["result_code"] = 0;
  zumet["mess"] = "success";
  Json::Value& shortcuts = zumet["result"]["shortcuts"];
  shortcuts["result_code"] = 0;
  shortcuts["desc"] = "恢复成功";
  shortcuts["count"] = total;
  shortcuts["shortcut"] = page;
  return root;
}

Json::Value DemoReminders::remove(const Request& request) {
  // Kept as text so that the answer repeats it as sent: "007" deletes reminder 7 and comes back as
  // "007".
  const std::string id = request.fieldValue("shortcut_id");
  const std::optional<int64_t> number = parseNumber(id);
  std::lock_guard lock(mutex_);
  const auto found = findLocked(number);
  if (found == reminders_.end()) return answer(1, "提醒不存在");
  // Keeps the order of the rest. The counter does not go back, so a deleted id is not given out
  // again.
  reminders_.erase(found);
  Json::Value root = answer(0, "删除成功");
  // The id sits at the root, beside "zumet".
  root["result"]["shortcut_id"] = id;
  return root;
}

Json::Value DemoReminders::confirmAccept(const Request& request) {
  const std::optional<int64_t> id = parseNumber(request.fieldValue("shortcut_id"));
  const std::optional<int64_t> accept = parseNumber(request.fieldValue("accept"));
  // Checked before the lookup, so a bad "accept" is reported even when the id is unknown too.
  if (!accept || (*accept != 0 && *accept != 1)) return answer(1, "未知的应答");
  std::lock_guard lock(mutex_);
  const auto found = findLocked(id);
  if (found == reminders_.end()) return answer(1, "提醒不存在");
  // Any reminder can be answered, not just the received one, and a later answer replaces the
  // earlier.
  found->accept = static_cast<int>(*accept);
  return answer(0, *accept == 1 ? "已接受" : "已拒绝");
}

// An id without a value matches nothing, so handlers can pass the parse result straight in and
// test only for end().
std::vector<DemoReminder>::iterator DemoReminders::findLocked(std::optional<int64_t> id) {
  return std::find_if(reminders_.begin(), reminders_.end(), [&](const DemoReminder& r) { return id && r.id == *id; });
}

// Returns a copy made under the lock; later changes to the store do not show in it.
std::vector<DemoReminder> DemoReminders::reminders() const {
  std::lock_guard lock(mutex_);
  return reminders_;
}

}  // namespace devserver
