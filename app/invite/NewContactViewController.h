#pragma once
// A small form that adds one person to the phone's own address book: a name
// and a number of digits only. A saved person is announced with
// "UPDATE_CONTACT" (the contacts segment reads the book again) and the form
// closes; a refused save keeps the form open. Shown modally as the root of a
// navigation controller of its own. Main thread only.

#include "app/shell/RootViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <string>

class NewContactViewController : public RootViewController,
                                 public ui::TableViewDataSource,
                                 public ui::TableViewDelegate,
                                 public ui::TextFieldDelegate {
public:
    static constexpr const char* kNameLabel = "姓　　名:";
    static constexpr const char* kPhoneLabel = "手机号码:";
    static constexpr const char* kEmptyNameText = "姓名不可以为空！";
    static constexpr const char* kEmptyNumberText = "号码不可以为空！";
    static constexpr const char* kBadNumberText = "号码错误！";
    static constexpr const char* kSaveFailedText = "保存失败";
    static constexpr int kLabelTag = 301;
    // The field of a row is tagged by the row it shows.
    static constexpr int kNameFieldTag = 302;
    static constexpr int kPhoneFieldTag = 303;

    NewContactViewController() = default;
    ~NewContactViewController() override;

    void viewDidLoad() override;

    int numberOfSectionsInTableView(ui::TableView&) override { return 1; }
    int tableViewNumberOfRowsInSection(ui::TableView&, int) override { return 2; }
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView& table,
                                                                      const ui::IndexPath& path) override;

    // Cancel: closes without storing.
    void leftButtonAcion();
    // Done: checks the fields, saves the person, announces and closes.
    void rightButtonAcion();

    std::shared_ptr<ui::TableView> tableV;
    std::shared_ptr<ui::TextField> nameTextField;
    std::shared_ptr<ui::TextField> phoneTextField;
};
