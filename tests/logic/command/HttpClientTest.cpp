/*
 * Exercises the client base without any server: static helpers are called directly, and transport
 * events are invoked by hand on a subclass that records what reaches onResponse. Error events must
 * come out as the client's own JSON answers, through the same handler as real ones. The last test
 * goes through httpRequestEx, where a canned text or file takes the place of the network and is
 * delivered before the call returns.
 */
#include "logic/command/HttpClient.h"
#include "logic/core/DocumentFiles.h"
#include "logic/core/StyledJson.h"

#include "CommandTestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

// Captures what the base hands to onResponse.
class CapturingClient : public HttpClient {
public:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override
    {
        // Built from pointer and length, so the record is a copy of its own and a NUL inside the
        // body does not cut it short.
        responses.emplace_back(body, length);
        lastHeaders = headers;
    }
    std::vector<std::string> responses;
    HttpHeaders lastHeaders;
};

TEST(HttpClientTest, FormTextAndCacheKeyFollowKeyOrderWithATrailingAmpersand)
{
    const HttpClient::Parameters parameters { { "b", "2" }, { "a", "1" } };
    EXPECT_EQ(HttpClient::formText(parameters), "a=1&b=2&");
    // Without parameters the result is empty, not a lone ampersand, because the ampersand belongs
    // to each pair.
    EXPECT_EQ(HttpClient::formText({}), "");
    EXPECT_EQ(HttpClient::cacheKeyFor("u", HttpClient::POST, parameters), "u_post_a=1&b=2&");
    EXPECT_EQ(HttpClient::cacheKeyFor("u", HttpClient::GET, parameters), "u_get_a=1&b=2&");
    // Just POST and GET have names of their own in the key. PUT and DELETE share "other", so the
    // same address and parameters give both the same key.
    EXPECT_EQ(HttpClient::cacheKeyFor("u", HttpClient::PUT, {}), "u_other_");
    EXPECT_EQ(HttpClient::cacheKeyFor("u", HttpClient::DELETE, {}), "u_other_");
}

TEST(HttpClientTest, ValuesAreEncodedOnceInTheFormButKeptRawInTheCacheKey)
{
    const HttpClient::Parameters parameters { { "v", "a&b=c+d%e 中" }, { "plain", "AZaz09-._~" } };
    // Letters, digits and -._~ stay as they are. A space becomes %20, not a plus sign, and 中
    // becomes its three UTF-8 bytes, %E4%B8%AD. "plain" sorts before "v".
    EXPECT_EQ(HttpClient::formText(parameters), "plain=AZaz09-._~&v=a%26b%3Dc%2Bd%25e%20%E4%B8%AD&");
    // The key keeps the raw values, so an & or = inside a value looks just like a separator. It
    // serves for comparing, not for parsing back.
    EXPECT_EQ(HttpClient::cacheKeyFor("u", HttpClient::GET, parameters), "u_get_plain=AZaz09-._~&v=a&b=c+d%e 中&");
}

TEST(HttpClientTest, SyntheticAnswerIsStyledJsonReachingTheHandler)
{
    struct Case {
        std::function<void(HttpClient&)> event;
        int code;
        const char* message;
    };
    // Each row fires one transport event. The first passes an 11-byte server body that must not
    // show up in the answer. Codes -3 and -4 share one text and differ only by number, while -6
    // appends the unpacking error, here 61.
    const Case cases[] = {
        { [](HttpClient& c) { c.onHttpNot200Response({ { "resultCode", "500" } }, "server body", 11); }, -2,
          "服务器请求失败" },
        { [](HttpClient& c) { c.onHttpDisconnectWithTimeout(); }, -3, "服务器响应超时" },
        { [](HttpClient& c) { c.onHttpDisconnectWithError("platform.url"); }, -4, "服务器响应超时" },
        { [](HttpClient& c) { c.onDecompressGzipFailed(61); }, -6, "解压gzip数据失败；失败错误码 = 61" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        CapturingClient client;
        client.setEncrypt(true); // a synthetic answer is plain JSON and passes unchanged
        client.setUseMsgCache(true);
        c.event(client);
        ASSERT_EQ(client.responses.size(), 1u);
        Json::Value expected(Json::objectValue);
        expected["code"] = c.code;
        expected["msg"] = c.message;
        expected["op"] = "netError";
        // The comparison is byte for byte, so layout and key order have to match the styled writer
        // as well as the values.
        EXPECT_EQ(client.responses[0], logic::toStyledString(expected));
        EXPECT_NE(client.responses[0].find(c.message), std::string::npos); // raw UTF-8
        // The first event did supply a resultCode header, yet the handler gets none: a synthetic
        // answer never passes on the server's headers.
        EXPECT_TRUE(client.lastHeaders.empty());
        EXPECT_FALSE(client.isFromNetwork());
    }
}

TEST(HttpClientTest, DecryptResponsePassesPlainJsonAndRefusesGarbage)
{
    CapturingClient client;
    std::optional<std::string> out;
    client.DecryptResponse(R"({"code":0})", out);
    EXPECT_EQ(out, R"({"code":0})");

    // Emptied first, since a value left from the call above would look like a successful result if
    // the refusal leaves the output untouched.
    out.reset();
    client.DecryptResponse("bm90IGVuY3J5cHRlZA==", out);
    EXPECT_FALSE(out);
}

TEST(HttpClientTest, LifetimesAreDecimalTexts)
{
    HttpClient client;
    client.configMsgCache(3600, 3600);
    EXPECT_EQ(client.useLifetime(), "3600");
    EXPECT_EQ(client.storageLifetime(), "3600");
    // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so the text shows that
    // the lifetime is not cut to 32 bits.
    client.configMsgCache(10, 5000000000);
    EXPECT_EQ(client.useLifetime(), "10");
    EXPECT_EQ(client.storageLifetime(), "5000000000");
}

TEST(HttpClientTest, OnlyObjectsAreAnswers)
{
    Json::Value root;
    // The length of 19 covers the 18 characters and the literal's closing NUL. Neither the
    // trailing comment nor that NUL stops the object from being accepted.
    EXPECT_TRUE(HttpClient::parseResponse(R"({"code":3} // note)", 19, root));
    EXPECT_EQ(root["code"].asInt(), 3);
    // The explicit length keeps the bytes after the NUL: 10 for the object, 1 for the NUL and 7 of
    // garbage. Parsing has to succeed despite that tail.
    const std::string withNul("{\"code\":1}\0garbage", 18);
    EXPECT_TRUE(HttpClient::parseResponse(withNul.data(), withNul.size(), root));
    // The first three are valid JSON and are still refused, because callers look up members such
    // as "code", which only an object has.
    for (const char* text : { "123", "\"x\"", "[1]", "<html>", "" })
        EXPECT_FALSE(HttpClient::parseResponse(text, std::strlen(text), root)) << text;
    EXPECT_FALSE(HttpClient::parseResponse(nullptr, 0, root));
}

// The canned-answer hook of the test builds: the text, or the content of the
// file it names, stripped of blanks, instead of the network.
class CannedClient : public CapturingClient {
public:
    CannedClient(std::string text, bool isFile)
        : m_text(std::move(text))
        , m_isFile(isFile)
    {
        // The hook is consulted only while this inherited switch is on, so it is set before any
        // request can be made.
        kickBackOn = true;
    }
    std::string kickBack(bool& isFileName, HttpHeaders&) override
    {
        // Tells the base how to take the returned text: as the answer itself or as the name of a
        // file holding it.
        isFileName = m_isFile;
        return m_text;
    }

private:
    std::string m_text;
    bool m_isFile;
};

TEST(HttpClientTest, CannedAnswerReplacesTheNetworkWhenSwitchedOn)
{
    const std::string content = "{ \"code\" : 0,\r\n\t\"msg\" : \"canned\" }";
    // The file must exist before the second round, which passes just its name and expects the same
    // stripped content as the first.
    ASSERT_TRUE(writeFileToDocumentPath("canned.json", content.size(), content.data()));
    for (bool isFile : { false, true }) {
        SCOPED_TRACE(isFile);
        CannedClient client(isFile ? "canned.json" : content, isFile);
        HttpHeaders headers;
        client.httpRequestEx("http://127.0.0.1:1/x", HttpClient::POST, headers, {}, nullptr);
        // Nothing pumps the loop before this check, so the canned answer has to arrive inside
        // httpRequestEx. The absent transport below shows that no connection was started.
        ASSERT_EQ(client.responses.size(), 1u);
        EXPECT_EQ(client.responses[0], R"({"code":0,"msg":"canned"})");
        EXPECT_FALSE(client.isFromNetwork());
        EXPECT_FALSE(client.hasTransport());
    }
}

} // namespace
