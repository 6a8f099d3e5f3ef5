/*
 * Asks the service for the application's download details and reports them in one record.
 * excuteCommand stores the callback, builds the form itself and posts it through the sender the
 * event commands use; onResponse logs the body, reads "zumet" and the "result" object nested in
 * it, and calls the stored callback.
 */
#include "logic/proceeding/AppDownloadAppCommand.h"

#include "logic/command/CommandAnswer.h"
#include "logic/core/JsonReaders.h"
#include "logic/proceeding/EventRequest.h"
#include "logic/proceeding/IProceeding.h"

void AppDownloadAppCommand::excuteCommand(void* callbackArg, const void* requestArg, void*)
{
    callback = static_cast<IProceedingCallback*>(callbackArg);
    // A null request is replaced by a default record, so the form is still built and posted.
    const auto* given = static_cast<const IProceeding::AppDownloadAppRequestStruct*>(requestArg);
    const IProceeding::AppDownloadAppRequestStruct request
        = given ? *given : IProceeding::AppDownloadAppRequestStruct {};
    // The service takes a body that starts with the separator and has no
    // device id.
    const std::string form = "&"
        + platform::text::QueryBuilder {
              { "sys_type", "ios" }, { "token", request.token }, { "timestamp", request.timestamp } }
              .str();
    // This overload takes the finished text, leading separator included:
    // "&sys_type=ios&token=<token>&timestamp=<time>".
    proceeding::postEventForm(*this, kPath, form);
}

void AppDownloadAppCommand::onResponse(const HttpHeaders&, const char* body, std::size_t length)
{
    // Logged before it is parsed, so a body that cannot be read as JSON is in the log as well.
    logic::logWholeBody("\r\npbyHttpBody:%s", body, length);
    IProceedingCallback::AppDownloadAppResponseStruct response;
    const logic::AnswerReading reading { .payload = logic::PayloadRule::Member, .member = "zumet" };
    logic::answerWith(
        this, logic::CommandAnswer::read(body, length, reading),
        [&](const Json::Value& zumet) {
            // Only this service writes its result code with a trailing blank.
            JSON_GET_RESULT_CODE(zumet, response.result_code, "result_code ");
            response.timeaspn = JSON_GET_INT(zumet, "timeaspn");
            response.uid = JSON_GET_INT(zumet, "uid");
            response.desc = JSON_GET_STRING(zumet, "desc");
            // Without "result" the reader stops here: the fields set above are kept, and the five
            // download fields stay at their defaults.
            if (!JSON_IsMember(zumet, "result"))
                return;
            const Json::Value& result = logic::memberOf(zumet, "result");
            response.downloadversion = JSON_GET_STRING(result, "downloadversion");
            response.downloadimg = JSON_GET_STRING(result, "downloadimg");
            response.downloadurl = JSON_GET_STRING(result, "downloadurl");
            response.downloadphone = JSON_GET_STRING(result, "downloadphone");
            response.downloademail = JSON_GET_STRING(result, "downloademail");
        },
        [&](int code, const std::string& message) {
            if (callback)
                callback->appDownloadAppCallback(code, message, response);
        });
}
