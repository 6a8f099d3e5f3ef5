#pragma once
// The announcements: GET
// "org/broadcast.json?imei=<device>&token=<token>&timestamp=<stamp>";
// reports through INotifyCallback::getBroadcastCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

#include <string>

class INotifyCallback;

class GetBroadcastCommand : public ICommand, public HttpClient {
public:
    // `callback` is the INotifyCallback, `request` an
    // INotify::GetBroadcastRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;
    // As the base: no canned answer.
    std::string kickBack(bool& isFileName, HttpHeaders& headers) override;

private:
    INotifyCallback* m_callback { nullptr };
};
