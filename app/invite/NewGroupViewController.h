#pragma once
// Creates a contact group: a name typed into the first row and people picked
// from the stored contacts (the indexed contact list, searched below the name
// row). The group is created on the server under the name as typed, stored,
// and the screen closes; then the picks are added to it on the server and
// stored as its members. The screen is gone by the time the members are
// answered, so the requests' answers are handled by an object of their own
// that holds the new id and the picks until the last answer has come. A
// cancel while the creation is under way still stores the group the server
// makes, but adds no one. Presented by the invitation picker as the root of a
// navigation controller of its own. Main thread only.

#include "app/invite/IndexedContactList.h"
#include "app/shell/RootViewController.h"

#include <memory>
#include <string>
#include <vector>

class LoadingView;

namespace ui {
class TextField;
}

class NewGroupViewController : public RootViewController, public IndexedContactList {
public:
    static constexpr const char* kEmptyNameText = "群名称不可为空.";
    static constexpr const char* kAmpersandText = "群名称首字母不能是“&”";
    static constexpr const char* kExistsText = "此群已存在.";
    static constexpr const char* kCreateFailedText = "建群失败！";
    static constexpr const char* kAddFailedText = "添加群成员失败！";
    static constexpr int kNameFieldTag = 120;

    NewGroupViewController();
    ~NewGroupViewController() override;

    void viewDidLoad() override;

    // Cancel: closes; a creation under way is not withdrawn.
    void leftButtonAcion();
    // Done: checks the name and creates the group; nothing while a creation
    // is under way, when the button is disabled until its answer.
    void rightButtonAcion();
    void creationEnded();
    void loadingViewAction();
    void removeWaitingView();

    void scrollViewDidScroll(ui::ScrollView& scrollView) override;

    // The id of the created group, once answered.
    int GroupID { 0 };
    std::vector<platform::Dictionary> contentArray;
    std::shared_ptr<ui::TableView> tableView;
    std::shared_ptr<ui::TextField> textField;
    std::shared_ptr<LoadingView> loadingview;

protected:
    ui::TableView* listTableView() override { return tableView.get(); }
    CellLayout cellLayout() const override;
    int fixedSectionCount() const override { return 1; }
    int fixedSectionRowCount(ui::TableView&) override { return 1; }
    std::shared_ptr<ui::TableViewCell> fixedSectionCell(ui::TableView& table, const ui::IndexPath& path) override;

private:
    class Creation;

    std::shared_ptr<ui::TableViewCell> m_nameCell;
    // The creation under way, until its answer; it outlives the screen.
    std::weak_ptr<Creation> m_creation;
};
