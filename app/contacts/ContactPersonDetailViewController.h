#pragma once
// The card of one person: a colleague from the directory or a contact of the
// phone. Lists department, position, numbers and mail (and a colleague's
// superiors and subordinates); calls, texts and mails through the contact
// offer; adds the person to the phone's address book through the
// unknown-person card; opens a superior's or subordinate's own card after
// asking the directory for its detail. The node shown comes from the creator
// with its detail attached and is read once, when the view loads.
// Main thread only.

#include "app/contacts/AddPersonCard.h"
#include "app/contacts/ContactEntityData.h"
#include "app/contacts/ContactOffer.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ActionSheet.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UnknownPersonViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {
class NavigationController;
}

class ContactPersonDetailViewControllerDelegate {
public:
    virtual ~ContactPersonDetailViewControllerDelegate() = default;
    // The user leaves the card of `node` through the back button.
    virtual void goBackToAddressBook(const std::shared_ptr<ContactEntityData>& node) = 0;
};

class ContactPersonDetailViewController : public RootViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public ui::ActionSheetDelegate,
                                          public ui::UnknownPersonViewControllerDelegate {
public:
    static constexpr const char* kTypeOthers = "typeOfOthers";
    static constexpr const char* kTypePhone = "typeOfPhoneNO";
    static constexpr const char* kTypeEmail = "typeOfEmail";
    static constexpr const char* kTypeTitle = "typeOfTitle";
    static constexpr const char* kTypeEntity = "typeOfEntity";

    static constexpr const char* kDepartmentLabel = "部        门";
    static constexpr const char* kStationLabel = "职        位";
    static constexpr const char* kWorkPhoneLabel = "工作电话";
    static constexpr const char* kPrivatePhoneLabel = "私人电话";
    static constexpr const char* kMailLabel = "邮        箱";
    static constexpr const char* kNotFoundText = "没有找到您要的联系人";
    static constexpr const char* kNoMailAccountText = ContactOffer::kNoMailAccountText;
    static constexpr const char* kNamesAndPhonesTitle = AddPersonCard::kNamesAndPhonesTitle;
    static constexpr const char* kAllInformationTitle = AddPersonCard::kAllInformationTitle;
    static constexpr const char* kEnterpriseNameKey = "kEenterpriseName";

    static constexpr int kLabelTag = 2001;
    static constexpr int kValueTag = 2002;
    static constexpr int kTitleTag = 101;
    // The add-to-address-book button, for scripts that tap it.
    static constexpr int kAddButtonTag = 2003;
    static constexpr double kNameCardHeight = 55;
    static constexpr double kButtonHeaderHeight = 45;
    static constexpr double kTitleRowHeight = 30;
    static constexpr double kInfoRowHeight = 44;

    enum Section { Information = 0, AddButton = 1, Relations = 2 };

    // One row of either list. "value" is a text, or for a relation row a node.
    struct Row {
        std::string key;
        std::string value;
        std::shared_ptr<ContactEntityData> entity;
        std::string type;
    };

    ContactPersonDetailViewController();
    ~ContactPersonDetailViewController() override;
    static std::shared_ptr<ContactPersonDetailViewController> init();

    const std::shared_ptr<ContactEntityData>& d_contactEntityData() const { return m_node; }
    void setD_contactEntityData(std::shared_ptr<ContactEntityData> node) { m_node = std::move(node); }
    // Not owned.
    ContactPersonDetailViewControllerDelegate* delegate { nullptr };
    bool m_isHideAddToAddressBookBtn { false };

    const std::vector<Row>& showData() const { return m_showData; }
    const std::vector<Row>& showEntities() const { return m_showEntities; }
    const std::string& theSelectedValue() const { return m_theSelectedValue; }
    const std::shared_ptr<ContactEntityData>& theRequestEntity() const { return m_theRequestEntity; }
    bool waiting() const;
    ui::TableView* infoTableView() const { return m_infoTableView.get(); }
    // The navigation controller of the unknown-person card shown last.
    const std::shared_ptr<ui::NavigationController>& myNav() const { return m_myNav; }
    // Whether the add button of the button header is hidden.
    bool addButtonHidden() const;

    // The rows a node's detail gives (what viewDidLoad builds).
    static std::vector<Row> informationRows(const ContactEntityData& node);
    static std::vector<Row> relationRows(const ContactEntityData& node);
    // The label cell's text for a row key: "key：" unless the key is blank.
    static std::string labelText(const std::string& key);
    // "mailto:" and the address percent-escaped as UTF-8.
    static std::string mailtoAddress(const std::string& address);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewDidUnload() override;
    void leftBtnClick(ui::Button* sender) override;

    void receiveContactsPersonDetail(const platform::Notification& notification);
    void addWaitingView();
    void removeWaitingView();
    // 1 call, 2 text, 3 mail: on theSelectedValue.
    void operationToContact(int operation);
    void launchMailAppOnDevice(const std::string& address);
    // The add button: the add-to-address-book sheet.
    void isAllPersonMessage();
    // 0 name and phones only, 1 all information.
    void addToAdressBook(int all);
    // The record the card would be shown with.
    platform::AddressBookPerson personRecord(int all) const;
    void backToCallHisstory();
    void unknownPersonViewControllerDidResolveToPerson(
        ui::UnknownPersonViewController& controller, platform::AddressBookRecord person) override;

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    std::shared_ptr<ui::View> nameCard(double width) const;
    std::shared_ptr<ui::View> buttonHeader(double width);
    std::shared_ptr<ui::TableViewCell> informationCell(ui::TableView& table, const Row& row);
    std::shared_ptr<ui::TableViewCell> titleCell(ui::TableView& table, const Row& row, bool first);
    void requestRelation(const std::shared_ptr<ContactEntityData>& node);

    std::shared_ptr<ContactEntityData> m_node;
    std::vector<Row> m_showData;
    std::vector<Row> m_showEntities;
    std::string m_theSelectedValue;
    std::shared_ptr<ContactEntityData> m_theRequestEntity;
    // The id of that entity's request; other screens' answers pass by.
    std::uint64_t m_personRequest { 0 };
    std::shared_ptr<ui::View> m_waitingView;
    std::shared_ptr<ui::TableView> m_infoTableView;
    std::unique_ptr<ContactOffer> m_offer;
    std::shared_ptr<ui::ActionSheet> m_addSheet;
    std::shared_ptr<ui::NavigationController> m_myNav;
    // 1 phone sheet, 2 mail sheet, 0 none (the last sheet offered).
    int aChosen { 0 };
    bool isAddAdressBookAcion { false };
    bool m_observing { false };
};
