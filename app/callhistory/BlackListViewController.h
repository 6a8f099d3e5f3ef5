#pragma once
// The contacts area's blacklist tab: the blocked numbers, newest first, one
// 55-point row each, removed with a swipe. The list is read again on a
// worker every time the screen is about to appear and installed on the main
// loop; the worker holds no pointer to the screen, and a load that a newer
// load or a delete overtook is dropped, so a deleted number never comes back.
// Main thread, but for the worker's read.

#include "app/shell/RootViewController.h"
#include "platform/ui/TableView.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class BlackListViewController : public RootViewController,
                                public ui::TableViewDataSource,
                                public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "BlackListViewController";
    static constexpr const char* kTitleKey = "CVBlacklist";
    static constexpr const char* kCellIdentifier = "BlackListCell";
    static constexpr const char* kDetailText = "拦截来电";
    static constexpr double kRowHeight = 55;
    static constexpr double kTabBarHeight = 49;
    static constexpr int kCallRecordsTab = 0;

    // What the screen asks of the contacts area it sits in. A missing
    // `goBack` pops the screen from its navigation controller instead.
    struct ContactArea {
        std::function<void()> hideRealTabBar;
        std::function<void(int)> selectItemIndex;
        std::function<void()> goBack;
    };
    static void setContactArea(ContactArea area);

    // YES after the call detail screen added a number and switched here.
    static void setFromCallHistory(bool fromCallHistory);
    static bool getFromCallHistory();

    // `read` is called on the worker with the list it read; `handedOver` on
    // the main loop when a load comes back, whether or not its screen still
    // lives. REQUIRES: set and cleared while no load runs. Tests only.
    struct LoadHooks {
        std::function<void(std::vector<std::string>&)> read;
        std::function<void()> handedOver;
    };
    static void setLoadHooksForTesting(LoadHooks hooks);

    BlackListViewController() = default;
    ~BlackListViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void leftBtnClick(ui::Button* sender) override;

    // Starts a read of the list on a worker.
    void reloadData();
    // Loads started and not yet installed or dropped.
    int loadsUnderWay() const { return m_loadsUnderWay; }

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }

    std::vector<std::string> blackListMutableArray;
    std::shared_ptr<ui::TableView> blackListTableView;

private:
    void installList(std::uint64_t generation, std::vector<std::string> list);

    // Bumped by every load and every delete; a load installs only while its
    // own number is still the latest.
    std::uint64_t m_generation { 0 };
    int m_loadsUnderWay { 0 };
};

void registerBlackListScreen();
