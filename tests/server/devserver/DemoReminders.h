#pragma once
// The demo user's quick reminders and the "shortcut/*" requests: add, read,
// restore (paged by id), delete and the answer to a received reminder.
// Seeded with three reminders the demo user set (a wake-up call on workdays,
// the Monday meeting, a medicine reminder three times a day) and one that
// 李四 set for the demo user. Every member may be called from any thread;
// the store has its own lock.

#include <json/value.h>

#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace devserver {

struct DemoRemindPerson {
  std::string id;  // the directory id
  std::string name;
  std::string mainPhone;
  std::string department;
  std::string station;
};

struct DemoRemindGroup {
  std::string uuid;  // the department's directory id
  std::string name;
};

struct DemoReminder {
  int64_t id = 0;  // the server's id
  std::string uuid;  // the setting device's id of it
  std::string remindType;  // the template's title
  std::string title;
  std::string repeatCondition;
  int repeatCount = 0;
  int64_t remindTime = 0;  // epoch milliseconds
  int64_t operateTime = 0;  // epoch milliseconds
  std::string descText;
  std::string extraInfo;
  std::string word;
  int remindStatus = 0;
  std::string sponsor;  // who set it
  std::string sponsorMobile;
  std::vector<DemoRemindPerson> persons;
  std::vector<DemoRemindGroup> groups;
  std::optional<int> accept;  // the demo user's answer to a received reminder
};

class DemoReminders {
 public:
  using Request = testserver::Request;
  // Each handler gives the whole JSON answer ("code", "msg" and "zumet").
  using Handler = Json::Value (DemoReminders::*)(const Request&);

  struct Route {
    const char* method;
    const char* path;  // after the API prefix
    Handler handler;
  };
  // The reminder routes; each is served only with the current token (the
  // enterprise checks that before the handler runs).
  static const std::vector<Route>& routes();

  static constexpr size_t kMaxReminders = 1000;
  static constexpr int kDefaultPage = 20;
  static constexpr int kMaxPage = 100;

  // Seeds the reminders around `now`.
  explicit DemoReminders(std::time_t now);

  // "shortcut/add.json": stores the reminder and its recipients under the
  // next numeric id; a uuid the demo user already added finds that reminder
  // (a received reminder sent back makes the user's own copy). The times are
  // epoch milliseconds or local "yyyy-MM-dd HH:mm".
  Json::Value add(const Request& request);
  // "shortcut/read.json": the reminder of "shortcut_id" with its colleagues
  // ("contacts_person") and departments ("contacts_group").
  Json::Value read(const Request& request);
  // "shortcut/restore.json": the reminders after "since_id" in id order,
  // "count" of them, with "remind_time" in seconds.
  Json::Value restore(const Request& request);
  // "shortcut/del.json": the id comes back in the root's "result".
  Json::Value remove(const Request& request);
  // "shortcut/confirm_accept.json": records "accept" for the reminder.
  Json::Value confirmAccept(const Request& request);

  // The reminders in id order.
  std::vector<DemoReminder> reminders() const;
  // The id of the reminder 李四 set for the demo user.
  int64_t receivedReminderId() const { return receivedId_; }

 private:
  // The reminder with that id, or end(). REQUIRES: mutex_ held.
  std::vector<DemoReminder>::iterator findLocked(std::optional<int64_t> id);

  mutable std::mutex mutex_;
  std::vector<DemoReminder> reminders_;  // in id order
  int64_t nextId_ = 1;
  int64_t receivedId_ = 0;
};

}  // namespace devserver
