/*
 * Builds a screen's common frame in code: a background picture, a bar image over it, and inside
 * the bar a back button, a title and an action button. loadView creates these views and keeps the
 * bar's in public members, so the members are null until the view has been loaded.
 * setNavigationTitle forces the loading by asking for the view, while a background notification
 * that comes too early is dropped. The background view has no member and is found again by its
 * tag. Notifications are registered under this object's address, which the destructor takes back.
 */
#include "app/shell/RootViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/UserInfo.h"
#include "platform/graphics/Image.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"

namespace {

// Reaches from 5 points above the bar to 49, past its 44-point height, and its right edge (60) is
// where the title starts.
const ui::Rect kBackButtonFrame { 0, -5, 60, 54 };
constexpr double kRightButtonWidth = 60;
constexpr double kRightButtonInset = 65; // from the right edge to its left edge
constexpr double kTitleY = 4;
constexpr double kTitleHeight = 36;

// Null stands both for no path and for a file that gives an empty image, so callers need only test
// the pointer.
std::shared_ptr<ui::Image> pictureFromFile(const std::string& path)
{
    if (path.empty())
        return nullptr;
    auto image = ui::Image::fromFile(path);
    return image->isEmpty() ? nullptr : image;
}

} // namespace

RootViewController::~RootViewController()
{
    platform::NotificationCenter::defaultCenter().removeObserver(this);
}

std::shared_ptr<ui::Image> RootViewController::backgroundPicture()
{
    // Read from the defaults on each call, so a screen built after the setting changed shows the
    // new picture.
    if (auto picture = pictureFromFile(platform::UserDefaults::standard().stringForKey(kBackgroundImagePathKey)))
        return picture;
    return SkinManager::getImageWithName("app_bg.png");
}

void RootViewController::loadView()
{
    // A screen outside a navigation controller has no bar to hide and simply goes on.
    if (ui::NavigationController* navigation = navigationController())
        navigation->setNavigationBarHidden(true);

    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();

    auto root = std::make_shared<ui::View>(screen);
    // The background starts one point above the root view; clipping cuts off what lies outside.
    root->setClipsToBounds(true);
    setView(root);

    // Added first, so that the bar and whatever subclasses add later lie above it.
    auto background = std::make_shared<ui::ImageView>(ui::Rect { 0, -1, width, screen.height() });
    background->setImage(backgroundPicture());
    // backgroundChanded looks this view up by the tag, so no other view of the screen may carry
    // it.
    background->setTag(kBackgroundViewTag);
    root->addSubview(background);

    navigationView = std::make_shared<ui::ImageView>(ui::Rect { 0, 0, width, kBarHeight });
    navigationView->setImage(SkinManager::getImageWithName("title_bar.png"));
    // The buttons are subviews of this image view, so it must take touches for them to be pressed.
    navigationView->setUserInteractionEnabled(true);
    root->addSubview(navigationView);

    // The screen owns the button and the button owns its action, so a strong pointer in the action
    // would keep the screen alive for good.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    navigationLeftButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, kBackButtonFrame);
    navigationLeftButton->setImage(SkinManager::getImageWithName("getback_button 2.png"), ui::Normal);
    navigationLeftButton->setImage(SkinManager::getImageWithName("getback_button_down 2.png"), ui::Highlighted);
    navigationLeftButton->setTitleColor(ui::Color::white(), ui::Normal);
    navigationLeftButton->setHidden(true);
    // Virtual, so a subclass's own back action replaces this one.
    navigationLeftButton->addTarget(this, ui::TouchUpInside, [weak](ui::Control& sender, ui::ControlEvent) {
        if (auto self = std::dynamic_pointer_cast<RootViewController>(weak.lock()))
            self->leftBtnClick(dynamic_cast<ui::Button*>(&sender));
    });
    navigationView->addSubview(navigationLeftButton);

    // On a screen 320 points wide the button runs from x 255 to 315, which leaves 5 points at the
    // right edge.
    const ui::Rect rightFrame { width - kRightButtonInset, 7, kRightButtonWidth, 32 };
    navigationRightButton = std::make_shared<ui::Button>(ui::ButtonType::Custom, rightFrame);
    navigationRightButton->setTitle(platform::Bundle::localizedString("CVOK"), ui::Normal);
    navigationRightButton->titleLabel().setFont(ui::Font::system(14));
    navigationRightButton->setTitleColor(ui::Color::white(), ui::Normal);
    for (auto [name, state] : { std::pair { "title_button.png", ui::Normal },
                                std::pair { "title_button_down.png", ui::Highlighted } }) {
        // A skin without the picture leaves the button with its title alone.
        if (auto image = SkinManager::getImageWithName(name))
            navigationRightButton->setBackgroundImage(image->stretchable(5, 5), state);
    }
    navigationRightButton->setHidden(true);
    navigationView->addSubview(navigationRightButton);

    // The title fills the gap between the buttons: from 60 to 255, so 195 points, on a screen 320
    // wide.
    const double titleX = kBackButtonFrame.maxX();
    navigationTitleLabel = std::make_shared<ui::Label>(
        ui::Rect { titleX, kTitleY, rightFrame.minX() - titleX, kTitleHeight });
    navigationTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    navigationTitleLabel->setBackgroundColor(ui::Color::clear());
    navigationTitleLabel->setTextColor(ui::Color::white());
    navigationTitleLabel->setFont(ui::Font::boldSystem(18));
    navigationView->addSubview(navigationTitleLabel);
}

void RootViewController::addBarBackdrop(const char* image)
{
    // The backdrop goes on top of what the view already holds, so call this before adding the
    // screen's own content.
    const ui::Rect screen = ui::Screen::main().bounds();
    auto backdrop
        = std::make_shared<ui::ImageView>(ui::Rect(0, kBarHeight, screen.width(), screen.height() - kBarHeight));
    backdrop->setImage(SkinManager::getImageWithName(image));
    view()->addSubview(backdrop);
}

void RootViewController::setNavigationTitle(const std::string& title)
{
    view(); // the label exists once the view is built
    navigationTitleLabel->setHidden(false);
    navigationTitleLabel->setText(title);
}

void RootViewController::leftBtnClick(ui::Button*)
{
    if (ui::NavigationController* navigation = navigationController())
        navigation->popViewControllerAnimated(true);
}

void RootViewController::backgroundChanded(const platform::Notification& notification)
{
    // Asking for view() here would build the screen just for a picture; a view built later reads
    // the setting itself in loadView.
    if (!isViewLoaded())
        return;
    if (auto* background = dynamic_cast<ui::ImageView*>(view()->viewWithTag(kBackgroundViewTag)))
        background->setImage(pictureFromFile(userInfoText(notification.userInfo, kBackgroundImagePathKey)));
}

void RootViewController::observeBackgroundChanges()
{
    // The destructor removes every observer of this screen, so `this` never
    // outlives its registration.
    platform::NotificationCenter::defaultCenter().addObserver(this, kBackgroundChangedNotification,
        [this](const platform::Notification& notification) { backgroundChanded(notification); });
}
