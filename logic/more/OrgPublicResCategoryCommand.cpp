/*
 * Fetches the tree of public resource categories, two levels deep: groups, each with its
 * categories. excuteCommand stores the callback and sends the caller's stamp in a GET.
 * onHttpResponse reads the new stamp and walks the groups through readGroup, which calls
 * readCategory for each child, then reports the whole tree in one callback.
 */
#include "logic/more/OrgPublicResCategoryCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

namespace {

using Group = IMoreCallback::OrgPublicResCategoryGroupStruct;
using Category = IMoreCallback::OrgPublicResCategoryStruct;

Category readCategory(const Json::Value& element)
{
    logic::logStyled("%s", element);
    Category category;
    category.id = JSON_GET_INT(element, "id");
    category.name = JSON_GET_STRING(element, "name");
    category.pid = JSON_GET_STRING(element, "pid");
    category.gid = JSON_GET_STRING(element, "gid");
    return category;
}

// Each list is wrapped in an object named in the plural. A group such as
// {"id":1,"categorys":{"category":[{"id":5},{"id":6}]}} becomes one Group with id 1 and two
// categories, 5 and 6, in the answer's order.
Group readGroup(const Json::Value& element)
{
    logic::logStyled("%s", element);
    Group group;
    group.id = JSON_GET_INT(element, "id");
    group.name = JSON_GET_STRING(element, "name");
    const Json::Value& categorys = logic::memberOf(element, "categorys");
    logic::forEachElement(logic::memberOf(categorys, "category"),
                          [&](const Json::Value& category) { group.categorys.push_back(readCategory(category)); });
    return group;
}

} // namespace

void OrgPublicResCategoryCommand::excuteCommand(void* callback, const void* request, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    // A null request gives an empty stamp, not the "0" that callers pass when they hold no tree.
    const std::string timestamp = request ? *static_cast<const std::string*>(request) : std::string();
    const std::string url = getAddress() + "org/orgpublicrescategory.json?"
                            + platform::text::QueryBuilder { { "timestamp", timestamp }, { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void OrgPublicResCategoryCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IMoreCallback::OrgPublicResCategoryResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
            // The stamp stands beside result_code, not inside "result".
            response.timestamp = JSON_GET_STRING(zumet, "timestamp");
            const Json::Value& groups = logic::memberOf(logic::memberOf(zumet, "result"), "groups");
            // Tells an answer without "groups" from one whose groups are empty, as both leave the
            // list empty. {"groups":{}} sets the flag and adds nothing; a missing or null "groups"
            // leaves it false, so a receiver should check the flag before it treats the empty list
            // as the new tree.
            response.groups_given = !groups.isNull();
            if (response.groups_given)
                logic::logStyled("%s", groups);
            logic::forEachElement(logic::memberOf(groups, "group"),
                                  [&](const Json::Value& group) { response.groups.push_back(readGroup(group)); });
        },
        [&](int code, const std::string& message) {
            if (m_callback)
                m_callback->orgPublicResCategorypCallback(code, message, response);
        });
}
