#pragma once
// The help page's address: GET "app/help.json?app_type=ios&token=<token>";
// reports through IMoreCallback::helpCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IMoreCallback;

class HelpCommand : public ICommand, public HttpClient {
public:
    // `callback` is the IMoreCallback; the request is unused.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IMoreCallback* m_callback { nullptr };
};
