// The conversation's text bar: sliding in from the tail bar onto the
// keyboard, growing with the text line by line, the length limit, sending
// against the loopback server, and putting it away.

#include "app/assistant/SessionDataHandle.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ImageView.h"
#include "tests/app/assistant/TailBarFixture.h"

#include <cmath>

namespace {

using tailbar_test::Session;
using tailbar_test::TailBarTest;

ui::Rect rect(double x, double y, double w, double h)
{
    return { x, y, w, h };
}

// Adds nothing to the shared fixture; it gives these tests a suite name of their own, apart from
// the voice tests.
class TextBarTest : public TailBarTest { };

TEST_F(TextBarTest, TheTextButtonSlidesTheTailOutAndTheTextBarOntoTheKeyboard)
{
    auto screen = open();
    // The usable height is 480 - 20 = 460. The tail bar is 80 high and starts at 380, so it ends
    // exactly there, and the text bar waits at 460, just out of sight below.
    EXPECT_EQ(screen->m_tailView()->frame(), rect(0, 380, 320, 80));
    const std::pair<int, ui::Rect> buttons[] = {
        { Session::kTextButtonTag, rect(45, 25, 44, 39) },
        { Session::kTalkButtonTag, rect(113, 0, 90, 85) },
        { Session::kCallButtonTag, rect(231, 25, 44, 39) },
    };
    for (const auto& [tag, frame] : buttons)
        EXPECT_EQ(button(*screen, tag).frame(), frame) << tag;
    EXPECT_EQ(screen->m_sendMessageView()->frame(), rect(0, 460, 320, 48));
    EXPECT_EQ(screen->m_sendMessageTextView()->frame(), rect(48, 5, 197, 38));
    EXPECT_EQ(screen->m_sendMsgBtn()->frame(), rect(250, 7, 65, 34));
    EXPECT_EQ(screen->m_sendMsgBtn()->titleForState(ui::Normal), "发送");
    EXPECT_FALSE(screen->m_webViewForCall()->superview());

    ui::Driver::sendControlEvent(button(*screen, Session::kTextButtonTag), ui::TouchUpInside);
    // The frame already holds its final value when the animation begins; the 0.3 s slide shows
    // only in the recorded animation. Checks on frames therefore need no wait for this first step.
    EXPECT_EQ(screen->m_tailView()->frame(), rect(0, 460, 320, 80));
    ASSERT_FALSE(ui::Animation::records().empty());
    EXPECT_EQ(ui::Animation::records().back().name, "begin");
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.3);
    // The text bar does not start together with the tail. At 0.29 s it is still at 460 with no
    // keyboard, and at 0.30 s, when the tail's slide is over, both come up.
    pass(0.29);
    EXPECT_EQ(screen->m_sendMessageView()->frame().y(), 460);
    EXPECT_FALSE(ui::Keyboard::isVisible());
    pass(0.01);
    EXPECT_TRUE(ui::Keyboard::isVisible());
    // 480 - 20 - 48 - 216, and the table ends 5 points above the keyboard.
    EXPECT_EQ(screen->m_sendMessageView()->frame(), rect(0, 196, 320, 48));
    // The keyboard's top edge is at 460 - 216 = 244. The table starts at 44, so a height of 195
    // ends it at 239, five points above that edge and partly behind the text bar.
    EXPECT_EQ(screen->m_middelTableView()->frame().height(), 195);
    // One line of text is 38 points of content. The growing rule compares later heights with this
    // remembered value.
    EXPECT_DOUBLE_EQ(screen->contentSizeH, 38);
}

TEST_F(TextBarTest, TheBarGrowsByLinesUpToFiveAndShrinksByTheSameRule)
{
    auto screen = open();
    openTextBar(*screen);
    auto& text = *screen->m_sendMessageTextView();
    auto& bar = *screen->m_sendMessageView();
    // Lines typed → the bar's height; its bottom edge stays on the keyboard.
    const double heights[] = { 48, 70, 92, 114, 136, 136, 136 };
    // Each line adds 22 points: 48 for one, 48 + 4 * 22 = 136 for five. Lines six and seven leave
    // the bar at 136 and only lengthen the content inside.
    for (int lines = 1; lines <= 7; ++lines) {
        if (lines > 1)
            ui::Driver::typeText(text, "\n");
        ui::Driver::typeText(text, "行" + std::to_string(lines));
        SCOPED_TRACE(lines);
        EXPECT_EQ(bar.frame().height(), heights[lines - 1]);
        // The bar must grow upwards. Its lower edge stays at 244, the top of the keyboard, so a
        // larger height has to come with an equally smaller y.
        EXPECT_EQ(bar.frame().maxY(), 244);
        // The text view keeps 5 points of margin above and below, hence 10 less than the bar.
        EXPECT_EQ(text.frame().height(), heights[lines - 1] - 10);
    }
    // Seven lines are 170 points of content: the end of it shows.
    EXPECT_EQ(text.contentOffset().y, 170 - 126);
    // The re-run after the keyboard's animation changes nothing.
    pass(0.25 + 0.28);
    EXPECT_EQ(bar.frame().height(), 136);

    // Deleting the last line's two characters leaves its empty line; the
    // line feed then takes it away.
    for (int lines = 7; lines > 1; --lines) {
        SCOPED_TRACE(lines);
        text.deleteBackward();
        text.deleteBackward();
        // An emptied last line still counts, so the height is unchanged until the line feed goes
        // too. From five lines the bar reads 136 here and 114 after the third deletion; from seven
        // it reads 136 both times.
        EXPECT_EQ(bar.frame().height(), heights[lines - 1]);
        text.deleteBackward();
        EXPECT_EQ(bar.frame().height(), heights[lines - 2]);
        EXPECT_EQ(bar.frame().maxY(), 244);
    }
    // Back to six lines, then the keyboard closes: at the bottom, resting
    // height, the end of the text in its one line.
    for (int line = 2; line <= 6; ++line)
        ui::Driver::typeText(text, "\n更多");
    // Closing the keyboard puts the bar at 460 - 48 = 412 with one visible line. Six lines are 16
    // + 6 * 22 = 148 points of content, so the offset becomes 148 - 38 = 110 and the last line
    // shows.
    text.resignFirstResponder();
    EXPECT_EQ(bar.frame(), rect(0, 412, 320, 48));
    EXPECT_EQ(text.frame(), rect(48, 5, 197, 38));
    EXPECT_EQ(text.contentOffset().y, text.contentSize().height - 38);
    EXPECT_GT(text.contentOffset().y, 0);
    // The table gets back everything below its start at 44, down to 460.
    EXPECT_EQ(screen->m_middelTableView()->frame().height(), 480 - 20 - 44);
}

TEST_F(TextBarTest, TextIsCutAt500UnitsOnAWholeCharacterWithANotice)
{
    struct Case {
        std::string pasted;
        std::string kept;
        bool toast;
    };
    const std::string a499(499, 'a');
    // The limit counts UTF-16 units. 499 letters and an emoji of two units make 501, and a cut at
    // 500 would split the pair, so 499 remain. In the last row 501 counted letters exceed the
    // limit, and the uncounted space goes together with the surplus letter.
    const Case cases[] = {
        { std::string(600, 'x'), std::string(500, 'x'), true },
        { std::string(500, 'y'), std::string(500, 'y'), false },
        // The emoji takes units 500 and 501: it goes whole.
        { a499 + "\U0001F600" + "b", a499, true },
        // The six-per-em spaces do not count and stay while under the limit.
        { std::string(500, 'z') + "\u2006\u2006", std::string(500, 'z') + "\u2006\u2006", false },
        { "\u2006" + std::string(501, 'w'), std::string(500, 'w'), true },
    };
    auto screen = open();
    openTextBar(*screen);
    auto& text = *screen->m_sendMessageTextView();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kept.size());
        toasts.clear();
        // Emptied first, so that the paste alone decides the count and text from the previous case
        // does not add to it.
        text.setText({});
        ASSERT_TRUE(text.insertText(c.pasted));
        EXPECT_EQ(text.text(), c.kept);
        // One paste raises one notice however much is cut: 100 surplus characters still give a
        // single toast. Exactly 500 gives none.
        ASSERT_EQ(toasts.size(), c.toast ? 1u : 0u);
        if (c.toast) {
            EXPECT_EQ(toasts[0].text, "放送文本字数不能超于500个字符");
            EXPECT_EQ(toasts[0].edge, Utility::Toast::Edge::Top);
            EXPECT_EQ(toasts[0].offset, 60);
            EXPECT_EQ(toasts[0].duration, 1.5);
        }
    }
}

TEST_F(TextBarTest, SendingStoresShowsAndSendsOnlyRealText)
{
    struct Case {
        const char* typed;
        bool online;
        bool pushUp;
        const char* sent; // the text the server gets, null for none
        const char* left; // what the box holds afterwards
        int tips;
        int connects;
    };
    const Case cases[] = {
        { "  \n", true, true, nullptr, "  \n", 0, 0 },
        { "\u2006\u2006", true, true, nullptr, "", 0, 0 },
        { "abc", true, true, "abc", "", 0, 0 },
        { "a\u2006b", true, true, "ab", "", 0, 0 },
        { "abc", false, true, nullptr, "abc", 1, 0 },
        { "abc", true, false, "abc", "", 0, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed) + (c.online ? "" : " offline") + (c.pushUp ? "" : " push down"));
        auto screen = open();
        openTextBar(*screen);
        // Set after the screen has opened, so whatever opening did to the counters is wiped and
        // only the send is measured.
        delegate->online = c.online;
        delegate->pushConnected = c.pushUp;
        delegate->topTips = 0;
        delegate->connects = 0;
        const std::size_t before = sentTo(tailbar_test::kTextSendPath).size();
        const std::size_t rows = screen->m_sessionDataArray().size();
        auto& text = *screen->m_sendMessageTextView();
        // Two typed lines make the bar grow before the text is replaced. The frame check after
        // sending then shows that the bar came back to one line, which it could not show had the
        // bar never grown.
        ui::Driver::typeText(text, "\n");
        ui::Driver::typeText(text, "second line");
        text.setText(c.typed);
        ui::Driver::sendControlEvent(*screen->m_sendMsgBtn(), ui::TouchUpInside);
        EXPECT_EQ(text.text(), c.left);
        EXPECT_EQ(delegate->topTips, c.tips);
        EXPECT_EQ(delegate->connects, c.connects);
        // The keyboard stays up after both a sent and a refused message, so the user can go on
        // typing.
        EXPECT_TRUE(ui::Keyboard::isVisible());
        if (!c.sent) {
            EXPECT_EQ(screen->m_sessionDataArray().size(), rows);
            // Nothing signals a request that was not made. Settling gives a wrongly sent one time
            // to reach the server before the count is compared.
            settle();
            EXPECT_EQ(sentTo(tailbar_test::kTextSendPath).size(), before);
            continue;
        }
        EXPECT_EQ(screen->m_sendMessageView()->frame(), rect(0, 196, 320, 48));
        EXPECT_DOUBLE_EQ(screen->contentSizeH, 38);
        ASSERT_EQ(screen->m_sessionDataArray().size(), rows + 1);
        const auto shown = rowItem(*screen, rows);
        EXPECT_EQ(shown->tmessage(), c.sent);
        EXPECT_GT(shown->session_id(), 0); // the stored copy
        // Exactly one record carries the client id: the message is stored once, and the row shows
        // that same record.
        EXPECT_EQ(SessionDataHandle::getRecordsByClient_mess_id(shown->client_mess_id()).size(), 1u);
        ASSERT_TRUE(test::pumpUntil([&] { return sentTo(tailbar_test::kTextSendPath).size() == before + 1; }));
        const auto request = sentTo(tailbar_test::kTextSendPath).back();
        EXPECT_EQ(request.formValue("tmessage"), c.sent);
        EXPECT_EQ(request.formValue("client_mess_id"), shown->client_mess_id());
        EXPECT_EQ(request.formValue("ua_id"), "7");
        ui::Keyboard::reset();
    }
}

TEST_F(TextBarTest, APickerConversationSendsItsContactsWithTheFirstMessageOnly)
{
    auto screen = Session::initWithContactsArray(
        { platform::Value(platform::Dictionary { { "user_name", platform::Value("张三") },
                                                 { "phone_number", platform::Value("13900000001") } }) });
    show(screen);
    // The screen starts out as an invitation. The flag holds until the first message has taken the
    // contacts along, and is checked again as false at the end.
    ASSERT_TRUE(screen->isInvite);
    openTextBar(*screen);
    for (const char* message : { "first", "second" }) {
        ui::Driver::typeText(*screen->m_sendMessageTextView(), message);
        ui::Driver::sendControlEvent(*screen->m_sendMsgBtn(), ui::TouchUpInside);
    }
    // Both messages are sent without waiting between them, so the test waits for two requests and
    // does not rely on their order.
    ASSERT_TRUE(test::pumpUntil([&] { return sentTo(tailbar_test::kTextSendPath).size() == 2; }));
    const auto sent = sentTo(tailbar_test::kTextSendPath);
    const auto withContacts = [](const testserver::Request& request) {
        return request.formValue("contacts").value_or("").find("张三") != std::string::npos;
    };
    // Requests may arrive in either order, so they are told apart by their text rather than by
    // position.
    const auto first = sent[0].formValue("tmessage") == "first" ? sent[0] : sent[1];
    const auto second = sent[0].formValue("tmessage") == "first" ? sent[1] : sent[0];
    EXPECT_TRUE(withContacts(first));
    EXPECT_FALSE(withContacts(second));
    EXPECT_FALSE(screen->isInvite);
    const auto items = screen->m_sessionDataArray();
    ASSERT_EQ(items.size(), 3u); // the invitation and the two messages
    // Row 0 is the invitation, so the two messages are rows 1 and 2. The mark for carried contacts
    // is kept on the message itself, not only in the request.
    EXPECT_EQ(rowItem(*screen, 1)->isContacts(), 1);
    EXPECT_EQ(rowItem(*screen, 2)->isContacts(), 0);
}

TEST_F(TextBarTest, PuttingAwayBringsTheTailBackAfterTheKeyboardOrAtOnce)
{
    auto screen = open();
    openTextBar(*screen);
    auto& bar = *screen->m_sendMessageView();
    auto& tail = *screen->m_tailView();
    auto putAway = [&] {
        // The button that puts the bar away is found by position: it has to stay the bar's first
        // subview, or the cast yields null and the assertion stops the step.
        auto* button = dynamic_cast<ui::Button*>(bar.subviews().front().get());
        ASSERT_TRUE(button);
        ui::Driver::sendControlEvent(*button, ui::TouchUpInside);
    };

    // With the keyboard: it closes, the bar goes at 0.28 s, the tail at 0.58 s.
    putAway();
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_EQ(bar.frame().y(), 412);
    // The times are bracketed by a hundredth of a second: at 0.27 s the bar still rests at 412 and
    // at 0.28 s it has gone. The tail follows one slide of 0.3 s later, at 0.58 s, and is still
    // down at 0.57 s.
    pass(0.27);
    EXPECT_EQ(bar.frame().y(), 412);
    pass(0.01);
    EXPECT_EQ(bar.frame().y(), 460);
    pass(0.29);
    EXPECT_EQ(tail.frame().y(), 460);
    pass(0.01);
    EXPECT_EQ(tail.frame().y(), 380);

    // Without the keyboard (a row was tapped): the bar goes at once, the tail at 0.3 s.
    openTextBar(*screen);
    // A tapped row closes the keyboard but leaves the text bar resting at the bottom. That is the
    // second state from which it can be put away.
    screen->tableViewDidSelectRowAtIndexPath(*screen->m_middelTableView(), ui::IndexPath::forRow(0, 0));
    EXPECT_FALSE(ui::Keyboard::isVisible());
    EXPECT_EQ(bar.frame(), rect(0, 412, 320, 48));
    putAway();
    EXPECT_EQ(bar.frame().y(), 460);
    pass(0.29);
    EXPECT_EQ(tail.frame().y(), 460);
    pass(0.01);
    EXPECT_EQ(tail.frame().y(), 380);
}

TEST_F(TextBarTest, APoppedScreenLivesUntilItsDelayedStepsRan)
{
    auto screen = open();
    openTextBar(*screen);
    // A weak pointer watches the screen's lifetime without extending it, so the delayed steps
    // alone can keep the screen alive below.
    std::weak_ptr<Session> weak = screen;
    ui::Driver::sendControlEvent(*dynamic_cast<ui::Button*>(screen->m_sendMessageView()->subviews().front().get()),
                                 ui::TouchUpInside);
    // The local pointer, the navigation stack and the window's root are all let go. After this the
    // test holds no owner, and a screen that still exists is held by its pending steps.
    screen.reset();
    navigation.reset();
    ui::ViewController::setRootViewController(*window, nullptr);
    loop().poll();
    EXPECT_FALSE(weak.expired());
    // Putting the bar away takes 0.58 s in total, so after 0.6 s the last step has run and must
    // have released the screen.
    pass(0.6);
    EXPECT_TRUE(weak.expired());
}

} // namespace
