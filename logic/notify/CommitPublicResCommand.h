#pragma once
// A new public resource: POST "org/public_res_commit.json?" with the form
// "&token=..&title=..&desc=..&number0=..&number4=..&mail=.." (values
// encoded here, the leading "&" as the server expects it); reports through
// INotifyCallback::commitPublicResCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class INotifyCallback;

class CommitPublicResCommand : public ICommand, public HttpClient {
public:
    // `callback` is the INotifyCallback, `request` an
    // INotify::CommitPublicResRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    INotifyCallback* m_callback { nullptr };
};
