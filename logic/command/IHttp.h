#pragma once
// A transport object: carries one HTTP exchange and reports it to its
// callback. Deleting it silences the exchange at once. Main thread only.

#include "logic/command/IHttpCallback.h"

#include <cstddef>
#include <string>

class IHttp {
public:
    // `method` is an HttpClient::HttpMethodType code; `userData` an integer
    // tag that comes back as the answer's "messageType". Returns 0.
    virtual int httpRequest(const std::string& url, int method, const HttpHeaders& headers, const char* body,
                            std::size_t length, void* userData) = 0;
    virtual void setHttpCallback(IHttpCallback* callback) = 0;
    virtual IHttpCallback* getHttpCallback() = 0;
    virtual ~IHttp() = default;
};
