/*
 * Checks how LocationManager turns positions and failures from the shared PositionSource into
 * delegate calls. The fixture tests arrange the source, start a manager and poll the main run
 * loop, since reports are queued and arrive on a later pass. They then assert on what the delegate
 * recorded and on the source's watcher count, which shows whether a manager has unregistered.
 * Position and authorisation live in the shared source, so the tests count on it starting with no
 * position and with access allowed.
 */
#include "platform/device/LocationManager.h"

#include "platform/core/RunLoop.h"
#include "platform/device/PositionSource.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using platform::AuthorizationStatus;
using platform::Location;
using platform::LocationError;
using platform::LocationManager;
using platform::PositionSource;
using platform::RunLoop;

namespace {

// About 150 m north and 50 m north of kOffice.
constexpr double kNorth150 = 0.00135;
// Both offsets are degrees of latitude. At about 111195 m per degree, 0.00135 gives 150.1 m and
// 0.00045 gives 50.0 m, one on each side of the 100 m distance filter.
constexpr double kNorth50 = 0.00045;
const Location kOffice { 39.908722, 116.397499, 5.0, test::kVirtualEpoch };

class RecordingDelegate : public platform::LocationManagerDelegate {
public:
    struct Update {
        Location location;
        std::optional<Location> old;
        bool onMainThread { false };
    };

    void locationManagerDidUpdateToLocationFromLocation(LocationManager&, const Location& newLocation,
                                                        const std::optional<Location>& oldLocation) override
    {
        // Asks for the thread during the callback, because a test cannot tell afterwards where the
        // call ran.
        updates.push_back({ newLocation, oldLocation, RunLoop::isMainThread() });
    }
    void locationManagerDidFailWithError(LocationManager&, LocationError error) override { errors.push_back(error); }

    std::vector<Update> updates;
    std::vector<LocationError> errors;
};

class LocationManagerTest : public testing::Test {
protected:
    // Sets the filter and accuracy before the start, so they are in place for the first fix. On a
    // second call the assignment destroys the earlier manager before the new one starts, so the
    // two never watch at the same time.
    void startWatching()
    {
        manager = std::make_unique<LocationManager>();
        manager->setDelegate(&delegate);
        manager->setDesiredAccuracy(LocationManager::kAccuracyBest);
        manager->setDistanceFilter(100);
        manager->startUpdatingLocation();
    }

    // The offset counts from kOffice and not from the last position, so successive calls do not
    // add up.
    void moveNorth(double degrees)
    {
        PositionSource::shared().setPosition(kOffice.latitude + degrees, kOffice.longitude, 5.0);
    }

    // Declared before manager, so it is destroyed after it: the manager is given this object's
    // address and must not outlive it.
    RecordingDelegate delegate;
    std::unique_ptr<LocationManager> manager;
};

}  // namespace

TEST_F(LocationManagerTest, TheSetPositionArrivesOnMainOnALaterPass)
{
    PositionSource::shared().setPosition(kOffice);
    startWatching();
    EXPECT_TRUE(delegate.updates.empty()) << "never inside startUpdatingLocation";
    RunLoop::main().poll();

    ASSERT_EQ(delegate.updates.size(), 1u);
    EXPECT_EQ(delegate.updates[0].location, kOffice);
    EXPECT_FALSE(delegate.updates[0].old);
    EXPECT_TRUE(delegate.updates[0].onMainThread);
    EXPECT_EQ(manager->location(), kOffice);
    EXPECT_EQ(manager->distanceFilter(), 100);
    EXPECT_EQ(manager->desiredAccuracy(), LocationManager::kAccuracyBest);
}

TEST_F(LocationManagerTest, MovesShorterThanTheDistanceFilterAreSkipped)
{
    PositionSource::shared().setPosition(kOffice);
    startWatching();
    RunLoop::main().poll();
    moveNorth(kNorth50);
    RunLoop::main().poll();
    EXPECT_EQ(delegate.updates.size(), 1u);

    moveNorth(kNorth150);
    RunLoop::main().poll();
    ASSERT_EQ(delegate.updates.size(), 2u);
    EXPECT_NEAR(delegate.updates[1].location.latitude, kOffice.latitude + kNorth150, 1e-9);
    EXPECT_NEAR(delegate.updates[1].location.timestamp, test::kVirtualEpoch, 1e-6) << "stamped with the clock";
    // The old location is the last one delivered, so the skipped 50 m move does not appear here.
    ASSERT_TRUE(delegate.updates[1].old);
    EXPECT_EQ(*delegate.updates[1].old, kOffice);
}

TEST_F(LocationManagerTest, WithoutAPositionNothingArrivesUntilOneIsSet)
{
    startWatching();
    RunLoop::main().poll();
    EXPECT_TRUE(delegate.updates.empty());
    PositionSource::shared().setPosition(kOffice);
    RunLoop::main().poll();
    EXPECT_EQ(delegate.updates.size(), 1u);
}

TEST_F(LocationManagerTest, AStoppedOrDestroyedManagerHearsNothingMore)
{
    PositionSource::shared().setPosition(kOffice);
    startWatching();
    manager->stopUpdatingLocation(); // the first fix is already on its way
    RunLoop::main().poll();
    EXPECT_TRUE(delegate.updates.empty());
    EXPECT_EQ(PositionSource::shared().watcherCount(), 0u);

    manager->startUpdatingLocation();
    moveNorth(kNorth150);
    manager.reset(); // with fixes pending
    RunLoop::main().poll();
    EXPECT_TRUE(delegate.updates.empty());
    EXPECT_EQ(PositionSource::shared().watcherCount(), 0u);
}

TEST_F(LocationManagerTest, AReplacedManagerLeavesOneWatcher)
{
    startWatching();
    startWatching(); // the second position request replaces the first manager
    EXPECT_EQ(PositionSource::shared().watcherCount(), 1u);
    PositionSource::shared().setPosition(kOffice);
    RunLoop::main().poll();
    EXPECT_EQ(delegate.updates.size(), 1u);
}

TEST_F(LocationManagerTest, FailuresReachTheDelegate)
{
    startWatching();
    PositionSource::shared().failWithError(LocationError::LocationUnknown);
    RunLoop::main().poll();
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0], LocationError::LocationUnknown);
    EXPECT_TRUE(manager->isUpdating()) << "an unknown position is passing";

    // Losing authorisation stops the manager, unlike the unknown position above: the position set
    // next brings no update, and just one more error is recorded.
    PositionSource::shared().setAuthorizationStatus(AuthorizationStatus::Denied);
    PositionSource::shared().setPosition(kOffice);
    RunLoop::main().poll();
    ASSERT_EQ(delegate.errors.size(), 2u);
    EXPECT_EQ(delegate.errors[1], LocationError::Denied);
    EXPECT_TRUE(delegate.updates.empty());
    EXPECT_FALSE(manager->isUpdating());
}

TEST_F(LocationManagerTest, StartingWithoutAuthorisationOnlyReportsDenied)
{
    PositionSource::shared().setPosition(kOffice);
    PositionSource::shared().setAuthorizationStatus(AuthorizationStatus::Restricted);
    EXPECT_EQ(LocationManager::authorizationStatus(), AuthorizationStatus::Restricted);
    // A position is already set, so a start that ignored the status would show up as an update.
    startWatching();
    RunLoop::main().poll();
    EXPECT_TRUE(delegate.updates.empty());
    ASSERT_EQ(delegate.errors.size(), 1u);
    EXPECT_EQ(delegate.errors[0], LocationError::Denied);
}

TEST(LocationTest, DistanceIsTheGreatCircle)
{
    const Location equator { 0, 0, 0, 0 };
    const Location oneDegreeEast { 0, 1, 0, 0 };
    // On a sphere of radius 6371000 m, one degree along the equator is 6371000 × π / 180, about
    // 111195 m.
    EXPECT_NEAR(equator.distanceFrom(oneDegreeEast), 111195, 1);
    EXPECT_NEAR(kOffice.distanceFrom(Location { kOffice.latitude + kNorth150, kOffice.longitude, 0, 0 }), 150, 1);
    EXPECT_EQ(kOffice.distanceFrom(kOffice), 0);
}
