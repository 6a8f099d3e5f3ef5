// Buying and giving gifts from the conversation: the payment order and its
// signature, the settings and a missing payment client, the paid result and
// its credit with the gift service (bound to the order the payment names),
// credits that keep failing and their next sign-in, free gifts, owned gifts,
// and gift uses that fail.

#include "app/application/AppDelegate.h"
#include "app/assistant/AssistantGetGiftData.h"
#include "app/assistant/AssistantGiftItem.h"
#include "app/assistant/AssistantSendGiftView.h"
#include "app/assistant/AssistantSessionViewController.h"
#include "app/assistant/AssistantStores.h"
#include "foundation/ravo_log.h"
#include "platform/core/Files.h"
#include "platform/security/Crypto.h"
#include "platform/security/RsaKey.h"
#include "platform/services/PaymentClient.h"
#include "platform/services/PaymentOrders.h"
#include "platform/storage/PropertyList.h"
#include "platform/storage/Bundle.h"
#include "platform/text/PercentEncoding.h"
#include "platform/ui/Animation.h"
#include "platform/ui/ScreenDriver.h"
#include "tests/app/assistant/AssistantScreenFixture.h"
#include "tests/server/devserver/DemoPayments.h"

#include <json/writer.h>

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <regex>

namespace {

using assistantscreen_test::AssistantScreenTest;
using Session = AssistantSessionViewController;
using testserver::Request;
using testserver::Response;

// SetUp puts partner, seller and notify address into the user defaults, and ServerSide gives the
// same three to the demo merchant, so the order the app describes and the one the merchant expects
// agree. The order text expected in APricedGiftIsPaidWithAnOrderTheMerchantSigned repeats partner
// and seller literally, so a change here needs the same change there.
constexpr const char* kPartner = "2088101568358171";
constexpr const char* kSeller = "gifts@corvela-demo.cn";
constexpr const char* kNotify = "http://127.0.0.1:9/pay/notify.json";
constexpr const char* kStorePage = "http://127.0.0.1:9/store/payment-client";
constexpr const char* kBuyPath = "/gift/buy.json";
constexpr const char* kUsePath = "/gift/use.json";
constexpr const char* kSignPath = "/pay/sign_order.json";
constexpr const char* kRestorePath = "/gift/restore.json";

// One row for the gift table, which store() writes. The price stays text, as the table takes it:
// "0" makes a gift free, and a price such as "0.5" leads to a payment order.
struct StoredGift {
    std::string code;
    std::string name;
    std::string price;
    // How many are already owned. With 0 a priced gift has to be bought; with 1 or more, selecting
    // it sends one straight away.
    int number;
};

std::string json(const Json::Value& value)
{
    Json::StreamWriterBuilder builder;
    builder["emitUTF8"] = true;
    return Json::writeString(builder, value);
}

// The mask drops the file type bits, so a private file compares equal to 0600. A path that cannot
// be examined gives -1, which matches no mode, so a missing file fails the check instead of
// passing it.
int mode(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? static_cast<int>(info.st_mode & 0777) : -1;
}

class GiftPurchaseTest : public AssistantScreenTest {
public:
    void SetUp() override
    {
        AssistantScreenTest::SetUp();
        // A conversation opened by an earlier test made the order list, whose
        // observer the notification center has dropped since.
        AssistantGiftOrders::resetForTesting();
        AssistantGetGiftData::createGiftTable();
        auto& defaults = platform::UserDefaults::standard();
        defaults.setObjectForKey(kPartner, AlixPayHandle::kPartnerKey);
        defaults.setObjectForKey(kSeller, AlixPayHandle::kSellerKey);
        defaults.setObjectForKey(kNotify, AlixPayHandle::kNotifyURLKey);
        defaults.setObjectForKey(kStorePage, AlixPayHandle::kStorePageKey);
        // This pair plays the payment service. The public half goes into the defaults under the
        // payment client's key name, and the private half stays here for result() to sign with. It
        // is made anew for each test, so a result signed in one test does not verify in another.
        serviceKey = platform::RsaKey::generate(1024);
        ASSERT_TRUE(serviceKey);
        defaults.setObjectForKey(serviceKey->publicKeyPem(), platform::PaymentClient::kPublicKeyDefaultsKey);
        // The client is shared between tests and one of them sets this to false, so it is set
        // again before each test.
        platform::PaymentClient::shared().setClientInstalled(true);

        server.route("POST", kSignPath, [side = side](const Request& request) {
            // Read at every request, so a test can switch the failure on or off while its screen
            // stays open.
            if (side->signFails)
                return Response::empty(500);
            return Response::json(json(side->merchant.signOrder(request)));
        });
        // The answer does not depend on what was sent, so the tests look at the recorded requests
        // to check gift, count and order id. Its inner object uses return_code and mess, where the
        // use and restore answers have result_code and desc.
        server.route("POST", kBuyPath, [side = side](const Request&) {
            return side->failingCredits ? Response::empty(500)
                                  : Response::json(R"({"code":0,"msg":"","gift":{"return_code":0,"mess":"ok"}})");
        });
        server.route("GET", kUsePath, [side = side](const Request& request) {
            if (side->useAnswer == "fail")
                return Response::empty(500);
            // "ID" stands for the uuid the use was sent with.
            std::string body = side->useAnswer;
            // The search includes the quotes, so at + 1 steps over the opening one and two
            // characters are replaced: "gift_uuid":"ID" becomes "gift_uuid":"<uuid sent>". An
            // answer without "ID" goes out unchanged, which the refusal that names no gift relies
            // on.
            if (const auto at = body.find("\"ID\""); at != std::string::npos)
                body.replace(at + 1, 2, request.queryValue("gift_uuid").value_or(""));
            return Response::json(body);
        });
        // An empty list is enough here, as the tests count how often the gift list is asked for
        // and do not look at what comes back.
        server.route("GET", kRestorePath,
                     Response::json(R"({"code":0,"msg":"","gifts":{"result_code":0,"desc":"","gift":[]}})"));
    }

    // The shared payment handle, order list and gift data are let go before the base fixture is
    // taken down, the reverse of SetUp, where the base comes first.
    void TearDown() override
    {
        ui::Animation::reset();
        AlixPayHandle::attemptDealloc();
        AssistantGiftOrders::resetForTesting();
        AssistantGetGiftData::attemptDealloc();
        AssistantScreenTest::TearDown();
    }

    // Tests that open a conversation call this before open(), so that the gift view has the rows
    // item() looks for.
    static void store(const std::vector<StoredGift>& gifts)
    {
        for (const StoredGift& gift : gifts)
            storeGift(gift.code, gift.name, gift.price, gift.number, "0", "");
    }

    // Reads the gift data's own list, not the screen's items, so a test can tell that a change was
    // recorded and not merely shown. An unknown code gives -1, which keeps "not in the list" apart
    // from "none owned".
    static int storedCount(const std::string& code)
    {
        for (const auto& gift : AssistantGetGiftData::getGiftList())
            if (gift->m_giftCode == code)
                return gift->m_number;
        return -1;
    }

    // Leaves the gift view open, which item() and buyOnSheet() need. The id "7" comes back as
    // ua_id in the gift use requests.
    std::shared_ptr<Session> open()
    {
        storeAssistant("7", "小薇", 2);
        auto screen = Session::initWithAssistantData(rowOf("7"));
        show(screen);
        screen->toSendGift();
        return screen;
    }

    // Searches the gift view's items, the same objects the screen counts up and down. If the code
    // is missing, the failure is recorded and a new item returned, so callers can dereference the
    // result without a crash hiding the real cause.
    static std::shared_ptr<AssistantGiftItem> item(Session& screen, const std::string& code)
    {
        for (const auto& gift : screen.m_sendGiftView()->dataArray)
            if (gift->m_giftCode == code)
                return gift;
        ADD_FAILURE() << code;
        return AssistantGiftItem::init();
    }

    // Chooses `count` of a priced gift on the buy sheet and presses buy.
    static void buyOnSheet(Session& screen, const std::string& code, int count)
    {
        // The sheet starts at one, so the loop presses "add" count - 1 times: for 3 it runs with i
        // = 1 and i = 2. The gift must have none owned, because selecting an owned one sends it
        // and no purchase follows.
        auto panel = screen.m_sendGiftView();
        panel->giftSelected(*item(screen, code));
        for (int i = 1; i < count; ++i)
            panel->numTextAdd();
        panel->buyBtnClick();
    }

    // Matches the path alone, whatever the method, and keeps the order in which the server lists
    // the requests; back() is therefore the latest one.
    std::vector<Request> requestsTo(const std::string& path) const
    {
        std::vector<Request> found;
        for (const Request& request : server.requests())
            if (request.path == path)
                found.push_back(request);
        return found;
    }

    // The order the payment client was last handed, once it has one more.
    std::string waitForPayment(std::size_t count = 1)
    {
        // The count covers the whole test, not the time since the last call: waitForPayment(2)
        // waits for two payments and returns the second, requests[1]. On a timeout the failure is
        // recorded and an empty string returned, so the index never runs past the end. ASSERT
        // cannot be used, since the function returns a value.
        EXPECT_TRUE(test::pumpUntil([&] { return platform::PaymentClient::shared().requests().size() >= count; }));
        const auto requests = platform::PaymentClient::shared().requests();
        return requests.size() >= count ? requests[count - 1].outTradeNo : std::string();
    }

    // The payment application's return for `order`, signed by the payment service.
    std::string result(const std::string& order, int status = platform::PaymentClient::kStatusPaid)
    {
        // The signature covers exactly this text, quotes included. The text says success="true"
        // whatever the status, because the status travels separately in the URL; a result with
        // status 6001 is thus still correctly signed and has to be told apart by its status.
        const std::string text = R"(partner=")" + std::string(kPartner) + R"("&out_trade_no=")" + order
            + R"("&success="true")";
        return platform::PaymentClient::resultURL(AlixPayHandle::kURLScheme, status, "ok", text,
                                                  platform::Crypto::base64Encode(*serviceKey->signSha1(text)));
    }

    // Comes in through the delegate's URL entry, the way another application returns to this one,
    // so the tests cover the route from the URL to the order as well.
    void returnFromPayment(const std::string& url) { appDelegate.applicationHandleOpenURL(ui::Application::shared(), url); }

    std::string lastToast() const { return toasts.empty() ? std::string() : toasts.back().text; }

    static constexpr const char* kUseAccepted
        = R"({"code":0,"msg":"","gift":{"result_code":0,"desc":"ok","gift_uuid":"ID"}})";
    // What the server's routes read. The server outlives this fixture's own
    // members, and a request the screen sent last may be answered while they
    // go, so the routes hold this rather than the fixture.
    struct ServerSide {
        // The merchant's own prices, kept apart from the gift table. A test can store a gift at
        // another price, as "cheap" does with 0.01 against 8 here, and see the order refused.
        // std::less<> lets the map be searched with a string_view without building a string.
        devserver::DemoPayments merchant {
            [](std::string_view code) -> std::optional<devserver::DemoPayments::Priced> {
                static const std::map<std::string, devserver::DemoPayments::Priced, std::less<>> catalogue {
                    { "flower", { "鲜花", "0.5" } }, { "coffee", { "咖啡", "5" } }, { "quote", { "鲜\"花&", "1" } },
                    { "cheap", { "礼盒", "8" } },
                };
                const auto found = catalogue.find(code);
                // A code outside the catalogue has no price. The explicit std::optional gives both
                // branches a common type, which nullopt and a bare Priced do not have.
                return found == catalogue.end() ? std::nullopt : std::optional(found->second);
            },
            { kPartner, kSeller, kNotify }
        };
        std::atomic<bool> signFails { false };
        std::atomic<bool> failingCredits { false };
        std::string useAnswer { kUseAccepted }; // "fail": status 500
    };
    // Must stay above the references below: members are initialised in the order they are
    // declared, and those bind to what this points at.
    std::shared_ptr<ServerSide> side { std::make_shared<ServerSide>() };
    devserver::DemoPayments& merchant { side->merchant };
    std::atomic<bool>& signFails { side->signFails };
    std::atomic<bool>& failingCredits { side->failingCredits };
    std::string& useAnswer { side->useAnswer };
    // Empty until SetUp generates the key; result() dereferences it without a check, so it can be
    // called only after that.
    std::optional<platform::RsaKey> serviceKey;
    AppDelegate appDelegate;
};

TEST_F(GiftPurchaseTest, TheOrderTextHasItsSevenPiecesWithValuesAsTheyAre)
{
    struct Case {
        float unit;
        int count;
        std::string name;
        std::string fee;
    };
    // The fee is unit price times count, written with two decimals: 0.5 × 3 gives "1.50" and 2.5 ×
    // 80 gives "200.00". These values are exact as floats, so rounding plays no part. The last
    // name shows that a quote and an ampersand go into the text without escaping.
    for (const Case& c : { Case { 0.5f, 3, "鲜花", "1.50" }, Case { 5, 1, "咖啡", "5.00" },
                           Case { 2.5f, 80, "鲜\"花&", "200.00" } }) {
        Product product;
        product.subject = c.name;
        product.body = AlixPayHandle::kBody;
        product.price = c.unit * static_cast<float>(c.count);
        EXPECT_EQ(AlixPayHandle::orderSpec("P", "S", "T", product, "N"),
                  "partner=\"P\"&seller=\"S\"&out_trade_no=\"T\"&subject=\"" + c.name
                      + "\"&body=\"Corvela礼物\"&total_fee=\"" + c.fee + "\"&notify_url=\"N\"");
    }
    // The signature arrives percent-encoded and is placed as it is. Encoding it again would turn
    // "a%2B" into "a%252B", and the signature would no longer decode to what was signed.
    EXPECT_EQ(AlixPayHandle::signedOrderString("spec", "a%2B"), "spec&sign=\"a%2B\"&sign_type=\"RSA\"");
}

TEST_F(GiftPurchaseTest, APricedGiftIsPaidWithAnOrderTheMerchantSigned)
{
    store({ { "flower", "鲜花", "0.5", 0 } });
    auto screen = open();
    buyOnSheet(*screen, "flower", 3);
    const std::string order = waitForPayment();

    const auto payment = platform::PaymentClient::shared().requests().at(0);
    EXPECT_EQ(payment.urlScheme, "tavrinEnterprisecorvelassistant");
    EXPECT_TRUE(std::regex_match(order, std::regex("[0-9A-F]{8}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{4}-[0-9A-F]{12}")))
        << order;
    const std::string spec = "partner=\"2088101568358171\"&seller=\"gifts@corvela-demo.cn\"&out_trade_no=\"" + order
        + "\"&subject=\"鲜花\"&body=\"Corvela礼物\"&total_fee=\"1.50\"&notify_url=\"" + kNotify + "\"";
    // rfind with position 0 can match only at the start, so this asks whether the string begins
    // with the spec followed by the signature's opening.
    ASSERT_EQ(payment.orderString.rfind(spec + "&sign=\"", 0), 0u) << payment.orderString;
    const std::string tail = "\"&sign_type=\"RSA\"";
    ASSERT_TRUE(payment.orderString.ends_with(tail));
    // The piece &sign=" is 7 characters long, so the signature starts at spec.size() + 7. Its
    // length is what remains after taking away the spec, those 7 and the tail, which begins with
    // the closing quote.
    const std::string signature = payment.orderString.substr(spec.size() + 7,
                                                             payment.orderString.size() - spec.size() - 7 - tail.size());
    EXPECT_TRUE(std::regex_match(signature, std::regex("([A-Za-z0-9]|%[0-9A-F]{2})+"))) << signature;
    // A percent sign is certain, not just likely: 128 bytes are 42 groups of three and two left
    // over, so the Base64 text ends with one "=", which has to appear as %3D.
    EXPECT_NE(signature.find("%"), std::string::npos); // Base64's "+", "/" or "=" at least once in 128 bytes
    const auto key = platform::RsaKey::fromPublicKey(merchant.merchantPublicKey());
    ASSERT_TRUE(key);
    // Undoes the encodings in reverse, percent first and Base64 second, and checks against the
    // spec alone. The sign and sign_type pieces are not part of what was signed.
    EXPECT_TRUE(key->verifySha1(spec, platform::Crypto::base64Decode(*platform::text::percentDecode(signature))));

    const auto signing = requestsTo(kSignPath);
    ASSERT_EQ(signing.size(), 1u);
    EXPECT_EQ(signing[0].fieldValue("gift"), "flower");
    EXPECT_EQ(signing[0].fieldValue("num"), "3");
    EXPECT_EQ(signing[0].fieldValue("token"), "tok-1");
    // Kept, privately, until its credit is answered; nothing is recorded yet.
    const auto listed = AssistantGiftOrders::orders();
    // The order is on the list by the time the client has it, so a result that comes back later
    // can be matched to its gift and count.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].outTradeNo, order);
    EXPECT_EQ(listed[0].giftCode, "flower");
    EXPECT_EQ(listed[0].count, 3);
    EXPECT_EQ(mode(AssistantGiftOrders::path()), 0600);
    EXPECT_EQ(mode(std::filesystem::path(AssistantGiftOrders::path()).parent_path()), 0700);
    // Being handed to the payment client is not being paid: the gift service hears nothing and the
    // owned count stays at 0 until a paid result returns.
    EXPECT_EQ(server.hits("*", kBuyPath), 0);
    EXPECT_EQ(storedCount("flower"), 0);
}

TEST_F(GiftPurchaseTest, AnOrderTheMerchantWouldNotMakeStartsNoPayment)
{
    struct Case {
        const char* what;
        StoredGift gift;
        bool signFails;
    };
    // The first two are turned down by the merchant's answer, for the name and for 0.01 against
    // its own price of 8. The third has a sound order, and the route itself answers 500. The app
    // has to end in the same state after all three.
    const Case cases[] = {
        { "a quote and an ampersand in the name", { "quote", "鲜\"花&", "1", 0 }, false },
        { "a price below the merchant's", { "cheap", "礼盒", "0.01", 0 }, false },
        { "the signing request fails", { "coffee", "咖啡", "5", 0 }, true },
    };
    store({ cases[0].gift, cases[1].gift, cases[2].gift });
    auto screen = open();
    // Counts one signing request per case, which shows that the purchase got as far as the
    // merchant and was not stopped earlier in the app.
    std::size_t signings = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        signFails = c.signFails;
        toasts.clear();
        buyOnSheet(*screen, c.gift.code, 1);
        ++signings;
        // No payment will arrive to wait for, so the wait is for the signing to finish. The count
        // checked next confirms that a request really went out.
        ASSERT_TRUE(test::pumpUntil([&] { return AlixPayHandle::shareAlixPayHandle()->signingUnderWay() == 0; }));
        EXPECT_EQ(requestsTo(kSignPath).size(), signings);
        if (c.gift.code == "quote") {
            // The name reaches the merchant whole, its quote and ampersand included, so the
            // ampersand did not cut the form field short.
            EXPECT_NE(requestsTo(kSignPath).back().fieldValue("order_spec").find("&subject=\"鲜\"花&\"&"),
                      std::string::npos);
        }
        // Nothing may remain of a refused purchase: no payment handed over, the general error
        // shown, and no order on the list that a later sign-in would have to deal with.
        EXPECT_TRUE(platform::PaymentClient::shared().requests().empty());
        EXPECT_EQ(lastToast(), platform::Bundle::localizedString("CVNET_ERROR_MESSAGE"));
        EXPECT_TRUE(AssistantGiftOrders::orders().empty());
    }
}

TEST_F(GiftPurchaseTest, MissingSettingsOrAMissingPaymentClientStopThePurchase)
{
    store({ { "coffee", "咖啡", "5", 0 } });
    auto screen = open();
    // One setting is emptied at a time and put back at the end of the pass, so the second pass
    // shows that a missing seller is enough by itself, and the purchase after the loop has both
    // again.
    for (const char* key : { AlixPayHandle::kPartnerKey, AlixPayHandle::kSellerKey }) {
        SCOPED_TRACE(key);
        auto& defaults = platform::UserDefaults::standard();
        const platform::Value kept = defaults.objectForKey(key);
        defaults.setObjectForKey("", key);
        screen->buyGift(item(*screen, "coffee"), 1);
        ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
        EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "缺少partner或者seller。");
        // Closes the alert so that the next pass cannot mistake this one for its own.
        ui::ScreenDriver::pressAlertButton(0);
        defaults.setObjectForKey(kept, key);
    }
    // The settings are checked before the merchant is asked, so neither pass sends a signing
    // request.
    EXPECT_EQ(server.hits("*", kSignPath), 0);

    platform::PaymentClient::shared().setClientInstalled(false);
    screen->buyGift(item(*screen, "coffee"), 1);
    // The settings alert is there as soon as buyGift returns; this one may take until later, so it
    // is pumped for.
    ASSERT_TRUE(test::pumpUntil([] { return ui::ScreenDriver::presentedAlert() != nullptr; }));
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "您还没有安装支付宝的客户端，请先装。");
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->tag(), AlixPayHandle::kNotInstalledTag);
    // The store page opens when the alert's button is pressed and not before.
    EXPECT_TRUE(ui::Application::shared().openedURLs().empty());
    ui::ScreenDriver::pressAlertButton(0);
    EXPECT_EQ(ui::Application::shared().openedURLs(), (std::vector<std::string> { kStorePage }));
    EXPECT_TRUE(platform::PaymentClient::shared().requests().empty());
    EXPECT_TRUE(AssistantGiftOrders::orders().empty());
    settle();
    EXPECT_EQ(server.hits("*", kBuyPath), 0);
}

TEST_F(GiftPurchaseTest, APaidResultCreditsTheOrderItNamesOnce)
{
    store({ { "flower", "鲜花", "0.5", 0 }, { "coffee", "咖啡", "5", 0 } });
    auto screen = open();
    buyOnSheet(*screen, "flower", 3);
    const std::string flowers = waitForPayment(1);
    // Another gift is chosen before the first payment comes back.
    buyOnSheet(*screen, "coffee", 1);
    const std::string coffee = waitForPayment(2);
    // Any value other than 0 will do: it makes the reset to 0 checked after the paid result
    // visible.
    screen->requestCount = 5;

    // The order must survive this, because the paid result for the same order further down still
    // has to find it and credit it.
    returnFromPayment(result(flowers, 6001)); // not paid
    // The test does not say whether an alert appears, but one left open must not get in the way of
    // the next step.
    if (ui::ScreenDriver::presentedAlert())
        ui::ScreenDriver::pressAlertButton(0);
    // Correctly signed and paid, but for an order that was never made here, so there is no gift or
    // count to credit.
    returnFromPayment(result("0F0F0F0F-0000-4000-8000-000000000000")); // no such order
    if (ui::ScreenDriver::presentedAlert())
        ui::ScreenDriver::pressAlertButton(0);
    settle();
    EXPECT_EQ(server.hits("*", kBuyPath), 0);
    EXPECT_EQ(item(*screen, "flower")->m_number, 0);

    // Coffee was chosen last and is still unpaid. The flowers must be credited because the result
    // names their order; going by the latest choice would credit the wrong gift.
    returnFromPayment(result(flowers));
    // Checked without pumping: the count goes up when the paid result arrives, before the gift
    // service has answered.
    EXPECT_EQ(item(*screen, "flower")->m_number, 3);
    EXPECT_EQ(item(*screen, "coffee")->m_number, 0);
    EXPECT_EQ(storedCount("flower"), 3);
    EXPECT_EQ(screen->requestCount, 0);
    EXPECT_EQ(screen->m_sendGiftView()->m_buyGiftView()->frame().x(), 320);
    // An order leaves the list once its credit is answered, which makes its absence the sign that
    // the request is complete.
    ASSERT_TRUE(test::pumpUntil([&] { return AssistantGiftOrders::find(flowers) == std::nullopt; }));
    const auto credits = requestsTo(kBuyPath);
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_EQ(credits[0].fieldValue("gift"), "flower");
    EXPECT_EQ(credits[0].fieldValue("num"), "3");
    EXPECT_EQ(credits[0].fieldValue("buy_uuid"), flowers);
    EXPECT_TRUE(AssistantGiftOrders::find(coffee)); // still unpaid

    // A replay credits nothing more.
    returnFromPayment(result(flowers));
    if (ui::ScreenDriver::presentedAlert())
        ui::ScreenDriver::pressAlertButton(0);
    settle();
    EXPECT_EQ(server.hits("*", kBuyPath), 1);
    EXPECT_EQ(item(*screen, "flower")->m_number, 3);
}

TEST_F(GiftPurchaseTest, ACreditThatKeepsFailingIsKeptAndSentAgainAtTheNextSignIn)
{
    store({ { "flower", "鲜花", "0.5", 0 } });
    test::TempDir logs;
    // Logging has to be running before the purchase, so that the line about the abandoned credit
    // lands in this folder.
    ASSERT_EQ(ravo_log_init(logs.path().c_str()), 0);
    auto screen = open();
    failingCredits = true;
    buyOnSheet(*screen, "flower", 2);
    const std::string order = waitForPayment();
    returnFromPayment(result(order));
    // The screen holds the order's id while it is trying and empties it when it gives up. Settling
    // afterwards gives a thirteenth try the chance to show itself.
    ASSERT_TRUE(test::pumpUntil([&] { return screen->buyUuid().empty(); }));
    settle();
    const auto credits = requestsTo(kBuyPath);
    // Twelve tries in all, the first included, every one with the same order id.
    EXPECT_EQ(credits.size(), 12u);
    for (const Request& credit : credits)
        EXPECT_EQ(credit.fieldValue("buy_uuid"), order);
    // Giving up ends the tries for now but does not lose the purchase: the order stays for the
    // next sign-in, and the two flowers stay counted on the screen.
    EXPECT_TRUE(AssistantGiftOrders::find(order));
    EXPECT_EQ(mode(AssistantGiftOrders::path()), 0600);
    EXPECT_EQ(item(*screen, "flower")->m_number, 2);

    // The next sign-in: one credit with the same id; once answered the order
    // goes and the gift list is asked for again.
    failingCredits = false;
    AssistantGiftOrders::shared().creditAtSignIn();
    ASSERT_TRUE(test::pumpUntil([&] { return !AssistantGiftOrders::find(order); }));
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", kRestorePath) == 1; }));
    const auto again = requestsTo(kBuyPath);
    // The twelve from before and a single new one.
    ASSERT_EQ(again.size(), 13u);
    EXPECT_EQ(again.back().fieldValue("buy_uuid"), order);
    // The log is closed before it is read, so that the text looked at is complete.
    ravo_log_shutdown();
    const std::string log = test::logFileText(logs.path());
    const std::string line = "gift order " + order + " not credited after 12 tries";
    // The line has to appear exactly once, not once per try: it is found, and a second search from
    // one character further on finds nothing.
    const auto first = log.find(line);
    EXPECT_NE(first, std::string::npos) << log;
    EXPECT_EQ(log.find(line, first + 1), std::string::npos);

    // A later payment starts counting from nothing.
    screen->buyGift(item(*screen, "flower"), 1);
    returnFromPayment(result(waitForPayment(2)));
    EXPECT_EQ(screen->requestCount, 0);
}

TEST_F(GiftPurchaseTest, AtSignInPaidOrdersAreCreditedUnpaidOnesKeptAndForgottenOnesDropped)
{
    store({ { "coffee", "咖啡", "5", 0 } });
    // Paid while no conversation was open.
    ASSERT_TRUE(AssistantGiftOrders::add({ "A-PAID", "coffee", 2 }));
    // Handing the order to the client directly takes the place of a purchase on a screen. Here the
    // text needs just the order id, as that is what ties the client's record to the entry on the
    // list.
    ASSERT_TRUE(platform::PaymentClient::shared().pay(R"(partner="p"&out_trade_no="A-PAID")", AlixPayHandle::kURLScheme));
    returnFromPayment(result("A-PAID"));
    ASSERT_TRUE(AssistantGiftOrders::add({ "B-UNPAID", "coffee", 1 }));
    ASSERT_TRUE(platform::PaymentClient::shared().pay(R"(partner="p"&out_trade_no="B-UNPAID")", AlixPayHandle::kURLScheme));
    // Unlike B-UNPAID, this one is never handed to the payment client. That is the sole difference
    // between the two, and it decides that one is kept and the other dropped.
    ASSERT_TRUE(AssistantGiftOrders::add({ "C-FORGOTTEN", "coffee", 1 }));
    settle();
    // With no conversation open the paid result is remembered but not credited; that waits for the
    // sign-in.
    EXPECT_EQ(server.hits("*", kBuyPath), 0);

    AssistantGiftOrders::shared().creditAtSignIn();
    ASSERT_TRUE(test::pumpUntil([&] { return !AssistantGiftOrders::find("A-PAID"); }));
    const auto credits = requestsTo(kBuyPath);
    ASSERT_EQ(credits.size(), 1u);
    EXPECT_EQ(credits[0].fieldValue("gift"), "coffee");
    EXPECT_EQ(credits[0].fieldValue("num"), "2");
    EXPECT_EQ(credits[0].fieldValue("buy_uuid"), "A-PAID");
    std::vector<std::string> left;
    for (const auto& order : AssistantGiftOrders::orders())
        left.push_back(order.outTradeNo);
    // A-PAID went because it was credited and C-FORGOTTEN because the client knows nothing of it.
    // B-UNPAID may still be paid, so it has to stay.
    EXPECT_EQ(left, (std::vector<std::string> { "B-UNPAID" }));
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", kRestorePath) == 1; }));
}

TEST_F(GiftPurchaseTest, AnOrderListThatCannotBeReadIsNeverWrittenOver)
{
    store({ { "coffee", "咖啡", "5", 0 } });
    auto screen = open();
    ASSERT_TRUE(AssistantGiftOrders::add({ "A-PAID", "coffee", 2 }));
    const std::string path = AssistantGiftOrders::path();
    // Kept so that a damaged list can be made from a real one further down.
    const std::string whole = *platform::Files::read(path);

    // A list that cannot be read (here a folder reached through a link in
    // its place) refuses the purchase and is left as it is.
    const std::string folder = path + ".folder";
    std::filesystem::create_directory(folder);
    std::filesystem::remove(path);
    // A folder cannot be read as a file, so reading fails although something is there. Replacing
    // the list would put a plain file where the link is, so the link still being there afterwards
    // shows that nothing was written over.
    std::filesystem::create_symlink(folder, path);
    buyOnSheet(*screen, "coffee", 1);
    ASSERT_TRUE(test::pumpUntil([&] { return AlixPayHandle::shareAlixPayHandle()->signingUnderWay() == 0; }));
    // The merchant was asked and the order signed; the purchase stops at keeping the order, before
    // the client gets it. A payment whose order is not on the list could not be credited.
    EXPECT_EQ(requestsTo(kSignPath).size(), 1u);
    EXPECT_TRUE(platform::PaymentClient::shared().requests().empty());
    EXPECT_EQ(lastToast(), platform::Bundle::localizedString("CVNET_ERROR_MESSAGE"));
    EXPECT_TRUE(std::filesystem::is_symlink(path));
    // Removing rewrites the list too, so it has to refuse in the same way and report it.
    EXPECT_FALSE(AssistantGiftOrders::remove("A-PAID"));
    EXPECT_TRUE(std::filesystem::is_symlink(path));

    // A damaged list is kept aside and a new one begun.
    std::filesystem::remove(path);
    // Half a property list can be read as bytes but not as a list, which is the case treated
    // differently from one that cannot be read at all.
    const std::string damaged = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(platform::Files::writeAtomically(path, damaged));
    buyOnSheet(*screen, "coffee", 1);
    const std::string order = waitForPayment();
    const auto listed = AssistantGiftOrders::orders();
    // A-PAID is not rescued from the damaged half, so the new list holds just the new order; the
    // old bytes are kept in the file set aside.
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].outTradeNo, order);
    EXPECT_EQ(test::setAsideContents(path), std::vector<std::string> { damaged });

    // An entry that is no order stays through a rewrite.
    platform::Array stored { platform::Value("not an order"), platform::Dictionary { { "out_trade_no", "B" } } };
    ASSERT_TRUE(platform::PropertyList::writeFile(path, stored));
    EXPECT_TRUE(AssistantGiftOrders::remove("B"));
    EXPECT_EQ(platform::PropertyList::readFile(path), platform::Value(platform::Array { stored[0] }));
}

TEST_F(GiftPurchaseTest, AFreeGiftIsRecordedThenSent)
{
    store({ { "rose", "玫瑰", "0", 0 } });
    auto screen = open();
    screen->buyGift(item(*screen, "rose"), 1);
    // The waiting view covers the screen while the purchase is under way and leaves its superview
    // once the gift is sent.
    ASSERT_TRUE(screen->waitingView());
    EXPECT_EQ(screen->waitingView()->superview(), screen->view().get());
    // Counted as owned at once; sending then takes it away again, so the count further down is
    // back at 0.
    EXPECT_EQ(item(*screen, "rose")->m_number, 1);
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", kUsePath) == 1; }));

    const auto buys = requestsTo(kBuyPath);
    ASSERT_EQ(buys.size(), 1u);
    EXPECT_EQ(buys[0].fieldValue("gift"), "rose");
    EXPECT_EQ(buys[0].fieldValue("num"), "1");
    // A free gift has no payment order, but its purchase still carries an id: 32 hexadecimal
    // digits and 4 hyphens make 36.
    EXPECT_EQ(buys[0].fieldValue("buy_uuid").size(), 36u);
    EXPECT_EQ(screen->waitingView()->superview(), nullptr);
    ASSERT_EQ(screen->m_sessionDataArray().size(), 1u);
    const auto sent = screen->m_sessionDataArray()[0].at("SessionItem").objectAs<AssistantSessionItem>();
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->cellType(), AssistantSessionItem::kGiftKind);
    EXPECT_EQ(sent->tmessage(), "[玫瑰]");
    // The use is sent under the message's own id. That is how an answer naming a gift_uuid finds
    // the row it belongs to.
    EXPECT_EQ(requestsTo(kUsePath)[0].queryValue("gift_uuid"), sent->client_mess_id());
    EXPECT_EQ(requestsTo(kUsePath)[0].queryValue("ua_id"), "7");
    EXPECT_EQ(item(*screen, "rose")->m_number, 0);
    EXPECT_EQ(storedCount("rose"), 0);
    EXPECT_EQ(screen->giftBGView()->superview(), nullptr);
}

TEST_F(GiftPurchaseTest, AFailedFreePurchaseSendsNothingAndIsNotRepeated)
{
    store({ { "rose", "玫瑰", "0", 0 } });
    auto screen = open();
    failingCredits = true;
    screen->buyGift(item(*screen, "rose"), 1);
    // The waiting view goes away on failure too, which marks the end of the attempt. Settling
    // after it leaves time for a repeat that must not come: a paid credit is tried twelve times, a
    // free purchase once.
    ASSERT_TRUE(test::pumpUntil([&] { return screen->waitingView()->superview() == nullptr; }));
    settle();
    EXPECT_EQ(server.hits("*", kBuyPath), 1);
    EXPECT_EQ(server.hits("*", kUsePath), 0);
    EXPECT_TRUE(screen->m_sessionDataArray().empty());
}

TEST_F(GiftPurchaseTest, AnOwnedPricedGiftIsSentWithoutAPurchase)
{
    store({ { "coffee", "咖啡", "5", 2 } });
    auto screen = open();
    // With two owned, selecting is enough: one is sent and both the screen's count and the
    // recorded one drop to 1, with no sheet, signing or purchase.
    screen->m_sendGiftView()->giftSelected(*item(*screen, "coffee"));
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", kUsePath) == 1; }));
    EXPECT_EQ(item(*screen, "coffee")->m_number, 1);
    EXPECT_EQ(storedCount("coffee"), 1);
    EXPECT_EQ(server.hits("*", kBuyPath), 0);
    EXPECT_EQ(server.hits("*", kSignPath), 0);
    EXPECT_EQ(screen->m_sessionDataArray().size(), 1u);
}

TEST_F(GiftPurchaseTest, AGiftUseThatFailsMarksItsRow)
{
    struct Case {
        const char* what;
        std::string answer;
        bool marked;
    };
    // A row is marked when the failure can be tied to it: by the gift_uuid in a refusal, or
    // because its own request failed. A refusal without the id points to no row, so that one stays
    // as it was.
    const Case cases[] = {
        { "refused, naming the gift", R"({"code":0,"msg":"","gift":{"result_code":2,"desc":"no","gift_uuid":"ID"}})", true },
        { "failed on the way", "fail", true },
        { "refused without naming the gift", R"({"code":0,"msg":"","gift":{"result_code":2,"desc":"no"}})", false },
        { "accepted", kUseAccepted, false },
    };
    // Enough owned for one send per case, so none of them fails for want of a gift.
    store({ { "coffee", "咖啡", "5", 10 } });
    auto screen = open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        useAnswer = c.answer;
        const int answered = server.hits("*", kUsePath);
        // The size before sending is the index the new row will have, since rows are added at the
        // end.
        const std::size_t row = screen->m_sessionDataArray().size(); // the first row first
        screen->sendGift(item(*screen, "coffee"));
        ASSERT_TRUE(test::pumpUntil([&] { return server.hits("*", kUsePath) == answered + 1; }));
        settle();
        ASSERT_EQ(screen->m_sessionDataArray().size(), row + 1);
        const auto shown = screen->m_sessionDataArray()[row].at("SessionItem").objectAs<AssistantSessionItem>();
        ASSERT_TRUE(shown);
        EXPECT_EQ(requestsTo(kUsePath).back().queryValue("gift_uuid"), shown->client_mess_id());
        EXPECT_EQ(shown->succese(), c.marked ? 0 : 1);
        // The mark has to be in the stored record as well as in the shown row, or it would be gone
        // when the conversation is loaded again. succese() is 0 for a failed message and 1
        // otherwise.
        const auto stored = SessionDataHandle::getRecordsByClient_mess_id(shown->client_mess_id());
        ASSERT_EQ(stored.size(), 1u);
        EXPECT_EQ(stored[0]->succese(), c.marked ? 0 : 1);
    }
    // Each use is taken off the count once answered, even where the refusal did not say which gift
    // it meant.
    EXPECT_EQ(AssistantAdapter::sharedAssistantAdapter()->giftsUnderWay(), 0u);
}

TEST_F(GiftPurchaseTest, WithoutANetworkNothingHappens)
{
    store({ { "rose", "玫瑰", "0", 0 }, { "coffee", "咖啡", "5", 1 } });
    auto screen = open();
    // Turned off after the conversation is open, so the calls below are what meets the missing
    // network.
    delegate->online = false;
    screen->buyGift(item(*screen, "rose"), 1);
    screen->buyGift(item(*screen, "coffee"), 1);
    screen->sendGift(item(*screen, "coffee"));
    settle();
    // One tip for each of the three calls: a free purchase, a priced one and a send. They stop
    // before the counts change, so there is nothing to take back: the rose stays at 0 and the
    // coffee at 1.
    EXPECT_EQ(delegate->topTips, 3);
    for (const char* path : { kBuyPath, kUsePath, kSignPath })
        EXPECT_EQ(server.hits("*", path), 0) << path;
    EXPECT_EQ(item(*screen, "rose")->m_number, 0);
    EXPECT_EQ(item(*screen, "coffee")->m_number, 1);
    EXPECT_TRUE(screen->m_sessionDataArray().empty());
}

} // namespace
