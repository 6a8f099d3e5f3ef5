#pragma once
// The members of one contact group as the indexed contact list, with the
// group's name in a row of its own ahead of the search row. The stored
// members show at once; the server's list adds the members whose numbers are
// not stored yet. Here the group is renamed, a member is removed by a swipe,
// a member's notice method is switched, and the add-contacts screen is
// opened. Pushed by the groups segment. Main thread only.

#include "app/invite/IndexedContactList.h"
#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class LoadingView;

namespace ui {
class Button;
class TextField;
class View;
}

class GroupManageViewController : public RootViewController, public IndexedContactList {
public:
    static constexpr const char* kReloadTableViewNotification = "RELOAD_TABLE_VIEW_NOTIFICATION";
    static constexpr const char* kEditingText = "当前群组处于编辑状态，请保存后在操作！";
    static constexpr const char* kRenamedText = "修改成功.";
    static constexpr const char* kRenameFailedText = "修改失败.";
    static constexpr const char* kRemovedText = "删除成功.";
    static constexpr const char* kRemoveFailedText = "删除失败.";
    static constexpr const char* kNotUserText = "对方没有开通Corvela,无法通过Corvela提醒!";
    static constexpr const char* kEditTitle = "编辑";
    static constexpr const char* kSaveTitle = "保存";
    static constexpr int kRemindButtonTag = 113;

    static std::shared_ptr<GroupManageViewController> initWithGroupIDGroupName(int groupId, const std::string& name);
    GroupManageViewController(int groupId, std::string name);
    ~GroupManageViewController() override;

    void viewDidLoad() override;
    void viewDidUnload() override;

    // Reads the group's members from the member table and shows them.
    void selectMembersTableWithGroupID(int groupId);
    void getMembersByGroupID(const platform::Notification& notification);
    void editeAction(ui::Button* sender);
    void modifyGroup(const platform::Notification& notification);
    void deleteMemberFromGroup(const platform::Notification& notification);
    void reloadTableViewAction(const platform::Notification& notification);
    void remindButtonAction(ui::Button* sender);
    // The add button: opens the add-contacts screen.
    void rightButton();
    void backAction();
    void loadingViewAction();
    void removeWaitingView();

    bool tableViewCanEditRowAtIndexPath(ui::TableView& table, const ui::IndexPath& path) override;
    void tableViewCommitEditingStyleForRowAtIndexPath(ui::TableView& table, ui::TableViewCellEditingStyle style,
                                                      const ui::IndexPath& path) override;
    std::string tableViewTitleForDeleteConfirmationButtonForRowAtIndexPath(ui::TableView&,
                                                                           const ui::IndexPath&) override;

    int groupID { 0 };
    // The saved name; changes only with a rename the server accepted.
    std::string groupName;
    std::vector<platform::Dictionary> contentArray;
    // Rows shown with the in-app notice method (a row may appear twice).
    Rows remindSelectArray;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::TextField> txField;
    std::shared_ptr<ui::Button> editButton;
    std::shared_ptr<LoadingView> loadingview;
    int indexPathSection { 0 };
    int indexPathRow { 0 };
    // The number whose removal is under way.
    std::string number;

protected:
    ui::TableView* listTableView() override { return tableView.get(); }
    CellLayout cellLayout() const override;
    int fixedSectionCount() const override { return 1; }
    int fixedSectionRowCount(ui::TableView&) override { return 1; }
    std::shared_ptr<ui::TableViewCell> fixedSectionCell(ui::TableView& table, const ui::IndexPath& path) override;
    void addCellColumns(ui::TableViewCell& cell) override;
    void fillCellColumns(ui::TableViewCell& cell, const RowRecord& row) override;
    void hideCellColumns(ui::TableViewCell& cell) override;

private:
    bool isEditingName() const;
    void makeNameBar();

    std::shared_ptr<ui::View> m_nameBar;
    std::shared_ptr<ui::TableViewCell> m_nameCell;
    // The invite adapter's id of the member reading under way.
    std::optional<std::uint64_t> m_membersRequest;
    // The rename under way: the invite adapter's id and the new name.
    struct Rename {
        std::uint64_t id;
        std::string name;
    };
    std::optional<Rename> m_renameRequest;
    bool m_removalPending { false };
};
