#pragma once
// The first-launch guide: five full-screen pictures on a paged strip with
// page dots. A tap on one of the first four pages moves to the next page;
// the start button on the last page leaves the guide, showing the status bar
// again and asking the application delegate for the login screen. The
// status bar stays hidden while the guide is built and shown. Main thread
// only.

#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <memory>

class CustomPageControl;

class StartPageViewController : public ui::ViewController, public ui::ScrollViewDelegate {
public:
    static constexpr int kPages = 5;
    static constexpr double kPageWidth = 320;
    static constexpr int kFirstButtonTag = 100;
    static constexpr double kTurnDuration = 0.3;

    StartPageViewController() = default;
    ~StartPageViewController() override;
    static std::shared_ptr<StartPageViewController> init();

    void loadView() override;

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void pageTurn();
    void clickOnBtn(int tag);
    void loadMainView();

    CustomPageControl* pageControl() const { return m_pageControl.get(); }
    ui::ScrollView* scrollView() const { return m_sv.get(); }

private:
    void scrollToPage(int page);

    std::shared_ptr<CustomPageControl> m_pageControl;
    std::shared_ptr<ui::ScrollView> m_sv;
};
