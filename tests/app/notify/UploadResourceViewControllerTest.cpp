// The public resource upload form against a loopback server: the title and
// address checks, the phone rows, the length limits, the body it sends and
// the form closing at once; then the whole round through the development
// server, from the list's button to the new contact in the next list.

#include "app/notify/ResourceShareCell.h"
#include "platform/storage/Bundle.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Button.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "tests/app/notify/PublicResourceFixture.h"
#include "tests/server/PushServer.h"
#include "tests/server/devserver/DemoEnterprise.h"
#include "tests/server/devserver/test/DemoClient.h"
#include "tests/server/devserver/test/TestSettings.h"

#include <memory>
#include <string>
#include <vector>

namespace {

using publicresourcetest::PublicResourceTest;

const char* const kCommitAnswer = R"({"code":0,"msg":"","zumet":{"result_code":0,"userid":"u1","desc":"提交成功"}})";

// Presents the form by itself over a plain screen, with a fixed reply for the commit. `screen`
// stays null here, so the inherited helpers that read the list's headers do not apply.
class UploadResourceViewControllerTest : public PublicResourceTest {
public:
    void SetUp() override
    {
        PublicResourceTest::SetUp();
        server.route("POST", kCommitPath, testserver::Response::json(kCommitAnswer));
    }

    void TearDown() override
    {
        // The form is released before the base class resets the modules it works with.
        form.reset();
        PublicResourceTest::TearDown();
    }

    // The form presented over a plain screen, as the list presents it.
    void present()
    {
        auto root = std::make_shared<ui::ViewController>();
        navigation = ui::NavigationController::initWithRootViewController(root);
        ui::ScreenDriver::show(*window, navigation);
        form = std::make_shared<UploadResourceViewController>();
        // Presented without animation, so that settle leaves the form in place and ready for
        // input.
        navigation->presentViewController(form, false);
        ui::ScreenDriver::settle();
    }

    ui::TableView& table() { return *form->uploadTale; }
    // Three rows are fixed, for title, content and mail; the others are phone rows. Four rows
    // therefore mean one phone number and eight mean five.
    int rows() { return table().numberOfRowsInSection(0); }

    ui::TableViewCell& cell(int row)
    {
        ui::TableViewCell* found = table().cellForRowAtIndexPath({ 0, row });
        // The table may hold no cell for a row that is scrolled out of sight. Scrolling to the row
        // makes the table create it, and the second lookup then finds it.
        if (!found) {
            table().scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::None, false);
            found = table().cellForRowAtIndexPath({ 0, row });
        }
        EXPECT_NE(found, nullptr) << row;
        return *found;
    }
    // The phone field of phone row `index` (0 is the first).
    ui::TextField& phone(int index)
    {
        // Title and content take rows 0 and 1, so phone row `index` is table row index + 2: the
        // third phone, index 2, is in row 4.
        auto* field = ui::Driver::findFirst<ui::TextField>(cell(index + 2).contentView());
        EXPECT_NE(field, nullptr);
        return *field;
    }
    // The button on phone row 0 adds a row, and the one on each later phone row deletes that row.
    ui::Button& rowButton(int index)
    {
        auto* button = ui::Driver::findFirst<ui::Button>(cell(index + 2).contentView());
        EXPECT_NE(button, nullptr);
        return *button;
    }
    void addRows(int presses)
    {
        for (int i = 0; i < presses; ++i)
            rowButton(0).sendActionsForControlEvents(ui::TouchUpInside);
    }
    void type(ui::TextField& field, const std::string& text) { ui::Driver::typeText(field, text); }

    void submit()
    {
        form->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
        ui::ScreenDriver::settle();
    }

    // Without an alert the text is empty, so comparing it with an expected message also fails when
    // no alert came up.
    std::string alertText()
    {
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        return alert ? alert->message() : std::string();
    }
    void closeAlert()
    {
        if (ui::ScreenDriver::presentedAlert())
            ui::ScreenDriver::pressAlertButton(0);
    }

    // The commit that reached the server, waited for.
    std::optional<testserver::Request> sentCommit()
    {
        // The commit goes out through the loop, so the loop is pumped until the server has seen
        // it. If none arrives within the limit the result is empty, which callers assert on.
        if (!test::pumpUntil([&] { return server.hits("POST", kCommitPath) > 0; }, 10))
            return std::nullopt;
        for (const auto& request : server.requests()) {
            if (request.path == kCommitPath)
                return request;
        }
        return std::nullopt;
    }
    // Asks the navigation controller and not `form`, because the test's own pointer keeps the form
    // alive after it has been dismissed.
    bool formShown() { return navigation->presentedViewController() != nullptr; }

    std::shared_ptr<UploadResourceViewController> form;
};

TEST_F(UploadResourceViewControllerTest, TheFormIsBuiltWithOnePhoneRow)
{
    present();
    EXPECT_EQ(form->navigationTitleLabel->text(), "公共信息上传");
    EXPECT_EQ(form->navigationRightButton->titleForState(ui::Normal), platform::Bundle::localizedString("CVDone"));
    // Title, content, one phone row and mail.
    EXPECT_EQ(rows(), 4);
    EXPECT_EQ(form->titleField->placeholder(), "标题(必填)");
    EXPECT_EQ(form->contentField->placeholder(), "内容");
    EXPECT_EQ(form->emailField->placeholder(), "邮箱");
    EXPECT_EQ(phone(0).placeholder(), "电话");
    EXPECT_EQ(phone(0).tag(), 1);
    // The mail field sits in the last row, here row 3, and has to move down whenever a phone row
    // is added.
    EXPECT_EQ(form->emailField->superview(), &cell(3).contentView());
}

TEST_F(UploadResourceViewControllerTest, ATitleOfSpacesIsRefusedAndNothingIsSent)
{
    present();
    type(*form->titleField, "   ");
    submit();
    EXPECT_EQ(alertText(), "请输入标题");
    // The title is checked before the network is, so a refused title causes no network check.
    EXPECT_EQ(delegate->topNetworkChecks, 0);
    closeAlert();
    EXPECT_TRUE(formShown());
    // Lets time pass in the loop, so that a commit sent late would still be caught by the next
    // check.
    loop().advance(1);
    EXPECT_EQ(server.hits("POST", kCommitPath), 0);
}

TEST_F(UploadResourceViewControllerTest, AtMostFivePhoneRowsAndDeletingMovesTheNumbersUp)
{
    present();
    // Four presses bring one phone row to five, which gives 5 + 3 = 8 rows. m_count holds the
    // added rows only and so reads 4.
    addRows(4);
    EXPECT_EQ(rows(), 8);
    EXPECT_EQ(form->m_count, 4);
    // The fifth press must change neither the table nor m_count, since a count that ran ahead
    // would no longer match the rows.
    addRows(1);
    EXPECT_EQ(rows(), 8);
    EXPECT_EQ(form->m_count, 4);
    EXPECT_EQ(form->emailField->superview(), &cell(7).contentView());

    // Back to three rows, filled, then the second row deleted.
    rowButton(4).sendActionsForControlEvents(ui::TouchUpInside);
    // Deleting from the end keeps the lower indexes valid: phone rows 4 and 3 go, three are left,
    // and the table has 6 rows.
    rowButton(3).sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_EQ(rows(), 6);
    type(phone(0), "111");
    type(phone(1), "222");
    type(phone(2), "333");
    // Each edit pads the list up to its row first: an empty text may trail.
    EXPECT_EQ(form->crashLay, (std::vector<std::string> { "111", "222", "333", "" }));
    // Removes the middle number. "333" must move from index 2 to index 1 both in the field and in
    // the stored list that the commit is built from.
    rowButton(1).sendActionsForControlEvents(ui::TouchUpInside);
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(phone(0).text(), "111");
    EXPECT_EQ(phone(1).text(), "333");

    type(*form->titleField, "门卫");
    submit();
    const auto sent = sentCommit();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->formValue("number0"), "111");
    EXPECT_EQ(sent->formValue("number1"), "333");
    // The place that "333" left is sent empty; an old copy here would send the number twice.
    EXPECT_EQ(sent->formValue("number2"), "");
    EXPECT_FALSE(formShown());
}

TEST_F(UploadResourceViewControllerTest, ANumberOnlyInTheThirdRowIsSentAsTheThird)
{
    present();
    // Two added rows make three phone rows, and only the last of them is filled.
    addRows(2);
    // The stored list is filled with empty texts up to the edited row, so a number keeps its
    // position even when the rows before it were never touched.
    type(phone(2), "13800138000");
    EXPECT_EQ(form->crashLay, (std::vector<std::string> { "", "", "13800138000", "" }));
    // A twelfth digit goes again.
    type(phone(2), "9");
    EXPECT_EQ(phone(2).text(), "13800138000");
    // The stored list has to be cut along with the visible text, since the commit takes its
    // numbers from there.
    EXPECT_EQ(form->crashLay.at(2), "13800138000");

    type(*form->titleField, "值班 手机");
    submit();
    const auto sent = sentCommit();
    ASSERT_TRUE(sent);
    // The space inside the title is kept, although a title made of spaces alone is refused.
    EXPECT_EQ(sent->formValue("title"), "值班 手机");
    // Content left blank is sent as "无", while blank numbers and a blank address are sent as empty
    // values.
    EXPECT_EQ(sent->formValue("desc"), "无");
    EXPECT_EQ(sent->formValue("number0"), "");
    EXPECT_EQ(sent->formValue("number1"), "");
    EXPECT_EQ(sent->formValue("number2"), "13800138000");
    EXPECT_EQ(sent->formValue("mail"), "");
    // One submission that passes the form's checks asks for the network exactly once.
    EXPECT_EQ(delegate->topNetworkChecks, 1);
}

TEST_F(UploadResourceViewControllerTest, APastedNumberStopsAtElevenAndFitsItsFieldOnAWholeCharacter)
{
    present();
    ui::TextField& field = phone(0);
    // replaceCharacters changes the field directly, as a paste does, so the field is first made
    // the one being edited.
    ASSERT_TRUE(field.becomeFirstResponder());
    // All fifteen digits arrive in one edit. The edit is accepted and the text then cut to eleven,
    // unlike the title field, which refuses an edit that is too long.
    EXPECT_TRUE(field.replaceCharacters({ 0, 0 }, "123456789012345"));
    EXPECT_EQ(field.text(), "12345678901");
    // Replaces all eleven digits with twelve characters, of which the first eleven stay. The limit
    // in the field counts characters and not bytes.
    EXPECT_TRUE(field.replaceCharacters({ 0, 11 }, "一二三四五六七八九十百千"));
    EXPECT_EQ(field.text(), "一二三四五六七八九十百");
    type(*form->titleField, "前台");
    // Runs the checks and fills the request without sending it, so its fixed-size fields can be
    // read directly. The eleven characters need 33 bytes; six take 18, and a seventh would need 21
    // and be split.
    const auto checked = form->checkedRequest();
    ASSERT_TRUE(checked.request);
    // 19 bytes hold six of these three-byte characters.
    EXPECT_STREQ(checked.request->number0, "一二三四五六");
    EXPECT_STREQ(checked.request->title, "前台");
    EXPECT_STREQ(checked.request->desc, "无");
}

TEST_F(UploadResourceViewControllerTest, TitleAndContentStopAt32CharactersCountingTheSelection)
{
    present();
    for (ui::TextField* field : { form->titleField.get(), form->contentField.get() }) {
        SCOPED_TRACE(field->placeholder());
        const std::string full(32, 'a');
        // typeText returns how many characters were accepted: of 33 typed, the last is refused and
        // 32 remain.
        EXPECT_EQ(ui::Driver::typeText(*field, full + "b"), 32u);
        EXPECT_EQ(field->text(), full);
        // Replacing two selected characters with two fits; with three not.
        EXPECT_TRUE(field->replaceCharacters({ 4, 2 }, "xy"));
        // The new length is the old one less the selection plus the insertion: 32 - 2 + 3 = 33 is
        // over the limit, while two for two stays at 32.
        EXPECT_FALSE(field->replaceCharacters({ 4, 2 }, "xyz"));
        EXPECT_EQ(field->text(), "aaaaxy" + std::string(26, 'a'));
        // A paste over a selection that would overshoot is refused whole.
        EXPECT_FALSE(field->replaceCharacters({ 0, 1 }, "汉字"));
        // Leaves 31 characters, so exactly one more fits. That "汉" takes three bytes but counts as
        // one, so the text is 34 bytes long and still within the limit.
        EXPECT_TRUE(field->deleteBackward());
        EXPECT_EQ(ui::Driver::typeText(*field, "汉"), 1u);
        EXPECT_EQ(platform::text::utf16Length(field->text()), 32u);
    }
}

TEST_F(UploadResourceViewControllerTest, TheAddressIsCheckedOnlyWhenGiven)
{
    struct Case {
        const char* mail;
        bool passes;
    };
    // The part after the last dot must be two to four letters: "cn" and "info" pass, "c" and
    // "abcde" do not, and "c1" fails for its digit. An empty name or a space before the @ fails
    // too.
    const Case cases[] = {
        { "a@b.cn", true },          { "first.last+tag@mail.example.com", true }, { "a@b.info", true },
        { "a@b", false },            { "a@b.c", false },                          { "a@b.abcde", false },
        { "@b.cn", false },          { "a b@c.cn", false },                       { "a@b.c1", false },
    };
    for (const Case& c : cases)
        EXPECT_EQ(UploadResourceViewController::ValidateEmail(c.mail), c.passes) << c.mail;

    present();
    // A valid title is needed to get as far as the address check; without it the alert would be
    // about the title.
    type(*form->titleField, "前台");
    type(*form->emailField, "a@b.c");
    submit();
    EXPECT_EQ(alertText(), "邮件格式错误");
    closeAlert();
    EXPECT_TRUE(formShown());
    // After the refusal the address stays in the field, so the user can correct it and need not
    // type it again.
    EXPECT_EQ(form->emailField->text(), "a@b.c");
    loop().advance(1);
    EXPECT_EQ(server.hits("POST", kCommitPath), 0);
}

TEST_F(UploadResourceViewControllerTest, ALongAddressIsKeptWholeAndAnOverlongPasteIsRefused)
{
    present();
    const std::string mail = std::string(32, 'm') + "@mail.cn"; // 40 characters
    ASSERT_EQ(mail.size(), 40u);
    type(*form->titleField, "前台");
    // Forty characters is more than the 32 allowed in title and content, so this shows that the
    // address has a limit of its own.
    type(*form->emailField, mail);
    EXPECT_EQ(form->emailField->text(), mail) << form->titleField->text();

    // A paste that would make 128 characters is refused with a note.
    const std::string paste(88, 'p');
    // 40 + 88 = 128, one over the limit. The paste is refused whole and the field keeps its text.
    EXPECT_FALSE(form->emailField->replaceCharacters({ 0, 0 }, paste));
    EXPECT_EQ(alertText(), "邮箱地址不能超过127个字符");
    closeAlert();
    EXPECT_EQ(form->emailField->text(), mail);
    // One less fits.
    EXPECT_TRUE(form->emailField->replaceCharacters({ 0, 0 }, std::string(87, 'p')));
    // 87 + 40 = 127, exactly the limit, and no alert appears.
    EXPECT_EQ(form->emailField->text().size(), 127u);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
    // Takes the 87 characters off the front again, so the original address is what gets submitted.
    EXPECT_TRUE(form->emailField->replaceCharacters({ 0, 87 }, ""));

    submit();
    const auto sent = sentCommit();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->formValue("mail"), mail);
}

TEST_F(UploadResourceViewControllerTest, BackSendsNothing)
{
    present();
    // With a valid title the form could be sent, so if nothing arrives it is because Back was
    // pressed and not because a check failed.
    type(*form->titleField, "前台");
    type(phone(0), "010");
    form->navigationLeftButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    EXPECT_FALSE(formShown());
    loop().advance(1);
    EXPECT_EQ(server.hits("POST", kCommitPath), 0);
}

TEST_F(UploadResourceViewControllerTest, OfflineTheFormStaysAndSendsNothing)
{
    present();
    // Goes offline after the form is up, so it is the check made on submitting that stops the
    // commit.
    delegate->online = false;
    type(*form->titleField, "前台");
    submit();
    EXPECT_EQ(delegate->topNetworkChecks, 1);
    // The form must not close as it does after a real submission, or the typed text would be lost.
    EXPECT_TRUE(formShown());
    loop().advance(1);
    EXPECT_EQ(server.hits("POST", kCommitPath), 0);
}

// The whole round against the development server.
class PublicResourceRoundTest : public PublicResourceTest {
public:
    void SetUp() override
    {
        PublicResourceTest::SetUp();
        // The development server works in real time, so the loop has to follow the real clock for
        // replies to arrive while it is pumped.
        loop().useRealClock();
        enterprise = std::make_unique<devserver::DemoEnterprise>(demo, pushServer.address(), devserver::test::testSettings());
        // The server issues its own token at sign-in, so the fixed one stored by the base class
        // would not do here.
        const std::string token
            = devserver::test::DemoClient(enterprise->apiAddress()).signIn("zhangsan", devserver::test::kTestPassword).token;
        ASSERT_FALSE(token.empty());
        // Overwrites the address and token stored by the base SetUp, so the screens talk to the
        // development server from here on.
        useServer(enterprise->apiAddress(), token);
    }

    void TearDown() override
    {
        // The base class releases the screens first, while the server they talk to is still
        // running.
        PublicResourceTest::TearDown();
        enterprise.reset();
    }

    testserver::PushServer pushServer;
    testserver::HttpServer demo;
    // Built on `demo` and `pushServer`, which are declared above it so that they are destroyed
    // after it.
    std::unique_ptr<devserver::DemoEnterprise> enterprise;
};

TEST_F(PublicResourceRoundTest, AnUploadedContactArrivesWholeAndJoinsTheNextList)
{
    open(1);
    // Kept for the size comparison after the upload, so the test does not depend on the exact
    // number of demo contacts.
    const std::vector<std::string> before = headerTitles();
    ASSERT_GE(before.size(), 5u);
    // The demo list holds a contact with several numbers and one with neither
    // description nor mail.
    bool several = false;
    bool bare = false;
    for (const auto& contact : screen->contactsArray) {
        const auto texts = ResourceShareCell::textsFor(contact);
        several = several || texts.phones.find(',') != std::string::npos;
        bare = bare || (texts.description == "无" && texts.mail == "无");
    }
    EXPECT_TRUE(several);
    EXPECT_TRUE(bare);

    screen->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    auto* form = dynamic_cast<UploadResourceViewController*>(ui::ScreenDriver::presentedScreen(*screen));
    ASSERT_NE(form, nullptr);
    std::string title;
    // Fills the title to its limit of 32 characters, which is 96 bytes, to show that nothing on
    // the way cuts it by bytes.
    for (int i = 0; i < 32; ++i)
        title += "资";
    ui::Driver::typeText(*form->titleField, title);
    // These characters have a meaning in form encoding: left unescaped, "&" and "=" would split
    // the field, "+" would become a space and "%e" would read as a broken escape.
    ui::Driver::typeText(*form->contentField, "a&b=c+d%e");
    auto* first = ui::Driver::findFirst<ui::TextField>(form->uploadTale->cellForRowAtIndexPath({ 0, 2 })->contentView());
    ASSERT_NE(first, nullptr);
    // Eight characters, within the limit of eleven. The stored number keeps its space, which
    // ResourceShareCell::textsFor removes only for display.
    ui::Driver::typeText(*first, "+86 10#1");
    ui::Driver::typeText(*form->emailField, "desk@example.com");
    // Cleared so that the toasts from here on are upload results; the second upload below counts
    // on from this point.
    toasts.clear();
    form->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    // The form is already gone before the result is waited for, so it is the list that shows the
    // toast.
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*screen), nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return !toasts.empty(); }));
    EXPECT_EQ(toasts.back().text, "添加成功");

    // An upload does not refresh the list, so the new contact appears only after this request.
    screen->publicResourceReq();
    waitForReplies(2);
    ASSERT_EQ(screen->contactsArray.size(), before.size() + 1);
    // The server adds the contact at the end. It is therefore last in contactsArray but has the
    // first header.
    const platform::Dictionary& added = screen->contactsArray.back();
    EXPECT_EQ(headerTitles().front(), title);
    EXPECT_EQ(added.at("title").string(), title);
    EXPECT_EQ(added.at("desc").string(), "a&b=c+d%e");
    EXPECT_EQ(added.at("phone_number").string(), "+86 10#1");
    EXPECT_EQ(added.at("phone_number1").string(), "");
    EXPECT_EQ(added.at("mail").string(), "desk@example.com");

    // Empty content arrives as "无".
    screen->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    // The first form was dismissed, so the pointer is fetched again for the newly presented one.
    form = dynamic_cast<UploadResourceViewController*>(ui::ScreenDriver::presentedScreen(*screen));
    ASSERT_NE(form, nullptr);
    ui::Driver::typeText(*form->titleField, "车队");
    form->navigationRightButton->sendActionsForControlEvents(ui::TouchUpInside);
    ui::ScreenDriver::settle();
    // Waits for the second upload's result before asking for the list, which might otherwise be
    // answered without the new contact.
    ASSERT_TRUE(test::pumpUntil([&] { return toasts.size() >= 2; }));
    screen->publicResourceReq();
    waitForReplies(3);
    EXPECT_EQ(screen->contactsArray.back().at("desc").string(), "无");
}

} // namespace
