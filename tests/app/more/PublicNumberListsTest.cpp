/*
 * Tests two list screens for public numbers: a filter list that offers the stored categories of
 * one type, and a category screen whose rows unfold to buttons that dial or mail. The tests put
 * categories in the shared store or build one by hand, push a screen over an empty root, tap rows
 * through the screen driver and then look at cells, frames, the navigation stack and the requests
 * that reached the loopback server. A screen reads the store while it is made and shown, so the
 * store and the page route have to be set up before the push.
 */
#include "tests/app/more/PublicNumbersFixture.h"

#include "platform/graphics/TextLayout.h"
#include "platform/ui/ScreenRegistry.h"

namespace {

using namespace publicnumbers;

// Records what the filter list hands over.
class Chooser : public PublicNumberSelectConditionViewControllerDelegate {
public:
    void setThePublicNumberSelectCondition(const platform::Value& choice) override { choices.push_back(choice); }
    std::vector<platform::Value> choices;
};

class PublicNumberListsTest : public PublicNumbersTest {
protected:
    // Puts an empty root below the screen, so that closing the screen leaves a stack of 1 to
    // check. The returned bare pointer stays good while the navigation stack or the caller holds
    // the screen; callers that pass a temporary must not use it after the next push over a new
    // root.
    template <class Screen> Screen* pushOverRoot(std::shared_ptr<Screen> screen)
    {
        show(std::make_shared<ui::ViewController>());
        navigation->pushViewController(screen, false);
        ui::ScreenDriver::settle();
        return screen.get();
    }

    static std::vector<std::string> rowTexts(PublicNumberSelectConditionViewController& list)
    {
        std::vector<std::string> texts;
        for (int row = 0; row < list.tableView->numberOfRowsInSection(0); ++row) {
            list.tableView->scrollToRowAtIndexPath({ 0, row }, ui::TableViewScrollPosition::None, false);
            auto* cell = list.tableView->cellForRowAtIndexPath({ 0, row });
            texts.push_back(cell ? cell->textLabel().text() : "<none>");
        }
        return texts;
    }

    std::shared_ptr<PublicResourceEntity> categoryWith(std::vector<std::shared_ptr<PublicResourceEntity>> entries)
    {
        auto held = category(7, "行政服务", "3");
        held->setDetailArray(PublicResourceEntity::Children(entries.begin(), entries.end()));
        return held;
    }
};

TEST_F(PublicNumberListsTest, FilterListShowsTheCategoriesOfEveryMatchingGroup)
{
    auto nameless = category(14, "", "1");
    // Two groups share id 1 with another group between them, so a search that stops at the first
    // match would miss the nameless category.
    storeCategories({ group(1, { category(11, "杭州", "1"), category(12, "宁波", "1") }),
        group(2, { category(21, "前台", "2") }), group(1, { nameless }) });
    struct Case {
        int type;
        bool store;
        std::string title;
        std::vector<std::string> rows;
    };
    // Types 1 to 3 have a title and a leading row for no restriction, even when no group matches
    // (3) or the store holds no structure. Type 4 is unknown and gets neither title nor rows. A
    // category without a name still takes a row.
    const Case cases[] = {
        { 1, true, "地区", { "所有地区", "杭州", "宁波", "" } },
        { 2, true, "类别", { "所有类别", "前台" } },
        { 3, true, "来源", { "所有来源" } },
        { 4, true, "", {} },
        { 1, false, "地区", { "所有地区" } },
        { 2, false, "类别", { "所有类别" } },
    };
    for (const Case& c : cases) {
        // Gives each case its own number: type 1 is 11 with the store filled and 10 without.
        SCOPED_TRACE(c.type * 10 + c.store);
        auto kept = store()->publicResourceStruct();
        if (!c.store)
            store()->setPublicResourceStruct(nullptr);
        auto* list = pushOverRoot(PublicNumberSelectConditionViewController::initWithType(c.type));
        // Put back before the rows are read, so the next case finds the groups again. The list
        // must have gathered its rows by now; if it read the store later, the cases without a
        // store would show categories.
        store()->setPublicResourceStruct(kept);
        EXPECT_EQ(list->navigationTitleLabel->text(), c.title);
        EXPECT_EQ(rowTexts(*list), c.rows);
        if (!c.rows.empty()) {
            EXPECT_EQ(list->tableView->rectForRowAtIndexPath({ 0, 0 }).height(), 35);
            auto* first = list->tableView->cellForRowAtIndexPath({ 0, 0 });
            ASSERT_NE(first, nullptr);
            EXPECT_EQ(first->textLabel().textColor(), ui::Color::gray());
        }
        if (c.type == 1 && c.store)
            render(*window, "public-filter.png");
    }
}

TEST_F(PublicNumberListsTest, FilterChoiceGoesToTheDelegateAndClosesTheList)
{
    auto nameless = category(14, "", "2");
    storeCategories({ group(2, { category(21, "前台", "2"), nameless }) });
    struct Case {
        int row;
        std::string text;                          // for a text choice
        std::shared_ptr<PublicResourceEntity> pick; // for an entry
    };
    // Row 0 hands over the text 类别, not the 所有类别 it shows. The categories follow from row 1, so
    // the nameless one is row 2, and it arrives as an entity although it has no text to show.
    const Case cases[] = { { 0, "类别", nullptr }, { 2, "", nameless } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        Chooser chooser;
        auto list = PublicNumberSelectConditionViewController::initWithType(2);
        list->setDelegate(&chooser);
        pushOverRoot(list);
        ASSERT_TRUE(ui::ScreenDriver::tapRow(*list->tableView, { 0, c.row }));
        ui::ScreenDriver::settle();
        ASSERT_EQ(chooser.choices.size(), 1u);
        if (c.pick) {
            // Compares pointers: the delegate has to receive the stored entity itself, not an
            // equal copy.
            EXPECT_EQ(chooser.choices[0].objectAs<PublicResourceEntity>(), c.pick);
        } else {
            EXPECT_EQ(chooser.choices[0], platform::Value(c.text));
        }
        EXPECT_EQ(stack().size(), 1u);
    }

    // Leaving with the back button hands over nothing.
    Chooser chooser;
    auto list = PublicNumberSelectConditionViewController::initWithType(2);
    list->setDelegate(&chooser);
    pushOverRoot(list);
    ui::ScreenDriver::tapBackButton(*navigation);
    ui::ScreenDriver::settle();
    EXPECT_TRUE(chooser.choices.empty());
    EXPECT_EQ(stack().size(), 1u);

    // Made by name: the category group, no delegate; a choice only closes it.
    auto named = std::dynamic_pointer_cast<PublicNumberSelectConditionViewController>(
        ui::ScreenRegistry::create(PublicNumberSelectConditionViewController::kClassName));
    ASSERT_TRUE(named);
    pushOverRoot(named);
    EXPECT_EQ(named->m_type, 2);
    EXPECT_EQ(named->delegate(), nullptr);
    // Row 1 is 前台, a real category; with no delegate set the tap must still close the list without
    // a call through null.
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*named->tableView, { 0, 1 }));
    ui::ScreenDriver::settle();
    EXPECT_EQ(stack().size(), 1u);
}

TEST_F(PublicNumberListsTest, CategoryRowsFoldAndUnfold)
{
    const std::string desc = "会议室、访客和办公用品";
    auto held = categoryWith({ entry("a", "北京前台", desc, { { "010-1", "电话" }, { "a@b.c", "邮箱" } }),
        entry("b", "上海前台", "", {}), entry("c", "深圳前台", "", { { "0755-1", "电话" } }) });
    auto screen = PublicPhoneContactsViewController::initWithPublicResourceEntity(held);
    // Page 1 of 1 counts as fully loaded, so the screen asks for nothing; the last check of this
    // test relies on that.
    screen->m_page = 1;
    screen->m_pageMax = 1;
    pushOverRoot(screen);
    EXPECT_EQ(screen->navigationTitleLabel->text(), "行政服务");
    auto* collapsed = screen->tbView->cellForRowAtIndexPath({ 0, 1 });
    ASSERT_NE(collapsed, nullptr);
    EXPECT_EQ(labelText(*collapsed, PublicPhoneContactsViewController::kNumberTag), "");

    // The description wraps at 300 points and takes at least 25, even when it is empty.
    const double descHeight
        = std::max(25.0, gfx::TextLayout::measure(desc, ui::Font::system(14), { 300, 1000 }).height);
    struct Step {
        int tap;
        int unfolded;
    };
    // m_selectIndex holds the one unfolded row, or -1 for none. Tapping the open row folds it;
    // tapping row 2 while row 1 is open moves the unfolding there in a single tap.
    const Step steps[] = { { 0, 0 }, { 0, -1 }, { 1, 1 }, { 2, 2 }, { 2, -1 } };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.tap);
        ASSERT_TRUE(ui::ScreenDriver::tapRow(*screen->tbView, { 0, s.tap }));
        ui::ScreenDriver::settle();
        EXPECT_EQ(screen->m_selectIndex, s.unfolded);
        for (int row = 0; row < 3; ++row) {
            // A folded row is 58 high. Unfolding adds the description and 35 per number: row 1 has
            // neither text nor numbers and grows to 83, row 2 has one number and grows to 118.
            const double extra = row == 0 ? descHeight + 70 : row == 1 ? 25 : 25 + 35;
            EXPECT_EQ(screen->tbView->rectForRowAtIndexPath({ 0, row }).height(), row == s.unfolded ? 58 + extra : 58)
                << row;
            auto* cell = screen->tbView->cellForRowAtIndexPath({ 0, row });
            ASSERT_NE(cell, nullptr);
            auto* area = cell->contentView().viewWithTag(PublicPhoneContactsViewController::kExtraTag);
            ASSERT_NE(area, nullptr);
            EXPECT_EQ(area->isHidden(), row != s.unfolded);
        }
    }
    // The steps above end with all rows folded, so row 0 is opened again to look at its buttons.
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*screen->tbView, { 0, 0 }));
    ui::ScreenDriver::settle();
    auto* cell = screen->tbView->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(cell, nullptr);
    auto* button = dynamic_cast<ui::Button*>(cell->contentView().viewWithTag(PublicPhoneContactsViewController::kButtonTagBase + 1));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->titleForState(ui::Normal), "邮箱：a@b.c");
    // Buttons start 2 below the description and follow each other every 35 points; this is the
    // second one, with tag base + 1.
    EXPECT_EQ(button->frame().minY(), descHeight + 2 + 35);
    render(*window, "public-category.png");
    EXPECT_EQ(server.hits("POST", kPhonePath), 0);
}

TEST_F(PublicNumberListsTest, CategoryPagingSendsTheCategoryAndAppendsItsPages)
{
    // The only answer says page 2 of 2 and carries n3 and n4. The route clamps the page asked for
    // to the answers it has, so a request for page 2 gets this one. It is gated to keep the
    // request open while the waiting view is checked.
    servePages({ page(2, 2, 3, 2) }, true);
    auto held = categoryWith({ entry("n1", "一", "", {}), entry("n2", "二", "", {}) });
    auto screen = PublicPhoneContactsViewController::initWithPublicResourceEntity(held);
    screen->m_page = 1;
    screen->m_pageMax = 2;
    pushOverRoot(screen);
    // Nobody scrolls here: two rows do not fill the screen, and page 1 of 2 leaves more to load,
    // so showing the screen is enough to send the request.
    ASSERT_TRUE(test::pumpUntil([&] { return server.hits("POST", kPhonePath) == 1; }));
    EXPECT_TRUE(screen->isRequesting());
    ASSERT_TRUE(screen->waitingView);
    EXPECT_EQ(screen->waitingView->superview(), screen->view().get());
    gate->allow();
    waitIdle(*screen);
    ASSERT_EQ(pagesAsked(), (std::vector<std::string> { "2" }));
    Json::Value conditions;
    ASSERT_TRUE(Json::Reader().parse(server.lastRequestTo(kPhonePath)->formValue("conditions").value_or(""), conditions));
    ASSERT_EQ(conditions.size(), 1u);
    // The group text comes from the category's third value and the select id from its number 7,
    // sent as text.
    EXPECT_EQ(conditions[0]["groupid"].asString(), "3");
    EXPECT_EQ(conditions[0]["selectid"].asString(), "7");
    // Appended after the old rows, into the category itself.
    EXPECT_EQ(ids(screen->dataArray()), (std::vector<std::string> { "n1", "n2", "n3", "n4" }));
    EXPECT_EQ(held->detailArray()->size(), 4u);
    EXPECT_EQ(screen->m_page, 2);
    EXPECT_EQ(screen->waitingView->superview(), nullptr);

    // The last page: however far the user scrolls, nothing more.
    ui::ScreenDriver::scrollTable(*screen->tbView, 1000);
    ui::ScreenDriver::settle();
    // A further page would go out on a later pass of the loop; without this poll the checks below
    // could pass before it was sent.
    loop().poll();
    EXPECT_FALSE(screen->isRequesting());
    EXPECT_EQ(pagesAsked().size(), 1u);
}

TEST_F(PublicNumberListsTest, CategoryButtonsDialOrMailTheFirstValue)
{
    auto screen = PublicPhoneContactsViewController::initWithPublicResourceEntity(categoryWith({}));
    pushOverRoot(screen);
    struct Case {
        const char* title;
        std::vector<std::string> urls;
        std::vector<std::string> mailedTo;
    };
    // The click works from the button's title alone. What stands before the full-width colon picks
    // dialling or mail, and the value runs from the colon to the first 、, so of two numbers just
    // 057188886666 is dialled. Without a colon, or with nothing after it, nothing happens.
    const Case cases[] = {
        { "电话：057188886666、057188887777", { "tel://057188886666" }, {} },
        { "电话057188886666", {}, {} },
        { "电话：", {}, {} },
        { "邮箱：front@example.com、desk@example.com", {}, { "front@example.com" } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        ui::Application::shared().reset();
        ui::Application::shared().setDelegate(appDelegate);
        // The outbox is shared and keeps the mails of earlier cases, so each case counts from its
        // current size.
        const std::size_t before = platform::MessageComposer::shared().outbox().size();
        ui::Button button;
        button.setTitle(c.title, ui::Normal);
        screen->phoneNumberClick(button);
        EXPECT_EQ(ui::Application::shared().openedURLs(), c.urls);
        const auto outbox = platform::MessageComposer::shared().outbox();
        ASSERT_EQ(outbox.size(), before + c.mailedTo.size());
        if (!c.mailedTo.empty()) {
            EXPECT_EQ(outbox.back().recipients, c.mailedTo);
            // The user closes the mail before the screen goes.
            ASSERT_TRUE(platform::MessageComposer::shared().finish(
                outbox.back().identifier, platform::MessageComposeResult::Cancelled));
            EXPECT_TRUE(test::pumpUntil([] { return !ui::Toast::visibleToasts().empty(); }));
            ui::ScreenDriver::settle();
        }
    }
}

TEST_F(PublicNumberListsTest, CategoryButtonsAreAsWideAsTheirTitleButAtMost280)
{
    const std::string longNumber = "0571-88886666、0571-88887777、0571-88889999、0571-88880000";
    auto held = categoryWith({ entry("a", "长号码", "", { { "110", "电话" }, { longNumber, "电话" } }) });
    auto screen = PublicPhoneContactsViewController::initWithPublicResourceEntity(held);
    pushOverRoot(screen);
    ASSERT_TRUE(ui::ScreenDriver::tapRow(*screen->tbView, { 0, 0 }));
    ui::ScreenDriver::settle();
    auto* cell = screen->tbView->cellForRowAtIndexPath({ 0, 0 });
    ASSERT_NE(cell, nullptr);
    auto* shortButton = cell->contentView().viewWithTag(PublicPhoneContactsViewController::kButtonTagBase);
    auto* longButton = cell->contentView().viewWithTag(PublicPhoneContactsViewController::kButtonTagBase + 1);
    ASSERT_TRUE(shortButton && longButton);
    // The expected width is that of the title laid out in a box 280 wide, plus 10, capped at 280.
    // A long title wraps in that box, so its widest line counts and the button may end a little
    // under 280.
    const auto width = [](const std::string& title) {
        return std::min(gfx::TextLayout::measure(title, ui::Font::system(14), { 280, 31 }).width + 10, 280.0);
    };
    EXPECT_DOUBLE_EQ(shortButton->frame().width(), width("电话：110"));
    EXPECT_LT(shortButton->frame().width(), 100);
    // Guards the test data: if the long title fitted on one line, the limit would not be tried at
    // all.
    ASSERT_GT(gfx::TextLayout::measure("电话：" + longNumber, ui::Font::system(14)).width, 280);
    EXPECT_DOUBLE_EQ(longButton->frame().width(), width("电话：" + longNumber));
    EXPECT_LE(longButton->frame().width(), 280);
    EXPECT_GT(longButton->frame().width(), 250);
}

TEST_F(PublicNumberListsTest, CategoryListMadeByNameShowsTheFirstStoredCategory)
{
    // Group 1 is empty and comes first, so the screen has to go on to group 2 to find 前台.
    storeCategories({ group(1, {}), group(2, { category(21, "前台", "2"), category(22, "后勤", "2") }) });
    servePages({ page(1, 1, 1, 3) });
    auto screen = std::dynamic_pointer_cast<PublicPhoneContactsViewController>(
        ui::ScreenRegistry::create(PublicPhoneContactsViewController::kClassName));
    ASSERT_TRUE(screen);
    pushOverRoot(screen);
    waitIdle(*screen);
    EXPECT_EQ(screen->navigationTitleLabel->text(), "前台");
    const auto request = server.lastRequestTo(kPhonePath);
    ASSERT_TRUE(request);
    // A category without entries starts at page 1, whereas one handed over with page 1 loaded goes
    // on with page 2.
    EXPECT_EQ(request->formValue("page"), "1");
    Json::Value conditions;
    ASSERT_TRUE(Json::Reader().parse(request->formValue("conditions").value_or(""), conditions));
    EXPECT_EQ(conditions[0]["selectid"].asString(), "21");
    EXPECT_EQ(ids(screen->dataArray()), (std::vector<std::string> { "n1", "n2", "n3" }));
    // The store's own category stays without entries.
    auto stored = std::dynamic_pointer_cast<PublicResourceEntity>(
        std::dynamic_pointer_cast<PublicResourceEntity>(store()->publicResourceStruct()->detailArray()->at(1))
            ->detailArray()
            ->at(0));
    EXPECT_FALSE(stored->detailArray());
}

} // namespace
