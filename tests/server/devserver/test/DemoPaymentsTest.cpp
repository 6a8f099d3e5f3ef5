/*
 * Checks over HTTP that the merchant signs orders correctly, and uses OpenSSL to verify the
 * signatures. A test builds an order string with spec(), posts it through sign() with the token
 * from SetUp, and checks the returned signature against the public keys the running enterprise
 * gives out. The simulator test takes that signature further: it appends it to the order, posts
 * both, and takes the returned URL apart to check a second signature, made with the service key.
 * The last test builds its own enterprise, because the fixture switches the simulator on.
 */
#include "tests/server/devserver/DemoPayments.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>
#include <openssl/x509.h>

#include <json/reader.h>

#include <sstream>
#include <string>

#include "tests/server/Codec.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

namespace devserver::test {
namespace {


const std::string kOrder = "6F1C2A9E-0000-4000-8000-0000000000AB";

// True when `signature` is a valid SHA-1 signature of `message` under a base64 DER public key. A
// key that does not decode or parse gives false, just as a wrong signature does.
bool verifies(const std::string& publicKeyBase64, const std::string& message, const std::string& signature) {
  const auto der = testserver::base64Decode(publicKeyBase64);
  if (!der) return false;
  const auto* bytes = reinterpret_cast<const unsigned char*>(der->data());
  // d2i_PUBKEY advances the pointer it is given, so it gets the local `bytes` while `der` keeps
  // owning the buffer. Bad input yields null, which the && chain below catches before the key is
  // used.
  EVP_PKEY* key = d2i_PUBKEY(nullptr, &bytes, static_cast<long>(der->size()));
  EVP_MD_CTX* context = EVP_MD_CTX_new();
  // EVP_DigestVerify returns 1 for a match, 0 for a mismatch and possibly a negative value for an
  // error, so the result is compared with 1 and not just tested for truth.
  const bool ok = key && context && EVP_DigestVerifyInit(context, nullptr, EVP_sha1(), nullptr, key) > 0 &&
                  EVP_DigestVerify(context, reinterpret_cast<const unsigned char*>(signature.data()), signature.size(),
                                   reinterpret_cast<const unsigned char*>(message.data()), message.size()) == 1;
  // Both free functions accept null, so the failed cases can run through here too.
  EVP_MD_CTX_free(context);
  EVP_PKEY_free(key);
  return ok;
}

class DemoPaymentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    token_ = client_.signIn("zhangsan", kTestPassword).token;
    ASSERT_FALSE(token_.empty());
  }

  // `subject` and `fee` go in unescaped, which lets a test plant a quote and an ampersand in the
  // subject.
  std::string spec(const std::string& subject, const std::string& fee) const {
    const auto& merchant = enterprise_.payments().merchant();
    return "partner=\"" + merchant.partner + "\"&seller=\"" + merchant.seller + "\"&out_trade_no=\"" + kOrder +
           "\"&subject=\"" + subject + "\"&body=\"Corvela礼物\"&total_fee=\"" + fee + "\"&notify_url=\"" +
           merchant.notifyURL + "\"";
  }

  // The order is percent-encoded because its own & and = would otherwise split the form body.
  // `token_` is read at each call, so a test can swap in a stale one.
  Answer sign(const std::string& gift, const std::string& num, const std::string& order) {
    return client_.post("pay/sign_order.json", "imei=" + std::string(DemoClient::kDevice) + "&token=" + token_ + "&gift=" + gift +
                                                   "&num=" + num + "&order_spec=" + testserver::percentEncode(order));
  }

  testserver::PushServer push_;
  testserver::HttpServer server_;
  // Takes `server_` and the address of `push_`, so it must stay declared after both, and `client_`
  // after it. Destruction runs in reverse, so the enterprise goes before the servers it was given.
  DemoEnterprise enterprise_{server_, push_.address(), [] {
                               DemoSettings settings = testSettings();
                               settings.paymentSimulator = true;
                               return settings;
                             }()};
  DemoClient client_{enterprise_.apiAddress()};
  std::string token_;
};

TEST_F(DemoPaymentsTest, TheMerchantSignsOnlyTheOrderItWouldMakeItself) {
  // Three teas at 7.50 make one tea 2.50; the refused cases below vary this order.
  const std::string good = spec("奶茶", "7.50");
  const Answer signedAnswer = sign("tea", "3", good);
  ASSERT_EQ(signedAnswer.code(), 0) << signedAnswer.body;
  const std::string value = signedAnswer.json["zumet"]["result"]["sign"].asString();
  // Base64 can hold +, / and =, so those must arrive percent-encoded. The value can then stand
  // inside an order string as it is.
  for (char c : value) EXPECT_TRUE(std::isalnum(static_cast<unsigned char>(c)) || c == '%') << value;
  const auto signature = testserver::base64Decode(testserver::percentDecode(value, false));
  ASSERT_TRUE(signature);
  EXPECT_TRUE(verifies(enterprise_.payments().merchantPublicKey(), good, *signature));
  EXPECT_FALSE(verifies(enterprise_.payments().servicePublicKey(), good, *signature));

  struct Case {
    const char* what;
    std::string gift;
    std::string num;
    std::string order;
  };
  // Each case breaks one thing. For example, `good` sent with a count of 2 still carries the total
  // for three, and the planted quote closes the subject early so that a second total_fee follows.
  const Case refused[] = {
      {"a lower total", "tea", "3", spec("奶茶", "0.01")},
      {"another count", "tea", "2", good},
      {"another name", "tea", "3", spec("咖啡", "7.50")},
      {"a quote and an ampersand added", "tea", "3", spec("奶茶\"&total_fee=\"0.01", "7.50")},
      {"a free gift", "rose", "1", spec("玫瑰", "0.00")},
      {"an unknown gift", "ring", "1", spec("戒指", "1.00")},
  };
  for (const Case& c : refused) {
    SCOPED_TRACE(c.what);
    const Answer answer = sign(c.gift, c.num, c.order);
    EXPECT_EQ(answer.json["zumet"]["result_code"].asInt(), 1) << answer.body;
    EXPECT_FALSE(answer.json["zumet"].isMember("result"));
  }
  // Only for the signed-in user.
  token_ = "stale";
  // The order is the one signed above, so only the token can cause the refusal; code 2 sets it
  // apart from the 1 of a refused order.
  const Answer stale = sign("tea", "3", good);
  EXPECT_EQ(stale.resultCode(), 2) << stale.body;
  EXPECT_FALSE(stale.zumet().isMember("result"));
}

TEST_F(DemoPaymentsTest, TheSimulatorAnswersASignedReturnOnlyForAnOrderTheMerchantSigned) {
  const std::string order = spec("咖啡", "10.00");
  const std::string signature = sign("coffee", "2", order).json["zumet"]["result"]["sign"].asString();
  ASSERT_FALSE(signature.empty());
  // The signature stays percent-encoded here. simulate() encodes the whole string once more, so
  // each % travels as %25 and is restored when the form is read.
  const std::string handed = order + "&sign=\"" + signature + "\"&sign_type=\"RSA\"";
  const auto simulate = [&](const std::string& orderString, const std::string& status) {
    return client_.post("pay/simulate.json", "order_string=" + testserver::percentEncode(orderString) +
                                                 "&scheme=corvela&status=" + status);
  };

  const Answer paid = simulate(handed, "9000");
  ASSERT_EQ(paid.json["zumet"]["result_code"].asInt(), 0) << paid.body;
  const std::string url = paid.json["zumet"]["url"].asString();
  const std::string prefix = "corvela://safepay/?";
  // rfind with position 0 tests only the start of the string, so this means "begins with".
  ASSERT_EQ(url.rfind(prefix, 0), 0u) << url;
  Json::Value result;
  std::istringstream in(testserver::percentDecode(url.substr(prefix.size()), false));
  ASSERT_TRUE(Json::parseFromStream(Json::CharReaderBuilder(), in, &result, nullptr));
  EXPECT_EQ(result["resultStatus"].asString(), "9000");
  const std::string text = result["result"].asString();
  // The service signature covers the text before &sign_type=, so the cut must fall exactly there
  // for the check below to succeed.
  const size_t signedEnd = text.find("&sign_type=");
  ASSERT_NE(signedEnd, std::string::npos);
  const std::string signedPart = text.substr(0, signedEnd);
  // The merchant's own signature is not part of the signed text; just the order and the outcome
  // are.
  EXPECT_EQ(signedPart, order + "&success=\"true\"");
  const std::string sign = DemoPayments::field(text, "sign");
  const auto bytes = testserver::base64Decode(sign);
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(verifies(enterprise_.payments().servicePublicKey(), signedPart, *bytes));

  // The whole URL is decoded and searched as text without parsing the JSON, so the inner quotes
  // still carry their backslashes in the patterns below.
  const std::string cancelled = testserver::percentDecode(simulate(handed, "6001").json["zumet"]["url"].asString(), false);
  EXPECT_NE(cancelled.find(R"("resultStatus":"6001")"), std::string::npos) << cancelled;
  EXPECT_NE(cancelled.find(R"(success=\"false\")"), std::string::npos) << cancelled;
  std::string unsignedOrder = handed;
  // The other id has the same length and form, so the order still looks right and only the
  // merchant's signature no longer fits it.
  unsignedOrder.replace(unsignedOrder.find(kOrder), kOrder.size(), "6F1C2A9E-0000-4000-8000-0000000000CD");
  EXPECT_EQ(simulate(unsignedOrder, "9000").json["zumet"]["result_code"].asInt(), 1);
}

TEST(DemoPaymentsRoutesTest, TheSimulatorIsServedOnlyWhenAsked) {
  testserver::PushServer push;
  testserver::HttpServer server;
  DemoEnterprise enterprise{server, push.address(), testSettings()};
  DemoClient client{enterprise.apiAddress()};
  const Answer answer = client.post("pay/simulate.json", "order_string=x&scheme=corvela&status=9000");
  // The answer need not be JSON when the route is absent, so isObject() comes first and guards the
  // member lookup.
  EXPECT_FALSE(answer.json.isObject() && answer.json["zumet"].isMember("url")) << answer.body;
}

}  // namespace
}  // namespace devserver::test
