#pragma once
// What the invite commands share: the callback they answer, the form they
// keep until the exchange is over, how they send (the device id first,
// every value percent-encoded once, the address logged with no token in it)
// and how the contacts travel and come back. Main thread only.

#include "logic/assistant/ContactsStruct.h"
#include "logic/command/CommandAnswer.h"
#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"
#include "platform/text/QueryBuilder.h"

#include <cstddef>
#include <list>
#include <string>
#include <string_view>

#include <json/value.h>

class IInviteCallback;

namespace invite {

// The request record, or an empty one when the module passed none.
template <class Record>
const Record& recordOf(const void* request)
{
    static const Record none;
    return request ? *static_cast<const Record*>(request) : none;
}

// "imei=<device id>", to which a command adds its own parameters.
platform::text::QueryBuilder deviceQuery();

// The members to add, remove or sync as a styled JSON array, one object per
// contact in list order: "display_name" and "phone_number" when not empty,
// "notice_type" and "remind_type" always, as numbers. An empty list is the
// styled null, "null\n".
std::string memberText(const std::list<ContactsStruct>& contacts);

// The contacts to upload: per contact an object with "display_name" and
// "phone_number" when not empty, or null when both are; "null\n" for none.
std::string syncText(const std::list<ContactsStruct>& contacts);

// One contact of an answer: name, number, notice type, remind type and
// whether the person uses the product; the id stays empty.
ContactsStruct readContact(const Json::Value& contact);

// The reading every invite answer gets: any value under `member` counts as
// its payload when the code is 0.
logic::CommandAnswer readAnswer(const char* body, std::size_t length, std::string_view member = "zumet");

} // namespace invite

class InviteCommand : public ICommand, public HttpClient {
public:
    ~InviteCommand() override = default;

protected:
    // Stores the callback; every command does this first.
    void takeCallback(void* callbackArg) { callback = static_cast<IInviteCallback*>(callbackArg); }
    // A POST of `form` to the API address + `path` with `headers`. With
    // `logUrl` false nothing at all is logged.
    void postForm(const char* path, const platform::text::QueryBuilder& form, const HttpHeaders& headers = formHeaders(),
                  bool logUrl = true);
    // A GET of the API address + `path` + `query` with `headers`. With
    // `printUrl` the address goes to standard output instead of the log.
    void getQuery(const char* path, const platform::text::QueryBuilder& query, const HttpHeaders& headers,
                  bool printUrl = false);

    IInviteCallback* callback { nullptr }; // not owned

private:
    std::string m_form; // kept until the exchange is over
};
