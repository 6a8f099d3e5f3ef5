/*
 * Serves the demo enterprise's fixed records as JSON: constant tables and literals go through
 * small builders into the shapes the client reads. The policy, the person, the contacts and the
 * category groups are built anew on each call, while the announcements and the public lines are
 * made once on first use and then shared by reference for the life of the process. Contacts,
 * announcements and lines are handed out as structs, so a caller can search or filter them first
 * and convert the chosen entries with the matching toJson. The caller database is the one part
 * that reads the generated directory instead of data kept here.
 */
#include "tests/server/devserver/DemoContent.h"

#include "tests/server/devserver/DemoDirectory.h"

#include <algorithm>
#include <array>
#include <ctime>

namespace devserver::content {

namespace {

// One icon of the home grid; policy() turns each row into an element of "displayitems" in table
// order, so moving a row moves the icon under the fixed badges.
struct Module {
  const char* title;
  const char* className;
  const char* function;
  const char* icon;
};

// The home grid's order: its badges sit on the icons at fixed positions
// (missed calls 1, assistant 2, teams 4, announcements 6).
constexpr std::array kModules{
    Module{"通讯录", "AddressBookViewController", "contacts", "address_button.png"},
    Module{"通话记录", "CallHistoryViewController", "call_history", "call_button.png"},
    Module{"企业助理", "AssistantViewController", "assistant", "assistant_button.png"},
    Module{"待办事项", "ProceedingViewController", "proceeding", "todo_button.png"},
    Module{"项目组", "ProjectTeamViewController", "project_team", "group_button.png"},
    Module{"快捷提醒", "ShortcutRootViewController", "shortcut_remind", "quickly_rem_button.png"},
    Module{"企业公告", "AnnouncementsViewController", "announcement", "notice_button.png"},
    Module{"个人信息", "PersonalProfileVC", "profile", "personal_button.png"},
    Module{"", "MoreViewController", "more", "more_button.png"},
};

struct Assistant {
  const char* id;
  const char* name;
  const char* desc;
};

constexpr std::array kAssistants{
    Assistant{"101", "小薇", "日程与事务助理，帮您安排会议和提醒"},
    Assistant{"102", "小安", "行政服务助理，解答考勤与报销问题"},
};

// Indexed by status code minus one: "1" is the first entry and "6" the last. workStateText() has
// the bounds written out, so a new state must extend its check too.
constexpr std::array kWorkStates{"正常上班", "出差", "病假", "事假", "年假", "婚假"};

// Starts from an explicit object value, so an empty list gives {} and not null. Members are
// assigned in turn, so a name given twice keeps its last value.
Json::Value object(std::initializer_list<std::pair<const char*, Json::Value>> members) {
  Json::Value value(Json::objectValue);
  for (const auto& [name, member] : members) value[name] = member;
  return value;
}

// Wraps each string in an object of its own under `key`, which differs between answers: "number"
// for the person's version 1 numbers, "phone_number" for a public line. No numbers give an empty
// array, so the member is still there for the client.
Json::Value numberList(const std::vector<std::string>& numbers, const char* key) {
  Json::Value list(Json::arrayValue);
  for (const auto& number : numbers) list.append(object({{key, number}}));
  return list;
}

}  // namespace

// `payload` is taken by value and moved in, so a caller with a temporary pays for no deep copy.
// `member` is written last; naming it "code" or "msg" would overwrite the envelope.
Json::Value servedAnswer(const char* member, Json::Value payload, const std::string& msg) {
  Json::Value root(Json::objectValue);
  root["code"] = 0;
  root["msg"] = msg;
  root[member] = std::move(payload);
  return root;
}

Json::Value policy(const std::string& pictureAddress) {
  Json::Value items(Json::arrayValue);
  for (const Module& module : kModules) {
    // "extra" is sent as an explicit empty object; a default Json::Value would be written as null.
    items.append(object({{"title", module.title},
                         {"type", "1"},
                         {"class_name", module.className},
                         {"function", module.function},
                         {"icon", module.icon},
                         {"extra", Json::Value(Json::objectValue)}}));
  }
  Json::Value calls(Json::arrayValue);
  calls.append(object({{"dbcolumn", "mobile_phone"}, {"display_name", "手机"}, {"index", 0}}));
  calls.append(object({{"dbcolumn", "office_phone"}, {"display_name", "办公电话"}, {"index", 1}}));
  calls.append(object({{"dbcolumn", "home_phone"}, {"display_name", "家庭电话"}, {"index", 2}}));
  Json::Value assistants(Json::arrayValue);
  for (const Assistant& assistant : kAssistants) {
    // The portrait address is joined without a separator, hence the "/" that must end
    // `pictureAddress`: id "101" gives pictureAddress + "assistants/101_head.png".
    assistants.append(object({{"ass_u_id", assistant.id},
                              {"ass_name", assistant.name},
                              {"ass_desc", assistant.desc},
                              {"ass_icon", pictureAddress + "assistants/" + assistant.id + "_head.png"}}));
  }
  return object({{"accusation", "1"},
                 {"caller_id_display_update_freq", "7"},
                 {"caller_id_display_update_time", "03:00"},
                 {"display_org_structure", "1"},
                 {"display_warning_message", "0"},
                 {"displayitems", items},
                 {"callitems", calls},
                 {"assistants", assistants},
                 {"permit_display_construction", 1},
                 {"erase_client_data", "0"},
                 {"handle_unknown_number", "0"},
                 {"maintain_user_info", "1"},
                 {"share_client_info", "0"},
                 {"upload_client_info", "0"},
                 {"user_can_use_zumet", "1"}});
}

bool isPolicyAssistant(std::string_view id) {
  return std::any_of(kAssistants.begin(), kAssistants.end(),
                     [&](const Assistant& assistant) { return id == assistant.id; });
}

Json::Value messageRecords() {
  Json::Value records(Json::arrayValue);
  records.append(object({{"name", "鲜花"},
                         {"alias", "flower"},
                         {"num", "3"},
                         {"price", "1.00"},
                         {"file_url", ""},
                         {"memo", "一束鲜花，谢谢助理的帮忙"}}));
  records.append(object({{"name", "咖啡"},
                         {"alias", "coffee"},
                         {"num", "1"},
                         {"price", "2.50"},
                         {"file_url", ""},
                         {"memo", "加班时的一杯热咖啡"}}));
  return records;
}

std::optional<std::string> workStateText(std::string_view code) {
  // The length is tested first, so code[0] is not read from an empty view. "3" passes and picks
  // index 2, 病假; "", "0", "7" and "10" give none.
  if (code.size() != 1 || code[0] < '1' || code[0] > '6') return std::nullopt;
  return kWorkStates[static_cast<size_t>(code[0] - '1')];
}

Json::Value person(const WorkStatus& status, bool version2) {
  Json::Value value = object({{"person_id", kUserId},
                              {"id_code", "E10001"},
                              {"email", kUserEmail},
                              {"department", "研发部"},
                              {"place", "北京总部"},
                              {"station", "软件工程师"},
                              {"name", "张三"},
                              {"work_state", status.state},
                              {"work_state_start", Json::Int64(status.start)},
                              {"work_state_end", Json::Int64(status.end)},
                              {"work_state_desc", status.desc}});
  // Both branches fill "all_calls", but with different shapes: here one list of typed numbers, in
  // the other two lists split by purpose. Only this version carries "manager".
  if (version2) {
    Json::Value calls(Json::arrayValue);
    calls.append(object({{"phone_type", "手机"}, {"phone_number", "13800138000"}}));
    calls.append(object({{"phone_type", "办公电话"}, {"phone_number", "010-88881001"}}));
    value["all_calls"] = object({{"calls", calls}});
    Json::Value contact(Json::arrayValue);
    contact.append(object({{"department", "研发部"},
                           {"id", "10000"},
                           {"main_phone", "13900139000"},
                           {"name", "李四"},
                           {"place", "北京总部"},
                           {"station", "研发经理"},
                           {"type", "1"},
                           {"user_name", "lisi"},
                           {"work_state", "正常上班"}}));
    value["manager"] = object({{"contact", contact}});
  } else {
    value["all_calls"] =
        object({{"business_phones", numberList({"010-88881001"}, "number")},
                {"personal_phones", numberList({"13800138000"}, "number")}});
  }
  return value;
}

const std::vector<Announcement>& announcements() {
  // Built by the lambda on the first call; C++ lets one thread initialise a local static while
  // others wait. The year is therefore the one of that first call and does not move on while the
  // process runs. References and pointers into the list stay valid just as long.
  static const std::vector<Announcement> list = [] {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    const std::string year = std::to_string(local.tm_year + 1900);
    // tm_year counts from 1900, so adding 1899 gives the year before: tm_year 124 makes 2024 above
    // and 2023 here.
    const std::string lastYear = std::to_string(local.tm_year + 1899);
    return std::vector<Announcement>{
        {"1", "关于春节放假安排的通知", year + "-02-01 09:30:00", "行政部", "通知",
         "2月10日至2月17日放假调休，共8天。",
         "根据国家规定，公司2月10日至2月17日放假调休，共8天。2月4日、2月18日正常上班。"
         "请各部门提前安排好值班工作。",
         1706751000},
        {"2", "企业助理新版本上线", year + "-03-15 14:00:00", "信息中心", "公告",
         "新版支持项目组聊天和快捷提醒。",
         "企业助理新版本已上线，新增项目组聊天、会议邀请和快捷提醒功能。"
         "如有问题请联系信息中心服务台。",
         1710482400},
        {"3", "年度体检安排", year + "-01-08 10:00:00", "人力资源部", "通知",
         "<b>1月15日</b>起分批体检，请留意各部门通知。", "", 1704679200, false},
        {"4", "第三季度安全检查通报", year + "-09-12 16:20:00", "安全保卫部", "通报",
         "各楼层消防通道已全部检查，三处问题已整改。",
         "第三季度安全检查已结束。各楼层消防通道畅通，灭火器均在有效期内；"
         "检查中发现的三处插线板超负荷问题已当场整改。",
         1710483000, true, true},
        {"5", "员工食堂就餐时间调整", year + "-11-20 08:45:00", "行政部", "通知",
         "自下周一起午餐时间调整为11:30至13:00。",
         "为缓解就餐高峰，自下周一起员工食堂午餐时间调整为11:30至13:00，"
         "晚餐时间不变。请各部门错峰就餐。",
         1710483600},
        {"6", "上年度优秀员工表彰名单", lastYear + "-12-28 15:00:00", "人力资源部", "公告",
         "二十名同事获评年度优秀员工。",
         "经各部门推荐和公司评审，二十名同事获评年度优秀员工，表彰大会将在年会上举行。"
         "感谢大家一年来的辛勤付出。",
         1703746800},
    };
  }();
  return list;
}

// Ids are unique in the list, so the first match is the one. The result points into the shared
// static list: the caller must not free it, and it is null for an unknown id.
const Announcement* findAnnouncement(std::string_view id) {
  const auto& list = announcements();
  const auto found = std::find_if(list.begin(), list.end(),
                                  [&](const Announcement& a) { return a.id == id; });
  return found == list.end() ? nullptr : &*found;
}

// `text`, `timestamp` and `hasPage` are not written, so the caller has to choose a `pageUrl` that
// suits an announcement without a page.
Json::Value toJson(const Announcement& announcement, const std::string& pageUrl) {
  return object({{"broad_id", announcement.id},
                 {"broad_title", announcement.title},
                 {"broad_date", announcement.date},
                 {"broad_from", announcement.from},
                 {"broad_kind", announcement.kind},
                 {"broad_href", pageUrl},
                 {"broad_desc", announcement.desc},
                 {"read_status", announcement.read ? "1" : "0"}});
}

std::vector<PublicContact> publicContacts() {
  return {
      {"总部前台", "北京总部一楼前台，工作日 8:30-18:00", {"010-88886666"}, "front@example.com"},
      {"信息中心服务台", "电脑、网络和账号问题", {"010-88886001", "010-88886002"},
       "it@example.com"},
      {"行政部", "考勤、会议室和办公用品", {"010-88886100"}, "admin@example.com"},
      {"安保值班室", "园区门禁、访客登记和停车；夜间请拨值班手机",
       {"010-88886110", "13800138110", "13900139110"}, "security@example.com"},
      {"班车调度", "", {"010-88886200"}, ""},
  };
}

// Sends a fixed set of five number keys whatever the contact has: three numbers fill
// "phone_number" to "phone_number2" and leave the last two as empty strings. A sixth number would
// be dropped.
Json::Value toJson(const PublicContact& contact) {
  Json::Value value = object({{"title", contact.title}, {"desc", contact.desc}});
  static constexpr std::array kNumberKeys{"phone_number", "phone_number1", "phone_number2",
                                          "phone_number3", "phone_number4"};
  for (size_t i = 0; i < kNumberKeys.size(); ++i) {
    value[kNumberKeys[i]] = i < contact.numbers.size() ? contact.numbers[i] : std::string();
  }
  value["mail"] = contact.mail;
  return value;
}

Json::Value resourceCategories() {
  // Category ids are JSON numbers here, while PublicLine keeps the same ids as strings ("21"), so
  // a comparison has to convert one side. The group is written twice, as "pid" and as "gid".
  const auto category = [](int id, const char* name, const char* group) {
    return object({{"id", id}, {"name", name}, {"pid", group}, {"gid", group}});
  };
  // Group "1" holds the regions and group "2" the categories, the two the
  // public-number filter lists as 地区 and 类别.
  Json::Value places(Json::arrayValue);
  places.append(category(21, "北京", "1"));
  places.append(category(22, "上海", "1"));
  places.append(category(23, "广州", "1"));
  places.append(category(24, "深圳", "1"));
  Json::Value kinds(Json::arrayValue);
  kinds.append(category(11, "行政服务", "2"));
  kinds.append(category(12, "技术支持", "2"));
  kinds.append(category(13, "人力资源", "2"));
  kinds.append(category(14, "财务服务", "2"));
  Json::Value groups(Json::arrayValue);
  groups.append(object({{"id", 1}, {"name", "地区"}, {"categorys", object({{"category", places}})}}));
  groups.append(object({{"id", 2}, {"name", "类别"}, {"categorys", object({{"category", kinds}})}}));
  return object({{"group", groups}});
}

const std::vector<PublicLine>& publicLines() {
  // Three pages of twenty: the same services in each branch, a group switch
  // board without description and a clinic reached by mail only.
  static const std::vector<PublicLine> lines = [] {
    struct Branch {
      const char* name;
      const char* region;  // category of group 1
      const char* area;
      const char* mail;
    };
    struct Service {
      const char* title;
      const char* department;  // category of group 2
      const char* desc;
      int local;               // the service's extension block
      int numbers;
      const char* mailbox;     // "" for none
    };
    static const Branch branches[] = {{"北京", "21", "010", "bj"},
                                      {"上海", "22", "021", "sh"},
                                      {"广州", "23", "020", "gz"},
                                      {"深圳", "24", "0755", "sz"}};
    static const Service services[] = {
        {"前台", "11", "来访登记与咨询，工作日 8:30-18:00", 6000, 1, "front"},
        {"行政服务热线", "11", "会议室、访客和办公用品", 6100, 1, "admin"},
        {"IT服务台", "12", "电脑、网络和账号问题", 6200, 2, "it"},
        {"人事服务", "13", "入职、离职、社保和公积金", 6300, 1, "hr"},
        {"财务报销", "14", "报销、借款和发票，每周二、四受理", 6400, 1, ""},
        {"安保值班室", "11", "24 小时值班，门禁卡挂失", 6500, 2, ""},
        {"班车调度", "11", "班车线路、时刻和临时用车", 6600, 1, ""},
        {"快递收发室", "11", "快递代收与寄送，工作日 9:00-17:30", 6700, 1, ""},
        {"视频会议支持", "12", "会议室视频设备预约与调试", 6800, 1, "vc"},
        {"医务室", "13", "常用药品、健康咨询和急救", 6900, 1, "clinic"},
        {"员工食堂", "11", "早餐 7:30-9:00，午餐 11:30-13:00", 7000, 1, ""},
    };
    std::vector<PublicLine> out;
    out.push_back({"1", "1", "集团总机", "", {"400-800-6666", "010-88886666"}, {"service@example.com"},
                   {{"1", "21"}, {"2", "11"}}});
    for (const Branch& branch : branches) {
      for (const Service& service : services) {
        PublicLine line;
        // Taken before the push, so ids run on from the switch board's "1": the first branch line
        // is "2", and with four branches of eleven services the last is "45".
        line.id = std::to_string(out.size() + 1);
        line.type = "1";
        line.title = std::string(branch.name) + service.title;
        line.desc = service.desc;
        // The strings are built for the comparison because == on two C strings would compare
        // addresses. The one match is 医务室 in 深圳, which keeps its mail and gets no calls.
        const bool mailOnly = std::string(branch.region) == "24" && std::string(service.mailbox) == "clinic";
        for (int n = 0; n < service.numbers && !mailOnly; ++n) {
          // The block number plus 1, 2 and so on: 安保值班室 has block 6500 and two numbers, so its
          // lines end in 6501 and 6502.
          line.calls.push_back(std::string(branch.area) + "-8888" + std::to_string(service.local + n + 1));
        }
        if (*service.mailbox) {
          line.mails.push_back(std::string(service.mailbox) + "-" + branch.mail + "@example.com");
        }
        // These are the ids resourceCategories() hands out; a filter by one of its categories can
        // match a line only while the two agree.
        line.categories = {{"1", branch.region}, {"2", service.department}};
        out.push_back(std::move(line));
      }
    }
    return out;
  }();
  return lines;
}

Json::Value toJson(const PublicLine& line) {
  // `categories` is left out of the answer, so filtering has to happen on the PublicLine before
  // this call. A line without calls or mails sends an empty array for them.
  return object({{"id", line.id},
                 {"type", line.type},
                 {"title", line.title},
                 {"desc", line.desc},
                 {"calls", object({{"call", numberList(line.calls, "phone_number")}})},
                 {"mails", object({{"mail", numberList(line.mails, "phone_number")}})}});
}

std::string callerDatabase(const DemoDirectory& directory, const testserver::CallerKeys& keys) {
  std::vector<testserver::CallerPerson> persons;
  for (const DirectoryPerson& person : directory.persons()) {
    const DirectoryDepartment* department = directory.department(person.departmentId);
    testserver::CallerPerson caller{person.userName, person.name, department ? department->name : "", person.station,
                                    {}, 0};
    // The second mobile is handed over as well as the first and the office line. The braces copy
    // the three strings, and the copies live until the loop ends. Office line and second mobile
    // may be empty, which the test below keeps out of the record.
    for (const std::string& number : {person.mobile, person.office, person.otherMobile}) {
      if (!number.empty()) caller.numbers.push_back(number);
    }
    persons.push_back(std::move(caller));
  }
  return testserver::CallerDirectory::database(persons, keys);
}

}  // namespace devserver::content
