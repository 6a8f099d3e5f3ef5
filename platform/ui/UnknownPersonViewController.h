#pragma once
// The card of a person record that is not in the address book yet: its name,
// its phones and e-mails with their labels, a message, and two ways to keep
// it: as a new contact, or added to a person already in the book (picked
// from a list pushed on the card's navigation controller). Keeping it writes
// the device's address book; the delegate then hears the saved person, or
// none when the user leaves through the left bar button its creator set or
// the book refused the write. Main thread only.

#include "platform/device/AddressBook.h"
#include "platform/ui/TableView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class UnknownPersonViewController;

class UnknownPersonViewControllerDelegate {
public:
    virtual ~UnknownPersonViewControllerDelegate() = default;
    // `person` is the record as saved, or null when nothing was saved.
    virtual void unknownPersonViewControllerDidResolveToPerson(
        UnknownPersonViewController& controller, platform::AddressBookRecord person) = 0;
};

class UnknownPersonViewController : public ViewController, public TableViewDataSource, public TableViewDelegate {
public:
    static constexpr const char* kCreateTitle = "新建联系人";
    static constexpr const char* kAddToExistingTitle = "添加到已有联系人";
    static constexpr const char* kPickTitle = "选择联系人";
    static constexpr const char* kNoNameText = "无姓名";
    static constexpr const char* kSaveFailedText = "无法保存到通讯录";
    // The sections of the card's table.
    enum Section { Entries = 0, Actions = 1 };

    UnknownPersonViewController() = default;
    static std::shared_ptr<UnknownPersonViewController> init();

    const platform::AddressBookPerson& displayedPerson() const { return m_person; }
    void setDisplayedPerson(platform::AddressBookPerson person) { m_person = std::move(person); }
    UnknownPersonViewControllerDelegate* unknownPersonViewDelegate() const { return m_delegate; }
    void setUnknownPersonViewDelegate(UnknownPersonViewControllerDelegate* delegate) { m_delegate = delegate; }
    bool allowsActions() const { return m_allowsActions; }
    void setAllowsActions(bool allows) { m_allowsActions = allows; }
    bool allowsAddingToAddressBook() const { return m_allowsAdding; }
    void setAllowsAddingToAddressBook(bool allows) { m_allowsAdding = allows; }
    const std::string& message() const { return m_message; }
    void setMessage(std::string message) { m_message = std::move(message); }

    // The name as the card shows it: last name then first name.
    static std::string displayName(const platform::AddressBookPerson& person);

    // The card's two actions, as its rows do them.
    void createNewContact();
    // The people the record may be added to, by first name.
    std::vector<platform::AddressBookRecord> existingPeople() const;
    // Adds the record's phones and e-mails (those the person lacks) and its
    // empty texts' values to the person `recordId`, and resolves.
    void addToExistingPerson(std::int32_t recordId);

    TableView* tableView() const { return m_table.get(); }

    void loadView() override;

    int numberOfSectionsInTableView(TableView&) override;
    int tableViewNumberOfRowsInSection(TableView&, int section) override;
    std::shared_ptr<TableViewCell> tableViewCellForRowAtIndexPath(TableView&, const IndexPath& path) override;
    double tableViewHeightForHeaderInSection(TableView&, int section) override;
    std::shared_ptr<View> tableViewViewForHeaderInSection(TableView&, int section) override;
    void tableViewDidSelectRowAtIndexPath(TableView&, const IndexPath& path) override;

private:
    struct Entry {
        std::string label;
        std::string value;
    };
    std::vector<Entry> entries() const;
    std::vector<std::string> actionTitles() const;
    // Writes the pending change; on success the delegate hears the saved
    // person (the newest record), else an alert says so and the card stays.
    void saveAndResolve(platform::AddressBook& book);

    platform::AddressBookPerson m_person;
    UnknownPersonViewControllerDelegate* m_delegate { nullptr };
    bool m_allowsActions { true };
    bool m_allowsAdding { false };
    std::string m_message;
    std::shared_ptr<TableView> m_table;
};

} // namespace ui
