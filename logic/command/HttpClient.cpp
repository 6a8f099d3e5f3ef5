/*
 * Carries a command's request out and brings its answer back to onResponse, whether it comes from
 * canned text, the message cache or the network. Transport failures are rewritten as a small JSON
 * answer, so handlers read one shape. httpRequest sends a ready body, while httpRequestEx also
 * builds the form, asks the cache and encrypts. The handler may delete the command, so no member
 * may be touched after it runs. The body it gets is borrowed for that call, so addMsgCache has to
 * be called from inside it.
 */
#include "logic/command/HttpClient.h"

#include "logic/command/HttpModule.h"
#include "logic/command/LogMask.h"
#include "logic/core/DocumentFiles.h"
#include "logic/core/LogSupport.h"
#include "logic/core/MessageCacheCenter.h"
#include "logic/core/RequestEnvelope.h"
#include "logic/core/StyledJson.h"
#include "platform/text/QueryBuilder.h"
#include "platform/text/Utf8.h"

#include <openssl/crypto.h>

#include <cstdio>
#include <utility>

namespace {

bool isStrippedFromCannedAnswer(char c)
{
    return c == ' ' || c == '\r' || c == '\n' || c == '\t' || c == '\0';
}

} // namespace

HttpClient::~HttpClient()
{
    if (!encryptKey.empty())
        OPENSSL_cleanse(encryptKey.data(), encryptKey.size());
}

void HttpClient::onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length)
{
    // With kickBackOn set, the body is handed on as it came, neither decrypted nor noted for the
    // cache.
    if (kickBackOn)
        return onResponse(headers, body, length);

    // Owns the decrypted text at function scope, because body points into it until the handler
    // returns.
    std::optional<std::string> plain;
    if (encrypt && length > 0) {
        DecryptResponse(std::string_view(body, length), plain);
        if (plain) {
            body = plain->data();
            length = plain->size();
        } else {
            // The handler still runs, with the body as received, so the caller gets an answer in
            // this case too.
            RAVO_LOG_ERROR(">>>>>>>>>Decrypt falied.");
        }
    }
    if (useMsgCache) {
        lastBody = body;
        lastBodyLength = length;
    }
    // The handler may delete this command: nothing of it is touched after.
    onResponse(headers, body, length);
}

void HttpClient::onHttpNot200Response(const HttpHeaders&, const char*, std::size_t)
{
    onError(-2, kNot200Message);
}

void HttpClient::onHttpDisconnectWithTimeout()
{
    onError(-3, kTimeoutMessage);
}

void HttpClient::onHttpDisconnectWithError(const char*)
{
    onError(-4, kDisconnectMessage);
}

void HttpClient::onDecompressGzipFailed(const int& code)
{
    // The reported code is fixed at -6; the decompressor's own code only ends the message text.
    onError(-6, kGzipFailedMessage + std::to_string(code));
}

void HttpClient::onResponse(const HttpHeaders&, const char*, std::size_t)
{
}

void HttpClient::httpRequest(const std::string& url, HttpMethodType method, const HttpHeaders& headers,
                             const char* body, std::size_t length, void* userData)
{
    // Drops the transport of an earlier request before the new one starts.
    transport.reset();
    if (kickBackOn && answerFromKickBack())
        return;
    send(url, method, headers, body, length, userData);
}

void HttpClient::httpRequestEx(const std::string& url, HttpMethodType method, HttpHeaders& headers,
                               const Parameters& parameters, void* userData)
{
    transport.reset();
    if (kickBackOn && answerFromKickBack())
        return;

    if (useMsgCache) {
        // Built from the plain parameters before encryption, so the key does not depend on the
        // encrypted form.
        cacheKey = cacheKeyFor(url, method, parameters);
        std::string cached;
        bool stale = true;
        if (MCC_getMsgFromCache(cacheKey, cached, MCC_getTimeNow_timespan(), stale) && !stale) {
            RAVO_LOG_DETRC("return by msg cache");
            // Keeps addMsgCache from storing a cached answer again with a new time. The cached
            // text was noted after decryption, so it goes straight to onResponse.
            fromNetwork = false;
            onResponse(HttpHeaders {}, cached.data(), cached.size());
            return;
        }
    }

    std::string form = formText(parameters);
    if (encrypt)
        form = EncryptRequest(form, headers);
    switch (method) {
    case GET: {
        // The form needs a "?" before it: "a/b" with x=1 becomes "a/b?x=1&", and a URL that ends
        // in "?" is left alone.
        std::string target = url;
        if (target.empty() || target.back() != '?')
            target += '?';
        target += form;
        return send(target, method, headers, nullptr, 0, userData);
    }
    case POST:
        return send(url, method, headers, form.data(), form.size(), userData);
    default:
        return send(url, method, headers, nullptr, 0, userData);
    }
}

std::string HttpClient::kickBack(bool&, HttpHeaders&)
{
    return {};
}

void HttpClient::configMsgCache(std::int64_t useSeconds, std::int64_t storageSeconds)
{
    useExpiry = std::to_string(useSeconds);
    storageExpiry = std::to_string(storageSeconds);
}

void HttpClient::addMsgCache()
{
    // Only a non-empty answer from the network, at most kMaxCachedBody bytes long, is stored;
    // canned, cached and failure answers are not.
    if (!fromNetwork || !useMsgCache || !lastBody || lastBodyLength < 1 || lastBodyLength > kMaxCachedBody)
        return;
    MCC_addMsgToCache(cacheKey, std::string(lastBody, lastBodyLength), MCC_getTimeNow_timespan(), useExpiry,
                      storageExpiry);
}

std::string HttpClient::EncryptRequest(std::string_view formText, HttpHeaders& headers)
{
    headers["Content-Security"] = "1";
    if (!encryptKey.empty())
        OPENSSL_cleanse(encryptKey.data(), encryptKey.size());
    // Kept as a member because DecryptResponse needs the same key for the answer; the key of an
    // earlier request is wiped first.
    encryptKey = GetEncryptKey();
    return RSAEncryptRequest(formText, encryptKey);
}

void HttpClient::DecryptResponse(std::string_view answer, std::optional<std::string>& out) const
{
    Json::Value root;
    // An answer that is already clear JSON passes unchanged. The failure text made by onError
    // relies on this when encrypt is on.
    if (answer.find('{') != std::string_view::npos && logic::parseJson(answer, root)) {
        out = std::string(answer);
        return;
    }
    std::optional<std::string> plain = RSADecryptResponse(answer, encryptKey);
    // An empty result counts as a failure; out then stays unset and onHttpResponse keeps the raw
    // body.
    if (plain && !plain->empty()) {
        out = std::move(plain);
        return;
    }
    RAVO_LOG_DETRC("DecryptResponse: the answer cannot be decrypted");
}

void HttpClient::onError(int code, const std::string& message)
{
    Json::Value root(Json::objectValue);
    root["code"] = code;
    root["msg"] = message;
    root["op"] = "netError";
    const std::string text = logic::toStyledString(root);
    // Both flags are cleared before the handler runs, so an addMsgCache call in it cannot store
    // the failure. A timeout reaches the handler as code -3 with op "netError", and CommandAnswer
    // reads it like a server refusal.
    fromNetwork = false;
    useMsgCache = false;
    onHttpResponse(HttpHeaders {}, text.data(), text.size());
}

HttpHeaders HttpClient::formHeaders()
{
    return { { "Content-Type", "application/x-www-form-urlencoded" } };
}

void HttpClient::logRequestUrl(const std::string& url)
{
    RAVO_LOG_DEBUG("\r\nurl:%s", logic::maskSecrets(url).c_str());
}

bool HttpClient::parseResponse(const char* body, std::size_t length, Json::Value& root)
{
    std::string_view text(body ? body : "", body ? length : 0);
    // Text after the first NUL is ignored: {"code":0} followed by a NUL and more bytes still
    // parses.
    text = text.substr(0, text.find('\0'));
    // Only an object is an answer; anything else would read as code 0.
    return logic::parseJson(text, root) && root.isObject();
}

// Ends each pair with "&", the last one included: a=1 and b=2 give "a=1&b=2&".
std::string HttpClient::formText(const Parameters& parameters)
{
    std::string text;
    for (const auto& [name, value] : parameters)
        text += platform::text::QueryBuilder { { name, value } }.str() + "&";
    return text;
}

// Joins the URL, the method and the unescaped pairs: a GET of "u" with a=1 gives "u_get_a=1&". The
// same pairs in another order give another key.
std::string HttpClient::cacheKeyFor(const std::string& url, HttpMethodType method, const Parameters& parameters)
{
    std::string key = url + (method == GET ? "_get" : method == POST ? "_post" : "_other") + "_";
    for (const auto& [name, value] : parameters)
        key += name + "=" + value + "&";
    return key;
}

bool HttpClient::answerFromKickBack()
{
    HttpHeaders headers;
    bool isFileName = false;
    std::string text = kickBack(isFileName, headers);
    // An empty text means there is no canned answer, and the caller goes on to the network.
    if (text.empty())
        return false;
    RAVO_LOG_DETRC("<<use kick back policy>>");
    if (isFileName)
        text = readFileFromDocumentPath(text);
    // Strips blanks inside string values too: {"msg": "not found"} becomes {"msg":"notfound"}.
    std::erase_if(text, isStrippedFromCannedAnswer);
    fromNetwork = false;
    onHttpResponse(headers, text.data(), text.size());
    // The command may be gone by now, so only a constant is returned and the callers return at
    // once.
    return true;
}

void HttpClient::send(const std::string& url, HttpMethodType method, const HttpHeaders& headers, const char* body,
                      std::size_t length, void* userData)
{
    auto module = std::make_unique<HttpModule>();
    // The callback and the size limit are set, and transport owns the module, before the request
    // starts.
    module->setHttpCallback(this);
    module->setMaxAnswerBytes(maxAnswerBytes);
    transport = std::move(module);
    transport->httpRequest(url, method, headers, body, length, userData);
}
