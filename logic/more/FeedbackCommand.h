#pragma once
// The feedback report: POST "app/reportbug.json" with the form
// "token=..&bug_type=..&bug_content=..&bug_report_date=.." (values encoded
// here); reports through IMoreCallback::feedbackCallback. Main thread only.

#include "logic/command/HttpClient.h"
#include "logic/command/ICommand.h"

class IMoreCallback;

class FeedbackCommand : public ICommand, public HttpClient {
public:
    // `callback` is the IMoreCallback, `request` an IMore::FeedbackRequestStruct.
    void excuteCommand(void* callback, const void* request, void* extra) override;
    void onHttpResponse(const HttpHeaders& headers, const char* body, std::size_t length) override;

private:
    IMoreCallback* m_callback { nullptr };
};
