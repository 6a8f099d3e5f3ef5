#pragma once
// The logic library's transport object: one per request, made by the
// command's HTTP client. It hands the request to an HttpObj and turns the
// outcome into exactly one call of its callback; deleting it silences the
// exchange at once. Main thread only.

#include "logic/command/HttpObj.h"
#include "logic/command/IHttp.h"

#include <memory>
#include <string>

class HttpModule : public IHttp {
public:
    HttpModule() = default;
    ~HttpModule() override = default;
    HttpModule(const HttpModule&) = delete;
    HttpModule& operator=(const HttpModule&) = delete;

    int httpRequest(const std::string& url, int method, const HttpHeaders& headers, const char* body,
                    std::size_t length, void* userData) override;
    void setHttpCallback(IHttpCallback* callback) override { m_callback = callback; }
    IHttpCallback* getHttpCallback() override { return m_callback; }

    // The hooks given to every HttpObj.
    static void onSocketDidDisconnectWithTimeOut(int tag, HttpObj* obj);
    static void onSocketDidDisconnectWithError(const char* message, int tag, HttpObj* obj);
    static void onSocketReceive(const char* body, std::size_t length, const HttpHeaders* headers, HttpObj* obj);
    static void onSocketDecompressFailed(int code, int tag, HttpObj* obj);

    // True and the value when the header is present; false and "" otherwise.
    static bool getHeaderValue(const HttpHeaders& headers, const std::string& name, std::string& out);

    // The answer body cap of the next request (counted after content
    // decoding); 0, the default, leaves HttpConnection::kMaxAnswerBytes.
    void setMaxAnswerBytes(std::size_t bytes) { m_maxAnswerBytes = bytes; }

    // The exchange in progress, for tests; null before the first request.
    const HttpObj* httpObj() const { return m_obj.get(); }

private:
    struct ObjDeleter {
        void operator()(HttpObj* obj) const { deleteHttp(obj); }
    };

    IHttpCallback* m_callback { nullptr }; // the command; not owned
    std::unique_ptr<HttpObj, ObjDeleter> m_obj;
    std::size_t m_maxAnswerBytes { 0 };
};
