#pragma once
// The shared public contacts: GET
// "org/orgpubliccontractlist.json?token=<token>&timestamp=<stamp>&version=2";
// reports through INotifyCallback::getPublicContactsCallback. Main thread
// only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class INotifyCallback;

class PublicContactsCommand : public ICommand, public HttpClient {
public:
    // `callback` is the INotifyCallback, `request` an
    // INotify::GetPublicContractsRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    INotifyCallback* m_callback { nullptr };
};
