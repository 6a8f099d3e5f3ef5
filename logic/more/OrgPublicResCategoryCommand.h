#pragma once
// The public-resource category tree: GET
// "org/orgpublicrescategory.json?timestamp=<stamp>&token=<token>"; reports
// through IMoreCallback::orgPublicResCategorypCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IMoreCallback;

class OrgPublicResCategoryCommand : public ICommand, public HttpClient {
public:
    // `callback` is the IMoreCallback, `request` the timestamp (std::string).
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IMoreCallback* m_callback { nullptr };
};
