#pragma once
// The demo user's project teams and the requests that list, create, change,
// disband and leave them and send to them (group SMS, chat text, image).
// Three teams exist at the start: one the demo user created (with a
// colleague away on a business trip among its four) and two where the user
// is a member, each staffed from the demo directory's people. Every
// member may be called from any thread; the store has its own lock.

#include <json/value.h>

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace devserver {

class DemoDirectory;

struct DemoTeam {
  int id = 0;
  std::string name;
  std::string createUser;  // the manager's user id
  int64_t createTime = 0;  // seconds since 1970
  std::vector<std::string> members;  // user ids, the creator among them
};

class DemoTeams {
 public:
  using Request = testserver::Request;
  // Each handler gives the payload ("zumet") of its answer; parameters are
  // read from the form or, failing that, from the query.
  using Handler = Json::Value (DemoTeams::*)(const Request&);

  struct Route {
    const char* path;  // after the API prefix; every route is a POST
    Handler handler;
  };
  static const std::vector<Route>& routes();

  // Group SMS the demo enterprise pays for unless told otherwise; afterwards
  // result code 5.
  static constexpr int kNoteQuota = 20;
  void setNoteQuota(int quota);
  static constexpr size_t kMaxTeams = 200;
  static constexpr size_t kMaxMembers = 500;
  static constexpr size_t kMaxImageBytes = 10 * 1024 * 1024;

  DemoTeams(const DemoDirectory& directory, std::string userId, int64_t now);

  Json::Value list(const Request& request);
  Json::Value add(const Request& request);
  Json::Value update(const Request& request);
  Json::Value disband(const Request& request);
  Json::Value quit(const Request& request);
  Json::Value creatorQuit(const Request& request);
  Json::Value sendNote(const Request& request);
  Json::Value sendChat(const Request& request);
  // The image upload, its multipart form already taken apart.
  Json::Value sendImage(std::string_view contacts, size_t fileBytes);

  // The teams as they are now, oldest first.
  std::vector<DemoTeam> teams() const;

 private:
  Json::Value teamJson(const DemoTeam& team) const;
  Json::Value answer(int resultCode, const std::string& desc) const;
  DemoTeam* findLocked(std::string_view id);
  bool isMember(const DemoTeam& team) const;
  // The ids of a member list ["12","13"] that name people of the directory,
  // once each; none when the text is no such list.
  std::optional<std::vector<std::string>> memberList(std::string_view text) const;

  const DemoDirectory& directory_;
  const std::string userId_;
  mutable std::mutex mutex_;
  std::vector<DemoTeam> teams_;
  int nextTeamId_ = 301;
  int notesSent_ = 0;
  int noteQuota_ = kNoteQuota;
  int lastEventId_ = 50000;
};

}  // namespace devserver
