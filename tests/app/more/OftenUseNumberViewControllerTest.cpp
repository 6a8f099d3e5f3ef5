/*
 * Drives the public numbers screen and checks the requests it sends, the rows and toasts it shows
 * and the paging state it keeps. A test either lets the scripted server answer, or stalls it with
 * holdPages and hands the screen an answer through post. Both ways end in m_dataArray, m_page and
 * m_pageMax, which the tests read directly. Showing the last row is what asks for the next page,
 * so the table is reloaded or scrolled and the loop run before requests are counted. The category
 * store is shared, and the paging tests fill it before opening the screen.
 */
#include "tests/app/more/PublicNumbersFixture.h"

namespace {

using namespace publicnumbers;
using testserver::Response;

class OftenUseNumberViewControllerTest : public PublicNumbersTest {
protected:
    // The directory pushed onto a plain screen, as the More menu does.
    std::shared_ptr<OftenUseNumberViewController> openDirectory()
    {
        // Appearing on the stack is what sends the first page request; a screen whose view is
        // merely loaded asks for no page.
        show(std::make_shared<ui::ViewController>());
        auto screen = std::make_shared<OftenUseNumberViewController>();
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
        return screen;
    }

    // True only while the overlay hangs directly under the screen's own view. A null
    // m_waitingView, or one already taken off, reads as false.
    bool overlayShown(OftenUseNumberViewController& screen) const
    {
        return screen.m_waitingView && screen.m_waitingView->superview() == screen.view().get();
    }

    // A request the server does not answer, to hand the screen answers of
    // the test's own making.
    void holdPages() { server.route("POST", kPhonePath, Response::stallAfterHeaders()); }

    // Builds the info of a successful page: both codes are "0" and the page numbers are strings.
    // With 1 and 1 it is page 1 of 1, after which nothing more is asked.
    static platform::Dictionary answer(std::vector<std::shared_ptr<PublicResourceEntity>> entries, int current, int total)
    {
        platform::Array list;
        for (auto& e : entries)
            list.push_back(platform::Value(e));
        return { { "iErrorCode", "0" }, { "strErrorMsg", "" }, { "RequstResultCode", "0" },
                 { "RequstResultDesc", "" }, { "cur_page", std::to_string(current) },
                 { "total_pages", std::to_string(total) }, { "dataList", std::move(list) } };
    }

    // Delivers an answer without the server. The screen must have a request open or it ignores the
    // answer, and it has finished handling it when this returns, so callers can check at once.
    static void post(platform::Dictionary info)
    {
        platform::NotificationCenter::defaultCenter().post(MoreAdapter::kPhoneNumberNotification, std::move(info));
    }
};

TEST_F(OftenUseNumberViewControllerTest, FirstVisitAsksForPageOneAndTheMenuShowsTheSameEntriesAgain)
{
    // page(1, 1, 1, 3) is page 1 of 1 with three entries from n1 on. With true as the last
    // argument the answer waits for gate->allow(), which leaves time to look at the waiting state.
    servePages({ page(1, 1, 1, 3) }, true);
    storeCategories({ group(2, { category(21, "北京", "2") }) });
    writeMenu({ { "主题背景", "ThemeBackgroundViewController" }, { "公共号码", "X" } });
    auto menu = showMenu();
    ui::ScreenDriver::selectRow(*menu->infoTableView, { 0, 1 });
    ui::ScreenDriver::settle();
    auto* screen = dynamic_cast<OftenUseNumberViewController*>(top());
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", kPhonePath) >= 1; }));
    loop().poll();
    EXPECT_TRUE(screen->isRequesting());
    EXPECT_TRUE(overlayShown(*screen));
    gate->allow();
    waitIdle(*screen);
    EXPECT_FALSE(overlayShown(*screen));
    const auto request = server.lastRequestTo(kPhonePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->target, std::string(kPhonePath) + "?");
    EXPECT_EQ(request->body, "page=1&token=tok");
    EXPECT_EQ(ids(screen->m_dataArray), (std::vector<std::string> { "n1", "n2", "n3" }));
    EXPECT_EQ(server.hits("GET", kCategoryPath), 0);

    ui::ScreenDriver::tapBackButton(*navigation);
    ui::ScreenDriver::settle();
    ui::ScreenDriver::selectRow(*menu->infoTableView, { 0, 1 });
    ui::ScreenDriver::settle();
    loop().poll();
    // The screen of the first visit is on top again: it was kept and pushed a second time, so its
    // list is there without another request.
    EXPECT_EQ(top(), screen);
    EXPECT_FALSE(screen->isRequesting());
    EXPECT_EQ(server.hits("POST", kPhonePath), 1);
    EXPECT_EQ(ui::ScreenDriver::visibleRowTexts(*screen->m_listView).size(), 3u);
}

TEST_F(OftenUseNumberViewControllerTest, PagesThatFitTheScreenAreFetchedOneAfterAnotherUntilTheLast)
{
    storeCategories({ group(1, { category(11, "杭州", "1") }) });
    // A few rows of 58 points leave the last one in view, so one answer leads straight to the next
    // request. The pages start at n1, n3 and n5.
    servePages({ page(1, 3, 1, 2), page(2, 3, 3, 2), page(3, 3, 5, 2) }, true);
    auto screen = openDirectory();
    for (int asked = 1; asked <= 3; ++asked) {
        SCOPED_TRACE(asked);
        ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", kPhonePath) >= asked; }));
        // While a page is out, nothing more goes, however often rows show.
        for (int pass = 0; pass < 5; ++pass) {
            // Reloading puts the last row on show again, which is the trigger for a further page;
            // the open request has to block it in all five passes.
            screen->m_listView->reloadData();
            ui::ScreenDriver::settle();
            loop().poll();
        }
        EXPECT_EQ(server.hits("POST", kPhonePath), asked);
        EXPECT_TRUE(screen->isRequesting());
        gate->allow();
        EXPECT_TRUE(test::pumpUntil([&] { return screen->m_dataArray.size() == std::size_t(2 * asked); }));
        ui::ScreenDriver::settle();
        loop().poll();
    }
    waitIdle(*screen);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string> { "1", "2", "3" }));
    EXPECT_EQ(ids(screen->m_dataArray), (std::vector<std::string> { "n1", "n2", "n3", "n4", "n5", "n6" }));
    EXPECT_EQ(screen->m_page, 3);
    EXPECT_EQ(screen->m_pageMax, 3);

    // At the last page, showing the last row again asks nothing.
    screen->m_listView->reloadData();
    ui::ScreenDriver::scrollTable(*screen->m_listView, 1000);
    ui::ScreenDriver::settle();
    loop().poll();
    EXPECT_FALSE(screen->isRequesting());
    EXPECT_EQ(server.hits("POST", kPhonePath), 3);
}

TEST_F(OftenUseNumberViewControllerTest, TheNextPageWaitsForTheLastRowAndAFailedPageIsAskedAgain)
{
    storeCategories({ group(1, { category(11, "杭州", "1") }) });
    // Twenty rows need 20 * 58 = 1160 points, so the last one, row 19, starts out of sight. Page 2
    // begins at n21 and page 3 at n41.
    servePages({ page(1, 3, 1, 20), page(2, 3, 21, 20), page(3, 3, 41, 5) });
    auto screen = openDirectory();
    waitIdle(*screen);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string> { "1" }));
    // Cells made for the rows on screen ask for nothing more.
    EXPECT_LT(ui::ScreenDriver::visibleRows(*screen->m_listView).back().row, 19);

    // This answer is used once, ahead of the routed pages, so page 2 first comes back as something
    // that is not JSON and the next try gets the real page.
    server.script("POST", kPhonePath, { Response::text("<html>") });
    ui::ScreenDriver::scrollTable(*screen->m_listView, 20 * 58);
    ui::ScreenDriver::settle();
    loop().poll();
    waitIdle(*screen);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string> { "1", "2" }));
    EXPECT_EQ(toastTexts(), (std::vector<std::string> { OftenUseNumberViewController::kFailedText }));
    EXPECT_EQ(screen->m_dataArray.size(), 20u);
    // A failed page must not move m_page on: the next request is for m_page + 1, so a 2 here would
    // skip n21 to n40.
    EXPECT_EQ(screen->m_page, 1);

    // Back to the top and down again: the same page once more.
    ui::ScreenDriver::scrollTable(*screen->m_listView, 0);
    ui::ScreenDriver::settle();
    ui::ScreenDriver::scrollTable(*screen->m_listView, 20 * 58);
    ui::ScreenDriver::settle();
    loop().poll();
    waitIdle(*screen);
    EXPECT_EQ(pagesAsked(), (std::vector<std::string> { "1", "2", "2" }));
    ASSERT_EQ(screen->m_dataArray.size(), 40u);
    EXPECT_EQ(screen->m_dataArray[20]->resourceId(), "n21");
    EXPECT_EQ(screen->m_page, 2);
}

TEST_F(OftenUseNumberViewControllerTest, FailedAndEmptyAnswersShowTheirToastAndKeepTheList)
{
    storeCategories({ group(1, { category(11, "杭州", "1") }) });
    // Page 1 is answered; page 2 goes out and the server never answers it.
    holdPages();
    // The first request gets page 1 of 5. The one for page 2 falls through to the stalled route
    // and stays open, as post needs.
    server.script("POST", kPhonePath, { Response::json(page(1, 5, 1, 2)) });
    auto screen = openDirectory();
    ASSERT_TRUE(test::pumpUntil([&] { return screen->m_dataArray.size() == 2 && screen->isRequesting(); }));

    struct Case {
        const char* name;
        platform::Dictionary info;
        std::string toast;
        bool pagingEnds = false; // the last page shown is the last there is
    };
    // Error code -1 gives the fixed failure text, while 7 shows the strErrorMsg that came with it.
    // With iErrorCode "0", a result code that is missing, unreadable or not zero ends in the
    // no-data text, as an empty list does. Only the accepted empty page lowers m_pageMax, from 5
    // to 1, the page already held.
    const Case cases[] = {
        { "transport failure", { { "iErrorCode", "-1" }, { "strErrorMsg", "网络不给力" }, { "RequstResultDesc", "" } },
          "获取失败" },
        { "failure with a message", { { "iErrorCode", "7" }, { "strErrorMsg", "服务繁忙" }, { "RequstResultDesc", "忙" } },
          "服务繁忙" },
        { "empty page", { { "iErrorCode", "0" }, { "RequstResultCode", "0" }, { "dataList", platform::Array {} } },
          "没有相关数据！", true },
        { "refused", { { "iErrorCode", "0" }, { "RequstResultCode", "3" } }, "没有相关数据！" },
        { "no code", { { "iErrorCode", "0" }, { "dataList", platform::Array {} } }, "没有相关数据！" },
        { "unreadable code", { { "iErrorCode", "0" }, { "RequstResultCode", "ok" } }, "没有相关数据！" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui::Toast::reset();
        // The first case uses the page 2 request still open. Later ones need a new request, and
        // after the empty page m_pageMax equals m_page, so it has to be raised before the last row
        // can ask again.
        if (!screen->isRequesting()) {
            // The last row shown once more sends the next request.
            screen->m_pageMax = 5;
            screen->m_listView->reloadData();
            ui::ScreenDriver::settle();
            loop().poll();
        }
        ASSERT_TRUE(screen->isRequesting());
        post(c.info);
        EXPECT_FALSE(screen->isRequesting());
        EXPECT_FALSE(overlayShown(*screen));
        EXPECT_EQ(toastTexts(), (std::vector<std::string> { c.toast }));
        EXPECT_EQ(ids(screen->m_dataArray), (std::vector<std::string> { "n1", "n2" }));
        EXPECT_EQ(screen->m_page, 1);
        EXPECT_EQ(screen->m_pageMax == 1, c.pagingEnds);
    }
    // An answer nobody of this screen asked for changes nothing.
    post(answer({ entry("x", "X", "", {}) }, 9, 9));
    EXPECT_EQ(ids(screen->m_dataArray), (std::vector<std::string> { "n1", "n2" }));
}

TEST_F(OftenUseNumberViewControllerTest, RowsShowNameFirstNumberAndArrow)
{
    storeCategories({ group(1, { category(11, "杭州", "1") }) });
    holdPages();
    auto screen = openDirectory();
    post(answer({ entry("a", "总部前台", "一楼", { { "010-1", "电话" }, { "a@b.c", "邮箱" } }),
                  entry("b", "无号码", "", {}) },
        1, 1));
    ui::ScreenDriver::settle();
    ASSERT_EQ(screen->m_dataArray.size(), 2u);
    for (int row : { 0, 1 })
        EXPECT_EQ(screen->m_listView->rectForRowAtIndexPath({ 0, row }).height(), 58);
    auto* cell = screen->m_listView->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(cell, nullptr);
    auto* name = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(OftenUseNumberViewController::kNameTag));
    auto* number = dynamic_cast<ui::Label*>(cell->contentView().viewWithTag(OftenUseNumberViewController::kNumberTag));
    auto* arrow = cell->contentView().viewWithTag(OftenUseNumberViewController::kArrowTag);
    ASSERT_TRUE(name && number && arrow);
    EXPECT_EQ(name->text(), "总部前台");
    EXPECT_EQ(name->font(), ui::Font::boldSystem(16));
    EXPECT_EQ(number->text(), "010-1");
    EXPECT_EQ(number->textColor(), ui::Color(0.4, 0.4, 0.4, 1));
    // (58 - 15) / 2 = 21.5 centres the arrow in the row's height.
    EXPECT_EQ(arrow->frame(), ui::Rect(290, 21.5, 15, 15));
    auto* empty = screen->m_listView->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(labelText(*empty, OftenUseNumberViewController::kNameTag), "无号码");
    EXPECT_EQ(labelText(*empty, OftenUseNumberViewController::kNumberTag), "");

    auto picture = render(*window, "public-numbers.png");
    // The arrow's place is relative to its cell, so it is converted to the window that was drawn.
    // The picture has two pixels to a point: a middle at x = 297.5 is read at pixel 595.
    const ui::Rect drawn = arrow->convertRectToView(arrow->bounds(), window.get());
    EXPECT_TRUE(screentest::near(picture->pixelAt(int(2 * drawn.midX()), int(2 * drawn.midY())), screentest::kBackOrange));
}

TEST_F(OftenUseNumberViewControllerTest, CategoryPreloadAsksOnlyWhenNothingIsStoredOrUnderWay)
{
    servePages({ page(1, 1, 1, 1) });
    struct Case {
        const char* name;
        bool categoriesStored;
        bool outstanding;
        int categoryRequests;
        bool overlayBeforeAnswers;
    };
    // The overlay shows whenever categories are still to come, also when the request under way was
    // not started by this screen. A request goes out only when nothing is stored and none is open.
    const Case cases[] = {
        { "empty store, idle", false, false, 1, true },
        { "categories stored, idle", true, false, 0, false },
        { "request under way", false, true, 0, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The store outlives a screen, so it is dropped between cases; otherwise the categories of
        // the second case would hide the overlay expected in the third.
        EnterPriseGetContactsStruct::attemptDealloc();
        server.clearRecords();
        if (c.categoriesStored)
            storeCategories({ group(1, { category(11, "杭州", "1") }) });
        if (c.outstanding)
            store()->completeRequestWithResultType(false, EnterPriseGetContactsStruct::PublicResourceRequest);
        auto screen = std::make_shared<OftenUseNumberViewController>();
        screen->view(); // loads without appearing: no page request yet
        EXPECT_EQ(screen->m_waitingView && screen->m_waitingView->superview() != nullptr, c.overlayBeforeAnswers);
        if (c.categoryRequests) {
            // Marked before the answer can come.
            EXPECT_FALSE(store()->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest));
            ASSERT_TRUE(test::pumpUntil([&] { return server.hits("GET", kCategoryPath) >= 1; }));
            const auto request = server.lastRequestTo(kCategoryPath);
            EXPECT_EQ(request->queryValue("timestamp"), "0");
            EXPECT_TRUE(test::pumpUntil(
                [] { return store()->getRequestStatus(EnterPriseGetContactsStruct::PublicResourceRequest); }));
        }
        loop().poll();
        EXPECT_EQ(server.hits("GET", kCategoryPath), c.categoryRequests);
        EXPECT_EQ(server.hits("POST", kPhonePath), 0);
    }
}

TEST_F(OftenUseNumberViewControllerTest, HeightRuleAddsDescriptionRowsAndMargin)
{
    // Measured with the same font and width as the rule, so the expected heights follow the
    // installed font instead of fixed numbers.
    const double oneLine = gfx::TextLayout::measure("一行", ui::Font::system(14), { 280, 1000 }).height;
    const std::string longText(400, 'x');
    const double tall = gfx::TextLayout::measure(longText, ui::Font::system(14), { 280, 1000 }).height;
    ASSERT_GT(tall, 25);
    struct Case {
        std::string desc;
        int items;
        double height;
    };
    // The heights work out as the description, at least 25, plus 35 for each item, plus 10. Two
    // items without a description give 25 + 70 + 10 = 105, none gives 35, and the long text with
    // three gives tall + 105 + 10 = tall + 115.
    const Case cases[] = {
        { "", 2, 105 },
        { "", 0, 35 },
        { "一行", 1, std::max(oneLine, 25.0) + 45 },
        { longText, 3, tall + 115 },
    };
    for (const Case& c : cases) {
        std::vector<Item> items(std::size_t(c.items), Item { "1", "电话" });
        EXPECT_DOUBLE_EQ(OftenUseNumberViewController::returnHightWithPublicResourceEntity(*entry("e", "E", c.desc, items)),
            c.height)
            << c.desc.size() << " " << c.items;
    }
}

TEST_F(OftenUseNumberViewControllerTest, TappingAnEntryShowsItsCardOverTheWindow)
{
    storeCategories({ group(1, { category(11, "杭州", "1") }) });
    holdPages();
    auto screen = openDirectory();
    post(answer({ entry("a", "总部前台", "一楼", { { "010-1", "电话" } }) }, 1, 1));
    ui::ScreenDriver::settle();
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*screen->m_listView, { 0, 0 }));
    auto cards = ui::Driver::findAll<OftenUseNumberDetailView>(*window);
    ASSERT_EQ(cards.size(), 1u);
    // The card hangs on the window, not on the screen's view, and as the last subview it lies in
    // front of the others.
    EXPECT_EQ(cards[0]->superview(), window.get());
    EXPECT_EQ(window->subviews().back().get(), cards[0]);
    EXPECT_EQ(cards[0]->dataEntity()->resourceId(), "a");
    EXPECT_EQ(cards[0]->fatherController(), screen.get());
}

TEST_F(OftenUseNumberViewControllerTest, FilterChoicesSetTheButtonAndAskAgainWithTheirConditions)
{
    storeCategories({ group(1, { category(11, "杭州", "1") }), group(2, { category(21, "前台", "2") }) });
    servePages({ page(1, 1, 1, 2) });
    auto screen = openDirectory();
    waitIdle(*screen);
    EXPECT_TRUE(screen->filterBar->isHidden());
    auto* regionButton = dynamic_cast<ui::Button*>(screen->filterBar->viewWithTag(1001));
    ASSERT_NE(regionButton, nullptr);
    // The bar is hidden, so the handler is called directly. The button passed in decides which
    // group's categories the filter screen lists.
    screen->typeButtonClick(*regionButton);
    ui::ScreenDriver::settle();
    auto* filter = dynamic_cast<PublicNumberSelectConditionViewController*>(top());
    ASSERT_NE(filter, nullptr);
    EXPECT_EQ(filter->delegate(), screen.get());
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*filter->tableView, { 0, 1 }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(top(), screen.get());
    EXPECT_EQ(regionButton->titleForState(ui::Normal), "杭州");
    EXPECT_EQ(regionButton->titleForState(ui::Highlighted), "杭州");
    // The choice starts again from page 1. The request and the list are read after the answer is
    // in, or they could still be the unfiltered ones.
    waitIdle(*screen);
    const auto request = server.lastRequestTo(kPhonePath);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->formValue("page"), "1");
    Json::Value conditions;
    ASSERT_TRUE(Json::Reader().parse(request->formValue("conditions").value_or(""), conditions));
    ASSERT_TRUE(conditions.isArray());
    ASSERT_EQ(conditions.size(), 1u);
    EXPECT_EQ(conditions[0]["groupid"].asString(), "1");
    EXPECT_EQ(conditions[0]["selectid"].asString(), "11");
    // The list was emptied for the new choice: no entry twice.
    EXPECT_EQ(ids(screen->m_dataArray), (std::vector<std::string> { "n1", "n2" }));

    // The all-values row: the group's title and no condition.
    screen->typeButtonClick(*regionButton);
    ui::ScreenDriver::settle();
    filter = dynamic_cast<PublicNumberSelectConditionViewController*>(top());
    ASSERT_NE(filter, nullptr);
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*filter->tableView, { 0, 0 }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(regionButton->titleForState(ui::Normal), "地区");
    waitIdle(*screen);
    // The field is left out altogether, not sent as an empty array.
    EXPECT_FALSE(server.lastRequestTo(kPhonePath)->formValue("conditions"));
}

} // namespace
