/*
 * Carries a request from its owner to an HttpConnection and the outcome back through the owner's
 * hooks. Sending checks the address, packs the request into a dictionary and starts the
 * connection, which holds a plain pointer to the record. The connection's reports arrive in the
 * local callbacks, which log and then call the matching hook. That hook may free the record, so it
 * comes last in each of them.
 */
#include "logic/command/HttpObj.h"

#include "logic/command/HttpConnection.h"
#include "logic/core/LogSupport.h"
#include "platform/net/Url.h"

#include <new>
#include <string>

namespace {

void logHttpError(const char* where, const char* what)
{
    RAVO_LOG_INFO("[HttpError]<%s>:%s\n", where, what);
}

void HttpTimeOutCallBack(HttpObj* obj)
{
    if (!obj || !obj->hooks.timeout)
        return;
    RAVO_LOG_WARN("%d cmd request timeout!info:null.\n", obj->tag);
    obj->hooks.timeout(obj->tag, obj);
}

void HttpDisconnectWithError(const char* message, HttpObj* obj)
{
    if (!obj || !obj->hooks.error)
        return;
    RAVO_LOG_WARN("%d cmd request disconnect with error!info:null.\n", obj->tag);
    // A null message becomes "", so the hook always gets a readable string.
    obj->hooks.error(message ? message : "", obj->tag, obj);
}

void HttpDecompressFailed(int code, HttpObj* obj)
{
    if (!obj || !obj->hooks.decompressFailed)
        return;
    RAVO_LOG_WARN("%d cmd request decompress failed!code:%d.\n", obj->tag, code);
    obj->hooks.decompressFailed(code, obj->tag, obj);
}

void HttpReceive(const platform::Data& body, const HttpHeaders& headers, HttpObj* obj)
{
    if (!obj || !obj->hooks.receive)
        return;
    RAVO_LOG_INFO("HttpClient::receive length:%zu\n", body.size());
    // An empty body is only logged and still delivered, so the exchange completes; the receiver
    // has to go by the length, not the pointer.
    if (body.empty())
        RAVO_LOG_WARN("接收Body数据长度为空");
    obj->hooks.receive(reinterpret_cast<const char*>(body.data()), body.size(), &headers, obj);
}

const char* methodText(int method)
{
    // The numbers match HttpClient::HttpMethodType; 0 and any unknown value give POST.
    switch (method) {
    case 1:
        return "GET";
    case 2:
        return "PUT";
    case 3:
        return "DELETE";
    default:
        return "POST";
    }
}

// The address as the platform will take it: as given, or percent-escaped
// where it holds what a URL cannot (spaces, Chinese text); empty when even
// that is no URL.
std::string parsedUrl(const std::string& text)
{
    if (platform::Url::isValid(text))
        return text;
    std::string escaped = platform::Url::escapeInvalidCharacters(text);
    if (platform::Url::isValid(escaped))
        return escaped;
    // Logged only up to the '?', because the query may carry the token; without a '?' the whole
    // text is logged.
    RAVO_LOG_ERROR("URL error:%s", text.substr(0, text.find('?')).c_str());
    return {};
}

} // namespace

HttpObj* newHttp(const HttpHooks* hooks)
{
    if (!hooks || !hooks->timeout || !hooks->error || !hooks->receive || !hooks->decompressFailed) {
        logHttpError("newHttp", "hooks参数错误!");
        return nullptr;
    }
    auto* obj = new (std::nothrow) HttpObj();
    if (!obj) {
        logHttpError("newHttp", "RAVO_MALLOC HttpObj failed!");
        return nullptr;
    }
    obj->hooks = *hooks;
    return obj;
}

void deleteHttp(HttpObj* obj)
{
    if (!obj)
        return;
    // Detached first because the connection can outlive the record: its handlers hold a reference
    // to themselves while a report runs, and would otherwise keep a dangling pointer.
    if (obj->connection)
        obj->connection->detach();
    delete obj;
}

void sendHttpRequest_ex(HttpObj* obj, const char* url, int method, rv_hash* headers, const char* body,
                        std::size_t length, int tag)
{
    if (!obj)
        return logHttpError("sendHttpRequest_ex", "httpObj is null");
    // Nothing here clears busy again, so a finished record refuses a second send as well.
    if (obj->busy)
        return logHttpError("sendHttpRequest_ex", "httpObj is busy");
    if (!obj->connection) {
        obj->connection = std::make_shared<HttpConnection>(
            obj, HttpConnection::cHttpDelegate { &HttpTimeOutCallBack, &HttpDisconnectWithError, &HttpReceive,
                                                 &HttpDecompressFailed });
    }

    obj->connection->setMaxAnswerBytes(obj->maxAnswerBytes);
    // Stays empty when the address is unusable. The connection then finds no URL and posts the
    // failure, so the owner hears of it through the error hook as with any other failed request.
    platform::Dictionary description;
    if (std::string address = parsedUrl(url ? url : ""); !address.empty()) {
        platform::Dictionary headerFields;
        rv_hash_iterator it;
        for (rv_hash_begin(headers, &it); !rv_hash_end(&it); rv_hash_iterator_next(&it)) {
            const auto* value = static_cast<const char*>(rv_hash_iterator_value(&it));
            headerFields[static_cast<const char*>(rv_hash_iterator_key(&it))] = value ? value : "";
        }
        // A null body gives empty data whatever the length says.
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(body);
        description = {
            { "requestURL", std::move(address) },
            { "method", methodText(method) },
            { "headers", std::move(headerFields) },
            { "bodyString", platform::Data(bytes, bytes ? bytes + length : bytes) },
            { "type", tag },
        };
    }
    obj->connection->send(description);
    obj->tag = tag;
    obj->busy = 1;
}

void setUserData(HttpObj* obj, void* owner)
{
    if (obj)
        obj->userData = owner;
}

void* getUserData(const HttpObj* obj)
{
    return obj ? obj->userData : nullptr;
}
