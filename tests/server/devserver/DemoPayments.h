#pragma once
// The merchant's side of gift payments: the order-signing route, which signs
// an order only when it is the one the merchant would make itself for the
// gift and count (its own name and price, no quote or "&" in any value), and
// a payment simulator that answers, for an order it signed, the return URL
// the payment application would give, signed with the payment service's
// key. Both keys are made at start (RSA 1024, PKCS#1 v1.5 with SHA-1, as the
// payment service speaks). Any thread; the signed orders have their own lock.

#include <json/value.h>

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "tests/server/HttpMessage.h"

namespace devserver {

class DemoPayments {
 public:
  using Request = testserver::Request;
  using Handler = Json::Value (DemoPayments::*)(const Request&);

  struct Route {
    const char* method;
    const char* path;  // after the API prefix
    Handler handler;
  };
  // "pay/sign_order.json".
  static const std::vector<Route>& routes();
  // "pay/simulate.json", served only where a simulator is wanted.
  static const std::vector<Route>& simulatorRoutes();

  // What the merchant sells: a gift's name and unit price ("0.5"), or none.
  struct Priced {
    std::string name;
    std::string price;
  };
  using Catalogue = std::function<std::optional<Priced>(std::string_view code)>;

  // The merchant's payment settings, as the client has them.
  struct Merchant {
    std::string partner = "2088101568358171";
    std::string seller = "gifts@corvela-demo.cn";
    std::string notifyURL;
  };

  static constexpr const char* kBody = "Corvela礼物";
  static constexpr int kMaxCount = 99;

  DemoPayments(Catalogue catalogue, Merchant merchant);
  ~DemoPayments();
  DemoPayments(const DemoPayments&) = delete;
  DemoPayments& operator=(const DemoPayments&) = delete;

  // Form "gift", "num", "order_spec": "zumet" → "result" → "sign", the
  // Base64 signature percent-encoded but for letters and digits; result code
  // 1 and no signature for an order the merchant would not make.
  Json::Value signOrder(const Request& request);
  // Form "order_string" (as the payment application got it), "scheme" and
  // "status" ("9000" paid): "zumet" → "url", the return URL; result code 1
  // for an order this server did not sign.
  Json::Value simulate(const Request& request);

  // The order text the merchant makes for a gift and count, or none when it
  // sells no such thing; `outTradeNo` as the client chose it.
  std::optional<std::string> expectedSpec(std::string_view gift, int count, std::string_view outTradeNo) const;
  // Base64 SubjectPublicKeyInfo of the two keys.
  std::string merchantPublicKey() const;
  std::string servicePublicKey() const;
  const Merchant& merchant() const { return merchant_; }

  // The `key="value"` value in an order or result text; empty when absent.
  static std::string field(std::string_view text, std::string_view key);

 private:
  struct Keys;
  Catalogue catalogue_;
  Merchant merchant_;
  std::unique_ptr<Keys> keys_;
  mutable std::mutex mutex_;
  std::set<std::string> signed_;  // out_trade_no of every order signed
};

}  // namespace devserver
