#pragma once
// Asks what the user may do with the directory: a GET of
// "contacts/get_accessiable_resources.json" with the token; only the two
// "accessiable" flags are read, as JSON booleans. Calls
// ContactsGetAccessiableResourcesCallback exactly once, then has the module
// manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IContactsCallback;

class ContactsGetAccessiableResourcesCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "contacts/get_accessiable_resources.json";

    ContactsGetAccessiableResourcesCommand() = default;
    ~ContactsGetAccessiableResourcesCommand() override = default;

    // The request is not read.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
};
