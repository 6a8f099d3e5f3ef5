#pragma once
// The contacts segment of the invitation picker: the people of the phone's
// address book with a mobile or fixed-line number, as the indexed contact
// list. The list shows the local contact table, which this screen keeps in
// step with the address book (matched by number), uploads to the server and
// marks with the server's answer on who uses the product; per person the
// user picks whether the invitation goes by SMS or as an in-app notice.
// Main thread only.

#include "app/invite/IndexedContactList.h"
#include "app/invite/InviteDataHandle.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class LoadingView;

namespace ui {
class Button;
class ImageView;
class TableView;
}

class ContactsViewController : public ui::ViewController, public IndexedContactList {
public:
    static constexpr const char* kUpdateContactNotification = "UPDATE_CONTACT";
    static constexpr const char* kRestoreNotification = "RESTORE_NOTIFICATION";
    static constexpr const char* kNotUserText = "对方没有开通Corvela,无法通过Corvela提醒！";
    static constexpr const char* kSyncedText = "联系人同步成功！";
    static constexpr const char* kSyncFailedText = "联系人同步失败！";
    static constexpr const char* kHintText =
        " 提示: 邀请通知方式分短信和客户端，点击手机\n 号码后的图标进行切换，短信前10条免费。";
    static constexpr int kPageSize = 20;
    static constexpr int kRemindButtonTag = 112;

    ContactsViewController();
    ~ContactsViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    // The address book's number with "+86", "-", "(", ")" and " " removed,
    // in that order.
    static std::string normalizedNumber(std::string_view number);
    // An 11-digit mobile number or a 0 followed by 10 to 14 digits.
    static bool isListedNumber(std::string_view number);

    // The first load: read, reconcile, list, then ask who uses the product.
    void saveContacts();
    // Reads the address book into nameAndnumberArray.
    void selectContact();
    // Brings the contact table in step with nameAndnumberArray, in one
    // transaction. True when dbAllContactArray then holds the table's rows
    // (nothing to change, or the change committed).
    bool saveContactsToDB();
    // nameArray from the contact table.
    void selectContactFromTable();
    // nameArray from dbAllContactArray.
    void listStoredContacts();
    // Reads the address book, reconciles the contact table with it, then
    // lists and groups the table's contacts.
    void reloadFromAddressBook();
    // Asks for one page of product users after uid `sinceId`.
    void getAssistantContactsByUID(int sinceId);
    void getzumetContacts(const platform::Notification& notification);
    // Uploads the contact table.
    void synchronousPutContacts();
    void synchronizeContacts(const platform::Notification& notification);
    void updateContact(const platform::Notification& notification);
    void restoreRefresh(const platform::Notification& notification);
    // Switches the notice method of the person in the button's row.
    void remindButtonAction(ui::Button* sender);
    void decreaseSelectedContacts();
    void reloadTableView();
    void loadingViewAction();
    void removeWaitingView();

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    std::shared_ptr<ui::TableView> tableView;
    // The hint banner behind the top of the list.
    std::shared_ptr<ui::ImageView> textView;
    // Device entries of the last read: "nameKey", "phoneNumber".
    std::vector<platform::Dictionary> nameAndnumberArray;
    // Stored contact rows as last read or written, ordered by name.
    std::vector<InviteDataHandle::ContactRecord> dbAllContactArray;
    // Rows shown with the in-app notice method (a row may appear twice).
    Rows RemindSelectArray;
    // Product users gathered page by page during one look-up.
    platform::Array Assistant;
    std::shared_ptr<LoadingView> loadingview;
    bool isConstantly { false };

protected:
    ui::TableView* listTableView() override { return tableView.get(); }
    CellLayout cellLayout() const override;
    bool isSamePerson(const RowRecord& chosen, const RowRecord& row) const override;
    void addCellColumns(ui::TableViewCell& cell) override;
    void fillCellColumns(ui::TableViewCell& cell, const RowRecord& row) override;
    void hideCellColumns(ui::TableViewCell& cell) override;

private:
    void rebuildFromAddressBook();
    // The since-id of the page asked for last in this look-up.
    int m_lookupSince { 0 };
};
