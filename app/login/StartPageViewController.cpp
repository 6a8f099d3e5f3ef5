/*
 * Builds a paged strip of pictures with a button on each page, and keeps the strip's offset and
 * the page dots in step. A tap passes the button's tag to clickOnBtn, which either turns the page
 * through scrollToPage or leaves through loadMainView. A change made on the dots takes the same
 * scrollToPage by way of pageTurn. Movement of the strip comes back through scrollViewDidScroll,
 * which sets the dots. loadView creates both views, so it must run before pages are turned.
 */
#include "app/login/StartPageViewController.h"

#include "app/shell/SkinManager.h"
#include "app/shell/AppDelegateHooks.h"
#include "app/widgets/CustomPageControl.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Screen.h"

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// Above this height the screen takes the tall pictures.
constexpr double kTallScreenHeight = 500;
constexpr double kStartButtonWidth = 204;
constexpr double kStartButtonHeight = 54;

std::string pagePicture(int page, bool tall)
{
    char name[40];
    std::snprintf(name, sizeof name, tall ? "navigation_%d_1136.jpg" : "navigation_%d.jpg", page);
    return name;
}

} // namespace

StartPageViewController::~StartPageViewController()
{
    // The strip holds this screen as a plain delegate pointer and may have another owner, so the
    // link is cut here. Without loadView there is no strip.
    if (m_sv)
        m_sv->setDelegate(nullptr);
}

std::shared_ptr<StartPageViewController> StartPageViewController::init()
{
    return std::make_shared<StartPageViewController>();
}

void StartPageViewController::loadView()
{
    ui::ViewController::loadView();
    ui::Application::shared().setStatusBarHidden(true);
    const ui::Rect screen = ui::Screen::main().bounds();
    const double width = screen.width();
    const double height = screen.height();
    const bool tall = height > kTallScreenHeight;

    m_sv = std::make_shared<ui::ScrollView>(ui::Rect { 0, 0, kPageWidth, height });
    m_sv->setContentSize({ kPages * kPageWidth, height });
    m_sv->setShowsHorizontalScrollIndicator(false);
    m_sv->setBackgroundColor(ui::Color::white());
    m_sv->setPagingEnabled(true);
    m_sv->setDelegate(this);

    for (int i = 0; i < kPages; ++i) {
        auto picture = std::make_shared<ui::ImageView>(ui::Rect { i * kPageWidth, 0, kPageWidth, height });
        picture->setImage(SkinManager::getImageWithName(pagePicture(i, tall)));
        m_sv->addSubview(picture);

        auto button = std::make_shared<ui::Button>(ui::ButtonType::Custom);
        button->setTag(kFirstButtonTag + i);
        button->addTarget(this, ui::TouchUpInside,
                          [this](ui::Control& sender, ui::ControlEvent) { clickOnBtn(sender.tag()); });
        if (i < kPages - 1) {
            button->setBackgroundColor(ui::Color::clear());
            button->setFrame({ i * width, 0, width, height - 20 });
        } else {
            button->setBackgroundImage(SkinManager::getImageWithName("navigationBtn.png"), ui::Normal);
            button->setBackgroundImage(SkinManager::getImageWithName("navigationBtn_down.png"), ui::Highlighted);
            // On a screen 320 wide, x is 4 * 320 + (320 - 204) / 2 = 1338, the middle of the last
            // page.
            button->setFrame({ (kPages - 1) * width + (width - kStartButtonWidth) / 2,
                               (height - kStartButtonHeight) / 2, kStartButtonWidth, kStartButtonHeight });
        }
        m_sv->addSubview(button);
    }
    view()->addSubview(m_sv);

    m_pageControl = CustomPageControl::initWithFrame({ (width - 200) / 2, height - 50, 200, 30 });
    view()->addSubview(m_pageControl);
    // The dots end at height - 20, as the page buttons do, so they must lie in front to get their
    // own taps.
    view()->bringSubviewToFront(m_pageControl.get());
    m_pageControl->setNumberOfPages(kPages);
    m_pageControl->setCurrentPage(0);
    m_pageControl->addTarget(this, ui::ValueChanged, [this](ui::Control&, ui::ControlEvent) { pageTurn(); });
}

void StartPageViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    // Rounded down: offset 319 is still page 0, 320 is page 1. The strip gets its delegate before
    // the dots exist, hence the null check.
    if (m_pageControl)
        m_pageControl->setCurrentPage(static_cast<int>(std::floor(scrollView.contentOffset().x / kPageWidth)));
}

void StartPageViewController::scrollToPage(int page)
{
    ui::Animation::begin();
    ui::Animation::setDuration(kTurnDuration);
    ui::Animation::setCurve(ui::AnimationCurve::EaseInOut);
    m_sv->setContentOffset({ page * kPageWidth, 0 });
    ui::Animation::commit();
}

void StartPageViewController::pageTurn()
{
    scrollToPage(m_pageControl->currentPage());
}

void StartPageViewController::clickOnBtn(int tag)
{
    // Tag 100 on page 0 gives 1, the page to show next; tag 104 on the last page gives 5, which is
    // past the end and leaves the guide.
    const int next = tag - (kFirstButtonTag - 1);
    if (next > kPages - 1) {
        loadMainView();
        return;
    }
    scrollToPage(next);
}

void StartPageViewController::loadMainView()
{
    ui::Application::shared().setStatusBarHidden(false);
    // The delegate replaces this screen: keep it until we return.
    auto keep = shared_from_this();
    if (AppDelegateHooks* hooks = AppDelegateHooks::shared())
        hooks->goToMainView();
}
