/*
 * Asks the server for the current app version and reports its code, name, download address, size
 * and description to the callback kept from excuteCommand.
 */
#include "logic/more/VersionCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/Settings.h"
#include "logic/more/IMoreCallback.h"
#include "platform/text/QueryBuilder.h"

void VersionCommand::excuteCommand(void* callback, const void*, void*)
{
    m_callback = static_cast<IMoreCallback*>(callback);
    // HelpCommand sends "ios" under the same "app_type" key, so sharing one constant between the
    // two would change one of the requests.
    const std::string url = getAddress() + "app/version.json?"
                            + platform::text::QueryBuilder { { "token", getToken() }, { "app_type", "iphone" } }.str();
    logRequestUrl(url);
    httpRequest(url, GET, HttpHeaders {}, nullptr, 0, nullptr);
}

void VersionCommand::onHttpResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    IMoreCallback::VersionResponseStruct response;
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length),
        [&](const Json::Value& zumet) {
            JSON_GET_RESULT_CODE(zumet, response.result_code);
            response.desc = JSON_GET_STRING(zumet, "desc");
            // Without a "result" the version texts stay empty and file_size stays 0, while
            // result_code and desc above are still reported.
            if (JSON_IsMember(zumet, "result")) {
                const Json::Value& result = logic::memberOf(zumet, "result");
                logic::logStyled("result is%s", result);
                response.version_code = JSON_GET_STRING(result, "version_code");
                response.version_name = JSON_GET_STRING(result, "version_name");
                // The server's own spellings.
                response.download_url = JSON_GET_STRING(result, "dowload_url");
                response.file_size = JSON_GET_INT(result, "vfile_sizeersion_name");
                // The key "desc" occurs at two levels: the outer one goes to response.desc, this
                // one inside "result" describes the version.
                response.version_desc = JSON_GET_STRING(result, "desc");
            }
        },
        [&](int code, const std::string& message) {
            if (m_callback)
                m_callback->getVersionCallback(code, message, response);
        });
}
