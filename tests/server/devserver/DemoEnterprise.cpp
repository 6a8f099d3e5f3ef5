#include "tests/server/devserver/DemoEnterprise.h"

#include "platform/text/HtmlText.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <ctime>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <vector>

#include "tests/server/Codec.h"
#include "tests/server/devserver/DemoAssistants.h"
#include "tests/server/devserver/DemoPayments.h"
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/CallerDataRoutes.h"
#include "tests/server/CallerDirectory.h"
#include "tests/server/MicroblogService.h"
#include "tests/server/Secrets.h"
#include "tests/server/devserver/DemoDirectory.h"
#include "tests/server/devserver/DemoEvents.h"
#include "tests/server/devserver/DemoInvite.h"
#include "tests/server/devserver/DemoReminders.h"
#include "tests/server/devserver/CacheHeaders.h"
#include "tests/server/devserver/PictureFolder.h"

namespace devserver {

using testserver::Request;
using testserver::Response;

namespace {

// Every mobile and office number of the directory's people.
std::set<std::string> phoneNumbersOf(const DemoDirectory& directory) {
  std::set<std::string> numbers;
  for (const DirectoryPerson& person : directory.persons()) {
    if (!person.mobile.empty()) numbers.insert(person.mobile);
    if (!person.office.empty()) numbers.insert(person.office);
    if (!person.otherMobile.empty()) numbers.insert(person.otherMobile);
  }
  return numbers;
}

}  // namespace

struct DemoState {
  explicit DemoState(int persons) : directory(persons) {}

  DemoSettings settings;
  std::string baseUrl;  // "http://127.0.0.1:<port>/"
  std::string pushAddress;
  std::string publicKey;
  // The two keys of the caller data; fresh for every run of the server.
  std::string infoKey;
  std::string phoneHashKey;
  // The caller-data package of the directory under those keys (gzip), made
  // at start, and the start time that is its data version.
  std::string callerPackage;
  int64_t startTime = 0;

  mutable std::mutex mutex;
  std::string password;
  std::string token;
  std::string device;  // the device id of the latest sign-in
  std::string user;    // the user id of the latest sign-in
  content::WorkStatus workStatus;
  std::map<std::string, std::string> pushTokens;  // device id -> push token
  std::vector<content::PublicContact> contacts;
  int64_t contactsStamp = 1710000000;
  int feedbackCount = 0;
  int64_t lastMessageId = 20000;  // the server's id of the latest stored message
  std::set<std::string> refusedOnce;  // client message ids refused for "拒收"; guarded by mutex
  DemoEnterprise::Observer observer;
  DemoEvents events{std::time(nullptr)};
  const DemoDirectory directory;  // built once, read without the lock
  DemoTeams teams{directory, content::kUserId, std::time(nullptr)};  // locks itself
  std::vector<NumberReport> reports;
  std::vector<std::string> invitations;  // numbers an invitation SMS went to
  std::unique_ptr<DemoAssistants> assistants;  // made once the picture address is known
  std::unique_ptr<DemoPayments> payments;  // made once the API address is known
  std::unique_ptr<testserver::MicroblogService> microblog;  // on the same server
  DemoReminders reminders{std::time(nullptr)};
  bool reminderPushed = false;  // guarded by mutex
  bool welcomePushed = false;  // guarded by mutex
  DemoEnterprise::PushSender pushSender;  // guarded by mutex
  bool teamPushesQueued = false;  // guarded by mutex
  bool teamChatPushed = false;  // guarded by mutex
  int teamReplies = 0;  // guarded by mutex
  std::vector<std::string> teamPushes;  // guarded by mutex
  std::map<std::string, std::vector<std::string>> announcementReplies;  // by announcement id; guarded by mutex
  DemoInvite invite{phoneNumbersOf(directory)};  // contact groups, backups; locks itself

  std::string apiAddress() const { return baseUrl + std::string(DemoEnterprise::kApiPrefix); }
  std::string picturesAddress() const { return baseUrl + std::string(PictureFolder::kPrefix.substr(1)); }
};

namespace {

using State = DemoState;

constexpr size_t kMaxCommittedContacts = 100;
constexpr size_t kMaxNumberReports = 1000;
constexpr size_t kMaxPushDevices = 1000;
constexpr int kPhonePageSize = 20;
constexpr const char* kCategoriesStamp = "1710000000";

using testserver::sameSecret;

std::string newToken() { return testserver::randomHex(16); }

int64_t leadingInteger(std::string_view text) {
  int64_t value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

// Characters, not bytes, for a UTF-8 text.
size_t characterCount(std::string_view text) {
  return static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xc0) != 0x80;
  }));
}

std::string writeJson(const Json::Value& value) {
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  return Json::writeString(builder, value);
}

Json::Value payload(int resultCode, const std::string& desc) {
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = resultCode;
  zumet["desc"] = desc;
  return zumet;
}

// A served answer; its "msg" repeats the payload's description, which the
// client shows when a request fails.
Response reply(const Json::Value& zumet) {
  Json::Value root(Json::objectValue);
  root["code"] = 0;
  const Json::Value& desc = zumet["desc"];
  root["msg"] = desc.isString() ? desc.asString() : "success";
  root["zumet"] = zumet;
  return Response::json(writeJson(root));
}

// A request the server does not serve at all: "code" other than 0.
Response refusal(int code, const std::string& msg) {
  Json::Value root(Json::objectValue);
  root["code"] = code;
  root["msg"] = msg;
  return Response::json(writeJson(root));
}

Response html(const std::string& title, const std::string& text, int status = 200) {
  Response response;
  response.status = status;
  response.headers.emplace_back("Content-Type", "text/html; charset=utf-8");
  response.body = testserver::htmlPage(title, text);
  return response;
}

Response expired() { return reply(payload(2, "登录已过期，请重新登录")); }

bool signedInWith(const State& state, std::string_view token) {
  std::lock_guard lock(state.mutex);
  return sameSecret(token, state.token);
}

bool signedIn(const State& state, const Request& request) {
  return signedInWith(state, request.fieldValue("token"));
}

// Requests that carry no token, only the device id, are served to the device
// of the latest sign-in.
bool fromSignedInDevice(const State& state, const Request& request) {
  const std::string device = request.fieldValue("imei");
  std::lock_guard lock(state.mutex);
  return !device.empty() && device == state.device;
}

// Answers with the user id beside the result code, as the account and
// notify answers carry it.
Json::Value userPayload(int resultCode, const std::string& desc) {
  Json::Value zumet = payload(resultCode, desc);
  zumet["userid"] = content::kUserId;
  return zumet;
}

Json::Value withResult(Json::Value zumet, const char* name, Json::Value value) {
  zumet["result"][name] = std::move(value);
  return zumet;
}

// ---- sign-in ----

Response route(State& state, const Request& request) {
  const std::string domain = request.fieldValue("domain");
  if (!testserver::equalsIgnoringAsciiCase(domain, state.settings.enterprise)) {
    return reply(payload(1, "企业不存在"));
  }
  Json::Value result(Json::objectValue);
  // The client appends "/interface2/" to the address itself.
  result["address"] = state.baseUrl.substr(0, state.baseUrl.size() - 1);
  result["alive_address"] = state.pushAddress;
  result["public_key"] = state.apiAddress() + "app/public_key.json";
  result["org_name"] = state.settings.enterprise;
  Json::Value zumet = payload(0, "success");
  zumet["result"] = result;
  return reply(zumet);
}

Response publicKey(State& state, const Request&) {
  Json::Value zumet(Json::objectValue);
  zumet["type"] = "RSA";
  zumet["format"] = "X.509";
  zumet["key_str"] = state.publicKey;
  return reply(zumet);
}

Response credentials(State& state, const Request& request) {
  // The password travels only inside the envelope.
  if (!request.envelope) return refusal(1, "登录请求未加密");
  const std::string domain = request.fieldValue("domain");
  if (!testserver::equalsIgnoringAsciiCase(domain, state.settings.enterprise)) {
    return reply(payload(1, "企业不存在")).inEnvelope();
  }
  std::lock_guard lock(state.mutex);
  if (request.fieldValue("user_name") != state.settings.userName ||
      !sameSecret(request.fieldValue("user_password"), state.password)) {
    return reply(payload(1, "用户名或密码错误")).inEnvelope();
  }
  state.token = newToken();
  state.device = request.fieldValue("imei");
  state.user = content::kUserId;
  // Each sign-in is greeted by the chief assistant's series once more.
  state.welcomePushed = false;
  Json::Value zumet = payload(0, "登录成功");
  zumet["uid"] = content::kUserId;
  Json::Value result(Json::objectValue);
  result["service"] = "standard";
  result["token"] = state.token;
  result["uid"] = content::kUserId;
  result["remain_time"] = state.settings.tokenLifetime;
  zumet["result"] = result;
  return reply(zumet).inEnvelope();
}

Response verifyToken(State&, const Request&) { return reply(payload(0, "登录有效")); }

Response uploadPushToken(State& state, const Request& request) {
  const std::string device = request.fieldValue("imei");
  Json::Value zumet(Json::objectValue);
  if (device.empty()) {
    zumet["result_code"] = 1;
    zumet["result_des"] = "缺少设备标识";
    return reply(zumet);
  }
  {
    std::lock_guard lock(state.mutex);
    if (state.pushTokens.size() >= kMaxPushDevices && !state.pushTokens.count(device)) {
      state.pushTokens.erase(state.pushTokens.begin());
    }
    state.pushTokens[device] = request.fieldValue("pt");
  }
  zumet["result_code"] = 0;
  zumet["result_des"] = "推送令牌已登记";
  return reply(zumet);
}

// ---- account ----

Response policy(State& state, const Request&) {
  const std::string pictures = state.picturesAddress();
  return reply(withResult(userPayload(0, "success"), "policy", content::policy(pictures)));
}

Response personDetail(State& state, const Request& request) {
  const bool version2 = request.fieldValue("version") == "2";
  std::lock_guard lock(state.mutex);
  return reply(withResult(userPayload(0, "success"), "person",
                          content::person(state.workStatus, version2)));
}

Response changePassword(State& state, const Request& request) {
  const std::string newPassword = request.fieldValue("newpsw");
  std::lock_guard lock(state.mutex);
  if (!sameSecret(request.fieldValue("oldpsw"), state.password)) {
    return reply(payload(1, "原密码错误"));
  }
  const size_t length = characterCount(newPassword);
  if (length < 6 || length > 16) return reply(payload(1, "新密码需为6-16位"));
  state.password = newPassword;
  state.token = newToken();
  Json::Value zumet = payload(0, "密码修改成功");
  zumet["uid"] = content::kUserId;
  zumet["token"] = state.token;
  zumet["remain_time"] = state.settings.tokenLifetime;
  return reply(zumet);
}

Response changeWorkStatus(State& state, const Request& request) {
  const auto text = content::workStateText(request.fieldValue("status"));
  if (!text) return reply(payload(1, "未知的工作状态"));
  const int64_t start = leadingInteger(request.fieldValue("stime"));
  const int64_t end = leadingInteger(request.fieldValue("etime"));
  if (end != 0 && end < start) return reply(payload(1, "结束时间早于开始时间"));
  std::lock_guard lock(state.mutex);
  state.workStatus = {*text, start, end, request.fieldValue("desc")};
  return reply(payload(0, "工作状态已更新"));
}

Response passwordReminder(State&, const Request& request) {
  // The reminder's result code is a text.
  const bool known = testserver::equalsIgnoringAsciiCase(request.fieldValue("email"), content::kUserEmail);
  const std::string desc = known ? "密码已发送到企业邮箱" : "该邮箱未登记";
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = known ? "0" : "1";
  zumet["desc"] = desc;
  zumet["result"]["desc"] = desc;
  return reply(zumet);
}

// ---- more ----

Response version(State& state, const Request&) {
  Json::Value result(Json::objectValue);
  result["version_code"] = "1";
  result["version_name"] = state.settings.versionName;
  result["dowload_url"] = state.baseUrl + "help/index.html";
  result["vfile_sizeersion_name"] = 0;
  result["desc"] = "演示服务器上的最新版本";
  Json::Value zumet = payload(0, "success");
  zumet["result"] = result;
  return reply(zumet);
}

Response feedback(State& state, const Request& request) {
  if (request.fieldValue("bug_content").empty()) return reply(payload(1, "反馈内容不能为空"));
  std::lock_guard lock(state.mutex);
  ++state.feedbackCount;
  return reply(payload(0, "感谢您的反馈"));
}

Response help(State& state, const Request&) {
  Json::Value zumet = payload(0, "success");
  zumet["result"]["href"] = state.baseUrl + "help/index.html";
  return reply(zumet);
}

Response resourceCategories(State&, const Request&) {
  Json::Value zumet = withResult(payload(0, "success"), "groups", content::resourceCategories());
  zumet["timestamp"] = kCategoriesStamp;
  return reply(zumet);
}

// The chosen categories per group: a line matches when, for every group
// named, its category in that group is one of those chosen.
using Conditions = std::map<std::string, std::set<std::string>>;

std::optional<Conditions> parseConditions(const std::string& text) {
  Conditions conditions;
  if (text.empty()) return conditions;
  Json::Value root;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(text.data(), text.data() + text.size(), &root, &errors) || !root.isArray()) {
    return std::nullopt;
  }
  for (const Json::Value& condition : root) {
    if (!condition.isObject()) continue;  // an empty condition chooses nothing
    const Json::Value& group = condition["groupid"];
    const Json::Value& chosen = condition["selectid"];
    if (group.isString() && chosen.isString()) {
      conditions[group.asString()].insert(chosen.asString());
    }
  }
  return conditions;
}

bool matches(const content::PublicLine& line, const Conditions& conditions) {
  return std::all_of(conditions.begin(), conditions.end(), [&](const auto& condition) {
    const auto category = line.categories.find(condition.first);
    return category != line.categories.end() && condition.second.count(category->second) > 0;
  });
}

Response publicPhoneNumbers(State&, const Request& request) {
  const auto conditions = parseConditions(request.fieldValue("conditions"));
  if (!conditions) return reply(payload(1, "查询条件格式错误"));
  std::vector<const content::PublicLine*> found;
  for (const auto& line : content::publicLines()) {
    if (matches(line, *conditions)) found.push_back(&line);
  }
  const int total = static_cast<int>(found.size());
  const int pages = std::max(1, (total + kPhonePageSize - 1) / kPhonePageSize);
  const int page = static_cast<int>(std::clamp<int64_t>(leadingInteger(request.fieldValue("page")), 1, pages));
  Json::Value contacts(Json::arrayValue);
  for (int i = (page - 1) * kPhonePageSize; i < std::min(total, page * kPhonePageSize); ++i) {
    contacts.append(content::toJson(*found[static_cast<size_t>(i)]));
  }
  Json::Value zumet = withResult(payload(0, "success"), "contacts", Json::Value(Json::objectValue));
  zumet["result"]["contacts"]["contact"] = contacts;
  Json::Value& pager = zumet["result"]["pager"];
  pager["total_pages"] = pages;
  pager["total_count"] = total;
  pager["cur_page"] = page;
  return reply(zumet);
}

Response downloadInformation(State& state, const Request& request) {
  // This service alone writes its result code with a trailing blank, also
  // when the token has expired.
  Json::Value zumet(Json::objectValue);
  if (!signedIn(state, request)) {
    zumet["result_code "] = 2;
    zumet["desc"] = "登录已过期，请重新登录";
    return reply(zumet);
  }
  zumet["result_code "] = 0;
  zumet["timeaspn"] = Json::Int64(std::time(nullptr));
  zumet["uid"] = content::kUserId;
  zumet["desc"] = "success";
  Json::Value& result = zumet["result"];
  result["downloadversion"] = content::kDownloadVersion;
  result["downloadimg"] = state.baseUrl + "pictures/" + content::kDownloadPicture;
  result["downloadurl"] = state.baseUrl + "download/index.html";
  // The screen decodes these two from Base64.
  result["downloadphone"] = testserver::base64Encode(content::kServicePhone);
  result["downloademail"] = testserver::base64Encode(content::kServiceEmail);
  return reply(zumet);
}

// ---- notify ----

Response announcements(State& state, const Request& request) {
  const int64_t since = leadingInteger(request.fieldValue("timestamp"));
  Json::Value list(Json::arrayValue);
  int64_t newest = since;
  for (const auto& announcement : content::announcements()) {
    newest = std::max(newest, announcement.timestamp);
    if (announcement.timestamp <= since) continue;
    list.append(content::toJson(
        announcement,
        announcement.hasPage ? state.baseUrl + "notice/detail.html?id=" + announcement.id : ""));
  }
  Json::Value zumet = withResult(userPayload(0, "success"), "broadcast", list);
  zumet["timestamp"] = Json::Int64(newest);
  return reply(zumet);
}

Response publicContacts(State& state, const Request&) {
  Json::Value list(Json::arrayValue);
  std::lock_guard lock(state.mutex);
  for (const auto& contact : state.contacts) list.append(content::toJson(contact));
  Json::Value zumet = withResult(userPayload(0, "success"), "contacts", Json::Value(Json::objectValue));
  zumet["result"]["contacts"]["contact"] = list;
  zumet["timeaspn"] = std::to_string(state.contactsStamp);
  return reply(zumet);
}

Response commitPublicResource(State& state, const Request& request) {
  content::PublicContact contact{request.fieldValue("title"), request.fieldValue("desc"), {}, request.fieldValue("mail")};
  if (contact.title.empty()) return reply(userPayload(1, "标题不能为空"));
  for (const char* name : {"number0", "number1", "number2", "number3", "number4"}) {
    contact.numbers.push_back(request.fieldValue(name));
  }
  std::lock_guard lock(state.mutex);
  if (state.contacts.size() >= kMaxCommittedContacts) return reply(userPayload(1, "公共资源数量已达上限"));
  state.contacts.push_back(std::move(contact));
  state.contactsStamp = std::max<int64_t>(state.contactsStamp + 1, std::time(nullptr));
  return reply(userPayload(0, "提交成功"));
}

// ---- directory ----
// The caller data is the directory itself, packed at start under the
// enterprise's two keys; its version is the server's start.

// An enveloped request's answer goes back in the envelope unless the
// settings say otherwise.
Response sealedFor(const State& state, const Request& request, Response response) {
  if (request.envelope && state.settings.sealDirectoryAnswers) response.inEnvelope();
  return response;
}

Response directoryKeys(State& state, const Request&) {
  Json::Value zumet = payload(0, "success");
  zumet["info_key"] = state.infoKey;
  zumet["phone_hash_key"] = state.phoneHashKey;
  return reply(zumet);
}

Response directoryResources(State&, const Request&) {
  const auto accessible = [](bool allowed) {
    Json::Value value(Json::objectValue);
    value["accessiable"] = allowed;
    return value;
  };
  Json::Value zumet = payload(0, "success");
  zumet["resources"]["download_org_contacts_db"] = accessible(true);
  zumet["resources"]["search_org_contacts"] = accessible(true);
  return reply(zumet);
}

Response directoryStatus(State& state, const Request&) {
  Json::Value zumet = payload(0, "success");
  zumet["result"]["last_update_time"] = std::to_string(state.startTime);
  zumet["result"]["latest_data_version"] = "1";
  return reply(zumet);
}

Response directoryPackage(State& state, const Request&) {
  Json::Value zumet = payload(0, "success");
  zumet["file_size"] = std::to_string(state.callerPackage.size());
  zumet["file_url"] = state.baseUrl + std::string(DemoEnterprise::kCallerPackagePath.substr(1));
  return reply(zumet);
}

// The package itself: plain bytes, as a file server sends them.
Response callerPackage(State& state, const Request&) {
  return testserver::packageResponse(state.callerPackage);
}

// No update package exists either; the answer names the data version only.
Response directoryUpdatePackage(State&, const Request&) {
  Json::Value zumet = payload(0, "暂无更新包");
  zumet["result"]["file_size"] = "0";
  zumet["result"]["file_url"] = "";
  zumet["result"]["file_version"] = 1;
  zumet["result"]["up_time"] = "1710000000";
  return reply(zumet);
}

// One department, in the form the request came in: the plain request has
// its parameters in the query, the enveloped one in the envelope, and each
// gets its own key names.
Response directoryStructure(State& state, const Request& request) {
  const bool enveloped = request.envelope.has_value();
  const auto form = enveloped ? DemoDirectory::Form::Enveloped : DemoDirectory::Form::Plain;
  const std::string id = request.fieldValue("contacts_id");
  if (id.empty()) return sealedFor(state, request, reply(payload(1, "缺少部门编号")));
  Json::Value zumet = payload(0, "success");
  zumet["result"] = state.directory.structure(id, form);
  return sealedFor(state, request, reply(zumet));
}

// The signed-in user's department with his reporting lines; the token names
// the user, and the demo enterprise has one.
Response myDepartment(State& state, const Request& request) {
  Json::Value zumet = payload(0, "success");
  zumet["result"] = state.directory.myDepartment(content::kUserId);
  return sealedFor(state, request, reply(zumet));
}

// A colleague by user name or number: "version" 2 asks for the domain shape
// (under "result"), anything else for the older one.
Response directoryPerson(State& state, const Request& request) {
  const DirectoryPerson* person = state.directory.findPerson(request.fieldValue("search_info"));
  if (!person) return sealedFor(state, request, reply(payload(1, "未找到该联系人")));
  Json::Value zumet = payload(0, "success");
  if (request.fieldValue("version") == "2") {
    zumet["result"]["person"] = state.directory.personDetail(*person, DemoDirectory::PersonShape::Domain);
  } else {
    zumet["person"] = state.directory.personDetail(*person, DemoDirectory::PersonShape::Older);
  }
  return sealedFor(state, request, reply(zumet));
}

// A page that is given must be a number; none asks for the first.
Response directorySearch(State& state, const Request& request) {
  const std::string text = request.fieldValue("page");
  int64_t page = 1;
  if (!text.empty()) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), page);
    if (error != std::errc() || end != text.data() + text.size()) return reply(payload(1, "页码无效"));
  }
  Json::Value zumet = payload(0, "success");
  zumet["result"] = state.directory.search(request.fieldValue("search_key"),
                                           static_cast<int>(std::clamp<int64_t>(page, 1, 1000000)));
  return reply(zumet);
}

// The report's body starts with "?", which is no part of the first name.
Response numberReport(State& state, const Request& request) {
  std::string_view body = request.body;
  if (body.substr(0, 1) == "?") body.remove_prefix(1);
  const testserver::Pairs form = testserver::parseForm(body);
  const auto value = [&](std::string_view name) { return testserver::findValue(form, name).value_or(""); };
  NumberReport report{value("accusation_number"), value("accusation_type"), value("accusation_desc")};
  if (report.number.empty()) return reply(payload(1, "举报号码不能为空"));
  std::lock_guard lock(state.mutex);
  if (state.reports.size() >= kMaxNumberReports) state.reports.erase(state.reports.begin());
  state.reports.push_back(std::move(report));
  return reply(payload(0, "举报已受理"));
}

// ---- call-screening extension ----

// The directory person one of whose numbers is exactly `number`.
const DirectoryPerson* personByNumber(const DemoDirectory& directory, const std::string& number) {
  if (number.empty()) return nullptr;
  for (const DirectoryPerson& person : directory.persons()) {
    if (person.mobile == number || person.office == number || person.otherMobile == number) return &person;
  }
  return nullptr;
}

bool hasApplication(const DirectoryPerson& person) {
  return std::find(std::begin(DemoEnterprise::kApplicationUsers), std::end(DemoEnterprise::kApplicationUsers),
                   person.id) != std::end(DemoEnterprise::kApplicationUsers);
}

Response checkPhoneNumber(State& state, const Request& request) {
  if (!testserver::equalsIgnoringAsciiCase(request.fieldValue("org_name"), state.settings.enterprise)) {
    return reply(payload(1, "企业不存在"));
  }
  const DirectoryPerson* person = personByNumber(state.directory, request.fieldValue("phoneNumber"));
  if (!person) return reply(payload(3, "不是企业号码"));
  Json::Value zumet = payload(0, "success");
  zumet["result"] = hasApplication(*person) ? "true" : "false";
  return reply(zumet);
}

Response sendSms(State& state, const Request& request) {
  const std::string number = request.fieldValue("phoneNumber");
  const DirectoryPerson* person = personByNumber(state.directory, number);
  if (!person) return reply(payload(3, "不是企业号码"));
  Json::Value zumet = payload(0, "success");
  zumet["result"] = hasApplication(*person) ? "false" : "true";
  if (!hasApplication(*person)) {
    std::lock_guard lock(state.mutex);
    if (state.invitations.size() >= kMaxNumberReports) state.invitations.erase(state.invitations.begin());
    state.invitations.push_back(number);
  }
  return reply(zumet);
}

// ---- assistant ----

Response readReceipt(State&, const Request& request) {
  if (request.fieldValue("msg_id").empty()) return reply(payload(1, "缺少消息编号"));
  return reply(payload(0, "success"));
}

constexpr size_t kMaxVoiceBytes = 2 * 1024 * 1024;

// A pushed frame: no error, then the type, the id and the content.
std::string pushFrame(int type, const std::string& id, const Json::Value& content) {
  Json::Value frame(Json::objectValue);
  frame["code"] = 0;
  frame["msg"] = "";
  frame["msg_type"] = type;
  frame["msg_id"] = id;
  frame["msg_content"] = content;
  return writeJson(frame);
}

std::string localNow() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The message the server stored under a new id, as the send and relay
// answers carry it; `device` empty means the device of the latest sign-in.
Json::Value storedMessage(State& state, const std::string& clientId, std::string device, const std::string& desc) {
  Json::Value message(Json::objectValue);
  {
    std::lock_guard lock(state.mutex);
    message["message_id"] = std::to_string(++state.lastMessageId);
    if (device.empty()) device = state.device;
  }
  const std::string now = localNow();
  message["client_mess_id"] = clientId;
  message["imei"] = device;
  message["recorde_time"] = now;
  message["deal_time"] = now;
  return withResult(payload(0, desc), "message", message);
}

// What a text and a voice message must both name: one of the policy's
// assistants and, when there are any, recipients as a JSON array.
std::optional<Response> refusedMessage(std::string_view assistant, const std::string& contacts) {
  if (!content::isPolicyAssistant(assistant)) return reply(payload(1, "助理不存在"));
  if (contacts.empty()) return std::nullopt;
  Json::Value list;
  std::string errors;
  const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
  if (!reader->parse(contacts.data(), contacts.data() + contacts.size(), &list, &errors) || !list.isArray()) {
    return reply(payload(1, "收件人格式错误"));
  }
  return std::nullopt;
}

// A type-10 frame: `assistant` says `text`.
std::string assistantMessageFrame(State& state, const std::string& assistant, const std::string& text) {
  Json::Value content(Json::objectValue);
  content["ua_id"] = assistant;
  content["message"] = text;
  content["client_mess_id"] = "";
  content["create_time"] = localNow();
  std::string id;
  {
    std::lock_guard lock(state.mutex);
    id = "A-" + std::to_string(++state.lastMessageId);
  }
  return pushFrame(10, id, content);
}

// A team chat push: content {"content", "type", "from"} of the team
// `teamId`, its id new in every run of the server.
// `asText`: the content goes as the JSON text of its object, a string, as
// some servers send it.
std::string teamChatFrame(State& state, const std::string& teamId, const std::string& text, int type,
                          const std::string& from, bool asText = false) {
  Json::Value chat(Json::objectValue);
  chat["content"] = text;
  chat["type"] = type;
  chat["from"] = from;
  Json::Value action(Json::objectValue);
  action["act_code"] = 1013;
  action["act_content"] = asText ? Json::Value(writeJson(chat)) : chat;
  action["act_extra"] = teamId;
  action["create_time"] = static_cast<Json::Int64>(std::time(nullptr));
  std::string id;
  {
    std::lock_guard lock(state.mutex);
    id = "T-" + std::to_string(state.startTime) + "-" + std::to_string(++state.lastMessageId);
  }
  return pushFrame(80, id, action);
}

// The team's members other than the demo user, by name.
std::vector<std::string> colleaguesIn(const State& state, const DemoTeam& team) {
  std::vector<std::string> names;
  for (const std::string& member : team.members) {
    const DirectoryPerson* person = state.directory.person(member);
    if (member != content::kUserId && person) names.push_back(person->name);
  }
  return names;
}

std::optional<DemoTeam> teamById(const State& state, const std::string& id) {
  for (const DemoTeam& team : state.teams.teams())
    if (std::to_string(team.id) == id) return team;
  return std::nullopt;
}

constexpr const char* kTeamReplies[] = {"好的，收到", "没问题，我来跟进", "明白了，谢谢", "稍后回复你"};

// After a text the chat team took: a colleague's answer a second later.
void replyInTeamChat(State& state, const Request& request) {
  const auto team = teamById(state, request.fieldValue("group_id"));
  if (!team || team->name != DemoEnterprise::kChatTeam) return;
  const std::vector<std::string> colleagues = colleaguesIn(state, *team);
  if (colleagues.empty()) return;
  DemoEnterprise::PushSender sender;
  int turn = 0;
  {
    std::lock_guard lock(state.mutex);
    sender = state.pushSender;
    turn = state.teamReplies++;
  }
  if (!sender) return;
  const std::string& from = colleagues[turn % colleagues.size()];
  const char* text = kTeamReplies[turn % std::size(kTeamReplies)];
  sender(teamChatFrame(state, std::to_string(team->id), text, 6, from), DemoEnterprise::kChatReplyPause);
}

// How long the assistant seems to think before it answers a message.
constexpr std::chrono::milliseconds kReplyPause{800};

// The assistant's reply to a message, pushed after its pause.
void replyLater(State& state, const std::string& assistant, const std::string& text) {
  DemoEnterprise::PushSender sender;
  {
    std::lock_guard lock(state.mutex);
    sender = state.pushSender;
  }
  if (sender) sender(assistantMessageFrame(state, assistant, text), kReplyPause);
}

// A text holding "拒收" is refused the first time its client message id
// comes, so that the resend of the same message goes through.
bool refusedTheFirstTime(State& state, const std::string& text, const std::string& clientId) {
  if (text.find("拒收") == std::string::npos) return false;
  std::lock_guard lock(state.mutex);
  return state.refusedOnce.insert(clientId).second;
}

Response textMessage(State& state, const Request& request) {
  const std::string text = request.fieldValue("tmessage");
  if (text.empty()) return reply(payload(1, "消息内容不能为空"));
  const std::string assistant = request.fieldValue("ua_id");
  if (auto refused = refusedMessage(assistant, request.fieldValue("contacts"))) return *refused;
  const std::string clientId = request.fieldValue("client_mess_id");
  if (refusedTheFirstTime(state, text, clientId)) return reply(payload(5, "对方拒收了这条消息"));
  Response answer = reply(storedMessage(state, clientId, request.fieldValue("imei"), "消息已发送"));
  replyLater(state, assistant, "收到：“" + text + "”，我这就去办，办好了告诉您。");
  return answer;
}

// The voice upload is a multipart form: its token travels in a part.
Response voiceMessage(State& state, const Request& request) {
  const auto boundary = testserver::multipartBoundary(request.header("Content-Type").value_or(""));
  const auto parts = boundary ? testserver::parseMultipart(request.body, *boundary) : std::nullopt;
  if (!parts) return refusal(1, "请求格式错误");
  const auto part = [&](std::string_view name) {
    const testserver::FormPart* found = testserver::findPart(*parts, name);
    return found ? found->body : std::string();
  };
  if (!signedInWith(state, part("token"))) return expired();
  const testserver::FormPart* voice = testserver::findPart(*parts, "file_audio");
  if (!voice) return reply(payload(1, "缺少语音文件"));
  if (voice->body.size() > kMaxVoiceBytes) return reply(payload(1, "语音文件不能超过2MB"));
  if (auto refused = refusedMessage(part("ua_id"), part("contacts"))) return *refused;
  Response answer = reply(storedMessage(state, part("client_mess_id"), part("imei"), "语音已发送"));
  replyLater(state, part("ua_id"), "收到您的语音");
  return answer;
}

// The team image upload is a multipart form too: its token travels in a part.
Response teamImage(State& state, const Request& request) {
  const auto boundary = testserver::multipartBoundary(request.header("Content-Type").value_or(""));
  const auto parts = boundary ? testserver::parseMultipart(request.body, *boundary) : std::nullopt;
  if (!parts) return refusal(1, "请求格式错误");
  const testserver::FormPart* token = testserver::findPart(*parts, "token");
  if (!signedInWith(state, token ? token->body : "")) return expired();
  if (state.settings.refuseUploads) {
    Json::Value zumet(Json::objectValue);
    zumet["result_code"] = 1;
    zumet["desc"] = "图片上传暂不可用";
    return reply(zumet);
  }
  const testserver::FormPart* contacts = testserver::findPart(*parts, "contacts");
  const testserver::FormPart* file = testserver::findPart(*parts, "file_audio");
  return reply(state.teams.sendImage(contacts ? contacts->body : "", file ? file->body.size() : 0));
}

Response phoneRelay(State& state, const Request&) {
  return reply(storedMessage(state, "", "", "已转接到手机"));
}

Response messageRead(State&, const Request&) {
  // This answer gives its result code as a text.
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = "0";
  zumet["desc"] = "success";
  return reply(withResult(zumet, "message", content::messageRecords()));
}

// ---- web pages ----

Response helpPage(State& state, const Request&) {
  return html("帮助", "使用演示企业“" + state.settings.enterprise + "”登录，用户名 " +
                          state.settings.userName + "。登录后首页列出企业开通的模块。");
}

// The download address of the About screen: where a phone gets the application.
Response downloadPage(State& state, const Request&) {
  return html("下载 Corvela 企业版", "最新版本 " + state.settings.versionName +
                                         "。在手机浏览器中打开本页，按提示安装；也可以扫描“关于我们”中的二维码。"
                                         "</p>\n<p>安装后使用企业名称、用户名和密码登录。客服电话 " +
                                         std::string(content::kServicePhone) + "。");
}

// The reply bar hands a reply to the page's getResult, which posts it with
// the announcement's id and the token of its own address to the reply
// route and waits for the answer: 1 when the server took the reply (result
// code 0), which the page then shows under the text, else 0. Replies stored
// earlier are part of the page.
constexpr const char* kAnnouncementScript = R"JS(<script>
function pageField(name) {
  var query = location.href.split('#')[0].split('?')[1] || '';
  var parts = query.split('&');
  for (var i = 0; i < parts.length; i++) {
    var pair = parts[i].split('=');
    if (pair.length === 2 && pair[0] === name) return decodeURIComponent(pair[1]);
  }
  return '';
}
function getResult(reply) {
  var text = decodeURIComponent(reply);
  if (!text) return 0;
  var request = new XMLHttpRequest();
  request.open('POST', '/notice/reply.json', false);
  request.setRequestHeader('Content-Type', 'application/x-www-form-urlencoded');
  request.send('id=' + encodeURIComponent(pageField('id')) + '&token=' + encodeURIComponent(pageField('token')) +
               '&reply=' + encodeURIComponent(text));
  if (request.status !== 200) return 0;
  var answer;
  try {
    answer = JSON.parse(request.responseText);
  } catch (e) {
    return 0;
  }
  if (!answer || !answer.zumet || answer.zumet.result_code !== 0) return 0;
  var line = document.createElement('p');
  line.textContent = '回复：' + answer.zumet.reply;
  document.getElementById('replies').appendChild(line);
  return 1;
}
</script>)JS";

constexpr size_t kMaxReplyBytes = 2000;
constexpr size_t kMaxRepliesKept = 50;

Response announcementPage(State& state, const Request& request) {
  if (!signedIn(state, request)) return html("登录已过期", "请重新登录后查看公告。", 403);
  const content::Announcement* announcement = content::findAnnouncement(request.fieldValue("id"));
  if (!announcement || !announcement->hasPage) return html("公告不存在", "没有找到这条公告。", 404);
  Response page = html(announcement->title, announcement->text);
  std::string replies = "<div id=\"replies\">";
  {
    std::lock_guard lock(state.mutex);
    for (const std::string& reply : state.announcementReplies[announcement->id])
      replies += "<p>回复：" + platform::text::escapedHtml(reply) + "</p>";
  }
  replies += "</div>";
  page.body.replace(page.body.find("</head>"), 7, std::string(kAnnouncementScript) + "</head>");
  page.body.replace(page.body.find("</p></body>"), 4,
                    "</p>\n" + replies + "\n<p><a href=\"" + state.baseUrl + "help/index.html\">使用帮助</a></p>");
  return page;
}

// A reply from an announcement's page (the route checks its token): stored
// for that announcement when it has a page.
Response announcementReply(State& state, const Request& request) {
  const content::Announcement* announcement = content::findAnnouncement(request.fieldValue("id"));
  const std::string text = request.fieldValue("reply");
  if (!announcement || !announcement->hasPage) return reply(payload(1, "公告不存在"));
  if (text.empty() || text.size() > kMaxReplyBytes) return reply(payload(1, "回复内容无效"));
  {
    std::lock_guard lock(state.mutex);
    auto& kept = state.announcementReplies[announcement->id];
    kept.push_back(text);
    if (kept.size() > kMaxRepliesKept) kept.erase(kept.begin());
  }
  Json::Value zumet = payload(0, "success");
  zumet["reply"] = text;
  return reply(zumet);
}

enum class Access {
  Open,
  SignedIn,  // the current token
  Device,    // the device of the latest sign-in
};

// The answer to a request its route does not serve; none when it may pass.
std::optional<Response> accessRefusal(const State& state, Access access, const Request& request) {
  switch (access) {
    case Access::Open:
      return std::nullopt;
    case Access::SignedIn:
      if (signedIn(state, request)) return std::nullopt;
      return expired();
    case Access::Device:
      if (fromSignedInDevice(state, request)) return std::nullopt;
      return refusal(1, "设备未登录");
  }
  return refusal(1, "设备未登录");
}

using Handler = std::function<Response(const Request&)>;

// Serves `path` with `handler` behind the access rule, and tells the
// enterprise's observer about every answer.
void addRoute(testserver::HttpServer& server, const std::shared_ptr<State>& state, const char* method,
              const std::string& path, Access access, Handler handler) {
  server.route(method, path, [state, access, handler = std::move(handler)](const Request& request) {
    std::optional<Response> refused = accessRefusal(*state, access, request);
    Response response = refused ? std::move(*refused) : handler(request);
    // A page changes with what the server holds: asked about on every load.
    if (request.method == "GET" && isPage(response)) response = pageAnswer(request, std::move(response));
    DemoEnterprise::Observer observer;
    {
      std::lock_guard lock(state->mutex);
      observer = state->observer;
    }
    if (observer) observer(request, response);
    return response;
  });
}

// The routes of one of the enterprise's stores behind `access`; `store`
// finds the store in the state.
template <class Store>
void addStoreRoutes(testserver::HttpServer& server, const std::shared_ptr<State>& state, Store& (*store)(State&),
                    Access access, const std::vector<typename Store::Route>& routes = Store::routes()) {
  for (const typename Store::Route& entry : routes) {
    addRoute(server, state, entry.method, "/" + std::string(DemoEnterprise::kApiPrefix) + entry.path, access,
             [state, store, handler = entry.handler](const Request& request) {
               return Response::json(writeJson((store(*state).*handler)(request)));
             });
  }
}

// The contact routes that keep or read the data of the user signed in on
// the requesting device.
void addInviteUserRoutes(testserver::HttpServer& server, const std::shared_ptr<State>& state) {
  for (const DemoInvite::UserRoute& entry : DemoInvite::userRoutes()) {
    addRoute(server, state, entry.method, "/" + std::string(DemoEnterprise::kApiPrefix) + entry.path, Access::Device,
             [state, handler = entry.handler](const Request& request) {
               std::string user;
               {
                 std::lock_guard lock(state->mutex);
                 user = state->user;
               }
               return Response::json(writeJson((state->invite.*handler)(user, request)));
             });
  }
}

// The project-team routes; each takes its parameters from the query or
// the form alike.
void addTeamRoutes(testserver::HttpServer& server, const std::shared_ptr<State>& state) {
  for (const DemoTeams::Route& entry : DemoTeams::routes()) {
    addRoute(server, state, "POST", "/" + std::string(DemoEnterprise::kApiPrefix) + entry.path,
             Access::SignedIn, [state, handler = entry.handler, chat = std::string(entry.path) == "group/group_sendchat.json"](const Request& request) {
               const Json::Value zumet = (state->teams.*handler)(request);
               if (chat && zumet.isObject() && zumet["result_code"].isInt() && zumet["result_code"].asInt() == 0)
                 replyInTeamChat(*state, request);
               return reply(zumet);
             });
  }
}

struct RouteEntry {
  const char* method;
  const char* path;  // after the API prefix, or from the root when it starts with "/"
  Access access;
  Response (*handler)(State&, const Request&);
};

constexpr RouteEntry kRoutes[] = {
    {"GET", "app/route.json", Access::Open, route},
    {"GET", "app/public_key.json", Access::Open, publicKey},
    {"POST", "account/verify_credentials.json", Access::Open, credentials},
    {"POST", "account/verify_token.json", Access::SignedIn, verifyToken},
    {"POST", "push/up_pt.json", Access::Open, uploadPushToken},
    {"GET", "account/policy.json", Access::SignedIn, policy},
    {"GET", "account/detail.json", Access::SignedIn, personDetail},
    {"POST", "account/update_userpsw.json", Access::SignedIn, changePassword},
    {"POST", "account/update_userstatus.json", Access::SignedIn, changeWorkStatus},
    {"POST", "account/getadmininfo.json", Access::Open, passwordReminder},
    {"GET", "app/version.json", Access::SignedIn, version},
    {"POST", "app/reportbug.json", Access::SignedIn, feedback},
    {"GET", "app/help.json", Access::SignedIn, help},
    // Checks the token itself: its refusal has a spelling of its own.
    {"POST", "app/downloadapp.json", Access::Open, downloadInformation},
    {"GET", "org/orgpublicrescategory.json", Access::SignedIn, resourceCategories},
    {"POST", "org/public_phone_number.json", Access::SignedIn, publicPhoneNumbers},
    {"GET", "org/broadcast.json", Access::SignedIn, announcements},
    {"GET", "org/orgpubliccontractlist.json", Access::SignedIn, publicContacts},
    {"POST", "org/public_res_commit.json", Access::SignedIn, commitPublicResource},
    {"GET", "contacts/get_key.json", Access::SignedIn, directoryKeys},
    {"GET", "contacts/get_accessiable_resources.json", Access::SignedIn, directoryResources},
    {"GET", "contacts/get_my_contacts_status.json", Access::SignedIn, directoryStatus},
    {"GET", "contacts/get_my_contacts.json", Access::SignedIn, directoryPackage},
    {"GET", DemoEnterprise::kCallerPackagePath.data(), Access::Open, callerPackage},
    {"GET", "contacts/get_my_contacts_uppackage.json", Access::SignedIn, directoryUpdatePackage},
    {"POST", "contacts/structure.json", Access::SignedIn, directoryStructure},
    {"POST", "contacts/get_my_department.json", Access::SignedIn, myDepartment},
    {"GET", "contacts/search_all.json", Access::SignedIn, directorySearch},
    {"GET", "contacts/person_detail.json", Access::SignedIn, directoryPerson},
    {"POST", "contacts/accusation.json", Access::SignedIn, numberReport},
    {"GET", "im/sure_read.json", Access::SignedIn, readReceipt},
    {"POST", "message/textsend.json", Access::SignedIn, textMessage},
    // Checks the token of its multipart form itself.
    {"POST", "message/audiosend.json", Access::Open, voiceMessage},
    {"POST", "message/telsend.json", Access::SignedIn, phoneRelay},
    // Checks the token of its multipart form itself.
    {"POST", "message/file.json", Access::Open, teamImage},
    {"GET", "message/read.json", Access::Open, messageRead},
    // The call-screening extension's: the number check carries no token.
    {"POST", "app/check_phone_number.json", Access::Open, checkPhoneNumber},
    {"POST", "app/sendSMS.json", Access::SignedIn, sendSms},
    // The pages check the token themselves: they answer HTML, not JSON.
    {"GET", "/help/index.html", Access::Open, helpPage},
    // The application's fallback help page, for a phone that was handed none.
    {"GET", "/browser/template/help/index.html", Access::Open, helpPage},
    {"GET", "/download/index.html", Access::Open, downloadPage},
    {"GET", "/notice/detail.html", Access::Open, announcementPage},
    {"POST", "/notice/reply.json", Access::SignedIn, announcementReply},
};

}  // namespace

DemoEnterprise::DemoEnterprise(testserver::HttpServer& server, std::string pushAddress,
                               DemoSettings settings)
    : state_(std::make_shared<DemoState>(settings.persons)) {
  state_->baseUrl = server.baseUrl();
  state_->pushAddress = std::move(pushAddress);
  state_->publicKey = server.publicKeyBase64();
  state_->password = settings.password;
  state_->settings = std::move(settings);
  state_->teams.setNoteQuota(state_->settings.noteQuota);
  state_->contacts = content::publicContacts();
  state_->infoKey = newToken();
  state_->phoneHashKey = newToken();
  state_->startTime = std::time(nullptr);
  // The demo user's state runs over this week, so the profile shows its period.
  state_->workStatus = {"正常上班", state_->startTime - 86400, state_->startTime + 6 * 86400, "我在正常上班"};
  state_->callerPackage = testserver::CallerDirectory::package(
      content::callerDatabase(state_->directory, {state_->phoneHashKey, state_->infoKey}),
      testserver::PackageForm::Gzip);
  state_->assistants =
      std::make_unique<DemoAssistants>(state_->picturesAddress());
  DemoPayments::Merchant merchant;
  merchant.notifyURL = state_->apiAddress() + "pay/notify.json";
  state_->payments = std::make_unique<DemoPayments>(
      [](std::string_view gift) -> std::optional<DemoPayments::Priced> {
        const auto sale = DemoAssistants::forSale(gift);
        if (!sale) return std::nullopt;
        return DemoPayments::Priced{sale->first, sale->second};
      },
      merchant);

  // The microblog service the sharing screen posts to, its requests logged
  // with the enterprise's.
  std::weak_ptr<DemoState> weak = state_;
  state_->microblog = std::make_unique<testserver::MicroblogService>(
      server, std::string(kMicroblogPrefix), [weak](const Request& request, const Response& response) {
        auto state = weak.lock();
        if (!state) return;
        DemoEnterprise::Observer observer;
        {
          std::lock_guard lock(state->mutex);
          observer = state->observer;
        }
        if (observer) observer(request, response);
      });
  server.setBadEnvelopeResponse(refusal(1, "请求无法解密"));
  for (const RouteEntry& entry : kRoutes) {
    addRoute(server, state_, entry.method, pathOf(entry.path), entry.access,
             [state = state_, entry](const Request& request) { return entry.handler(*state, request); });
  }
  // The events, the assistants' profiles, gifts and emoticons and the
  // contact groups carry only the device id; the reminders carry the token.
  addStoreRoutes<DemoEvents>(server, state_, [](State& s) -> DemoEvents& { return s.events; }, Access::Device);
  addStoreRoutes<DemoAssistants>(server, state_, [](State& s) -> DemoAssistants& { return *s.assistants; },
                                 Access::Device);
  addStoreRoutes<DemoReminders>(server, state_, [](State& s) -> DemoReminders& { return s.reminders; },
                                Access::SignedIn);
  // The order is signed for the signed-in user only.
  addStoreRoutes<DemoPayments>(server, state_, [](State& s) -> DemoPayments& { return *s.payments; },
                               Access::SignedIn);
  if (state_->settings.paymentSimulator)
    addStoreRoutes<DemoPayments>(server, state_, [](State& s) -> DemoPayments& { return *s.payments; },
                                 Access::Open, DemoPayments::simulatorRoutes());
  addTeamRoutes(server, state_);
  addStoreRoutes<DemoInvite>(server, state_, [](State& s) -> DemoInvite& { return s.invite; }, Access::Device);
  addInviteUserRoutes(server, state_);
  addStoreRoutes<DemoInvite>(server, state_, [](State& s) -> DemoInvite& { return s.invite; }, Access::SignedIn,
                             DemoInvite::signedInRoutes());
}

DemoEnterprise::~DemoEnterprise() = default;

std::string DemoEnterprise::pathOf(std::string_view route) {
  return route.substr(0, 1) == "/" ? std::string(route) : "/" + std::string(kApiPrefix) + std::string(route);
}

bool DemoEnterprise::serves(std::string_view method, std::string_view path) {
  const auto matches = [&](const auto& entry) { return method == entry.method && path == pathOf(entry.path); };
  const auto& events = DemoEvents::routes();
  const auto& payments = DemoPayments::routes();
  const auto& assistants = DemoAssistants::routes();
  const auto& reminders = DemoReminders::routes();
  const auto& teams = DemoTeams::routes();
  const auto& invite = DemoInvite::routes();
  const auto& signedInInvite = DemoInvite::signedInRoutes();
  const auto& userInvite = DemoInvite::userRoutes();
  return testserver::MicroblogService::serves(kMicroblogPrefix, method, path) ||
         std::any_of(std::begin(kRoutes), std::end(kRoutes), matches) ||
         std::any_of(events.begin(), events.end(), matches) ||
         std::any_of(assistants.begin(), assistants.end(), matches) ||
         std::any_of(payments.begin(), payments.end(), matches) ||
         std::any_of(reminders.begin(), reminders.end(), matches) ||
         std::any_of(invite.begin(), invite.end(), matches) ||
         std::any_of(signedInInvite.begin(), signedInInvite.end(), matches) ||
         std::any_of(userInvite.begin(), userInvite.end(), matches) ||
         std::any_of(teams.begin(), teams.end(),
                     [&](const DemoTeams::Route& entry) { return method == "POST" && path == pathOf(entry.path); });
}

const DemoInvite& DemoEnterprise::invite() const { return state_->invite; }

const DemoPayments& DemoEnterprise::payments() const { return *state_->payments; }

const testserver::MicroblogService& DemoEnterprise::microblog() const { return *state_->microblog; }

int DemoEnterprise::held(std::string_view gift) const { return state_->assistants->held(gift); }

std::vector<std::string> DemoEnterprise::invitations() const {
  std::lock_guard lock(state_->mutex);
  return state_->invitations;
}

std::string DemoEnterprise::apiAddress() const { return state_->apiAddress(); }

std::string DemoEnterprise::currentToken() const {
  std::lock_guard lock(state_->mutex);
  return state_->token;
}

bool DemoEnterprise::isCurrentToken(std::string_view token) const {
  std::lock_guard lock(state_->mutex);
  return sameSecret(token, state_->token);
}

const DemoDirectory& DemoEnterprise::directory() const { return state_->directory; }

std::vector<DemoTeam> DemoEnterprise::teams() const { return state_->teams.teams(); }

std::vector<DemoReminder> DemoEnterprise::reminders() const { return state_->reminders.reminders(); }

int64_t DemoEnterprise::receivedReminderId() const { return state_->reminders.receivedReminderId(); }


void DemoEnterprise::queueTeamPushes() {
  const std::vector<DemoTeam> teams = state_->teams.teams();
  if (teams.empty()) return;
  const DemoTeam& team = teams.front();
  // A member other than the demo user speaks and shares the photo.
  std::string from = "李四";
  for (const std::string& member : team.members) {
    const DirectoryPerson* person = state_->directory.person(member);
    if (member != content::kUserId && person) {
      from = person->name;
      break;
    }
  }
  const auto now = static_cast<Json::Int64>(std::time(nullptr));

  std::lock_guard lock(state_->mutex);
  if (state_->teamPushesQueued) return;
  state_->teamPushesQueued = true;
  const std::string teamId = std::to_string(team.id);

  Json::Value chat(Json::objectValue);
  chat["content"] = "照片发到群里了，大家看看";
  chat["type"] = 6;
  chat["from"] = from;
  Json::Value action(Json::objectValue);
  action["act_code"] = 1013;
  action["act_content"] = chat;
  action["act_extra"] = teamId;
  action["create_time"] = now;
  state_->teamPushes.push_back(pushFrame(80, "T-" + std::to_string(++state_->lastMessageId), action));

  Json::Value file(Json::objectValue);
  file["create_time"] = now;
  file["file_from"] = from;
  file["file_group_id"] = teamId;
  file["file_name"] = std::string(kTeamPhoto.substr(kTeamPhoto.rfind('/') + 1));
  file["file_source_url"] = state_->picturesAddress() + std::string(kTeamPhoto);
  state_->teamPushes.push_back(pushFrame(90, "F-" + std::to_string(++state_->lastMessageId), file));

  // A second photo whose address answers 404: the chat shows it failed,
  // with the mark that fetches it again.
  file["file_name"] = std::string(kWithdrawnTeamPhoto.substr(kWithdrawnTeamPhoto.rfind('/') + 1));
  file["file_source_url"] = state_->picturesAddress() + std::string(kWithdrawnTeamPhoto);
  state_->teamPushes.push_back(pushFrame(90, "F-" + std::to_string(++state_->lastMessageId), file));
}

std::vector<std::string> DemoEnterprise::takePendingPushes() {
  bool welcomeDue = false;
  {
    std::lock_guard lock(state_->mutex);
    welcomeDue = !state_->welcomePushed;
    state_->welcomePushed = true;
  }
  std::vector<std::string> series;
  if (welcomeDue) {
    const std::string chief(kChiefAssistant);
    const std::string picture = state_->picturesAddress() + std::string(kAssistantPhoto);
    for (const std::string& text : {std::string(kWelcomeText), std::string(kScheduleText), std::string(kTravelText),
                                    std::string(kPictureText) + "[img]" + picture + "[/img]"})
      series.push_back(assistantMessageFrame(*state_, chief, text));
    Json::Value notice(Json::objectValue);
    notice["act_code"] = 1005;
    notice["act_content"] = kNoticeText;
    notice["act_extra"] = "";
    notice["ua_id"] = chief;
    notice["create_time"] = static_cast<Json::Int64>(std::time(nullptr));
    Json::Value weather(Json::objectValue);
    weather["city"] = kWeatherCity;
    weather["date"] = localNow().substr(0, 10);
    weather["week"] = "今天";
    weather["weather"] = "晴转多云";
    weather["wind"] = "北风3级";
    weather["temp"] = "2℃~10℃";
    weather["air_quality"] = "良";
    std::lock_guard lock(state_->mutex);
    series.push_back(pushFrame(80, "N-" + std::to_string(++state_->lastMessageId), notice));
    const std::pair<int, Json::Value> further[] = {
        {1002, kAcceptedText}, {1007, kSyncedText}, {1010, weather}, {1100, kSystemText}};
    for (const auto& [code, body] : further) {
      Json::Value action(Json::objectValue);
      action["act_code"] = code;
      action["act_content"] = body;
      action["act_extra"] = "";
      action["ua_id"] = chief;
      action["create_time"] = static_cast<Json::Int64>(std::time(nullptr));
      series.push_back(pushFrame(80, "N-" + std::to_string(++state_->lastMessageId), action));
    }
  }
  bool teamChatDue = false;
  {
    std::lock_guard lock(state_->mutex);
    teamChatDue = !state_->teamChatPushed;
    state_->teamChatPushed = true;
  }
  std::vector<std::string> chat;
  if (teamChatDue) {
    for (const DemoTeam& team : state_->teams.teams()) {
      if (team.name != kChatTeam) continue;
      const std::vector<std::string> colleagues = colleaguesIn(*state_, team);
      const std::string id = std::to_string(team.id);
      chat.push_back(teamChatFrame(*state_, id, kChatNotice, 3, ""));
      for (size_t i = 0; i < std::size(kChatTexts) && !colleagues.empty(); ++i)
        chat.push_back(teamChatFrame(*state_, id, kChatTexts[i], 6, colleagues[i % colleagues.size()], i == 1));
      break;
    }
  }
  std::lock_guard lock(state_->mutex);
  std::vector<std::string> pushes;
  pushes.swap(state_->teamPushes);
  pushes.insert(pushes.end(), chat.begin(), chat.end());
  pushes.insert(pushes.begin(), series.begin(), series.end());
  if (state_->reminderPushed) return pushes;
  state_->reminderPushed = true;
  Json::Value content(Json::objectValue);
  content["act_code"] = 1006;
  content["act_content"] = "李四给您设置了一条提醒";
  content["act_extra"] = std::to_string(state_->reminders.receivedReminderId());
  content["create_time"] = static_cast<Json::Int64>(std::time(nullptr));
  pushes.insert(pushes.begin(),
                pushFrame(80, "P-" + std::to_string(state_->reminders.receivedReminderId()), content));
  return pushes;
}

std::vector<std::string> DemoEnterprise::announcementReplies(std::string_view id) const {
  std::lock_guard lock(state_->mutex);
  auto found = state_->announcementReplies.find(std::string(id));
  return found == state_->announcementReplies.end() ? std::vector<std::string>() : found->second;
}

std::vector<NumberReport> DemoEnterprise::numberReports() const {
  std::lock_guard lock(state_->mutex);
  return state_->reports;
}

void DemoEnterprise::setPushSender(PushSender sender) {
  std::lock_guard lock(state_->mutex);
  state_->pushSender = std::move(sender);
}

void DemoEnterprise::setObserver(Observer observer) {
  std::lock_guard lock(state_->mutex);
  state_->observer = std::move(observer);
}

}  // namespace devserver
