#pragma once
// The frame shared by the project-team commands: the callback they report
// to and the one form request each sends. Main thread only.

#include "logic/command/CommandAnswer.h"
#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"
#include "platform/text/QueryBuilder.h"

#include <cstddef>
#include <string>

class IProjectTeamCallback;

class ProjectTeamCommand : public ICommand, public HttpClient {
protected:
    // Where the parameters travel: in the URL after the path's "?" with no
    // body, or as the form body.
    enum class Style { Query, Body };

    // Sends "token=<token>&" + `parameters` as a form POST of `path` (which
    // ends in "?"); each value is encoded once. Only the masked URL is
    // logged; the body never is.
    void sendForm(const char* path, const platform::text::QueryBuilder& parameters, Style style);

    // The caller's request record, or an empty one when none was given.
    template <class Record>
    static const Record& recordOf(const void* request)
    {
        static const Record none;
        return request ? *static_cast<const Record*>(request) : none;
    }

    // The payload is "zumet"; a null one counts and is read as empty. The walks
    // check types themselves.
    static constexpr logic::AnswerReading kReading { .payload = logic::PayloadRule::Member };

    // The end of most answers: `read(payload)` into `response` when there is
    // a payload, then `deliver` on the callback, if any, and the command ends.
    template <class Response, class Read>
    void answer(const char* body, std::size_t length, Response& response,
                void (IProjectTeamCallback::*deliver)(const int&, const std::string&, const Response&), Read&& read)
    {
        logic::answerTo(this, logic::CommandAnswer::read(body, length, kReading), callback, deliver, response, read);
    }

    IProjectTeamCallback* callback { nullptr }; // not owned
};
