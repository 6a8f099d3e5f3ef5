#pragma once
// The address-book tab of the contacts area: a search bar over a bar of four
// sources (the enterprise tree, the phone's contacts, the user's own
// department, the most-called numbers), and below it the selected source's
// view. The enterprise tree and the favourites are built once and keep their
// place; the other two start afresh at every selection. Any person opened
// in them, or among the search results, is shown on the colleague card.
// Main thread only.

#include "app/contacts/ContactPersonDetailViewController.h"
#include "app/contacts/addressbook/FavoriteContactsView.h"
#include "app/contacts/browser/ContactsShowTableView.h"
#include "app/contacts/search/SearchBarCommonView.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

#include <array>
#include <memory>
#include <string>
#include <vector>

class AddressBookViewController : public RootViewController,
                                  public ContactsShowTableViewDelegate,
                                  public ContactPersonDetailViewControllerDelegate,
                                  public FavoriteContactsViewDelegate {
public:
    static constexpr const char* kClassName = "AddressBookViewController";
    enum Source { Enterprise = 0, Location = 1, MyDepartment = 2, OftenUse = 3 };
    static constexpr std::array<const char*, 4> kTitleKeys { "CVEnterpriseContacts", "CVLocalContacts",
                                                             "CVMyDepartment", "CVFavoriteContacts" };
    static constexpr const char* kDomainEnterKey = "kDomainEnter";
    static constexpr const char* kNoCallLogKey = "未越狱，无法获取常用联系人!";
    static constexpr double kSearchHeight = 40;
    static constexpr double kSourceBarHeight = 35;
    static constexpr double kTabBarHeight = 49;

    // Registers the screen under its class name.
    static void registerScreen();

    AddressBookViewController();
    ~AddressBookViewController() override;

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void leftBtnClick(ui::Button* sender) override;

    int m_selectedMenuItemIndex() const { return m_selectedIndex; }
    // Switches the source (see the class comment); the same index only
    // brings the search bar to the front.
    void setM_selectedMenuItemIndex(int index);
    void menuItemBtnClick(ui::Button* sender);

    void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override;
    void goBackToAddressBook(const std::shared_ptr<ContactEntityData>& node) override;

    // The device-contact store started, or finished, reloading.
    void willReloadLocationTBData();
    void reloadLocationTBData();

    // Where a source's view lies: between the source bar and the tab bar.
    static ui::Rect contentFrame();

    std::shared_ptr<ui::Button> m_menuLeftBtn;
    std::shared_ptr<ui::Button> m_menuMiddleBtn;
    std::shared_ptr<ui::Button> m_menuMiddle2Btn;
    std::shared_ptr<ui::Button> m_menuRightBtn;
    std::shared_ptr<ui::View> m_menuLabel;
    std::shared_ptr<ui::ImageView> m_sourceBar;
    std::shared_ptr<SearchBarCommonView> m_searchBar;
    std::shared_ptr<ui::View> m_enterPriseView;
    std::shared_ptr<ContactsShowTableView> m_showTableView;
    std::shared_ptr<ui::View> m_locationView;
    std::shared_ptr<ui::View> m_myDepartmentView;
    std::shared_ptr<ContactsShowTableView> m_showLocationTableView;
    std::shared_ptr<FavoriteContactsView> m_oftenUseView;

private:
    // The search bar's delegate: the bar to slide away and persons found.
    class SearchHost : public SearchBarCommonViewDelegate {
    public:
        explicit SearchHost(AddressBookViewController& screen)
            : m_screen(screen)
        {
        }
        ui::View* navigationView() override { return m_screen.navigationView.get(); }
        void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override
        {
            m_screen.gotoPersonContactDetail(node);
        }

    private:
        AddressBookViewController& m_screen;
    };

    void loadMainMenuView();
    void loadEnterPriseView();
    void loadLocationView();
    void loadMyDepartmentView();
    void loadOftenUseView();
    std::shared_ptr<ui::View> makeContainer();
    void showOnly(const std::shared_ptr<ui::View>& shown);
    std::vector<ui::Button*> menuButtons() const;
    void observe();
    void stopObserving();
    void dropViews();

    int m_selectedIndex { -1 };
    SearchHost m_searchHost { *this };
    std::vector<platform::ObserverToken> m_observations;
};
