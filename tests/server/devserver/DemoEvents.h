#pragma once
// The demo user's events (proceedings) and the requests that write, detail,
// read, restore, back up, mark read and answer them. About 25 events
// lie around the server's start, from 90 days before it to four weeks after,
// each with a sponsor and two or three members. Every member may be called
// from any thread; the store has its own lock.

#include <json/value.h>

#include <ctime>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace devserver {

struct DemoPerson {
  std::string number;
  std::string displayName;
  int status = 0;  // an invited person's answer: 0 open, 1 accepted, 2 declined
};

struct DemoEvent {
  int64_t id = 0;  // the server's event id
  std::string uuid;
  std::string imei;  // the device that created it; empty for the seeded ones
  std::string title;
  std::string position;
  std::string type;
  std::string repeat;
  std::string remind;
  std::string startTime;  // "yyyy-MM-dd HH:mm:ss", local time
  std::string endTime;
  std::string descText;
  std::string createUid;
  std::string eidGroup;
  std::string requirePush;
  std::string noticeType;
  std::string remindType;
  std::string repeatCount;
  std::string shortcutId;
  std::string lastReadTime;
  std::string lastModifyTime;
  int isRead = 0;
  std::string status = "1";
  DemoPerson sponsor;
  std::vector<DemoPerson> members;
};

class DemoEvents {
 public:
  using Request = testserver::Request;
  // Each handler gives the whole JSON answer ("code", "msg" and the payload).
  using Handler = Json::Value (DemoEvents::*)(const Request&);

  struct Route {
    const char* method;
    const char* path;  // after the API prefix
    Handler handler;
  };
  // The event routes; each is served only to the device of the latest
  // sign-in (the enterprise checks that before the handler runs).
  static const std::vector<Route>& routes();

  static constexpr size_t kMaxEvents = 1000;
  static constexpr int kDefaultPage = 20;
  static constexpr int kMaxPage = 100;

  // Seeds the events around `now`.
  explicit DemoEvents(std::time_t now);

  // "events/add.json": stores the event under the next numeric id.
  Json::Value add(const Request& request);
  // "events/update.json": changes the event named by "event_uuid".
  Json::Value update(const Request& request);
  // "events/del.json": "return_code " 0 when the event was deleted, 1 when
  // there is no event with that id.
  Json::Value remove(const Request& request);
  // "events/get_detail_by_umid.json": the event whose uuid or id is the
  // umid, with its members as partners; no events for an unknown umid.
  Json::Value detail(const Request& request);

  // "events/read.json": the events whose read flag is "is_read", in id order,
  // after "since_id" when it is above 0, at most "count" when it is above 0.
  Json::Value read(const Request& request);
  // "events/restore.json": one page of the events that start between
  // "from_time" and "to_time" (days, both included), in id order after
  // "since_id", "count" of them (20 when not above 0, at most 100); the
  // answer's "count" is how many the whole range holds.
  Json::Value restore(const Request& request);
  // "events/backup.json": "succ_num " is the number of events in
  // "back_bunddle" (a JSON list, or null for none); the server keeps none.
  Json::Value backup(const Request& request);
  // "events/sure_read.json": marks the event named by "event_id" or
  // "event_uuid" read.
  Json::Value sureRead(const Request& request);
  // "events/confirm_accept": records the demo user's answer ("accept" 1 or
  // 0) to an event the user is invited to.
  Json::Value confirmAccept(const Request& request);

  // The events in id order.
  std::vector<DemoEvent> events() const;

  // The event as the add and update answers carry it ("event").
  static Json::Value toJson(const DemoEvent& event);
  // The event as the read and restore answers carry it, with its persons.
  static Json::Value toRecordJson(const DemoEvent& event);

 private:
  mutable std::mutex mutex_;
  std::vector<DemoEvent> events_;  // in id order
  int64_t nextId_ = 1;
};

}  // namespace devserver
