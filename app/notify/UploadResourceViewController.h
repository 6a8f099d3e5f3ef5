#pragma once
// The form on which a user shares a new public contact: a required title, a
// content text, one to five phone numbers and an e-mail address. The done
// button checks the input, sends it through the notice adapter and closes
// the form at once; the list that presented it reports the answer. Stores
// nothing, observes nothing. Main thread only.

#include "app/shell/RootViewController.h"
#include "logic/notify/INotify.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ui {
class Button;
class ScrollView;
}

class UploadResourceViewController : public RootViewController,
                                     public ui::TextFieldDelegate,
                                     public ui::TableViewDataSource,
                                     public ui::TableViewDelegate {
public:
    static constexpr const char* kClassName = "UploadResourceViewController";
    static constexpr const char* kTitle = "公共信息上传";
    static constexpr int kMaxExtraPhoneRows = 4;
    // Characters (UTF-16 units, as the phone counts them).
    static constexpr std::size_t kTitleLimit = 32;
    static constexpr std::size_t kContentLimit = 32;
    static constexpr std::size_t kMailLimit = 127;
    static constexpr std::size_t kPhoneLimit = 11;
    static constexpr const char* kMailTooLong = "邮箱地址不能超过127个字符";

    UploadResourceViewController() = default;
    ~UploadResourceViewController() override;

    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

    void addButtonClicked(ui::Button& sender);
    void cutButtonClicked(ui::Button& sender);
    void textFieldEditingChange(ui::TextField& field);
    void textFieldEditingChangeTitleAndEmail();
    bool textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field, ui::TextRange range,
                                                                 const std::string& replacement) override;
    void uploadResourceButtonClick();
    // The record the form's input makes, or the alert text of the first
    // check that fails.
    struct Checked {
        std::optional<INotify::CommitPublicResRequestStruct> request;
        std::string failure;
    };
    Checked checkedRequest() const;
    static bool ValidateEmail(const std::string& text);
    void ShowAlertView(const std::string& message);
    void leftBtnClick(ui::Button* sender) override;

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    std::shared_ptr<ui::ScrollView> bgView;
    std::shared_ptr<ui::TableView> uploadTale;
    std::shared_ptr<ui::TextField> titleField;
    std::shared_ptr<ui::TextField> contentField;
    std::shared_ptr<ui::TextField> emailField;
    // One text per phone row (slot 0 is the first row); may hold empty texts.
    std::vector<std::string> crashLay;
    int m_count { 0 };
    ui::ViewController* pShareview { nullptr }; // the presenting list; not owned, not used

private:
    // Something besides spaces.
    bool hasTitle() const;
};
