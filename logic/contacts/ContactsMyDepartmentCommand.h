#pragma once
// The signed-in user's own place in the directory in one request: the
// members and the department chain of his department, his managers, the
// colleagues under the same manager and his direct reports. A POST of
// "contacts/get_my_department.json" whose form (token, "version" 2, in
// English areas also the language) travels in the envelope; the answer is
// kept in the response cache for an hour. Calls contactsMyDepartmentCallback
// exactly once, then has the module manager delete it. A cached answer
// arrives inside excuteCommand, so the command may be gone when that
// returns. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"


class IContactsCallback;

class ContactsMyDepartmentCommand : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/get_my_department.json";

    ContactsMyDepartmentCommand() = default;
    ~ContactsMyDepartmentCommand() override = default;

    // `request` and `extra` are not read: the token names the user.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
