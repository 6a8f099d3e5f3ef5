/*
 * Tests the two-step sign-up screen without a server. The fixture hands the controller an
 * environment of lambdas that record outgoing requests in its fields, and the tests play the
 * server by posting notifications. Button presses and typed text drive the forms, and results are
 * read from toasts, stored defaults, the keychain, view frames and animation records. A test calls
 * show() first, then reachStep2() if it needs the code form, and moves the countdown on by
 * advancing the main run loop.
 */
#include "app/register/AccountViewController.h"

#include "app/shell/LoadingView.h"
#include "app/shell/UserDataRemovals.h"
#include "app/shell/Utility.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/security/Keychain.h"
#include "platform/storage/Bundle.h"
#include "platform/storage/UserDefaults.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Keyboard.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ScreenDriver.h"
#include "platform/ui/ScreenRegistry.h"
#include "platform/ui/Toast.h"
#include "platform/ui/Window.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using platform::Dictionary;
using platform::Value;

// Order matters: the home grid test compares the screen at each index with the name here and with
// a title list of the same order. SetUp registers these names and TearDown unregisters them.
constexpr const char* kScreenClasses[] { "AddressBookViewController", "ShortcutRootViewController",
    "AssistantViewController", "SegmentedViewController", "ProjectTeamViewController" };

// A screen registered under one of the home grid's class names.
class NamedScreen : public ui::ViewController {
public:
    // The name given at registration is kept so that a test can tell which factory made the
    // screen.
    explicit NamedScreen(std::string name) : className(std::move(name)) { }
    std::string className;
};

// Many of the objects used here are process-wide, so SetUp and TearDown both reset them to keep
// one test from affecting the next. The hooks capture this fixture and read or write its fields
// when called, not when installed.
class AccountViewControllerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ui::Screen::main().reset();
        ui::Animation::reset();
        ui::Keyboard::reset();
        ui::Application::shared().reset();
        ui::Toast::reset();
        // Toasts arrive by two routes. Those raised through Utility land in shellToasts, while
        // toasts() reads the ones raised through ui::Toast. The tests use the difference to tell a
        // transport error from a refusal or a form error.
        Utility::setToastPresenter([this](const Utility::Toast& toast) { shellToasts.push_back(toast.text); });
        for (const char* name : kScreenClasses)
            ui::ScreenRegistry::registerFactory(name, [name] { return std::make_shared<NamedScreen>(name); });

        AccountViewController::Environment environment;
        // The flags are read at call time, so a test can set active before show() or change
        // networkOK after it and the controller sees the new value.
        environment.isActive = [this] { return active; };
        environment.checkNetworkIsOK = [this] { return networkOK; };
        environment.connectToHost = [this] { ++connects; };
        // A non-null grid is how the tests know that the home grid was asked for. The fixture
        // shares ownership with the navigation stack, so the pointer can be compared with the top
        // controller.
        environment.makeHomeGrid = [this](std::vector<std::shared_ptr<ui::ViewController>> screens) {
            // Only the screens of the latest call are kept, so a second grid does not add to the
            // first one's count.
            gridScreens.clear();
            for (const auto& screen : screens)
                gridScreens.push_back(screen);
            grid = std::make_shared<ui::ViewController>();
            return grid;
        };
        environment.requestSessionData = [this] { ++sessionRequests; };
        // The page is returned without a title, so a title seen on it later was set by the screen
        // under test.
        environment.makeWebPage = [this](const std::string& address) {
            webAddress = address;
            return std::make_shared<ui::ViewController>();
        };
        environment.termsAddress = "http://127.0.0.1/terms";
        // Name and number are joined into one string, for example "小王|13800138000", so that one
        // comparison checks both and their order.
        environment.requestCode = [this](const std::string& name, const std::string& phone) {
            codeRequests.push_back(name + "|" + phone);
        };
        environment.verifyCode = [this](const std::string& code) { verified.push_back(code); };
        // Has to happen before show(), because loading the view already consults the environment.
        AccountViewController::setEnvironment(std::move(environment));

        window = std::make_shared<ui::Window>();
        window->makeKeyAndVisible();
    }

    void TearDown() override
    {
        // The screen is taken off the window and out of the navigation stack before the shared
        // controller is asked to go away.
        ui::ViewController::setRootViewController(*window, nullptr);
        navigation.reset();
        AccountViewController::attemptDealloc();
        // The installed lambdas hold a pointer to this fixture, which is about to be destroyed, so
        // they must not stay behind. The toast presenter below is replaced for the same reason.
        AccountViewController::setEnvironment({});
        // A test may register callbacks that capture its local variables by reference. Those
        // locals are gone by now, so no callback may remain for a later test to run.
        UserDataRemovals::removeAll();
        for (const char* name : kScreenClasses)
            ui::ScreenRegistry::unregisterClass(name);
        ui::Toast::reset();
        Utility::setToastPresenter({});
        window.reset();
        // Gives the main loop a turn once the window is released and before the remaining global
        // state is reset.
        platform::RunLoop::main().poll();
        ui::Application::shared().reset();
        ui::Keyboard::reset();
        ui::Animation::reset();
    }

    // The sign-up screen as the root of a navigation stack on screen.
    AccountViewController& show()
    {
        // The stored name and number and the active flag take effect as the view loads, so a test
        // that depends on them must set them before calling show().
        screen = AccountViewController::shareController();
        navigation = ui::NavigationController::initWithRootViewController(screen);
        ui::ScreenDriver::show(*window, navigation);
        return *screen;
    }

    // Returns the first button under root whose normal-state title matches exactly. The pointer
    // belongs to the view tree. A missing button is recorded as a failure without stopping the
    // test, and callers get nullptr.
    ui::Button* button(ui::View& root, const std::string& title)
    {
        for (auto* candidate : ui::Driver::findAll<ui::Button>(root)) {
            if (candidate->titleForState(ui::Normal) == title)
                return candidate;
        }
        ADD_FAILURE() << "no button " << title;
        return nullptr;
    }

    // Does nothing further if the button is missing, since button() has already recorded the
    // failure.
    void press(ui::View& root, const std::string& title)
    {
        if (auto* found = button(root, title))
            ui::Driver::sendControlEvent(*found, ui::TouchUpInside);
    }

    // The tests check results on the very next line, so they depend on the observers having run by
    // the time this returns.
    void post(const char* name, Dictionary info)
    {
        platform::NotificationCenter::defaultCenter().post(name, std::move(info));
    }

    // Step 1 filled in and answered with success.
    void reachStep2()
    {
        // Needs show() first, because screen is null until then. The press leaves one entry in
        // codeRequests, which later counts have to include.
        screen->nameTextField()->setText("小王");
        screen->phoneTextField()->setText("13800138000");
        press(*screen->step1View(), "同意并下一步");
        post("ACTIVE_ONLINE_NOTIFICATION", { { "errorCode", "0" }, { "result_code", "0" } });
    }

    static std::vector<std::string> toasts() { return ui::ScreenDriver::toasts(); }

    // False by default so that the sign-up form stays up; with true, loading the view goes
    // straight on to the home grid.
    bool active { false };
    bool networkOK { true };
    int connects { 0 };
    int sessionRequests { 0 };
    std::vector<std::shared_ptr<ui::ViewController>> gridScreens;
    std::shared_ptr<ui::ViewController> grid;
    std::string webAddress;
    std::vector<std::string> codeRequests;
    std::vector<std::string> verified;
    std::vector<std::string> shellToasts;

    std::shared_ptr<ui::Window> window;
    std::shared_ptr<AccountViewController> screen;
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST(AccountViewControllerRules, MobileNumbersOfTheMainlandRanges)
{
    // The accepted rows cover the prefixes 134, 138, 150, 152, 188 and 189. 15412345678 has the
    // right length and first digit and still fails, so the prefix is checked too. The other
    // refused rows vary the length, the first digit and a trailing letter, and end with the empty
    // string.
    const struct {
        const char* number;
        bool valid;
    } cases[] {
        { "13800138000", true },
        { "15012345678", true },
        { "18912345678", true },
        { "13412345678", true },
        { "15212345678", true },
        { "18812345678", true },
        { "15412345678", false },
        { "17012345678", false },
        { "18112345678", false },
        { "1380013800", false },
        { "138001380001", false },
        { "23800138000", false },
        { "1380013800a", false },
        { "", false },
    };
    for (const auto& c : cases)
        EXPECT_EQ(AccountViewController::isMobileNumber(c.number), c.valid) << c.number;
}

TEST_F(AccountViewControllerTest, StepOneChecksTheFormBeforeAnythingIsSent)
{
    auto& account = show();
    // An empty name and an empty number share one message, while a name of spaces has its own. The
    // accepted row must stay last: it leaves the loading view up, and the refused rows expect
    // none.
    const struct {
        const char* name;
        const char* phone;
        const char* toast; // nullptr: accepted
    } cases[] {
        { "", "13800138000", "手机号或昵称不能为空" },
        { "   ", "13800138000", "昵称不能全为空格" },
        { "小王", "", "手机号或昵称不能为空" },
        { "小王", "1380013800", "您输入的手机号有误，请重新输入" },
        { "小王", "15412345678", "您输入的手机号有误，请重新输入" },
        { "小王", "17012345678", "您输入的手机号有误，请重新输入" },
        { "小王", "18112345678", "您输入的手机号有误，请重新输入" },
        { "小王", "13800138000", nullptr },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "/" + c.phone);
        // Clearing both recorders makes each row see only its own toast and its own request.
        ui::Toast::reset();
        codeRequests.clear();
        account.nameTextField()->setText(c.name);
        account.phoneTextField()->setText(c.phone);
        press(*account.step1View(), "同意并下一步");
        if (c.toast) {
            EXPECT_EQ(toasts(), std::vector<std::string>({ c.toast }));
            EXPECT_TRUE(codeRequests.empty());
            EXPECT_EQ(account.loadingview(), nullptr);
        } else {
            EXPECT_TRUE(toasts().empty());
            EXPECT_EQ(codeRequests, std::vector<std::string>({ "小王|13800138000" }));
            // An ASSERT, because the next line dereferences the pointer.
            ASSERT_NE(account.loadingview(), nullptr);
            EXPECT_TRUE(account.loadingview()->isDescendantOf(account.view().get()));
            // The label already reads 60 when the code is requested, before any answer has come
            // and before the timer runs.
            EXPECT_EQ(account.timerRecodorLabel()->text(), "还剩60秒");
        }
    }
    for (const auto& toast : ui::Toast::visibleToasts()) {
        EXPECT_EQ(toast->position(), ui::ToastPosition::Top);
        EXPECT_EQ(toast->offset(), 70);
        EXPECT_EQ(toast->duration(), 1.5);
    }
}

TEST_F(AccountViewControllerTest, WithoutNetworkTheNextButtonDoesNothing)
{
    auto& account = show();
    // Changed after the screen is up, which works because the network is checked at the moment of
    // the press.
    networkOK = false;
    account.nameTextField()->setText("小王");
    account.phoneTextField()->setText("13800138000");
    press(*account.step1View(), "同意并下一步");
    EXPECT_TRUE(codeRequests.empty());
    EXPECT_EQ(account.loadingview(), nullptr);
}

TEST_F(AccountViewControllerTest, FieldsKeepToTheirLengths)
{
    auto& account = show();
    auto& name = *account.nameTextField();
    EXPECT_EQ(name.placeholder(), " 用户名/昵称");
    // This fills the field exactly to its limit. The limit counts characters, not bytes: these 20
    // characters take 60 bytes in UTF-8.
    EXPECT_EQ(ui::Driver::typeText(name, "一二三四五六七八九十一二三四五六七八九十"), 20u);
    EXPECT_EQ(name.placeholder(), "");
    // The 21st character is refused. After one deletion there is room for exactly one more, so the
    // text ends in 九多 instead of 九十.
    EXPECT_FALSE(name.insertText("多"));
    EXPECT_TRUE(name.deleteBackward());
    EXPECT_TRUE(name.insertText("多"));
    EXPECT_EQ(name.text(), "一二三四五六七八九十一二三四五六七八九多");

    auto& phone = *account.phoneTextField();
    // Twelve digits are typed and eleven are taken, so the final 1 is dropped.
    EXPECT_EQ(ui::Driver::typeText(phone, "138001380001"), 11u);
    EXPECT_EQ(phone.text(), "13800138000");

    // An emptied field shows its placeholder again when left.
    while (phone.deleteBackward()) { }
    EXPECT_TRUE(phone.resignFirstResponder());
    EXPECT_EQ(phone.placeholder(), " 手机号");
    // Return gives up the keyboard.
    ASSERT_TRUE(name.becomeFirstResponder());
    name.pressReturn();
    EXPECT_FALSE(name.isFirstResponder());
    // So does a touch beside the fields.
    ASSERT_TRUE(phone.becomeFirstResponder());
    ui::Driver::tap(*window, { 5, 250 });
    EXPECT_FALSE(phone.isFirstResponder());
}

TEST_F(AccountViewControllerTest, RefusedOrFailedStepOneStaysInStepOne)
{
    auto& account = show();
    account.nameTextField()->setText("小王");
    account.phoneTextField()->setText("13800138000");
    press(*account.step1View(), "同意并下一步");

    // An errorCode of "0" means that the request itself went through; the result_code of "1" is
    // the refusal, and its desc is shown to the user.
    post("ACTIVE_ONLINE_NOTIFICATION", { { "errorCode", "0" }, { "result_code", "1" }, { "desc", "该号码已注册" } });
    EXPECT_EQ(toasts(), std::vector<std::string>({ "该号码已注册" }));
    EXPECT_EQ(account.loadingview(), nullptr);
    EXPECT_EQ(account.step1View()->frame().origin.x, 0);

    // Here the transport failed, so the result_code of "0" must not count as success. The message
    // goes by the shell route, and the one toast from the refusal above stays the only one in
    // toasts().
    post("ACTIVE_ONLINE_NOTIFICATION", { { "errorCode", "-3" }, { "errorMsg", "网络超时" }, { "result_code", "0" } });
    EXPECT_EQ(shellToasts, std::vector<std::string>({ "网络超时" }));
    EXPECT_EQ(toasts().size(), 1u);
    EXPECT_EQ(account.step1View()->frame().origin.x, 0);
    EXPECT_FALSE(account.isCountingDown());
}

TEST_F(AccountViewControllerTest, AnsweredStepOneSlidesStepTwoInAndCountsDownSixtyTicks)
{
    auto& account = show();
    reachStep2();
    const double width = ui::Screen::main().bounds().size.width;
    EXPECT_EQ(account.loadingview(), nullptr);
    // Step 1 ends one full screen width to the left, and step 2 takes its place at zero.
    EXPECT_EQ(account.step1View()->frame().origin.x, -width);
    EXPECT_EQ(account.step2View()->frame().origin.x, 0);
    // Guards the calls to back() below, which would be undefined on an empty list.
    ASSERT_FALSE(ui::Animation::records().empty());
    EXPECT_EQ(ui::Animation::records().back().name, "curldown");
    EXPECT_EQ(ui::Animation::records().back().duration, 0.6);

    auto& label = *account.timerRecodorLabel();
    auto& reget = *account.regetVerificationCodeButton();
    EXPECT_EQ(label.text(), "还剩60秒");
    // The button stays enabled until the first tick, which is what disables it.
    EXPECT_TRUE(reget.isEnabled());

    auto& loop = platform::RunLoop::main();
    // After n ticks the label shows 61 - n, for n from 1 to 60. The first tick leaves it at 60,
    // the second gives 59, 2 + 57 = 59 ticks give 2, and the 60th gives 1. That last tick also
    // hides the label, enables the button again and stops the timer.
    loop.advance(1);
    EXPECT_EQ(label.text(), "还剩60秒");
    EXPECT_FALSE(label.isHidden());
    EXPECT_FALSE(reget.isEnabled());
    EXPECT_DOUBLE_EQ(reget.alpha(), 0.4);
    loop.advance(1);
    EXPECT_EQ(label.text(), "还剩59秒");
    loop.advance(57);
    EXPECT_EQ(label.text(), "还剩2秒");
    EXPECT_FALSE(reget.isEnabled());
    loop.advance(1);
    EXPECT_EQ(label.text(), "还剩1秒");
    EXPECT_TRUE(label.isHidden());
    EXPECT_TRUE(reget.isEnabled());
    EXPECT_DOUBLE_EQ(reget.alpha(), 1.0);
    EXPECT_FALSE(account.isCountingDown());
    // Five further ticks change nothing, which shows that the timer really stopped and was not
    // merely hidden.
    loop.advance(5);
    EXPECT_EQ(label.text(), "还剩1秒");

    // Asking for a new code re-arms the text but not the timer.
    press(*account.step2View(), "重新获取");
    EXPECT_EQ(label.text(), "还剩60秒");
    EXPECT_FALSE(account.isCountingDown());
    // One request came from reachStep2() and the second from the press just above.
    EXPECT_EQ(codeRequests.size(), 2u);
}

TEST_F(AccountViewControllerTest, StepTwoStoresTheCodeAndOnSuccessShowsTheHomeGrid)
{
    auto& account = show();
    reachStep2();
    auto& keychain = platform::Keychain::shared();
    auto& defaults = platform::UserDefaults::standard();

    // The button is looked up by its localized title, so the test does not depend on the language
    // of the bundle. With no code typed, nothing may be stored or sent.
    press(*account.step2View(), platform::Bundle::localizedString("CVDone"));
    EXPECT_EQ(toasts(), std::vector<std::string>({ "未输入验证码" }));
    EXPECT_FALSE(keychain.get("kPass").has_value());
    EXPECT_TRUE(verified.empty());

    account.passNoTextField()->setText("428571");
    press(*account.step2View(), platform::Bundle::localizedString("CVDone"));
    // The code is in the keychain before any answer has been posted, so storing it does not wait
    // for the verification to succeed.
    EXPECT_EQ(keychain.get("kPass").value_or(""), "428571");
    EXPECT_EQ(verified, std::vector<std::string>({ "428571" }));
    EXPECT_NE(account.loadingview(), nullptr);

    // The request went through but the code was refused: the loading view goes, the account stays
    // inactive and no grid is built.
    post("ACTIVE_ONLINE_STEP2_NOTIFICATION", { { "errorCode", "0" }, { "result_code", "1" } });
    EXPECT_EQ(toasts().back(), "验证失败！");
    EXPECT_EQ(account.loadingview(), nullptr);
    EXPECT_EQ(defaults.stringForKey("kActive"), "");
    EXPECT_EQ(grid, nullptr);

    // No second press comes before this answer. The controller acts on the notification alone,
    // whatever was refused earlier.
    post("ACTIVE_ONLINE_STEP2_NOTIFICATION", { { "errorCode", "0" }, { "result_code", "0" } });
    EXPECT_EQ(defaults.stringForKey("kActive"), "1");
    EXPECT_EQ(connects, 1);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(navigation->topViewController(), grid.get());
    EXPECT_EQ(sessionRequests, 1);
    // Must be an ASSERT, because the loop below indexes two five-element arrays by the size of
    // gridScreens.
    ASSERT_EQ(gridScreens.size(), 5u);
    const char* titles[] { "通讯录", "快捷提醒", "Corvela", "邀请", "更多" };
    for (std::size_t i = 0; i < gridScreens.size(); ++i) {
        // The cast succeeds only for screens made by the factories registered in SetUp, which
        // proves that the controller built them through the registry.
        auto* named = dynamic_cast<NamedScreen*>(gridScreens[i].get());
        ASSERT_NE(named, nullptr);
        EXPECT_EQ(named->className, kScreenClasses[i]);
        EXPECT_EQ(named->title(), titles[i]);
        EXPECT_TRUE(named->hidesBottomBarWhenPushed());
    }
    const auto& flip = ui::Animation::records().back();
    EXPECT_EQ(flip.name, "View Flip");
    EXPECT_EQ(flip.transition, ui::ViewTransition::CurlUp);
    EXPECT_EQ(flip.duration, 0.8);
}

TEST_F(AccountViewControllerTest, TransportFailureInStepTwoKeepsTheAccountInactive)
{
    auto& account = show();
    reachStep2();
    account.passNoTextField()->setText("1");
    press(*account.step2View(), platform::Bundle::localizedString("CVDone"));
    // A failed transport outweighs the result_code of "0": the account is not activated, no
    // connection is opened and no grid appears.
    post("ACTIVE_ONLINE_STEP2_NOTIFICATION", { { "errorCode", "-4" }, { "errorMsg", "连接断开" }, { "result_code", "0" } });
    EXPECT_EQ(shellToasts, std::vector<std::string>({ "连接断开" }));
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("kActive"), "");
    EXPECT_EQ(grid, nullptr);
    EXPECT_EQ(connects, 0);
}

TEST_F(AccountViewControllerTest, ResumeRegisterClearsTheAccountStateAndReturnsToStepOne)
{
    auto& account = show();
    reachStep2();
    auto& defaults = platform::UserDefaults::standard();
    auto& keychain = platform::Keychain::shared();
    // Every value is first set to something other than its cleared form, so that the checks below
    // can't pass merely because nothing was stored.
    ASSERT_TRUE(keychain.set("kPass", "428571"));
    defaults.setObjectForKey(Value("1"), "kActive");
    for (const char* key : { "KLittleHelperProceedingIsInstalled", "KLittleHelperContactIsInstalled",
             "KLittleHelperWeahterIsInstalled" })
        defaults.setObjectForKey(Value("1"), key);
    defaults.setObjectForKey(Value(Dictionary { { "city", "北京" } }), "KLittleHelperWeahter");
    defaults.setObjectForKey(Value("token"), "kQQAppTokenKey");
    defaults.setObjectForKey(Value("1"), "THE_FIRST_TIME");
    defaults.setObjectForKey(Value(true), "isPutContact");
    defaults.setObjectForKey(Value(true), "addGroup");
    account.passNoTextField()->setText("428571");

    account.resumeRegister();

    // The cleared form differs by key: the string "0" for the flags, no object at all for the
    // weather data, an empty string for the token and the first-run mark, and a boolean false for
    // the last two. Value comparison keeps these kinds apart.
    EXPECT_EQ(defaults.objectForKey("kActive"), Value("0"));
    // value_or lets a missing entry and an empty one both pass.
    EXPECT_EQ(keychain.get("kPass").value_or(""), "");
    for (const char* key : { "KLittleHelperProceedingIsInstalled", "KLittleHelperContactIsInstalled",
             "KLittleHelperWeahterIsInstalled" })
        EXPECT_EQ(defaults.objectForKey(key), Value("0")) << key;
    EXPECT_TRUE(defaults.objectForKey("KLittleHelperWeahter").isNull());
    EXPECT_EQ(defaults.objectForKey("kQQAppTokenKey"), Value(""));
    EXPECT_EQ(defaults.objectForKey("THE_FIRST_TIME"), Value(""));
    EXPECT_EQ(defaults.objectForKey("isPutContact"), Value(false));
    EXPECT_EQ(defaults.objectForKey("addGroup"), Value(false));

    // Nothing stored for the nickname and number: empty fields.
    EXPECT_EQ(account.nameTextField()->text(), "");
    EXPECT_EQ(account.phoneTextField()->text(), "");
    EXPECT_EQ(account.passNoTextField()->text(), "");
    const double width = ui::Screen::main().bounds().size.width;
    EXPECT_EQ(account.step1View()->frame(), (ui::Rect { 0, 0, width, ui::Screen::main().bounds().size.height }));
    // Step 2 waits just off the right edge, ready to slide in again.
    EXPECT_EQ(account.step2View()->frame().origin.x, width);
    EXPECT_EQ(navigation->topViewController(), &account);

    // With a name and number stored, a second reset puts them back into the fields instead of
    // leaving these empty.
    defaults.setObjectForKey(Value("老李"), "kName");
    defaults.setObjectForKey(Value("18912345678"), "kPhoneNo");
    account.resumeRegister();
    EXPECT_EQ(account.nameTextField()->text(), "老李");
    EXPECT_EQ(account.phoneTextField()->text(), "18912345678");
}

TEST_F(AccountViewControllerTest, ClearingLocalDataRunsTheRegisteredRemovalsAndNothingElse)
{
    auto& account = show();
    auto& defaults = platform::UserDefaults::standard();
    defaults.setObjectForKey(Value("1"), "kActive");
    ASSERT_TRUE(platform::Keychain::shared().set("kPass", "428571"));
    std::vector<std::string> ran;
    // The callbacks write to a local vector by reference, so they may run only while this test is
    // active. Their order in it shows that removals run in the order they were added.
    UserDataRemovals::add("assistants", [&ran] { ran.push_back("assistants"); });
    UserDataRemovals::add("conversations", [&ran] { ran.push_back("conversations"); });
    UserDataRemovals::add("announcements", [&ran] { ran.push_back("announcements"); });

    account.clearLocationData();
    EXPECT_EQ(ran, (std::vector<std::string> { "assistants", "conversations", "announcements" }));
    // Not a sign-out and not a new registration.
    EXPECT_EQ(defaults.objectForKey("kActive"), Value("1"));
    EXPECT_EQ(platform::Keychain::shared().get("kPass").value_or(""), "428571");
    EXPECT_EQ(navigation->topViewController(), &account);

    // With the registry emptied, a second clearing runs nothing and the count stays at three.
    UserDataRemovals::removeAll();
    account.clearLocationData();
    EXPECT_EQ(ran.size(), 3u);
}

TEST_F(AccountViewControllerTest, StoredNameAndNumberFillTheFormWhenItLoads)
{
    auto& defaults = platform::UserDefaults::standard();
    // Stored before show(), since the fields are filled as the view loads.
    defaults.setObjectForKey(Value("老李"), "kName");
    defaults.setObjectForKey(Value("18912345678"), "kPhoneNo");
    auto& account = show();
    EXPECT_EQ(account.nameTextField()->text(), "老李");
    EXPECT_EQ(account.phoneTextField()->text(), "18912345678");
    EXPECT_EQ(account.title(), "注册");
    EXPECT_EQ(grid, nullptr);
}

TEST_F(AccountViewControllerTest, AnActiveAccountGoesOnToTheHomeGridWhenTheViewLoads)
{
    // Has to be set before show(), because the check is made during loading.
    active = true;
    show();
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(navigation->topViewController(), grid.get());
    EXPECT_EQ(toasts(), std::vector<std::string>({ "正在检测是否已注册" }));
    // Touches must be possible again once the move to the grid is done, or the user would be stuck
    // on the new screen.
    EXPECT_TRUE(window->isUserInteractionEnabled());
}

TEST_F(AccountViewControllerTest, KnownPassSkipsToTheHomeGridAndSkipButtonDoesToo)
{
    auto& account = show();
    // An empty pass counts as unknown and leaves the form in place; only a non-empty one leads on
    // to the grid.
    post("GETPASS_NOTIFICATION", { { "active_pass", "" } });
    EXPECT_EQ(grid, nullptr);
    post("GETPASS_NOTIFICATION", { { "active_pass", "9876" } });
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(navigation->topViewController(), grid.get());

    navigation->popToRootViewControllerAnimated(false);
    // Without this the pointer from the first grid would still be set, and the check after the
    // press would prove nothing.
    grid.reset();
    press(*account.step1View(), "跳过");
    EXPECT_NE(grid, nullptr);
}

TEST_F(AccountViewControllerTest, TermsOpenTheTermsPageOnTheStack)
{
    auto& account = show();
    press(*account.step1View(), "阅读协议");
    // Lets the push finish before the stack is inspected.
    ui::ScreenDriver::settle();
    EXPECT_EQ(webAddress, "http://127.0.0.1/terms");
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    // The hook returned a page with no title, so the controller must have set this one.
    EXPECT_EQ(navigation->topViewController()->title(), "Corvela服务条款");
}

} // namespace

// The fixture's unnamed namespace is closed above, but its names remain visible to the end of this
// source file.
TEST_F(AccountViewControllerTest, TheScreenDrawsItsOwnBarWithItsTitleUnderTheSkipButton)
{
    auto& account = show();
    EXPECT_TRUE(navigation->isNavigationBarHidden());
    ASSERT_NE(account.navigationView, nullptr);
    EXPECT_EQ(account.navigationView->superview(), account.view().get());
    EXPECT_EQ(account.navigationView->frame(), (ui::Rect { 0, 0, ui::Screen::main().bounds().width(), 44 }));
    ASSERT_NE(account.navigationTitleLabel, nullptr);
    EXPECT_FALSE(account.navigationTitleLabel->isHidden());
    EXPECT_EQ(account.navigationTitleLabel->text(), "注册");
    // The skip button of the step lies over the bar, in front of it, in the
    // dark grey of its title.
    ui::Button* skip = button(*account.step1View(), "跳过");
    ASSERT_NE(skip, nullptr);
    // The button lies inside the step 1 view, so its bounds are converted to the coordinates of
    // the whole screen before being compared with the 44-point bar.
    const ui::Rect onScreen = skip->convertRectToView(skip->bounds(), account.view().get());
    EXPECT_LT(onScreen.maxY(), 44);
    auto& subviews = account.view()->subviews();
    const auto at = [&](const ui::View* view) {
        return std::find_if(subviews.begin(), subviews.end(), [&](const auto& v) { return v.get() == view; });
    };
    // Later subviews are drawn in front, so the bar's iterator has to come before that of the step
    // 1 view. Otherwise the bar would cover the skip button.
    EXPECT_LT(at(account.navigationView.get()), at(account.step1View()));
    EXPECT_EQ(skip->titleColorForState(ui::Normal), ui::Color::fromRGB255(85, 84, 84));
}
