/*
 * Drives the login screen against a loopback server and checks which requests leave it, what it
 * stores, which alert or toast it shows and which policy reaches the delegate. The fixture makes
 * the server answer as one working enterprise, and a test then replaces the answers it cares about
 * before it shows the screen, fills the fields and taps buttons by tag. A full sign-in runs route,
 * key, credentials, policy, and ends when the delegate records the policy. Requests finish on the
 * run loop, so tests pump until a policy or an alert appears before they read hit counts. Cases
 * about message texts and hooks post the login and policy notifications themselves instead of
 * going through the server.
 */
#include "LoginTestSupport.h"

#include "app/shell/AppUtility.h"
#include "app/login/ForgetPassWordViewHandel.h"
#include "app/login/LoginViewController.h"
#include "platform/security/Keychain.h"
#include "platform/ui/AlertView.h"
#include "platform/ui/Driver.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"

namespace logintest {
namespace {

using testserver::Response;

// Asked when no route is stored for the typed enterprise, as on a first sign-in.
constexpr const char* kRoutePath = "/app/route.json";
// With a stored route the route request goes to its API address.
constexpr const char* kStoredRoutePath = "/interface2/app/route.json";
// Must match the public_key address in the route answer, which is the server's base URL followed
// by "key".
constexpr const char* kKeyPath = "/key";
// The "interface2/" prefix is the one a sign-in adds to the route address when it stores kAddress,
// so this path is reached only through the address of a route.
constexpr const char* kCredentialsPath = "/interface2/account/verify_credentials.json";
constexpr const char* kPolicyPath = "/interface2/account/policy.json";
constexpr const char* kForgetPath = "/account/getadmininfo.json";

// Builds a credentials answer whose outer code is 0 whatever resultCode is, so a refusal made here
// is the enterprise's own and not a failed exchange. For example, signInAnswer(5, "x") carries
// "result_code":5 and "desc":"x" inside the outer record. The description is pasted into the JSON
// as it stands, so it must hold no quotes or backslashes.
std::string signInAnswer(int resultCode, const std::string& desc = "")
{
    return answer(R"({"result_code":)" + std::to_string(resultCode) + R"(,"uid":"p1","desc":")" + desc
                  + R"(","result":{"service":"svc","token":"tok-1","uid":"u42","remain_time":"3600"}})");
}

// The smallest policy the tests need: one display item, so that a test can look for "displayitems"
// in what the delegate received.
const char* const kPolicy = R"({"result_code":0,"userid":"u42","desc":"","result":{"policy":{
    "displayitems":[{"title":"通讯录","type":"2","class_name":"C","function":"f","icon":"a.png"}],
    "callitems":[],"permit_display_construction":1}}})";

class LoginTest : public ShellTest {
protected:
    // The base class comes first because it resets the shared UI state and installs the delegate
    // and the reachable network. kAddress then points at the loopback server, since without a
    // stored route nothing else tells the screen where to ask for one. Credentials are registered
    // here and not in playEnterprise, so a second server accepts a sign-in only if its test says
    // so.
    void SetUp() override
    {
        ShellTest::SetUp();
        defaults().setObjectForKey(server.baseUrl(), "kAddress");
        playEnterprise(server, "Acme Org");
        server.route("POST", kCredentialsPath, Response::json(signInAnswer(0)));
    }

    void TearDown() override
    {
        // The hooks may capture locals of a finished test by reference. They are dropped before
        // the base class polls the run loop, where a late event could still call them.
        LoginViewController::setEnvironment({});
        ShellTest::TearDown();
    }

    // The route (answered with `s` itself as the new address), key and
    // policy requests on `s`.
    static void playEnterprise(testserver::HttpServer& s, const std::string& orgName)
    {
        const std::string base = s.baseUrl();
        const std::string address = base.substr(0, base.size() - 1);
        const std::string route = answer(R"({"result_code":0,"desc":"","result":{"address":")" + address
                                         + R"(","alive_address":"127.0.0.1:9","public_key":")" + base
                                         + R"(key","org_name":")" + orgName + R"("}})");
        // Both route paths give the same answer, so a screen with a stored route and one without
        // learn the same address, key address and organisation name from this server.
        s.route("GET", kRoutePath, Response::json(route));
        s.route("GET", kStoredRoutePath, Response::json(route));
        s.route("GET", kKeyPath, Response::json(answer(R"({"key_str":")" + s.publicKeyBase64() + R"("})")));
        s.route("GET", kPolicyPath, Response::json(answer(kPolicy)));
    }

    // Puts a new login screen into the window and lets it settle. Cancelling has to come before
    // the screen is shown, because a remembered user's sign-in starts by itself once it is. Each
    // call replaces the navigation controller held by the fixture, so a loop can give every pass
    // its own screen.
    std::shared_ptr<LoginViewController> showLogin(bool cancelAutomaticSignIn = false)
    {
        auto login = LoginViewController::init();
        if (cancelAutomaticSignIn)
            login->cancelAutoLogin();
        navigation = ui::NavigationController::initWithRootViewController(login);
        ui::ScreenDriver::show(*window, navigation);
        ui::ScreenDriver::settle();
        return login;
    }

    // Sets the texts directly. Cases about length limits or about retyping a name use
    // ui::Driver::typeText instead, which goes through the field's typing path.
    static void fill(LoginViewController& login, const std::string& enterprise, const std::string& user,
                     const std::string& password)
    {
        login.enterpriseField()->setText(enterprise);
        login.accountField()->setText(user);
        login.passwordField()->setText(password);
    }

    // Looks the tag up in the whole login view, so it also finds the buttons of the
    // forgotten-password panel while that is open. A missing tag fails the test but leaves only
    // this helper; the calling test runs on.
    static void tap(LoginViewController& login, int tag)
    {
        ui::View* view = login.view()->viewWithTag(tag);
        ASSERT_NE(view, nullptr);
        ui::Driver::tapView(*view);
    }

    // The placeholder lets a comparison fail with a readable text when no alert is up, instead of
    // reading through a null pointer.
    static std::string alertMessage()
    {
        ui::AlertView* alert = ui::ScreenDriver::presentedAlert();
        return alert ? alert->message() : std::string("<no alert>");
    }

    // Returns false when the pump gives up, so callers assert on it. An alert left over from an
    // earlier pass would satisfy it at once, which is why loops reset the popups before each
    // attempt.
    static bool waitForAlert() { return test::pumpUntil([] { return ui::ScreenDriver::presentedAlert() != nullptr; }); }

    // Keeps the order in which the server recorded the requests, which is what the sequence check
    // of the first sign-in relies on.
    std::vector<std::string> paths() const
    {
        std::vector<std::string> out;
        for (const auto& request : server.requests())
            out.push_back(request.path);
        return out;
    }

    // Stores a complete route and key of "acme" pointing at `s`.
    static void storeRoute(testserver::HttpServer& s, const std::string& orgName)
    {
        // The values are the ones playEnterprise puts into its route answer for the same server
        // and name, so a later route answer counts as unchanged unless a test replaces it.
        const std::string base = s.baseUrl();
        AppUtility::setRouteAddressDomain(base.substr(0, base.size() - 1), "acme");
        AppUtility::setRouteAliveAddressDomain("127.0.0.1:9", "acme");
        AppUtility::setRouteEnterpriseDomain(orgName, "acme");
        AppUtility::setPublicKeyAddressDomain(base + "key", "acme");
        // With the key stored too, a sign-in can send its credentials without fetching one. Tests
        // about an outdated key overwrite this entry, so they must do so after calling storeRoute.
        AppUtility::setPublicKeyDomain(s.publicKeyBase64(), "acme");
    }

    static testserver::HttpServer::Options withKey(std::shared_ptr<const testserver::RsaKeyPair> key)
    {
        testserver::HttpServer::Options options;
        options.key = std::move(key);
        return options;
    }

    // One enterprise key for every server of a test, as a moved enterprise
    // keeps its key.
    std::shared_ptr<const testserver::RsaKeyPair> key { std::make_shared<testserver::RsaKeyPair>() };
    // Members are initialised in the order they are declared, so `key` has to stay above this
    // line; otherwise withKey would read a pointer that does not exist yet.
    testserver::HttpServer server { withKey(key) };
    std::shared_ptr<ui::NavigationController> navigation;
};

TEST_F(LoginTest, FirstSignInAsksRouteThenKeyThenCredentialsAndHandsThePolicyOn)
{
    platform::Dictionary policyPost;
    // Keeps a copy of the posted policy, to be compared below with the dictionary the delegate was
    // given.
    platform::NotificationCenter::defaultCenter().addObserver(
        this, "GETPOLICY_NOTIFICATION", [&](const platform::Notification& n) { policyPost = n.userInfo; });
    auto login = showLogin();
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    // The wait begins within the tap itself; the run loop has not been pumped yet.
    EXPECT_TRUE(login->isWaiting());
    // The policy reaching the delegate is the last step of a sign-in, so the route, key and
    // credentials requests are complete once this holds.
    ASSERT_TRUE(test::pumpUntil([&] { return !delegate->policies.empty(); }));
    platform::NotificationCenter::defaultCenter().removeObserver(this);

    const auto sent = paths();
    // Three requests are compared in order and the policy request follows them. The check also
    // keeps begin() + 3 below within the vector.
    ASSERT_GE(sent.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(sent.begin(), sent.begin() + 3),
              (std::vector<std::string> { kRoutePath, kKeyPath, kCredentialsPath }));
    EXPECT_EQ(server.hits("GET", kRoutePath), 1);
    EXPECT_EQ(server.hits("GET", kKeyPath), 1);
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 1);
    // Two names are in play: the route is asked for with the typed name "acme", while the
    // credentials carry "Acme Org", the org_name from the route's answer.
    const auto route = server.requests().front();
    EXPECT_EQ(route.queryValue("domain"), "acme");
    for (const auto& request : server.requests()) {
        if (request.path != kCredentialsPath)
            continue;
        EXPECT_EQ(request.formValue("user_name"), "zhang");
        EXPECT_EQ(request.formValue("user_password"), "secret12");
        EXPECT_EQ(request.formValue("domain"), "Acme Org");
    }

    // The route and key are stored for the typed enterprise.
    const std::string base = server.baseUrl();
    EXPECT_EQ(AppUtility::getRouteAddress("acme"), base.substr(0, base.size() - 1));
    EXPECT_EQ(AppUtility::getRouteEnterprise("acme"), "Acme Org");
    EXPECT_EQ(AppUtility::getPublicKey("acme"), server.publicKeyBase64());
    // A sign-in replaces the start address set by the fixture with the API address below the
    // route, here the base URL followed by "interface2/".
    EXPECT_EQ(defaults().stringForKey("kAddress"), base + "interface2/");
    EXPECT_EQ(defaults().stringForKey("userName"), "zhang");
    EXPECT_EQ(defaults().stringForKey("kEenterpriseName"), "acme");

    ASSERT_EQ(delegate->policies.size(), 1u);
    EXPECT_EQ(delegate->policies[0], policyPost);
    EXPECT_TRUE(delegate->policies[0].count("displayitems"));
}

// No route is stored beforehand, so the first refusal leads to a new route request and a second
// post of the same credentials. The second refusal is then shown with the server's description.
TEST_F(LoginTest, AWrongPasswordIsTriedOnceMoreAfterANewRouteThenShowsTheServersText)
{
    server.route("POST", kCredentialsPath, Response::json(signInAnswer(5, "密码错误")));
    auto login = showLogin();
    fill(*login, "acme", "zhang", "wrongpass");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(waitForAlert());
    // Gives a third attempt time to arrive, so that the count of 2 below means the repeating has
    // stopped.
    drain();

    EXPECT_EQ(alertMessage(), "密码错误");
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 2);
    EXPECT_FALSE(login->isWaiting());
    EXPECT_TRUE(delegate->policies.empty());
}

TEST_F(LoginTest, FailedSignInMessagesFallBackFromDescToErrorTextToTheDefault)
{
    struct Case {
        const char* name;
        platform::Dictionary info;
        const char* message;
    };
    // Each case removes one source of text. "d" wins over "m" when both are there, an empty desc
    // gives way to strErrorMsg, and with both empty the default appears. A result code that is not
    // a number, such as "ok", counts as a failure and not as 0.
    const Case cases[] = {
        { "desc", { { "errorCode", "0" }, { "result_code", "7" }, { "desc", "d" }, { "strErrorMsg", "m" } }, "d" },
        { "error text", { { "errorCode", "-3" }, { "strErrorMsg", "超时" }, { "desc", "" } }, "超时" },
        { "nothing", { { "errorCode", "0" }, { "result_code", "9" }, { "desc", "" }, { "strErrorMsg", "" } },
          "登录失败" },
        { "unreadable code", { { "errorCode", "0" }, { "result_code", "ok" }, { "desc", "" }, { "strErrorMsg", "" } },
          "登录失败" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::PopupPanel::reset();
        // A screen of its own: an attempt that showed its failure hears no more.
        auto login = showLogin();
        // Observers run within the post, so the alert can be read on the next line without
        // pumping.
        platform::NotificationCenter::defaultCenter().post("LOGIN_NOTIFICATION", c.info);
        EXPECT_EQ(alertMessage(), c.message);
    }
}

// These two codes do more than show a text: they also wipe the stored user, route, password and
// token. The server sends an empty desc, so the expected messages come from the app itself.
TEST_F(LoginTest, InvalidAccountAndStoppedServiceClearTheDataAndTheSecrets)
{
    for (auto [code, message] : { std::pair { 3000, "账号无效" }, std::pair { 3001, "停止服务" } }) {
        SCOPED_TRACE(code);
        ui::PopupPanel::reset();
        server.route("POST", kCredentialsPath, Response::json(signInAnswer(code)));
        // Stored again in each pass, because the pass before wiped it. The remember flag and the
        // old token below likewise give the wipe something to remove.
        storeRoute(server, "Acme Org");
        defaults().setObjectForKey(true, LoginViewController::kRememberKey);
        platform::Keychain::shared().set("kToken", "old-token");
        // Remembering is switched on here, so the automatic sign-in is cancelled to leave the tap
        // as the one thing that starts an attempt.
        auto login = showLogin(true);
        fill(*login, "acme", "zhang", "secret12");
        tap(*login, LoginViewController::kLoginButtonTag);
        ASSERT_TRUE(waitForAlert());

        EXPECT_EQ(alertMessage(), message);
        EXPECT_FALSE(login->isWaiting());
        EXPECT_EQ(defaults().stringForKey("userName"), "");
        EXPECT_FALSE(AppUtility::getRouteAddress("acme"));
        // value_or("") accepts both a removed entry and one that was overwritten with an empty
        // text.
        EXPECT_FALSE(platform::Keychain::shared().get("passWord").value_or("").size());
        EXPECT_FALSE(platform::Keychain::shared().get("kToken").value_or("").size());
        // Lets late answers of this pass arrive before the next one changes the server and stores
        // new data.
        drain();
    }
}

TEST_F(LoginTest, StoredRouteSendsCredentialsWithTheRouteAndAChangedRouteRepeatsThemThere)
{
    // The stored route points at `server`; the route answer moves the
    // enterprise to `moved`, where the credentials are accepted.
    testserver::HttpServer moved { withKey(key) };
    // `moved` shares the key pair of `server`, so credentials encrypted with the stored key can be
    // opened at either address.
    playEnterprise(moved, "Acme New");
    moved.route("POST", kCredentialsPath, Response::json(signInAnswer(0)));
    const std::string movedBase = moved.baseUrl();
    // Only the stored-route path is replaced, because storeRoute makes the screen ask there and
    // not at kRoutePath.
    server.route("GET", kStoredRoutePath,
                 Response::json(answer(R"({"result_code":0,"desc":"","result":{"address":")"
                                       + movedBase.substr(0, movedBase.size() - 1)
                                       + R"(","alive_address":"127.0.0.1:10","public_key":")" + movedBase
                                       + R"(key","org_name":"Acme New"}})")));
    // Answered after the route, so that the failure meets the changed route.
    server.route("POST", kCredentialsPath,
                 Response::json(signInAnswer(1, "moved away")).delayedBy(std::chrono::milliseconds(300)));
    storeRoute(server, "Acme Org");

    auto login = showLogin();
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(test::pumpUntil([&] { return !delegate->policies.empty(); }));

    // The key came from storeRoute, so the credentials can leave for the old address without a key
    // request to it.
    EXPECT_EQ(server.hits("GET", kKeyPath), 0);
    // One post fails at the old address and one succeeds at the new one; the old address is not
    // tried again.
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 1);
    ASSERT_EQ(moved.hits("POST", kCredentialsPath), 1);
    EXPECT_EQ(moved.hits("GET", kPolicyPath), 1);
    EXPECT_EQ(AppUtility::getRouteAddress("acme"), movedBase.substr(0, movedBase.size() - 1));
    EXPECT_EQ(AppUtility::getRouteEnterprise("acme"), "Acme New");
    for (const auto& request : moved.requests()) {
        if (request.path == kCredentialsPath) {
            // The repeat must carry the organisation name from the new route, not the stored "Acme
            // Org".
            EXPECT_EQ(request.formValue("domain"), "Acme New");
        }
    }
    // The "moved away" refusal is swallowed, because the changed route gave the sign-in a second
    // chance that worked.
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(LoginTest, AnUnchangedRouteOnlyLogsSoAFailedSignInIsNotRepeated)
{
    // What is stored equals what the route request will answer, so there is no new address to try.
    // This is the counterpart of the wrong-password test, where no route was stored and the
    // credentials go out twice.
    storeRoute(server, "Acme Org");
    // The delay of 300 ms lets the route answer arrive first, so the refusal is judged with the
    // route already known to be unchanged.
    server.route("POST", kCredentialsPath,
                 Response::json(signInAnswer(1, "密码错误")).delayedBy(std::chrono::milliseconds(300)));
    auto login = showLogin();
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(waitForAlert());
    drain();
    EXPECT_EQ(alertMessage(), "密码错误");
    EXPECT_EQ(server.hits("GET", kStoredRoutePath), 1);
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 1);
}

TEST_F(LoginTest, ARouteFailureWhileTheCredentialsTravelShowsNothing)
{
    storeRoute(server, "Acme Org");
    // The credentials already travel on the stored route, so a failure of the route request
    // running beside them must not disturb the sign-in.
    server.route("GET", kStoredRoutePath, Response::empty(500));
    auto login = showLogin();
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(test::pumpUntil([&] { return !delegate->policies.empty(); }));
    // The failing route is asked three times. Waiting for the third request and then draining
    // gives the last failure time to show an alert, if it were to show one.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kStoredRoutePath) == 3; }));
    drain();
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 1);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(LoginTest, RouteAnswersThatPointNowhereUsableAreRefused)
{
    // Every field but the address is usable, so the file: scheme is what gets this route refused.
    // Nothing may be stored from it and no credentials may be sent.
    server.route("GET", kRoutePath,
                 Response::json(answer(R"({"result_code":0,"desc":"","result":{"address":"file:///etc",
                     "alive_address":"127.0.0.1:9","public_key":"http://127.0.0.1:1/key","org_name":"X"}})")));
    auto login = showLogin();
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(waitForAlert());
    EXPECT_EQ(alertMessage(), "路由获取失败, 无法登录");
    EXPECT_FALSE(AppUtility::getRouteAddress("acme"));
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 0);
    EXPECT_FALSE(login->isWaiting());
}

TEST_F(LoginTest, PolicyFailuresShowTheirMessageAndEndTheWait)
{
    struct Case {
        const char* name;
        platform::Dictionary info;
        const char* message;
    };
    // A policy counts only when both codes are present, readable and 0. A missing errorCode is
    // therefore a failure even beside a result_code of "0", and "ok" is not read as 0. The
    // server's desc is shown if it has one, as in the third case; an absent or empty one gives the
    // default text.
    const Case cases[] = {
        { "no error code", { { "result_code", "0" } }, "获取企业配置信息失败" },
        { "transport error", { { "errorCode", "-3" }, { "result_code", "0" } }, "获取企业配置信息失败" },
        { "refused", { { "errorCode", "0" }, { "result_code", "5" }, { "desc", "未开通" } }, "未开通" },
        { "refused without a text", { { "errorCode", "0" }, { "result_code", "5" } }, "获取企业配置信息失败" },
        { "unfilled record", { { "errorCode", "0" }, { "result_code", "-2" }, { "desc", "" } },
          "获取企业配置信息失败" },
        { "unreadable code", { { "errorCode", "0" }, { "result_code", "ok" } }, "获取企业配置信息失败" },
    };
    // One screen serves all cases here, unlike the sign-in failures above, which need a new screen
    // for each.
    auto login = showLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::PopupPanel::reset();
        platform::NotificationCenter::defaultCenter().post("GETPOLICY_NOTIFICATION", c.info);
        EXPECT_EQ(alertMessage(), c.message);
        EXPECT_FALSE(login->isWaiting());
    }
    EXPECT_TRUE(delegate->policies.empty());
}

TEST_F(LoginTest, APolicyAnswerThatFillsNothingFailsTheSignIn)
{
    // All three bodies have the outer code 0, so the exchange itself succeeds and the content has
    // to be judged: an empty record, an array where a record belongs, and a result_code of true
    // with an empty policy. None carries a desc, hence the default message.
    for (const char* body : { R"({"code":0,"zumet":{}})", R"({"code":0,"msg":"ok","zumet":[]})",
                              R"({"code":0,"zumet":{"result_code":true,"result":{"policy":{}}}})" }) {
        SCOPED_TRACE(body);
        ui::PopupPanel::reset();
        server.route("GET", kPolicyPath, Response::json(body));
        auto login = showLogin(true);
        fill(*login, "acme", "zhang", "secret12");
        tap(*login, LoginViewController::kLoginButtonTag);
        ASSERT_TRUE(waitForAlert());
        EXPECT_EQ(alertMessage(), "获取企业配置信息失败");
        EXPECT_FALSE(login->isWaiting());
        EXPECT_TRUE(delegate->policies.empty());
        drain();
    }
}

TEST_F(LoginTest, AServerWithANewKeyIsAskedForItOnceAndTheSignInRepeatedOnce)
{
    // The stored key is an old one of the enterprise; the server now holds
    // `key`. It refuses the envelope it cannot open, in its own words or with
    // an error status.
    const testserver::RsaKeyPair old;
    // The refusal comes either as status 200 with a code of 1 and a message, or as a plain text
    // with status 400. Both have to lead to a key fetch.
    for (const Response& refusal : { Response::json(R"({"code":1,"msg":"请求无法解密"})"),
                                     Response::text("bad envelope\n", 400) }) {
        SCOPED_TRACE(refusal.status);
        ui::PopupPanel::reset();
        delegate->policies.clear();
        // Hit counts add up over the server's life, so they are cleared to make the expected
        // single key request hold for each pass.
        server.clearRecords();
        server.setBadEnvelopeResponse(refusal);
        storeRoute(server, "Acme Org");
        // Has to follow storeRoute, which has just stored the server's current key under the same
        // name.
        AppUtility::setPublicKeyDomain(old.publicKeyBase64(), "acme");
        auto login = showLogin(true);
        fill(*login, "acme", "zhang", "secret12");
        tap(*login, LoginViewController::kLoginButtonTag);
        ASSERT_TRUE(test::pumpUntil([&] { return !delegate->policies.empty(); }));
        EXPECT_EQ(server.hits("GET", kKeyPath), 1);
        // At least one post refused because of the old key and one accepted after the fetch.
        EXPECT_GE(server.hits("POST", kCredentialsPath), 2);
        EXPECT_EQ(AppUtility::getPublicKey("acme"), server.publicKeyBase64());
        EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
        drain();
    }
}

TEST_F(LoginTest, AKeyThatStillDoesNotOpenEndsTheSignInAfterOneRepeat)
{
    // The key address hands out the old key again: one fetch, one repeat,
    // then the failure is shown.
    const testserver::RsaKeyPair old;
    server.setBadEnvelopeResponse(Response::json(R"({"code":1,"msg":"请求无法解密"})"));
    // The fetch succeeds but brings back the key already in use, so the repeated post cannot be
    // opened either.
    server.route("GET", kKeyPath, Response::json(answer(R"({"key_str":")" + old.publicKeyBase64() + R"("})")));
    storeRoute(server, "Acme Org");
    AppUtility::setPublicKeyDomain(old.publicKeyBase64(), "acme");
    auto login = showLogin(true);
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(waitForAlert());
    drain();
    EXPECT_EQ(alertMessage(), "请求无法解密");
    EXPECT_EQ(server.hits("GET", kKeyPath), 1);
    // The first post and its one repeat. Without that bound, a server that keeps handing out a
    // wrong key would keep the screen fetching and posting.
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 2);
    EXPECT_FALSE(login->isWaiting());
    EXPECT_TRUE(delegate->policies.empty());

    // A key fetch that fails after such an answer ends the wait too.
    ui::PopupPanel::reset();
    // The stored key is still the old one, so the new tap is refused again and asks for a key, and
    // this time the request itself fails.
    server.route("GET", kKeyPath, Response::empty(500));
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(waitForAlert());
    drain();
    EXPECT_FALSE(login->isWaiting());
    EXPECT_TRUE(delegate->policies.empty());
}

TEST_F(LoginTest, AnAttemptThatShowedItsFailureIgnoresItsLateAnswers)
{
    // A stored route without its key: the key request fails at once, the
    // route answers afterwards.
    const std::string base = server.baseUrl();
    AppUtility::setRouteAddressDomain(base.substr(0, base.size() - 1), "acme");
    AppUtility::setRouteAliveAddressDomain("127.0.0.1:9", "acme");
    AppUtility::setRouteEnterpriseDomain("Acme Org", "acme");
    AppUtility::setPublicKeyAddressDomain(base + "key", "acme");
    AppUtility::setPublicKeyAddressForlogic(base + "key");
    // The first key request fails; a second one would succeed.
    server.script("GET", kKeyPath,
                  { Response::json(R"({"code":1,"msg":"密钥服务不可用"})"),
                    Response::json(answer(R"({"key_str":")" + server.publicKeyBase64() + R"("})")) });
    const std::string route = answer(R"({"result_code":0,"desc":"","result":{"address":")"
                                     + base.substr(0, base.size() - 1) + R"(","alive_address":"127.0.0.1:9","public_key":")"
                                     + base + R"(key","org_name":"Acme Org"}})");
    // Half a second is enough for the key failure to be shown first, so this answer reaches an
    // attempt that is already over.
    server.route("GET", kStoredRoutePath, Response::json(route).delayedBy(std::chrono::milliseconds(500)));
    auto login = showLogin(true);
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(waitForAlert());
    EXPECT_FALSE(login->isWaiting());
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kStoredRoutePath) == 1; }));
    test::pumpUntil([] { return false; }, 1.0); // past the route's answer
    // The route's answer neither asks for the key again nor signs in.
    EXPECT_EQ(server.hits("GET", kKeyPath), 1);
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 0);
    EXPECT_TRUE(delegate->policies.empty());
    EXPECT_FALSE(login->isWaiting());

    // A new tap is a new attempt, which signs in.
    ui::PopupPanel::reset();
    // Replaces the scripted pair of answers with a fixed good one. The fields still hold their
    // texts, so a tap is enough to start the new attempt.
    server.route("GET", kKeyPath, Response::json(answer(R"({"key_str":")" + server.publicKeyBase64() + R"("})")));
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_TRUE(test::pumpUntil([&] { return !delegate->policies.empty(); }));
    // One post in total, since the failed attempt got no further than the key.
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 1);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert(), nullptr);
}

TEST_F(LoginTest, PostLoginStepsAndCallerDataCheckRunThroughTheEnvironment)
{
    // Each hook adds its name to this list, so one comparison checks both which hooks ran and in
    // what order. The hooks capture by reference, so changing `directory` later changes what the
    // installed environment answers.
    std::vector<std::string> calls;
    bool directory = false;
    LoginViewController::Environment env;
    env.closeDirectory = [&] { calls.push_back("close"); };
    env.clearCallerLookupCaches = [&] { calls.push_back("caches"); };
    env.writeIncomingShowFileIfDownloadDb = [&] { calls.push_back("handoff"); };
    env.setEnterpriseName = [&](const std::string& name) { calls.push_back("enterprise " + name); };
    env.contactsGetKey = [&] { calls.push_back("keys"); };
    env.canReadCallLog = [] { return true; };
    env.directoryExists = [&] { return directory; };
    env.contactsGetStatus = [&] { calls.push_back("status"); };
    env.contactsGetAccessiableResources = [&] { calls.push_back("resources"); };
    LoginViewController::setEnvironment(env);

    auto login = showLogin();
    fill(*login, "acme", "zhang", "secret12");
    platform::NotificationCenter::defaultCenter().post("LOGIN_NOTIFICATION",
                                                       { { "errorCode", "0" }, { "result_code", "0" } });
    // The directory is closed and the caches are cleared before the hand-off and the new
    // enterprise name, and the keys are asked for last. The name passed on is the typed "acme".
    EXPECT_EQ(calls, (std::vector<std::string> { "close", "caches", "handoff", "enterprise acme", "keys" }));
    calls.clear();
    // The caller data check runs even though this policy failed. Without a directory it asks for
    // the resources; after `directory` turns true, the same post asks for the status instead.
    platform::NotificationCenter::defaultCenter().post("GETPOLICY_NOTIFICATION", { { "errorCode", "1" } });
    directory = true;
    platform::NotificationCenter::defaultCenter().post("GETPOLICY_NOTIFICATION", { { "errorCode", "1" } });
    EXPECT_EQ(calls, (std::vector<std::string> { "resources", "status" }));
}

TEST_F(LoginTest, TheFormIsCheckedBeforeAnythingIsSent)
{
    struct Case {
        const char* enterprise;
        const char* user;
        const char* password;
        const char* toast;
    };
    // The enterprise is checked first, so the all-empty form complains about it alone. "12345" has
    // five characters, one below the minimum of six.
    const Case cases[] = {
        { "", "", "", "企业名不能为空!" },
        { "acme", "", "secret12", "用户名或密码不能为空!" },
        { "acme", "zhang", "", "用户名或密码不能为空!" },
        { "acme", "zhang", "12345", "密码需为6-16位" },
    };
    auto login = showLogin();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toast);
        ui::Toast::reset();
        fill(*login, c.enterprise, c.user, c.password);
        tap(*login, LoginViewController::kLoginButtonTag);
        ASSERT_EQ(toastTexts(), std::vector<std::string> { c.toast });
        // front() is valid because the assertion above has established that exactly one toast is
        // showing.
        const auto shown = ui::Toast::visibleToasts().front();
        EXPECT_EQ(shown->position(), ui::ToastPosition::Top);
        EXPECT_EQ(shown->offset(), 70);
        EXPECT_FALSE(login->isWaiting());
    }
    // No network: the bottom toast, and nothing else.
    ui::Toast::reset();
    // The form is valid this time, so the missing network is the only thing that can stop the
    // sign-in.
    platform::Reachability::setNetworkStatusForTesting(platform::NetworkStatus::NotReachable);
    fill(*login, "acme", "zhang", "secret12");
    tap(*login, LoginViewController::kLoginButtonTag);
    ASSERT_EQ(ui::Toast::visibleToasts().size(), 1u);
    EXPECT_EQ(ui::Toast::visibleToasts().front()->position(), ui::ToastPosition::Bottom);
    EXPECT_EQ(ui::Toast::visibleToasts().front()->offset(), 60);
    EXPECT_FALSE(login->isWaiting());
    drain();
    EXPECT_EQ(server.requestCount(), 0u);
    // The upper edge of the length rule: 16 characters pass and 17 do not.
    EXPECT_TRUE(LoginViewController::CheckPassWord("1234567890123456"));
    EXPECT_FALSE(LoginViewController::CheckPassWord("12345678901234567"));
}

TEST_F(LoginTest, FieldsTakeThirtyCharactersAndThePasswordSixteen)
{
    auto login = showLogin();
    fill(*login, "", "", "");
    // typeText returns how many characters the field took, so 31 typed and 30 returned means the
    // last one was refused.
    EXPECT_EQ(ui::Driver::typeText(*login->accountField(), std::string(31, 'a')), 30u);
    // Two Chinese characters and 29 letters make 31 characters but 35 bytes in UTF-8. Taking 30 of
    // them shows that the limit counts characters, not bytes.
    EXPECT_EQ(ui::Driver::typeText(*login->enterpriseField(), "企业" + std::string(29, 'b')), 30u);
    EXPECT_EQ(ui::Driver::typeText(*login->passwordField(), std::string(17, 'p')), 16u);
    EXPECT_EQ(login->passwordField()->text(), std::string(16, 'p'));
}

// The remembered password belongs to the stored pair of enterprise and user, so it is shown only
// while both fields match that pair.
TEST_F(LoginTest, ClearingOrRetypingTheNamesEmptiesAndRefillsTheRememberedPassword)
{
    defaults().setObjectForKey("zhang", "userName");
    defaults().setObjectForKey("acme", "kEenterpriseName");
    defaults().setObjectForKey(true, LoginViewController::kRememberKey);
    LoginViewController::changePassWord("secret12");
    auto login = showLogin();
    EXPECT_EQ(login->passwordField()->text(), "secret12");

    ASSERT_TRUE(login->enterpriseField()->pressClearButton());
    EXPECT_EQ(login->passwordField()->text(), "");
    // The comparison is checked after the field gives up focus, so resignFirstResponder is part of
    // the retyping here.
    ui::Driver::typeText(*login->enterpriseField(), "acme");
    login->enterpriseField()->resignFirstResponder();
    EXPECT_EQ(login->passwordField()->text(), "secret12");

    // The account field held "zhang", so the added "x" makes it a user for whom nothing is
    // remembered.
    ui::Driver::typeText(*login->accountField(), "x");
    login->accountField()->resignFirstResponder();
    EXPECT_EQ(login->passwordField()->text(), "");
}

// The two switches depend on each other: automatic sign-in turns remembering on, and turning
// remembering off takes automatic sign-in with it. Turning remembering on again does not bring
// automatic sign-in back.
TEST_F(LoginTest, AutomaticSignInNeedsRememberingAndRememberingOffStopsIt)
{
    auto login = showLogin(true);
    tap(*login, LoginViewController::kAutoLoginButtonTag);
    EXPECT_TRUE(login->isAutoLogin());
    EXPECT_TRUE(login->isPasswordRemembered());
    EXPECT_TRUE(defaults().boolForKey(LoginViewController::kAutoLoginKey));
    EXPECT_TRUE(defaults().boolForKey(LoginViewController::kRememberKey));
    tap(*login, LoginViewController::kRememberButtonTag);
    EXPECT_FALSE(login->isAutoLogin());
    EXPECT_FALSE(login->isPasswordRemembered());
    EXPECT_FALSE(defaults().boolForKey(LoginViewController::kAutoLoginKey));
    tap(*login, LoginViewController::kRememberButtonTag);
    EXPECT_TRUE(login->isPasswordRemembered());
    EXPECT_FALSE(login->isAutoLogin());
}

// Cancelling applies to one screen: nothing is sent, but the password is still filled in and the
// stored flag stays on. The second screen therefore signs in with no fill and no tap.
TEST_F(LoginTest, ARememberedUserSignsInByItselfUnlessCancelled)
{
    defaults().setObjectForKey("zhang", "userName");
    defaults().setObjectForKey("acme", "kEenterpriseName");
    defaults().setObjectForKey(true, LoginViewController::kRememberKey);
    defaults().setObjectForKey(true, LoginViewController::kAutoLoginKey);
    LoginViewController::changePassWord("secret12");

    auto cancelled = showLogin(true);
    drain();
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(cancelled->isWaiting());
    EXPECT_EQ(cancelled->passwordField()->text(), "secret12");
    EXPECT_TRUE(defaults().boolForKey(LoginViewController::kAutoLoginKey));
    // A logout replaces the login screen; only one is ever alive.
    cancelled.reset();

    auto automatic = showLogin();
    ASSERT_TRUE(test::pumpUntil([&] { return !delegate->policies.empty(); }));
    EXPECT_EQ(server.hits("POST", kCredentialsPath), 1);
}

// The forgotten-password panel.

TEST_F(LoginTest, MailboxAddressesAreCheckedByTheirShape)
{
    struct Case {
        const char* address;
        bool accepted;
    };
    // The refused addresses each break one rule: an ending of one letter, an ending of five, a
    // space, and nothing before the @. The last one is well formed but 32 characters long.
    const Case cases[] = {
        { "a.b@mail.example.cn", true }, { "x_y%z+1@ab.co", true },  { "a@b.c", false },
        { "a@b.abcde", false },          { "a b@c.com", false },     { "@c.com", false },
        { "abcdefghijklmnopqrstuvw@abcd.com", false }, // does not fit the request's field
    };
    for (const Case& c : cases)
        EXPECT_EQ(ForgetPassWordViewHandel::CheckInput(c.address), c.accepted) << c.address;
}

// Takes one panel through four outcomes in turn: malformed address, refusal by the server,
// transport failure and success. Only success closes it by itself, so the steps before reuse the
// same field and button.
TEST_F(LoginTest, ForgottenPasswordIsRequestedAndItsAnswersShown)
{
    auto login = showLogin(true);
    tap(*login, LoginViewController::kForgetButtonTag);
    ASSERT_TRUE(login->forgetPassWordView());
    auto* field = dynamic_cast<ui::TextField*>(login->view()->viewWithTag(ForgetPassWordViewHandel::kEmailFieldTag));
    ASSERT_NE(field, nullptr);

    // A malformed address stays here.
    field->setText("not-an-address");
    tap(*login, ForgetPassWordViewHandel::kSendButtonTag);
    EXPECT_EQ(toastTexts(), std::vector<std::string> { "邮箱格式不正确!" });
    drain();
    EXPECT_EQ(server.requestCount(), 0u);

    // Refused: the server's description, the panel stays.
    ui::Toast::reset();
    // The result code is a text here, unlike the number in the credentials answer, and the
    // description sits inside "result".
    server.route("POST", kForgetPath, Response::json(answer(R"({"result_code":"1","result":{"desc":"无此邮箱"}})")));
    field->setText("a.b@x.y.com");
    tap(*login, ForgetPassWordViewHandel::kSendButtonTag);
    ASSERT_TRUE(test::pumpUntil([] { return hasToast("无此邮箱"); }));
    EXPECT_TRUE(login->forgetPassWordView());
    ASSERT_EQ(server.hits("POST", kForgetPath), 1);
    // The @ has to arrive percent-encoded as %40, as form data requires; the dots stay as they
    // are.
    EXPECT_NE(server.lastRequest()->body.find("email=a.b%40x.y.com"), std::string::npos);

    // A transport failure: two toasts, the panel stays.
    ui::Toast::reset();
    server.route("POST", kForgetPath, Response::empty(500));
    // The field still holds the valid address from the refused request, so tapping again sends it
    // once more.
    tap(*login, ForgetPassWordViewHandel::kSendButtonTag);
    ASSERT_TRUE(test::pumpUntil([] { return hasToast("确认邮件发送失败!"); }));
    EXPECT_EQ(toastTexts().size(), 2u);
    EXPECT_TRUE(login->forgetPassWordView());

    // Sent: the panel closes; opened again it is empty.
    ui::Toast::reset();
    server.route("POST", kForgetPath, Response::json(answer(R"({"result_code":"0"})")));
    tap(*login, ForgetPassWordViewHandel::kSendButtonTag);
    ASSERT_TRUE(test::pumpUntil([] { return hasToast("密码已发送到企业邮箱，请注意查收"); }));
    EXPECT_FALSE(login->forgetPassWordView());
    EXPECT_EQ(login->view()->viewWithTag(ForgetPassWordViewHandel::kEmailFieldTag), nullptr);
    // Opens the panel by the method instead of the button. The field is looked up anew because the
    // closed panel took its views out of the tree, and `field` belonged to them.
    login->addForgetView();
    auto* fresh = dynamic_cast<ui::TextField*>(login->view()->viewWithTag(ForgetPassWordViewHandel::kEmailFieldTag));
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->text(), "");
    tap(*login, LoginViewController::kCloseForgetButtonTag);
    EXPECT_FALSE(login->forgetPassWordView());
}

} // namespace
} // namespace logintest
