#include "logic/more/HelpCommand.h"

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/more/CommandAnswer.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

#include <cstdio>

void HelpCommand::excuteCommand(void* callback, const void*, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    const std::string url = getAddress() + "app/help.json?"
                            + platform::text::QueryBuilder { { "app_type", "ios" }, { "token", getToken() } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void HelpCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    std::printf("pbyHttpBody:%s\n", logic::maskSecrets(std::string(body ? body : "", body ? length : 0)).c_str());
    const logic::CommandAnswer answer = logic::CommandAnswer::read(body, length);
    IMoreCallback::HelpResponseStruct response;
    if (answer.hasPayload()) {
        const Json::Value& zumet = answer.payload();
        response.result_code = JSON_GET_INT(zumet, "result_code");
        response.desc = JSON_GET_STRING(zumet, "desc");
        response.href = JSON_GET_STRING(logic::memberOf(zumet, "result"), "href");
    }
    if (m_callback)
        m_callback->helpCallback(answer.code, answer.msg, response);
    ManagerModule::sharedManagerModule()->deleteCommand(this);
}
