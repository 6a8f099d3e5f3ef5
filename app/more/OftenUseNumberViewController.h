#pragma once
// The "公共号码" screen: the enterprise's public numbers, page by page as the
// server delivers them; a tap opens the number's card. The More menu keeps
// one instance, so what was loaded stays between visits. Every answer comes
// as "OrgPublicPhoneNumber_NOTIFICATION", which the category list observes
// too: the screen takes an answer only while a request of its own is out,
// and at most one is out at a time. The next page is asked for on the pass
// of the main loop after the last row was shown, never while a cell is
// being made. A failed page is asked for again when the last row shows
// next. The filter bar is built but stays hidden. Main thread only.

#include "app/contacts/PublicResourceEntity.h"
#include "app/more/PublicNumberSelectConditionViewController.h"
#include "app/shell/RootViewController.h"
#include "logic/more/IMore.h"
#include "platform/core/Value.h"
#include "platform/ui/TableView.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class LoadingView;

class OftenUseNumberViewController : public RootViewController,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate,
                                     public PublicNumberSelectConditionViewControllerDelegate {
public:
    static constexpr const char* kClassName = "OftenUseNumberViewController";
    static constexpr const char* kTitle = "公共号码";
    static constexpr double kRowHeight = 58;
    static constexpr int kFilterButtonTagBase = 1000;
    static constexpr int kNameTag = 1;
    static constexpr int kNumberTag = 2;
    static constexpr int kArrowTag = 3;
    static constexpr const char* kNoDataText = "没有相关数据！";
    static constexpr const char* kFailedText = "获取失败";

    OftenUseNumberViewController();
    ~OftenUseNumberViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;

    // Sends one page request with one condition per category entry.
    void getCategorysDetail(const std::vector<std::shared_ptr<PublicResourceEntity>>& conditions);
    // One answer.
    void getCategory(const platform::Notification& notification);
    void addWaitingView();
    void removeWaitingView();
    void typeButtonClick(ui::Button& button);
    void setThePublicNumberSelectCondition(const platform::Value& choice) override;

    // The height of an entry's description and contact rows, as the card
    // lays them out.
    static double returnHightWithPublicResourceEntity(const PublicResourceEntity& entity);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    // True while a page request of this screen is unanswered.
    bool isRequesting() const { return m_requesting; }

    std::shared_ptr<ui::TableView> m_listView;
    std::vector<std::shared_ptr<PublicResourceEntity>> m_dataArray;
    int m_page { 1 };
    int m_pageMax { 0 };
    std::shared_ptr<LoadingView> m_waitingView;
    std::shared_ptr<PublicResourceEntity> m_thePublicResourceEntity;
    // Group key ("1" region, "2" category, "3" source) -> chosen category.
    std::map<std::string, std::shared_ptr<PublicResourceEntity>> m_conditionArray;
    ui::Button* m_theButton { nullptr };
    std::shared_ptr<ui::View> filterBar;

private:
    void preloadCategories();
    std::vector<std::shared_ptr<PublicResourceEntity>> conditions() const;
    // Runs on the next pass of the main loop.
    void scheduleNextPage();
    void askNextPage();

    bool m_requesting { false };
    bool m_nextPageScheduled { false };
    // The page of the last answer with entries; 0 before any.
    int m_pageReceived { 0 };
};

// Registers the public-number screens by class name.
void registerPublicNumberScreens();
