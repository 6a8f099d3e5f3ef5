/*
 * Tests the card that lists the numbers and mail addresses of one public entry on top of the
 * window. A test builds an entry and a card from it, presses a row's button and looks for the
 * effect in the opened URLs, the composer's outbox, an alert or a toast. Rows are found by a tag
 * made of a base and the item's index. The application, composer and toasts are shared objects, so
 * loops over cases reset them or compare with an earlier count.
 */
#include "tests/app/more/PublicNumbersFixture.h"

#include "platform/ui/ScrollView.h"

namespace {

using namespace publicnumbers;

class OftenUseNumberDetailViewTest : public PublicNumbersTest {
protected:
    void SetUp() override
    {
        PublicNumbersTest::SetUp();
        // Gives the card a plain screen to lie on; the backdrop test puts a button on it.
        beneath = std::make_shared<ui::ViewController>();
        show(beneath);
    }

    // The local pointer ends with the call, so the window that `show` adds the card to is what
    // keeps it alive. The returned raw pointer is valid only until the card is removed.
    OftenUseNumberDetailView* showCard(std::shared_ptr<PublicResourceEntity> entity)
    {
        auto card = OftenUseNumberDetailView::initWithPublicResourceEntity(std::move(entity));
        card->show();
        return card.get();
    }

    // Gives null when no view in the scroll view has the tag or when that view isn't a button.
    static ui::Button* rowButton(OftenUseNumberDetailView& card, int index)
    {
        return dynamic_cast<ui::Button*>(card.scrollView->viewWithTag(OftenUseNumberDetailView::kButtonTagBase + index));
    }

    static std::vector<std::string> opened() { return ui::Application::shared().openedURLs(); }

    std::shared_ptr<ui::ViewController> beneath;
};

TEST_F(OftenUseNumberDetailViewTest, CardIsSizedByItsContentCentredAndAtMostTwoThirdsHigh)
{
    struct Case {
        const char* name;
        int items;
        double content;
        double visible;
        double height;
    };
    // The content is 35 per item plus another 35: two items give 3 * 35 = 105 and twenty give 735.
    // The card adds 60 to the visible part, so 105 makes 165. Its limit is two thirds of 480, that
    // is 320, which leaves 260 visible and the rest to scrolling.
    const Case cases[] = {
        { "two numbers", 2, 105, 105, 165 },
        { "no numbers", 0, 35, 35, 95 },
        { "many numbers", 20, 735, 260, 320 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Item> items(std::size_t(c.items), Item { "0571", "电话" });
        // The card is never shown here, so its whole layout must be done when it is created.
        auto card = OftenUseNumberDetailView::initWithPublicResourceEntity(entry("e", "前台", "", items));
        EXPECT_EQ(card->frame(), ui::Rect(0, 0, 320, 480));
        EXPECT_EQ(card->backgroundColor(), ui::Color::fromWhite(0, 0.8));
        // Centred on the height of 480: a card of 165 starts at 157.5.
        EXPECT_EQ(card->container->frame(), ui::Rect(10, (480 - c.height) / 2, 300, c.height));
        EXPECT_EQ(card->scrollView->frame().height(), c.visible);
        EXPECT_EQ(card->scrollView->contentSize().height, c.content);
        EXPECT_EQ(card->tailView->frame().minY(), 30 + c.visible);
        EXPECT_EQ(card->titleLabel->text(), "前台");
    }
}

TEST_F(OftenUseNumberDetailViewTest, WithoutItsPicturesTheCardKeepsItsShapeAndText)
{
    for (const char* name : { "publicNumber_box_title.png", "publicNumber_box_tail.png", "public_box_middle.png",
                              "public_phone_button1.png", "public_phone_button_d1.png" })
        std::filesystem::remove(bundle.file(std::string(SkinManager::kSkinFolder) + "/" + name));
    // Pictures that were already loaded would otherwise still come from the cache. The files go
    // first, then the cache, and only then is the card built.
    SkinManager::resetCache();
    auto* card = showCard(entry("e", "前台", "", { { "0571", "电话" }, { "0572", "电话" } }));
    EXPECT_EQ(card->container->frame().width(), 300);
    EXPECT_EQ(card->titleLabel->text(), "前台");
    ASSERT_NE(rowButton(*card, 1), nullptr);
    // The tail starts at 32 plus the visible height here, against 30 in the sizing test.
    EXPECT_EQ(card->tailView->frame().minY(), 32 + card->scrollView->frame().height());
    render(*window, "public-card-without-pictures.png");
}

TEST_F(OftenUseNumberDetailViewTest, HeadersStandBesideTheFirstPhoneAndTheFirstMailRowOnly)
{
    auto* card = showCard(entry("e", "前台", "总机与邮箱",
        { { "0571", "电话" }, { "0572", "电话" }, { "a@b.c", "邮箱" }, { "d@e.f", "邮箱" }, { "x", "传真" } }));
    const double description = card->descriptionLabel->frame().height();
    std::vector<std::pair<std::string, double>> headers;
    // The search also goes into the buttons, so only labels directly in the scroll view count as
    // headers, and the description is left out.
    for (ui::Label* label : ui::Driver::findAll<ui::Label>(*card->scrollView))
        if (label->superview() == card->scrollView.get() && label != card->descriptionLabel.get())
            headers.emplace_back(label->text(), label->frame().minY());
    // Rows are 35 high and begin 6 below the description. The first mail address has index 2, so
    // its header stands 2 * 35 = 70 further down. The second phone, the second mail address and
    // the fax row get none.
    EXPECT_EQ(headers, (std::vector<std::pair<std::string, double>> {
                           { "电话：", description + 6 }, { "邮箱：", description + 6 + 70 } }));
    const char* values[] = { "0571", "0572", "a@b.c", "d@e.f", "x" };
    for (int i = 0; i < 5; ++i) {
        ui::Button* button = rowButton(*card, i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->frame().minY(), description + 6 + 35 * i);
        EXPECT_EQ(button->frame().width(), 220);
        std::vector<std::string> shown;
        // The value is shown by a label of its own inside the button, so the button's built-in
        // title label is skipped.
        for (ui::Label* label : ui::Driver::findAll<ui::Label>(*button))
            if (label != &button->titleLabel())
                shown.push_back(label->text());
        EXPECT_EQ(shown, (std::vector<std::string> { values[i] }));
    }
    render(*window, "public-card.png");
}

TEST_F(OftenUseNumberDetailViewTest, NumbersDialTheirFirstValueOrExplainWhyNot)
{
    struct Case {
        const char* name;
        std::string value;
        bool telephony;
        int index; // button to press
        std::vector<std::string> urls;
        bool alert;
    };
    // A value may hold several numbers separated by `、`, and only the first is dialled. Missing
    // telephony and a value without digits lead to the same alert. An empty value or an index past
    // the items does nothing, not even an alert.
    const Case cases[] = {
        { "two values", "057188886666、057188887777", true, 0, { "tel://057188886666" }, false },
        { "no telephony", "057188886666", false, 0, {}, true },
        { "no digits", "总机", true, 0, {}, true },
        { "index beyond the items", "057188886666", true, 5, {}, false },
        { "empty value", "", true, 0, {}, false },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the URLs that the previous case opened; the delegate is set again right after it.
        ui::Application::shared().reset();
        ui::Application::shared().setDelegate(appDelegate);
        ui::Application::shared().setCanOpenScheme("tel", c.telephony);
        auto* card = showCard(entry("e", "前台", "", { { c.value, "电话" } }));
        // There is no row for index 5 to tap, so the handler is called directly with a loose
        // button that carries the tag. The handler finds its item from the tag less the base.
        ui::Button probe;
        probe.setTag(OftenUseNumberDetailView::kButtonTagBase + c.index);
        if (c.index == 0)
            ui::Driver::tapView(*rowButton(*card, 0));
        else
            card->phoneNumberClick(probe);
        EXPECT_EQ(opened(), c.urls);
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_EQ(alert != nullptr, c.alert);
        if (alert) {
            EXPECT_EQ(alert->title(), "CVNote");
            EXPECT_EQ(alert->message(), "CVNotFindSIMCard");
            EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "CVOK" }));
            ui::ScreenDriver::pressAlertButton(0);
        }
        // Each case shows a card of its own, so the old one has to leave the window first.
        card->removeFromSuperview();
    }
}

TEST_F(OftenUseNumberDetailViewTest, MailGoesToTheFirstAddressAndItsResultShowsForTwoSeconds)
{
    struct Case {
        platform::MessageComposeResult result;
        const char* toast;
    };
    const Case cases[] = {
        { platform::MessageComposeResult::Cancelled, "取消操作" },
        { platform::MessageComposeResult::Saved, "保存成功" },
        { platform::MessageComposeResult::Sent, "发送成功" },
        { platform::MessageComposeResult::Failed, "发送失败" },
    };
    // One card serves all four results, which also shows that a finished mail leaves it usable.
    auto* card = showCard(entry("e", "前台", "", { { "front@example.com、desk@example.com", "邮箱" } }));
    auto& composer = platform::MessageComposer::shared();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        ui::Toast::reset();
        // The outbox keeps the mails of earlier cases, so exactly one more is expected.
        const std::size_t before = composer.outbox().size();
        ui::Driver::tapView(*rowButton(*card, 0));
        ui::ScreenDriver::settle();
        const auto outbox = composer.outbox();
        ASSERT_EQ(outbox.size(), before + 1);
        EXPECT_EQ(outbox.back().kind, platform::ComposedMessage::Kind::Mail);
        EXPECT_EQ(outbox.back().recipients, (std::vector<std::string> { "front@example.com" }));
        EXPECT_EQ(outbox.back().subject, "");
        EXPECT_EQ(outbox.back().body, "");
        // The result is handed over by the mail's identifier, and its toast is waited for because
        // it may come later than this call.
        ASSERT_TRUE(composer.finish(outbox.back().identifier, c.result));
        EXPECT_TRUE(test::pumpUntil([] { return !ui::Toast::visibleToasts().empty(); }));
        ui::ScreenDriver::settle();
        const auto toasts = ui::Toast::visibleToasts();
        ASSERT_EQ(toasts.size(), 1u);
        EXPECT_EQ(toasts[0]->text(), c.toast);
        EXPECT_EQ(toasts[0]->duration(), 2);
        EXPECT_EQ(toasts[0]->offset(), 70);
        // The card stays open after the mail.
        EXPECT_EQ(card->superview(), window.get());
    }
}

TEST_F(OftenUseNumberDetailViewTest, WithoutMailTheAlertOffersTheMailApplication)
{
    platform::MessageComposer::shared().setCanSendMail(false);
    auto* card = showCard(entry("e", "前台", "", { { "张 三@example.com", "邮箱" } }));
    // Cancel goes first, since opened URLs add up: the list must still be empty before the
    // confirming button adds its single entry.
    for (int index : { 1, 0 }) {
        SCOPED_TRACE(index);
        ui::Driver::tapView(*rowButton(*card, 0));
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), "CVNote");
        EXPECT_EQ(alert->message(), OftenUseNumberDetailView::kNoMailMessage);
        EXPECT_EQ(ui::ScreenDriver::alertButtonTitles(), (std::vector<std::string> { "CVOK", "CVCancel" }));
        ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(index));
        ui::ScreenDriver::settle();
        // The address is percent-encoded byte by byte as UTF-8: the first character becomes three
        // bytes, `%E5%BC%A0`, and the space `%20`. The `@` before the domain stays as it is.
        EXPECT_EQ(opened(), index == 0 ? std::vector<std::string> { "mailto:%E5%BC%A0%20%E4%B8%89@example.com" }
                                       : std::vector<std::string> {});
    }
    EXPECT_TRUE(platform::MessageComposer::shared().outbox().empty());
}

TEST_F(OftenUseNumberDetailViewTest, AServerAddressCannotAddHeadersToTheMail)
{
    platform::MessageComposer::shared().setCanSendMail(false);
    auto* card = showCard(entry("e", "前台", "", { { "a@example.com?bcc=x@evil.test&body=hi#f", "邮箱" } }));
    ui::Driver::tapView(*rowButton(*card, 0));
    ASSERT_TRUE(ui::ScreenDriver::pressAlertButton(0));
    ui::ScreenDriver::settle();
    // The last `@` splits the address, so the earlier one belongs to the name and becomes `%40`.
    // `?`, `=`, `&` and `#` are encoded on both sides of it. No bare `?` is left to begin a header
    // part, so the whole text remains one recipient.
    EXPECT_EQ(opened(), std::vector<std::string> { "mailto:a%40example.com%3Fbcc%3Dx@evil.test%26body%3Dhi%23f" });
}

TEST_F(OftenUseNumberDetailViewTest, BackdropSwallowsTapsAndCancelFreesTheCard)
{
    int pressed = 0;
    // Fills the screen under the card and counts the taps that get through.
    auto under = std::make_shared<ui::Button>(ui::Rect(0, 0, 320, 480));
    under->addTarget(this, ui::TouchUpInside, [&](ui::Control&, ui::ControlEvent) { ++pressed; });
    beneath->view()->addSubview(under);
    std::weak_ptr<ui::View> weak;
    {
        auto card = OftenUseNumberDetailView::initWithPublicResourceEntity(entry("e", "前台", "", { { "1", "电话" } }));
        card->show();
        weak = card;
    }
    // The local pointer is gone, so a card that still exists is held by the window.
    ASSERT_FALSE(weak.expired());
    // The locked pointer lasts only for this statement. Keeping it would hold the card and make
    // the expiry check below fail.
    auto* card = dynamic_cast<OftenUseNumberDetailView*>(weak.lock().get());
    // With one item the card is 130 high and spans 175 to 305 down and 10 to 310 across. The
    // points lie above it, left of it and below it, so they hit only the backdrop.
    for (ui::Point point : { ui::Point { 160, 100 }, ui::Point { 5, 240 }, ui::Point { 160, 470 } })
        ui::Driver::tap(*window, point);
    // The tail around the cancel button takes touches too.
    const ui::Rect tail = card->tailView->convertRectToView(card->tailView->bounds(), window.get());
    ui::Driver::tap(*window, { tail.minX() + 5, tail.minY() + 5 });
    EXPECT_EQ(pressed, 0);
    EXPECT_EQ(card->superview(), window.get());

    ui::Driver::tapView(*card->cancelButton);
    ui::ScreenDriver::settle();
    // Gives work that the removal queued a turn on the loop before the card is expected to be
    // gone.
    loop().poll();
    EXPECT_TRUE(weak.expired());
    // The same point as the first tap now reaches the button. This proves that the earlier count
    // of 0 was the card's doing and not a button that never reacts.
    ui::Driver::tap(*window, { 160, 100 });
    EXPECT_EQ(pressed, 1);
}

} // namespace
