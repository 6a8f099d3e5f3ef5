#pragma once
// The fixed records of the demo enterprise: its policy, the demo person, the
// announcements, public contacts and public phone lines, in the JSON shapes
// the client reads. Pure functions over constant data; any thread.

#include <json/value.h>

#include "tests/server/CallerDirectory.h"

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace devserver {
class DemoDirectory;
}

namespace devserver::content {

// The demo person's id; also the signed-in user's id.
inline constexpr const char* kUserId = "10001";
inline constexpr const char* kUserEmail = "zhangsan@example.com";

// What the About screen shows about the application's distribution: the
// version of this information, the download code's picture (under the
// server's "/pictures/"), the service number and address.
inline constexpr const char* kDownloadVersion = "1";
inline constexpr const char* kDownloadPicture = "download/code.png";
inline constexpr const char* kServicePhone = "400-820-0101";
inline constexpr const char* kServiceEmail = "service@example.com";

// The enterprise policy ("policy" under "result"): nine modules whose titles
// the home grid knows, call items, two assistants, organisation structure on.
// A served answer: code 0, `msg`, and `payload` under `member`.
Json::Value servedAnswer(const char* member, Json::Value payload, const std::string& msg = "success");

// `pictureAddress` ends in "/": the assistants' portraits are under it.
Json::Value policy(const std::string& pictureAddress);

// True when `id` is the "ua_id" of one of the policy's assistants.
bool isPolicyAssistant(std::string_view id);

// The records a message read lists ("message" under "result"): two gifts
// with their names, codes, holdings, prices and notes.
Json::Value messageRecords();

struct WorkStatus {
  std::string state = "正常上班";
  int64_t start = 0;  // seconds since 1970; 0 when the state has no period
  int64_t end = 0;
  std::string desc;
};

// The text of a work-status code as the status editor sends it ("1" to "6");
// none for any other code.
std::optional<std::string> workStateText(std::string_view code);

// "person" under "result": version 1 lists business and personal numbers,
// version 2 typed numbers and the manager.
Json::Value person(const WorkStatus& status, bool version2);

struct Announcement {
  std::string id;
  std::string title;
  std::string date;  // "yyyy-MM-dd HH:mm:ss"
  std::string from;
  std::string kind;
  std::string desc;
  std::string text;  // the body of its web page
  int64_t timestamp = 0;
  bool hasPage = true;  // false: no page address, the client shows it natively
  bool read = false;    // the server's "read_status" for the demo user
};
// The demo's announcements: dated in the current year (one in the year
// before), so the list shows both of its date forms.
const std::vector<Announcement>& announcements();
const Announcement* findAnnouncement(std::string_view id);
// One element of "broadcast"; `pageUrl` is the address of its web page.
Json::Value toJson(const Announcement& announcement, const std::string& pageUrl);

struct PublicContact {
  std::string title;
  std::string desc;
  std::vector<std::string> numbers;  // up to five
  std::string mail;
};
std::vector<PublicContact> publicContacts();
// One element of "contact" in the public-contacts answer.
Json::Value toJson(const PublicContact& contact);

// "groups" of the public-resource category answer.
Json::Value resourceCategories();

struct PublicLine {
  std::string id;
  std::string type;
  std::string title;
  std::string desc;
  std::vector<std::string> calls;
  std::vector<std::string> mails;
  std::map<std::string, std::string> categories;  // group id -> category id
};
const std::vector<PublicLine>& publicLines();
// One element of "contact" in the public phone-number answer.
Json::Value toJson(const PublicLine& line);

// The caller-data database of the directory's persons under `keys`: each
// person's record (user name, department, station, name) found by the
// mobile and the office number as the directory lists them.
std::string callerDatabase(const DemoDirectory& directory, const testserver::CallerKeys& keys);

}  // namespace devserver::content
