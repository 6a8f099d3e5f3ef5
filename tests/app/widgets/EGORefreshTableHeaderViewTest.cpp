/*
 * Drives a pull-down-to-refresh header that sits above a scroll view's content. Drags reach it
 * through the table's owner, which forwards scrolls and releases; past the limit the header arms
 * itself, and on release it tells its delegate to refresh and holds part of itself in view with a
 * top inset. It stays in Loading until the owner's side calls the finishing method. The time zone
 * is fixed for the whole fixture because the header prints a local time.
 */
#include "app/widgets/EGORefreshTableHeaderView.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <numbers>
#include <vector>

namespace pulldowntest {

using State = EGORefreshTableHeaderView::State;

class HeaderDelegate : public EGORefreshTableHeaderDelegate {
public:
    void egoRefreshTableHeaderDidTriggerRefresh(EGORefreshTableHeaderView&) override { ++triggers; }
    // Set by the tests alone: a trigger does not turn it on, so the header's Loading state and
    // this answer can differ.
    bool egoRefreshTableHeaderDataSourceIsLoading(EGORefreshTableHeaderView&) override { return loading; }
    std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGORefreshTableHeaderView&) override
    {
        return platform::Date { 1362290709 }; // 2013-03-03 14:05:09 in Shanghai
    }
    int triggers { 0 };
    bool loading { false };
};

// The table's owner: forwards the scroll events and notes the header's
// state at each scroll.
class Owner : public ui::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView& view) override
    {
        header->egoRefreshScrollViewDidScroll(view);
        // Noted after the header has handled the scroll, so the list holds results and not
        // starting states.
        states.push_back(header->state());
    }
    void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& view, bool) override
    {
        header->egoRefreshScrollViewDidEndDragging(view);
    }
    EGORefreshTableHeaderView* header { nullptr };
    std::vector<State> states;
};

class HeaderTest : public test::WidgetsTest {
public:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        table = std::make_shared<ui::ScrollView>(ui::Rect { 0, 0, 320, 400 });
        table->setContentSize({ 320, 500 });
        // As tall as the table and placed at y -400, the header touches the top of the content
        // with its bottom edge. A pull of 70 points thus uncovers its lowest 70.
        header = std::make_shared<EGORefreshTableHeaderView>(ui::Rect { 0, -400, 320, 400 });
        header->setDelegate(&delegate);
        table->addSubview(header);
        owner.header = header.get();
        table->setDelegate(&owner);
        window->addSubview(table);
    }

    // A finger pulling the content down `distance` points above its top, then
    // letting go. The toolkit keeps drags within the content, so the rubber
    // band is lent to the drag as a top inset (which the header takes back).
    void pullDown(double distance)
    {
        table->setContentInset({ 200, 0, 0, 0 });
        // Lands at offset -distance from any start: from 12, a pull of 70 drags by -82 and ends at
        // -70.
        table->dragBy({ 0, -distance - table->contentOffset().y });
    }

    // A member, so the zone is in place before SetUp builds the header.
    test::ScopedEnv zone { "TZ", "Asia/Shanghai" };
    HeaderDelegate delegate;
    Owner owner;
    std::shared_ptr<ui::ScrollView> table;
    std::shared_ptr<EGORefreshTableHeaderView> header;
};

TEST_F(HeaderTest, BuildsItsLinesAtTheBottomEdge)
{
    EXPECT_EQ(header->state(), State::Normal);
    EXPECT_EQ(header->statusLabel().text(), "下拉可以刷新...");
    // Positions count from the bottom edge, the part a pull uncovers first: 400 - 48 = 352 for the
    // status line, 400 - 30 = 370 for the date and 400 - 65 = 335 for the arrow.
    EXPECT_EQ(header->statusLabel().frame(), (ui::Rect { 0, 352, 320, 20 }));
    EXPECT_EQ(header->lastUpdatedLabel().frame(), (ui::Rect { 0, 370, 320, 20 }));
    EXPECT_EQ(header->arrowImage().frame(), (ui::Rect { 25, 335, 30, 55 }));
    EXPECT_EQ(header->activityView().frame(), (ui::Rect { 25, 362, 20, 20 }));
    EXPECT_FALSE(header->activityView().isAnimating());
    // The normal state shows the delegate's last update and keeps it.
    EXPECT_EQ(header->lastUpdatedLabel().text(), "");
    // The header was built before it had a delegate, so its date line is still empty. Setting
    // Normal again, though it is already the state, asks the delegate and fills it; 14:05:09 reads
    // 02:05:09 on the 12-hour clock.
    header->setState(State::Normal);
    EXPECT_EQ(header->lastUpdatedLabel().text(), "最后更新: 2013/03/03 02:05:09");
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey(EGORefreshTableHeaderView::kLastRefreshKey),
              "最后更新: 2013/03/03 02:05:09");
}

TEST_F(HeaderTest, RefreshStartsOnlyPastSixtyFivePoints)
{
    struct Case {
        double distance;
        int triggers;
        State state;
    };
    // Exactly 65 is not enough, 65.5 is. Triggers add up over the loop and Loading would persist,
    // so the case that starts a refresh stands last.
    for (const Case& c : { Case { 30, 0, State::Normal }, Case { 65, 0, State::Normal },
                           Case { 65.5, 1, State::Loading } }) {
        SCOPED_TRACE(c.distance);
        table->setContentOffset({ 0, 0 });
        pullDown(c.distance);
        EXPECT_EQ(delegate.triggers, c.triggers);
        EXPECT_EQ(header->state(), c.state);
    }
    EXPECT_EQ(header->statusLabel().text(), "加载中...");
    EXPECT_TRUE(header->activityView().isAnimating());
    EXPECT_TRUE(header->arrowImage().isHidden());
    // The band kept open is 60 points, less than the 65 that must be passed to start.
    EXPECT_EQ(table->contentInset(), (ui::EdgeInsets { 60, 0, 0, 0 }));
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.2);
}

TEST_F(HeaderTest, ThePullArmsTheHeaderAndGoingBackDisarmsIt)
{
    pullDown(80);
    ASSERT_FALSE(owner.states.empty());
    EXPECT_EQ(owner.states.front(), State::Pulling);
    EXPECT_EQ(delegate.triggers, 1);
    // Ends the refresh, so that the second half starts from rest and its Pulling state can be set
    // by hand.
    header->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
    owner.states.clear();

    header->setState(State::Pulling);
    EXPECT_DOUBLE_EQ(header->arrowRotation(), std::numbers::pi);
    EXPECT_EQ(header->statusLabel().text(), "松开即可刷新...");
    table->setContentInset({ 200, 0, 0, 0 });
    table->setContentOffset({ 0, -80 });
    // From 80 points above the top, 40 back leaves 40, below the limit of 65. The release that
    // follows must not start a second refresh, so the trigger count stays at 1.
    table->dragBy({ 0, 40 });
    EXPECT_EQ(owner.states, (std::vector<State> { State::Normal }));
    EXPECT_DOUBLE_EQ(header->arrowRotation(), 0);
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets {});
    EXPECT_EQ(delegate.triggers, 1);
}

TEST_F(HeaderTest, NothingStartsWhileTheDelegateLoads)
{
    delegate.loading = true;
    // A pull of 100 would normally start a refresh; the delegate's answer alone holds the header
    // in Normal.
    pullDown(100);
    EXPECT_EQ(delegate.triggers, 0);
    EXPECT_EQ(header->state(), State::Normal);
}

TEST_F(HeaderTest, WhileLoadingTheBandStaysInViewAndFinishingReturnsIt)
{
    pullDown(70);
    ASSERT_EQ(header->state(), State::Loading);
    delegate.loading = true;
    // No more of the band is kept than is pulled down.
    const struct {
        double y;
        double top;
    } steps[] = { { -90, 60 }, { -30, 30 }, { 12, 0 } };
    // The top inset is the pulled distance kept between 0 and 60: offset -90 gives 60, -30 gives
    // 30, and 12, already inside the content, gives 0.
    for (const auto& step : steps) {
        table->setContentOffset({ 0, step.y });
        EXPECT_EQ(table->contentInset(), (ui::EdgeInsets { step.top, 0, 0, 0 })) << step.y;
        EXPECT_EQ(header->state(), State::Loading);
    }
    // Moving about during the load must not trigger again.
    EXPECT_EQ(delegate.triggers, 1);

    delegate.loading = false;
    // The arrow, spinner and status text return to rest here, and the inset closes in 0.3 seconds
    // against 0.2 for opening.
    header->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets {});
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.3);
    EXPECT_EQ(header->state(), State::Normal);
    EXPECT_EQ(header->statusLabel().text(), "下拉可以刷新...");
    EXPECT_FALSE(header->activityView().isAnimating());
    EXPECT_FALSE(header->arrowImage().isHidden());
}

} // namespace pulldowntest
