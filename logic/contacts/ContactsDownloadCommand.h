#pragma once
// Fetches the caller-data package from the address the server named (http
// or https only; no base address, no token) and inflates it. Only an SQLite
// database is handed on, with code 0 and its inflated length; JSON, HTML, an
// empty or cut-short body, a package over either cap (64 MiB on the wire,
// 256 MiB inflated; an uncompressed database is held to the first), a
// transport failure, or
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

    // The caps on the package body (64 MiB) and on its inflated size
    // (256 MiB); 0 restores a cap. Process-wide. Tests only.
    static void setPackageCapsForTesting(std::size_t wireBytes, std::size_t inflatedBytes);
    static std::size_t wireCap();
    static std::size_t inflatedCap();

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IContactsCallback* callback { nullptr }; // not owned
    std::string enterpriseId; // the enterprise the package was asked for
};
