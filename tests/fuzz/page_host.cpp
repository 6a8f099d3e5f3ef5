// A web page from outside: its text read into the page document and walked
// every way the web view walks it, a script address checked for its origin,
// and the page's scripts run in the page engine in-process, as the page
// program runs them (with the text after the last line break evaluated as a
// call, as the reply bar's is), their requests answered and the page read
// back. The engine's own check ends a script at its deadline; what only the
// page's process being ended can stop (a native that runs on) passes the
// harness's time limit and is reported as slow.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/ui/PageHost.h"
#include "platform/web/PageDocument.h"
#include "platform/web/PageEngine.h"

#include <chrono>
#include <cstdlib>
#include <string>

namespace {

constexpr const char* kPage = "http://127.0.0.1:8080/notice/detail.html?id=1&token=t";
constexpr const char* kAnswer = "{\"zumet\":{\"result_code\":0,\"reply\":\"r\"}}";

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

    web::PageLimits limits;
    limits.engineBytes = 4 * 1024 * 1024;
    limits.documentBytes = 256 * 1024;
    limits.deadline = std::chrono::milliseconds(200);
    limits.scriptBudget = std::chrono::milliseconds(400);
    // A request the script waits for is checked as the host checks it and
    // answered without the network.
    auto waiter = [](const web::PageRequest& request, std::chrono::milliseconds) {
        web::PageAnswer answer;
        if (ui::PageHost::sameOriginUrl(kPage, request.url)
            && ui::PageHost::isSendable(request.method, request.contentType)) {
            answer.status = 200;
            answer.text = kAnswer;
        }
        return answer;
    };
    web::PageEngine engine(kPage, limits, waiter);
    engine.read(text);
    engine.runPageScripts();
    if (!call.empty())
        (void)engine.evaluate(call);
    for (const web::PageRequest& request : engine.takeRequests()) {
        const bool sent = ui::PageHost::sameOriginUrl(kPage, request.url)
            && ui::PageHost::isSendable(request.method, request.contentType);
        engine.deliver(request.id, sent ? 200 : 0, kAnswer);
    }
    (void)engine.evaluate("document.body.innerHTML");
    (void)engine.shown();
    (void)engine.takeErrors();
    return 0;
}
