/*
 * Drives a pull-up-to-load footer through a scroll view, from the resting state to armed, loading
 * and back. A drag makes the scroll view call its owner, which forwards scrolls and releases to
 * the footer; the footer asks its delegate whether a load is running and tells it when to start
 * one. The owner of the table, not the footer, reports that loading has finished. Tests read the
 * outcome from the footer's state, the table's inset, the delegate's counter and the recorded
 * animations.
 */
#include "app/widgets/EGOPullRefreshTableHeaderView.h"
#include "platform/storage/UserDefaults.h"
#include "tests/app/widgets/WidgetsTest.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace {

using State = EGOPullRefreshTableHeaderView::State;

// Leaves out the last-updated operation, which is optional. A trigger only counts and does not set
// loading, so each test decides when the data source claims to be busy.
class FooterDelegate : public EGOPullRefreshTableHeaderDelegate {
public:
    void egoRefreshTableHeaderDidTriggerRefresh(EGOPullRefreshTableHeaderView&) override { ++triggers; }
    bool egoRefreshTableHeaderDataSourceIsLoading(EGOPullRefreshTableHeaderView&) override { return loading; }
    int triggers { 0 };
    bool loading { false };
};

class DatedDelegate : public FooterDelegate {
public:
    std::optional<platform::Date> egoRefreshTableHeaderDataSourceLastUpdated(EGOPullRefreshTableHeaderView&) override
    {
        return platform::Date { updated };
    }
    double updated { 0 };
};

// The table's owner: forwards the scroll events and notes the footer's
// state at each scroll.
class Owner : public ui::ScrollViewDelegate {
public:
    void scrollViewDidScroll(ui::ScrollView& view) override
    {
        // The footer reacts first, so the state noted is the one this scroll led to.
        footer->egoRefreshScrollViewDidScroll(view);
        states.push_back(footer->state());
    }
    void scrollViewDidEndDraggingWillDecelerate(ui::ScrollView& view, bool) override
    {
        footer->egoRefreshScrollViewDidEndDragging(view);
    }
    EGOPullRefreshTableHeaderView* footer { nullptr };
    std::vector<State> states;
};

class FooterTest : public test::WidgetsTest {
public:
    void SetUp() override
    {
        WidgetsTest::SetUp();
        table = std::make_shared<ui::ScrollView>(ui::Rect { 0, 0, 320, 400 });
        table->setContentSize({ 320, 500 });
        // The footer starts at y 500, right where the content ends. The table shows 400 points, so
        // without an inset the furthest offset is 100 and the footer stays out of sight.
        footer = std::make_shared<EGOPullRefreshTableHeaderView>(ui::Rect { 0, 500, 320, 65 });
        footer->setDelegate(&delegate);
        table->addSubview(footer);
        owner.footer = footer.get();
        table->setDelegate(&owner);
        window->addSubview(table);
    }

    // A finger pulling the content up until its bottom edge lies `past`
    // points beyond the end of the content, then letting go. The toolkit
    // keeps drags within the content, so the rubber band is lent to the
    // drag as a bottom inset (which the footer takes back while dragging).
    void pullPastEnd(double past)
    {
        table->setContentInset({ 0, 0, 200, 0 });
        // The offset at which the visible bottom edge lies `past` points below the content: for
        // 65.5 it is 500 + 65.5 - 400 = 165.5. The drag covers only the difference from the
        // current offset, so any starting point works.
        const double target = table->contentSize().height + past - table->frame().height();
        table->dragBy({ 0, target - table->contentOffset().y });
    }

    FooterDelegate delegate;
    Owner owner;
    std::shared_ptr<ui::ScrollView> table;
    std::shared_ptr<EGOPullRefreshTableHeaderView> footer;
};

TEST_F(FooterTest, BuildsItsLabelsArrowAndSpinner)
{
    EXPECT_EQ(footer->state(), State::Normal);
    EXPECT_EQ(footer->statusLabel().text(), "上拉加载更多...");
    EXPECT_EQ(footer->statusLabel().frame(), (ui::Rect { 0, 17, 320, 20 }));
    EXPECT_EQ(footer->lastUpdatedLabel().frame(), (ui::Rect { 0, 35, 320, 20 }));
    EXPECT_EQ(footer->statusLabel().textColor(), ui::Color::fromRGB255(87, 108, 137));
    EXPECT_EQ(footer->backgroundColor(), ui::Color::fromRGB255(226, 231, 237));
    EXPECT_EQ(footer->arrowImage().frame(), (ui::Rect { 25, 0, 30, 55 }));
    EXPECT_FALSE(footer->arrowImage().image()->isEmpty());
    EXPECT_EQ(footer->activityView().frame(), (ui::Rect { 25, 27, 20, 20 }));
    EXPECT_FALSE(footer->activityView().isAnimating());
    // Widths follow the table.
    footer->setFrame({ 0, 500, 400, 65 });
    EXPECT_EQ(footer->statusLabel().frame().width(), 400);
}

TEST_F(FooterTest, LoadingStartsOnlyPastSixtyFivePoints)
{
    struct Case {
        double past;
        int triggers;
        State state;
    };
    // The limit is strict: 65 does nothing and 65.5 starts a load. The loading case has to come
    // last, since the footer and the trigger count carry over from one case to the next.
    for (const Case& c : { Case { 30, 0, State::Normal }, Case { 65, 0, State::Normal },
                           Case { 65.5, 1, State::Loading } }) {
        SCOPED_TRACE(c.past);
        table->setContentOffset({ 0, 0 });
        pullPastEnd(c.past);
        EXPECT_EQ(delegate.triggers, c.triggers);
        EXPECT_EQ(footer->state(), c.state);
    }
    EXPECT_EQ(footer->statusLabel().text(), "加载中...");
    EXPECT_TRUE(footer->activityView().isAnimating());
    EXPECT_TRUE(footer->arrowImage().isHidden());
    // The borrowed 200 points are replaced by 65, the footer's own height, which keeps it in view
    // during the load.
    EXPECT_EQ(table->contentInset(), (ui::EdgeInsets { 0, 0, 65, 0 }));
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.2);
}

TEST_F(FooterTest, DraggingPastTheThresholdArmsTheFooter)
{
    // The drag arms the footer before the finger lifts, and the borrowed
    // inset is taken back.
    pullPastEnd(80);
    // Guards the front() call below. The first entry belongs to the first scroll of the drag,
    // before the release that starts the load.
    ASSERT_FALSE(owner.states.empty());
    EXPECT_EQ(owner.states.front(), State::Pulling);
    EXPECT_EQ(delegate.triggers, 1);
    // Loading hides the turned arrow; finishing shows it at rest.
    EXPECT_DOUBLE_EQ(footer->arrowRotation(), std::numbers::pi);
    EXPECT_EQ(footer->arrowImage().image()->orientation(), gfx::ImageOrientation::Down);
    footer->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
    EXPECT_DOUBLE_EQ(footer->arrowRotation(), 0);
    EXPECT_EQ(footer->arrowImage().image()->orientation(), gfx::ImageOrientation::Up);
    owner.states.clear();
    // Dragging back under the threshold while armed disarms it.
    footer->setState(State::Pulling);
    EXPECT_DOUBLE_EQ(footer->arrowRotation(), std::numbers::pi);
    EXPECT_EQ(footer->statusLabel().text(), "松开加载更多...");
    table->setContentInset({ 0, 0, 200, 0 });
    // The pull above reached offset 180, which is 80 past the end. Going back 40 leaves at most
    // 40, under the limit of 65, so the footer must disarm.
    table->dragBy({ 0, -40 });
    EXPECT_EQ(owner.states, (std::vector<State> { State::Normal }));
    EXPECT_DOUBLE_EQ(footer->arrowRotation(), 0);
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets {});
}

TEST_F(FooterTest, NothingChangesWhileTheDelegateLoads)
{
    delegate.loading = true;
    pullPastEnd(100);
    EXPECT_EQ(delegate.triggers, 0);
    EXPECT_EQ(footer->state(), State::Normal);
    // The single entry shows that the drag reported one scroll, and that even 100 points past the
    // end the footer was not armed.
    EXPECT_EQ(owner.states, (std::vector<State> { State::Normal }));
}

TEST_F(FooterTest, InsetStaysWhileLoadingAndReturnsAfter)
{
    pullPastEnd(70);
    ASSERT_EQ(footer->state(), State::Loading);
    // Plays a data source that has begun its work after the trigger.
    delegate.loading = true;
    for (double dy : { -30.0, -20.0, 10.0 }) {
        table->dragBy({ 0, dy });
        EXPECT_EQ(table->contentInset(), (ui::EdgeInsets { 0, 0, 65, 0 }));
        EXPECT_EQ(footer->state(), State::Loading);
    }
    // At offset 12 the visible part ends at 412, far above the content's end at 500. The bottom
    // inset still stays whole, whereas the pull-down header shrinks its own.
    table->setContentOffset({ 0, 12 });
    EXPECT_EQ(table->contentInset().bottom, 65);
    EXPECT_EQ(delegate.triggers, 1);

    delegate.loading = false;
    // Finishing takes the inset away in 0.3 seconds, slower than the 0.2 used to open it, and puts
    // label, arrow and spinner back to rest.
    footer->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
    EXPECT_EQ(table->contentInset(), ui::EdgeInsets {});
    EXPECT_DOUBLE_EQ(ui::Animation::records().back().duration, 0.3);
    EXPECT_EQ(footer->state(), State::Normal);
    EXPECT_EQ(footer->statusLabel().text(), "上拉加载更多...");
    EXPECT_FALSE(footer->activityView().isAnimating());
    EXPECT_FALSE(footer->arrowImage().isHidden());
}

TEST_F(FooterTest, LastUpdateLine)
{
    // The text is in local time, so the zone is pinned to keep the expected hour the same on any
    // machine.
    test::ScopedEnv zone("TZ", "Asia/Shanghai");
    // Without the optional operation the line is empty.
    footer->refreshLastUpdatedDate();
    EXPECT_EQ(footer->lastUpdatedLabel().text(), "");
    EXPECT_TRUE(platform::UserDefaults::standard().objectForKey(EGOPullRefreshTableHeaderView::kLastRefreshKey).isNull());

    DatedDelegate dated;
    dated.updated = 1362290709; // 2013-03-03 14:05:09 in Shanghai
    footer->setDelegate(&dated);
    footer->refreshLastUpdatedDate();
    // The hour runs on a 12-hour clock with no morning or afternoon mark, so 14:05:09 reads
    // 02:05:09.
    EXPECT_EQ(footer->lastUpdatedLabel().text(), "最后更新: 2013/03/03 02:05:09");
    // The key is written out here, so a change to the stored name fails this test.
    EXPECT_EQ(platform::UserDefaults::standard().stringForKey("EGORefreshTableView_LastRefresh"),
              "最后更新: 2013/03/03 02:05:09");

    // Entering the normal state refreshes it too.
    dated.updated = 1362290709 - 14 * 3600; // 00:05:09 the same day
    footer->setState(State::Normal);
    // Midnight is 12 on this clock: 00:05:09 reads 12:05:09.
    EXPECT_EQ(footer->lastUpdatedLabel().text(), "最后更新: 2013/03/03 12:05:09");
}

TEST_F(FooterTest, WithoutADelegateNothingIsAsked)
{
    footer->setDelegate(nullptr);
    // With no delegate to say that a load is running, the pull goes ahead and the footer enters
    // Loading with nobody told. Finishing must then work too, leaving the date line empty.
    pullPastEnd(70);
    EXPECT_EQ(footer->state(), State::Loading);
    footer->egoRefreshScrollViewDataSourceDidFinishedLoading(*table);
    EXPECT_EQ(footer->lastUpdatedLabel().text(), "");
}

} // namespace
