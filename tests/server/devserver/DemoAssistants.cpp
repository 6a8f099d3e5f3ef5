/*
 * Answers assistant, gift and emoticon requests from three constant tables, while the assistants'
 * statuses, the gift counts and the purchase ids already seen are the state that changes. routes()
 * ties each method and path to a handler. Handlers that are given an id, alias or code look it up
 * in its table first, and take mutex_ only once they need the changing state. The constructor
 * copies the start values out of the tables, so a new object starts afresh. Picture addresses in
 * the answers and the list from pictureNames() come from the same name helpers, which keeps the
 * two in step.
 */
#include "tests/server/devserver/DemoContent.h"
#include "tests/server/devserver/DemoAssistants.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace devserver {

namespace {

// The texts go out unchanged as the fields of list(). Only the status is copied into statuses_ and
// changes there; the table keeps the start value.
struct Profile {
  const char* id;
  const char* name;
  const char* status;  // at the server's start
  const char* chineseName;
  const char* introduce;
  const char* skills;
  const char* personality;
  const char* speciality;
  const char* tall;
  const char* weight;
  const char* blood;
  const char* constellation;
  const char* hobby;
  const char* favorites;
  const char* bwh;
};

// The policy's two assistants.
constexpr std::array kProfiles{
    Profile{"101", "小薇", "2", "林小薇",
            "我是小薇，您的日程与事务助理。会议、提醒和出差安排都可以交给我。",
            "日程安排、会议提醒、差旅预订", "细心、耐心、守时", "把繁杂的事务理得井井有条", "165cm", "48kg",
            "A型", "处女座", "插花、烘焙", "白玫瑰、抹茶蛋糕", "84-60-86"},
    Profile{"102", "小安", "1", "陈小安",
            "我是小安，行政服务助理。考勤、报销和办公用品的问题都可以问我。",
            "考勤查询、报销指引、办公用品申领", "开朗、热情、反应快", "用一句话讲清楚复杂的制度", "170cm", "52kg",
            "O型", "射手座", "羽毛球、旅行", "向日葵、热咖啡", "86-62-88"},
};

// The price is text and is sent as it stands. A free gift must be spelled exactly "0", because
// forSale() compares the characters: "0.0" would count as priced.
struct Gift {
  const char* alias;
  const char* name;
  const char* price;
  const char* memo;
  int frames;
  int held;  // at the server's start
};

// Two free gifts and four priced ones, with none to three frames.
constexpr std::array kGifts{
    Gift{"rose", "玫瑰", "0", "一朵玫瑰，每天都可以免费送", 0, 0},
    Gift{"heart", "爱心", "0", "一颗爱心，表达你的感谢", 1, 1},
    Gift{"flower", "鲜花", "0.5", "一束鲜花，谢谢助理的帮忙", 2, 2},
    Gift{"tea", "奶茶", "2.5", "下午茶时间的一杯珍珠奶茶", 3, 0},
    Gift{"coffee", "咖啡", "5", "加班时的一杯热咖啡", 2, 1},
    Gift{"cake", "蛋糕", "10", "生日快乐的蛋糕", 3, 0},
};

struct Phiz {
  const char* word;  // the code without its brackets
  const char* desc;
};

// The codes the client seeds its emoticon cache with, in its order.
constexpr std::array kPhizs{
    Phiz{"hehe", "呵呵"},     Phiz{"liulei", "流泪"},   Phiz{"keai", "可爱"},    Phiz{"taozui", "陶醉"},
    Phiz{"shihuai", "使坏"},  Phiz{"haixiu", "害羞"},   Phiz{"xin", "爱心"},     Phiz{"tiaopi", "调皮"},
    Phiz{"deyi", "得意"},     Phiz{"choumei", "愁眉"},  Phiz{"zhayan", "眨眼"},  Phiz{"gaoxing", "高兴"},
    Phiz{"haixiu-ing", "害羞中"}, Phiz{"chunyin", "唇印"},
};

// The same for each emoticon; frame pictures are numbered from 1, so "hehe" has hehe_1.png and
// hehe_2.png beside hehe.png.
constexpr int kPhizFrames = 2;

Json::Value assistantRefusal(int code, const std::string& msg) {
  Json::Value root(Json::objectValue);
  root["code"] = code;
  root["msg"] = msg;
  return root;
}

// The field names are arguments because the answers differ: buy() reports "return_code" and
// "mess", the other users "result_code" and "desc".
Json::Value result(const char* codeName, int code, const char* descName, const std::string& desc) {
  Json::Value value(Json::objectValue);
  value[codeName] = code;
  value[descName] = desc;
  return value;
}

// The pointer leads into the constant table, so it stays valid without a lock; null for an unknown
// id.
const Profile* findProfile(std::string_view id) {
  const auto found = std::find_if(kProfiles.begin(), kProfiles.end(),
                                  [&](const Profile& profile) { return id == profile.id; });
  return found == kProfiles.end() ? nullptr : &*found;
}

const Gift* findGift(std::string_view alias) {
  const auto found =
      std::find_if(kGifts.begin(), kGifts.end(), [&](const Gift& gift) { return alias == gift.alias; });
  return found == kGifts.end() ? nullptr : &*found;
}

const Phiz* findPhiz(std::string_view code) {
  // At least one character must stand between the brackets: "[hehe]" gives "hehe", while "[]" and
  // a bare "hehe" find nothing. The size test comes first because front() and back() need a
  // non-empty text.
  if (code.size() < 3 || code.front() != '[' || code.back() != ']') return nullptr;
  const std::string_view word = code.substr(1, code.size() - 2);
  const auto found = std::find_if(kPhizs.begin(), kPhizs.end(), [&](const Phiz& phiz) { return word == phiz.word; });
  return found == kPhizs.end() ? nullptr : &*found;
}

// The decimal count, or -1 for anything else.
int count(const std::string& text) {
  int value = 0;
  // The whole text has to be used up: "12" gives 12, while "12a", "+5", an empty text and a number
  // too large for int give -1. A minus sign is read, so "-3" gives -3 and the caller has to check
  // the range.
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

std::string headName(const Profile& profile) { return "assistants/" + std::string(profile.id) + "_head.png"; }
std::string photoName(const Profile& profile) { return "assistants/" + std::string(profile.id) + "_photo.png"; }
std::string giftName(const Gift& gift) { return "gifts/" + std::string(gift.alias) + ".png"; }
std::string giftFrameName(const Gift& gift, int frame) {
  return "gifts/" + std::string(gift.alias) + "_" + std::to_string(frame) + ".png";
}
std::string phizName(const Phiz& phiz) { return "phiz/" + std::string(phiz.word) + ".png"; }
std::string phizFrameName(const Phiz& phiz, int frame) {
  return "phiz/" + std::string(phiz.word) + "_" + std::to_string(frame) + ".png";
}

}  // namespace

// Built once on the first call and returned by reference, so callers may keep it. A new handler is
// reachable only through a row here.
const std::vector<DemoAssistants::Route>& DemoAssistants::routes() {
  static const std::vector<Route> kRoutes = {
      {"POST", "account/get_assistant.json", &DemoAssistants::list},
      {"POST", "account/update_assistant.json", &DemoAssistants::updateStatus},
      {"POST", "account/assistant_introduce.json", &DemoAssistants::introduce},
      {"POST", "gift/buy.json", &DemoAssistants::buy},
      {"GET", "gift/use.json", &DemoAssistants::use},
      {"GET", "gift/restore.json", &DemoAssistants::restore},
      {"POST", "phiz/read.json", &DemoAssistants::phiz},
  };
  return kRoutes;
}

// Names are relative, without pictureAddress_. The present tables give 63: 4 for the assistants,
// 17 for the gifts (6 pictures and 11 frames) and 42 for the emoticons (14 with 3 each).
std::vector<std::string> DemoAssistants::pictureNames() {
  std::vector<std::string> names;
  for (const Profile& profile : kProfiles) {
    names.push_back(headName(profile));
    names.push_back(photoName(profile));
  }
  for (const Gift& gift : kGifts) {
    names.push_back(giftName(gift));
    for (int frame = 1; frame <= gift.frames; ++frame) names.push_back(giftFrameName(gift, frame));
  }
  for (const Phiz& phiz : kPhizs) {
    names.push_back(phizName(phiz));
    for (int frame = 1; frame <= kPhizFrames; ++frame) names.push_back(phizFrameName(phiz, frame));
  }
  return names;
}

// Every table entry gets its key here, which the handlers rely on when they use operator[] on the
// maps. The address is joined to names such as "gifts/rose.png" with nothing between, so it has to
// bring its own separator at the end.
DemoAssistants::DemoAssistants(std::string pictureAddress) : pictureAddress_(std::move(pictureAddress)) {
  for (const Profile& profile : kProfiles) statuses_[profile.id] = profile.status;
  for (const Gift& gift : kGifts) holdings_[gift.alias] = gift.held;
}

Json::Value DemoAssistants::list(const Request&) {
  Json::Value assistants(Json::arrayValue);
  // Held over the whole loop, so the answer shows the statuses of one moment and not half of an
  // update.
  std::lock_guard lock(mutex_);
  for (const Profile& p : kProfiles) {
    Json::Value a(Json::objectValue);
    a["ua_id"] = p.id;
    a["name"] = p.name;
    a["status"] = statuses_[p.id];
    a["chinese_name"] = p.chineseName;
    a["head_img"] = pictureAddress_ + headName(p);
    a["introduce"] = p.introduce;
    a["skills"] = p.skills;
    a["personality"] = p.personality;
    a["speciality"] = p.speciality;
    a["tall"] = p.tall;
    a["weight"] = p.weight;
    a["blood"] = p.blood;
    a["constellation"] = p.constellation;
    a["hobby"] = p.hobby;
    a["favorites"] = p.favorites;
    a["bwh"] = p.bwh;
    a["photo_img"] = pictureAddress_ + photoName(p);
    assistants.append(std::move(a));
  }
  Json::Value payload(Json::objectValue);
  payload["assistant"] = std::move(assistants);
  return content::servedAnswer("assistants", std::move(payload));
}

Json::Value DemoAssistants::updateStatus(const Request& request) {
  const std::string id = request.fieldValue("ua_id");
  const std::string status = request.fieldValue("status");
  if (!findProfile(id)) return content::servedAnswer("zumet", result("result_code", 1, "desc", "助理不存在"), "助理不存在");
  if (status != "0" && status != "1" && status != "2") {
    return content::servedAnswer("zumet", result("result_code", 1, "desc", "未知的助理状态"), "未知的助理状态");
  }
  std::lock_guard lock(mutex_);
  // At most one assistant has status "2". Setting 102 to "2" at the start moves 101 from "2" to
  // "1". The loop may lower the chosen assistant too, so its own status has to be written after
  // it.
  if (status == "2") {
    for (auto& [other, current] : statuses_) {
      if (current == "2") current = "1";
    }
  }
  statuses_[id] = status;
  return content::servedAnswer("zumet", result("result_code", 0, "desc", "助理状态已更新"));
}

// Needs no lock, as it reads nothing but the constant table.
Json::Value DemoAssistants::introduce(const Request& request) {
  const Profile* profile = findProfile(request.fieldValue("ua_id"));
  if (!profile) return assistantRefusal(1, "助理不存在");
  Json::Value zumet(Json::objectValue);
  zumet["ua_id"] = profile->id;
  zumet["introduce"] = profile->introduce;
  return content::servedAnswer("zumet", std::move(zumet));
}

Json::Value DemoAssistants::buy(const Request& request) {
  const Gift* gift = findGift(request.fieldValue("gift"));
  const int num = count(request.fieldValue("num"));
  const std::string id = request.fieldValue("buy_uuid");
  if (!gift) return content::servedAnswer("gift", result("return_code", 1, "mess", "礼物不存在"));
  // The lower bound also turns away the -1 that count() gives for unreadable text. The message
  // spells out the range, so it has to change together with kMaxPurchaseCount.
  if (num < 1 || num > kMaxPurchaseCount) return content::servedAnswer("gift", result("return_code", 1, "mess", "购买数量需为1-99"));
  if (id.empty()) return content::servedAnswer("gift", result("return_code", 1, "mess", "缺少购买编号"));
  // One lock covers the check of the id, its insertion and the new count; split up, two
  // simultaneous requests with one id could both add.
  std::lock_guard lock(mutex_);
  // The payment flow repeats one purchase under one id: count it once.
  if (purchaseIds_.count(id)) return content::servedAnswer("gift", result("return_code", 0, "mess", "购买已记录"));
  // Comes after the check for a repeat, so a purchase already recorded is still confirmed when the
  // set is full. The limit keeps the set from growing without end.
  if (purchaseIds_.size() >= kMaxPurchaseIds) return content::servedAnswer("gift", result("return_code", 1, "mess", "购买记录已满"));
  purchaseIds_.insert(id);
  // Adds to what is held: "heart" starts at 1, so buying 3 leaves 4.
  holdings_[gift->alias] += num;
  return content::servedAnswer("gift", result("return_code", 0, "mess", "购买成功"));
}

Json::Value DemoAssistants::use(const Request& request) {
  const Gift* gift = findGift(request.fieldValue("gift"));
  Json::Value payload(Json::objectValue);
  // Each outcome echoes the request's gift_uuid, refusals included, so the caller can match the
  // answer to the gift it sent.
  const auto outcome = [&](int code, const char* desc) {
    payload["result_code"] = code;
    payload["desc"] = desc;
    payload["gift_uuid"] = request.fieldValue("gift_uuid");
    return content::servedAnswer("gift", payload);
  };
  if (!gift) return outcome(1, "礼物不存在");
  if (!findProfile(request.fieldValue("ua_id"))) return outcome(1, "助理不存在");
  std::lock_guard lock(mutex_);
  int& held = holdings_[gift->alias];
  // Code 2 sets an empty stock apart from an unknown gift or assistant, which get 1. Free gifts
  // are counted as well: "rose" starts at 0 and gives 2 until buy() adds some.
  if (held <= 0) return outcome(2, "礼物已用完，请先购买");
  --held;
  return outcome(0, "礼物已送出");
}

Json::Value DemoAssistants::restore(const Request&) {
  Json::Value gifts(Json::arrayValue);
  std::lock_guard lock(mutex_);
  for (const Gift& gift : kGifts) {
    Json::Value g(Json::objectValue);
    g["name"] = gift.name;
    g["alias"] = gift.alias;
    // The count goes out as text, like the price.
    g["num"] = std::to_string(holdings_[gift.alias]);
    g["price"] = gift.price;
    g["file_url"] = pictureAddress_ + giftName(gift);
    g["memo"] = gift.memo;
    Json::Value frames(Json::arrayValue);
    for (int frame = 1; frame <= gift.frames; ++frame) frames.append(pictureAddress_ + giftFrameName(gift, frame));
    // The frames sit one level deeper here than in phiz(), where "gif_images" is the array itself.
    // A gift without frames, such as "rose", sends an empty array.
    g["gif_images"]["gif_image"] = std::move(frames);
    gifts.append(std::move(g));
  }
  Json::Value payload(Json::objectValue);
  payload["gift"] = std::move(gifts);
  return content::servedAnswer("gifts", std::move(payload));
}

Json::Value DemoAssistants::phiz(const Request& request) {
  const Phiz* phiz = findPhiz(request.fieldValue("phiz_code"));
  if (!phiz) return content::servedAnswer("phizs", result("result_code", 1, "desc", "表情不存在"));
  Json::Value payload = result("result_code", 0, "desc", "success");
  // A reference into payload, so filling item fills the answer; payload may be moved only after
  // the last write to it.
  Json::Value& item = payload["phiz"];
  item["phiz_code"] = "[" + std::string(phiz->word) + "]";
  item["phiz_desc"] = phiz->desc;
  item["phiz_url"] = pictureAddress_ + phizName(*phiz);
  Json::Value frames(Json::arrayValue);
  for (int frame = 1; frame <= kPhizFrames; ++frame) frames.append(pictureAddress_ + phizFrameName(*phiz, frame));
  item["gif_images"] = std::move(frames);
  return content::servedAnswer("phizs", std::move(payload));
}

// Gives name and price as in the table, "tea" as 奶茶 and "2.5"; an unknown gift and a free one both
// give none.
std::optional<std::pair<std::string, std::string>> DemoAssistants::forSale(std::string_view gift) {
  const Gift* found = findGift(gift);
  if (!found || std::string_view(found->price) == "0") return std::nullopt;
  return std::pair<std::string, std::string>(found->name, found->price);
}

int DemoAssistants::held(std::string_view gift) const {
  std::lock_guard lock(mutex_);
  // Looks up with find, since operator[] would insert a missing alias and cannot be used in a
  // const method. An unknown gift therefore counts as 0.
  const auto found = holdings_.find(std::string(gift));
  return found == holdings_.end() ? 0 : found->second;
}

std::string DemoAssistants::status(std::string_view assistant) const {
  std::lock_guard lock(mutex_);
  const auto found = statuses_.find(std::string(assistant));
  // An unknown assistant gives an empty text, which is none of the statuses updateStatus()
  // accepts.
  return found == statuses_.end() ? std::string() : found->second;
}

}  // namespace devserver
