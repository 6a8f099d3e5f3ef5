#pragma once
// Adds people to an existing contact group: every stored contact whose
// number no member has, as the indexed contact list; the chosen ones are
// sent to the server under the group's name and, once added there, stored
// as members, announced to the members screen, and the screen closes.
// Presented by the members screen as the root of a navigation controller of
// its own. Main thread only.

#include "app/invite/IndexedContactList.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LoadingView;

class NewContactsViewController : public RootViewController, public IndexedContactList {
public:
    static constexpr const char* kChooseText = "请选择联系人！";
    static constexpr const char* kAddFailedText = "群成员添加失败.";

    static std::shared_ptr<NewContactsViewController> initWithGroupIDGroupName(int groupId, const std::string& name);
    NewContactsViewController(int groupId, std::string name);
    ~NewContactsViewController() override;

    void viewDidLoad() override;

    // Cancel: closes without sending.
    void leftButtonAcion();
    // Done: sends the chosen people.
    void rightButtonAcion();
    void addMembersToGroup(const platform::Notification& notification);
    void loadingViewAction();
    void removeWaitingView();

    int groupID { 0 };
    std::string groupName;
    // The stored contacts offered.
    std::vector<platform::Dictionary> contentArray;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<LoadingView> loadingview;

protected:
    ui::TableView* listTableView() override { return tableView.get(); }
    CellLayout cellLayout() const override;

private:
    // The rows sent, in the order chosen, while the request is under way.
    std::optional<Rows> m_sent;
    // The invite adapter's id of that request.
    std::uint64_t m_sentRequest { 0 };
};
