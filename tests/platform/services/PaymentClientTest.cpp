/*
 * Checks how an order is handed to the payment application and what a returned result must satisfy
 * before the order is credited. The tests play the other side themselves: a generated RSA key
 * stands for the payment service and signs result texts, while its public half goes into the
 * setting the client reads. A result arrives as a URL, is taken apart by parseURL and is judged by
 * acceptResult, which also needs the order to be pending from an earlier pay. Client and order
 * book are shared objects, and tests count on finding both empty.
 */
#include "platform/services/PaymentClient.h"

#include "platform/security/Crypto.h"
#include "platform/security/RsaKey.h"
#include "platform/services/PaymentOrders.h"
#include "platform/storage/UserDefaults.h"
#include "platform/text/PercentEncoding.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>

using platform::Crypto;
using platform::PaymentClient;
using platform::PaymentOrders;
using platform::PaymentOrderState;
using platform::PaymentResult;
using platform::PaymentVerdict;
using platform::RsaKey;

namespace {

constexpr const char* kScheme = "tavrinEnterprisecorvelassistant";
constexpr const char* kOrderNo = "0F8FAD5B-D9CB-469F-A165-70867728950E";

// Builds an order as name="value" pairs joined by "&". The subject has an "&" inside its quotes,
// so code that split the text at each "&" would misread it.
std::string orderText(const std::string& outTradeNo)
{
    return "partner=\"1234567890123456\"&seller=\"shop@example.com\"&out_trade_no=\"" + outTradeNo
        + "\"&subject=\"玫瑰 & 花\"&body=\"Corvela礼物\"&total_fee=\"1.00\"&notify_url=\"http://127.0.0.1/notify\"";
}

// The payment service's key as the setting holds it: Base64 with the line
// breaks written as spaces.
std::string settingForm(const RsaKey& key)
{
    std::string text;
    for (char c : key.publicKeyPem())
        text += c == '\n' ? ' ' : c;
    // "KEY----- " is 9 characters long, so begin is the first Base64 character after the opening
    // line. Cutting at " -----END" leaves no space at either end, only those between the lines.
    const auto begin = text.find("KEY----- ") + 9;
    return text.substr(begin, text.find(" -----END") - begin);
}

std::string signatureOf(const RsaKey& key, const std::string& text)
{
    // value() throws when signing fails, so no test carries on with an empty signature by
    // accident.
    return Crypto::base64Encode(key.signSha1(text).value());
}

class PaymentClientTest : public testing::Test {
protected:
    // One key pair serves the whole suite, because generating RSA keys is slow and the tests only
    // read it.
    static void SetUpTestSuite() { s_service = RsaKey::generate(1024); }

    void SetUp() override
    {
        // A fatal failure here makes googletest skip the test body, so the tests can dereference
        // s_service without checking it again.
        ASSERT_TRUE(s_service);
        platform::UserDefaults::standard().setObjectForKey(settingForm(*s_service),
                                                           PaymentClient::kPublicKeyDefaultsKey);
    }

    // Hands an order over as the gift purchase does.
    void handOver(const std::string& outTradeNo)
    {
        // The merchant's signature is a made-up value that pay still accepts. The signature
        // verified in these tests is the one on the returned result.
        const std::string order = orderText(outTradeNo) + "&sign=\"merchant%2Bsig\"&sign_type=\"RSA\"";
        ASSERT_TRUE(client.pay(order, kScheme));
    }

    // The result the payment application returns for `outTradeNo`, signed by `signer`.
    std::optional<PaymentResult> paidResult(const std::string& outTradeNo, const RsaKey& signer, int status = 9000)
    {
        // The signature covers exactly the text that goes into the URL, so the result verifies
        // when the signer is the service's key and fails for another one.
        const std::string text = orderText(outTradeNo) + "&success=\"true\"";
        return PaymentClient::parseURL(PaymentClient::resultURL(kScheme, status, "支付成功", text, signatureOf(signer, text)));
    }

    static inline std::optional<RsaKey> s_service;
    PaymentClient& client = PaymentClient::shared();
};

}  // namespace

TEST_F(PaymentClientTest, AHandedOverOrderIsRecordedAndPending)
{
    handOver(kOrderNo);
    const auto requests = client.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].outTradeNo, kOrderNo);
    EXPECT_EQ(requests[0].urlScheme, kScheme);
    // Only the beginning is compared, as handOver adds the signature fields after the order text.
    EXPECT_TRUE(requests[0].orderString.starts_with(orderText(kOrderNo)));
    ASSERT_TRUE(requests[0].url.starts_with("safepay://?"));
    const auto query = platform::text::percentDecode(requests[0].url.substr(11));
    ASSERT_TRUE(query);
    EXPECT_NE(query->find("\"requestType\":\"SafePay\""), std::string::npos) << *query;
    EXPECT_EQ(PaymentOrders::shared().pendingOrders(), std::vector<std::string> { kOrderNo });
}

TEST_F(PaymentClientTest, AValidResultForThePendingOrderIsAcceptedOnce)
{
    handOver(kOrderNo);
    const auto result = paidResult(kOrderNo, *s_service);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->statusCode, 9000);
    EXPECT_EQ(result->statusMessage, "支付成功");
    // The result text is the signed part alone, without the signature fields, because the
    // signature is checked against exactly these bytes.
    EXPECT_EQ(result->resultText, orderText(kOrderNo) + "&success=\"true\"");

    EXPECT_EQ(client.acceptResult(*result), PaymentVerdict::Accepted);
    EXPECT_EQ(PaymentOrders::shared().state(kOrderNo), PaymentOrderState::Credited);
    // The signature is as good as it was the first time, so it cannot stop a replay. What stops it
    // is that the order is already Credited.
    EXPECT_EQ(client.acceptResult(*result), PaymentVerdict::AlreadyCredited) << "a replay";
}

TEST_F(PaymentClientTest, ResultsThatMustNotCreditAnythingAreRefused)
{
    handOver(kOrderNo);
    const auto stranger = RsaKey::generate(1024);
    ASSERT_TRUE(stranger);
    const std::string paidText = orderText(kOrderNo) + "&success=\"true\"";
    const std::string otherOrderText = orderText("ANOTHER-ORDER") + "&success=\"true\"";
    // This signature fits paidText only. The tampered text differs just in its fee, 9.99 for 1.00,
    // and that is enough to make the signature fail.
    const std::string validSign = signatureOf(*s_service, paidText);
    std::string tampered = paidText;
    tampered.replace(tampered.find("1.00"), 4, "9.99");
    // This text and the next are properly signed when used below, so it is their content that gets
    // them refused: one says success="false", the other has no success field.
    const std::string failedText = orderText(kOrderNo) + "&success=\"false\"";
    const std::string silentText = orderText(kOrderNo);

    // Paid means that the status is 9000 and that the signed text says success="true". The "not
    // paid" case has the right text with status 6001, and the last two have the right status with
    // the wrong text.
    const struct {
        const char* what;
        std::string url;
        PaymentVerdict verdict;
    } cases[] = {
        { "signed by another key", PaymentClient::resultURL(kScheme, 9000, "", paidText, signatureOf(*stranger, paidText)),
          PaymentVerdict::BadSignature },
        { "text changed after signing", PaymentClient::resultURL(kScheme, 9000, "", tampered, validSign),
          PaymentVerdict::BadSignature },
        { "unsigned", PaymentClient::resultURL(kScheme, 9000, "", paidText, ""), PaymentVerdict::BadSignature },
        { "garbage signature", PaymentClient::resultURL(kScheme, 9000, "", paidText, "!!!"), PaymentVerdict::BadSignature },
        { "validly signed, but for an order never handed over",
          PaymentClient::resultURL(kScheme, 9000, "", otherOrderText, signatureOf(*s_service, otherOrderText)),
          PaymentVerdict::UnknownOrder },
        { "not paid", PaymentClient::resultURL(kScheme, 6001, "用户中途取消", paidText, validSign),
          PaymentVerdict::NotPaid },
        { "status paid, but the signed text says it failed",
          PaymentClient::resultURL(kScheme, 9000, "", failedText, signatureOf(*s_service, failedText)),
          PaymentVerdict::NotPaid },
        { "status paid, but the signed text says nothing of success",
          PaymentClient::resultURL(kScheme, 9000, "", silentText, signatureOf(*s_service, silentText)),
          PaymentVerdict::NotPaid },
    };
    // All cases run against the same pending order. That works only because a refused result
    // leaves the order as it was, which is checked after the loop.
    for (const auto& c : cases) {
        const auto result = PaymentClient::parseURL(c.url);
        // Parsing does not judge: even the unsigned URL and the one with a garbage signature give
        // a result, and the verdict comes from acceptResult.
        ASSERT_TRUE(result) << c.what;
        EXPECT_EQ(client.acceptResult(*result), c.verdict) << c.what;
    }
    EXPECT_EQ(PaymentOrders::shared().state(kOrderNo), PaymentOrderState::Pending) << "still payable";
}

TEST_F(PaymentClientTest, OnlyTheSignedPartOfAResultCounts)
{
    handOver(kOrderNo);
    const std::string otherOrderText = orderText("ANOTHER-ORDER") + "&success=\"true\"";
    // A valid result for another order with our pending order added after the signature.
    const std::string forged = otherOrderText + "&sign_type=\"RSA\"&sign=\"" + signatureOf(*s_service, otherOrderText)
        + "\"&out_trade_no=\"" + kOrderNo + "\"";
    // Put together by hand, since the forged text brings its own signature fields. The quotes in
    // it are escaped so that it stays a single JSON string.
    const std::string json = "{\"resultStatus\":\"9000\",\"memo\":\"\",\"result\":\"" + [&] {
        std::string escaped;
        for (char c : forged)
            escaped += c == '"' ? std::string("\\\"") : std::string(1, c);
        return escaped;
    }() + "\"}";
    const auto result = PaymentClient::parseURL(std::string(kScheme) + "://safepay/?" + platform::text::percentEncode(json));
    ASSERT_TRUE(result);
    // The text stops before the signature fields, so the order number added behind them is not
    // seen. The signature then verifies, but for an order that was never handed over.
    EXPECT_EQ(result->resultText, otherOrderText);
    EXPECT_EQ(client.acceptResult(*result), PaymentVerdict::UnknownOrder);
    EXPECT_EQ(PaymentOrders::shared().state(kOrderNo), PaymentOrderState::Pending);
}

TEST_F(PaymentClientTest, TheKeyComesFromASettingOnly)
{
    handOver(kOrderNo);
    const auto result = paidResult(kOrderNo, *s_service);
    ASSERT_TRUE(result);
    // With the user default gone, the environment variable is the only source left.
    platform::UserDefaults::standard().removeObjectForKey(PaymentClient::kPublicKeyDefaultsKey);
    {
        test::ScopedEnv noKey(PaymentClient::kPublicKeyEnvironmentVariable, nullptr);
        EXPECT_EQ(client.acceptResult(*result), PaymentVerdict::NoPublicKey);
    }
    {
        test::ScopedEnv badKey(PaymentClient::kPublicKeyEnvironmentVariable, "not a key");
        // A key that cannot be read counts as no key. Neither of these refusals uses up the order,
        // as the same result is accepted at the end.
        EXPECT_EQ(client.acceptResult(*result), PaymentVerdict::NoPublicKey);
    }
    test::ScopedEnv fromEnvironment(PaymentClient::kPublicKeyEnvironmentVariable, settingForm(*s_service).c_str());
    EXPECT_EQ(client.acceptResult(*result), PaymentVerdict::Accepted);
}

TEST_F(PaymentClientTest, NothingIsHandedOverWithoutTheApplicationOrAnOrderNumber)
{
    client.setClientInstalled(false);
    EXPECT_FALSE(client.pay(orderText(kOrderNo), kScheme));
    client.setClientInstalled(true);
    // An order number that is missing, empty or given twice is refused, since a later result could
    // not be matched to one order.
    EXPECT_FALSE(client.pay("partner=\"1\"&seller=\"s\"", kScheme));
    EXPECT_FALSE(client.pay(orderText("") , kScheme));
    EXPECT_FALSE(client.pay(orderText(kOrderNo) + "&out_trade_no=\"SECOND\"", kScheme)) << "ambiguous";
    // A refused call leaves no trace in the requests or in the order book, so the same order can
    // still be handed over below.
    EXPECT_TRUE(client.requests().empty());
    EXPECT_TRUE(PaymentOrders::shared().pendingOrders().empty());

    EXPECT_TRUE(client.pay(orderText(kOrderNo), kScheme));
    EXPECT_FALSE(client.pay(orderText(kOrderNo), kScheme)) << "one order is handed over once";
}

TEST(PaymentClientUrlTest, OnlyPaymentReturnsAreParsed)
{
    const std::string json = "{\"resultStatus\":\"4000\",\"memo\":\"系统异常\",\"result\":\"\"}";
    const auto failed = PaymentClient::parseURL(std::string(kScheme) + "://safepay/?" + platform::text::percentEncode(json));
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->statusCode, 4000);
    EXPECT_EQ(failed->statusMessage, "系统异常");
    EXPECT_TRUE(failed->resultText.empty());
    EXPECT_TRUE(failed->signText.empty());

    // In turn: nothing, no scheme, another host, no "?", JSON that is not an object, no status, a
    // status with a letter in it, a status that is a list, an object without its closing brace, a
    // UTF-8 character cut after two of its three bytes, and 100000 open brackets, a depth that
    // could exhaust the stack of a recursive parser.
    const std::string refused[] = {
        "",
        "safepay",
        std::string(kScheme) + "://other/?" + platform::text::percentEncode(json),
        std::string(kScheme) + "://safepay/" + platform::text::percentEncode(json),
        std::string(kScheme) + "://safepay/?" + platform::text::percentEncode("[1,2]"),
        std::string(kScheme) + "://safepay/?" + platform::text::percentEncode("{\"memo\":\"no status\"}"),
        std::string(kScheme) + "://safepay/?" + platform::text::percentEncode("{\"resultStatus\":\"90x0\"}"),
        std::string(kScheme) + "://safepay/?" + platform::text::percentEncode("{\"resultStatus\":[9000]}"),
        std::string(kScheme) + "://safepay/?%7B%22resultStatus%22%3A%229000%22",
        std::string(kScheme) + "://safepay/?%E4%B8",
        std::string(kScheme) + "://safepay/?" + std::string(100000, '[') ,
    };
    // The message is cut to 80 characters, because the last URL is more than 100000 long.
    for (const auto& url : refused)
        EXPECT_FALSE(PaymentClient::parseURL(url)) << url.substr(0, 80);
}

TEST(PaymentClientUrlTest, OrderFieldsAreReadAsTheOrderWritesThem)
{
    const std::string order = orderText(kOrderNo);
    EXPECT_EQ(PaymentClient::orderField(order, "out_trade_no"), kOrderNo);
    EXPECT_EQ(PaymentClient::orderField(order, "subject"), "玫瑰 & 花") << "a quoted value may hold \"&\"";
    EXPECT_EQ(PaymentClient::orderField("a=1&b=\"\"", "a"), "1");
    // A field that is present but empty gives an empty string, while a missing one gives no value,
    // so a caller can tell the two apart.
    EXPECT_EQ(PaymentClient::orderField("a=1&b=\"\"", "b"), "");
    EXPECT_FALSE(PaymentClient::orderField(order, "sign"));
    EXPECT_FALSE(PaymentClient::orderField("a=1&a=2", "a")) << "ambiguous";
    EXPECT_FALSE(PaymentClient::orderField("a=\"unterminated", "a"));
    EXPECT_FALSE(PaymentClient::orderField("=1", ""));
}
