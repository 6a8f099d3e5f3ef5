/*
 * Builds and sends the form request of a project-team command, with the token first and the
 * command's parameters after it.
 */
#include "logic/projectteam/ProjectTeamCommand.h"

#include "logic/core/Settings.h"

void ProjectTeamCommand::sendForm(const char* path, const platform::text::QueryBuilder& parameters, Style style)
{
    platform::text::QueryBuilder text;
    text.add("token", getToken());
    std::string form = text.str();
    if (!parameters.empty())
        form.append("&").append(parameters.str());
    std::string url = getAddress() + path;
    if (style == Style::Query) {
        // The path already ends in "?", so the form follows directly, as in
        // "group/group_del.json?token=T&group_id=12". Clearing it makes the request below carry a
        // null body of length 0.
        url += form;
        form.clear();
    }
    logRequestUrl(url);
    httpRequest(url, POST, formHeaders(), form.empty() ? nullptr : form.data(), form.size(), nullptr);
}
