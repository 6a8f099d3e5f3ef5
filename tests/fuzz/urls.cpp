// URLs from outside: the payment service's return URL and the fields of its
// result text, the request URL parser and the toolkit's scheme reader.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/net/Url.h"
#include "platform/services/PaymentClient.h"
#include "platform/ui/Application.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::string_view text = fuzz::textOf(data, size);

    if (const auto result = platform::PaymentClient::parseURL(text)) {
        (void)platform::PaymentClient::orderField(result->resultText, "out_trade_no");
        (void)platform::PaymentClient::orderField(result->resultText, "success");
    }
    (void)platform::PaymentClient::orderField(text, "out_trade_no");

    if (const auto url = platform::Url::parse(text))
        (void)url->schemeHostPath();
    // Escaping makes any text parseable or leaves it without a scheme; doing
    // it twice changes nothing.
    const std::string escaped = platform::Url::escapeInvalidCharacters(text);
    if (platform::Url::escapeInvalidCharacters(escaped) != escaped)
        std::abort();
    (void)platform::loggableUrl(text);

    (void)ui::urlScheme(text);
    return 0;
}
