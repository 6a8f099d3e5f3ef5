#pragma once
// The contacts area's call records tab: the phone's calls, newest first, one
// 60-point row each, naming the caller and opening the call's detail; a
// button along the bottom brings up a keypad of the tab's own. The list is
// the call-log reader's own: rows are made only for the calls in view and a
// caller is looked up only when its row is filled. Main thread only.

#include "app/contacts/CallHistoryModels.h"
#include "app/callhistory/Custom_keyBorad.h"
#include "app/shell/RootViewController.h"
#include "logic/contacts/IContacts.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/UnknownPersonViewController.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

class VkrAddressBook;

class CallHistoryViewController : public RootViewController,
                                  public ui::TableViewDataSource,
                                  public ui::TableViewDelegate,
                                  public Custom_keyBoradDelegate,
                                  public ui::UnknownPersonViewControllerDelegate {
public:
    static constexpr const char* kClassName = "CallHistoryViewController";
    static constexpr const char* kDetailClassName = "CallHistoryPersonalViewController";
    static constexpr const char* kTitleKey = "CVCallRecords";
    static constexpr const char* kCellIdentifier = "CallHistoryCell";
    static constexpr const char* kNotJailbrokenKey = "未越狱，无法关联通话记录!";
    static constexpr double kRowHeight = 60;
    static constexpr double kDialButtonHeight = 45;
    static constexpr double kToastOffset = 80;
    static constexpr double kToastDuration = 2;

    // How a row reaches the call detail screen. `makeDetail` makes the screen
    // and gives it its identity (module, status picture, caller) before any
    // person-detail request goes out, since an answer from the directory's
    // cache arrives during the request. Unset entries make the screen by
    // class name and ask the directory service.
    struct CallDetailHooks {
        // `asked`: the id the colleague request is sent with (0 for others),
        // so that the card takes only that answer.
        std::function<std::shared_ptr<ui::ViewController>(std::int32_t module, const std::string& statusImgString,
                                                          std::shared_ptr<callHistoryPersonInfor> person,
                                                          std::uint64_t asked)>
            makeDetail;
        std::function<void(const IContacts::ContactsPersonDetailRequestStruct&, std::uint64_t asked)>
            requestPersonDetail;
    };
    static void setCallDetailHooks(CallDetailHooks hooks);

    CallHistoryViewController();
    ~CallHistoryViewController() override;

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void leftBtnClick(ui::Button* sender) override;

    // The refresh on coming on screen.
    void selfViewShow();
    // Reloads the table while the tab is shown.
    void updateRecordView();

    void keyBoradShow();
    void hideKeyBorad();
    void keyBoradHasHidden();

    void addToAddressBook(const std::string& number) override;
    void backToCallHisstory();
    void unknownPersonViewControllerDidResolveToPerson(ui::UnknownPersonViewController& controller,
        platform::AddressBookRecord person) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override { return kRowHeight; }
    void tableViewDidSelectRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool isKeyboardShow() const { return m_isKeyboardShow; }
    ui::TableView* callhistoryTable() const { return m_callhistoryTable.get(); }
    ui::Button* dialButton() const { return m_dialButton.get(); }
    const std::shared_ptr<Custom_keyBorad>& customKeyBorad() const { return m_customKeyBorad; }
    const std::shared_ptr<ui::NavigationController>& myNav() const { return m_myNav; }

private:
    std::shared_ptr<ui::TableView> m_callhistoryTable;
    std::shared_ptr<ui::Button> m_dialButton;
    std::shared_ptr<Custom_keyBorad> m_customKeyBorad;
    bool m_isKeyboardShow { false };
    std::shared_ptr<VkrAddressBook> m_addressBook;
    std::shared_ptr<ui::NavigationController> m_myNav;
};
