/*
 * Drives the feedback screen through simulated typing and taps against a test server, and checks
 * what is sent, shown and kept. A typical test opens the screen over a plain root, types, submits,
 * then pumps until the screen stops waiting. Typed text is stored as a draft that outlives the
 * screen; a successful report clears it, closes the screen and shows a toast, while a refused or
 * failed one leaves both text and screen in place. Tests that need another answer replace the
 * route from SetUp before they submit.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/shell/LoadingView.h"
#include "platform/text/Utf8.h"
#include "platform/ui/TextView.h"

namespace {

using namespace morescreens;
using testserver::Response;

const char* const kReport = "/app/reportbug.json";

// The outer code stays 0, so the exchange itself counts as successful and resultCode alone decides
// the outcome: answer(3) is a delivered but refused report, answer(0) an accepted one.
Response answer(int resultCode)
{
    return Response::json(R"({"code":0,"msg":"","zumet":{"result_code":)" + std::to_string(resultCode)
                          + R"(,"desc":""}})");
}

class FeedbackViewControllerTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        writeSkinImage("radio_icon.png", screentest::kKeyboardBarGrey, { 25, 25 });
        writeSkinImage("radio_icon_down.png", screentest::kButtonRed, { 25, 25 });
        server.route("POST", kReport, answer(0));
    }

    // Pushed onto a menu screen, as the More menu does.
    void openPushed()
    {
        // The empty root lies under the feedback screen, so a stack size of 1 later proves that
        // the screen was popped.
        show(std::make_shared<ui::ViewController>());
        screen = FeedbackViewController::initWithElement(std::nullopt);
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
    }

    ui::TextView& text() { return *screen->feedbackTextView; }

    // Focus comes first, then the text goes in at the end of whatever draft the screen loaded when
    // it opened.
    void type(const std::string& typed)
    {
        text().becomeFirstResponder();
        ui::Driver::typeText(text(), typed);
    }

    // Returns without waiting for the answer, so a test can look at the waiting state or tap again
    // while the request is still open.
    void submit() { ui::Driver::tapView(*screen->navigationRightButton); }

    // Submits and waits for the toast that ends the report.
    void submitAndWait()
    {
        // Toasts come from two places: the screen shows its own, while server errors arrive in
        // shellToasts. Their sum is taken before the tap, so toasts left from an earlier
        // submission cannot end the wait early.
        const std::size_t before = ui::ScreenDriver::toasts().size() + shellToasts.size();
        submit();
        EXPECT_TRUE(test::pumpUntil(
            [&] { return ui::ScreenDriver::toasts().size() + shellToasts.size() > before && !screen->waiting; }));
        ui::ScreenDriver::settle();
    }

    std::string draft() { return platform::UserDefaults::standard().stringForKey(FeedbackViewController::kDraftKey); }

    std::shared_ptr<FeedbackViewController> screen;
};

TEST_F(FeedbackViewControllerTest, TextIsLimitedToOneHundredUnits)
{
    openPushed();
    type(std::string(99, 'a'));
    // 99 units plus 2 would make 101. No part of the paste is taken, not even the "b" that would
    // still fit.
    EXPECT_FALSE(text().insertText("bc")); // a paste beyond the limit is refused whole
    EXPECT_FALSE(text().insertText("😀")); // two units
    // One UTF-16 unit but three UTF-8 bytes, so this would fail if the limit counted bytes. It
    // brings the text to exactly 100.
    EXPECT_TRUE(text().insertText("中"));
    EXPECT_FALSE(text().insertText("a")); // the 101st
    EXPECT_EQ(platform::text::utf16Length(text().text()), 100u);
    EXPECT_TRUE(text().deleteBackward());
    EXPECT_EQ(text().text(), std::string(99, 'a'));
    // The draft follows deletions as well as typing, without any submit.
    EXPECT_EQ(draft(), text().text());
}

TEST_F(FeedbackViewControllerTest, BlankTextIsNotSent)
{
    // Spaces and newlines alone count as blank. A tab does not, so the third case is sent.
    struct Case {
        std::string typed;
        bool sent;
    };
    for (const Case& c : { Case { "", false }, Case { "  \n \n", false }, Case { " \t ", true } }) {
        // Toasts from the previous case would otherwise spoil the count of exactly one below.
        ui::Toast::reset();
        openPushed();
        type(c.typed);
        // The server's hit count runs on through the loop, so each case compares with its own
        // starting value.
        const int before = server.hits("POST", kReport);
        submit();
        if (c.sent) {
            EXPECT_TRUE(test::pumpUntil([&] { return !screen->waiting; }));
            EXPECT_EQ(server.hits("POST", kReport), before + 1);
            continue;
        }
        ASSERT_EQ(ui::Toast::visibleToasts().size(), 1u);
        const auto& toast = *ui::Toast::visibleToasts().front();
        EXPECT_EQ(toast.text(), "请输入内容");
        EXPECT_EQ(toast.position(), ui::ToastPosition::Top);
        EXPECT_EQ(toast.offset(), 70);
        EXPECT_EQ(toast.duration(), 2);
        EXPECT_EQ(screen->loadingview, nullptr);
        // The condition never holds, so this simply pumps for 0.2 seconds and gives an unwanted
        // request time to reach the server before the count is checked.
        test::pumpUntil([] { return false; }, 0.2);
        EXPECT_EQ(server.hits("POST", kReport), before);
    }
}

TEST_F(FeedbackViewControllerTest, OfflineSendsNothingAndShowsNoWaitingView)
{
    appDelegate->online = false;
    openPushed();
    type("有问题");
    submit();
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "CVNET_ERROR_MESSAGE" }));
    EXPECT_EQ(ui::Toast::visibleToasts().front()->position(), ui::ToastPosition::Top);
    EXPECT_EQ(screen->loadingview, nullptr);
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(FeedbackViewControllerTest, ReportCarriesTheCategoryAndTheRawText)
{
    const std::string typed = "按钮太小 & 100% = 不好用\n第二行";
    // Row -1 leaves the table untouched and so checks the category chosen by default, which is the
    // first one: max(-1, 0) picks expected[0]. A successful report clears the draft, so the next
    // round starts with an empty text view.
    for (int row : { -1, 1, 2 }) {
        openPushed();
        if (row >= 0)
            ui::ScreenDriver::selectRow(*screen->_feedbackTable, { 0, row });
        type(typed);
        submitAndWait();
        auto request = server.lastRequestTo(kReport);
        ASSERT_TRUE(request);
        const char* expected[] = { "使用疑虑", "改进意见", "功能缺陷" };
        EXPECT_EQ(request->fieldValue("bug_type"), expected[std::max(row, 0)]);
        EXPECT_EQ(request->fieldValue("bug_content"), typed);
        // Tells an empty field from a missing one: the date must be in the form, with no value.
        EXPECT_EQ(request->formValue("bug_report_date").value_or("absent"), "");
    }
}

TEST_F(FeedbackViewControllerTest, SuccessLeavesTheScreenEitherWay)
{
    for (bool presented : { false, true }) {
        ui::Toast::reset();
        std::shared_ptr<ui::ViewController> host = std::make_shared<ui::ViewController>();
        if (presented) {
            ui::ScreenDriver::show(*window, host);
            screen = FeedbackViewController::initWithElement(std::nullopt);
            host->presentViewController(screen, false);
        } else {
            openPushed();
        }
        ui::ScreenDriver::settle();
        type("很好");
        EXPECT_EQ(draft(), "很好");
        submit();
        // Checked before anything is pumped, so the waiting view has to be up as soon as the tap
        // returns.
        EXPECT_NE(screen->loadingview, nullptr);
        // The fixture's own pointer keeps the screen alive after it has closed, so its fields can
        // still be read here.
        EXPECT_TRUE(test::pumpUntil([&] { return !screen->waiting; }));
        ui::ScreenDriver::settle();
        EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "提交成功,谢谢反馈!" })) << presented;
        EXPECT_EQ(draft(), "");
        EXPECT_EQ(screen->loadingview, nullptr);
        if (presented)
            EXPECT_EQ(ui::ScreenDriver::presentedScreen(*host), nullptr);
        else
            EXPECT_EQ(stack().size(), 1u);
        EXPECT_NE(ui::ScreenDriver::visibleScreen(*window), screen.get());
    }
}

TEST_F(FeedbackViewControllerTest, RefusalKeepsTextThenSuccessToastsOnce)
{
    // Scripted answers are used up in order: the first submission is refused, the second accepted.
    server.script("POST", kReport, { answer(3), answer(0) });
    openPushed();
    type("再试一次");
    submitAndWait();
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "提交失败" }));
    EXPECT_EQ(draft(), "再试一次");
    EXPECT_EQ(top(), screen.get());
    submitAndWait();
    // The toast list is not reset in between, so it holds both messages, and a doubled success
    // toast would show up as a third entry.
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "提交失败", "提交成功,谢谢反馈!" }));
    EXPECT_EQ(stack().size(), 1u);
    EXPECT_EQ(server.hits("POST", kReport), 2);
}

TEST_F(FeedbackViewControllerTest, SecondTapWhileWaitingSendsNothing)
{
    openPushed();
    type("一次");
    submit();
    // Nothing is pumped between the two taps, so the first request is still unanswered when the
    // second tap comes.
    submit();
    EXPECT_TRUE(test::pumpUntil([&] { return !screen->waiting; }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(server.hits("POST", kReport), 1);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "提交成功,谢谢反馈!" }));
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(FeedbackViewControllerTest, FailureShowsTheShellToastAndKeepsTheDraft)
{
    // A non-zero outer code is a failed exchange, unlike a refusal. Its msg is shown through the
    // shell and the screen adds no toast of its own.
    server.route("POST", kReport, Response::json(R"({"code":5,"msg":"服务器忙"})"));
    openPushed();
    type("失败了");
    submitAndWait();
    EXPECT_EQ(shellToasts, (std::vector<std::string> { "服务器忙" }));
    EXPECT_TRUE(ui::ScreenDriver::toasts().empty());
    EXPECT_EQ(draft(), "失败了");
    EXPECT_EQ(screen->loadingview, nullptr);
    EXPECT_EQ(top(), screen.get());
}

TEST_F(FeedbackViewControllerTest, StoredDraftIsShownAndAnOverlongOneIsRefused)
{
    platform::UserDefaults::standard().setObjectForKey(platform::Value("上次写的"), FeedbackViewController::kDraftKey);
    openPushed();
    EXPECT_EQ(text().text(), "上次写的");
    // With text already present, the placeholder must be gone from the start.
    EXPECT_EQ(screen->stringLabel->superview(), nullptr);

    // A draft longer than the record's field is refused, not cut.
    std::string longDraft;
    // 342 characters of three bytes each make 1026 bytes. A stored draft does not pass through the
    // 100-unit check that guards typing, so the length has to be caught on submit, before a
    // request is made.
    for (int i = 0; i < 342; ++i)
        longDraft += "长";
    platform::UserDefaults::standard().setObjectForKey(platform::Value(longDraft), FeedbackViewController::kDraftKey);
    openPushed();
    submit();
    test::pumpUntil([] { return false; }, 0.2);
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "提交失败" }));
    EXPECT_EQ(server.hits("POST", kReport), 0);
    EXPECT_EQ(screen->loadingview, nullptr);
}

TEST_F(FeedbackViewControllerTest, HomeGridMenuAndMoreMenuBothMakeIt)
{
    // The cast gives null both when nothing was made and when the wrong class was made, so one
    // check covers both.
    EXPECT_NE(std::dynamic_pointer_cast<FeedbackViewController>(
                  ui::ScreenRegistry::create(FeedbackViewController::kClassName)),
              nullptr);
    auto document = platform::XmlDocument::parse("<root><Item/></root>");
    EXPECT_NE(std::dynamic_pointer_cast<FeedbackViewController>(
                  ElementScreens::create(FeedbackViewController::kClassName, *document->rootElement())),
              nullptr);
}

} // namespace

namespace {

TEST_F(FeedbackViewControllerTest, PlaceholderAndKeyboardMoveWithEditing)
{
    openPushed();
    EXPECT_EQ(screen->stringLabel->superview(), screen->feedbackTextView.get());
    EXPECT_EQ(screen->_bgScrollView->frame(), ui::Rect(0, 44, 320, 416));
    EXPECT_EQ(screen->textViewImageView->frame(), ui::Rect(10, 160, 300, 100));
    text().becomeFirstResponder();
    ui::ScreenDriver::settle();
    // Focus alone leaves the placeholder in place; the first typed character removes it.
    EXPECT_EQ(screen->stringLabel->superview(), screen->feedbackTextView.get());
    EXPECT_EQ(screen->_bgScrollView->contentOffset().y, ui::Keyboard::kHeight - 104);
    ui::Driver::typeText(text(), "x");
    EXPECT_EQ(screen->stringLabel->superview(), nullptr);
    // The area below the text, above the keyboard, ends editing.
    ui::Driver::tap(*window, { 160, 240 });
    ui::ScreenDriver::settle();
    EXPECT_FALSE(text().isEditing());
    EXPECT_EQ(screen->_bgScrollView->contentOffset().y, 0);
}

} // namespace
