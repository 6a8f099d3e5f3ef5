/*
 * Carries a payment out to the payment application and back. pay stores the order number as
 * pending in PaymentOrders and then records the request with its URL. On return, parseURL unpacks
 * the URL into a PaymentResult without judging it, and acceptResult decides: status, key,
 * signature, signed success flag, then the order's stored state, which credit finally changes.
 * splitPairs reads both order and result texts, so both follow the same quoting rules. A result
 * can be credited only if its order was stored as pending beforehand.
 */
#include "platform/services/PaymentClient.h"

#include "platform/core/Clock.h"
#include "platform/security/Crypto.h"
#include "platform/security/RsaKey.h"
#include "platform/services/JsonObject.h"
#include "platform/services/PaymentOrders.h"
#include "platform/services/ServiceSetting.h"
#include "platform/text/AsciiCase.h"
#include "platform/text/PercentEncoding.h"

#include <json/reader.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <memory>

namespace platform {

namespace {

constexpr std::string_view kReturnHost = "safepay";

// The offset lets parseURL cut the original text where a pair starts. Joining the pairs again
// could change a quote or another byte, and the signature would no longer match.
struct Pair {
    std::string key;
    std::string value;
    std::size_t begin { 0 }; // offset of the key
};

// `key="value"` or `key=value` pairs joined by "&". A quoted value ends at
// the first quote followed by "&" or the end, so it may hold "&" itself.
// None when the text is not made of such pairs.
std::optional<std::vector<Pair>> splitPairs(std::string_view text)
{
    // An empty text gives an empty list, not none, and a trailing "&" is accepted because the loop
    // simply ends there.
    std::vector<Pair> pairs;
    std::size_t position = 0;
    while (position < text.size()) {
        const std::size_t equals = text.find('=', position);
        if (equals == std::string_view::npos || equals == position)
            return std::nullopt;
        Pair pair { std::string(text.substr(position, equals - position)), {}, position };
        std::size_t end = 0;
        if (equals + 1 < text.size() && text[equals + 1] == '"') {
            // For a="x&y"&b=2 the scan starts at the opening quote (2) and stops at the quote at
            // 6, which has "&" after it. The value is the 3 characters from 3, x&y, and the next
            // pair begins at 8. A quote followed by another character belongs to the value.
            std::size_t quote = equals + 1;
            do {
                quote = text.find('"', quote + 1);
            } while (quote != std::string_view::npos && quote + 1 < text.size() && text[quote + 1] != '&');
            if (quote == std::string_view::npos)
                return std::nullopt;
            pair.value = std::string(text.substr(equals + 2, quote - equals - 2));
            end = quote + 1;
        } else {
            // Without a further "&", find gives npos, the largest size, and min turns it into the
            // end of the text.
            end = std::min(text.find('&', equals + 1), text.size());
            pair.value = std::string(text.substr(equals + 1, end - equals - 1));
        }
        pairs.push_back(std::move(pair));
        position = end + 1; // past the "&"
    }
    return pairs;
}

// Either key ends the signed text, whichever comes first.
bool isSignaturePair(const Pair& pair) { return pair.key == "sign" || pair.key == "sign_type"; }

std::string writeJson(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["indentation"] = "";
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

std::string member(const Json::Value& object, const char* name)
{
    // An absent member reads as a null value through the const operator[], so it ends up as ""
    // just like one of another type.
    const Json::Value& value = object[name];
    return value.isString() ? value.asString() : std::string();
}

std::optional<int> statusOf(const Json::Value& value)
{
    // The status may be a JSON number or a string that is a decimal number from first to last
    // character: "9000" gives 9000, while "", "9000x" and a number too large for int give none.
    if (value.isInt())
        return value.asInt();
    if (!value.isString())
        return std::nullopt;
    const std::string text = value.asString();
    int status = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), status);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return status;
}

}  // namespace

struct PaymentClient::State {
    // Starts as true, so pay works without any set-up by a test.
    bool installed { true };
    std::vector<PaymentRequest> requests;
};

PaymentClient& PaymentClient::shared()
{
    static PaymentClient client;
    return client;
}

std::string PaymentClient::publicKeySetting()
{
    return serviceSetting(kPublicKeyDefaultsKey, kPublicKeyEnvironmentVariable);
}

std::optional<std::string> PaymentClient::orderField(std::string_view text, std::string_view key)
{
    // One malformed pair makes the whole text unusable, even when the wanted key stood before it.
    const auto pairs = splitPairs(text);
    if (!pairs)
        return std::nullopt;
    std::optional<std::string> found;
    for (const Pair& pair : *pairs) {
        if (pair.key != key)
            continue;
        if (found)
            return std::nullopt; // ambiguous
        found = pair.value;
    }
    return found;
}

bool PaymentClient::pay(std::string_view orderString, std::string_view urlScheme)
{
    const auto state = m_states.get();
    if (!state->installed)
        return false;
    const auto outTradeNo = orderField(orderString, "out_trade_no");
    // The order is stored before the request is recorded, so a request never exists without a
    // pending order to match its result. addPending also refuses a number it already holds, so
    // handing over the same order twice fails here.
    if (!outTradeNo || !PaymentOrders::shared().addPending(*outTradeNo))
        return false;
    Json::Value request(Json::objectValue);
    request["dataString"] = std::string(orderString);
    request["fromAppUrlScheme"] = std::string(urlScheme);
    request["requestType"] = "SafePay";
    state->requests.push_back({ std::string(orderString), std::string(urlScheme),
                                "safepay://?" + text::percentEncode(writeJson(request)), *outTradeNo, Clock::now() });
    return true;
}

std::optional<PaymentResult> PaymentClient::parseURL(std::string_view url)
{
    const std::size_t schemeEnd = url.find("://");
    // Any non-empty scheme will do; it is not compared with the one given to pay.
    if (schemeEnd == std::string_view::npos || schemeEnd == 0)
        return std::nullopt;
    std::string_view rest = url.substr(schemeEnd + 3);
    if (!text::startsWithIgnoringAsciiCase(rest, kReturnHost))
        return std::nullopt;
    rest.remove_prefix(kReturnHost.size());
    if (rest.starts_with('/'))
        rest.remove_prefix(1);
    // After the host and an optional "/" the query must follow at once, which rejects longer hosts
    // such as "safepayment".
    if (!rest.starts_with('?'))
        return std::nullopt;
    const auto query = text::percentDecode(rest.substr(1));
    const auto root = query ? services::readJsonObject(*query) : std::nullopt;
    // Each step runs only if the one before gave a value, so bad escapes, bad JSON and an unusable
    // status all end in the same empty return.
    const auto status = root ? statusOf((*root)["resultStatus"]) : std::nullopt;
    if (!status)
        return std::nullopt;

    PaymentResult result;
    result.statusCode = *status;
    result.statusMessage = member(*root, "memo");
    const std::string text = member(*root, "result");
    const auto pairs = splitPairs(text);
    if (!pairs)
        return result; // no signed part: it can only be refused
    // Everything before the first signature pair is the signed text. In a="1"&sign="S" that pair
    // begins at 6, so 5 characters are kept and the joining "&" is dropped. With the signature
    // pair at 0 the signed text is empty, which acceptResult refuses.
    const auto firstSignature = std::find_if(pairs->begin(), pairs->end(), isSignaturePair);
    if (firstSignature == pairs->end()) {
        result.resultText = text;
        return result;
    }
    // The signature covers only what stands before it; nothing after it counts.
    result.resultText = text.substr(0, firstSignature->begin == 0 ? 0 : firstSignature->begin - 1);
    // If several sign pairs follow, the last one is used. The value of sign_type is not read,
    // since acceptResult checks with SHA-1 in every case.
    for (auto pair = firstSignature; pair != pairs->end(); ++pair)
        if (pair->key == "sign")
            result.signText = pair->value;
    return result;
}

PaymentVerdict PaymentClient::acceptResult(const PaymentResult& result)
{
    if (result.statusCode != kStatusPaid)
        return PaymentVerdict::NotPaid;
    // The setting is read again for each result, so a changed key takes effect without a restart.
    const auto key = RsaKey::fromPublicKey(publicKeySetting());
    if (!key)
        return PaymentVerdict::NoPublicKey;
    // Nothing in resultText may be relied on before this check has passed; the order number and
    // success flag are read from it only below.
    if (result.resultText.empty() || result.signText.empty()
        || !key->verifySha1(result.resultText, Crypto::base64Decode(result.signText)))
        return PaymentVerdict::BadSignature;
    // The status beside the text is not signed; the signed text must say it too.
    if (orderField(result.resultText, "success") != "true")
        return PaymentVerdict::NotPaid;
    // A missing or repeated out_trade_no is treated as an unknown order, so the dereference in the
    // credit call is reached only with a value.
    const auto outTradeNo = orderField(result.resultText, "out_trade_no");
    PaymentOrders& orders = PaymentOrders::shared();
    switch (outTradeNo ? orders.state(*outTradeNo) : PaymentOrderState::Unknown) {
    case PaymentOrderState::Unknown: return PaymentVerdict::UnknownOrder;
    case PaymentOrderState::Credited: return PaymentVerdict::AlreadyCredited;
    case PaymentOrderState::Unreadable: return PaymentVerdict::NotStored;
    case PaymentOrderState::Pending: break;
    }
    // credit loads the list again and repeats the pending check itself. Accepted is returned only
    // once the change has been written, so a caller may deliver the goods on that verdict alone.
    return orders.credit(*outTradeNo) ? PaymentVerdict::Accepted : PaymentVerdict::NotStored;
}

void PaymentClient::setClientInstalled(bool installed) { m_states.get()->installed = installed; }
bool PaymentClient::isClientInstalled() { return m_states.get()->installed; }
std::vector<PaymentRequest> PaymentClient::requests() { return m_states.get()->requests; }

// Builds what parseURL takes apart. With a="1" and signature S the result text becomes
// a="1"&sign_type="RSA"&sign="S", and parseURL cuts it back to a="1". The status is written as a
// string, which statusOf accepts.
std::string PaymentClient::resultURL(std::string_view urlScheme, int statusCode, std::string_view statusMessage,
                                     std::string_view resultText, std::string_view signText)
{
    std::string text(resultText);
    if (!signText.empty())
        text += "&sign_type=\"RSA\"&sign=\"" + std::string(signText) + "\"";
    Json::Value result(Json::objectValue);
    result["resultStatus"] = std::to_string(statusCode);
    result["memo"] = std::string(statusMessage);
    result["result"] = text;
    return std::string(urlScheme) + "://" + std::string(kReturnHost) + "/?" + text::percentEncode(writeJson(result));
}

}  // namespace platform
