#include "platform/net/UrlConnection.h"

#include "tests/server/HttpServer.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <curl/curl.h>
#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::UrlConnection;
using platform::UrlRequest;

// What libcurl holds on the heap, counted through its memory hooks. They are
// installed before anything in this program starts libcurl.
std::atomic<long long> g_curlBytes { 0 };

void* countedMalloc(size_t size)
{
    void* block = std::malloc(size);
    if (block)
        g_curlBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

void countedFree(void* block)
{
    if (block)
        g_curlBytes -= static_cast<long long>(malloc_usable_size(block));
    std::free(block);
}

void* countedRealloc(void* block, size_t size)
{
    const long long before = block ? static_cast<long long>(malloc_usable_size(block)) : 0;
    void* moved = std::realloc(block, size);
    if (moved)
        g_curlBytes += static_cast<long long>(malloc_usable_size(moved)) - before;
    else if (size == 0)
        g_curlBytes -= before;
    return moved;
}

char* countedStrdup(const char* text)
{
    char* copy = strdup(text);
    if (copy)
        g_curlBytes += static_cast<long long>(malloc_usable_size(copy));
    return copy;
}

void* countedCalloc(size_t count, size_t size)
{
    void* block = std::calloc(count, size);
    if (block)
        g_curlBytes += static_cast<long long>(malloc_usable_size(block));
    return block;
}

const bool g_curlCounted = curl_global_init_mem(CURL_GLOBAL_DEFAULT, countedMalloc, countedFree, countedRealloc,
                                                countedStrdup, countedCalloc)
    == CURLE_OK;

class Responses : public platform::UrlConnectionDelegate {
public:
    void connectionDidReceiveResponse(UrlConnection&, const platform::UrlResponse&) override { ++count; }
    int count { 0 };
};

// Starts `count` POSTs of `bodyBytes` each to a server that takes them,
// answers its headers and then falls silent, so that every body stays with
// its connection; what libcurl took for them once all were answered. Then
// ends them.
long long curlBytesFor(const std::string& url, int count, std::size_t bodyBytes,
                       std::vector<std::unique_ptr<UrlConnection>>& connections)
{
    const long long before = g_curlBytes.load();
    auto answered = std::make_shared<Responses>();
    for (int i = 0; i < count; ++i) {
        UrlRequest request { url, "POST" };
        request.body.assign(bodyBytes, std::uint8_t('a' + i));
        connections.push_back(std::make_unique<UrlConnection>(std::move(request), answered.get()));
        connections.back()->start();
    }
    EXPECT_TRUE(test::pumpUntil([&] { return answered->count == count; }));
    const long long taken = g_curlBytes.load() - before;
    for (auto& connection : connections)
        connection->cancel();
    return taken;
}

TEST(UrlConnectionBodyTest, BodiesQueuedUpToABudgetAreHeldOnceLibcurlIncluded)
{
    ASSERT_TRUE(g_curlCounted);
    testserver::HttpServer server;
    server.route("POST", "/slow", testserver::Response::stallAfterHeaders());
    const std::string url = server.baseUrl() + "slow";
    constexpr std::size_t kBody = 256 * 1024;
    constexpr std::size_t kBudget = 2 * 1024 * 1024;
    constexpr int kBodies = int(kBudget / kBody);

    // The first exchanges also make libcurl's lasting state.
    std::vector<std::unique_ptr<UrlConnection>> first, half, whole;
    curlBytesFor(url, kBodies, kBody / 2, first);
    const long long forHalf = curlBytesFor(url, kBodies, kBody / 2, half);
    const long long forWhole = curlBytesFor(url, kBodies, kBody, whole);
    std::size_t held = 0;
    for (const auto& connection : whole)
        held += connection->request().body.size();
    EXPECT_EQ(held, kBudget);
    // What libcurl holds in proportion to the bodies (its buffers per
    // exchange are the same for both sizes): twice what doubling them
    // added. A copy of each body would be the budget again; its own
    // bookkeeping moves by a few kilobytes with what ran before.
    const long long libcurls = 2 * (forWhole - forHalf);
    EXPECT_LT(libcurls, static_cast<long long>(kBody)) << "libcurl holds " << libcurls << " bytes of the bodies";
}

} // namespace
