#pragma once
// The form on which the signed-in user changes the login password: the old
// password, the new one and its confirmation, checked here and sent through
// the account adapter, which decides nothing but stores the new token. The
// remembered login password changes only once the server has accepted the
// change. Pushed from the More menu; closes itself on success. Main thread
// only.

#include "app/shell/RootViewController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>

class LoadingView;

class PasswordSettingViewController : public RootViewController,
                                      public ui::TableViewDataSource,
                                      public ui::TableViewDelegate,
                                      public ui::TextFieldDelegate {
public:
    static constexpr const char* kClassName = "PasswordSettingViewController";
    static constexpr const char* kUpdateNotification = "UPDATE_PWD_NOTIFICATION";
    // Whole characters (UTF-16 units, as the phone counts them) a field keeps.
    static constexpr std::size_t kFieldLimit = 16;
    static constexpr double kTableTop = 60;
    static constexpr double kTableHeight = 150;
    static constexpr double kFieldLeft = 90;

    // Where an accepted new password is remembered for the next automatic
    // sign-in: the login screen keeps it, and sits above this area, so the
    // application hands its operation over. Unset, nothing is remembered.
    static void setPasswordAccepted(std::function<void(const std::string&)> remember);

    // Observes the answer from here until destruction.
    PasswordSettingViewController();
    ~PasswordSettingViewController() override;

    void viewDidLoad() override;

    // The checks in their order; the alert text of the first that fails, or
    // none. May empty the new-password fields (old equal to new).
    std::optional<std::string> validationFailure();
    // The right button's action.
    void submit();
    void updatePasswordReturn(const platform::Notification& notification);
    void showWatingView();
    void removeWaitingView();

    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

    bool textFieldShouldReturn(ui::TextField& field) override;

    std::shared_ptr<ui::TableView> m_tableView;
    std::shared_ptr<ui::TextField> m_oldPasswordField;
    std::shared_ptr<ui::TextField> m_newPasswordField;
    std::shared_ptr<ui::TextField> m_confirmField;
    std::shared_ptr<LoadingView> m_waitingView;

private:
    void showAlert(const std::string& message);
    void leave();
    void forgetPending();

    // The confirmation sent, remembered for the login only once accepted.
    std::optional<std::string> m_pendingPassword;
};

// Registers the password form and the two help screens by class name.
void registerPasswordAndHelpScreens();
