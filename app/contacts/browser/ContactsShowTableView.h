#pragma once
// The one reusable directory list. A host makes it with one of the
// initialisers, places it, sets the switches and the delegate; the view then
// walks the enterprise tree (a path bar of one button per level and an up
// button), shows the phone's contacts or the user's department, toggles
// members or recipients in the host's array, opens public-number cards and
// runs the combined search of server, phone contacts and public numbers.
// Requests go through ContactsAdapter; answers come as its notifications,
// which reach every list, so each list takes only the answer it waits for.
// Rows are drawn by ContactShowTableViewCell; the table makes cells only for
// the rows in view. Main thread only.

#include "app/contacts/ContactEntityData.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/Button.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TableView.h"
#include "platform/ui/View.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class ContactsShowTableViewDelegate {
public:
    virtual ~ContactsShowTableViewDelegate() = default;
    // A person with its card, or a phone contact, was opened.
    virtual void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>&) { }
};

// What the search bar view hears of a search; the list reports only when it
// lies directly in such a view.
class ContactsSearchTitleReceiver {
public:
    virtual ~ContactsSearchTitleReceiver() = default;
    virtual void loadSearchtitleCount(const std::string& key, int publicCount, int enterpriseCount, int localCount) = 0;
};

class ContactsShowTableView : public ui::View, public ui::TableViewDataSource, public ui::TableViewDelegate {
public:
    enum Mode { HostList = 0, PhoneContacts = 1, EnterpriseTree = 2, MyDepartment = 5 };

    static constexpr double kBarHeight = 40;
    static constexpr double kRowHeight = 55;
    static constexpr double kOverflowRowHeight = 30;
    static constexpr double kHeaderHeight = 36;
    static constexpr std::size_t kEnterpriseLimit = 20;
    static constexpr const char* kDepartKey = "depart";
    static constexpr const char* kSearchName = "搜索";
    static constexpr const char* kPublicKey = "公共号码";
    static constexpr const char* kEnterpriseKey = "企业联系人";
    static constexpr const char* kLocalKey = "本地联系人";
    static constexpr const char* kNothingFound = "没有搜索到相关记录";
    static constexpr const char* kNoData = "没有相关数据！";
    static constexpr const char* kOverflowText = "当前只允许查找前20条，请更精确查找";
    static constexpr const char* kOverflowNotice = "(当前只允许查找前20条，请更精确查找)";
    static constexpr const char* kCellIdentifier = "ContactsShowCell";
    static constexpr const char* kOverflowIdentifier = "ContactsShowMore";

    explicit ContactsShowTableView(const ui::Rect& frame);
    ~ContactsShowTableView() override;
    ContactsShowTableView(const ContactsShowTableView&) = delete;
    ContactsShowTableView& operator=(const ContactsShowTableView&) = delete;

    // The initialisers of the hosts (see the class comment).
    static std::shared_ptr<ContactsShowTableView> initWithFrame(const ui::Rect& frame);
    static std::shared_ptr<ContactsShowTableView> initWithFrameForRoot(const ui::Rect& frame);
    static std::shared_ptr<ContactsShowTableView> initWithFrameForTeam(const ui::Rect& frame);
    static std::shared_ptr<ContactsShowTableView> initWithFrameForMyDepartment(const ui::Rect& frame);
    static std::shared_ptr<ContactsShowTableView> initWithContactsMyDepartmentView(const ui::Rect& frame);
    static std::shared_ptr<ContactsShowTableView> initWithLocationContactsView(const ui::Rect& frame);
    static std::shared_ptr<ContactsShowTableView> initWithFrameForShutCut(const ui::Rect& frame, bool isShoutCut);
    static std::shared_ptr<ContactsShowTableView> initWithSearchKey(const ui::Rect& frame, const std::string& key);

    // Opens the stack top.
    void requestData();
    // Shows the stack top.
    void reloadTableViewData();
    void getTheEnterPriseGetContactsStruct();
    void toUpperLevel();
    void departmentRootBtnClick(const ui::Button& button);
    void cleanTableViewData();
    // Forgets the pending request: a late answer is then ignored.
    void stopRequest() { removeWaitingView(); }
    void addWaitingView();
    void removeWaitingView();
    // Shows the phone's contacts as the device-contact store groups them.
    void setLocalContactsDatas();
    void setM_contactsDataArray(ContactEntityList list);
    void setM_contactsDataArrayForMyDepartment();
    void reloadSearchBarContanctsShowTableView(int layout);

    // The search.
    void loadSearchResultBySearchKey(const std::string& key);
    void loadLocationSearchResultBySearchKey(const std::string& key);
    ContactEntityList searchFromLocationAddressBook(const std::string& key);
    void setM_contactsDataArrayForSearchWithEnterPriseDataLocationData(const ContactEntityList& enterprise,
                                                                       const ContactEntityList& local);
    bool returnIfShowSearchMore(const ui::IndexPath& path) const;

    // Answers.
    void receiveContactsStructure(const platform::Notification& notification);
    void receiveContactsPersonDetail(const platform::Notification& notification);
    void receiveMyDepartment(const platform::Notification& notification);
    void receiveContactsSearchResult(const platform::Notification& notification);

    // Table.
    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    int m_contactShowTableViewTypes { HostList };
    std::shared_ptr<ui::TableView> m_contactsTableView;
    ContactEntityList m_dataList;
    ContactEntityList m_contactsDataArray;
    std::map<std::string, ContactEntityList> m_dataSourceDicMapping;
    std::vector<std::string> m_firstWordKeys;
    std::shared_ptr<ContactEntityData> m_theRequestEntity;
    // The request this browser waits on (0: none); answers to other
    // screens' requests pass it by.
    std::uint64_t m_request { 0 };
    // The my-department list's own request; kept when its overlay is taken
    // off early (a phone-contacts reload does that), so its answer still
    // fills the list.
    std::uint64_t m_myDepartmentRequest { 0 };
    std::shared_ptr<ui::View> m_waitingView;
    std::shared_ptr<ui::ImageView> m_departmentRootView;
    std::shared_ptr<ui::ScrollView> m_scrollerView;
    std::vector<std::shared_ptr<ui::Button>> m_rootBtnArray;
    std::shared_ptr<ui::Button> m_upperLevelBtn;
    ContactsShowTableViewDelegate* delegate { nullptr };
    // The host's selection, changed in place.
    std::shared_ptr<ContactEntityList> m_selectContactsPhoneNoArray;
    bool isInProjectTeam { false };
    bool isShoutCutProjectTeam { false };
    bool isShowSectionHeader { false };
    // The local list of the search: none until set; the search bar view
    // gives the device-contact store's container, whose nodes bring their
    // pinyin forms, and a host may give its own list.
    std::shared_ptr<ContactEntityList> m_locationContactsDataArray;
    std::optional<std::string> mSearchKey;
    ContactEntityList enterPriseSearchData;
    ContactEntityList localSearchData;
    ContactEntityList publicResourceSearchData;

private:
    // A name's two pinyin forms, kept for a node that came without them
    // while the name stays the same.
    struct PinyinForms {
        std::weak_ptr<ContactEntityData> node;
        ContactEntityData::NamePinyin forms;
    };

    void buildBar(double scrollX, double scrollWidth);
    void buildTable(const ui::Rect& frame);
    void observeTree();
    void layOutPathButtons();
    void updateUpButton();
    void trimStackToDepartments();
    void removeFromStack(const std::shared_ptr<ContactEntityData>& entry);
    void popIfTop(const std::shared_ptr<ContactEntityData>& entry);
    bool isSearchTop() const;
    bool inSearchBarView() const;
    void toggleSelection(const std::shared_ptr<ContactEntityData>& item);
    bool isSelected(const ContactEntityData& item) const;
    void openPublicNumber(const ContactEntityData& item);
    const ContactEntityList& rowsOfSection(int section) const;
    std::string keyOfSection(int section) const;
    const ContactEntityData::NamePinyin& pinyinOf(const std::shared_ptr<ContactEntityData>& node);

    std::vector<platform::ObserverToken> m_observations;
    std::unordered_map<const ContactEntityData*, PinyinForms> m_pinyin;
};
