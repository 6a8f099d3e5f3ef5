#pragma once
// The login screen: enterprise, user name and password, the remember and
// automatic-login check boxes, and the sign-in sequence against the account
// adapter: route of the enterprise, server public key, credentials, then the
// post-login requests and the policy, whose answer goes to the application
// delegate's loginSuccessful. It hosts the forgotten-password panel. Answers
// arrive only as the account adapter's notifications. Main thread only.
//
// The directory and call-log services that a sign-in also drives are reached
// through Environment, which the application delegate fills; a hook left
// empty does nothing (and an empty canReadCallLog means the call log cannot
// be read, so the caller-data check does not start).

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

class ForgetPassWordViewHandel;
class LoadingView;

namespace ui {
class Button;
class Control;
class Label;
}

class LoginViewController : public RootViewController,
                            public ui::TextFieldDelegate,
                            public ui::TableViewDataSource,
                            public ui::TableViewDelegate {
public:
    struct Environment {
        // Run in this order after the credentials were accepted.
        std::function<void()> closeDirectory;
        std::function<void()> clearCallerLookupCaches;
        std::function<void()> writeIncomingShowFileIfDownloadDb;
        std::function<void(const std::string& enterprise)> setEnterpriseName;
        std::function<void()> contactsGetKey;
        // The caller-data check that the policy answer starts.
        std::function<bool()> canReadCallLog;
        std::function<bool()> directoryExists;
        std::function<void()> contactsGetStatus;
        std::function<void()> contactsGetAccessiableResources;
    };
    static void setEnvironment(Environment environment);
    static Environment& environment();

    // Form limits, in UTF-16 units.
    static constexpr std::size_t kMaxNameLength = 30;
    static constexpr std::size_t kMaxPasswordLength = 16;

    // Tags, so that tests and the scripted driver find the controls.
    static constexpr int kEnterpriseFieldTag = 201;
    static constexpr int kAccountFieldTag = 202;
    static constexpr int kPasswordFieldTag = 203;
    static constexpr int kLoginButtonTag = 210;
    static constexpr int kRememberButtonTag = 211;
    static constexpr int kAutoLoginButtonTag = 212;
    static constexpr int kForgetButtonTag = 213;
    static constexpr int kHelpButtonTag = 214;
    static constexpr int kCloseForgetButtonTag = 215;

    // Settings of the form.
    static constexpr const char* kUserNameKey = "userName";
    static constexpr const char* kEnterpriseKey = "kEenterpriseName";
    static constexpr const char* kRememberKey = "ifReminberPassWord";
    static constexpr const char* kAutoLoginKey = "ifAutoLogIn";
    static constexpr const char* kPasswordItem = "passWord"; // keychain

    LoginViewController();
    ~LoginViewController() override;
    // Registers for the account adapter's answers.
    static std::shared_ptr<LoginViewController> init();

    // This instance never signs in by itself (the stored flag stays).
    void cancelAutoLogin();
    bool isAutoLoginCancelled() const;
    // The password-change screen stores the new remembered password.
    static void changePassWord(const std::string& password);

    void loadView() override;
    void viewWillAppear(bool animated) override;
    void viewDidAppear(bool animated) override;

    // User actions.
    void login();
    void autoLogin();
    void remindPassWord();
    void forget();
    void rightbutton();
    void resignKeybord();

    // The forgotten-password panel.
    void addForgetView();
    void cancelForgotView();
    const std::shared_ptr<ForgetPassWordViewHandel>& forgetPassWordView() const { return m_forgetPassWordView; }

    bool isWaiting() const { return m_loadingView != nullptr; }
    bool isPasswordRemembered() const { return m_bIsPasswordRemeber; }
    bool isAutoLogin() const { return m_bIsAutoLogin; }
    ui::TextField* enterpriseField() const { return m_enterpriseTextField.get(); }
    ui::TextField* accountField() const { return m_accountTextField.get(); }
    ui::TextField* passwordField() const { return m_passwordTextField.get(); }

    static bool CheckPassWord(const std::string& password);
    // False for -1 and -6: those show the screen's own text.
    static bool checkUseDefauleErrorMsg(int errorCode);

    // Text field delegate.
    bool textFieldShouldChangeCharactersInRangeReplacementString(ui::TextField& field, ui::TextRange range,
                                                                 const std::string& replacement) override;
    bool textFieldShouldClear(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    // The form's table.
    int tableViewNumberOfRowsInSection(ui::TableView&, int section) override;
    std::shared_ptr<ui::TableViewCell> tableViewCellForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;
    double tableViewHeightForRowAtIndexPath(ui::TableView&, const ui::IndexPath&) override;

private:
    void observe();
    void routeReturn(const platform::Dictionary& info);
    void publicKeyReturn(const platform::Dictionary& info);
    void loginReturn(const platform::Dictionary& info);
    void policyReturn(const platform::Dictionary& info);
    void sendEmailStatus(const platform::Dictionary& info);

    bool chackNewWork();
    void showWatingviewAction();
    void removeWaitingView();
    void doAfterLoginSuccessful();
    // Sends the credentials with `domain`; at most one request is on its way.
    void sendCredentials(const std::string& domain);
    // At most one key request is on its way.
    void requestPublicKey();
    void showAlert(const std::string& message);
    // Ends the attempt: the alert, the waiting view taken down, and every
    // later answer of the attempt ignored.
    void failAttempt(const std::string& message);
    void showCheckBoxes();
    void storeForm();
    std::string storedPassword() const;

    std::shared_ptr<ui::TextField> m_enterpriseTextField;
    std::shared_ptr<ui::TextField> m_accountTextField;
    std::shared_ptr<ui::TextField> m_passwordTextField;
    std::shared_ptr<ui::Label> m_enterpriseLabel;
    std::shared_ptr<ui::Label> m_accountLabel;
    std::shared_ptr<ui::Label> m_passwordLabel;
    std::shared_ptr<ui::TableView> m_itemTable;
    std::vector<std::shared_ptr<ui::TableViewCell>> m_cells;
    std::shared_ptr<ui::Button> m_loginButton;
    std::shared_ptr<ui::Button> m_forgetButton;
    std::shared_ptr<ui::Button> m_remberPassWordBtn;
    std::shared_ptr<ui::Button> m_autoLoginBtn;
    std::shared_ptr<ui::Control> m_control;
    std::shared_ptr<LoadingView> m_loadingView;
    std::shared_ptr<ui::View> m_alphaView;
    std::shared_ptr<ForgetPassWordViewHandel> m_forgetPassWordView;
    std::shared_ptr<ui::Button> m_cancelForgetViewBtn;

    bool m_bIsPasswordRemeber { false };
    bool m_bIsAutoLogin { false };
    bool m_bIsLoginingNow { false };
    bool m_bNeedReloginIfAddressChange { false };
    // A credentials or key request of this screen is on its way.
    bool m_credentialsPending { false };
    bool m_publicKeyPending { false };
    // The key was fetched again after an unreadable sign-in answer (once per
    // sign-in); the fetch is on its way.
    bool m_keyRefreshed { false };
    bool m_keyRefreshPending { false };
    // The attempt showed its failure; its late answers are ignored until the
    // login button starts a new one.
    bool m_attemptFailed { false };
    std::string m_cancelLogin;
};
