/*
 * Checks the change-password form, from its layout to the request it sends and what the answers
 * leave behind. openPushed puts a new form on the stack, fillAll types the three entries and
 * submit taps the button; the form tests the entries itself before it posts them to the scripted
 * server. A handled answer is announced by kUpdateNotification, which tests start recording before
 * they submit, while an expired login raises the re-login alert instead. On success the new
 * password reaches the Keychain through the setPasswordAccepted hook, which is shared by all
 * forms.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/account/AccountAdapter.h"
#include "app/more/PasswordSettingViewController.h"
#include "app/shell/LoadingView.h"
#include "app/login/LoginViewController.h"
#include "logic/contacts/ContactDBHandle.h"
#include "logic/core/Settings.h"
#include "platform/core/DeviceRoot.h"
#include "platform/storage/Bundle.h"
#include "platform/core/Files.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/TextField.h"
#include "platform/ui/Toast.h"
#include "tests/server/Codec.h"

#include <json/json.h>
#include <sys/stat.h>

#include <filesystem>

namespace {

using namespace morescreens;
using test::PostRecorder;
using testserver::Response;

const char* const kChange = "/account/update_userpsw.json";
const char* const kRemembered = "remembered-pw";

// The outer code stays 0; the outcome lies in result_code: 0 accepted, 1 refused with desc as the
// message, 2 login expired. desc and token go in unescaped, so a quote or backslash in them would
// break the JSON.
std::string answer(int resultCode, const std::string& desc, const std::string& token = "tok2")
{
    return R"({"code":0,"msg":"ok","zumet":{"result_code":)" + std::to_string(resultCode) + R"(,"desc":")" + desc
        + R"(","uid":"u7","token":")" + token + R"(","remain_time":"7200"}})";
}

std::string loc(const char* key) { return platform::Bundle::localizedString(key); }

class PasswordSettingViewControllerTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        LoginViewController::changePassWord(kRemembered);
        // As the application wires it.
        PasswordSettingViewController::setPasswordAccepted(&LoginViewController::changePassWord);
        server.route("POST", kChange, Response::json(answer(0, "ok")));
    }

    // The form is released first, while the hook and the adapter are still in place. The hook is
    // static, so without the reset it would stay set for the tests that follow.
    void TearDown() override
    {
        screen.reset();
        PasswordSettingViewController::setPasswordAccepted(nullptr);
        AccountAdapter::resetForTesting();
        MoreScreensTest::TearDown();
    }

    // Pushed onto the menu, as the More menu does.
    void openPushed()
    {
        show(std::make_shared<ui::ViewController>());
        screen = std::make_shared<PasswordSettingViewController>();
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
    }

    // The text is typed, not set, so it passes through the length cap as a user's would: 17
    // characters typed leave 16. Clearing first keeps an earlier entry out of the result.
    void fill(ui::TextField& field, const std::string& text)
    {
        field.becomeFirstResponder();
        field.setText("");
        ui::Driver::typeText(field, text);
    }

    void fillAll(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmation)
    {
        fill(*screen->m_oldPasswordField, oldPassword);
        fill(*screen->m_newPasswordField, newPassword);
        fill(*screen->m_confirmField, confirmation);
    }

    void submit() { ui::Driver::tapView(*screen->navigationRightButton); }

    // The alert's message, after checking its title and button; then closed.
    std::optional<std::string> takeAlert()
    {
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        if (!alert)
            return std::nullopt;
        EXPECT_EQ(alert->title(), loc("CVNote"));
        EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { loc("CVOK") }));
        std::string message = alert->message();
        ui::ScreenDriver::pressAlertButton(0);
        ui::ScreenDriver::settle();
        return message;
    }

    std::string remembered() { return platform::Keychain::shared().get("passWord").value_or(""); }

    int loadingViews() { return int(ui::Driver::findAll<LoadingView>(*screen->view()).size()); }

    static std::string handOffPath() { return getDocumentDir() + "/corvela.txt"; }

    // Creating the marker is enough for isJailbroken to answer true. A failed ASSERT_TRUE leaves
    // just this helper, not the test that called it.
    static void makeJailbroken()
    {
        std::filesystem::create_directories(platform::DeviceRoot::resolve(platform::DeviceRoot::kJailbreakMarker));
        ASSERT_TRUE(platform::DeviceRoot::isJailbroken());
    }

    // Submits a valid change and waits for its answer to be handled.
    void submitValidChange()
    {
        // The recorder has to exist before the submission or it could miss the notification.
        // Refusals and transport failures post it too, so the wait also works for them; an expired
        // login does not, and would run into the time-out here.
        PostRecorder answered({ PasswordSettingViewController::kUpdateNotification });
        fillAll("old_pw1", "new_pw22", "new_pw22");
        submit();
        ASSERT_TRUE(test::pumpUntil([&] { return !answered.posts.empty(); }));
        ui::ScreenDriver::settle();
    }

    // The test's own reference, so the fields and views can still be read after a successful
    // change has taken the form off the stack.
    std::shared_ptr<PasswordSettingViewController> screen;
};

TEST_F(PasswordSettingViewControllerTest, LayoutFieldsAndFocus)
{
    openPushed();
    EXPECT_EQ(screen->navigationTitleLabel->text(), "密码设置");
    EXPECT_FALSE(screen->navigationLeftButton->isHidden());
    EXPECT_FALSE(screen->navigationRightButton->isHidden());
    EXPECT_EQ(screen->navigationRightButton->titleForState(ui::Normal), loc("CVDone"));

    ui::TableView& table = *screen->m_tableView;
    EXPECT_EQ(table.frame(), ui::Rect(0, 60, 320, 150));
    EXPECT_EQ(table.style(), ui::TableViewStyle::Grouped);
    EXPECT_FALSE(table.isScrollEnabled());
    EXPECT_EQ(ui::ScreenDriver::visibleRowTexts(table),
              (std::vector<std::string> { "旧  密  码:", "新  密  码:", "确认密码:" }));

    struct Expected {
        ui::TextField* field;
        const char* placeholder;
        ui::ReturnKeyType returnKey;
    };
    const Expected rows[] = {
        { screen->m_oldPasswordField.get(), "请输入旧密码", ui::ReturnKeyType::Next },
        { screen->m_newPasswordField.get(), "请输入新密码", ui::ReturnKeyType::Next },
        { screen->m_confirmField.get(), "请再次输入新密码", ui::ReturnKeyType::Default },
    };
    for (int row = 0; row < 3; ++row) {
        SCOPED_TRACE(row);
        const Expected& e = rows[row];
        EXPECT_EQ(e.field->placeholder(), e.placeholder);
        EXPECT_TRUE(e.field->isSecureTextEntry());
        EXPECT_EQ(e.field->keyboardType(), ui::KeyboardType::ASCIICapable);
        EXPECT_EQ(e.field->returnKeyType(), e.returnKey);
        EXPECT_EQ(e.field->frame().x(), 90);
        EXPECT_EQ(e.field->frame().y(), 11);
        EXPECT_EQ(e.field->frame().height(), 30);
        auto cell = table.cellForRowAtIndexPath({ 0, row });
        ASSERT_NE(cell, nullptr);
        // Ties the field to its row: the same frame inside another cell would pass the checks
        // above.
        EXPECT_TRUE(e.field->isDescendantOf(cell));
    }
    EXPECT_TRUE(screen->m_oldPasswordField->isFirstResponder());
    // A fresh screen starts empty.
    EXPECT_TRUE(screen->m_oldPasswordField->text().empty());
}

TEST_F(PasswordSettingViewControllerTest, EveryFieldKeepsAtMostSixteenWholeCharacters)
{
    openPushed();
    struct Case {
        std::string pasted;
        std::string kept;
    };
    // The cap counts units. In the last case 15 letters are in and the emoji needs two more, 15 +
    // 2 = 17, so the text is cut before it, and the d behind it is not moved up into the free
    // place.
    const Case cases[] = {
        { std::string(20, 'a'), std::string(16, 'a') },
        { std::string(16, 'b'), std::string(16, 'b') },
        // A character of two units is not split at the cap.
        { std::string(15, 'c') + "\xF0\x9F\x98\x80" + "d", std::string(15, 'c') },
    };
    for (ui::TextField* field :
         { screen->m_oldPasswordField.get(), screen->m_newPasswordField.get(), screen->m_confirmField.get() }) {
        for (const Case& c : cases) {
            field->becomeFirstResponder();
            field->setText("");
            // The whole paste arrives at once, so the cap has to shorten it, not just refuse a
            // further key.
            field->insertText(c.pasted);
            EXPECT_EQ(field->text(), c.kept) << field->placeholder();
        }
    }
}

TEST_F(PasswordSettingViewControllerTest, ReturnKeyMovesThroughTheFieldsThenClosesTheKeyboard)
{
    openPushed();
    ASSERT_TRUE(screen->m_oldPasswordField->isFirstResponder());
    screen->m_oldPasswordField->pressReturn();
    EXPECT_TRUE(screen->m_newPasswordField->isFirstResponder());
    screen->m_newPasswordField->pressReturn();
    EXPECT_TRUE(screen->m_confirmField->isFirstResponder());
    screen->m_confirmField->pressReturn();
    EXPECT_EQ(ui::Responder::firstResponder(), nullptr);
}

TEST_F(PasswordSettingViewControllerTest, EntriesAreCheckedInOrderBeforeAnythingIsSent)
{
    struct Case {
        const char* name;
        std::string oldPassword, newPassword, confirmation;
        std::string alert;
        // The new and repeated entries after the alert.
        std::string newAfter, confirmationAfter;
    };
    const std::string seventeen(17, 'x');
    // Some rows break more than one rule, and the alert shows which is tested first. With abc123
    // as old and new and abc999 repeated, the equal passwords are reported, not the differing
    // repeat. An empty new password is reported before its mismatch with abc123. The 中 in the old
    // password comes up only once the new one has passed its length and character tests.
    const Case cases[] = {
        { "old empty", "", "abc123", "abc123", "请输入旧密码", "abc123", "abc123" },
        { "old equals new", "abc123", "abc123", "abc999", "旧密码不能与新密码相同", "", "" },
        { "new empty", "old123", "", "abc123", "请输入新密码", "", "abc123" },
        { "repeat empty", "old123", "abc123", "", "请再次输入新密码", "abc123", "" },
        { "repeat differs", "old123", "abc123", "abc124", "两次密码输入不一致,请重新输入", "abc123", "abc124" },
        { "five characters", "old123", "abc12", "abc12", "新密码长度应大于6位", "abc12", "abc12" },
        { "seventeen characters", "old123", seventeen, seventeen, "新密码长度应小于16位", seventeen, seventeen },
        { "hyphen", "old123", "abc-def", "abc-def", "密码应为字母或数字或下划线组成", "abc-def", "abc-def" },
        { "Chinese in old", "old中123", "abc123", "abc123", "密码中有非法字符，请重新输入", "abc123", "abc123" },
        // The new password's own tests come first.
        { "Chinese in old, hyphen in new", "old中123", "abc-de", "abc-de", "密码应为字母或数字或下划线组成",
          "abc-de", "abc-de" },
        { "Chinese in old, short new", "old中123", "abc", "abc", "新密码长度应大于6位", "abc", "abc" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openPushed();
        fillAll(c.oldPassword, c.newPassword, c.confirmation);
        if (c.newPassword.size() > PasswordSettingViewController::kFieldLimit) {
            // Typing stops at the cap; the check still guards a longer text.
            screen->m_newPasswordField->setText(c.newPassword);
            screen->m_confirmField->setText(c.confirmation);
        }
        submit();
        EXPECT_EQ(takeAlert(), c.alert);
        EXPECT_EQ(screen->m_oldPasswordField->text(), c.oldPassword);
        EXPECT_EQ(screen->m_newPasswordField->text(), c.newAfter);
        EXPECT_EQ(screen->m_confirmField->text(), c.confirmationAfter);
        EXPECT_EQ(loadingViews(), 0);
        EXPECT_FALSE(screen->navigationRightButton->isHidden());
    }
    // The condition is never true, so this runs the loop for 0.2 seconds. A request sent by
    // mistake in one of the cases gets time to arrive before the count is read.
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_EQ(remembered(), kRemembered);
}

TEST_F(PasswordSettingViewControllerTest, SixCharactersPassTheLengthTests)
{
    openPushed();
    PostRecorder answered({ PasswordSettingViewController::kUpdateNotification });
    // The old password is spared the letter, digit and underscore rule of the new one, so its
    // space and punctuation raise no alert. abc_12 has the smallest length accepted: five
    // characters are refused in the test above.
    fillAll("old pw!~", "abc_12", "abc_12");
    submit();
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return !answered.posts.empty(); }));
    EXPECT_EQ(server.hits("POST", kChange), 1);
}

TEST_F(PasswordSettingViewControllerTest, OfflineShowsTheTopToastAndSendsNothing)
{
    appDelegate->online = false;
    openPushed();
    fillAll("old_pw1", "new_pw22", "new_pw22");
    submit();
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "CVNET_ERROR_MESSAGE" }));
    EXPECT_EQ(ui::Toast::visibleToasts().front()->position(), ui::ToastPosition::Top);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    // The form must stay usable: an overlay or a hidden button here would wait for an answer that
    // never comes.
    EXPECT_EQ(loadingViews(), 0);
    EXPECT_FALSE(screen->navigationRightButton->isHidden());
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(PasswordSettingViewControllerTest, SubmittingWaitsUnderOneOverlayAndSendsTheEntriesIntact)
{
    openPushed();
    PostRecorder answered({ PasswordSettingViewController::kUpdateNotification });
    // These characters have a meaning in a form body: & ends a field, + reads as a space, % starts
    // an escape and = divides name from value. Sent unescaped, the old password would end after
    // the a.
    fillAll("a&b+c% =", "abc_123", "abc_123");
    submit();
    EXPECT_TRUE(screen->navigationRightButton->isHidden());
    ASSERT_EQ(loadingViews(), 1);
    // The overlay runs from 44 down to 44 + 436 = 480 and leaves the bar at the top uncovered,
    // which is why the button has to be hidden as well.
    EXPECT_EQ(screen->m_waitingView->frame(), ui::Rect(0, 44, 320, 436));
    // A second submission while waiting adds nothing.
    screen->submit();
    screen->showWatingView();
    EXPECT_EQ(loadingViews(), 1);

    ASSERT_TRUE(test::pumpUntil([&] { return !answered.posts.empty(); }));
    EXPECT_EQ(server.hits("POST", kChange), 1);
    auto request = server.lastRequestTo(kChange);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fieldValue("token"), "tok");
    EXPECT_EQ(request->fieldValue("oldpsw"), "a&b+c% =");
    EXPECT_EQ(request->fieldValue("newpsw"), "abc_123");
    const std::string body = request->body;
    EXPECT_LT(body.find("token="), body.find("oldpsw="));
    EXPECT_LT(body.find("oldpsw="), body.find("newpsw="));
}

TEST_F(PasswordSettingViewControllerTest, AnswersEndTheWaitAndOnlySuccessChangesTheRememberedPassword)
{
    // closes stands for all that success brings: the form popped, the new password remembered and
    // the new token stored. networkToast is looked up in shellToasts, apart from the form's own
    // toast in ui::Toast.
    struct Case {
        const char* name;
        Response response;
        bool closes;
        std::optional<std::string> alert;
        bool networkToast;
    };
    const Case cases[] = {
        { "accepted", Response::json(answer(0, "done")), true, std::nullopt, false },
        { "wrong old password", Response::json(answer(1, "原密码错误")), false, "原密码错误", false },
        { "transport failure", Response::empty(500), false, std::nullopt, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An accepted case replaces both password and token, so they are put back and both records
        // of toasts emptied; the cases then do not depend on their order.
        LoginViewController::changePassWord(kRemembered);
        ASSERT_TRUE(platform::Keychain::shared().set("kToken", "tok"));
        ui::Toast::reset();
        shellToasts.clear();
        server.route("POST", kChange, c.response);
        openPushed();
        submitValidChange();

        EXPECT_EQ(loadingViews(), 0);
        EXPECT_FALSE(screen->navigationRightButton->isHidden());
        EXPECT_EQ(remembered(), c.closes ? "new_pw22" : kRemembered);
        EXPECT_EQ(getToken(), c.closes ? "tok2" : "tok");
        EXPECT_EQ(top() != screen.get(), c.closes);
        if (c.closes) {
            ASSERT_EQ(ui::Toast::visibleToasts().size(), 1u);
            const auto& toast = *ui::Toast::visibleToasts().front();
            EXPECT_EQ(toast.text(), "密码修改成功!");
            EXPECT_EQ(toast.position(), ui::ToastPosition::Bottom);
            EXPECT_EQ(toast.offset(), 70);
            EXPECT_EQ(toast.duration(), 1.5);
        } else {
            // The entries stay for another try.
            EXPECT_EQ(screen->m_oldPasswordField->text(), "old_pw1");
            EXPECT_EQ(screen->m_confirmField->text(), "new_pw22");
        }
        EXPECT_EQ(takeAlert(), c.alert);
        EXPECT_EQ(!shellToasts.empty(), c.networkToast);
    }
}

TEST_F(PasswordSettingViewControllerTest, ExpiredLoginStartsTheReLoginAlertAndPostsNothing)
{
    // Result code 2 leads to the re-login alert and not to the form's notification, so the wait
    // below is on the alert count; waiting for a post would just time out.
    server.route("POST", kChange, Response::json(answer(2, "expired")));
    openPushed();
    PostRecorder answered({ PasswordSettingViewController::kUpdateNotification });
    fillAll("old_pw1", "new_pw22", "new_pw22");
    submit();
    ASSERT_TRUE(test::pumpUntil([&] { return appDelegate->alerts > 0; }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(appDelegate->alerts, 1);
    EXPECT_TRUE(answered.posts.empty());
    EXPECT_EQ(remembered(), kRemembered);
    EXPECT_EQ(top(), screen.get());
}

TEST_F(PasswordSettingViewControllerTest, OnAJailbrokenPhoneSuccessRewritesTheHandOffFileWithTheNewToken)
{
    makeJailbroken();
    // The file of the sign-in, with the old token.
    writeIncomingShowFile();
    // The inode is noted now, so that a file replaced later can be told from one written over in
    // place.
    struct stat before {};
    ASSERT_EQ(::stat(handOffPath().c_str(), &before), 0);
    const std::string signedIn = platform::Files::read(handOffPath()).value_or("");

    // A refusal leaves it alone.
    server.route("POST", kChange, Response::json(answer(1, "原密码错误")));
    openPushed();
    submitValidChange();
    EXPECT_EQ(takeAlert(), "原密码错误");
    EXPECT_EQ(platform::Files::read(handOffPath()), signedIn);

    // This token differs from tok and from the default answer's tok2, so finding it in the file
    // proves that it came from this answer.
    server.route("POST", kChange, Response::json(answer(0, "done", "token-after-change")));
    openPushed();
    submitValidChange();
    const std::optional<std::string> file = platform::Files::read(handOffPath());
    ASSERT_TRUE(file);
    Json::Value document;
    ASSERT_TRUE(Json::Reader().parse(testserver::base64Decode(*file).value_or(""), document));
    EXPECT_EQ(document["zumet"]["tokenValue"].asString(), "token-after-change");
    EXPECT_EQ(document["zumet"]["address"].asString(), server.baseUrl());
    struct stat after {};
    ASSERT_EQ(::stat(handOffPath().c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino); // a new file renamed over the old one
    // The mask drops the file type bits of st_mode and leaves the permissions. 0600 lets just the
    // owner read and write, which matters because the file holds a token.
    EXPECT_EQ(after.st_mode & 0777, 0600u);
}

TEST_F(PasswordSettingViewControllerTest, OnAPlainPhoneNoHandOffFileIsWritten)
{
    // With the marker present this would be the jailbroken case, so the premise is checked first.
    ASSERT_FALSE(platform::DeviceRoot::isJailbroken());
    openPushed();
    submitValidChange();
    // The stored token shows that the change went through; without this check a missing file could
    // just mean that nothing happened.
    EXPECT_EQ(getToken(), "tok2");
    EXPECT_FALSE(std::filesystem::exists(handOffPath()));
}

TEST_F(PasswordSettingViewControllerTest, TheMenuRowOpensTheForm)
{
    // The menu comes from the bundle and is not written by the test, so the entry tapped below is
    // the one that ships.
    useBundleMenu();
    auto menu = showMenu();
    auto* table = ui::Driver::findFirst<ui::TableView>(*menu->view());
    ASSERT_NE(table, nullptr);
    // The third row of the bundle's first group.
    ui::TableViewCell* row = table->cellForRowAtIndexPath({ 0, 2 });
    ASSERT_NE(row, nullptr);
    auto* title = dynamic_cast<ui::Label*>(row->contentView().viewWithTag(MoreViewController::kTitleTag));
    ASSERT_NE(title, nullptr);
    // If the bundle's rows are ever reordered, the test stops here instead of opening another
    // screen.
    ASSERT_EQ(title->text(), "密码设置");
    ui::ScreenDriver::selectRow(*table, { 0, 2 });
    ui::ScreenDriver::settle();
    EXPECT_NE(dynamic_cast<PasswordSettingViewController*>(top()), nullptr);
    EXPECT_EQ(stack().size(), 2u);
}

} // namespace
