/*
 * Checks the recommended software list from its database table to the rows on screen, with a local
 * test server handing out the icons. A typical test stores rows with insert(), registers icon
 * answers, calls open() to push a fresh screen and then looks at cells, stored files or request
 * counts. Icon downloads run on the event loop, so a test pumps until iconsPending() turns false
 * before it judges the result. The last test takes another way in and fills the table from a
 * property list in the bundle.
 */
#include "tests/app/more/MoreScreensFixture.h"

#include "app/more/RecommendedSoftwareViewController.h"
#include "app/more/SoftwareDataHandle.h"
#include "app/shell/GlobalDB.h"
#include "app/shell/UserInfo.h"
#include "app/shell/SqlDabase.h"
#include "platform/core/DeviceRoot.h"
#include "platform/core/Files.h"
#include "platform/ui/ImageView.h"
#include "tests/app/download/HostilePictures.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"

#include <sys/stat.h>

namespace {

using namespace morescreens;
using testserver::Response;

struct Software {
    std::string sortId;
    std::string name;
    std::string rating;
    std::string address {}; // "http://apps.example/<name>" when empty
};

class RecommendedSoftwareTest : public MoreScreensTest {
protected:
    void SetUp() override
    {
        MoreScreensTest::SetUp();
        // Destroy() before initData() makes each test start from a database set up for it and not
        // from an instance an earlier test left behind.
        SqlDabase::Destroy();
        ASSERT_TRUE(GlobalDB::shareDB().initData());
        writeImage(output.file("icon.png"), screentest::kButtonRed, { 20, 20 });
        // These exact bytes are served as the icon and later compared with the stored file.
        iconPng = *platform::Files::read(output.file("icon.png"));
    }

    void TearDown() override
    {
        screen.reset();
        MoreScreensTest::TearDown();
        SqlDabase::Destroy();
    }

    // The leading slash belongs to the server's route; insert() cuts it off with substr(1),
    // because baseUrl() already ends in one.
    static std::string iconRoute(const std::string& sortId) { return "/icons/" + sortId + ".png"; }

    void insert(const std::vector<Software>& rows)
    {
        // Creating the table here lets a test call insert() without preparation. A failed
        // ASSERT_TRUE below leaves only this helper, and the calling test goes on.
        SoftwareDataHandle::createSoftwareTable();
        for (const Software& row : rows)
            ASSERT_TRUE(SoftwareDataHandle::
                    insertWithSort_idSoftware_nameSoftware_sizeDownload_addressSoftware_iconSoftware_introductionRecommended_indexSoftware_selfNoColumn1Column2Column3(
                        row.sortId, row.name, "1.2M", row.address.empty() ? "http://apps.example/" + row.name : row.address,
                        server.baseUrl() + iconRoute(row.sortId).substr(1), "介绍", row.rating, "", "", "", ""));
    }

    void open()
    {
        // Each call builds a new screen, so a second call in one test stands for a later visit
        // that finds the table and the icon files as they were left.
        show(std::make_shared<ui::ViewController>());
        screen = RecommendedSoftwareViewController::initWithElement(std::nullopt);
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
    }

    static std::vector<std::string> sortIds(const std::vector<platform::Dictionary>& rows)
    {
        std::vector<std::string> ids;
        for (const auto& row : rows)
            ids.push_back(userInfoText(row, "sort_id"));
        return ids;
    }

    ui::TableViewCell* cell(int row)
    {
        return screen->softwareTableView->cellForRowAtIndexPath({ 0, row });
    }

    // The picture views of a row's cell, by frame.
    ui::ImageView* imageViewAt(int row, const ui::Rect& frame)
    {
        ui::TableViewCell* shown = cell(row);
        if (!shown)
            return nullptr;
        // Origin and height must agree, but the width is not compared, so a view whose width
        // differs from the given frame still matches.
        for (ui::ImageView* view : ui::Driver::findAll<ui::ImageView>(shown->contentView()))
            if (view->frame().origin == frame.origin && view->frame().height() == frame.height())
                return view;
        return nullptr;
    }

    bool showsIcon(int row)
    {
        ui::ImageView* icon = imageViewAt(row, ui::Rect(9, 10, 40, 40));
        return icon && icon->image() && !icon->image()->isEmpty();
    }

    void post() { platform::NotificationCenter::defaultCenter().post(RecommendedSoftwareViewController::kNotification); }

    static std::string iconFile(const std::string& sortId)
    {
        // The path is spelled out here instead of taken from iconPath(), so a change of the
        // storage place makes the tests fail. Sort id "1" gives SoftwareImage/1.png under the
        // documents directory.
        return Utility::getDocumentsDirectory() + "/SoftwareImage/" + sortId + ".png";
    }

    std::string iconPng;
    std::shared_ptr<RecommendedSoftwareViewController> screen;
};

TEST_F(RecommendedSoftwareTest, WithoutTheTableTheListIsEmpty)
{
    EXPECT_TRUE(SoftwareDataHandle::getSoftwares().empty());
    open();
    EXPECT_EQ(screen->softwareTableView->numberOfRowsInSection(0), 0);
    EXPECT_EQ(screen->navigationTitleLabel->text(), "推荐软件");
}

TEST_F(RecommendedSoftwareTest, RowsAreSortedByTheIntegerValueOfTheirSortId)
{
    // Sorted as text the ids would come out as 10, 100, 9, x7. By integer value "x7" counts as 0
    // and goes first, then 9, 10 and 100.
    insert({ { "10", "十", "1" }, { "9", "九", "1" }, { "100", "百", "1" }, { "x7", "无", "1" } });
    EXPECT_EQ(sortIds(SoftwareDataHandle::getSoftwares()), (std::vector<std::string> { "x7", "9", "10", "100" }));
    EXPECT_EQ(sortIds(SoftwareDataHandle::getSoftwaresWithSort_id("9")), (std::vector<std::string> { "9" }));

    const platform::Dictionary record = SoftwareDataHandle::getSoftwaresWithSort_id("100").at(0);
    EXPECT_EQ(record.size(), 11u);
    EXPECT_EQ(userInfoText(record, "software_name"), "百");
    EXPECT_EQ(userInfoText(record, "software_introduction"), "介绍");
    EXPECT_EQ(userInfoText(record, "column3"), "");

    // Values are bound: a quote removes nothing else.
    EXPECT_TRUE(SoftwareDataHandle::removeWithSort_id("9' OR '1'='1"));
    // The removal reported success though it matched no row, so its result tells that the
    // statement ran, not that something was deleted.
    EXPECT_EQ(SoftwareDataHandle::getSoftwares().size(), 4u);
    EXPECT_TRUE(SoftwareDataHandle::removeWithSort_id("9"));
    EXPECT_EQ(sortIds(SoftwareDataHandle::getSoftwares()), (std::vector<std::string> { "x7", "10", "100" }));
    EXPECT_TRUE(SoftwareDataHandle::removeAll());
    EXPECT_TRUE(SoftwareDataHandle::getSoftwares().empty());
}

TEST_F(RecommendedSoftwareTest, StarStripClampsTheRating)
{
    struct Case {
        const char* rating;
        double width;
    };
    // One star is 13 points wide and the rating is held between 0 and 5: "3" gives 3 * 13 = 39,
    // "9" becomes 5 and gives 65, "-2" becomes 0. Leading digits are enough, so "2星" gives 26, and
    // an empty text counts as 0.
    for (const Case& c : { Case { "3", 39 }, Case { "0", 0 }, Case { "9", 65 }, Case { "5", 65 }, Case { "-2", 0 },
                           Case { "", 0 }, Case { "2星", 26 } })
        EXPECT_EQ(RecommendedSoftwareViewController::starWidth(c.rating), c.width) << c.rating;

    insert({ { "1", "甲", "3" }, { "2", "乙", "0" }, { "3", "丙", "9" } });
    open();
    ASSERT_EQ(screen->softwareTableView->numberOfRowsInSection(0), 3);
    const double widths[] = { 39, 0, 65 };
    for (int row = 0; row < 3; ++row) {
        ui::ImageView* filled = nullptr;
        // The filled strip is told apart by its origin and by clipping to its bounds. It must
        // exist even for rating 0, where its width is 0.
        for (ui::ImageView* view : ui::Driver::findAll<ui::ImageView>(cell(row)->contentView()))
            if (view->frame().origin == ui::Point { 60, 35 } && view->clipsToBounds())
                filled = view;
        ASSERT_NE(filled, nullptr) << row;
        EXPECT_EQ(filled->frame().width(), widths[row]) << row;
    }
    EXPECT_EQ(screen->tableViewHeightForRowAtIndexPath(*screen->softwareTableView, { 0, 0 }), 60);
}

TEST_F(RecommendedSoftwareTest, TheThirdRowsButtonOpensItsAddress)
{
    insert({ { "1", "甲", "1" }, { "2", "乙", "1" }, { "3", "丙", "1" } });
    open();
    // A button's tag is its row index plus 10, so the third row, index 2, has tag 12. The cast
    // gives null if another kind of view carries the tag.
    auto* button = dynamic_cast<ui::Button*>(cell(2)->viewWithTag(12));
    ASSERT_NE(button, nullptr);
    ui::Driver::sendControlEvent(*button, ui::TouchUpInside);
    ASSERT_FALSE(ui::Application::shared().openedURLs().empty());
    EXPECT_EQ(ui::Application::shared().openedURLs().back(), "http://apps.example/丙");
}

TEST_F(RecommendedSoftwareTest, OnlyAnHttpOrHttpsDownloadAddressOpens)
{
    const struct {
        const char* address;
        bool opens;
    } cases[] = {
        { "HTTPS://apps.example/a", true },
        { "http://apps.example/b", true },
        { "tel://10086", false },
        { "javascript:alert(1)//http://x", false },
        { "file:///etc/passwd", false },
        { "sms:10086?body=http://x", false },
    };
    std::vector<Software> rows;
    // The sort ids count up from 1, so the sorted rows keep the order of the cases and row i
    // belongs to cases[i].
    for (std::size_t i = 0; i < std::size(cases); ++i)
        rows.push_back({ std::to_string(i + 1), "软件" + std::to_string(i), "1", cases[i].address });
    insert(rows);
    open();
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].address);
        ui::TableViewCell* shown = cell(int(i));
        ASSERT_NE(shown, nullptr);
        auto* button = dynamic_cast<ui::Button*>(shown->viewWithTag(int(i) + 10));
        ASSERT_NE(button, nullptr);
        const std::size_t before = ui::Application::shared().openedURLs().size();
        ui::Driver::sendControlEvent(*button, ui::TouchUpInside);
        const auto& opened = ui::Application::shared().openedURLs();
        EXPECT_EQ(opened.size(), before + (cases[i].opens ? 1 : 0));
        // The length check above does not stop the test, so the list can still be empty here, and
        // back() needs an element.
        if (cases[i].opens && !opened.empty()) {
            EXPECT_EQ(opened.back(), cases[i].address);
        }
    }
}

TEST_F(RecommendedSoftwareTest, IconsAreFetchedStoredAndLaterShownOffline)
{
    insert({ { "1", "甲", "1" }, { "2", "乙", "1" } });
    // Both requests are answered, but only the first answer holds a picture, so the difference
    // between the rows below comes from checking the content.
    server.route("GET", iconRoute("1"), Response::text(iconPng).withHeader("Content-Type", "image/png"));
    server.route("GET", iconRoute("2"), Response::text("<html>not here</html>"));
    // The list was filled before the screen existed: its missing icons come now.
    open();
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->iconsPending(); }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(platform::Files::read(iconFile("1")), iconPng);
    struct stat st {};
    ASSERT_EQ(::stat(iconFile("1").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // An answer that is no picture is not kept.
    EXPECT_FALSE(std::filesystem::exists(iconFile("2")));
    EXPECT_TRUE(showsIcon(0));
    EXPECT_FALSE(showsIcon(1));
    EXPECT_EQ(server.hits("GET", iconRoute("1")), 1);

    // The notification fetches every icon again.
    std::filesystem::remove(iconFile("1"));
    open();
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->iconsPending(); }));
    EXPECT_EQ(server.hits("GET", iconRoute("1")), 2);
    post();
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->iconsPending(); }));
    ui::ScreenDriver::settle();
    // The icon was already on disk this time, so the third hit shows that the notification fetches
    // without regard to stored files.
    EXPECT_EQ(server.hits("GET", iconRoute("1")), 3);
    EXPECT_TRUE(showsIcon(0));

    // A later visit without a network: the stored icon, not fetched again.
    server.route("GET", iconRoute("1"), Response::text("gone", 404));
    // The route now answers 404, so the picture can only come from the file, and the count stays
    // at 3 because opening asks only for missing icons.
    open();
    EXPECT_TRUE(showsIcon(0));
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->iconsPending(); }));
    EXPECT_EQ(server.hits("GET", iconRoute("1")), 3);
    EXPECT_EQ(platform::Files::read(iconFile("1")), iconPng);
}

TEST_F(RecommendedSoftwareTest, AnIconThatDoesNotDecodeIsNotStoredAndFetchedTwiceAtMost)
{
    insert({ { "1", "甲", "1" }, { "2", "乙", "1" } });
    const auto bodies = hostile::badBodies();
    server.route("GET", iconRoute("1"), Response::text(bodies[0].body));
    server.route("GET", iconRoute("2"), Response::text(bodies[1].body).withHeader("Content-Type", "image/png"));
    open();
    ASSERT_TRUE(test::pumpUntil([&] { return !screen->iconsPending(); }));
    // Opening and three posts make four occasions to fetch, more than the limit per address allows
    // when the answer does not decode.
    for (int round = 0; round < 3; ++round) {
        post();
        ASSERT_TRUE(test::pumpUntil([&] { return !screen->iconsPending(); }));
    }
    ui::ScreenDriver::settle();
    for (const char* id : { "1", "2" }) {
        SCOPED_TRACE(id);
        EXPECT_EQ(server.hits("GET", iconRoute(id)), picturecheck::kMaxFetchesPerAddress);
        EXPECT_FALSE(std::filesystem::exists(iconFile(id)));
    }
    EXPECT_FALSE(showsIcon(0));
    EXPECT_FALSE(showsIcon(1));
}

TEST_F(RecommendedSoftwareTest, ASortIdThatIsNoPlainNameWritesNothing)
{
    // As part of a file name, "../x" would lead out of SoftwareImage to x.png in the documents
    // directory, the path checked below.
    insert({ { "../x", "坏", "1" }, { "a/b", "坏", "1" }, { "..", "坏", "1" } });
    server.route("GET", "/icons/../x.png", Response::text(iconPng));
    open();
    post();
    // Nothing is expected to happen, so there is no event to wait for; the loop simply runs for
    // 0.3 seconds to let an unwanted request show.
    test::pumpUntil([] { return false; }, 0.3);
    EXPECT_TRUE(screen->downloadhelperArray.empty());
    EXPECT_EQ(server.requestCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(Utility::getDocumentsDirectory() + "/x.png"));
    EXPECT_FALSE(std::filesystem::exists(Utility::getDocumentsDirectory() + "/SoftwareImage"));
    for (const char* id : { "../x", "a/b", "..", "" })
        EXPECT_EQ(RecommendedSoftwareViewController::iconPath(id), std::nullopt) << id;
    EXPECT_EQ(screen->softwareTableView->numberOfRowsInSection(0), 3);
}

TEST_F(RecommendedSoftwareTest, ARunningIconDownloadNoLongerReachesAReleasedScreen)
{
    insert({ { "1", "甲", "1" } });
    server.route("GET", iconRoute("1"), Response::stallAfterHeaders());
    open();
    post();
    ASSERT_EQ(screen->downloadhelperArray.size(), 1u);
    // Holding the helper keeps it alive past the screen, so its delegate and state can still be
    // examined.
    std::shared_ptr<DownloadHelper> helper = screen->downloadhelperArray.front();
    std::weak_ptr<RecommendedSoftwareViewController> weak = screen;
    // The test, the navigation stack and the window each keep the screen alive, directly or
    // through one another, so all three must let go before it is destroyed.
    screen.reset();
    navigation.reset();
    ui::ViewController::setRootViewController(*window, nullptr);
    loop().poll();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(helper->delegate(), nullptr);
    EXPECT_FALSE(helper->isDownloading());
}

TEST_F(RecommendedSoftwareTest, SignInFillsTheTableFromTheBundleAndTellsTheScreen)
{
    platform::UserDefaults::standard().setObjectForKey(platform::Value(server.baseUrl() + "interface2/"), "kAddress");
    EXPECT_EQ(enterpriseWebAddress(), server.baseUrl());
    // The entries cover a path with and without a leading slash, a full address that must stay as
    // it is, a missing recommended_index that becomes empty text, and an entry that is no
    // dictionary and is skipped. They stand in reverse order, so the sorting shows too.
    ASSERT_TRUE(platform::PropertyList::writeFile(
        bundle.file("RecommendedSoftware.plist"),
        platform::Array {
            platform::Dictionary { { "sort_id", "2" }, { "software_name", "乙" }, { "software_icon", "pictures/2.png" },
                                   { "download_address", "https://apps.example/2" }, { "recommended_index", "4" } },
            platform::Dictionary { { "sort_id", "1" }, { "software_name", "甲" }, { "software_icon", "/pictures/1.png" },
                                   { "download_address", "apps/1.html" } },
            platform::Value("not a row"),
        }));
    int posted = 0;
    platform::NotificationCenter::defaultCenter().addObserver(this, RecommendedSoftwareViewController::kNotification,
                                                              [&](const platform::Notification&) { ++posted; });
    SoftwareDataHandle::createSoftwareTable();
    // This row must be gone afterwards: the fill replaces what the table held.
    insert({ { "9", "旧", "1" } });
    fillRecommendedSoftware();
    platform::NotificationCenter::defaultCenter().removeObserver(this);
    EXPECT_EQ(posted, 1);
    const auto rows = SoftwareDataHandle::getSoftwares();
    ASSERT_EQ(sortIds(rows), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(userInfoText(rows[0], "software_icon"), server.baseUrl() + "pictures/1.png");
    EXPECT_EQ(userInfoText(rows[0], "download_address"), server.baseUrl() + "apps/1.html");
    EXPECT_EQ(userInfoText(rows[0], "recommended_index"), "");
    EXPECT_EQ(userInfoText(rows[1], "software_icon"), server.baseUrl() + "pictures/2.png");
    EXPECT_EQ(userInfoText(rows[1], "download_address"), "https://apps.example/2");
}

} // namespace
