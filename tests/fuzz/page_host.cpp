// A web page from outside: its text read into the page document and walked
// every way the web view walks it, a script address checked for its origin,
// and the page's scripts run in the page host (with the text after the last
// line break evaluated as a call, as the reply bar's is), their requests
// answered and the page read back.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/web/PageDocument.h"
#include "platform/ui/PageHost.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kPage = "http://127.0.0.1:8080/notice/detail.html?id=1&token=t";

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::string_view text = fuzz::textOf(data, size);

    ui::PageDocument document(text, 256 * 1024);
    (void)document.title();
    (void)document.scripts();
    (void)document.visibleText();
    (void)document.innerHTML(document.body());
    if (document.bytes() > 256 * 1024)
        std::abort();
    const std::size_t cut = text.rfind('\n');
    const std::string_view call = cut == std::string_view::npos ? std::string_view() : text.substr(cut + 1);
    if (const auto url = ui::PageHost::sameOriginUrl(kPage, call.substr(0, 2048)))
        if (url->rfind("http://127.0.0.1:8080/", 0) != 0)
            std::abort();

    // A script that never ends is ended at its deadline; its thread goes
    // then. Should that ever fail, the inputs only read the page.
    if (ui::PageHost::runawayScripts() >= 2)
        return 0;
    ui::PageHost::Limits limits;
    limits.engineBytes = 4 * 1024 * 1024;
    limits.documentBytes = 256 * 1024;
    limits.deadline = std::chrono::milliseconds(200);
    limits.scriptBudget = std::chrono::milliseconds(400);
    ui::PageHost host(text, kPage, limits);
    host.runPageScripts();
    if (!call.empty())
        (void)host.evaluate(call);
    for (const ui::PageHost::Request& request : host.takeRequests())
        host.deliver(request.id, request.sameOrigin ? 200 : 0, "{\"zumet\":{\"result_code\":0,\"reply\":\"r\"}}");
    (void)host.evaluate("document.body.innerHTML");
    (void)host.shownText();
    return 0;
}
