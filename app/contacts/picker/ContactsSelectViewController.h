#pragma once
// The contact picker: a caller pushes it with the recipients chosen so far
// and gets the choice back in one "getContact" notification. Two pages,
// switched by a bar at the bottom: contacts (a search bar over a source bar
// with the enterprise tree and my department) and the user's project teams.
// Every list on both pages, and the search results, toggles entries in the
// one selection list the picker owns, a copy of the caller's. Confirming
// posts that list and pops; cancelling only pops. Main thread only.

#include "app/contacts/ContactEntityData.h"
#include "app/contacts/browser/ContactSourceBar.h"
#include "app/contacts/browser/ContactsShowTableView.h"
#include "app/contacts/search/SearchBarCommonView.h"
#include "app/shell/RootViewController.h"

#include <memory>
#include <string>

namespace ui {
class Button;
class ImageView;
class View;
}

// The selection as the notification carries it: the picker's own list, so
// the receiver holds the very list the picker changed.
class ContactSelectionObject : public platform::Object {
public:
    explicit ContactSelectionObject(std::shared_ptr<ContactEntityList> list) : list(std::move(list)) { }
    std::shared_ptr<ContactEntityList> list;
};

class ContactsSelectViewController : public RootViewController,
                                     public SearchBarCommonViewDelegate {
public:
    static constexpr const char* kClassName = "ContactsSelectViewController";
    static constexpr const char* kTitle = "选择成员";
    static constexpr const char* kGetContactNotification = "getContact";
    static constexpr const char* kInvitedArrayKey = "invitedArray";
    static constexpr const char* kDomainEnterKey = "kDomainEnter";
    static constexpr double kSearchBarHeight = 40;
    static constexpr double kBottomBarHeight = 48;
    static constexpr double kMenuButtonWidth = 160;
    static constexpr double kSourceBarHeight = 35;
    static constexpr const char* kTipImage = contact_source_bar::kTipImage;
    static constexpr const char* kContactsImage = "remind_addr_button.png";
    static constexpr const char* kContactsImageDown = "remind_addr_button_down.png";
    static constexpr const char* kTeamsImage = "remind_group_button.png";
    static constexpr const char* kTeamsImageDown = "remind_group_button_down.png";
    enum Page { NoPage = -1, ContactsPage = 0, TeamsPage = 1 };
    enum Source { EnterpriseSource = 0, MyDepartmentSource = 2 };

    // The picker over a copy of `contacts` (the same entries; none gives an
    // empty selection).
    static std::shared_ptr<ContactsSelectViewController> initWithContacts(
        const std::shared_ptr<const ContactEntityList>& contacts);
    static std::shared_ptr<ContactsSelectViewController> initWithContacts(const ContactEntityList& contacts);
    // Makes the picker known to the screen registry by its class name.
    static void registerScreen();
    // The list a "getContact" notification hands back; null for another
    // notification.
    static std::shared_ptr<ContactEntityList> invitedArrayOf(const platform::Notification& notification);

    ~ContactsSelectViewController() override;
    ContactsSelectViewController(const ContactsSelectViewController&) = delete;
    ContactsSelectViewController& operator=(const ContactsSelectViewController&) = delete;

    void loadView() override;
    void viewDidLoad() override;
    void viewDidUnload() override;

    // The search bar slides the base screen's own bar away.
    ui::View* navigationView() override { return RootViewController::navigationView.get(); }

    void menuItemBtnClick(const ui::Button* sender);
    void contactMenuItemBtnClick(const ui::Button* sender);
    void setM_selectedMenuItemIndex(int index);
    void setM_selectedContactMenuItemIndex(int index);
    int m_selectedMenuItemIndex() const { return m_page; }
    int m_selectedContactMenuItemIndex() const { return m_source; }
    void loadMainMenuView();
    void loadContactView();
    void loadContactMainMenuView();
    void loadEnterPriseView();
    void loadMyDepartmentView();
    void loadGroupView();
    // Confirms: posts the selection, then pops.
    void NavBtnDone();

    // The project teams as rows: type 2, id, name and member count.
    static ContactEntityList projectTeamRows(const std::vector<platform::Dictionary>& groups);

    const std::shared_ptr<ContactEntityList> m_selectContactOrTeamArray;

    std::shared_ptr<SearchBarCommonView> m_searchBar;
    std::shared_ptr<ui::ImageView> m_bottomBar;
    std::shared_ptr<ui::Button> m_contactBtn;
    std::shared_ptr<ui::Button> m_groupBtn;
    std::shared_ptr<ui::View> m_contactView;
    std::shared_ptr<ui::ImageView> m_sourceBar;
    std::shared_ptr<ui::Button> m_menuLeftBtn;
    std::shared_ptr<ui::Button> m_menuMiddle2Btn;
    std::shared_ptr<ui::View> m_menuLabel;
    std::shared_ptr<ui::View> m_enterPriseView;
    std::shared_ptr<ui::View> m_myDepartmentView;
    std::shared_ptr<ContactsShowTableView> m_showTableView;
    std::shared_ptr<ContactsShowTableView> m_showLocationTableView;
    std::shared_ptr<ui::View> m_groupView;
    std::shared_ptr<ContactsShowTableView> m_groupTableView;
    std::shared_ptr<ui::Button> m_cancelBtn;

private:
    explicit ContactsSelectViewController(std::shared_ptr<ContactEntityList> selection);
    std::shared_ptr<ui::Button> makeSourceItem(const char* key, bool rightHalf);
    ContactsShowTableView& adopt(std::shared_ptr<ContactsShowTableView>& slot, std::shared_ptr<ContactsShowTableView> list,
                                 ui::View& in);
    void releaseViews();
    static bool domainEnter();

    int m_page { NoPage };
    int m_source { EnterpriseSource };
};
