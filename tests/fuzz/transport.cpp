// An answer's way through the real transport: the loopback server sends the
// input as the body of one answer, gzip-encoded or not as the first byte
// says, with the status it picks; the transport reports it and a 200 body is
// read as a command answer. The body's bytes themselves are what a hostile
// server controls (a "gzip" body is sent as it is, so broken streams and
// huge expansions arrive as such).

#include "tests/fuzz/FuzzSupport.h"

#include "logic/command/CommandAnswer.h"
#include "logic/command/HttpClient.h"
#include "logic/command/HttpModule.h"
#include "platform/core/RunLoop.h"
#include "tests/server/HttpServer.h"

#include <cstdlib>
#include <memory>
#include <string>

namespace {

using testserver::Response;

class Reports : public IHttpCallback {
public:
    void onHttpResponse(const HttpHeaders&, const char* body, std::size_t length) override
    {
        (void)logic::CommandAnswer::read(body, length);
        done = true;
    }
    void onHttpNot200Response(const HttpHeaders&, const char*, std::size_t) override { done = true; }
    void onHttpDisconnectWithTimeout() override { done = true; }
    void onHttpDisconnectWithError(const char*) override { done = true; }
    void onDecompressGzipFailed(const int&) override { done = true; }

    bool done { false };
};

constexpr int kStatuses[] = { 200, 200, 404, 500 };

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    static testserver::HttpServer server;
    static const std::string address = server.baseUrl() + "answer";

    const std::uint8_t pick = fuzz::takeByte(data, size);
    Response answer = Response::text(std::string(fuzz::textOf(data, size)), kStatuses[pick % 4]);
    if (pick & 0x10)
        answer.withHeader("Content-Encoding", "gzip");
    if (pick & 0x20)
        answer.withHeader("Content-Type", "application/json; charset=utf-8");
    // The server keeps every request it saw; a long search must not.
    server.clearRecords();
    server.script("*", "/answer", { answer });

    Reports reports;
    auto transport = std::make_unique<HttpModule>();
    transport->setHttpCallback(&reports);
    if (transport->httpRequest(address, HttpClient::GET, {}, nullptr, 0, nullptr) != 0)
        std::abort();
    // Every exchange ends in exactly one report; the loop's own guard keeps
    // a missing one from hanging the search.
    if (!platform::RunLoop::main().runUntil([&] { return reports.done; }, 10.0))
        std::abort();
    return 0;
}
