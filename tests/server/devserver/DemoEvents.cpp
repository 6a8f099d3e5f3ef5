/*
 * Keeps a small in-memory calendar and answers the event requests on it with JSON. The constructor
 * turns the seed table into events around a given time; after that the handlers named in routes()
 * read the request's fields, take mutex_, search events_ from front to back and build the answer.
 * Ids come from nextId_, which only grows, and events are appended and erased but not reordered,
 * so events_ stays in id order, which the paging by "since_id" in read and restore needs. add and
 * update report a failure through the outer "code"; the other handlers leave that 0 and put their
 * outcome, where they have one, under "event".
 */
#include "tests/server/devserver/DemoEvents.h"

#include <json/reader.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <memory>
#include <optional>

#include "tests/server/devserver/DemoContent.h"

namespace devserver {

namespace {

// These bound only the weekly meeting below; the single events carry their own day offsets and
// must be kept inside the window by hand.
constexpr int kDaysBefore = 90;
constexpr int kDaysAfter = 28;

// The number is the identity: confirmAccept finds the user's invitation by comparing it. The
// status in these constants stays 0.
const DemoPerson kUser{"13800138000", "张三"};
const DemoPerson kLiSi{"13900139000", "李四"};
const DemoPerson kWangWu{"13700137000", "王五"};
const DemoPerson kZhaoLiu{"13600136000", "赵六"};
const DemoPerson kQianQi{"13500135000", "钱七"};

// Taking the person by value leaves the shared constant untouched, so one person can have a
// different answer in each event.
DemoPerson invited(DemoPerson person, int status) {
  person.status = status;
  return person;
}

// Local wall-clock time as the events carry it.
std::string localText(std::time_t time) {
  std::tm local{};
  // The _r form fills the caller's struct instead of a buffer shared by all threads, which matters
  // because handlers may run at the same time.
  localtime_r(&time, &local);
  char text[32];
  // Each part is zero-padded to a fixed width, 19 characters in all. Text order is therefore time
  // order, and restore relies on this when it compares days as strings.
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// `days` after the day of `now`, at hour:minute local time.
std::time_t dayAt(std::time_t now, int days, int hour, int minute) {
  std::tm local{};
  localtime_r(&now, &local);
  // The day may leave the month; mktime carries it over. With now on 10 January and days = -12,
  // tm_mday becomes -2, which is 29 December.
  local.tm_mday += days;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = 0;
  // -1 lets mktime work out daylight saving for the target date. Keeping the flag of `now` would
  // shift the hour for dates on the other side of a clock change.
  local.tm_isdst = -1;
  return std::mktime(&local);
}

// A uuid of the 36-character form, the same for the same id.
std::string uuidFor(int64_t id) {
  char text[40];
  // The fixed part is 24 characters and the id is padded to 12 digits, so id 7 ends in
  // 000000000007 and the whole fits the buffer with its terminator.
  std::snprintf(text, sizeof text, "0D3E51A0-7C1B-4E00-8000-%012lld", static_cast<long long>(id));
  return text;
}

// A whole decimal number; none for anything else.
std::optional<int64_t> parseInteger(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character it can't use, so the end must be checked too: "12x" is
  // refused, as are "", " 12", "+12" and a value too large for 64 bits. "-5" is accepted here.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// A whole non-negative decimal number; none for anything else.
std::optional<int64_t> parseId(std::string_view text) {
  const std::optional<int64_t> value = parseInteger(text);
  // "0" passes but finds no event, as ids start at 1.
  if (!value || *value < 0) return std::nullopt;
  return value;
}

// The status is left out, so the read and restore records don't show who accepted; detail does.
Json::Value personJson(const DemoPerson& person) {
  Json::Value item(Json::objectValue);
  item["number"] = person.number;
  item["display_name"] = person.displayName;
  return item;
}

// The payload of the read and restore answers.
Json::Value eventList(int64_t total, const std::vector<const DemoEvent*>& page) {
  // `page` points into events_, so the caller must hold mutex_ until this returns. `total` is
  // passed separately because restore reports more events than its page holds, while read passes
  // the page's own size.
  Json::Value events(Json::objectValue);
  events["result_code"] = 0;
  events["desc"] = "success";
  events["count"] = Json::Int64(total);
  // Assigning an array first makes an empty page come out as [] and not as null.
  Json::Value& list = events["event"] = Json::Value(Json::arrayValue);
  for (const DemoEvent* event : page) list.append(DemoEvents::toRecordJson(*event));
  return events;
}

// Code 0 says that the request was handled. Handlers that look up an event still start from this
// answer when the event is missing, and report that in their own payload.
Json::Value eventAnswer(const char* msg) {
  Json::Value root(Json::objectValue);
  root["code"] = 0;
  root["msg"] = msg;
  return root;
}

// Used by add and update, whose failures carry no "event" payload.
Json::Value eventRefusal(const char* msg) {
  Json::Value root(Json::objectValue);
  root["code"] = 1;
  root["msg"] = msg;
  return root;
}

// An absent field and an empty one look the same to the handlers.
std::string formField(const testserver::Request& request, std::string_view name) {
  return request.formValue(name).value_or("");
}

std::string queryField(const testserver::Request& request, std::string_view name) {
  return request.queryValue(name).value_or("");
}

// The sixteen fields of an add or update, except the uuid.
void takeForm(const testserver::Request& request, DemoEvent& event) {
  // Every field is overwritten, also with "" when the request lacks it. The id, uuid, imei,
  // sponsor, members, status and read state are not touched, which lets update apply this straight
  // to a stored event.
  event.title = formField(request, "title");
  event.position = formField(request, "position");
  event.type = formField(request, "type");
  event.repeat = formField(request, "repeat");
  event.remind = formField(request, "remind");
  event.startTime = formField(request, "start_time");
  event.endTime = formField(request, "end_time");
  event.descText = formField(request, "desc_text");
  event.createUid = formField(request, "create_uid");
  event.eidGroup = formField(request, "eid_group");
  event.requirePush = formField(request, "require_push");
  event.noticeType = formField(request, "notice_type");
  event.remindType = formField(request, "remind_type");
  event.repeatCount = formField(request, "repeat_count");
  event.shortcutId = formField(request, "shortcut_id");
}

// Filled by position in seeds(), so the order of the fields is part of the table's format.
struct Seed {
  int day;  // relative to the server's start
  int hour;
  int minute;
  int hours;  // how long it lasts
  const char* title;
  const char* position;
  const char* desc;
  bool byUser;  // the demo user sponsors it, else 李四
  std::vector<DemoPerson> members;
};

std::vector<Seed> seeds() {
  std::vector<Seed> list;
  // The weekly meeting, one event per week over the whole window.
  for (int day = -kDaysBefore + 4; day <= kDaysAfter; day += 7) {
    // The days run -86, -79, ... 26, which makes 17 meetings. The last member has answered the
    // past ones and still has the future ones open.
    list.push_back({day, 9, 30, 1, "周例会", "会议室A", "本周进度与下周计划", true,
                    {invited(kLiSi, 1), invited(kWangWu, 1), invited(kZhaoLiu, day > 0 ? 0 : 1)}});
  }
  // The single events needn't be in day order; the constructor sorts them before it gives out ids.
  list.push_back({-75, 10, 0, 2, "项目启动会", "大会议室", "新版本项目启动，确定里程碑", false,
                  {invited(kUser, 1), invited(kWangWu, 1)}});
  list.push_back({-60, 14, 0, 2, "季度评审", "大会议室", "第三季度业绩评审", false,
                  {invited(kUser, 1), invited(kWangWu, 2), invited(kQianQi, 1)}});
  list.push_back({-33, 15, 0, 2, "客户拜访", "上海 客户公司", "带上合同与报价单", true,
                  {invited(kLiSi, 1), invited(kQianQi, 1)}});
  list.push_back({-12, 13, 30, 3, "安全培训", "培训室", "全员参加，签到", false,
                  {invited(kUser, 1), invited(kZhaoLiu, 1), invited(kQianQi, 2)}});
  list.push_back({-2, 16, 0, 1, "产品演示", "会议室B", "向销售部演示新功能", true,
                  {invited(kLiSi, 1), invited(kZhaoLiu, 1)}});
  // More of the last 90 days, so a restore of the window takes two pages.
  list.push_back({-84, 15, 30, 1, "需求讨论", "会议室B", "梳理新版本需求", true,
                  {invited(kLiSi, 1), invited(kWangWu, 1)}});
  // Counting the 13 weekly meetings up to the start, 22 events lie in the past, two more than the
  // default page of 20.
  list.push_back({-68, 10, 30, 2, "技术分享", "培训室", "数据库性能优化", false,
                  {invited(kUser, 1), invited(kZhaoLiu, 1)}});
  list.push_back({-40, 14, 0, 2, "招聘面试", "会议室A", "后端工程师两名", false,
                  {invited(kUser, 1), invited(kWangWu, 1)}});
  list.push_back({-17, 15, 0, 2, "用户回访", "会议室B", "整理用户反馈", true,
                  {invited(kLiSi, 1), invited(kWangWu, 1)}});
  // From here on the events lie ahead. The demo user's invitation is open in this one and in the
  // one on day 14, which gives confirmAccept something to answer.
  list.push_back({5, 10, 0, 3, "客户拜访", "北京 客户公司", "回访上季度订单", false,
                  {invited(kUser, 0), invited(kQianQi, 1)}});
  list.push_back({9, 18, 30, 2, "部门聚餐", "川菜馆", "部门年终聚餐", true,
                  {invited(kLiSi, 1), invited(kWangWu, 0), invited(kZhaoLiu, 2)}});
  list.push_back({14, 9, 0, 4, "年终总结会", "大会议室", "各部门年度总结", false,
                  {invited(kUser, 0), invited(kWangWu, 0), invited(kZhaoLiu, 0)}});
  list.push_back({21, 14, 30, 2, "供应商洽谈", "会议室A", "明年采购计划", true,
                  {invited(kLiSi, 0), invited(kQianQi, 0)}});
  return list;
}

}  // namespace

// Pairs each path with a member function, so the caller needs a DemoEvents object to run a
// handler. The table is built on the first call and lives until the program ends, so references to
// it may be kept.
const std::vector<DemoEvents::Route>& DemoEvents::routes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "events/add.json", &DemoEvents::add},
      {"POST", "events/update.json", &DemoEvents::update},
      {"GET", "events/del.json", &DemoEvents::remove},
      {"GET", "events/get_detail_by_umid.json", &DemoEvents::detail},
      {"GET", "events/read.json", &DemoEvents::read},
      {"GET", "events/restore.json", &DemoEvents::restore},
      {"POST", "events/backup.json", &DemoEvents::backup},
      {"GET", "events/sure_read.json", &DemoEvents::sureRead},
      // The service's path has no ".json".
      {"GET", "events/confirm_accept", &DemoEvents::confirmAccept},
  };
  return kRoutes;
}

DemoEvents::DemoEvents(std::time_t now) {
  std::vector<Seed> list = seeds();
  // Sorting before the ids are given out makes id order follow the start day. The sort must be
  // stable because only days are compared: on days -2 and 5 the weekly meeting at 9:30 was pushed
  // first and so stays ahead of the later event.
  std::stable_sort(list.begin(), list.end(), [](const Seed& a, const Seed& b) { return a.day < b.day; });
  for (const Seed& seed : list) {
    DemoEvent event;
    event.id = nextId_++;
    event.uuid = uuidFor(event.id);
    event.title = seed.title;
    event.position = seed.position;
    event.type = "1";
    event.repeat = "不重复";
    event.remind = "15";
    // The end, the modification time and the read state all derive from this start. The
    // modification time is capped at `now`: for an event five days ahead, start minus three days
    // is still two days in the future, so `now` is used.
    const std::time_t start = dayAt(now, seed.day, seed.hour, seed.minute);
    event.startTime = localText(start);
    event.endTime = localText(start + seed.hours * 3600);
    event.descText = seed.desc;
    event.sponsor = seed.byUser ? kUser : kLiSi;
    event.createUid = seed.byUser ? content::kUserId : "10002";
    event.members = seed.members;
    // Set up three days ahead; read once it has begun.
    event.lastModifyTime = localText(std::min(now, start - 3 * 86400));
    // An event that starts exactly at `now` counts as begun. Unread events keep an empty
    // lastReadTime.
    event.isRead = start <= now ? 1 : 0;
    event.lastReadTime = event.isRead ? localText(start) : "";
    events_.push_back(std::move(event));
  }
}

// Checks the title before locking, as that needs only the request, then looks for a repeat, then
// for room, and only then uses up an id.
Json::Value DemoEvents::add(const Request& request) {
  DemoEvent event;
  takeForm(request, event);
  if (event.title.empty()) return eventRefusal("事件标题不能为空");
  std::lock_guard lock(mutex_);
  const std::string uuid = formField(request, "event_uuid");
  // A repeated add (the client retries after a lost answer) finds the first.
  const auto same = std::find_if(events_.begin(), events_.end(), [&](const DemoEvent& e) {
    // Without a uuid there is nothing to recognise a repeat by, so each such request makes a new
    // event.
    return !uuid.empty() && e.uuid == uuid;
  });
  if (same != events_.end()) {
    // The answer shows the stored event as it is; the form values of the repeat are dropped.
    Json::Value root = eventAnswer("success");
    root["event"] = toJson(*same);
    return root;
  }
  // Comes after the search for a repeat, so a retry of a stored event succeeds even when the store
  // is full.
  if (events_.size() >= kMaxEvents) return eventRefusal("事件数量已达上限");
  event.id = nextId_++;
  event.uuid = uuid.empty() ? uuidFor(event.id) : uuid;
  event.imei = formField(request, "imei");
  event.sponsor = kUser;
  event.lastModifyTime = localText(std::time(nullptr));
  event.lastReadTime = event.lastModifyTime;
  event.isRead = 1;  // the user's own event
  // Copied and not moved, because toJson still reads `event` below. The new event has no members.
  events_.push_back(event);
  Json::Value root = eventAnswer("success");
  root["event"] = toJson(event);
  return root;
}

Json::Value DemoEvents::update(const Request& request) {
  // A scratch event, used to check the title before a stored event is changed. The form is applied
  // a second time once the target is found.
  DemoEvent changed;
  takeForm(request, changed);
  if (changed.title.empty()) return eventRefusal("事件标题不能为空");
  const std::string uuid = formField(request, "event_uuid");
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const DemoEvent& e) {
    // An empty uuid matches nothing, so a request without one is refused.
    return !uuid.empty() && e.uuid == uuid;
  });
  if (found == events_.end()) return eventRefusal("事件不存在");
  DemoEvent& event = *found;
  // This replaces the whole form, not just the fields sent: an update without "position" clears
  // the position. The read flag and the members stay as they were.
  takeForm(request, event);
  event.lastModifyTime = localText(std::time(nullptr));
  Json::Value root = eventAnswer("success");
  root["event"] = toJson(event);
  return root;
}

Json::Value DemoEvents::remove(const Request& request) {
  const std::string id = queryField(request, "event_id");
  // An id that isn't a number becomes none and takes the same path as an unknown id. The raw text
  // is kept for the answer.
  const std::optional<int64_t> number = parseId(id);
  bool removed = false;
  {
    std::lock_guard lock(mutex_);
    const auto found = std::find_if(events_.begin(), events_.end(), [&](const DemoEvent& e) {
      return number && e.id == *number;
    });
    if (found != events_.end()) {
      // Erasing keeps the others in order, and the id is not given out again, so a client's
      // "since_id" stays meaningful after a deletion.
      events_.erase(found);
      removed = true;
    }
  }
  Json::Value root = eventAnswer("success");
  Json::Value& event = root["event"];
  event["event_id"] = id;
  event["return_code "] = removed ? 0 : 1;  // the key ends in a blank
  event["mess"] = removed ? "删除成功" : "事件不存在";
  return root;
}

Json::Value DemoEvents::detail(const Request& request) {
  const std::string umid = queryField(request, "umid");
  Json::Value list(Json::arrayValue);
  {
    std::lock_guard lock(mutex_);
    for (const DemoEvent& e : events_) {
      // The id is compared as text, so "7" finds event 7 and "007" doesn't. The loop goes on after
      // a match: a uuid chosen by a client may equal another event's id, and then both are listed.
      if (umid.empty() || (e.uuid != umid && std::to_string(e.id) != umid)) continue;
      Json::Value item(Json::objectValue);
      item["event_id"] = std::to_string(e.id);
      item["imei"] = e.imei;
      item["title"] = e.title;
      item["position"] = e.position;
      item["type"] = e.type;
      item["repeat"] = e.repeat;
      item["remind"] = e.remind;
      item["start_time"] = e.startTime;
      item["end_time"] = e.endTime;
      item["desc_text"] = e.descText;
      item["last_modify_time"] = e.lastModifyTime;
      // This is the event's own status, a text; the one inside each partner below is that person's
      // answer, a number.
      item["status"] = e.status;
      Json::Value partners(Json::arrayValue);
      for (const DemoPerson& member : e.members) {
        Json::Value partner(Json::objectValue);
        partner["display_name"] = member.displayName;
        partner["status"] = member.status;
        partners.append(partner);
      }
      item["partners"]["partner"] = partners;
      list.append(item);
    }
  }
  Json::Value root = eventAnswer("success");
  root["events"]["event"] = list;
  return root;
}

Json::Value DemoEvents::read(const Request& request) {
  // A missing or unreadable value becomes 0, so a request without parameters gets every unread
  // event.
  const int64_t isRead = parseInteger(queryField(request, "is_read")).value_or(0);
  const int64_t since = parseInteger(queryField(request, "since_id")).value_or(0);
  const int64_t count = parseInteger(queryField(request, "count")).value_or(0);
  std::lock_guard lock(mutex_);
  std::vector<const DemoEvent*> page;
  for (const DemoEvent& e : events_) {
    // The page is filled in id order, so stopping here leaves the lowest matching ids, and the
    // last of them can serve as the next "since_id".
    if (count > 0 && static_cast<int64_t>(page.size()) >= count) break;
    if (e.isRead == isRead && e.id > since) page.push_back(&e);
  }
  Json::Value root = eventAnswer("success");
  root["events"] = eventList(static_cast<int64_t>(page.size()), page);
  return root;
}

Json::Value DemoEvents::restore(const Request& request) {
  const std::string from = queryField(request, "from_time");
  const std::string to = queryField(request, "to_time");
  const int64_t since = parseInteger(queryField(request, "since_id")).value_or(0);
  int64_t count = parseInteger(queryField(request, "count")).value_or(0);
  // 0 or less gives 20, 50 stays 50 and 500 becomes 100.
  count = count > 0 ? std::min<int64_t>(count, kMaxPage) : kDefaultPage;
  std::lock_guard lock(mutex_);
  int64_t total = 0;
  std::vector<const DemoEvent*> page;
  for (const DemoEvent& e : events_) {
    // The first ten characters are the day, so both bounds compare as plain text and are
    // inclusive. An event added without a start time has an empty day, which comes before any
    // "from_time".
    const std::string day = e.startTime.substr(0, 10);
    if ((!from.empty() && day < from) || (!to.empty() && day > to)) continue;
    // Counted before "since_id" and the page limit apply, so the total is the same on each page.
    // That is also why the loop has no break: of 22 matching events, the first page holds 20 and
    // the second 2, and both report 22.
    ++total;
    if (e.id > since && static_cast<int64_t>(page.size()) < count) page.push_back(&e);
  }
  Json::Value root = eventAnswer("success");
  root["events"] = eventList(total, page);
  return root;
}

Json::Value DemoEvents::backup(const Request& request) {
  const std::string bundle = formField(request, "back_bunddle");
  Json::Value list;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  const bool parsed = reader->parse(bundle.data(), bundle.data() + bundle.size(), &list, &errors);
  Json::Value root = eventAnswer("success");
  Json::Value& event = root["event"];
  // A JSON null is valid and counts as no events; an object, a number or text that doesn't parse
  // is refused. No lock is taken, since events_ is not used.
  if (!parsed || !(list.isNull() || list.isArray())) {
    event["return_code"] = 1;
    event["succ_num "] = 0;  // the key ends in a blank
    event["desc"] = "备份数据格式错误";
    return root;
  }
  event["return_code"] = 0;
  event["succ_num "] = list.size();
  event["desc"] = "备份成功";
  return root;
}

Json::Value DemoEvents::sureRead(const Request& request) {
  const std::optional<int64_t> id = parseId(queryField(request, "event_id"));
  const std::string uuid = queryField(request, "event_uuid");
  Json::Value root = eventAnswer("success");
  Json::Value& answer = root["event"];
  // Echoes what was sent until an event is found; then the stored id replaces it, so a request
  // that gave only the uuid learns the id.
  answer["event_id"] = queryField(request, "event_id");
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const DemoEvent& e) {
    // Either name is enough. If the id and the uuid belong to different events, the one with the
    // lower id is marked.
    return (id && e.id == *id) || (!uuid.empty() && e.uuid == uuid);
  });
  if (found == events_.end()) {
    answer["return_code "] = 1;  // the key ends in a blank
    answer["mess"] = "事件不存在";
    return root;
  }
  found->isRead = 1;
  // Set on each call, so confirming again moves the time forward.
  found->lastReadTime = localText(std::time(nullptr));
  answer["event_id"] = std::to_string(found->id);
  answer["return_code "] = 0;
  answer["mess"] = "已读";
  return root;
}

Json::Value DemoEvents::confirmAccept(const Request& request) {
  const std::optional<int64_t> id = parseId(queryField(request, "event_id"));
  const std::string accept = queryField(request, "accept");
  Json::Value root = eventAnswer("success");
  Json::Value& answer = root["event"];
  // `answer` refers into `root`, so the two fields must be written before root is copied out as
  // the result.
  const auto refuse = [&](const char* mess) {
    answer["return_code "] = 1;  // the key ends in a blank
    answer["mess"] = mess;
    return root;
  };
  // Checked first, so a malformed answer is refused whether or not the event exists.
  if (accept != "0" && accept != "1") return refuse("应答无效");
  std::lock_guard lock(mutex_);
  const auto found = std::find_if(events_.begin(), events_.end(), [&](const DemoEvent& e) {
    return id && e.id == *id;
  });
  if (found == events_.end()) return refuse("事件不存在");
  const auto invitation = std::find_if(found->members.begin(), found->members.end(), [](const DemoPerson& p) {
    return p.number == kUser.number;
  });
  // This also refuses the user's own events: the seeded ones don't list the sponsor as a member,
  // and added ones have no members.
  if (invitation == found->members.end()) return refuse("您不是该事件的受邀人");
  // "0" is stored as 2 because status 0 means that no answer was given yet. A later call may
  // change the answer either way.
  invitation->status = accept == "1" ? 1 : 2;
  answer["return_code "] = 0;
  answer["mess"] = accept == "1" ? "已接受" : "已拒绝";
  return root;
}

std::vector<DemoEvent> DemoEvents::events() const {
  std::lock_guard lock(mutex_);
  // Returns a copy made under the lock, so the caller can read it while handlers go on changing
  // the store.
  return events_;
}

Json::Value DemoEvents::toJson(const DemoEvent& event) {
  Json::Value item(Json::objectValue);
  item["event_id"] = std::to_string(event.id);
  item["event_uuid "] = event.uuid;  // the key ends in a blank
  item["imei"] = event.imei;
  item["title"] = event.title;
  item["position"] = event.position;
  item["type"] = event.type;
  item["repeat"] = event.repeat;
  item["remind"] = event.remind;
  item["start_time"] = event.startTime;
  item["end_time"] = event.endTime;
  item["desc_text"] = event.descText;
  item["last_read_time"] = event.lastReadTime;
  item["last_modify_time"] = event.lastModifyTime;
  // Text here, but a number in toRecordJson; the uuid's key differs between the two forms as well.
  // Clients parse them separately, so keep both as they are.
  item["is_read"] = std::to_string(event.isRead);
  return item;
}

Json::Value DemoEvents::toRecordJson(const DemoEvent& event) {
  Json::Value item(Json::objectValue);
  item["event_id"] = std::to_string(event.id);
  item["event_uuid"] = event.uuid;
  item["imei"] = event.imei;
  item["title"] = event.title;
  item["position"] = event.position;
  item["type"] = event.type;
  item["repeat"] = event.repeat;
  item["remind"] = event.remind;
  // Stored as the text the client sent; an empty or non-numeric one is reported as 0.
  item["repeate_count"] = Json::Int64(parseInteger(event.repeatCount).value_or(0));  // the server's spelling
  item["start_time"] = event.startTime;
  item["end_time"] = event.endTime;
  item["desc_text"] = event.descText;
  item["last_read_time"] = event.lastReadTime;
  item["last_modify_time"] = event.lastModifyTime;
  item["is_read"] = event.isRead;
  item["status"] = event.status;
  Json::Value& persons = item["multi_persons"];
  persons["sponsor"] = personJson(event.sponsor);
  // Set to an array before the loop, so that an event without members carries [] and not null.
  Json::Value& members = persons["members"]["member"] = Json::Value(Json::arrayValue);
  for (const DemoPerson& member : event.members) members.append(personJson(member));
  return item;
}

}  // namespace devserver
