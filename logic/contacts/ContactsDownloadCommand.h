#pragma once
// Fetches the caller-data package from the address the server named (http
// or https only; no base address, no token) and inflates it. Only an SQLite
// database is handed on, with code 0 and its inflated length; JSON, HTML, an
// empty or cut-short body, a package over the cap, a transport failure, or
// an answer that arrives after the enterprise changed are all -1 with the
// data-error text and no bytes. Calls ContactsDownloadContactsCallback
// exactly once, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

#include <cstddef>
#include <string>

class IContactsCallback;

class ContactsDownloadCommand final : public ICommand, public HttpClient {
public:
    ContactsDownloadCommand() = default;
    ~ContactsDownloadCommand() override = default;

    // REQUIRES: `request` points to an IContacts::ContactsDownloadRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

    // The cap on the package body and on its inflated size; 0 restores
    // 512 MiB. Process-wide. Tests only.
    static void setPackageCapForTesting(std::size_t bytes);
    static std::size_t packageCap();

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
    std::string enterpriseId; // the enterprise the package was asked for
};
