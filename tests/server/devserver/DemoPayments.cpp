/*
 * Rebuilds an order's text from the catalogue and the merchant settings, compares it with the text
 * the client sent and signs it on an exact match. signOrder records the order number under the
 * lock, and simulate later accepts just the numbers recorded there, so an order has to be signed
 * before it can be simulated. Both handlers answer with a result code inside a "zumet" object, and
 * the helpers report bad input by value (-1, empty text or nullopt) instead of throwing.
 */
#include "tests/server/devserver/DemoPayments.h"

#include <json/writer.h>

#include <charconv>
#include <cstdio>

#include "tests/server/Codec.h"
#include "tests/server/RsaKeyPair.h"
#include "tests/server/devserver/DemoContent.h"

namespace devserver {

namespace {

// The whole text has to be a number: "12" gives 12, while "", "12x", "+5" and a value too large
// for int give -1. "-3" parses as -3, so callers check the range themselves.
int decimal(const std::string& text) {
  int value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size() ? value : -1;
}

Json::Value refusal(const std::string& desc) {
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = 1;
  zumet["desc"] = desc;
  return content::servedAnswer("zumet", zumet);
}

// "%.2f" of the single-precision total, as the client computes it.
std::string totalFee(const std::string& price, int count) {
  // Price "0.5" with count 3 gives "1.50". A price that doesn't parse to its last character gives
  // an empty text, which expectedSpec turns into no order.
  float unit = 0;
  const auto [end, error] = std::from_chars(price.data(), price.data() + price.size(), unit);
  if (error != std::errc() || end != price.data() + price.size()) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(unit * static_cast<float>(count)));
  return text;
}

}  // namespace

// Defined here so that the header needs no RsaKeyPair; the destructor is defaulted in this file
// because unique_ptr needs the complete type to delete it.
struct DemoPayments::Keys {
  testserver::RsaKeyPair merchant;
  testserver::RsaKeyPair service;
};

const std::vector<DemoPayments::Route>& DemoPayments::routes() {
  static const std::vector<Route> kRoutes = {{"POST", "pay/sign_order.json", &DemoPayments::signOrder}};
  return kRoutes;
}

const std::vector<DemoPayments::Route>& DemoPayments::simulatorRoutes() {
  static const std::vector<Route> kRoutes = {{"POST", "pay/simulate.json", &DemoPayments::simulate}};
  return kRoutes;
}

DemoPayments::DemoPayments(Catalogue catalogue, Merchant merchant)
    : catalogue_(std::move(catalogue)), merchant_(std::move(merchant)), keys_(std::make_unique<Keys>()) {}

DemoPayments::~DemoPayments() = default;

std::string DemoPayments::merchantPublicKey() const { return keys_->merchant.publicKeyBase64(); }
std::string DemoPayments::servicePublicKey() const { return keys_->service.publicKeyBase64(); }

std::string DemoPayments::field(std::string_view text, std::string_view key) {
  const std::string opening = std::string(key) + "=\"";
  size_t at = 0;
  while ((at = text.find(opening, at)) != std::string_view::npos) {
    // A key counts only at the start or right after "&", so looking for "trade_no" skips the tail
    // of out_trade_no="7". A value with no closing quote reads as empty.
    if (at == 0 || text[at - 1] == '&') {
      const size_t begin = at + opening.size();
      const size_t end = text.find('"', begin);
      return end == std::string_view::npos ? std::string() : std::string(text.substr(begin, end - begin));
    }
    at += opening.size();
  }
  return {};
}

std::optional<std::string> DemoPayments::expectedSpec(std::string_view gift, int count,
                                                      std::string_view outTradeNo) const {
  const std::optional<Priced> priced = catalogue_ ? catalogue_(gift) : std::nullopt;
  if (!priced || count < 1 || count > kMaxCount) return std::nullopt;
  const std::string fee = totalFee(priced->price, count);
  std::vector<std::string> values = {merchant_.partner, merchant_.seller, std::string(outTradeNo), priced->name,
                                     kBody, fee, merchant_.notifyURL};
  // A quote or "&" inside a value would shift the boundaries that field() relies on, so such an
  // order isn't made at all.
  for (const std::string& value : values)
    if (value.find_first_of("\"&") != std::string::npos) return std::nullopt;
  // A tiny price can round to nothing: "0.001" for one piece formats as "0.00" and is refused.
  if (fee.empty() || fee == "0.00" || outTradeNo.empty()) return std::nullopt;
  // The order of the fields and the quoting are part of the signed text; signOrder compares it
  // byte for byte, so a change here must match what the client builds.
  return "partner=\"" + values[0] + "\"&seller=\"" + values[1] + "\"&out_trade_no=\"" + values[2] +
         "\"&subject=\"" + values[3] + "\"&body=\"" + values[4] + "\"&total_fee=\"" + values[5] +
         "\"&notify_url=\"" + values[6] + "\"";
}

Json::Value DemoPayments::signOrder(const Request& request) {
  const std::string spec = request.fieldValue("order_spec");
  // Only the order number is taken from the client's text; the other values come from the
  // catalogue, the settings and the checked count.
  const std::string outTradeNo = field(spec, "out_trade_no");
  // The merchant makes the order itself and signs only that very text.
  const auto expected = expectedSpec(request.fieldValue("gift"), decimal(request.fieldValue("num")), outTradeNo);
  if (!expected || *expected != spec) return refusal("订单与商品不符");
  const std::string signature = keys_->merchant.signSha1(spec);
  if (signature.empty()) return refusal("签名失败");
  {
    // Recorded only once a signature exists, and the lock is held just for the insert, not for the
    // signing. Signing the same number again leaves one entry.
    std::lock_guard lock(mutex_);
    signed_.insert(outTradeNo);
  }
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = 0;
  zumet["desc"] = "ok";
  zumet["result"]["sign"] = testserver::percentEncode(testserver::base64Encode(signature));
  return content::servedAnswer("zumet", zumet);
}

Json::Value DemoPayments::simulate(const Request& request) {
  const std::string order = request.fieldValue("order_string");
  const std::string outTradeNo = field(order, "out_trade_no");
  const std::string scheme = request.fieldValue("scheme");
  const int status = decimal(request.fieldValue("status"));
  {
    std::lock_guard lock(mutex_);
    if (outTradeNo.empty() || !signed_.count(outTradeNo)) return refusal("订单不存在");
  }
  if (scheme.empty() || status < 0) return refusal("参数错误");
  // Cuts the order's own signature off the end. Without one, find gives npos and substr keeps the
  // whole text.
  const size_t signature = order.find("&sign=\"");
  const std::string paid = status == 9000 ? "true" : "false";
  const std::string result = order.substr(0, signature) + "&success=\"" + paid + "\"";
  Json::Value answer(Json::objectValue);
  answer["resultStatus"] = std::to_string(status);
  answer["memo"] = status == 9000 ? "支付成功" : "支付未完成";
  // The signature covers the text up to and including "success"; sign_type and sign are appended
  // afterwards and aren't part of what is signed.
  answer["result"] = result + "&sign_type=\"RSA\"&sign=\"" +
                     testserver::base64Encode(keys_->service.signSha1(result)) + "\"";
  Json::StreamWriterBuilder builder;
  builder["indentation"] = "";
  builder["emitUTF8"] = true;
  Json::Value zumet(Json::objectValue);
  zumet["result_code"] = 0;
  zumet["url"] = scheme + "://safepay/?" + testserver::percentEncode(Json::writeString(builder, answer));
  return content::servedAnswer("zumet", zumet);
}

}  // namespace devserver
