#pragma once
// The common base of the application's screens. It hides the navigation
// controller's own bar and builds its own over a full-screen background
// picture: a bar image with a back button on the left (hidden until a
// subclass shows it), a title in the middle and an action button on the
// right (also hidden). Subclasses call loadView first, then show the buttons
// they need and call setNavigationTitle. Main thread only.

#include "platform/core/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class Label;
}

class RootViewController : public ui::ViewController {
public:
    static constexpr int kBackgroundViewTag = 99;
    static constexpr double kBarHeight = 44;
    static constexpr const char* kBackgroundImagePathKey = "BackgroundImagePath";
    static constexpr const char* kBackgroundChangedNotification = "BACKGROUND_CHANGED_NOTIFICATION";

    RootViewController() = default;
    ~RootViewController() override;

    void loadView() override;

    // Shows the title label with `title`.
    void setNavigationTitle(const std::string& title);
    // The back button's action: pops this screen, animated.
    virtual void leftBtnClick(ui::Button* sender);
    // Shows the picture read from the file named by the user info's
    // "BackgroundImagePath" in the background view.
    void backgroundChanded(const platform::Notification& notification);
    // For subclasses: makes "BACKGROUND_CHANGED_NOTIFICATION" call
    // backgroundChanded.
    void observeBackgroundChanges();

    // The picture the background shows for the user default
    // "BackgroundImagePath": that file, or the skin's "app_bg.png" when the
    // setting is empty or the file cannot be read.
    static std::shared_ptr<ui::Image> backgroundPicture();

protected:
    // Covers the view below the bar, to the screen's bottom, with the skin's
    // picture `image` (for screens that show no user background).
    void addBarBackdrop(const char* image);

public:

    std::shared_ptr<ui::ImageView> navigationView;
    std::shared_ptr<ui::Button> navigationLeftButton;
    std::shared_ptr<ui::Label> navigationTitleLabel;
    std::shared_ptr<ui::Button> navigationRightButton;
    // A background picture path a subclass may keep.
    std::string bgImagePath;
};
