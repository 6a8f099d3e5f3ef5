/*
 * Passes a request down to an HttpObj and routes the outcome back up to the IHttpCallback. The
 * module stores itself as the record's user data, and the static hooks recover it from there,
 * since plain function pointers carry no object. Handling an outcome may delete the command and
 * this module with it, so each hook makes the callback its last step and touches nothing
 * afterwards.
 */
#include "logic/command/HttpModule.h"

#include "logic/core/LogSupport.h"

#include <cstdint>

namespace {

IHttpCallback* callbackOf(HttpObj* obj)
{
    auto* module = static_cast<HttpModule*>(getUserData(obj));
    return module ? module->getHttpCallback() : nullptr;
}

struct HashDeleter {
    void operator()(rv_hash* hash) const { rv_hash_delete(hash); }
};

} // namespace

int HttpModule::httpRequest(const std::string& url, int method, const HttpHeaders& headers, const char* body,
                            std::size_t length, void* userData)
{
    const HttpHooks hooks { &onSocketDidDisconnectWithTimeOut, &onSocketDidDisconnectWithError, &onSocketReceive,
                            &onSocketDecompressFailed };
    // Replacing the record runs deleteHttp on the former one, which detaches its connection, so a
    // second request silences the first.
    m_obj.reset(newHttp(&hooks));
    setUserData(m_obj.get(), this);
    if (m_obj)
        m_obj->maxAnswerBytes = m_maxAnswerBytes;

    // Keys are copied; values point into `headers`, which outlives the call.
    std::unique_ptr<rv_hash, HashDeleter> table(rv_hash_new_p_char());
    for (const auto& [name, value] : headers)
        rv_hash_add(table.get(), name.c_str(), const_cast<char*>(value.c_str()));
    // The tag travels as an integer inside the pointer and is never dereferenced: a userData of 7
    // becomes tag 7.
    sendHttpRequest_ex(m_obj.get(), url.c_str(), method, table.get(), body, length,
                       static_cast<int>(reinterpret_cast<std::intptr_t>(userData)));
    return 0;
}

void HttpModule::onSocketDidDisconnectWithTimeOut(int, HttpObj* obj)
{
    if (IHttpCallback* callback = callbackOf(obj))
        callback->onHttpDisconnectWithTimeout();
}

void HttpModule::onSocketDidDisconnectWithError(const char* message, int, HttpObj* obj)
{
    if (IHttpCallback* callback = callbackOf(obj))
        callback->onHttpDisconnectWithError(message);
}

void HttpModule::onSocketDecompressFailed(int code, int, HttpObj* obj)
{
    if (IHttpCallback* callback = callbackOf(obj))
        callback->onDecompressGzipFailed(code);
}

void HttpModule::onSocketReceive(const char* body, std::size_t length, const HttpHeaders* headers, HttpObj* obj)
{
    IHttpCallback* callback = callbackOf(obj);
    if (!callback)
        return;
    // Without headers resultCode stays "", so the answer takes the path for answers other than
    // 200.
    const HttpHeaders copied = headers ? *headers : HttpHeaders {};
    std::string resultCode;
    getHeaderValue(copied, "resultCode", resultCode);
    if (resultCode == "200")
        return callback->onHttpResponse(copied, body, length);
    RAVO_LOG_DEBUG("Http responseCode = %s", resultCode.c_str());
    callback->onHttpNot200Response(copied, body, length);
}

bool HttpModule::getHeaderValue(const HttpHeaders& headers, const std::string& name, std::string& out)
{
    auto found = headers.find(name);
    if (found == headers.end()) {
        out.clear();
        return false;
    }
    out = found->second;
    return true;
}
