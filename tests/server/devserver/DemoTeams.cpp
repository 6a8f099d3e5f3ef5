/*
 * Keeps project teams in memory and answers the group requests on behalf of one fixed user. A
 * handler typically checks its input, takes the mutex, finds the team and tests that the user is a
 * member; changing, disbanding or handing over a team also requires being its creator. A team the
 * user is not in gets the same answer as one that does not exist. Member ids are checked against
 * the directory when they come in and looked up there again when a team is written out.
 */
#include "tests/server/devserver/DemoTeams.h"

#include <json/reader.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <memory>
#include <optional>

#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoDirectory.h"

namespace devserver {
namespace {

// No value means malformed text; a JSON null is a value, so callers still check the type they
// need.
std::optional<Json::Value> parseJson(std::string_view text) {
  Json::Value value;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &value, &errors)) return std::nullopt;
  return value;
}

// Reports no failure: text without a leading number gives 0 and "12ab" gives 12. Callers that need
// an exact match must compare the text as well.
int asInt(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// The status editor's digit of a work-state text; "1" (at work) for any other.
std::string workStateDigit(const std::string& text) {
  for (const char* code : {"1", "2", "3", "4", "5", "6"}) {
    if (content::workStateText(code) == text) return code;
  }
  return "1";
}

// Stands for the directory's first person away on a business trip.
constexpr const char* kTravellerMark = "traveller";

// The teams of the start: who created each, when, and who else is in it.
struct SeedTeam {
  const char* name;
  const char* creator;
  int64_t daysAgo;
  // Without the creator, whom the constructor puts first; may hold kTravellerMark in place of an
  // id.
  std::vector<const char*> others;
};

const std::vector<SeedTeam>& teamSeeds() {
  static const std::vector<SeedTeam> teams = {
      {"移动办公项目组", content::kUserId, 30, {"10000", "10002", kTravellerMark}},
      {"年会筹备组", "10004", 60, {content::kUserId, "10003"}},
      {"客户回访小组", "10004", 12, {content::kUserId, "10002"}},
  };
  return teams;
}

// The id of the first person whose state is 出差 (work state "2"); "" when
// the directory has none.
std::string travellerId(const DemoDirectory& directory) {
  const std::string away = content::workStateText("2").value_or("");
  for (const DirectoryPerson& person : directory.persons()) {
    if (person.workState == away) return person.id;
  }
  return {};
}

}  // namespace

// sendImage() is not in the table because it takes the recipients and the file size, not a
// Request.
const std::vector<DemoTeams::Route>& DemoTeams::routes() {
  static const std::vector<Route> table = {
      {"group/group_person_read.json", &DemoTeams::list},
      {"group/group_add.json", &DemoTeams::add},
      {"group/group_update.json", &DemoTeams::update},
      {"group/group_del.json", &DemoTeams::disband},
      {"group/group_quit.json", &DemoTeams::quit},
      {"group/group_create_user_quit.json", &DemoTeams::creatorQuit},
      {"group/group_sendnote.json", &DemoTeams::sendNote},
      {"group/group_sendchat.json", &DemoTeams::sendChat},
  };
  return table;
}

DemoTeams::DemoTeams(const DemoDirectory& directory, std::string userId, int64_t now)
    : directory_(directory), userId_(std::move(userId)) {
  for (const SeedTeam& seed : teamSeeds()) {
    DemoTeam team;
    team.id = nextTeamId_++;
    team.name = seed.name;
    team.createUser = seed.creator;
    // Times are in seconds: 30 days ago is now - 2592000.
    team.createTime = now - seed.daysAgo * 86400;
    team.members.push_back(seed.creator);
    for (const char* mark : seed.others) {
      const std::string id = std::string(mark) == kTravellerMark ? travellerId(directory_) : mark;
      // Ids the directory does not know are left out, so a seeded team can start smaller than its
      // list.
      if (directory_.person(id)) team.members.push_back(id);
    }
    teams_.push_back(std::move(team));
  }
}

std::vector<DemoTeam> DemoTeams::teams() const {
  std::lock_guard lock(mutex_);
  return teams_;
}

// Takes no lock, so handlers call it both before and while holding the mutex. It returns the inner
// object, to which they add "result".
Json::Value DemoTeams::answer(int resultCode, const std::string& desc) const {
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = resultCode;
  zumet["desc"] = desc;
  zumet["timestamp"] = static_cast<Json::Int64>(std::time(nullptr));
  zumet["uid"] = asInt(userId_);
  return zumet;
}

Json::Value DemoTeams::teamJson(const DemoTeam& team) const {
  Json::Value value(Json::objectValue);
  value["group_id"] = team.id;
  value["group_member_count"] = static_cast<int>(team.members.size());
  value["create_time"] = static_cast<Json::Int64>(team.createTime);
  // Relative to the demo user, not a fixed property of the team.
  value["owner"] = team.createUser == userId_ ? 1 : 0;
  value["group_name"] = team.name;
  value["create_user"] = team.createUser;
  Json::Value members(Json::arrayValue);
  for (const std::string& id : team.members) {
    const DirectoryPerson* person = directory_.person(id);
    // A member missing from the directory is left out of the list, while the count above includes
    // every stored id.
    if (!person) continue;
    const DirectoryDepartment* department = directory_.department(person->departmentId);
    Json::Value member(Json::objectValue);
    member["id"] = person->id;
    member["id_code"] = "E" + person->id;
    member["name"] = person->name;
    member["main_phone"] = person->mobile;
    member["email"] = person->mail;
    member["department"] = department ? department->name : "";
    member["station"] = person->station;
    member["wrok_state"] = workStateDigit(person->workState);
    members.append(member);
  }
  value["group_member"] = members;
  return value;
}

// Must be called with the mutex held; the pointer is good only until teams_ changes or the lock is
// released.
DemoTeam* DemoTeams::findLocked(std::string_view id) {
  const int wanted = asInt(id);
  for (DemoTeam& team : teams_) {
    // Turning the number back into text makes the match exact: "3" finds team 3, but "03" and "3x"
    // find nothing.
    if (team.id == wanted && std::to_string(wanted) == id) return &team;
  }
  return nullptr;
}

bool DemoTeams::isMember(const DemoTeam& team) const {
  return std::find(team.members.begin(), team.members.end(), userId_) != team.members.end();
}

// All or nothing: one element that is not a known person's id refuses the whole list. "[]" is a
// valid, empty list.
std::optional<std::vector<std::string>> DemoTeams::memberList(std::string_view text) const {
  const auto list = parseJson(text);
  // The size is checked before repeats are removed, so they count towards the limit.
  if (!list || !list->isArray() || list->size() > kMaxMembers) return std::nullopt;
  std::vector<std::string> ids;
  for (const Json::Value& element : *list) {
    if (!element.isString() || !directory_.person(element.asString())) return std::nullopt;
    // Repeats are dropped and the first occurrence keeps its place.
    if (std::find(ids.begin(), ids.end(), element.asString()) == ids.end()) ids.push_back(element.asString());
  }
  return ids;
}

Json::Value DemoTeams::list(const Request& request) {
  const std::string id = request.fieldValue("group_id");
  std::lock_guard lock(mutex_);
  Json::Value zumet = answer(0, "success");
  zumet["result"] = Json::Value(Json::arrayValue);
  for (const DemoTeam& team : teams_) {
    // No id lists all the user's teams. An unknown id gives an empty array with result code 0, not
    // an error.
    if (isMember(team) && (id.empty() || std::to_string(team.id) == id)) zumet["result"].append(teamJson(team));
  }
  return zumet;
}

Json::Value DemoTeams::add(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  if (name.empty()) return answer(1, "项目组名称不能为空");
  const auto members = memberList(request.fieldValue("group_member"));
  if (!members) return answer(1, "成员格式错误");
  std::lock_guard lock(mutex_);
  if (teams_.size() >= kMaxTeams) return answer(1, "项目组数量已达上限");
  DemoTeam team;
  // Taken after the checks, so a refused request uses up no id.
  team.id = nextTeamId_++;
  team.name = name;
  team.createUser = userId_;
  team.createTime = std::time(nullptr);
  team.members.push_back(userId_);
  for (const std::string& id : *members) {
    // The creator is already first; skipping the id here prevents a second entry when the client
    // lists it too.
    if (id != userId_) team.members.push_back(id);
  }
  // Stores a copy, as the answer below is still built from the local one.
  teams_.push_back(team);
  Json::Value zumet = answer(0, "创建成功");
  zumet["result"] = teamJson(team);
  return zumet;
}

Json::Value DemoTeams::update(const Request& request) {
  const std::string name = request.fieldValue("group_name");
  const auto members = memberList(request.fieldValue("group_member"));
  // The member list is required even for a mere change of name; without it the request is refused.
  if (!members) return answer(1, "成员格式错误");
  std::lock_guard lock(mutex_);
  DemoTeam* team = findLocked(request.fieldValue("group_id"));
  if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  if (team->createUser != userId_) return answer(1, "只有创建者可以修改项目组");
  // An empty name means the old one stays.
  if (!name.empty()) team->name = name;
  // The list is the complete staff; the creator always stays.
  team->members = {userId_};
  for (const std::string& id : *members) {
    if (id != userId_) team->members.push_back(id);
  }
  Json::Value zumet = answer(0, "修改成功");
  zumet["result"] = teamJson(*team);
  return zumet;
}

Json::Value DemoTeams::disband(const Request& request) {
  std::lock_guard lock(mutex_);
  DemoTeam* team = findLocked(request.fieldValue("group_id"));
  if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  if (team->createUser != userId_) return answer(1, "只有创建者可以解散项目组");
  // Copied out first because `team` points into teams_, whose elements move while erase_if runs.
  const int id = team->id;
  std::erase_if(teams_, [id](const DemoTeam& t) { return t.id == id; });
  return answer(0, "解散成功");
}

Json::Value DemoTeams::quit(const Request& request) {
  std::lock_guard lock(mutex_);
  DemoTeam* team = findLocked(request.fieldValue("group_id"));
  if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  if (team->createUser == userId_) {
    // The creator leaves this way only as the last member.
    if (team->members.size() > 1) return answer(1, "请先指定新的管理者");
    // With its last member gone the team is removed; the id is copied for the same reason as in
    // disband().
    const int id = team->id;
    std::erase_if(teams_, [id](const DemoTeam& t) { return t.id == id; });
    return answer(0, "已退出项目组");
  }
  // Anyone else just leaves, and the team stays for the others.
  std::erase(team->members, userId_);
  return answer(0, "已退出项目组");
}

Json::Value DemoTeams::creatorQuit(const Request& request) {
  const std::string successor = request.fieldValue("create_user");
  std::lock_guard lock(mutex_);
  DemoTeam* team = findLocked(request.fieldValue("group_id"));
  if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  if (team->createUser != userId_) return answer(1, "只有创建者可以移交项目组");
  // The successor must be another current member, so the team still has its creator among its
  // members afterwards.
  if (successor == userId_ ||
      std::find(team->members.begin(), team->members.end(), successor) == team->members.end()) {
    return answer(1, "新的管理者不在项目组中");
  }
  // From here the team belongs to someone else, and once the user is erased below, list() no
  // longer shows it.
  team->createUser = successor;
  std::erase(team->members, userId_);
  return answer(0, "已退出项目组");
}

// The count of notes already sent is not reset, so a quota at or below it refuses the next note.
void DemoTeams::setNoteQuota(int quota) {
  std::lock_guard lock(mutex_);
  noteQuota_ = quota;
}

Json::Value DemoTeams::sendNote(const Request& request) {
  if (request.fieldValue("note_content").empty()) return answer(1, "短信内容不能为空");
  std::lock_guard lock(mutex_);
  DemoTeam* team = findLocked(request.fieldValue("group_id"));
  if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  // Code 5 sets a used-up allowance apart from the other refusals. With a quota of 20 the
  // twentieth note passes, at 19 sent, and the next is refused.
  if (notesSent_ >= noteQuota_) return answer(5, "短信条数已用完");
  // One request counts as one note whatever the team's size, and all teams draw on the same
  // allowance.
  ++notesSent_;
  return answer(0, "短信已发送");
}

Json::Value DemoTeams::sendChat(const Request& request) {
  if (request.fieldValue("note_content").empty()) return answer(1, "消息内容不能为空");
  std::lock_guard lock(mutex_);
  DemoTeam* team = findLocked(request.fieldValue("group_id"));
  if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  Json::Value zumet = answer(0, "消息已发送");
  // Counted up before use, and shared with sendImage(), so chat and picture ids do not repeat each
  // other.
  zumet["result"]["event_id"] = ++lastEventId_;
  return zumet;
}

Json::Value DemoTeams::sendImage(std::string_view contacts, size_t fileBytes) {
  if (fileBytes == 0) return answer(1, "缺少图片文件");
  if (fileBytes > kMaxImageBytes) return answer(1, "图片不能超过10MB");
  const auto recipients = parseJson(contacts);
  // The lookups by name below need an object, so an array or plain value is refused first.
  if (!recipients || !recipients->isObject()) return answer(1, "收件人格式错误");
  std::lock_guard lock(mutex_);
  // Only group pictures have their recipient checked; other send types go straight to the success
  // answer.
  if ((*recipients)["send_type"] == "group") {
    const Json::Value& ids = (*recipients)["ids"];
    // The group id may come as the number 3 or the text "3". Anything else becomes "", which
    // findLocked() never matches.
    const std::string id = ids.isIntegral() ? std::to_string(ids.asLargestInt()) : ids.isString() ? ids.asString() : "";
    const DemoTeam* team = findLocked(id);
    if (!team || !isMember(*team)) return answer(1, "项目组不存在");
  }
  Json::Value zumet = answer(0, "图片已发送");
  zumet["result"]["event_id"] = ++lastEventId_;
  return zumet;
}

}  // namespace devserver
