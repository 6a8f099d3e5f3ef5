#pragma once
// The demo enterprise on a loopback HttpServer: the route, public-key and
// sign-in requests, the account, "more", notify, directory (DemoDirectory),
// assistant message (text, voice, phone relay, read receipt, message read),
// assistant profile, gift and emoticon (DemoAssistants), event (DemoEvents),
// quick-reminder (DemoReminders), project-team (DemoTeams) and contact-group
// (DemoInvite) requests under the API prefix, and small web pages (help, an
// announcement with the route that takes its replies, the microblog
// service's authorization). It keeps one user and one current token; every request that
// carries a token must carry that one, otherwise it is answered with result
// code 2 (sign-in expired). Requests that carry only the device id are served
// to the device of the latest sign-in and refused with "code" 1 for any
// other; the message read carries neither and is open. Handlers run on the
// server's thread; every member may be called from any thread.

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpServer.h"
#include "tests/server/devserver/DemoReminders.h"
#include "tests/server/devserver/DemoSettings.h"
#include "tests/server/devserver/DemoTeams.h"

namespace devserver {

// The enterprise's data and sign-in state, shared by the routes.
struct DemoState;
class DemoDirectory;
class DemoInvite;
class DemoPayments;
}  // namespace devserver
namespace testserver {
class MicroblogService;
}  // namespace testserver
namespace devserver {

// A phone number reported as a nuisance, as the server received it.
struct NumberReport {
  std::string number;
  std::string type;  // "推销", "骚扰" or "欺诈"
  std::string desc;
};

class DemoEnterprise {
 public:
  using Observer = std::function<void(const testserver::Request&, const testserver::Response&)>;

  // The path the client puts after the server address of the route answer.
  static constexpr std::string_view kApiPrefix = "interface2/";
  // Where the caller-data package is served (outside the API prefix).
  static constexpr std::string_view kCallerPackagePath = "/pkg/directory.db.gz";

  // Registers every route on `server`; `pushAddress` ("host:port") is the push
  // address the route answer hands out. The routes share the enterprise's
  // state, so the server may outlive this object.
  DemoEnterprise(testserver::HttpServer& server, std::string pushAddress, DemoSettings settings);
  ~DemoEnterprise();
  DemoEnterprise(const DemoEnterprise&) = delete;
  DemoEnterprise& operator=(const DemoEnterprise&) = delete;

  // "http://127.0.0.1:<port>/interface2/": where the route request goes and
  // what the client derives from the route answer.
  std::string apiAddress() const;
  // The token of the latest sign-in or password change; empty before.
  std::string currentToken() const;
  bool isCurrentToken(std::string_view token) const;
  // The directory the structure requests walk; the same on every start.
  const DemoDirectory& directory() const;
  // The demo user's project teams as they are now, oldest first.
  std::vector<DemoTeam> teams() const;
  // The demo user's contact groups and uploaded contacts.
  const DemoInvite& invite() const;
  // The merchant's order signing and payment simulator.
  const DemoPayments& payments() const;
  // The microblog service under kMicroblogPrefix (and its authorization
  // page at "/cgi-bin/authorize"), with the posts it received.
  static constexpr std::string_view kMicroblogPrefix = "/microblog/";
  const testserver::MicroblogService& microblog() const;
  // What the demo user holds of a gift.
  int held(std::string_view gift) const;
  // The quick reminders the server holds, in id order.
  std::vector<DemoReminder> reminders() const;
  // The id of the reminder 李四 set for the demo user.
  int64_t receivedReminderId() const;
  // The pushes that wait for the signed-in user's push connection, each the
  // JSON text of one frame; each is handed out once (the first is a type-80
  // notice of the reminder 李四 set, action code 1006, the next the chief
  // assistant's type-10 welcome message, then the rest of its series).
  std::vector<std::string> takePendingPushes();
  static constexpr std::string_view kChiefAssistant = "101";
  static constexpr const char* kWelcomeText = "您好，我是小薇，您的日程与事务助理。会议、提醒和出差安排都可以交给我。";
  // After the welcome, once per sign-in: texts with a phone number and an
  // emoticon, with a web and an e-mail address, a picture (kAssistantPhoto
  // under the picture path in "[img]" markup) and a type-80 notice (action
  // code 1005, kNoticeText) of the chief assistant. 小安 sends nothing.
  static constexpr const char* kScheduleText = "明天上午9点的项目评审会已订好3号会议室，有变动请拨打前台 010-62345678[hehe]";
  static constexpr const char* kTravelText =
      "差旅标准在 http://www.example.com/travel 可以查到，报销单据请发到 caiwu@example.com [keai]";
  static constexpr const char* kPictureText = "会议室已经布置好了，请看：";
  static constexpr std::string_view kAssistantPhoto = "teams/workshop.jpg";
  static constexpr const char* kNoticeText = "小薇为您设置了明早8:30出发去机场的提醒";
  // Then one type-80 notice of each further kind the conversation shows: an
  // accepted invitation (1002, kAcceptedText), a synchronised calendar (1007,
  // kSyncedText), the weather (1010, an object of kWeatherCity's forecast)
  // and a system notice (1100, kSystemText). Every content but the weather's
  // is a string.
  static constexpr const char* kAcceptedText = "王五接受了您周五10:00项目评审会的邀请";
  static constexpr const char* kSyncedText = "您本周的3个日程已同步到手机日历";
  static constexpr const char* kWeatherCity = "北京";
  static constexpr const char* kSystemText = "企业通讯录已更新，新增同事5人";
  // Sends one frame (JSON text) to the signed-in user's push connection
  // after `pause`; called on the server's thread.
  using PushSender = std::function<void(std::string json, std::chrono::milliseconds pause)>;
  // Where each text message's reply (a type-10 message of the same
  // assistant, a moment later) goes; none drops the replies.
  void setPushSender(PushSender sender);
  // Adds to the pending pushes, once, a chat text of a member of the first
  // team (type 80, action code 1013) and two photos shared in that team
  // (type 90): kTeamPhoto under the picture path of this server, and
  // kWithdrawnTeamPhoto, which it does not serve.
  void queueTeamPushes();
  // The chat of the user's own team (kChatTeam): once per server run, the
  // first push connection gets a notice and two colleagues' texts (type 80,
  // action code 1013, contents of type 3 and 6; the second text's content is
  // the JSON text of its object, a string); and a second after each
  // text that team receives, a colleague answers with a short text. The
  // message ids carry the server's start time, so they are new in every run.
  static constexpr const char* kChatTeam = "移动办公项目组";
  static constexpr const char* kChatNotice = "项目组公告：本周五下午三点在三号会议室评审移动办公一期";
  static constexpr const char* kChatTexts[] = {"评审材料我已经放到共享盘了", "收到，周五见"};
  static constexpr std::chrono::milliseconds kChatReplyPause{1000};
  static constexpr std::string_view kTeamPhoto = "teams/meeting.jpg";
  // Pushed after kTeamPhoto; nothing is served there.
  static constexpr std::string_view kWithdrawnTeamPhoto = "teams/withdrawn.jpg";
  // The replies an announcement's page posted and the server accepted,
  // oldest first (the latest 50); its page shows them under its text.
  std::vector<std::string> announcementReplies(std::string_view id) const;
  // The nuisance reports received, oldest first (the latest 1000).
  std::vector<NumberReport> numberReports() const;
  // The call-screening extension asks whether a colleague's number belongs
  // to someone who has the application: these persons (the demo user and
  // 王五) have it, every other person of the directory not. An invitation
  // SMS goes only to a person without it; the numbers it went to, oldest
  // first (the latest 1000).
  static constexpr const char* kApplicationUsers[] = {"10001", "10002"};
  std::vector<std::string> invitations() const;
  // Called on the server's thread after each answer of a route.
  void setObserver(Observer observer);

  // True when a request with this method and path (no query) reaches one of
  // the enterprise's routes; everything else is answered 404 by the server.
  static bool serves(std::string_view method, std::string_view path);

 private:
  static std::string pathOf(std::string_view route);

  std::shared_ptr<DemoState> state_;
};

}  // namespace devserver
