#pragma once
// The card of one call: who called or was called, when and for how long,
// and what is known about the number: a colleague's directory detail with
// superiors and subordinates, a phone contact's numbers and mails, or just
// the number. Calls, texts and mails; adds the number to the phone's
// address book; reports and blocks an unknown number; opens a relation's
// own card. The creator makes it with init, setModule (before it asks the
// directory for a colleague's detail, with the id that request is sent
// with), setStatusImgString and setAPerson, then pushes it. Main thread only.

#include "app/contacts/CallHistoryModels.h"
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
#include <string_view>
#include <vector>

namespace ui {
class Label;
class ImageView;
class NavigationController;
}

class CallHistoryPersonalViewController : public RootViewController,
                                          public ui::TableViewDataSource,
                                          public ui::TableViewDelegate,
                                          public ui::ActionSheetDelegate,
                                          public ui::UnknownPersonViewControllerDelegate {
public:
    static constexpr const char* kClassName = "CallHistoryPersonalViewController";
    enum Identity { Unknown = 0, PhoneContact = 1, Colleague = 2 };
    enum Section { Information = 0, Superiors = 1, Subordinates = 2 };

    static constexpr const char* kCompanyLabel = "公       司:";
    static constexpr const char* kDepartmentLabel = "部       门:";
    static constexpr const char* kJobLabel = "职       位:";
    static constexpr const char* kPersonalPhoneLabel = "个人电话:";
    static constexpr const char* kBusinessPhoneLabel = "工作电话:";
    static constexpr const char* kOtherPhoneLabel = "其他电话:";
    static constexpr const char* kMailLabel = "电子邮件:";
    static constexpr const char* kMobileLabel = "手机号码:";
    static constexpr const char* kUnknownName = "未知";
    static constexpr const char* kNotFoundText = "没有查找到联系人信息";
    static constexpr const char* kAlreadyBlockedText = "该号码已经存在";
    static constexpr const char* kBlockedText = "添加成功";
    static constexpr const char* kBlockFailedText = "添加失败";
    static constexpr const char* kNamesAndPhonesTitle = AddPersonCard::kNamesAndPhonesTitle;
    static constexpr const char* kAllInformationTitle = AddPersonCard::kAllInformationTitle;
    static constexpr const char* kNoMailAccountText = ContactOffer::kNoMailAccountText;

    static constexpr int kValueTag = 43553;
    static constexpr int kStripLabelTag = 43454;
    // Buttons of the section 1 header, for tests and scripts.
    static constexpr int kAddButtonTag = 43001;
    static constexpr int kReportButtonTag = 43002;
    static constexpr int kBlacklistButtonTag = 43003;
    static constexpr double kInformationHeaderHeight = 85;
    static constexpr double kTitleRowHeight = 28;

    // What the screen asks of the contacts area it sits in. Unset members
    // go to the area's shared controller.
    struct ContactArea {
        std::function<void()> hideRealTabBar;
        std::function<void()> showRealTabBar;
        std::function<void(int)> selectItemIndex;
    };
    static void setContactArea(ContactArea area);

    CallHistoryPersonalViewController() = default;
    ~CallHistoryPersonalViewController() override;
    // Observes person-detail answers from now on.
    static std::shared_ptr<CallHistoryPersonalViewController> init();

    // `asked`: the id of the colleague request the creator sends.
    void setModule(int identity, std::uint64_t asked = 0);
    int choseAddressModel() const { return m_choseAddressModel; }
    void setStatusImgString(std::string name) { m_statusImgString = std::move(name); }
    const std::string& statusImgString() const { return m_statusImgString; }
    void setAPerson(std::shared_ptr<callHistoryPersonInfor> person) { m_aPerson = std::move(person); }
    const std::shared_ptr<callHistoryPersonInfor>& aPerson() const { return m_aPerson; }
    const std::shared_ptr<ContactPersonEntity>& d_contactPersonEntity() const { return m_detail; }

    const std::vector<CallHistoryCellData>& datasource() const { return m_datasource; }
    const std::vector<CallHistoryCellData>& managerSource() const { return m_managerSource; }
    const std::vector<CallHistoryCellData>& coWorkSource() const { return m_coWorkSource; }
    const std::string& tempOperatString() const { return m_tempOperatString; }
    const std::shared_ptr<ui::View>& waitingView() const { return m_waitingView; }
    std::uint64_t relationRequest() const { return m_relationRequest; }
    const std::shared_ptr<ui::NavigationController>& myNav() const { return m_myNav; }
    ui::TableView* personalTable() const { return m_personalTable.get(); }
    // What the header shows now: the name and the badge (empty when hidden).
    const std::string& headerName() const { return m_headerName; }
    const std::string& workStateShown() const { return m_workState; }

    // The rows of the information section for a caller, an identity and a
    // colleague's detail.
    static std::vector<CallHistoryCellData> informationRows(
        const callHistoryPersonInfor* person, int identity, const ContactPersonEntity* detail);
    static std::string mailtoAddress(const std::string& address);

    void loadView() override;
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void leftBtnClick(ui::Button* sender) override;

    void initDataSoucrForTable();
    void receiveContactsPersonDetail(const platform::Notification& notification);
    void receiveContactsInfo(const platform::Notification& notification);
    std::shared_ptr<ui::View> relationshipViewWithManager(bool manager) const;
    // 1 call, 2 text, 3 mail: on tempOperatString.
    void operationToContact(int operation);
    void launchMailAppOnDevice(const std::string& address);
    void isAllPersonMessage();
    // 0 name and phones, 1 all information, 3 an unknown number.
    void newAddPerson(int kind);
    platform::AddressBookPerson personRecord(int kind) const;
    void backToCallHisstory();
    void unknownPersonViewControllerDidResolveToPerson(
        ui::UnknownPersonViewController& controller, platform::AddressBookRecord person) override;
    void reportAction();
    void addToBlackList();
    void showWatingView();
    void removeWaitingView();

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForHeaderInSection(ui::TableView&, int section) override;
    double tableViewHeightForFooterInSection(ui::TableView&, int) override { return 0; }
    std::shared_ptr<ui::View> tableViewViewForHeaderInSection(ui::TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void actionSheetClickedButtonAtIndex(ui::ActionSheet& sheet, int index) override;

private:
    void takeOwnDetail(const platform::Notification& notification);
    std::shared_ptr<ui::View> informationHeader(double width) const;
    std::shared_ptr<ui::View> buttonHeader(double width);
    ContactOffer& offer();
    const std::vector<CallHistoryCellData>* relations(int section) const;

    std::shared_ptr<callHistoryPersonInfor> m_aPerson;
    int m_choseAddressModel { Unknown };
    std::shared_ptr<ContactPersonEntity> m_detail;
    std::string m_statusImgString;
    std::vector<CallHistoryCellData> m_datasource, m_managerSource, m_coWorkSource;
    std::string m_tempOperatString;
    std::string m_headerName;
    std::string m_workState;
    bool m_headerNameFromDetail { false };
    std::shared_ptr<ui::View> m_waitingView;
    std::shared_ptr<ui::TableView> m_personalTable;
    std::unique_ptr<ContactOffer> m_offer;
    std::shared_ptr<ui::ActionSheet> m_addSheet;
    std::shared_ptr<ui::NavigationController> m_myNav;
    // The request of the screen's own detail not yet answered (0: none).
    std::uint64_t m_ownRequest { 0 };
    // The request of a relation's detail, while the overlay shows (0: none).
    std::uint64_t m_relationRequest { 0 };
};

// Registers the screen by name.
void registerCallHistoryPersonalScreen();
