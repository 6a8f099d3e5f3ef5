/*
 * Checks that the store's timer action takes down the status overlay ahead of the overlay's own
 * hide time. The test moves the main run loop forward by hand: one advance brings the message up,
 * a second lets the fade finish.
 */
#include "app/projectteam/ProjectTeamDatabaseHandle.h"

#include "app/shell/CustomStatueBar.h"
#include "app/shell/CycleLabel.h"
#include "platform/core/RunLoop.h"

#include <gtest/gtest.h>

namespace {

class ProjectTeamDatabaseHandleObjectTest : public testing::Test {
protected:
    void SetUp() override { CustomStatueBar::atemptToDealloc(); }
    void TearDown() override { CustomStatueBar::atemptToDealloc(); }
};

TEST_F(ProjectTeamDatabaseHandleObjectTest, TimerActionHidesTheStatusOverlayBeforeItsOwnTime)
{
    auto overlay = CustomStatueBar::shareCustomStatueBar();
    overlay->showStatusMessage("研发组: 新消息");
    // The extra 0.1 s puts the clock past the end of the opening animation, not on its edge.
    const double shown = CustomStatueBar::kShowDelay + CustomStatueBar::kOpenDuration + 0.1;
    platform::RunLoop::main().advance(shown);
    ASSERT_FALSE(overlay->isHidden());
    ASSERT_EQ(overlay->defaultLabel().text(), "研发组: 新消息");

    ProjectTeamDatabaseHandle store;
    store.timerAction();
    const double faded = CustomStatueBar::kFadeDuration + 0.1;
    // Still well before the overlay would hide by itself.
    ASSERT_LT(shown + faded, CustomStatueBar::kHideDelay);
    platform::RunLoop::main().advance(faded);
    EXPECT_TRUE(overlay->isHidden());
    EXPECT_EQ(overlay->alpha(), 0);
    EXPECT_EQ(overlay->defaultLabel().text(), "");
}

} // namespace
