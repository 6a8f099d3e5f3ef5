#pragma once
// One page of public phone numbers: POST "org/public_phone_number.json?"
// with the form "page=<n>&token=<token>[&conditions=<styled JSON array>]"
// (values encoded here); reports through
// IMoreCallback::orgPublicPhoneNumberpCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"
#include "logic/more/IMore.h"

#include <list>
#include <string>

class IMoreCallback;

class OrgPublicPhoneNumberCommand : public ICommand, public HttpClient {
public:
    // The conditions as sent: a styled JSON array with one object per
    // condition holding its non-empty members (null when it has none); ""
    // for no conditions.
    static std::string conditionsText(const std::list<IMore::OrgPublicPhoneNumberStruct>& conditions);

    // `callback` is the IMoreCallback, `request` an
    // IMore::OrgPublicPhoneNumberRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IMoreCallback* m_callback { nullptr };
};
