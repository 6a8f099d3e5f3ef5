#pragma once
// The home grid: the root screen after a sign-in. One icon per module of the
// policy, nine to a page, each opening its module's screen on the navigation
// stack; unread badges on the icons at positions 1 (missed calls), 2
// (assistant messages), 4 (team messages) and 6 (announcements); a menu with
// help, feedback, about and logout; and the caller-data check that keeps the
// extension's caller database current. Main thread only.
//
// The services behind the badges, the contacts root, the search bar and the
// caller-data check belong to other parts of the application and are
// reached through Environment, which the application delegate fills; a hook
// left empty counts 0 or does nothing (an empty canReadCallLog means the
// call log cannot be read, so the caller-data check does not run).

#include "app/shell/RootViewController.h"
#include "platform/core/Value.h"
#include "platform/ui/ActionSheet.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class IconView;

namespace ui {
class PageControl;
class ScrollView;
}

class MainViewController : public RootViewController, public ui::ActionSheetDelegate {
public:
    struct Environment {
        std::function<long long()> missedCallCount;
        std::function<long long()> assistantUnreadCount;
        std::function<long long()> teamUnreadCount;
        std::function<long long()> announcementUnreadCount;
        // When `screen` is the shared contacts root, selects its item.
        std::function<void(ui::ViewController& screen, int item)> selectContactItem;
        // The directory search bar in `frame`, with the grid as its delegate.
        std::function<std::shared_ptr<ui::View>(const ui::Rect& frame, MainViewController& grid)> makeSearchBar;
        // Caller-data check.
        std::function<bool()> canReadCallLog;
        std::function<bool()> directoryExists;
        std::function<bool(const std::string& serverTime)> isDbVersionOverdue;
        std::function<void(const std::string& version)> setTemplateVersion;
        std::function<void()> contactsGetStatus;
        std::function<void()> contactsGetMyContacts;
        std::function<void(const std::string& url)> contactsDownloadMyContacts;
        std::function<void()> writeIncomingShowFile;
        // The status-bar overlay with "正在下载来电数据..." and a spinner.
        std::function<void(const std::string& message)> showDownloadOverlay;
        std::function<void()> hideDownloadOverlay;
    };
    static void setEnvironment(Environment environment);
    static Environment& environment();

    static constexpr int kFirstIconTag = 10000;
    static constexpr int kMenuButtonTag = 230;
    static constexpr int kEditionLabelTag = 231;
    static constexpr int kIconsPerPage = 9;
    static constexpr const char* kDownloadingMessage = "正在下载来电数据...";

    explicit MainViewController(platform::Array icons);
    ~MainViewController() override;
    // `icons`: dictionaries with "icon" (skin image name) and "title", in
    // module order. Registers for the caller-data and badge notifications.
    static std::shared_ptr<MainViewController> initWithCustomConfig(const platform::Array& icons);

    // Screen i opens from icon i.
    void setViewControllers(std::vector<std::shared_ptr<ui::ViewController>> screens);
    const std::vector<std::shared_ptr<ui::ViewController>>& viewControllers() const { return m_viewControllers; }
    // The icon configuration it was made with.
    const platform::Array& customConfig() const { return m_moduleArray; }

    void loadView() override;
    void viewWillAppear(bool animated) override;

    void setAnnouncementPopNum();
    void setAssitantPopNum();
    void setCallRecordPopNum();
    void setProjectPopNum();

    void modulePressed(int tag);
    void rightButtonAction();
    void pageControllPressed();
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

    // Caller-data check.
    void handleGetAccessiableResources(const platform::Dictionary& info);
    void handleGetContactStatus(const platform::Dictionary& info);
    void handleGetContacts(const platform::Dictionary& info);
    void handleDownloadContacts(const platform::Dictionary& info);

    const std::vector<std::shared_ptr<IconView>>& iconViews() const { return m_mArrayIconViews; }
    ui::ScrollView* mainScrollView() const { return m_mainScrollView.get(); }
    ui::PageControl* pageController() const { return m_pageController.get(); }
    int numberOfPages() const;

private:
    void setPopNum(std::size_t index, const std::function<long long()>& count);
    void startDownload();

    platform::Array m_moduleArray;
    std::vector<std::shared_ptr<ui::ViewController>> m_viewControllers;
    std::vector<std::shared_ptr<IconView>> m_mArrayIconViews;
    std::shared_ptr<ui::ScrollView> m_mainScrollView;
    std::shared_ptr<ui::PageControl> m_pageController;
    std::shared_ptr<ui::View> m_searchBarCommonView;
    std::shared_ptr<ui::ActionSheet> m_menu;
    std::string m_tmpDownloadUrl;
};
