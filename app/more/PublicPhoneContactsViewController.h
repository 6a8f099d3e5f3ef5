#pragma once
// The public numbers of one category, page by page: each row shows a
// number's name and first value and unfolds in place to its description and
// one button per value. A telephone button dials, a mail button opens a
// mail as the number's card does. Shares "OrgPublicPhoneNumber_NOTIFICATION"
// with the directory, so it takes an answer only while a request of its own
// is out; the next page is asked for on the main loop's next pass after the
// last row was shown, and a failed page is asked for again. Main thread only.

#include "app/contacts/ContactOffer.h"
#include "app/contacts/PublicResourceEntity.h"
#include "app/shell/RootViewController.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <vector>

class LoadingView;

class PublicPhoneContactsViewController : public RootViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "PublicPhoneContactsViewController";
    static constexpr const char* kCellId = "Cell";
    static constexpr double kRowHeight = 58;
    static constexpr double kMaxButtonWidth = 280;
    static constexpr int kNameTag = 1;
    static constexpr int kNumberTag = 2;
    static constexpr int kArrowTag = 3;
    static constexpr int kExtraTag = 4;
    static constexpr int kButtonTagBase = 10000;

    // The category's children are its first page.
    static std::shared_ptr<PublicPhoneContactsViewController> initWithPublicResourceEntity(
        std::shared_ptr<PublicResourceEntity> category);
    // A copy of the directory store's first category with no entries yet;
    // asks for its first page at once. Without a stored category it shows an
    // empty list and asks nothing.
    static std::shared_ptr<PublicPhoneContactsViewController> initWithFirstStoredCategory();

    explicit PublicPhoneContactsViewController(std::shared_ptr<PublicResourceEntity> category);
    ~PublicPhoneContactsViewController() override;

    void loadView() override;
    void viewDidLoad() override;

    void getCategorysDetail(const std::vector<std::shared_ptr<PublicResourceEntity>>& conditions);
    void getCategory(const platform::Notification& notification);
    void addWaitingView();
    void removeWaitingView();
    void phoneNumberClick(ui::Button& sender);

    // The unfolded area's height: the description in the 14-point system
    // font within 300 points (at least 25) and 35 per value.
    static double returnHightWithPublicResourceEntity(const PublicResourceEntity& entry);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool isRequesting() const { return m_requesting; }
    // The rows: the category's own list of entries.
    std::vector<std::shared_ptr<PublicResourceEntity>> dataArray() const;

    std::shared_ptr<PublicResourceEntity> m_PublicResourceEntity;
    int m_selectIndex { -1 };
    int m_page { 0 };
    int m_pageMax { 0 };
    std::shared_ptr<LoadingView> waitingView;
    std::shared_ptr<ui::TableView> tbView;

private:
    void scheduleNextPage();
    void askNextPage();
    void open(const std::string& title);

    ContactOffer m_offer;
    bool m_requesting { false };
    bool m_nextPageScheduled { false };
    // The page shown before the request under way: a failed page goes back to it.
    int m_pageBefore { 0 };
};
