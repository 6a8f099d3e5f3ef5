/*
 * Checks the reverse geocoder's table of placemarks, the delayed answers to its requests, and the
 * stored file that fills the table. A request is started, stays open until the main run loop is
 * polled, and then reports either a placemark or a failure to its delegate. The table is reached
 * through static calls, so entries added by a test serve every geocoder made after them. The
 * stored file also supplies the position source, and has to be written before either is first
 * used.
 */
#include "platform/device/ReverseGeocoder.h"

#include "platform/core/Files.h"
#include "platform/core/RunLoop.h"
#include "platform/device/PositionSource.h"
#include "platform/device/StoredLocation.h"
#include "platform/storage/PropertyList.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

using platform::Placemark;
using platform::PlacemarkEntry;
using platform::ReverseGeocoder;
using platform::RunLoop;
using platform::StoredLocation;

namespace {

const Placemark kTianhe { "广东省", "广州市", "天河区" };
// The third part is missing on purpose, so comparisons cover a placemark that is not complete.
const Placemark kDongcheng { "北京市", "东城区", std::nullopt };

// Records both kinds of answer side by side, so a test can check that one came and the other did
// not.
class Answers : public platform::ReverseGeocoderDelegate {
public:
    void reverseGeocoderDidFindPlacemark(ReverseGeocoder&, const Placemark& placemark) override
    {
        found.push_back(placemark);
    }
    void reverseGeocoderDidFailWithError(ReverseGeocoder&) override { ++failures; }

    std::vector<Placemark> found;
    int failures { 0 };
};

class ReverseGeocoderTest : public testing::Test {
protected:
    // Starts a request for the coordinate and lets its answer come.
    void ask(double latitude, double longitude)
    {
        // The geocoder lives only in this function, and destroying it drops the request, so the
        // loop must be polled before returning.
        ReverseGeocoder geocoder(latitude, longitude);
        geocoder.setDelegate(&answers);
        geocoder.start();
        EXPECT_TRUE(geocoder.isQuerying());
        // Holds only if the caller starts with empty answers; a second call without resetting them
        // would fail here although nothing came early.
        EXPECT_TRUE(answers.found.empty() && answers.failures == 0) << "answered before the loop ran";
        RunLoop::main().poll();
        EXPECT_FALSE(geocoder.isQuerying());
    }

    Answers answers;
};

TEST_F(ReverseGeocoderTest, ACoordinateNearAnEntryGetsTheNearestPlacemarkLater)
{
    ReverseGeocoder::addPlacemark(23.1291, 113.2644, kTianhe);
    ReverseGeocoder::addPlacemark(39.9288, 116.4160, kDongcheng);
    struct Case {
        double latitude;
        double longitude;
        std::optional<Placemark> expected;
    };
    // A degree of latitude is about 111 km, so 0.0009 degrees is 100 m and 0.0109 degrees is 1.2
    // km. The first still matches and the second does not, which places the cutoff between them.
    // The point at 0, 0 is far from both entries.
    const Case cases[] = {
        { 23.1291, 113.2644, kTianhe },
        { 23.1300, 113.2644, kTianhe }, // about 100 m north
        { 39.9288, 116.4160, kDongcheng },
        { 23.1400, 113.2644, std::nullopt }, // about 1.2 km north
        { 0, 0, std::nullopt },
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::to_string(each.latitude) + "," + std::to_string(each.longitude));
        // Clears what the previous case left, as ask expects and as the counts below need.
        answers = {};
        ask(each.latitude, each.longitude);
        if (each.expected) {
            ASSERT_EQ(answers.found.size(), 1u);
            EXPECT_EQ(answers.found[0], *each.expected);
            EXPECT_EQ(answers.failures, 0);
        } else {
            EXPECT_TRUE(answers.found.empty());
            EXPECT_EQ(answers.failures, 1);
        }
    }
}

TEST_F(ReverseGeocoderTest, ALaterEntryAtTheSameCoordinateWinsAndRemovingAllEmptiesTheTable)
{
    // Both entries are equally near, so distance cannot decide between them; the one added last
    // must be returned.
    ReverseGeocoder::addPlacemark(39.9288, 116.4160, kTianhe);
    ReverseGeocoder::addPlacemark(39.9288, 116.4160, kDongcheng);
    EXPECT_EQ(ReverseGeocoder::lookUp(39.9288, 116.4160), kDongcheng);
    ReverseGeocoder::removeAllPlacemarks();
    EXPECT_EQ(ReverseGeocoder::lookUp(39.9288, 116.4160), std::nullopt);
}

TEST_F(ReverseGeocoderTest, ACancelledOrDestroyedRequestIsNotAnswered)
{
    ReverseGeocoder::addPlacemark(39.9288, 116.4160, kDongcheng);
    {
        // The cancelled geocoder is still alive when the loop runs, so its silence comes from
        // cancel() and not from its destruction. The second one is never cancelled, only
        // destroyed.
        ReverseGeocoder cancelled(39.9288, 116.4160);
        cancelled.setDelegate(&answers);
        cancelled.start();
        cancelled.cancel();
        EXPECT_FALSE(cancelled.isQuerying());
        auto destroyed = std::make_unique<ReverseGeocoder>(39.9288, 116.4160);
        destroyed->setDelegate(&answers);
        destroyed->start();
        destroyed.reset();
        // Without this pass the checks below would prove nothing, since answers never come before
        // the loop runs.
        RunLoop::main().poll();
    }
    EXPECT_TRUE(answers.found.empty());
    EXPECT_EQ(answers.failures, 0);
}

TEST_F(ReverseGeocoderTest, TheRootsStoredFileFeedsTheTableAndThePosition)
{
    StoredLocation stored;
    stored.position = platform::Location { 39.9288, 116.4160, 10, 0 };
    stored.placemarks.push_back(PlacemarkEntry { 39.9288, 116.4160, kDongcheng });
    // Only the middle part is set, to show that missing parts come back as missing and do not
    // shift the others.
    stored.placemarks.push_back(PlacemarkEntry { 23.1291, 113.2644, Placemark { std::nullopt, "广州市", std::nullopt } });
    // Must come before the first lookUp or use of the position source in this test, because both
    // take their content from the file.
    ASSERT_TRUE(stored.write());

    const StoredLocation read = StoredLocation::read();
    ASSERT_TRUE(read.position);
    EXPECT_DOUBLE_EQ(read.position->latitude, 39.9288);
    ASSERT_EQ(read.placemarks.size(), 2u);
    EXPECT_EQ(read.placemarks[1].placemark, (Placemark { std::nullopt, "广州市", std::nullopt }));

    // This root's table and source are made after the file was written.
    EXPECT_EQ(ReverseGeocoder::lookUp(39.9288, 116.4160), kDongcheng);
    const auto position = platform::PositionSource::shared().position();
    ASSERT_TRUE(position);
    EXPECT_DOUBLE_EQ(position->longitude, 116.4160);
}

TEST_F(ReverseGeocoderTest, AMissingOrMalformedFileGivesNothing)
{
    // No file has been written yet, so this is the missing-file case; reading gives an empty
    // result, not an error.
    EXPECT_FALSE(StoredLocation::read().position);
    EXPECT_TRUE(StoredLocation::read().placemarks.empty());

    // Cuts the path at its last slash to get the parent folder, which has to exist before the file
    // can be written.
    ASSERT_TRUE(platform::Files::makeDirectories(StoredLocation::path().substr(0, StoredLocation::path().rfind('/'))));
    ASSERT_TRUE(platform::Files::writeAtomically(StoredLocation::path(), "not a property list"));
    EXPECT_FALSE(StoredLocation::read().position);

    // A valid property list with wrong content. The position has text for its latitude and is
    // dropped whole. Of the rows, the first is no dictionary and the second has a latitude beyond
    // 90, so both are skipped. The third has a good coordinate and is kept, but its numeric
    // locality is ignored, which leaves an empty placemark.
    const platform::Dictionary odd {
        { "position", platform::Dictionary { { "latitude", "north" }, { "longitude", 116.4 } } },
        { "placemarks", platform::Array { platform::Value("row"),
                                          platform::Dictionary { { "latitude", 91.0 }, { "longitude", 0.0 } },
                                          platform::Dictionary { { "latitude", 1.0 }, { "longitude", 2.0 },
                                                                 { "locality", 7 } } } },
    };
    ASSERT_TRUE(platform::PropertyList::writeFile(StoredLocation::path(), odd));
    const StoredLocation read = StoredLocation::read();
    EXPECT_FALSE(read.position);
    // Only the last row has a coordinate; its number is no place name.
    ASSERT_EQ(read.placemarks.size(), 1u);
    EXPECT_EQ(read.placemarks[0].placemark, Placemark {});
}

} // namespace
