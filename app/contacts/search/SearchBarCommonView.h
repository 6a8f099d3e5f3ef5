#pragma once
// The directory search bar a screen puts at the top of its content (home
// grid, address book, contact picker, member selection). While the user
// searches it takes over the screen: the contacts area's tab bar is hidden,
// the host's own bar slides up out of sight (not in member selection), the
// view grows to the screen's height, a dimmer covers the content while the
// field is empty, and after the search key a title strip counts the hits
// above a directory list of the results. Cancelling, or touching any
// dimmer, puts everything back. Main thread only.

#include "app/contacts/browser/ContactsShowTableView.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {
class Label;
}

// The dimmer over the results: a touch on it ends the search of every live
// search bar view.
class UIViewBkg : public ui::View {
public:
    static constexpr const char* kTouchNotification = "NOTIFY_BKG_TOUCH";
    using ui::View::View;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event& event) override;
};

// `view` when it is the first responder, else the first one found among its
// subviews, depth first in order; null when there is none.
ui::View* findFirstResponder(ui::View& view);

// The host's side. Persons opened among the results reach the host through
// gotoPersonContactDetail.
class SearchBarCommonViewDelegate : public ContactsShowTableViewDelegate {
public:
    // The host's own bar, slid away during a search; null for none.
    virtual ui::View* navigationView() = 0;
};

class SearchBarCommonView : public ui::View, public ui::SearchBarDelegate, public ContactsSearchTitleReceiver {
public:
    static constexpr double kAnimationDuration = 0.32;
    static constexpr double kDimmerAlpha = 0.7;
    static constexpr double kStripHeight = 12;
    static constexpr double kListGap = 10;
    static constexpr double kKeyMaxWidth = 85;
    static constexpr const char* kPlaceholder = "Name/Phone/vemCode";
    static constexpr const char* kBarImage = "searchcontact_bar.png";
    static constexpr const char* kButtonImage = "button2.png";
    static constexpr const char* kButtonPressedImage = "button2_press.png";
    // The title strip's labels.
    enum TitleTag { OpenTag = 10001, KeyTag = 10002, CloseTag = 10003, TotalTag = 10004, DetailTag = 10005 };

    explicit SearchBarCommonView(const ui::Rect& frame);
    ~SearchBarCommonView() override;
    SearchBarCommonView(const SearchBarCommonView&) = delete;
    SearchBarCommonView& operator=(const SearchBarCommonView&) = delete;

    // The bar in `frame`; it returns to that frame made 10 points taller.
    static std::shared_ptr<SearchBarCommonView> initWithFrame(const ui::Rect& frame);
    // The bar in `frame`, returning to `frame`, for `delegate` (not owned).
    static std::shared_ptr<SearchBarCommonView> initWithFrameSearchTypeDelegate(
        const ui::Rect& frame, unsigned type, SearchBarCommonViewDelegate* delegate);

    // Whatever the type, the view searches as type 1: grouped results with
    // section headers under the list's path bar.
    void setM_searchBarCommonViewTypes(unsigned type);
    unsigned m_searchBarCommonViewTypes() const { return m_types; }

    // Fills the title strip with the key and the counts of the three kinds.
    void loadSearchtitleCountCount2Count3(const std::string& key, int publicCount, int enterpriseCount, int localCount);
    void loadSearchtitleCount(const std::string& key, int publicCount, int enterpriseCount, int localCount) override
    {
        loadSearchtitleCountCount2Count3(key, publicCount, enterpriseCount, localCount);
    }

    void searchBarTextDidBeginEditing(ui::SearchBar& bar) override;
    void searchBarTextDidChange(ui::SearchBar& bar, const std::string& text) override;
    void searchBarSearchButtonClicked(ui::SearchBar& bar) override;
    void searchBarCancelButtonClicked(ui::SearchBar& bar) override;
    // A dimmer was touched: the same as the cancel button.
    void bgViewTouch(const platform::Notification& notification);

    // The height the result list was shortened by for the search under way,
    // shared by every search bar view of the process.
    static double showContactsTableViewHeight();

    std::shared_ptr<ui::SearchBar> m_searchBar;
    std::shared_ptr<ContactsShowTableView> m_searchResultTableView;
    std::shared_ptr<UIViewBkg> m_bgView;
    std::shared_ptr<ui::View> m_searchView;
    ui::Rect m_originalRect;
    SearchBarCommonViewDelegate* m_searchBarCommonViewDelegate { nullptr };

private:
    void styleAndEnableButtons(bool restyle);
    ui::Label* titleLabel(int tag) const;

    unsigned m_types { 0 };
    platform::ObserverToken m_touchObservation {};
};
