#pragma once
// The More menu: the rows of the bundle's "More.xml" (first group: screens
// opened by class name and the version check; second group: logout), the
// version check against the server and the logout confirmation. Rows whose
// class takes an element get their row's element. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/storage/XmlDocument.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/TableView.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class MoreViewController : public RootViewController,
                           public ui::TableViewDataSource,
                           public ui::TableViewDelegate,
                           public ui::AlertViewDelegate {
public:
    static constexpr const char* kClassName = "MoreViewController";
    static constexpr const char* kMenuFile = "More.xml";
    static constexpr const char* kDomainEnterKey = "kDomainEnter";
    static constexpr const char* kPasswordTitle = "密码设置";
    static constexpr const char* kUpdateCommand = "updateVersion";
    static constexpr const char* kPublicNumberClass = "OftenUseNumberViewController";
    // The user default that overrides the update page's address.
    static constexpr const char* kUpdateAddressKey = "kUpdatePageAddress";
    static constexpr const char* kDefaultUpdateAddress = "http://127.0.0.1/download.html";
    static constexpr int kIconTag = 1;
    static constexpr int kArrowTag = 2;
    static constexpr int kTitleTag = 3;

    ~MoreViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;

    void versionUpdate(const platform::Notification& notification);
    static bool isDomainEnterprise();
    void loginoutButtonClicked();

    int numberOfSectionsInTableView(ui::TableView&) override;
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    void alertViewClickedButtonAtIndex(ui::AlertView& alert, int buttonIndex) override;

    // <0, 0, >0 as `a` is older than, as new as or newer than `b`: dotted
    // parts compare as numbers when both are digits, else as text; a
    // missing part counts as "0".
    static int compareVersions(std::string_view a, std::string_view b);
    // Whether the server's version is newer than the running one; an empty
    // server version never is.
    static bool isNewerVersion(std::string_view server, std::string_view running);
    static std::string updatePageAddress();

    std::shared_ptr<ui::TableView> infoTableView;
    std::shared_ptr<const platform::XmlDocument> doc;
    std::vector<platform::XmlElement> groupArray;
    std::vector<platform::XmlElement> itemArr0;
    std::vector<platform::XmlElement> itemArr1;
    std::shared_ptr<ui::ViewController> publicPhoneInfoVC;
    std::shared_ptr<ui::AlertView> updateAlertView;
    bool isUpdate { false };
    // A version check waits for the answer to its own request.
    bool versionPending { false };

private:
    void loadMenu();
    void checkVersion();
    void openRow(std::size_t row);

    // The logout confirmation on screen, forgotten by its delegate with it.
    std::shared_ptr<ui::AlertView> m_logoutAlert;
};

// Registers the More module's screens by class name.
void registerMoreMenuScreens();
