/*
 * Checks the install page on its own: where its parts sit, what it shows and whom its button
 * reaches. Each test gets its page from place, which puts it under a host view in the fixture's
 * window, because a tap goes to the window and has to find the button by position.
 */
#include "tests/app/more/helpers/HelpersFixture.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/TextView.h"

namespace helperstest {
namespace {

class Recording : public PlugInstallViewDelegate {
public:
    void installButtonOnTouch(PlugInstallView& view) override { pressed.push_back(&view); }
    std::vector<PlugInstallView*> pressed;
};

// Implements nothing.
class Silent : public PlugInstallViewDelegate { };

class PlugInstallViewTest : public HelpersTest {
protected:
    std::shared_ptr<PlugInstallView> place(const std::string& description)
    {
        auto page = PlugInstallView::initWithFrame({ 0, 44, 320, 436 }, ui::Image::filled(ui::Color::black(), { 10, 10 }),
                                                   description);
        auto host = std::make_shared<ui::View>(ui::Rect { 0, 0, 320, 480 });
        host->addSubview(page);
        window->addSubview(host);
        return page;
    }

    void tapInstall(PlugInstallView& page)
    {
        // The button's frame is in the page's coordinates. The page starts at y 44, so without the
        // conversion the tap would land 44 points too high.
        const ui::Rect button = page.installButton().frame();
        ui::Driver::tap(*window, page.convertPointToView({ button.midX(), button.midY() }, window.get()));
    }
};

TEST_F(PlugInstallViewTest, ThePictureTextAndButtonAreLaidOutDownTheMiddle)
{
    auto page = place("天气描述");
    EXPECT_EQ(page->backgroundColor(), ui::Color::white());
    // Each part is centred in the width of 320: 97.5 + 125 + 97.5, and likewise 10 + 300 + 10 and
    // 12.5 + 295 + 12.5. Downwards, the picture ends at 156, the text runs from 196 to 296 and the
    // button starts at 316.
    EXPECT_EQ(page->iconView().frame(), (ui::Rect { 97.5, 40, 125, 116 }));
    EXPECT_EQ(page->textView().frame(), (ui::Rect { 10, 196, 300, 100 }));
    EXPECT_EQ(page->installButton().frame(), (ui::Rect { 12.5, 316, 295, 40 }));
    EXPECT_EQ(page->installButton().titleForState(ui::Normal), "安装");
    EXPECT_FALSE(page->textView().isEditable());
    EXPECT_EQ(page->textView().textColor(), ui::Color::fromRGB255(70, 70, 70));
}

TEST_F(PlugInstallViewTest, TheTextIsTheDescriptionAfterFiveSpaces)
{
    const std::pair<const char*, const char*> cases[] = { { "天气描述", "     天气描述" }, { "", "     " } };
    for (const auto& [description, shown] : cases)
        EXPECT_EQ(place(description)->textView().text(), shown) << description;
}

TEST_F(PlugInstallViewTest, TheButtonTellsADelegateThatListensAndNoOneElse)
{
    auto page = place("d");
    tapInstall(*page); // no delegate: nothing to call

    // A delegate without the method must be as harmless as none, so the tap has to pass without
    // effect.
    Silent silent;
    page->setDelegate(&silent);
    tapInstall(*page);

    Recording recording;
    page->setDelegate(&recording);
    tapInstall(*page);
    ASSERT_EQ(recording.pressed.size(), 1u);
    EXPECT_EQ(recording.pressed[0], page.get());
}

} // namespace
} // namespace helperstest
