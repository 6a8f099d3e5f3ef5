#pragma once
// The demo user's assistants, gifts and emoticons and the requests that read
// and change them: the assistant list with whole profiles, the status update,
// the introduction, the gift purchase, use and list, and the emoticon read.
// The policy's two assistants have portraits and large pictures; six gifts
// (two free, four priced 0.5, 2.5, 5 and 10) have a picture and up to three
// animation frames; fourteen
// emoticons have a picture and two frames. Every picture address names a
// file of the development server's picture folder. Every member may be
// called from any thread; the store has its own lock.

#include <json/value.h>

#include <map>
#include <optional>
#include <utility>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace devserver {

class DemoAssistants {
 public:
  using Request = testserver::Request;
  // Each handler gives the whole JSON answer ("code", "msg" and the payload).
  using Handler = Json::Value (DemoAssistants::*)(const Request&);

  struct Route {
    const char* method;
    const char* path;  // after the API prefix
    Handler handler;
  };
  // The routes; each is served only to the device of the latest sign-in (the
  // enterprise checks that before the handler runs).
  static const std::vector<Route>& routes();

  // The picture names (under the picture folder) that the answers name.
  static std::vector<std::string> pictureNames();

  static constexpr size_t kMaxPurchaseIds = 10000;
  static constexpr int kMaxPurchaseCount = 99;

  // `pictureAddress` is where the pictures are served, ending in "/"
  // ("http://127.0.0.1:<port>/pictures/").
  explicit DemoAssistants(std::string pictureAddress);

  // "account/get_assistant.json": both assistants under "assistants" →
  // "assistant", with their current status.
  Json::Value list(const Request& request);
  // "account/update_assistant.json": "ua_id" gets "status" ("0", "1" or
  // "2"); a new chief assistant makes the former one "1". An unknown
  // assistant or status is refused with result code 1.
  Json::Value updateStatus(const Request& request);
  // "account/assistant_introduce.json": the assistant's introduction;
  // "code" 1 for an unknown assistant.
  Json::Value introduce(const Request& request);
  // "gift/buy.json": adds "num" of the gift to the holding, once per
  // "buy_uuid" (a repeated id answers success and adds nothing).
  Json::Value buy(const Request& request);
  // "gift/use.json": gives one held gift to an assistant and echoes
  // "gift_uuid"; result code 2 when none is left.
  Json::Value use(const Request& request);
  // "gift/restore.json": the catalogue with the holdings under "gifts" → "gift".
  Json::Value restore(const Request& request);
  // "phiz/read.json": the emoticon named by "phiz_code" under "phizs" →
  // "phiz"; result code 1 and no "phiz" for an unknown code.
  Json::Value phiz(const Request& request);

  // The name and unit price of a gift the merchant sells; none for an
  // unknown or free one.
  static std::optional<std::pair<std::string, std::string>> forSale(std::string_view gift);

  // What the user holds of `gift` (0 for an unknown one).
  int held(std::string_view gift) const;
  std::string status(std::string_view assistant) const;

 private:
  std::string pictureAddress_;
  mutable std::mutex mutex_;
  std::map<std::string, std::string> statuses_;  // ua_id -> status
  std::map<std::string, int> holdings_;           // gift code -> count
  std::set<std::string> purchaseIds_;
};

}  // namespace devserver
