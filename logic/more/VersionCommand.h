#pragma once
// The version check: GET "app/version.json?token=<token>&app_type=iphone";
// reports through IMoreCallback::getVersionCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IMoreCallback;

class VersionCommand : public ICommand, public HttpClient {
public:
    // `callback` is the IMoreCallback; the request is unused.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IMoreCallback* m_callback { nullptr };
};
