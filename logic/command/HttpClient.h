#pragma once
// The HTTP side of every command (its second base class): sends the one
// request of the command through a transport of its own, in the clear or in
// the encrypted envelope, answers from the response cache or stores the
// answer there, and turns every transport failure into a small JSON answer,
// so that a command handles successes and failures on one path. Main thread
// only.
//
// A cached answer arrives inside httpRequestEx, every other one on a later
// pass of the main run loop. The handler that receives it ends by deleting
// the command, so no member is touched after an answer has been handed on.

#include "logic/command/IHttp.h"
#include "logic/command/IHttpCallback.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include <json/value.h>

class HttpClient : public IHttpCallback {
public:
    enum HttpMethodType { POST = 0, GET = 1, PUT = 2, DELETE = 3 };
    using Parameters = std::map<std::string, std::string>;

    // Messages of the synthetic answers and of an unreadable one.
    static constexpr const char* kNot200Message = "服务器请求失败";
    static constexpr const char* kTimeoutMessage = "服务器响应超时";
    static constexpr const char* kDisconnectMessage = "服务器响应超时";
    static constexpr const char* kGzipFailedMessage = "解压gzip数据失败；失败错误码 = ";
    static constexpr const char* kDataErrorMessage = "数据错误,请重试";
    static constexpr std::size_t kMaxCachedBody = 39999;

    HttpClient() = default;
    ~HttpClient() override;
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
    void onHttpNot200Response(const HttpHeaders& headers, const char* body, std::size_t length) override;
    void onHttpDisconnectWithTimeout() override;
    void onHttpDisconnectWithError(const char* message) override;
    void onDecompressGzipFailed(const int& code) override;

    // The answer after unwrapping, for commands that handle it there.
    virtual void onResponse(const HttpHeaders& headers, const char* body, std::size_t length);
    // Sends a ready-made body. `userData` is an integer tag (0 for commands).
    virtual void httpRequest(const std::string& url, HttpMethodType method, const HttpHeaders& headers,
                             const char* body, std::size_t length, void* userData);
    // Forms the request from `parameters` (each value percent-encoded once),
    // with the response cache and the envelope as configured; the envelope
    // adds its header to `headers`.
    virtual void httpRequestEx(const std::string& url, HttpMethodType method, HttpHeaders& headers,
                               const Parameters& parameters, void* userData);
    // The canned answer of the test hook; none here.
    virtual std::string kickBack(bool& isFileName, HttpHeaders& headers);

    void setEncrypt(bool on) { encrypt = on; }
    // A body cap of this command's own (after content decoding); a larger
    // answer ends the exchange as a failure. 0, the default, keeps the
    // transport's cap.
    void setMaxAnswerBytes(std::size_t bytes) { maxAnswerBytes = bytes; }
    void setUseMsgCache(bool on) { useMsgCache = on; }
    void configMsgCache(std::int64_t useSeconds, std::int64_t storageSeconds);
    // Stores the answer being handled, when it came from the server with the
    // cache on and has 1 to kMaxCachedBody bytes.
    void addMsgCache();
    // Adds "Content-Security: 1", makes a new envelope key and returns the
    // envelope of `formText`.
    std::string EncryptRequest(std::string_view formText, HttpHeaders& headers);
    // A plain JSON answer as it is, else the envelope's answer decrypted with
    // the key of the last enveloped request; none when that fails.
    void DecryptResponse(std::string_view answer, std::optional<std::string>& out) const;
    // Delivers the JSON answer {"code", "msg", "op": "netError"} through
    // onHttpResponse; it is never cached.
    void onError(int code, const std::string& message);

    // Helpers of the commands' own handlers and request code.
    // {"Content-Type": "application/x-www-form-urlencoded"}
    static HttpHeaders formHeaders();
    // Logs "\r\nurl:<url>" (DEBUG) with secrets masked.
    static void logRequestUrl(const std::string& url);
    // Parses the answer as JSON (up to its first NUL); false when it is not.
    static bool parseResponse(const char* body, std::size_t length, Json::Value& root);
    // The form text of `parameters` in key order, "name=value&" each.
    static std::string formText(const Parameters& parameters);
    // The cache key: url, "_get", "_post" or "_other", "_", then the raw
    // "name=value&" of each parameter in key order.
    static std::string cacheKeyFor(const std::string& url, HttpMethodType method, const Parameters& parameters);

    // For tests.
    bool isFromNetwork() const { return fromNetwork; }
    const std::string& msgCacheKey() const { return cacheKey; }
    const std::string& useLifetime() const { return useExpiry; }
    const std::string& storageLifetime() const { return storageExpiry; }
    bool hasTransport() const { return transport != nullptr; }

protected:
    bool kickBackOn { false };

private:
    // True when the canned answer was delivered (and nothing is to be sent).
    bool answerFromKickBack();
    void send(const std::string& url, HttpMethodType method, const HttpHeaders& headers, const char* body,
              std::size_t length, void* userData);

    std::unique_ptr<IHttp> transport;
    bool encrypt { false };
    std::size_t maxAnswerBytes { 0 };
    std::string encryptKey;
    bool fromNetwork { true };
    bool useMsgCache { false };
    std::string cacheKey;
    std::string useExpiry;
    std::string storageExpiry;
    const char* lastBody { nullptr }; // not owned; valid while the answer is handled
    std::size_t lastBodyLength { 0 };
};
