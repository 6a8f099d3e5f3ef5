/*
 * Checks the screen on which the user picks a background theme, from the menu's XML to the stored
 * choice and the redrawn background. themeRow() builds a menu with a chosen number of themes, and
 * the chooser made from it lays out one tagged button for each. Tapping a button stores the skin
 * and posts a notification that carries the picture's path, which ObservingScreen uses to redraw
 * itself. The mark on the current theme is placed when the table loads its cells, so markedTheme()
 * reloads before it looks.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/shell/RootViewController.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableViewCell.h"

namespace {

using namespace morescreens;

const ui::Color kThemeBlue = ui::Color::fromRGB255(20, 60, 220);

// A base screen that follows background changes, as the conversation does.
class ObservingScreen : public RootViewController {
public:
    void viewDidLoad() override { observeBackgroundChanges(); }
};

class ThemeBackgroundViewControllerTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        writeSkinImage("More_bg_Select.png", screentest::kButtonRed, { 30, 30 });
        std::filesystem::create_directories(bundle.file("skin1"));
        // Only the second theme gets a picture. It lies in the skin1 directory although that
        // theme's key is skin2, and the stored path must point there.
        writeImage(bundle.file("skin1/theme_bg2.png"), kThemeBlue, { 320, 480 });
    }

    // The theme row's element of a menu whose theme row has `themes` children.
    platform::XmlElement themeRow(int themes)
    {
        std::string xml = "<root><Group><Item ClassName=\"ThemeBackgroundViewController\">";
        for (int i = 1; i <= themes; ++i) {
            const std::string n = std::to_string(i);
            xml += "<T key=\"skin" + n + "\" Title=\"主题" + n + "\" Icon=\"t" + n + ".png\" BgImage=\"theme_bg" + n
                + ".png\"/>";
        }
        // The parsed document is kept in a member so that it outlives the element handed out from
        // it. With 0 themes the Item is still found, only without children.
        document = platform::XmlDocument::parse(xml + "</Item></Group></root>");
        return document->elementsForXPath("//root/Group/Item").front();
    }

    void open(int themes)
    {
        chooser = std::dynamic_pointer_cast<ThemeBackgroundViewController>(
            ElementScreens::create(ThemeBackgroundViewController::kClassName, themeRow(themes)));
        ASSERT_NE(chooser, nullptr);
        show(chooser);
    }

    ui::TableView& table() { return *chooser->themeBackgroundTableView; }

    ui::Button* themeButton(int index)
    {
        return dynamic_cast<ui::Button*>(chooser->view()->viewWithTag(ThemeBackgroundViewController::kButtonTagBase + index));
    }

    // The index of the theme whose button carries the mark, or -1.
    int markedTheme()
    {
        table().reloadData();
        ui::ScreenDriver::settle();
        // One mark view serves the whole screen and is moved between buttons, so comparing
        // pointers is enough to tell which theme carries it.
        for (int i = 0; i < int(chooser->themeArray.size()); ++i)
            if (ui::Button* button = themeButton(i))
                for (const auto& sub : button->subviews())
                    if (sub == chooser->checkmarkImageView)
                        return i;
        return -1;
    }

    void choose(int index)
    {
        ui::Button* button = themeButton(index);
        ASSERT_NE(button, nullptr) << index;
        ui::Driver::tapView(*button);
    }

    std::shared_ptr<platform::XmlDocument> document;
    std::shared_ptr<ThemeBackgroundViewController> chooser;
};

TEST_F(ThemeBackgroundViewControllerTest, FourThemesGiveTwoRowsOfThreeAndOne)
{
    open(4);
    EXPECT_EQ(chooser->navigationTitleLabel->text(), "主题背景");
    ASSERT_EQ(table().numberOfRowsInSection(0), 2);
    EXPECT_EQ(table().rectForRowAtIndexPath({ 0, 1 }).height(), 180);
    // Buttons are 100 points wide with a gap of 5, so column c starts at 5 + c * 105. The fourth
    // theme opens the second row, so it is back at 5, with the same y because frames are relative
    // to the cell.
    const double xs[] = { 5, 110, 215, 5 };
    for (int i = 0; i < 4; ++i) {
        ui::Button* button = themeButton(i);
        ASSERT_NE(button, nullptr) << i;
        EXPECT_EQ(button->frame(), ui::Rect(xs[i], 12, 100, 120)) << i;
        EXPECT_EQ(ui::Driver::visibleTexts(*button), std::vector<std::string> { "主题" + std::to_string(i + 1) }) << i;
    }
    EXPECT_EQ(themeButton(4), nullptr);
}

TEST_F(ThemeBackgroundViewControllerTest, CurrentSkinCarriesTheMark)
{
    open(4);
    EXPECT_EQ(markedTheme(), 0); // nothing stored: "skin1"
    SkinManager::setSkinTitle("skin3", "主题3");
    EXPECT_EQ(markedTheme(), 2);
    SkinManager::setSkinTitle("skin9", "别的");
    EXPECT_EQ(markedTheme(), -1);
}

TEST_F(ThemeBackgroundViewControllerTest, ChoiceIsStoredAnnouncedAndRedrawn)
{
    auto observer = std::make_shared<ObservingScreen>();
    ui::ScreenDriver::show(*window, observer);
    ui::ScreenDriver::settle();
    // The chooser beside it, off screen.
    chooser = ThemeBackgroundViewController::initWithElement(themeRow(4));
    // Asking for the view loads it; without this the chooser, which is never shown, would have no
    // table and no buttons to tap.
    chooser->view();
    table().reloadData();

    const std::string expected = bundle.file("skin1/theme_bg2.png");
    for (int round = 0; round < 2; ++round) { // the second chooses the theme in use
        int posts = 0;
        // The observer is added and removed in each round, because its lambda refers to the
        // round's own counter.
        platform::NotificationCenter::defaultCenter().addObserver(
            this, RootViewController::kBackgroundChangedNotification,
            [&](const platform::Notification& n) {
                ++posts;
                EXPECT_EQ(n.userInfo.at(RootViewController::kBackgroundImagePathKey).string(), expected);
            });
        auto* background = dynamic_cast<ui::ImageView*>(observer->view()->viewWithTag(RootViewController::kBackgroundViewTag));
        ASSERT_NE(background, nullptr);
        // Emptying the view first proves that the picture found later was set by this round's
        // notification, also when the theme was already in use.
        background->setImage(nullptr);
        choose(1);
        platform::NotificationCenter::defaultCenter().removeObserver(this);
        EXPECT_EQ(posts, 1);
        // Written through: a fresh reader of the same file sees the choice.
        platform::UserDefaults reread(platform::UserDefaults::standard().path());
        EXPECT_EQ(reread.stringForKey("SKINNAME"), "skin2");
        EXPECT_EQ(reread.stringForKey("SKINTITLE"), "主题2");
        EXPECT_EQ(reread.stringForKey("BackgroundImagePath"), expected);
        ASSERT_NE(background->image(), nullptr);
        EXPECT_TRUE(screentest::near(screentest::middleOf(*background->image()), kThemeBlue));
        EXPECT_EQ(markedTheme(), 1);
    }
}

TEST_F(ThemeBackgroundViewControllerTest, NoElementOrNoChildrenGiveAnEmptyList)
{
    // A missing element and an element without children are different inputs, but both must end in
    // an empty list and no rows.
    for (auto made : { ThemeBackgroundViewController::initWithElement(std::nullopt),
                       ThemeBackgroundViewController::initWithElement(themeRow(0)) }) {
        chooser = made;
        show(chooser);
        EXPECT_TRUE(chooser->themeArray.empty());
        EXPECT_EQ(table().numberOfRowsInSection(0), 0);
    }
}

TEST_F(ThemeBackgroundViewControllerTest, StrayTagChoosesNothing)
{
    open(2);
    ui::Button stray(ui::ButtonType::Custom, {});
    // With two themes the valid indexes are 0 and 1, so index 5 lies past the end. selectedSkin()
    // is called directly, as no button on the screen has such a tag, and must store nothing.
    stray.setTag(ThemeBackgroundViewController::kButtonTagBase + 5);
    chooser->selectedSkin(stray);
    stray.setTag(3);
    chooser->selectedSkin(stray);
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("SKINNAME"), "");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("BackgroundImagePath"), "");
}

} // namespace
