#pragma once
// The sign-up screen: step 1 takes a nickname and a mainland mobile number,
// step 2 the SMS verification code, with a 60-second countdown before a new
// code may be asked for. A signed-up account ("kActive" = "1") goes on to the
// home grid. One shared instance per process. Main thread only.
//
// The sign-up service, the home grid and the other services this screen
// calls are reached through Environment, which the application delegate
// fills at start-up; a hook left empty does nothing.

#include "app/shell/RootViewController.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class CustomTabBarController;
class LoadingView;

namespace ui {
class Button;
class Label;
class View;
}

class AccountViewController : public RootViewController, public ui::TextFieldDelegate {
public:
    struct Environment {
        // The application delegate's account-state query; yes in this system.
        std::function<bool()> isActive;
        // Answers false after showing its own no-network toast. Empty: the
        // network reachability check with its toast at the top.
        std::function<bool()> checkNetworkIsOK;
        // Push connection and heartbeat.
        std::function<void()> connectToHost;
        // The home grid with no icon configuration, opening `screens` (in
        // icon order); null when it cannot be made.
        std::function<std::shared_ptr<ui::ViewController>(std::vector<std::shared_ptr<ui::ViewController>> screens)>
            makeHomeGrid;
        // Asks the assistant and the gift data caches for their data.
        std::function<void()> requestSessionData;
        // The in-app web page screen for an address.
        std::function<std::shared_ptr<ui::ViewController>(const std::string& address)> makeWebPage;
        std::string termsAddress { "http://127.0.0.1/terms.html" };
        // The sign-up service: registers the nickname and number and has an
        // SMS code sent (answers "ACTIVE_ONLINE_NOTIFICATION"), then checks
        // the code (answers "ACTIVE_ONLINE_STEP2_NOTIFICATION").
        std::function<void(const std::string& nickname, const std::string& phone)> requestCode;
        std::function<void(const std::string& code)> verifyCode;
    };

    static constexpr int kCountdownSeconds = 60;
    static constexpr std::size_t kMaxNameLength = 20;
    static constexpr std::size_t kMaxPhoneLength = 11;

    static void setEnvironment(Environment environment);
    static Environment& environment();

    static const std::shared_ptr<AccountViewController>& shareController();
    static void attemptDealloc();

    // Nothing in this system opens the screen, and the account state answers
    // yes, so its view would pass straight on to the home grid. A run script
    // shows it by name ("push AccountViewController not-signed-up"): a screen
    // of its own on which the account counts as not signed up yet.
    static constexpr const char* kClassName = "AccountViewController";
    static constexpr const char* kNotSignedUpArgument = "not-signed-up";
    static void registerScriptScreen();

    AccountViewController();
    ~AccountViewController() override;

    // Back to step 1 with the account state and the plug-in settings cleared.
    void resumeRegister();
    // Builds the home grid and pushes it from this screen.
    void gotoMainView();
    // Removes the signed-in user's local data: runs every removal the areas
    // registered (UserDataRemovals). Not a sign-out: nothing else changes.
    void clearLocationData();

    // Nothing in this system sets it (the conversation screen reaches it
    // through SignUpHooks); hides the toolkit's container lookup of the same
    // name on purpose.
    const std::shared_ptr<CustomTabBarController>& tabBarController() const { return m_tabBarController; }
    void setTabBarController(std::shared_ptr<CustomTabBarController> controller)
    {
        m_tabBarController = std::move(controller);
    }

    // Whole-text match of any of the mainland mobile ranges.
    static bool isMobileNumber(std::string_view number);

    // Button actions.
    void cancelAction();
    void nextAction();
    void termsAction();
    void doneAction();

    // Notification handlers.
    void activeOnline(const platform::Notification& notification);
    void activeOnlineStep2(const platform::Notification& notification);
    void getpass(const platform::Notification& notification);

    // For the screen's own use and for tests.
    ui::TextField* nameTextField() const { return m_nameTextField.get(); }
    ui::TextField* phoneTextField() const { return m_phoneTextField.get(); }
    ui::TextField* passNoTextField() const { return m_passNoTextField.get(); }
    ui::View* step1View() const { return m_step1View.get(); }
    ui::View* step2View() const { return m_step2View.get(); }
    ui::Label* timerRecodorLabel() const { return m_timerRecodorLabel.get(); }
    ui::Button* regetVerificationCodeButton() const { return m_regetVerificationCodeButton.get(); }
    LoadingView* loadingview() const { return m_loadingview.get(); }
    int count() const { return m_count; }
    bool isCountingDown() const { return m_aTimer != 0; }

    // Lifecycle.
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void viewWillDisappear(bool animated) override;
    void viewDidUnload() override;
    void touchesBegan(const ui::TouchSet& touches, const ui::Event& event) override;

    // Text fields.
    bool textFieldShouldBeginEditing(ui::TextField& field) override;
    bool textFieldShouldChangeCharactersInRangeReplacementString(
        ui::TextField& field, ui::TextRange range, const std::string& replacement) override;
    bool textFieldShouldEndEditing(ui::TextField& field) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

private:
    void buildStep1(double width);
    void buildStep2(double width);
    void startTimer();
    void stopTimer();
    void handleTimer();
    void showWatingView();
    void removeWaitingView();
    void resignAllFields();
    void setCountdownText();
    bool checkNetworkIsOK() const;
    void releaseViews();

    std::shared_ptr<ui::TextField> m_nameTextField;
    std::shared_ptr<ui::TextField> m_phoneTextField;
    std::shared_ptr<ui::TextField> m_passNoTextField;
    std::shared_ptr<LoadingView> m_loadingview;
    std::shared_ptr<ui::View> m_step1View;
    std::shared_ptr<ui::View> m_step2View;
    int m_count { kCountdownSeconds };
    std::shared_ptr<ui::Label> m_timerRecodorLabel;
    std::shared_ptr<ui::Button> m_regetVerificationCodeButton;
    platform::TimerId m_aTimer { 0 };
    std::shared_ptr<CustomTabBarController> m_tabBarController;
    // A script's screen: the account state is taken as "not signed up".
    bool m_notSignedUp { false };
};
