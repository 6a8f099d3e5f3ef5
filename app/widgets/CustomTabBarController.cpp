/*
 * Draws a tab bar of its own in place of the platform's, with a picture and a button for each
 * entry of m_showInfoArray. viewDidAppear builds it when there is none yet, so the entries must be
 * set by then. A tap goes through selectedTab to setSelectedIndex, after which the pictures are
 * refreshed from selectedIndex(). layoutContent keeps the platform bar below the visible area and
 * stretches the shown screen while the drawn bar is hidden. Until the bar exists, the calls that
 * show, hide, slide or badge it do nothing.
 */
#include "app/widgets/CustomTabBarController.h"

#include "app/shell/SkinManager.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBar.h"

#include <algorithm>

namespace {

constexpr double kHideAnimationDuration = 0.2;
// The badge overlaps the button's upper right corner.
constexpr double kBadgeRightInset = 25;
constexpr double kBadgeTop = -3;
constexpr double kBadgeSize = 20;
constexpr double kBadgeLabelSize = 18;
// Badges go on the first five tabs at most.
constexpr int kMaxBadgeIndex = 4;

} // namespace

std::shared_ptr<CustomTabBarController> CustomTabBarController::initWithBackgroundColorSelectedImage(
    const ui::Color& backgroundColor, std::shared_ptr<ui::Image> selectedImage)
{
    return std::make_shared<CustomTabBarController>(backgroundColor, std::move(selectedImage));
}

CustomTabBarController::CustomTabBarController(const ui::Color& backgroundColor,
                                               std::shared_ptr<ui::Image> selectedImage)
    : m_backgroundColor(backgroundColor)
    , m_selectedImage(std::move(selectedImage))
{
}

void CustomTabBarController::viewDidAppear(bool animated)
{
    TabBarController::viewDidAppear(animated);
    if (!m_tabBarBackGroundView)
        customTabBar();
    else
        changeSelectButtonWithSelectIndex(selectedIndex());
}

const std::shared_ptr<ui::Image>& CustomTabBarController::imageForTab(std::size_t index) const
{
    // The index is not checked; callers stay below the size of m_showInfoArray.
    const TabInfo& info = m_showInfoArray[index];
    return int(index) == selectedIndex() ? info.active : info.normal;
}

double CustomTabBarController::screenBottom()
{
    // Inside a navigation controller the view starts below the status bar;
    // the drawn bar belongs at the bottom of the screen all the same.
    const double top = view()->window() ? view()->convertPointToView({ 0, 0 }, nullptr).y : 0;
    // The result is in the view's own coordinates: on a screen 480 high, a view that starts at 20
    // has its bottom at 460. Without a window there is nothing to convert, and the offset counts
    // as 0.
    return ui::Screen::main().bounds().height() - top;
}

void CustomTabBarController::customTabBar()
{
    const ui::Rect screen = ui::Screen::main().bounds();
    const ui::Rect platformBar = tabBar().frame();
    auto bar = std::make_shared<ui::View>(
        ui::Rect { 0, screenBottom() - kBarHeight, platformBar.width(), platformBar.height() });
    bar->setBackgroundColor(m_backgroundColor);

    const std::size_t count = m_showInfoArray.size();
    // Tabs share the screen's width evenly: four tabs on 320 points get 80 each, and tab 2 starts
    // at 160. With no tabs the division is skipped.
    const double width = count ? screen.width() / double(count) : 0;
    m_buttons.clear();
    m_buttons.reserve(count);
    for (std::size_t i = 0; i < count; ++i) {
        const ui::Rect frame { double(i) * width, 0, width, kBarHeight };
        auto picture = std::make_shared<ui::ImageView>(frame);
        picture->setImage(imageForTab(i));
        picture->setTag(kTabImageTag + int(i));
        bar->addSubview(picture);

        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom, frame);
        // The button's tag is the tab index that selectedTab reads. The picture's tag has
        // kTabImageTag added, which lets changeSelectButtonWithSelectIndex find it.
        button->setTag(int(i));
        button->addTarget(this, ui::TouchUpInside,
                          [this](ui::Control& sender, ui::ControlEvent) { selectedTab(static_cast<ui::Button&>(sender)); });
        // Added after the picture of the same frame, so the button lies on top and receives the
        // touches.
        bar->addSubview(button);
        m_buttons.push_back(std::move(button));
    }
    view()->addSubview(bar);
    // Set last: a non-null pointer tells the other methods that the pictures and buttons are
    // complete.
    m_tabBarBackGroundView = std::move(bar);
}

void CustomTabBarController::selectedTab(ui::Button& button)
{
    // A tap on the current tab changes nothing.
    if (button.tag() == selectedIndex())
        return;
    setSelectedIndex(button.tag());
    changeSelectButtonWithSelectIndex(selectedIndex());
}

// The argument is not read; the pictures follow selectedIndex(), so the new index must be set
// before this call.
void CustomTabBarController::changeSelectButtonWithSelectIndex(int)
{
    if (!m_tabBarBackGroundView)
        return;
    for (std::size_t i = 0; i < m_showInfoArray.size(); ++i) {
        if (auto* picture = dynamic_cast<ui::ImageView*>(m_tabBarBackGroundView->viewWithTag(kTabImageTag + int(i))))
            picture->setImage(imageForTab(i));
    }
}

void CustomTabBarController::showTabBar()
{
    if (!m_tabBarBackGroundView)
        return;
    m_tabBarBackGroundView->setHidden(false);
    layoutContent();
}

void CustomTabBarController::hideTabBar()
{
    if (!m_tabBarBackGroundView)
        return;
    m_tabBarBackGroundView->setHidden(true);
    // layoutContent checks the bar's hidden flag, so the flag has to be set before it runs.
    layoutContent();
}

// Slides the bar without touching its hidden flag, so layoutContent does not stretch the screen
// shown as it does after hideTabBar.
void CustomTabBarController::hideCustomTabBar(bool hide)
{
    if (!m_tabBarBackGroundView)
        return;
    const double screenHeight = screenBottom();
    const ui::Rect platformBar = tabBar().frame();
    // With the bottom at 480 the hidden bar goes to 492. The extra 12 points also take a badge,
    // which rises 3 points above its button, out of sight.
    const double y = hide ? screenHeight + 12 : screenHeight - kBarHeight;
    auto bar = m_tabBarBackGroundView;
    // The block borrows the locals by reference, so it relies on animate running it before
    // returning.
    ui::Animation::animate(kHideAnimationDuration,
                           [&] { bar->setFrame({ 0, y, platformBar.width(), platformBar.height() }); });
}

void CustomTabBarController::hideRealTabBar()
{
    // The status bar's frame is empty while it is hidden.
    const double statusBar = ui::Application::shared().statusBarFrame().height();
    // Makes the view taller by kBarHeight than the room below the status bar, so the platform bar
    // at its lower end falls off the screen.
    view()->setFrame({ 0, 0, tabBar().frame().width(),
                       ui::Screen::main().bounds().height() + kBarHeight - statusBar });
    layoutContent();
}

void CustomTabBarController::layoutContent()
{
    // The base layout runs first; the frames set below adjust its result and would otherwise be
    // overwritten.
    TabBarController::layoutContent();
    if (!isViewLoaded())
        return;
    const double bottom = screenBottom();
    const ui::Rect platformBar = tabBar().frame();
    // Moves the platform bar just under the visible area; a bar already at or below the bottom
    // stays where it is.
    if (platformBar.minY() < bottom)
        tabBar().setFrame({ platformBar.x(), bottom, platformBar.width(), platformBar.height() });
    // With the drawn bar hidden, the screen shown takes its room down to the
    // bottom of the screen instead of leaving the window bare below it.
    ui::ViewController* child = selectedViewController();
    if (m_tabBarBackGroundView && m_tabBarBackGroundView->isHidden() && child && child->isViewLoaded()) {
        const ui::Rect frame = child->view()->frame();
        // Only ever grows the screen: at y 0 with the bottom at 480, a height of 431 becomes 480,
        // while 500 stays 500.
        const double height = std::max(frame.height(), bottom - frame.y());
        child->view()->setFrame({ frame.x(), frame.y(), frame.width(), height });
    }
}

void CustomTabBarController::showBadgeIndex(const std::string& text, int index)
{
    // m_buttons is empty until the bar is built, so a badge requested earlier is dropped, not kept
    // for later.
    if (index < 0 || index > kMaxBadgeIndex || index >= int(m_showInfoArray.size())
        || index >= int(m_buttons.size()))
        return;
    ui::Button& button = *m_buttons[std::size_t(index)];
    ui::View* badge = button.viewWithTag(kBadgeTag);
    // Empty text hides the badge but keeps its views, which the next text shows again.
    if (text.empty()) {
        if (badge)
            badge->setHidden(true);
        return;
    }
    if (badge) {
        badge->setHidden(false);
        if (auto* label = dynamic_cast<ui::Label*>(badge->viewWithTag(kBadgeLabelTag)))
            label->setText(text);
        return;
    }
    // On a button 80 wide the badge spans x 55 to 75.
    auto picture = std::make_shared<ui::ImageView>(
        ui::Rect { button.frame().width() - kBadgeRightInset, kBadgeTop, kBadgeSize, kBadgeSize });
    picture->setImage(SkinManager::getImageWithName(kBadgeImage));
    picture->setTag(kBadgeTag);
    auto label = std::make_shared<ui::Label>(ui::Rect { 0, 0, kBadgeLabelSize, kBadgeLabelSize });
    label->setTag(kBadgeLabelTag);
    label->setFont(ui::Font::system(16));
    label->setTextColor(ui::Color::white());
    label->setTextAlignment(ui::TextAlignment::Center);
    label->setBackgroundColor(ui::Color::clear());
    label->setText(text);
    picture->addSubview(label);
    button.addSubview(picture);
    // Raises the button above its siblings, so that no neighbouring picture or button covers the
    // badge.
    if (button.superview())
        button.superview()->bringSubviewToFront(&button);
}

void CustomTabBarController::showBadgeController(const std::string& text, const ui::ViewController* controller)
{
    const auto& screens = viewControllers();
    for (std::size_t i = 0; i < screens.size(); ++i) {
        // Compares by identity with the tabs' own controllers; one nested inside a tab's
        // controller is not found, and nothing happens.
        if (screens[i].get() == controller) {
            showBadgeIndex(text, int(i));
            return;
        }
    }
}
