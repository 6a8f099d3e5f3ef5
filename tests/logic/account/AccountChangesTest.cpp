/*
 * Sends the password, work status and reminder calls to the local test server and checks both
 * ends: the bytes that were posted and the record handed to the callback. Each fixture has one
 * helper that fills a zeroed request record and makes one call. A test must wait for the answer
 * before it looks at the server's last request or at the callback's lists. Tests that loop over
 * cases put a fresh callback in place first, so that index 0 belongs to the current case.
 */
#include "AccountTestSupport.h"

namespace {

using namespace accounttest;
using testserver::Response;

class PasswordChangeTest : public AccountTest {
protected:
    void change(const char* oldPassword, const char* newPassword)
    {
        IAccount::UpdateUserPswRequestStruct request {};
        IAccount::fillText(request.oldpsw, oldPassword);
        IAccount::fillText(request.newpsw, newPassword);
        account().updateUserPsw(&callback, request);
    }
};

TEST_F(PasswordChangeTest, PostsTheTokenAndBothPasswordsEncodedOnce)
{
    // Capturing starts before the call, so that output from sending as well as from reading the
    // answer is searched below.
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    change("old&pw+1", "n=1 %25é");
    // The result is kept and asserted only after both captures have ended: a failed ASSERT leaves
    // the test at once and would leave the output captured.
    const bool answered = waitForAnswers(1);
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(answered);

    const auto request = server.lastRequestTo("/account/update_userpsw.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    EXPECT_EQ(request->query, "");
    // A percent sign in the input is escaped like any other reserved byte, so the typed "%25" goes
    // out as "%2525" and decodes back to "%25". Escaping twice, or passing text through because it
    // looks escaped already, would break this comparison.
    EXPECT_EQ(request->body, std::string("token=") + kToken + "&oldpsw=old%26pw%2B1&newpsw=n%3D1%20%2525%C3%A9");
    EXPECT_EQ(request->formValue("oldpsw"), "old&pw+1");
    EXPECT_EQ(request->formValue("newpsw"), "n=1 %25é");

    ASSERT_EQ(callback.passwords.size(), 1u);
    const auto& r = callback.passwords[0];
    EXPECT_EQ(r.result_code, 0);
    EXPECT_EQ(r.userid, "u1");
    EXPECT_EQ(r.desc, "done");
    EXPECT_EQ(r.token, "NewTok3n-777");
    EXPECT_EQ(r.remain_time, "3600");

    const std::string log = readLog();
    for (const std::string* output : { &out, &err, &log }) {
        // Both spellings are searched, because a logged body would show "old%26pw" and never the
        // raw "old&pw". The list also holds the token from the answer, which must stay out of the
        // output just like the one that was sent.
        for (const char* secret : { "old&pw", "old%26pw", "n=1 %25", "n%3D1", "NewTok3n-777", kToken })
            EXPECT_EQ(output->find(secret), std::string::npos) << secret << " in " << *output;
    }
}

TEST_F(PasswordChangeTest, TheUserIdComesOnlyFromUid)
{
    struct Case {
        const char* zumet;
        const char* userid;
        int resultCode;
    };
    // The first case has only "userid" and must give an empty id; the second has both and "uid"
    // wins. The second also carries its result code as the text "0", which this record still reads
    // as the number 0.
    const Case cases[] = {
        { R"({"result_code":0,"userid":"wrong","token":"t","remain_time":"1"})", "", 0 },
        { R"({"result_code":"0","userid":"wrong","uid":"right","token":"t","remain_time":"1"})", "right", 0 },
        { R"({"result_code":9,"uid":"u","token":"t","remain_time":"1"})", "u", 9 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zumet);
        callback = RecordingCallback {};
        // The outer code stays 0 in every case, so only the result code inside the payload varies.
        // The payload is inserted as raw JSON, not as a quoted string.
        server.answer("/account/update_userpsw.json",
                      Response::json(std::string(R"({"code":0,"msg":"ok","zumet":)") + c.zumet + "}"));
        change("a", "b");
        ASSERT_TRUE(waitForAnswers(1));
        ASSERT_EQ(callback.passwords.size(), 1u);
        EXPECT_EQ(callback.passwords[0].userid, c.userid);
        EXPECT_EQ(callback.passwords[0].result_code, c.resultCode);
        // Filled whatever the result code.
        EXPECT_EQ(callback.passwords[0].token, "t");
        EXPECT_EQ(callback.passwords[0].remain_time, "1");
    }
}

class WorkStatusTest : public AccountTest {
protected:
    void update(const char* status, const char* stime, const char* etime, const char* desc)
    {
        IAccount::UpdateUserStatusRequestStruct request {};
        IAccount::fillText(request.status, status);
        IAccount::fillText(request.stime, stime);
        IAccount::fillText(request.etime, etime);
        IAccount::fillText(request.desc, desc);
        account().updateUserStatus(&callback, request);
    }
};

TEST_F(WorkStatusTest, PostsTheFieldsEncodedOnceAndLogsTheBodyWithoutTheToken)
{
    // The empty description shows that the field is still posted, as a bare "desc=" at the end of
    // the body.
    const struct {
        const char* desc;
        const char* encoded;
    } cases[] = { { "会议 & 出差 100%", "%E4%BC%9A%E8%AE%AE%20%26%20%E5%87%BA%E5%B7%AE%20100%25" }, { "", "" } };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.desc);
        callback = RecordingCallback {};
        update("3", "1700000000", "1700086400", c.desc);
        ASSERT_TRUE(waitForAnswers(1));
        const auto request = server.lastRequestTo("/account/update_userstatus.json");
        ASSERT_TRUE(request);
        EXPECT_EQ(request->method, "POST");
        const std::string tail = std::string("&status=3&stime=1700000000&etime=1700086400&desc=") + c.encoded;
        EXPECT_EQ(request->body, std::string("token=") + kToken + tail);
        EXPECT_EQ(request->formValue("desc"), c.desc);
        ASSERT_EQ(callback.statuses.size(), 1u);
        EXPECT_EQ(callback.statuses[0].result_code, 0);
        EXPECT_EQ(callback.statuses[0].desc, "set");

        const std::string log = readLog();
        // The log holds the body in its escaped form with only the token replaced, so the same
        // tail serves for the body and the log.
        EXPECT_NE(log.find("strBody:token=***" + tail), std::string::npos) << log;
        EXPECT_EQ(log.find(kToken), std::string::npos) << log;
    }
}

class ReminderTest : public AccountTest {
protected:
    void remind(const char* email)
    {
        IAccount::GetAdminInfoRequestStruct request {};
        IAccount::fillText(request.email, email);
        account().forgetPwd(&callback, request);
    }
};

TEST_F(ReminderTest, PostsOnlyTheMailboxAfterALeadingAmpersand)
{
    remind("zhang+san@example.test");
    ASSERT_TRUE(waitForAnswers(1));
    const auto request = server.lastRequestTo("/account/getadmininfo.json");
    ASSERT_TRUE(request);
    EXPECT_EQ(request->method, "POST");
    // The plus sign has to travel as "%2B", since a bare plus in form data decodes to a space and
    // would name another mailbox.
    EXPECT_EQ(request->body, "&email=zhang%2Bsan%40example.test");
    EXPECT_EQ(request->formValue("email"), "zhang+san@example.test");
    // nullopt means that the field is absent altogether, which is different from an empty token.
    EXPECT_EQ(request->formValue("token"), std::nullopt);
}

TEST_F(ReminderTest, TheResultCodeIsReadAsText)
{
    struct Case {
        const char* zumet;
        const char* resultCode;
        const char* desc;
    };
    // Unlike the password answer, a numeric 0 is not converted here and leaves the code empty. The
    // description counts only inside "result"; in the last case it stands outside and is ignored.
    const Case cases[] = {
        { R"({"result_code":"0","result":{"desc":"sent"}})", "0", "sent" },
        { R"({"result_code":0,"result":{"desc":"sent"}})", "", "sent" },
        { R"({"result_code":"3","desc":"outside result"})", "3", "" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.zumet);
        callback = RecordingCallback {};
        server.answer("/account/getadmininfo.json",
                      Response::json(std::string(R"({"code":0,"msg":"ok","zumet":)") + c.zumet + "}"));
        remind("a@b.c");
        ASSERT_TRUE(waitForAnswers(1));
        // This is the outer code, which stays 0 even in the case where the record's own result
        // code is "3".
        EXPECT_EQ(callback.answers[0].code, 0);
        ASSERT_EQ(callback.reminders.size(), 1u);
        EXPECT_EQ(callback.reminders[0].result_code, c.resultCode);
        EXPECT_EQ(callback.reminders[0].desc, c.desc);
    }
}

} // namespace
