#pragma once
// A tab bar controller that draws its own bar: one picture per tab (normal or
// active), a transparent button over each picture and small text badges. The
// platform's bar stays underneath for the list of screens and the selection;
// the owner pushes it below the screen by making the view 49 points taller.
// Main thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Button.h"
#include "platform/ui/TabBarController.h"

class CustomTabBarController : public ui::TabBarController {
public:
    // One tab's pictures: "Normal" when not selected, "Active" when selected.
    struct TabInfo {
        std::shared_ptr<ui::Image> normal;
        std::shared_ptr<ui::Image> active;
        std::string title;
    };

    static constexpr double kBarHeight = 49;
    // View tags inside the drawn bar: tab picture kTabImageTag + index, tab
    // button its index; inside a button the badge and the badge's label.
    static constexpr int kTabImageTag = 100;
    static constexpr int kBadgeTag = 200;
    static constexpr int kBadgeLabelTag = 201;
    static constexpr const char* kBadgeImage = "nav_shuzi_bg.png";

    static std::shared_ptr<CustomTabBarController> initWithBackgroundColorSelectedImage(
        const ui::Color& backgroundColor, std::shared_ptr<ui::Image> selectedImage);
    CustomTabBarController(const ui::Color& backgroundColor, std::shared_ptr<ui::Image> selectedImage);

    const ui::Color& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const ui::Color& color) { m_backgroundColor = color; }
    const std::shared_ptr<ui::Image>& selectedImage() const { return m_selectedImage; }
    void setSelectedImage(std::shared_ptr<ui::Image> image) { m_selectedImage = std::move(image); }
    // REQUIRES: set before the controller first appears, in the order of the
    // screens given to setViewControllers.
    const std::vector<TabInfo>& showInfoArray() const { return m_showInfoArray; }
    void setShowInfoArray(std::vector<TabInfo> tabs) { m_showInfoArray = std::move(tabs); }
    const std::vector<std::shared_ptr<ui::Button>>& buttons() const { return m_buttons; }
    // Null until the controller first appears.
    const std::shared_ptr<ui::View>& tabBarBackGroundView() const { return m_tabBarBackGroundView; }

    // The first appearance builds the bar; later ones refresh its pictures.
    void viewDidAppear(bool animated) override;

    // Action of every tab button.
    void selectedTab(ui::Button& button);
    // Shows the active picture on the current selectedIndex() and the normal
    // one elsewhere; callers set the selection first.
    void changeSelectButtonWithSelectIndex(int index);

    void showTabBar();
    void hideTabBar();
    // Slides the drawn bar off the bottom of the screen or back.
    void hideCustomTabBar(bool hide);
    // Resizes the view so that the platform's bar lies below the screen.
    void hideRealTabBar();
    // Whatever frame a container gives the view, the platform's bar is laid
    // out below the screen, where the drawn bar cannot uncover it.
    void layoutContent() override;

    // Shows, updates or (for an empty text) hides the badge of a tab. Tabs
    // out of range, and screens that are not tabs, are ignored.
    void showBadgeIndex(const std::string& text, int index);
    void showBadgeController(const std::string& text, const ui::ViewController* controller);

private:
    void customTabBar();
    // The screen's bottom edge in the view's coordinates.
    double screenBottom();
    const std::shared_ptr<ui::Image>& imageForTab(std::size_t index) const;

    ui::Color m_backgroundColor;
    std::shared_ptr<ui::Image> m_selectedImage;
    std::vector<TabInfo> m_showInfoArray;
    std::vector<std::shared_ptr<ui::Button>> m_buttons;
    std::shared_ptr<ui::View> m_tabBarBackGroundView;
};
