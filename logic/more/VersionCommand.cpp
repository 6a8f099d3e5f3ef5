#include "logic/more/VersionCommand.h"

#include "logic/command/ManagerModule.h"
#include "logic/core/Settings.h"
#include "logic/more/CommandAnswer.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

void VersionCommand::excuteCommand(void* callback, const void*, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    const std::string url = getAddress() + "app/version.json?"
                            + platform::text::QueryBuilder { { "token", getToken() }, { "app_type", "iphone" } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void VersionCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    const logic::CommandAnswer answer = logic::CommandAnswer::read(body, length);
    IMoreCallback::VersionResponseStruct response;
    if (answer.hasPayload()) {
        const Json::Value& zumet = answer.payload();
        response.result_code = JSON_GET_INT(zumet, "result_code");
        response.desc = JSON_GET_STRING(zumet, "desc");
        if (JSON_IsMember(zumet, "result")) {
            const Json::Value& result = logic::memberOf(zumet, "result");
            logic::logStyled("result is%s", result);
            response.version_code = JSON_GET_STRING(result, "version_code");
            response.version_name = JSON_GET_STRING(result, "version_name");
            // The server's own spellings.
            response.download_url = JSON_GET_STRING(result, "dowload_url");
            response.file_size = JSON_GET_INT(result, "vfile_sizeersion_name");
            response.version_desc = JSON_GET_STRING(result, "desc");
        }
    }
    if (m_callback)
        m_callback->getVersionCallback(answer.code, answer.msg, response);
    ManagerModule::sharedManagerModule()->deleteCommand(this);
}
