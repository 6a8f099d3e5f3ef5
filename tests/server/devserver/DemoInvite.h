#pragma once
// The demo user's contact groups and uploaded contacts, and the requests that
// read and change them: create or rename, delete, the two group lists, the
// members of one group, adding, removing and lazily syncing members, the
// contact upload and the resend of an event notice. Two groups to start
// with: "家人" (three members) and "项目A" (five). Groups are keyed by name,
// as the requests name them. Every member may be called from any thread;
// the store has its own lock.

#include <json/value.h>

#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace devserver {

class DemoInvite {
 public:
  using Request = testserver::Request;
  // Each handler gives the whole JSON answer ("code", "msg" and the payload).
  using Handler = Json::Value (DemoInvite::*)(const Request&);

  struct Route {
    const char* method;
    const char* path;  // after the API prefix
    Handler handler;
  };
  // The routes; they carry the device id and no token, and are served only
  // to the device of the latest sign-in (the enterprise checks that).
  static const std::vector<Route>& routes();

  struct Member {
    std::string name;
    std::string number;
    int noticeType = 0;
    int remindType = 0;
    int isAssist = 0;
  };
  struct Group {
    int id = 0;
    std::string name;
    std::vector<Member> members;
  };

  static constexpr size_t kMaxGroups = 200;
  static constexpr size_t kMaxMembers = 1000;     // per group
  static constexpr size_t kMaxContacts = 20000;   // of one upload

  DemoInvite();

  // "contacts/group_update.json": an empty "old_group_name" creates
  // "group_name", otherwise the old group takes the new name; result code 1
  // for an empty or taken name or an unknown old group.
  Json::Value update(const Request& request);
  // "contacts/group_del.json": result code 1 for an unknown group.
  Json::Value remove(const Request& request);
  // "contacts/group_list.json": names with their ids as texts.
  Json::Value list(const Request& request);
  // "contacts/group_list_all.json": every group with numeric id and members.
  Json::Value listAll(const Request& request);
  // "contacts/get_contacts_by_group.json": the members; none for an
  // unknown group.
  Json::Value members(const Request& request);
  // "contacts/add_contacts_to_group.json": adds the members not there yet
  // (same number, or same name when there is no number).
  Json::Value addMembers(const Request& request);
  // "contacts/del_contacts_from_group.json": removes the matching members.
  Json::Value removeMembers(const Request& request);
  // "contacts/lazy_group_contacts_sync.json": the group's members become
  // the ones sent.
  Json::Value syncMembers(const Request& request);
  // "contacts/sync.json": keeps the contacts received, in place of earlier
  // ones, and counts them.
  Json::Value syncContacts(const Request& request);
  // "events/send_again.json": the notice of "event_id" goes out again.
  Json::Value sendAgain(const Request& request);

  std::vector<Group> groups() const;
  // The latest uploaded contacts (name, number), for the look-ups.
  std::vector<std::pair<std::string, std::string>> syncedContacts() const;

 private:
  Group* findLocked(const std::string& name);

  mutable std::mutex mutex_;
  std::vector<Group> groups_;
  int nextId_ = 1;
  std::vector<std::pair<std::string, std::string>> synced_;
};

}  // namespace devserver
