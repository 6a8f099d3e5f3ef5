/*
 * Drives the contacts search bar view with simulated touches and typing against a scripted server.
 * Focusing the field unfolds the view over its host, hides the contacts area's tab bar and shows a
 * dimmer; the search key sends the request, whose answer fills the result list and the counts in
 * the title strip; cancelling folds everything back. The views share state: the area's bar, a
 * static height that depends on the mode, and a cancel that reaches each live view. SetUp
 * therefore shows the area once before a test, and TearDown releases views and area before
 * forgetting the shared objects.
 */
#include "app/shell/SkinManager.h"
#include "app/contacts/search/HomeGridSearchBar.h"
#include "app/application/ModuleScreens.h"
#include "app/contacts/ContactRootViewController.h"
#include "app/contacts/ContactsStores.h"
#include "app/contacts/search/SearchBarCommonView.h"
#include "app/shell/MainViewController.h"
#include "app/shell/RootViewController.h"
#include "app/widgets/CustomTabBarController.h"
#include "platform/ui/Animation.h"
#include "platform/ui/Button.h"
#include "platform/ui/Driver.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TextField.h"
#include "tests/app/contacts/BrowserFixture.h"

#include <map>
#include <string>
#include <vector>

namespace {

using namespace browsertest;
using ui::Rect;

// A finger on the dimmer just below its top edge, above the keyboard that
// covers the dimmer's lower part while the bar is edited.
void tapDimmer(ui::View& dimmer)
{
    // The tap is given to the topmost ancestor, so the point has to be converted into that view's
    // coordinates first.
    ui::View* root = &dimmer;
    while (root->superview())
        root = root->superview();
    const Rect frame = dimmer.convertRectToView(dimmer.bounds(), root);
    ui::Driver::tap(*root, { frame.midX(), frame.minY() + 10 });
}

// A screen with its own bar that hosts a search bar view.
class HostScreen : public RootViewController, public SearchBarCommonViewDelegate {
public:
    // The base class has a field of the same name, so the qualified name is needed to reach the
    // view that the delegate method returns.
    ui::View* navigationView() override { return RootViewController::navigationView.get(); }
    void gotoPersonContactDetail(const std::shared_ptr<ContactEntityData>& node) override { opened.push_back(node); }
    std::vector<std::shared_ptr<ContactEntityData>> opened;
};

// The card a person chosen in the home grid's search opens.
class CardScreen : public RootViewController {
public:
    // Keeps the person handed to the card factory, so that the test can check which entry, and
    // with which detail, reached the card.
    explicit CardScreen(std::shared_ptr<ContactEntityData> node) : person(std::move(node)) { }
    std::shared_ptr<ContactEntityData> person;
};

class SearchBarViewTest : public BrowserTest {
protected:
    void SetUp() override
    {
        BrowserTest::SetUp();
        // Comes before the first shareController(), because the area makes its tab screens by
        // registered class name.
        registerModuleScreens();
        // The area has been shown once, so its tab bar exists.
        screen = std::make_shared<HostScreen>();
        navigation = ui::NavigationController::initWithRootViewController(screen);
        ui::ScreenDriver::show(*window, navigation);
        // The area's drawn bar exists only after the area has been pushed. Going back at once
        // leaves the host screen on top with the bar kept by the area.
        area = ContactRootViewController::shareController();
        navigation->pushViewController(area, false);
        ui::ScreenDriver::settle();
        area->goBack();
        ui::ScreenDriver::settle();
        // A fatal failure in SetUp keeps the test body from running, so areaBarShown() is not
        // reached with a null bar.
        ASSERT_NE(areaBar(), nullptr);
        // Drops the requests recorded so far, so that searches() counts from zero in each test.
        server.clearRecords();
    }

    void TearDown() override
    {
        // The fixture's references go before attemptDealloc(), since a remaining one would keep
        // the old area alive after it has been forgotten.
        views.clear();
        area.reset();
        navigation.reset();
        screen.reset();
        ContactRootViewController::attemptDealloc();
        LocationGetContactsStruct::attemptDealloc();
        // The environment is static and holds the search bar factory set by the home grid test, so
        // it is emptied for the tests that follow.
        MainViewController::setEnvironment({});
        ui::Animation::reset();
        BrowserTest::TearDown();
    }

    ui::View* areaBar() const { return area->tabBarController()->tabBarBackGroundView().get(); }
    bool areaBarShown() const { return !areaBar()->isHidden(); }

    // Without a host the fixture's screen is used. The frame starts at y 44, right under a
    // navigation bar of 44 points, and the view is also kept in `views`, so it outlives its
    // removal from the host.
    SearchBarCommonView& make(unsigned type = 1, HostScreen* host = nullptr)
    {
        host = host ? host : screen.get();
        auto view = SearchBarCommonView::initWithFrameSearchTypeDelegate({ 0, 44, 320, 42 }, type, host);
        host->view()->addSubview(view);
        views.push_back(view);
        return *view;
    }

    static ui::Label& label(SearchBarCommonView& view, int tag)
    {
        return dynamic_cast<ui::Label&>(*view.m_searchView->viewWithTag(tag));
    }

    // Relies on the label tags being consecutive from OpenTag to DetailTag. The five texts read as
    // one sentence: opening quote, key, closing quote, total, and the counts by kind.
    static std::vector<std::string> titleTexts(SearchBarCommonView& view)
    {
        std::vector<std::string> texts;
        for (int tag = SearchBarCommonView::OpenTag; tag <= SearchBarCommonView::DetailTag; ++tag)
            texts.push_back(label(view, tag).text());
        return texts;
    }

    // The frame is in the coordinates of the result list, not of the search view, so the list's
    // own y has to be added to compare it with the view.
    static Rect tableFrame(SearchBarCommonView& view) { return view.m_searchResultTableView->m_contactsTableView->frame(); }

    static void beginEditing(SearchBarCommonView& view)
    {
        // Focusing the field, as a finger on it would.
        ui::Driver::typeText(view.m_searchBar->textField(), "");
        // A fatal failure here leaves only this helper; the calling test goes on to its next line.
        ASSERT_TRUE(view.m_searchBar->textField().isFirstResponder());
    }

    // Gives the row count under each header. The map sorts its keys, so comparing it says nothing
    // about the order of the headers on screen; a header without rows in the mapping makes at()
    // throw.
    static std::map<std::string, std::size_t> sections(const ContactsShowTableView& list)
    {
        std::map<std::string, std::size_t> out;
        for (const auto& key : list.m_firstWordKeys)
            out[key] = list.m_dataSourceDicMapping.at(key).size();
        return out;
    }

    int searches() const { return server.hits("GET", kSearch); }

    std::shared_ptr<HostScreen> screen;
    std::shared_ptr<ui::NavigationController> navigation;
    std::shared_ptr<ContactRootViewController> area;
    std::vector<std::shared_ptr<SearchBarCommonView>> views;
};

// The frames fit a content height of 460: the dimmer runs from 42 for 418 points and the list from
// 52 for 408, both ending at 460.
TEST_F(SearchBarViewTest, EveryTypeSearchesAsTypeOneAndWaitsBelowItsBar)
{
    for (unsigned type : { 0u, 1u, 2u, 9u }) {
        SCOPED_TRACE(type);
        auto& view = make(type);
        EXPECT_EQ(view.m_searchBarCommonViewTypes(), 1u);
        EXPECT_EQ(view.m_searchBar->placeholder(), "Name/Phone/vemCode");
        EXPECT_TRUE(view.m_searchResultTableView->isShowSectionHeader);
        EXPECT_EQ(view.m_originalRect, (Rect { 0, 44, 320, 42 }));
        EXPECT_EQ(view.m_searchBar->frame(), (Rect { 0, 0, 320, 42 }));
        EXPECT_EQ(view.m_searchView->frame(), (Rect { 0, 42, 320, 12 }));
        EXPECT_TRUE(view.m_searchView->isHidden());
        EXPECT_EQ(view.m_searchResultTableView->frame(), (Rect { 0, 52, 320, 408 }));
        EXPECT_TRUE(view.m_searchResultTableView->isHidden());
        EXPECT_EQ(view.m_searchResultTableView->alpha(), 0);
        EXPECT_EQ(view.m_bgView->frame(), (Rect { 0, 42, 320, 418 }));
        EXPECT_TRUE(view.m_bgView->isHidden());
        // Later subviews lie on top, so the dimmer covers the list and the title strip whenever it
        // is shown.
        EXPECT_EQ(view.subviews(), (std::vector<std::shared_ptr<ui::View>> { view.m_searchBar,
                                       view.m_searchResultTableView, view.m_searchView, view.m_bgView }));
        // The list's table sits under its path bar.
        EXPECT_EQ(tableFrame(view).y(), ContactsShowTableView::kBarHeight);
        EXPECT_EQ(view.m_searchResultTableView->m_locationContactsDataArray,
            LocationGetContactsStruct::shareLocationGetContactsStruct()->locationContactsDataArray());
        // The next round adds a view to the same host, so this one is taken out first.
        view.removeFromSuperview();
    }
    // Made without a host, it returns to a frame 10 points taller.
    auto plain = SearchBarCommonView::initWithFrame({ 0, 44, 320, 40 });
    // The given height of 40 becomes 50 here, while the views made with a type above keep their 42
    // as given.
    EXPECT_EQ(plain->m_originalRect, (Rect { 0, 44, 320, 50 }));
    EXPECT_EQ(plain->m_searchBar->placeholder(), "搜索联系人");
}

TEST_F(SearchBarViewTest, EditingTakesOverTheScreenAndOnlyTheSearchKeySearches)
{
    auto& view = make();
    // Clears earlier records, so that back() below is the animation started by this editing.
    ui::Animation::reset();
    beginEditing(view);
    EXPECT_TRUE(area->isHiddenTabBar());
    EXPECT_FALSE(areaBarShown());
    // The bar moves up by its own 44 points, and the search view takes the freed space: it starts
    // at 0 and is 460 high, leaving 460 - 42 = 418 for the dimmer.
    EXPECT_EQ(screen->navigationView()->frame().y(), -44);
    EXPECT_EQ(SearchBarCommonView::showContactsTableViewHeight(), 0);
    EXPECT_EQ(view.frame(), (Rect { 0, 0, 320, 460 }));
    EXPECT_EQ(view.m_bgView->frame(), (Rect { 0, 42, 320, 418 }));
    EXPECT_TRUE(ui::Driver::isVisible(*view.m_bgView));
    EXPECT_EQ(view.m_bgView->alpha(), 0.7);
    EXPECT_FALSE(view.m_searchResultTableView->isHidden());
    EXPECT_EQ(view.m_searchResultTableView->alpha(), 1);
    // The delegate is set when editing begins and cleared again on cancel, so the list reports to
    // the host only during a search.
    EXPECT_EQ(view.m_searchResultTableView->delegate, screen.get());
    ASSERT_FALSE(ui::Animation::records().empty());
    EXPECT_EQ(ui::Animation::records().back().duration, 0.32);
    EXPECT_TRUE(ui::Animation::records().back().beginsFromCurrentState);
    ui::Button* cancel = view.m_searchBar->cancelButton();
    ASSERT_NE(cancel, nullptr);
    ASSERT_NE(cancel->backgroundImageForState(ui::Normal), nullptr);
    EXPECT_EQ(cancel->backgroundImageForState(ui::Normal), SkinManager::getImageWithName("button2.png"));
    EXPECT_EQ(cancel->backgroundImageForState(ui::Highlighted), SkinManager::getImageWithName("button2_press.png"));

    // Typing hides the dimmer and sends nothing; an empty field dims again.
    ui::Driver::typeText(view.m_searchBar->textField(), "张");
    EXPECT_TRUE(view.m_bgView->isHidden());
    view.m_searchBar->textField().deleteBackward();
    EXPECT_FALSE(view.m_bgView->isHidden());
    ui::Driver::typeText(view.m_searchBar->textField(), "张");
    // The condition is never true, so this runs for the whole limit and gives a stray request time
    // to reach the server before the count is read.
    test::pumpUntil([] { return false; }, 0.05);
    EXPECT_EQ(searches(), 0);

    // The search key sends one request and shows the title strip; the cancel
    // button stays usable without the keyboard.
    server.script("GET", kSearch, { searchAnswer(3, 1, 4) });
    ui::Driver::typeText(view.m_searchBar->textField(), "\n");
    EXPECT_FALSE(view.m_searchBar->textField().isFirstResponder());
    EXPECT_FALSE(view.m_searchView->isHidden());
    // The strip appears before the answer does, with a total of 0 and no counts by kind.
    EXPECT_EQ(titleTexts(view), (std::vector<std::string> { "检索“", "张", "” 共", "0", "条" }));
    EXPECT_TRUE(cancel->isEnabled());
    ASSERT_TRUE(settle(*view.m_searchResultTableView));
    EXPECT_EQ(searches(), 1);
    EXPECT_EQ(server.lastRequestTo(kSearch)->queryValue("search_key"), "张");
    EXPECT_EQ(sections(*view.m_searchResultTableView),
        (std::map<std::string, std::size_t> { { "公共号码", 1 }, { "企业联系人", 3 } }));
    // The total is the sum of the two kinds, 1 + 3 = 4. The local kind has no match and is left
    // out of the text.
    EXPECT_EQ(titleTexts(view), (std::vector<std::string> { "检索“", "张", "” 共", "4", "条,公共号码1条,企业联系人3条" }));

    // Editing again starts from an empty list.
    beginEditing(view);
    EXPECT_TRUE(view.m_searchResultTableView->m_firstWordKeys.empty());
    // Section 0 belongs to the departments and is there even without rows; the sections of
    // m_firstWordKeys come after it.
    EXPECT_EQ(view.m_searchResultTableView->m_contactsTableView->numberOfSections(), 1);
    EXPECT_EQ(view.m_searchResultTableView->m_contactsTableView->numberOfRowsInSection(0), 0);
    EXPECT_TRUE(view.m_searchView->isHidden());
}

TEST_F(SearchBarViewTest, CancellingRestoresEverythingAndIgnoresTheLateAnswer)
{
    auto& view = make();
    // Taken before editing, which changes the table's frame, so that the cancel can be checked
    // against it.
    const Rect table = tableFrame(view);
    beginEditing(view);
    ui::Driver::typeText(view.m_searchBar->textField(), "张\n");
    // The request must still be on its way here, or the cancel below would come after the answer
    // and the test would show nothing.
    ASSERT_TRUE(pending(*view.m_searchResultTableView));
    ui::Driver::tapView(*view.m_searchBar->cancelButton());

    EXPECT_EQ(view.frame(), view.m_originalRect);
    EXPECT_EQ(screen->navigationView()->frame().y(), 0);
    EXPECT_EQ(tableFrame(view), table);
    EXPECT_TRUE(areaBarShown());
    EXPECT_FALSE(area->isHiddenTabBar());
    EXPECT_EQ(view.m_searchBar->text(), "");
    EXPECT_EQ(view.m_searchBar->cancelButton(), nullptr);
    EXPECT_TRUE(view.m_searchView->isHidden());
    EXPECT_EQ(view.m_bgView->alpha(), 0);
    EXPECT_EQ(view.m_searchResultTableView->alpha(), 0);
    EXPECT_EQ(view.m_searchResultTableView->delegate, nullptr);
    // Cancelling clears the list's pending state but does not stop the request, which is why one
    // more post is awaited next.
    EXPECT_FALSE(pending(*view.m_searchResultTableView));

    // The answer still comes, and changes nothing.
    ASSERT_TRUE(waitForPosts(recorder.posts.size() + 1));
    EXPECT_TRUE(view.m_searchResultTableView->m_firstWordKeys.empty());
    // Still the text written when the search key was pressed: the late answer has not updated the
    // counts.
    EXPECT_EQ(titleTexts(view), (std::vector<std::string> { "检索“", "张", "” 共", "0", "条" }));
}

TEST_F(SearchBarViewTest, InMemberSelectionTheBarStaysAndTheListEndsAtTheBottom)
{
    auto& view = make();
    // Set before editing begins, because the start of editing picks the layout by this flag.
    view.m_searchResultTableView->isInProjectTeam = true;
    const Rect table = tableFrame(view);
    beginEditing(view);
    EXPECT_EQ(screen->navigationView()->frame().y(), 0);
    // The height that is 0 in a normal search is 44 here, as the navigation bar stays. The view
    // keeps y 44 and gets 460 - 44 = 416 points, of which 416 - 42 = 374 go to the dimmer.
    EXPECT_EQ(SearchBarCommonView::showContactsTableViewHeight(), 44);
    EXPECT_EQ(view.frame(), (Rect { 0, 44, 320, 416 }));
    EXPECT_EQ(view.m_bgView->frame(), (Rect { 0, 42, 320, 374 }));
    // The table's bottom is relative to the list, so the list's y is added before comparing it
    // with the view's height of 416.
    EXPECT_EQ(view.m_searchResultTableView->frame().y() + tableFrame(view).maxY(), view.frame().height());
    // A dimmer touch ends it like the cancel button.
    tapDimmer(*view.m_bgView);
    EXPECT_EQ(tableFrame(view), table);
    // The height is static and shared by the views, so the cancel has to put it back to 0 for the
    // next search.
    EXPECT_EQ(SearchBarCommonView::showContactsTableViewHeight(), 0);
    EXPECT_EQ(view.frame(), view.m_originalRect);
    EXPECT_TRUE(view.m_searchResultTableView->isInProjectTeam);
}

TEST_F(SearchBarViewTest, OneDimmerTouchEndsTheSearchOfEveryLiveView)
{
    auto& searching = make();
    auto other = std::make_shared<HostScreen>();
    auto& idle = make(1, other.get());
    // The idle view never began editing, so its host's bar is moved up by hand. Finding it at 0
    // later proves that the idle view was cancelled as well.
    other->navigationView()->setFrame({ 0, -44, 320, 44 });
    beginEditing(searching);
    tapDimmer(*searching.m_bgView);
    EXPECT_EQ(searching.frame(), searching.m_originalRect);
    EXPECT_EQ(screen->navigationView()->frame().y(), 0);
    // The idle view ran its cancel steps too.
    EXPECT_EQ(other->navigationView()->frame().y(), 0);
    EXPECT_EQ(idle.frame(), idle.m_originalRect);
    EXPECT_TRUE(areaBarShown());
    EXPECT_FALSE(area->isHiddenTabBar());
}

TEST_F(SearchBarViewTest, TheTitleCountsEachKindAndCutsALongKey)
{
    struct Case {
        std::string key;
        int publics, enterprise, local;
        std::vector<std::string> texts;
    };
    // Sixteen characters, wide enough to pass the limit of the key label. The label keeps the
    // whole text; only its width is cut.
    const std::string longKey = "张三李四王五赵六孙七周八吴九郑十";
    const Case cases[] = {
        { "张", 3, 44, 2, { "检索“", "张", "” 共", "49", "条,公共号码3条,企业联系人44条,本地联系人2条" } },
        { "张", 0, 5, 0, { "检索“", "张", "” 共", "5", "条,企业联系人5条" } },
        { longKey, 0, 0, 1, { "检索“", longKey, "” 共", "1", "条,本地联系人1条" } },
    };
    // One view serves the three cases, so each call has to replace the texts and frames of the one
    // before. In the second case, for example, the public and local counts must vanish again.
    auto& view = make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.texts.back());
        // The numbers go in as public, enterprise, local. For the first case the total is 3 + 44 +
        // 2 = 49, and a kind with 0 is not mentioned.
        view.loadSearchtitleCountCount2Count3(c.key, c.publics, c.enterprise, c.local);
        EXPECT_EQ(titleTexts(view), c.texts);
        // Side by side from x 0, each as wide as its text; the key at most 85
        // points, the last reaching the screen's right edge.
        double x = 0;
        for (int tag = SearchBarCommonView::OpenTag; tag <= SearchBarCommonView::DetailTag; ++tag) {
            const ui::Label& l = label(view, tag);
            EXPECT_EQ(l.frame().x(), x) << tag;
            EXPECT_EQ(l.frame().y(), 5);
            EXPECT_EQ(l.frame().height(), 20);
            // Measured with room for 1000 points, so the result is the width the text would take
            // without a limit.
            const double natural = gfx::TextLayout::measure(l.text(), l.font(), { 1000, 20 }).width;
            if (tag == SearchBarCommonView::KeyTag)
                EXPECT_EQ(l.frame().width(), std::min(natural, 85.0));
            else if (tag == SearchBarCommonView::DetailTag)
                EXPECT_EQ(l.frame().maxX(), 320);
            else
                EXPECT_EQ(l.frame().width(), natural);
            // The next label has to start where this one really ends, so a key cut to 85 points
            // pulls the rest to the left.
            x = l.frame().maxX();
        }
        EXPECT_EQ(label(view, SearchBarCommonView::KeyTag).textColor(), ui::Color::red());
        EXPECT_EQ(label(view, SearchBarCommonView::TotalTag).textColor(), ui::Color::red());
    }
    // The last case is the long key, so a width of exactly 85 confirms that the limit was reached
    // and not just respected.
    EXPECT_EQ(label(view, SearchBarCommonView::KeyTag).frame().width(), 85);
}

TEST_F(SearchBarViewTest, TheHomeGridSearchesAndOpensAPersonsCard)
{
    MainViewController::Environment env;
    // The grid gets its search bar from this factory, so the environment is set before the grid is
    // made. The inner function turns a chosen person into the screen to push.
    env.makeSearchBar = [](const Rect& frame, MainViewController& grid) {
        return std::static_pointer_cast<ui::View>(
            HomeGridSearchBar::make(frame, grid, [](const std::shared_ptr<ContactEntityData>& person) {
                return std::static_pointer_cast<ui::ViewController>(std::make_shared<CardScreen>(person));
            }));
    };
    MainViewController::setEnvironment(env);
    auto grid = MainViewController::initWithCustomConfig({});
    auto home = ui::NavigationController::initWithRootViewController(grid);
    ui::ScreenDriver::show(*window, home);
    ui::ScreenDriver::settle();
    auto* view = ui::Driver::findFirst<SearchBarCommonView>(*grid->view());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->frame(), (Rect { 0, 44, 320, 42 }));
    EXPECT_EQ(view->m_searchBar->placeholder(), "Name/Phone/vemCode");
    // One of the phone's contacts matches too.
    view->m_searchResultTableView->m_locationContactsDataArray = std::make_shared<ContactEntityList>(
        ContactEntityList { node("13900001111", ContactEntityData::DeviceContact, "张小凡", "13900001111") });

    // Typing also focuses the field, so the unfolded layout can be checked right after it.
    ui::Driver::typeText(view->m_searchBar->textField(), "张");
    EXPECT_EQ(grid->navigationView->frame().y(), -44);
    EXPECT_EQ(view->frame(), (Rect { 0, 0, 320, 460 }));
    ui::Driver::typeText(view->m_searchBar->textField(), "\n");
    auto& list = *view->m_searchResultTableView;
    ASSERT_TRUE(settle(list));
    EXPECT_EQ(list.m_firstWordKeys, (std::vector<std::string> { "公共号码", "企业联系人", "本地联系人" }));
    EXPECT_EQ(sections(list).at("公共号码"), 1u);
    EXPECT_FALSE(view->m_searchView->isHidden());
    const std::string detail = label(*view, SearchBarCommonView::DetailTag).text();
    // The number of enterprise contacts comes from the server's answer and is left open: only the
    // text before and after it is fixed.
    EXPECT_EQ(detail.rfind("条,公共号码1条,企业联系人", 0), 0u) << detail;
    EXPECT_TRUE(detail.ends_with("条,本地联系人1条")) << detail;

    // A colleague among the results opens his card over the grid.
    const auto colleague = list.m_dataSourceDicMapping.at("企业联系人").front();
    // Section 0 holds the departments, 1 the public numbers and 2 the enterprise contacts, so this
    // is the first colleague.
    tap(list, { 2, 0 });
    // The card does not have to be on the stack right after the tap, so the loop runs until a
    // second controller is there.
    ASSERT_TRUE(test::pumpUntil([&] { return home->viewControllers().size() == 2; }));
    ui::ScreenDriver::settle();
    auto* card = dynamic_cast<CardScreen*>(home->topViewController());
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(card->person->name(), colleague->name());
    // The person on the card carries a loaded ContactPersonEntity, which the card needs beyond the
    // name shown in the result row.
    EXPECT_NE(card->person->detailAs<ContactPersonEntity>(), nullptr);
}

} // namespace
