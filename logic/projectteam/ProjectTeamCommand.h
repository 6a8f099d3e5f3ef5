#pragma once
// The frame shared by the project-team commands: the callback they report
// to and the one form request each sends. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"
#include "platform/text/QueryBuilder.h"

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

    IProjectTeamCallback* callback { nullptr }; // not owned
};
