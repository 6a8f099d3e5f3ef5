#pragma once
// Asks for the details of the events behind one identifier: a GET of
// "events/get_detail_by_umid.json?" with the device id and the umid. Calls
// getDetailByUmidCallback exactly once with the events and their partners in
// answer order, then has the module manager delete it. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IProceedingCallback;

class GetDetailByUmidCommand final : public ICommand, public HttpClient {
public:
    static constexpr const char* kPath = "events/get_detail_by_umid.json?";

    GetDetailByUmidCommand() = default;
    ~GetDetailByUmidCommand() override = default;

    // REQUIRES: `request` points to an IProceeding::GetDetailByUmidRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;

protected:
    void onResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IProceedingCallback* callback { nullptr }; // not owned
};
