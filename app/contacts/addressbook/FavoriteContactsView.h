#pragma once
// The favourites source of the address-book tab: the 20 numbers called most
// often, from the call-log reader's frequently-called table, each named as
// the call records name a caller. A tap opens the person through the tab
// (a colleague after the directory's person-detail answer), a swipe drops a
// number until it is called again. Only a phone whose call log can be read
// gets a list. Main thread only.

#include "app/contacts/TalkRecordHandle.h"
#include "app/contacts/ContactEntityData.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <memory>
#include <vector>

class LoadingView;

class FavoriteContactsViewDelegate {
public:
    virtual ~FavoriteContactsViewDelegate() = default;
    virtual void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) = 0;
};

class FavoriteContactsView : public ui::View,
                             public ui::TableViewDataSource,
                             public ui::TableViewDelegate,
                             public CallHistoryDelegate {
public:
    static constexpr std::size_t kLimit = 20;
    static constexpr double kRowHeight = 55;
    static constexpr const char* kCellIdentifier = "FavoriteContactsCell";
    static constexpr const char* kDeleteTitle = "删除";
    static constexpr const char* kNotFound = "没有查找到联系人信息";
    static constexpr const char* kUnknownPhoneLabel = "移动电话";

    // Observes person-detail answers, then builds the list when the call log
    // is readable (the reader then tells the view of every new read).
    static std::shared_ptr<FavoriteContactsView> initWithFrame(const ui::Rect& frame);
    explicit FavoriteContactsView(const ui::Rect& frame);
    ~FavoriteContactsView() override;
    FavoriteContactsView(const FavoriteContactsView&) = delete;
    FavoriteContactsView& operator=(const FavoriteContactsView&) = delete;

    void loadOtherView();
    // Rebuilds the rows: most calls first, none with 0 calls, at most 20.
    void dataSource();
    void refreshFavoriteContacts() override;
    void addActivityIndicatorView();
    void removeActivityIndicatorView();
    void receiveContactsInfo(const platform::Notification& notification);

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    bool tableViewCanEditRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return true; }
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView&, ui::TableViewCellEditingStyle,
                                                      const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                          const ui::IndexPath&) override
    {
        return kDeleteTitle;
    }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::TableView> tableV;
    FavoriteContactsViewDelegate* delegate { nullptr };
    std::shared_ptr<LoadingView> loadingview;
    bool isRequsting { false };
    // The person request this view waits on; other screens' answers pass by.
    std::uint64_t m_personRequest { 0 };
    std::vector<platform::Dictionary> favoriteContacts;

private:
    platform::ObserverToken m_observation {};
};
