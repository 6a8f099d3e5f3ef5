/*
 * Runs the about screen against a local test server and checks its layout, the information
 * request, the cache, the QR picture and the phone, mail and web buttons. SetUp leaves a server
 * that answers version 1 with a picture that decodes; a test changes the routes, the files on disk
 * or the online flag before it opens the screen, because opening is what starts the asking. Tests
 * that expect an answer then settle before they read texts, files and hit counts. The cache and
 * picture files carry state from one opening to the next within a test.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/more/AboutOursViewController.h"
#include "app/proceeding/ProceedingAdapter.h"
#include "app/shell/CorvelaWebViewController.h"
#include "app/shell/LoadingView.h"
#include "app/shell/UserInfo.h"
#include "app/widgets/CustomPageControl.h"
#include "platform/core/Clock.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/device/MessageComposer.h"
#include "platform/security/Crypto.h"
#include "platform/ui/ImageView.h"
#include "tests/app/download/HostilePictures.h"
#include "platform/ui/Label.h"
#include "platform/ui/MailComposeViewController.h"

#include <sys/stat.h>

namespace {

using namespace morescreens;
using testserver::Response;

const char* const kInformation = "/app/downloadapp.json";
const char* const kPicture = "/pictures/code.png";
const char* const kPhone = "400-820-0101";
const char* const kMail = "service@example.com";

// Gives the permission bits alone, without the file type. A path that cannot be read gives 0,
// which matches none of the modes the tests expect, so a missing file fails the comparison.
mode_t modeOf(const std::string& path)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 0777) : 0;
}

class AboutOursViewControllerTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        // Written before a screen is built; the layout test finds this version again in the label
        // as " 0.1 版本".
        ASSERT_TRUE(platform::PropertyList::writeFile(bundle.file("Info.plist"),
                                                      platform::Dictionary { { "CFBundleVersion", "0.1" } }));
        writeSkinImage("corvela_logo_icon.png", screentest::kButtonRed, { 91, 91 });
        writeImage(output.file("code.png"), screentest::kBarBlue, { 50, 50 });
        // The bytes are read back from the file so that a stored picture can be compared with them
        // byte for byte. The read is dereferenced unchecked, so it relies on the write above
        // having worked.
        codePng = *platform::Files::read(output.file("code.png"));
        writeImage(output.file("other.png"), screentest::kBackOrange, { 40, 40 });
        otherPng = *platform::Files::read(output.file("other.png"));
        server.route("GET", kPicture, pictureAnswer(codePng));
        answerWith("1");
    }

    void TearDown() override
    {
        // The composer is shared by the whole process, so an automatic result left here would
        // reach later tests.
        platform::MessageComposer::shared().setAutomaticResult(std::nullopt);
        // Lets go of the fixture's own reference first, so that it does not keep the screen alive
        // through the base teardown.
        screen.reset();
        MoreScreensTest::TearDown();
        ProceedingAdapter::resetForTesting();
    }

    // Labels the bytes as a PNG whatever they hold, which lets a test serve a body that does not
    // decode under a picture's content type.
    static Response pictureAnswer(const std::string& bytes)
    {
        return Response::text(bytes).withHeader("Content-Type", "image/png");
    }

    // A successful answer of `version`; `picture` is the QR picture's path on
    // the server ("" for none).
    void answerWith(const std::string& version, const std::string& picture = kPicture,
                    const std::string& phone = platform::Crypto::base64Encode(kPhone),
                    const std::string& mail = platform::Crypto::base64Encode(kMail))
    {
        // The base address already ends in a slash, so the path gives up its own:
        // "/pictures/code.png" is appended as "pictures/code.png". An empty path must stay empty,
        // since that is the answer without a picture.
        const std::string image = picture.empty() ? "" : server.baseUrl() + picture.substr(1);
        // The values are pasted into the JSON without escaping, so arguments must hold no quotes
        // or backslashes. Phone and mail go in exactly as given: the defaults are Base64, and a
        // test may pass text that is not.
        server.route("POST", kInformation,
                     Response::json(R"({"code":0,"msg":"","zumet":{"result_code ":0,"timeaspn":1,"uid":2,)"
                                    R"("desc":"success","result":{"downloadversion":")"
                                    + version + R"(","downloadimg":")" + image + R"(","downloadurl":")"
                                    + server.baseUrl() + R"(help/index.html","downloadphone":")" + phone
                                    + R"(","downloademail":")" + mail + R"("}}})"));
    }

    // Shown from a menu screen, as the More menu pushes it.
    void open()
    {
        // Each call builds a fresh root and pushes a new screen on it, so a test can open several
        // times and see what the files on disk change. The root also gives the back button
        // something to return to.
        show(std::make_shared<ui::ViewController>());
        screen = AboutOursViewController::initWithElement(std::nullopt);
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
    }

    // Opens the screen and waits until it waits for nothing.
    void openAndSettle()
    {
        open();
        settle();
    }

    // Waits for both ends of the work: the loading view gone, and the download helper absent or
    // idle. One alone would not do, as the picture is fetched after the information has arrived.
    // Decoding is not covered; use pictureShown for that.
    void settle()
    {
        EXPECT_TRUE(test::pumpUntil([&] {
            return !screen->loadingview && !(screen->downloadhelper && screen->downloadhelper->isDownloading());
        }));
        // Any second ask is answered too.
        test::pumpUntil([] { return false; }, 0.3);
        ui::ScreenDriver::settle();
    }

    std::string phoneTitle() const { return screen->teleButton->currentTitle(); }
    std::string mailTitle() const { return screen->emailButton->currentTitle(); }
    std::string urlTitle() const { return screen->urlButton->currentTitle(); }
    // An image view may hold an image object without content, so being non-null is not enough.
    bool showsPicture() const
    {
        auto image = screen->downloadImageView->image();
        return image && !image->isEmpty();
    }

    // The picture is decoded on a worker: shown once the loop hears of it.
    bool pictureShown()
    {
        return test::pumpUntil([&] { return showsPicture(); }, 5);
    }

    // A cache as an earlier good answer leaves it.
    void writeCache(const std::string& version, const std::string& phone, const std::string& mail,
                    const std::string& url)
    {
        // Phone and mail are stored in Base64 and the address as plain text, the form the screen
        // itself writes. A failing ASSERT leaves just this helper, not the test that called it.
        ASSERT_TRUE(platform::PropertyList::writeFile(
            AboutOursViewController::cacheFilePath(),
            platform::Dictionary { { "iErrorCode", "0" }, { "downloadversion", version },
                                   { "downloadphone", platform::Crypto::base64Encode(phone) },
                                   { "downloademail", platform::Crypto::base64Encode(mail) },
                                   { "downloadurl", url } },
            0600, platform::Files::Parent::MakePrivate));
    }

    void writePicture(const std::string& bytes)
    {
        ASSERT_TRUE(platform::Files::writeAtomically(AboutOursViewController::imageFilePath(), bytes));
    }

    // Tells a missing file, which gives nullopt, from one that exists with other bytes.
    std::optional<std::string> pictureOnDisk() const
    {
        return platform::Files::read(AboutOursViewController::imageFilePath());
    }

    std::string codePng;
    std::string otherPng;
    // A second owner beside the navigation stack. A test that wants the screen released must drop
    // this one as well.
    std::shared_ptr<AboutOursViewController> screen;
};

TEST_F(AboutOursViewControllerTest, LayoutShowsTheProductVersionYearAndTwoCards)
{
    // Offline, so that no answer can change the texts while the layout is being checked.
    appDelegate->online = false;
    open();
    const auto texts = ui::Driver::visibleTexts(*screen->view());
    EXPECT_NE(std::find(texts.begin(), texts.end(), AboutOursViewController::kProductName), texts.end());
    EXPECT_EQ(screen->betaLabelVS->text(), " 0.1 版本");
    EXPECT_EQ(screen->betaLabelVS->frame(), ui::Rect(160, 150, 120, 25));
    const std::string year = Utility::stringFromDateFormat(platform::Clock::now(), "yyyy");
    const std::string copyright = screen->copyrightLabel->text();
    ASSERT_GE(copyright.size(), year.size());
    // The year comes from the platform clock, the same source the expectation uses, and follows a
    // dash as the end of a span of years.
    EXPECT_NE(copyright.find("-" + year), std::string::npos) << copyright;
    EXPECT_EQ(screen->navigationTitleLabel->text(), "关于我们");

    auto logos = ui::Driver::findAll<ui::ImageView>(*screen->view());
    // Searches by frame because the view holds several image views. The logo is centred: (320 -
    // 91) / 2 = 114.5.
    EXPECT_TRUE(std::any_of(logos.begin(), logos.end(), [](ui::ImageView* view) {
        return view->frame() == ui::Rect(114.5, 55, 91, 91) && view->image() && !view->image()->isEmpty();
    }));

    // The cards leave equal margins, 19 + 282 + 19 = 320, and two of them side by side make the
    // content 2 * 282 = 564 wide.
    EXPECT_EQ(screen->sv->frame(), ui::Rect(19, 190, 282, 186));
    EXPECT_EQ(screen->sv->contentSize().width, 564);
    EXPECT_EQ(screen->pageControl->frame(), ui::Rect(60, 346, 200, 30));
    EXPECT_EQ(screen->teleButton->frame(), ui::Rect(332, 70, 200, 25));
    struct Case {
        double offset;
        int page;
    };
    // The page is the offset divided by 282, rounded down: 281 is still page 0, 282 is page 1 and
    // 563 is still page 1. The step back to 0 checks that the control also follows in that
    // direction.
    for (const Case& c : { Case { 281, 0 }, Case { 282, 1 }, Case { 0, 0 }, Case { 563, 1 } }) {
        screen->sv->setContentOffset({ c.offset, 0 });
        EXPECT_EQ(screen->pageControl->currentPage(), c.page) << c.offset;
    }
    screen->pageControl->setCurrentPage(1);
    // The last case left the offset at 563. Scrolling back to 0 also moves the control to page 0,
    // so page 1 has to be chosen again before pageTurn reads it.
    screen->sv->setContentOffset({ 0, 0 });
    screen->pageControl->setCurrentPage(1);
    screen->pageTurn();
    // The condition is never true, so this simply runs the loop for half a second and gives the
    // scroll time to end at 1 * 282.
    test::pumpUntil([] { return false; }, 0.5);
    EXPECT_EQ(screen->sv->contentOffset().x, 282);
}

TEST_F(AboutOursViewControllerTest, OnlineShowsTheAnswerCachesItAndFetchesThePicture)
{
    // Taken on both sides of the request, so the timestamp can be checked against a range. Whole
    // seconds are compared, as the request carries no fraction.
    const auto before = static_cast<long long>(platform::Clock::now());
    openAndSettle();
    const auto after = static_cast<long long>(platform::Clock::now());
    const auto request = server.lastRequestTo(kInformation);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->fieldValue("token"), "tok");
    const std::string stamp = request->fieldValue("timestamp");
    ASSERT_FALSE(stamp.empty());
    // Checked before stoll, which would accept digits followed by other characters.
    EXPECT_EQ(stamp.find_first_not_of("0123456789"), std::string::npos) << stamp;
    EXPECT_GE(std::stoll(stamp), before);
    EXPECT_LE(std::stoll(stamp), after);
    EXPECT_EQ(phoneTitle(), std::string("电话:") + kPhone);
    EXPECT_EQ(mailTitle(), std::string("邮箱:") + kMail);
    EXPECT_EQ(urlTitle(), server.baseUrl() + "help/index.html");
    // Settling ends with the download, while decoding may still be under way, so the picture gets
    // a wait of its own.
    EXPECT_TRUE(pictureShown());
    EXPECT_EQ(pictureOnDisk(), codePng);
    EXPECT_EQ(server.hits("GET", kPicture), 1);
    // The first showing finds no cache and asks once more, never a third time.
    EXPECT_EQ(server.hits("POST", kInformation), 2);

    const auto cached = platform::PropertyList::readFile(AboutOursViewController::cacheFilePath());
    ASSERT_TRUE(cached && cached->isDictionary());
    // The cache keeps the Base64 text as it was received; decoding is left to the moment of
    // showing.
    EXPECT_EQ(userInfoText(cached->dictionary(), "downloadphone"), platform::Crypto::base64Encode(kPhone));
    EXPECT_EQ(userInfoText(cached->dictionary(), "downloademail"), platform::Crypto::base64Encode(kMail));
    EXPECT_EQ(userInfoText(cached->dictionary(), "downloadversion"), "1");
    // Both files are open to their owner alone, and so is the directory that holds the cache.
    EXPECT_EQ(modeOf(AboutOursViewController::cacheFilePath()), 0600u);
    EXPECT_EQ(modeOf(AboutOursViewController::imageFilePath()), 0600u);
    EXPECT_EQ(modeOf(platform::DeviceRoot::documentsDirectory() + "/AboutUsInfor"), 0700u);
    EXPECT_EQ(screen->loadingview, nullptr);
}

TEST_F(AboutOursViewControllerTest, SameVersionWithThePictureOnDiskFetchesNoPictureANewVersionDoes)
{
    // Version "1" equals the server's, so with a file present there is no reason to fetch. The
    // other cached values differ from the answer, which shows below whether the fresh ones were
    // used.
    writeCache("1", "1", "a@b.c", "http://old/");
    writePicture(otherPng);
    openAndSettle();
    EXPECT_EQ(server.hits("GET", kPicture), 0);
    // One request is enough here, against two when the screen opens without a cache.
    EXPECT_EQ(server.hits("POST", kInformation), 1);
    EXPECT_TRUE(pictureShown());
    // The file still holds the other picture, which rules out a silent overwrite.
    EXPECT_EQ(pictureOnDisk(), otherPng);
    // The fresh texts, not the cached ones.
    EXPECT_EQ(phoneTitle(), std::string("电话:") + kPhone);

    // The previous opening left version "1" in the cache, so "2" makes the picture on disk out of
    // date.
    answerWith("2");
    openAndSettle();
    EXPECT_EQ(server.hits("GET", kPicture), 1);
    EXPECT_EQ(pictureOnDisk(), codePng);

    // The same version without the file fetches it again.
    std::filesystem::remove(AboutOursViewController::imageFilePath());
    // Cache and answer now both say "2", so the missing file alone causes this fetch. Hits add up
    // over the whole test, hence 2.
    openAndSettle();
    EXPECT_EQ(server.hits("GET", kPicture), 2);
}

TEST_F(AboutOursViewControllerTest, AnEmptyPictureAddressFetchesNothingAndLeavesNoWaitingView)
{
    // Version "0" differs from the answer's "1" and would call for a picture, so it is the empty
    // address that stops the fetch.
    writeCache("0", "1", "a@b.c", "http://old/");
    answerWith("1", "");
    openAndSettle();
    EXPECT_EQ(server.hits("GET", kPicture), 0);
    EXPECT_EQ(screen->loadingview, nullptr);
    // No helper is even created, so nothing is left that could keep the waiting view up.
    EXPECT_EQ(screen->downloadhelper, nullptr);
    EXPECT_EQ(phoneTitle(), std::string("电话:") + kPhone);
}

TEST_F(AboutOursViewControllerTest, BadBase64OrUtf8ShowsEmptyTexts)
{
    struct Case {
        std::string phone;
        std::string mail;
        std::string phoneTitle;
        std::string mailTitle;
    };
    // A value that cannot be read leaves the label's prefix standing alone. The last case is valid
    // and itself begins with the prefix: the text is shown whole, as "电话:电话:1", and not trimmed.
    for (const Case& c : {
             // The first value has 14 characters, not a multiple of four, and lacks its padding.
             Case { "bm90IGJhc2U2NA", "@@@", "电话:", "邮箱:" },            // bad padding, bad alphabet
             Case { platform::Crypto::base64Encode("\xff\xfe"), "", "电话:", "邮箱:" }, // not UTF-8
             Case { platform::Crypto::base64Encode("电话:1"), platform::Crypto::base64Encode("x@y"), "电话:电话:1",
                    "邮箱:x@y" },
         }) {
        answerWith("1", "", c.phone, c.mail);
        openAndSettle();
        EXPECT_EQ(phoneTitle(), c.phoneTitle);
        EXPECT_EQ(mailTitle(), c.mailTitle);
    }
}

TEST_F(AboutOursViewControllerTest, AFailureToastsTheMessageThenShowsTheCache)
{
    // Every shown text below must come from here, since the server gives no usable answer.
    writeCache("3", "010-1234", "old@example.com", "http://old/page");
    writePicture(otherPng);
    server.route("POST", kInformation, Response::json("{}", 500));
    openAndSettle();
    ASSERT_FALSE(ui::Toast::visibleToasts().empty());
    const auto& toast = *ui::Toast::visibleToasts().front();
    EXPECT_FALSE(toast.text().empty());
    EXPECT_EQ(toast.position(), ui::ToastPosition::Top);
    EXPECT_EQ(toast.offset(), 70);
    EXPECT_EQ(toast.duration(), 2);
    EXPECT_EQ(phoneTitle(), "电话:010-1234");
    EXPECT_EQ(mailTitle(), "邮箱:old@example.com");
    EXPECT_EQ(urlTitle(), "http://old/page");
    EXPECT_TRUE(pictureShown());
    // A failed request is not repeated when a cache exists, and the picture comes from disk
    // without a fetch.
    EXPECT_EQ(server.hits("POST", kInformation), 1);
    EXPECT_EQ(server.hits("GET", kPicture), 0);
}

TEST_F(AboutOursViewControllerTest, OfflineShowsTheNetworkToastThenTheCacheOrOnlyTheFixedParts)
{
    appDelegate->online = false;
    writeCache("3", "010-1234", "old@example.com", "http://old/page");
    writePicture(otherPng);
    // Plain open is enough: offline there is no answer or download to wait for.
    open();
    EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "CVNET_ERROR_MESSAGE" }));
    EXPECT_EQ(phoneTitle(), "电话:010-1234");
    EXPECT_EQ(urlTitle(), "http://old/page");
    EXPECT_TRUE(pictureShown());

    // Without a cache: nothing but the fixed parts, no request, no loop.
    std::filesystem::remove_all(platform::DeviceRoot::documentsDirectory() + "/AboutUsInfor");
    // Clears the toast of the first opening, so that it does not linger into the second.
    ui::Toast::reset();
    open();
    // Leaves time for a stray request or a repeated load to show itself before the checks.
    test::pumpUntil([] { return false; }, 0.2);
    // Without a cache the titles are wholly empty; not even the prefix appears, unlike a cached
    // value that fails to decode.
    EXPECT_EQ(phoneTitle(), "");
    EXPECT_EQ(mailTitle(), "");
    EXPECT_FALSE(showsPicture());
    EXPECT_EQ(screen->loadingview, nullptr);
    // Counts from the start of the test, so it covers the opening with the cache too.
    EXPECT_EQ(server.requestCount(), 0u);
}

TEST_F(AboutOursViewControllerTest, PictureFailureKeepsTheOldFile)
{
    struct Case {
        const char* name;
        Response answer;
    };
    const Case cases[] = {
        { "missing", Response::text("no", 404) },
        { "an HTML page", Response::text("<html><body>hello</body></html>").withHeader("Content-Type", "text/html") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Toast::reset();
        // Written again in each round: the information answer succeeds even though its picture
        // fails, and version "0" makes sure the picture is wanted every time.
        writeCache("0", "1", "a@b.c", "http://old/");
        writePicture(otherPng);
        server.route("GET", kPicture, c.answer);
        openAndSettle();
        EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "加载二维码图片失败" }));
        // A failed fetch must leave the earlier picture untouched, as it is still the best one to
        // show.
        EXPECT_EQ(pictureOnDisk(), otherPng);
        EXPECT_EQ(screen->loadingview, nullptr);
        // A 404 rests the address for a while.
        platform::RunLoop::main().advance(picturecheck::kPauseAfterFailedFetch);
    }
    // No earlier file: an HTML page writes none.
    std::filesystem::remove(AboutOursViewController::imageFilePath());
    // The route still gives the HTML page of the last case, and with no file on disk the picture
    // is wanted again.
    openAndSettle();
    EXPECT_EQ(pictureOnDisk(), std::nullopt);
    EXPECT_FALSE(showsPicture());
}

TEST_F(AboutOursViewControllerTest, APictureThatDoesNotDecodeIsNotStoredAndFetchedTwiceAtMost)
{
    for (const auto& body : hostile::badBodies()) {
        SCOPED_TRACE(body.name);
        // Fetches are counted per address, so each body gets its own; sharing one would let the
        // first body use up the allowance of the others.
        const std::string path = std::string("/pictures/") + body.name + ".png";
        answerWith("1", path);
        server.route("GET", path, pictureAnswer(body.body));
        // More openings than the cap allows fetches. No file is ever stored, so each round wants
        // the picture, and only the cap keeps the hits from growing.
        for (int round = 0; round < 4; ++round) {
            openAndSettle();
            EXPECT_EQ(pictureOnDisk(), std::nullopt);
            EXPECT_FALSE(showsPicture());
            EXPECT_EQ(screen->loadingview, nullptr);
        }
        EXPECT_EQ(server.hits("GET", path), picturecheck::kMaxFetchesPerAddress);
    }
}

TEST_F(AboutOursViewControllerTest, APictureWhoseFetchFailedOnTheWayIsFetchedAgainWhenTheScreenOpensAndShown)
{
    struct Case {
        const char* name;
        Response failure;
    };
    const Case cases[] = {
        { "no connection", Response::closeWithoutAnswer() },
        { "a status other than 200", Response::text("busy", 503) },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The record of fetches outlives a screen, so it is cleared to start each case from
        // nothing.
        picturecheck::forgetFetches();
        // A successful earlier case leaves its picture on disk, which has to go for the missing
        // picture to be noticed again.
        std::filesystem::remove(AboutOursViewController::imageFilePath());
        const std::string path = std::string("/pictures/") + (c.failure.status == 503 ? "busy" : "closed") + ".png";
        answerWith("1", path);
        server.route("GET", path, c.failure);
        // More failed rounds than the cap allows fetches of an answer that
        // does not decode: none of them counts against the address. (Opening
        // the screen moves the clock a little; the pauses leave room for it.)
        for (int round = 0; round <= picturecheck::kMaxFetchesPerAddress; ++round) {
            SCOPED_TRACE(round);
            const int before = server.hits("GET", path);
            openAndSettle();
            // Compared with "greater" because one opening may ask more than once.
            EXPECT_GT(server.hits("GET", path), before);
            EXPECT_FALSE(showsPicture());
            // Opened again within the pause: the person's asking is heard.
            const int failed = server.hits("GET", path);
            // One second is well within the pause, so a fetch now shows that opening the screen
            // overrides the rest period.
            platform::RunLoop::main().advance(1);
            openAndSettle();
            EXPECT_GT(server.hits("GET", path), failed);
            // Moves past the pause so that the next round does not depend on this one's failure.
            platform::RunLoop::main().advance(picturecheck::kPauseAfterFailedFetch);
        }
        // The same address now answers properly. Had the failures counted against it, the cap
        // would already be used up and the picture would never arrive.
        server.route("GET", path, pictureAnswer(codePng));
        const int before = server.hits("GET", path);
        openAndSettle();
        EXPECT_GT(server.hits("GET", path), before);
        EXPECT_TRUE(pictureShown());
        EXPECT_EQ(pictureOnDisk(), codePng);
    }
}

TEST_F(AboutOursViewControllerTest, DialsTheNumberOrSaysThereIsNoSim)
{
    // Offline, so that no answer replaces the titles set by hand below.
    appDelegate->online = false;
    open();
    struct Case {
        std::string title;
        std::string address;
    };
    // Through the one dial-address builder: digits stay, spaces go, any
    // other byte is escaped.
    for (const Case& c : { Case { "电话:4008200101", "tel://4008200101" }, Case { "电话:010 1234", "tel://0101234" },
                           Case { "电话:400-820", "tel://400%2D820" },
                           Case { "电话:123/4?x=1", "tel://123%2F4%3F%78%3D1" } }) {
        // The handler takes the number from the button's title, after the three-character prefix.
        // In the last case even the letter is escaped: "?x=1" becomes "%3F%78%3D1".
        screen->teleButton->setTitle(c.title, ui::Normal);
        ui::Driver::sendControlEvent(*screen->teleButton, ui::TouchUpInside);
        ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
        EXPECT_EQ(ui::Application::shared().openedURLs().back(), c.address);
        EXPECT_EQ(ui::Application::shared().openedURLs().back().find_first_of("/?", 6), std::string::npos);
    }
    EXPECT_TRUE(screen->phoneWebView && screen->phoneWebView->isHidden());

    // Remembered so that the refused call can be shown to open nothing besides raising the alert.
    const std::size_t opened = ui::Application::shared().openedURLs().size();
    ui::Application::shared().setCanOpenScheme("tel", false);
    ui::Driver::sendControlEvent(*screen->teleButton, ui::TouchUpInside);
    ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
    EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "没有插入SIM卡");
    EXPECT_EQ(ui::Application::shared().openedURLs().size(), opened);
}

TEST_F(AboutOursViewControllerTest, MailComposesToTheAddressAndToastsItsResult)
{
    appDelegate->online = false;
    open();
    struct Case {
        platform::MessageComposeResult result;
        const char* toast;
    };
    // Each way a composition can end has its own toast.
    for (const Case& c : { Case { platform::MessageComposeResult::Cancelled, "取消操作" },
                           Case { platform::MessageComposeResult::Saved, "保存成功" },
                           Case { platform::MessageComposeResult::Sent, "发送成功" },
                           Case { platform::MessageComposeResult::Failed, "发送失败" } }) {
        // Starts every round without toasts, as the exact list of two is compared further down.
        ui::Toast::reset();
        screen->emailButton->setTitle("邮箱:help@example.com", ui::Normal);
        ui::Driver::sendControlEvent(*screen->emailButton, ui::TouchUpInside);
        ASSERT_NE(screen->emailController, nullptr);
        EXPECT_EQ(ui::ScreenDriver::presentedScreen(*screen), screen->emailController.get());
        // The outbox keeps the messages of earlier rounds, so the newest one is at the back.
        const auto outbox = platform::MessageComposer::shared().outbox();
        ASSERT_FALSE(outbox.empty());
        EXPECT_EQ(outbox.back().recipients, (std::vector<std::string> { "help@example.com" }));
        // Ends this one composition by its identifier, standing in for the person who closes the
        // mail sheet.
        EXPECT_TRUE(platform::MessageComposer::shared().finish(outbox.back().identifier, c.result));
        // Coming back asks for the information again: offline, the network toast.
        test::pumpUntil([&] { return ui::ScreenDriver::toasts().size() >= 2; }, 5);
        ui::ScreenDriver::settle();
        // The order matters: the toast of the reload comes first and the result second, which is
        // why the checks after this take the last one.
        EXPECT_EQ(ui::ScreenDriver::toasts(), (std::vector<std::string> { "CVNET_ERROR_MESSAGE", c.toast }));
        const auto& toast = *ui::Toast::visibleToasts().back();
        EXPECT_EQ(toast.position(), ui::ToastPosition::Top);
        EXPECT_EQ(toast.offset(), 70);
        EXPECT_EQ(toast.duration(), 2);
        EXPECT_EQ(ui::ScreenDriver::presentedScreen(*screen), nullptr);
    }
}

TEST_F(AboutOursViewControllerTest, WithoutMailTheAlertOffersTheMailApplication)
{
    appDelegate->online = false;
    // With no mail account the button must raise an alert instead of a composer.
    platform::MessageComposer::shared().setCanSendMail(false);
    open();
    struct Case {
        int button;
        std::optional<std::string> opened;
    };
    // Button 1 declines and opens nothing; button 0 hands the address to the mail application. The
    // plus sign is escaped as %2B while dots and the at sign stay.
    for (const Case& c : { Case { 1, std::nullopt }, Case { 0, "mailto:a.b%2Bc@example.com" } }) {
        screen->emailButton->setTitle("邮箱:a.b+c@example.com", ui::Normal);
        // Opened addresses add up over the rounds, so each round compares with its own starting
        // count.
        const std::size_t before = ui::Application::shared().openedURLs().size();
        ui::Driver::sendControlEvent(*screen->emailButton, ui::TouchUpInside);
        ASSERT_NE(ui::ScreenDriver::presentedAlert(), nullptr);
        EXPECT_EQ(ui::ScreenDriver::presentedAlert()->message(), "因未配置邮箱,所以无法发送邮件,是否需要进入配置页面");
        EXPECT_EQ(screen->emailController, nullptr);
        EXPECT_TRUE(ui::ScreenDriver::pressAlertButton(c.button));
        const auto& opened = ui::Application::shared().openedURLs();
        if (c.opened) {
            ASSERT_EQ(opened.size(), before + 1);
            EXPECT_EQ(opened.back(), *c.opened);
        } else {
            EXPECT_EQ(opened.size(), before);
        }
    }
}

TEST_F(AboutOursViewControllerTest, PrefixesAreThreeCharacters)
{
    struct Case {
        std::string title;
        std::string rest;
    };
    // Characters are cut, not bytes: three bytes would remove just the first character of
    // "电话:123". A title of three characters or fewer gives an empty text, and the emoji right
    // behind the cut must stay whole.
    for (const Case& c : { Case { "电话:123", "123" }, Case { "邮箱:a@b", "a@b" }, Case { "电话:", "" }, Case { "ab", "" },
                           Case { "", "" }, Case { "abc😀d", "😀d" } })
        EXPECT_EQ(AboutOursViewController::withoutPrefix(c.title), c.rest) << c.title;
}

TEST_F(AboutOursViewControllerTest, TheAddressButtonOpensTheWebPageAndBackLeavesEitherWay)
{
    appDelegate->online = false;
    open();
    screen->urlButton->setTitle(server.baseUrl() + "help/index.html", ui::Normal);
    ui::Driver::sendControlEvent(*screen->urlButton, ui::TouchUpInside);
    ui::ScreenDriver::settle();
    // The cast gives null for any other kind of screen, so the assertion below checks the type as
    // well as the presence.
    auto* page = dynamic_cast<CorvelaWebViewController*>(ui::ScreenDriver::presentedScreen(*screen));
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->m_loadURLRequest);
    EXPECT_EQ(page->m_loadURLRequest->url, server.baseUrl() + "help/index.html");
    // The page is a plain pointer without ownership, so it is not used after this call.
    page->dismissViewControllerAnimated(false);
    ui::ScreenDriver::settle();

    // Pushed: back pops it.
    ui::Driver::tapView(*screen->navigationLeftButton);
    ui::ScreenDriver::settle();
    // Just the root that open() placed under the screen remains.
    EXPECT_EQ(stack().size(), 1u);

    // Presented from the home grid's menu: back dismisses it.
    auto root = std::make_shared<ui::ViewController>();
    show(root);
    // Built by its class name through the registry instead of the initialiser open() uses, so this
    // path also checks that the name is registered.
    screen = std::dynamic_pointer_cast<AboutOursViewController>(ui::ScreenRegistry::create("AboutOursViewController"));
    ASSERT_NE(screen, nullptr);
    root->presentViewController(screen, false);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*root), screen.get());
    // The same button as above: it pops a pushed screen and dismisses a presented one.
    ui::Driver::tapView(*screen->navigationLeftButton);
    ui::ScreenDriver::settle();
    EXPECT_EQ(ui::ScreenDriver::presentedScreen(*root), nullptr);
}

TEST_F(AboutOursViewControllerTest, ARunningPictureDownloadNoLongerReachesAReleasedScreen)
{
    // An older version makes the screen want the picture, so that a download starts.
    writeCache("0", "1", "a@b.c", "http://old/");
    // The headers arrive and the body never does, which holds the download open for as long as the
    // test needs.
    server.route("GET", kPicture, Response::stallAfterHeaders());
    // Settling would wait for the very download that is meant to keep running.
    open();
    ASSERT_TRUE(test::pumpUntil([&] { return screen->downloadhelper && screen->downloadhelper->isDownloading(); }));
    // Kept alive on purpose, so that its state can be examined after the screen has gone.
    std::shared_ptr<DownloadHelper> helper = screen->downloadhelper;
    std::weak_ptr<AboutOursViewController> weak = screen;
    // The test's reference, the navigation stack and the window's root all have to go; any one of
    // them would keep the screen alive.
    screen.reset();
    navigation.reset();
    ui::ViewController::setRootViewController(*window, nullptr);
    loop().poll();
    // The helper still exists here, so an expired screen proves that the helper does not own it.
    // Its delegate must be cleared too, or a late callback would reach a dead object.
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(helper->delegate(), nullptr);
    EXPECT_FALSE(helper->isDownloading());
}

} // namespace
