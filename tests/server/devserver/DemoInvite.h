#pragma once
// The demo user's contact groups and uploaded contacts, and the requests that
// read and change them: create or rename, delete, the two group lists, the
// members of one group, adding, removing and lazily syncing members, the
// contact upload and the resend of an event notice. Two groups to start
// with: "家人" (three members) and "项目A" (five). Groups are keyed by name,
// as the requests name them. Also the address-book backups (one complete
// backup of 45 contacts to start with), the look-up of uploaded contacts who
// are people of the enterprise, the contacts restore and the service list.
// Every member may be called from any thread; the store has its own lock.

#include <json/value.h>

#include <cstdint>
#include <ctime>
#include <map>
#include <mutex>
#include <set>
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
  // Routes that read or keep data of one user: the enterprise passes the
  // user signed in on the requesting device.
  using UserHandler = Json::Value (DemoInvite::*)(const std::string& user, const Request&);
  struct UserRoute {
    const char* method;
    const char* path;  // after the API prefix
    UserHandler handler;
  };
  // Served like routes(), to the device of the latest sign-in.
  static const std::vector<UserRoute>& userRoutes();
  // The backup and its restore, which carry the token instead.
  static const std::vector<Route>& signedInRoutes();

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
  static constexpr size_t kMaxBooks = 20;          // backup runs kept, the oldest dropped
  static constexpr int kMaxSegments = 1000;        // per run
  static constexpr size_t kMaxSegmentContacts = 200;
  static constexpr int kSegmentSize = 20;          // of a restore
  static constexpr int kMaxPage = 100;             // of a look-up or contacts restore

  struct Contact {
    std::string name;
    std::string number;
  };

  // `enterpriseNumbers`: the phone numbers of the enterprise's people, which
  // the look-up tells apart.
  // Without `seedBackup`, the server holds no backup to start with.
  explicit DemoInvite(std::set<std::string> enterpriseNumbers = {}, bool seedBackup = true);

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
  // "contacts/sync.json": keeps the contacts received as `user`'s list, in
  // place of that user's earlier one, and answers their count.
  Json::Value syncContacts(const std::string& user, const Request& request);
  // "events/send_again.json": the notice of "event_id" goes out again.
  Json::Value sendAgain(const Request& request);
  // "contacts/addressbook.json": keeps segment "sync_id" (from 1) of the run
  // "book_uuid" and answers the server time; result code 3 for an empty first
  // segment, 6 for a missing run or segment number.
  Json::Value backup(const Request& request);
  // "contacts/addressbook_restore.json": segment "sync_id" (20 contacts) of
  // the latest complete run, with the run's total; result code 3 when no
  // complete run is stored.
  Json::Value restore(const Request& request);
  // "contacts/get_zumet_contancts.json": the contacts of `user`'s list whose
  // numbers are the enterprise's, after uid "since_id", at most "count",
  // with how many there are in all.
  Json::Value lookup(const std::string& user, const Request& request);
  // "contacts/restore.json": the latest complete run's contacts after uid
  // "since_id" (their position from 1), at most "count"; at the root.
  Json::Value contactsRestore(const Request& request);
  // "service/list.json": two current SMS packages (30 and 20 notices left)
  // and one expired one; at the root's "services".
  Json::Value serviceList(const Request& request);

  // The contacts of the latest complete backup run, in order.
  std::vector<Contact> latestBackup() const;

  std::vector<Group> groups() const;
  // `user`'s latest uploaded contacts (name, number), for the look-ups.
  std::vector<std::pair<std::string, std::string>> syncedContacts(const std::string& user) const;

 private:
  // One backup run: its segments by number, and when it last changed.
  struct Book {
    std::map<int, std::vector<Contact>> segments;
    uint64_t stamp = 0;
  };

  Group* findLocked(const std::string& name);
  std::vector<Contact> latestBackupLocked() const;

  mutable std::mutex mutex_;
  std::vector<Group> groups_;
  int nextId_ = 1;
  // User id -> that user's latest upload.
  std::map<std::string, std::vector<std::pair<std::string, std::string>>> synced_;
  const std::set<std::string> enterpriseNumbers_;
  std::map<std::string, Book> books_;
  uint64_t nextStamp_ = 1;
};

}  // namespace devserver
