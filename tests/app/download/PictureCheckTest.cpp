/*
 * Tests how picturecheck judges bytes, limits the fetches of an address and hands out the pictures
 * of stored files. checkOnWorker() and picture() decode on a worker, and their answers reach a
 * test only when it pumps the main run loop, so a test can act in between. Pauses run on the run
 * loop's own clock, which advance() moves without waiting. Fetch counts and remembered pictures
 * belong to the process, not to a test.
 */
#include "app/shell/PictureCheck.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"
#include "tests/app/download/HostilePictures.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <thread>

namespace {

platform::Data bytesOf(const std::string& text) { return platform::Data(text.begin(), text.end()); }

class PictureCheckTest : public testing::Test {
protected:
    // Cleared before a test as well as after it, because the tests here share addresses and one
    // file path, and a count left behind would refuse a fetch.
    void SetUp() override
    {
        picturecheck::forgetFetches();
        picturecheck::forgetPictures();
    }
    void TearDown() override
    {
        picturecheck::forgetFetches();
        picturecheck::forgetPictures();
    }
};

// The width tells one version of a file from another once it is decoded; the height stays 2.
platform::Data pngOf(double width)
{
    return gfx::Image::filled(gfx::Color::red(), { width, 2 })->pngData();
}

std::string storedPath() { return platform::DeviceRoot::documentsDirectory() + "/pictures/p.png"; }

TEST_F(PictureCheckTest, TellsWhyBytesAreNoPicture)
{
    const auto good = bytesOf(hostile::goodPng());
    const auto checked = picturecheck::decode(good, "good");
    EXPECT_TRUE(checked.decodes());
    ASSERT_TRUE(checked.image);
    EXPECT_EQ(checked.image->pixelWidth(), 3);

    const auto text = picturecheck::decode(bytesOf(hostile::notAPicture()), "text");
    EXPECT_EQ(text.problem, gfx::ImageProblem::NotReadable);
    EXPECT_FALSE(text.image);
    // This body is a well-formed PNG, refused for its 3,600,000,000 pixels, so its problem differs
    // from that of the text, which is no picture at all.
    const auto huge = picturecheck::decode(bytesOf(hostile::hugePng()), "huge");
    EXPECT_EQ(huge.problem, gfx::ImageProblem::TooLarge);
    EXPECT_FALSE(huge.image);
    EXPECT_FALSE(picturecheck::decode(platform::Data {}, "empty").decodes());
}

TEST_F(PictureCheckTest, DecodesOnAWorkerAndAnswersOnTheMainThread)
{
    const auto mainThread = std::this_thread::get_id();
    std::optional<picturecheck::Checked> answer;
    std::thread::id answeredOn;
    const platform::Data huge = bytesOf(hostile::hugePng());
    platform::Data handedBack;
    picturecheck::checkOnWorker(huge, "huge", [&](const picturecheck::Checked& checked, const platform::Data& bytes) {
        answer = checked;
        answeredOn = std::this_thread::get_id();
        handedBack = bytes;
    });
    EXPECT_FALSE(answer); // never inside the call
    ASSERT_TRUE(test::pumpUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(answer->problem, gfx::ImageProblem::TooLarge);
    EXPECT_EQ(answeredOn, mainThread);
    EXPECT_EQ(handedBack, huge);
}

TEST_F(PictureCheckTest, AnAddressIsFetchedTwiceUntilAPictureFromItIsStored)
{
    const std::string a = "http://127.0.0.1:1/a.png";
    const std::string b = "http://127.0.0.1:1/b.png";
    EXPECT_TRUE(picturecheck::beginFetch(a));
    EXPECT_TRUE(picturecheck::mayFetch(a));
    // The count goes 0, 1, 2 and is then at the cap. mayFetch() only asks, so the call in between
    // uses up nothing, and the refused third call leaves the count where it is.
    EXPECT_TRUE(picturecheck::beginFetch(a));
    EXPECT_FALSE(picturecheck::mayFetch(a));
    EXPECT_FALSE(picturecheck::beginFetch(a));
    EXPECT_EQ(picturecheck::fetchesOf(a), picturecheck::kMaxFetchesPerAddress);
    EXPECT_TRUE(picturecheck::beginFetch(b)); // counted by address
    picturecheck::stored(a);
    // stored() wiped the count, so this fetch is the first again and not the third.
    EXPECT_TRUE(picturecheck::beginFetch(a));
    EXPECT_EQ(picturecheck::fetchesOf(a), 1);
}

TEST_F(PictureCheckTest, AFetchThatFailedOnTheWayDoesNotCountAndTheAddressRestsAMinute)
{
    const std::string a = "http://127.0.0.1:1/a.png";
    const std::string b = "http://127.0.0.1:1/b.png";
    platform::RunLoop& loop = platform::RunLoop::main();
    ASSERT_GE(picturecheck::kPauseAfterFailedFetch, 60);
    // More failures than the cap allows fetches: none of them counts.
    for (int round = 0; round < picturecheck::kMaxFetchesPerAddress + 2; ++round) {
        SCOPED_TRACE(round);
        // beginFetch() raises the count to 1 and fetchFailed() takes that back to 0. With a cap of
        // 2 the loop makes four rounds; if failures counted, the third would be refused.
        ASSERT_TRUE(picturecheck::beginFetch(a));
        picturecheck::fetchFailed(a, false);
        EXPECT_EQ(picturecheck::fetchesOf(a), 0);
        EXPECT_FALSE(picturecheck::mayFetch(a));
        // One second short of the pause the address is still refused; the advance(1) below lands
        // exactly on its end, where it is free again.
        loop.advance(picturecheck::kPauseAfterFailedFetch - 1);
        // Still resting for the application, and nothing counted.
        EXPECT_FALSE(picturecheck::beginFetch(a, picturecheck::Asker::Application));
        EXPECT_EQ(picturecheck::fetchesOf(a), 0);
        EXPECT_TRUE(picturecheck::mayFetch(b)); // per address
        loop.advance(1);
        EXPECT_TRUE(picturecheck::mayFetch(a));
    }
    // An answer that arrived and did not decode still counts: after a failure
    // on the way, two such answers end the address's fetches.
    ASSERT_TRUE(picturecheck::beginFetch(a));
    ASSERT_TRUE(picturecheck::beginFetch(a));
    EXPECT_FALSE(picturecheck::beginFetch(a));
    // Time ends a rest but not a count: ten pauses later the two counted fetches still hold.
    loop.advance(picturecheck::kPauseAfterFailedFetch * 10);
    EXPECT_FALSE(picturecheck::beginFetch(a));
    // A stored picture ends a rest too.
    ASSERT_TRUE(picturecheck::beginFetch(b));
    picturecheck::fetchFailed(b, false);
    picturecheck::stored(b);
    EXPECT_TRUE(picturecheck::beginFetch(b, picturecheck::Asker::Application));
}

TEST_F(PictureCheckTest, APersonIsHeardDuringTheRestAndHeldOnlyByAnswersThatArrived)
{
    using picturecheck::Asker;
    const std::string a = "http://127.0.0.1:1/a.png";
    // One byte past the threshold, so a failed fetch that received this much is counted and not
    // taken back.
    constexpr std::size_t kCut = picturecheck::kCountedCutBytes + 1;
    // Two bodies cut after more than the counted bytes: the application's
    // fetches stop, a person's do not.
    for (int cut = 0; cut < picturecheck::kMaxFetchesPerAddress; ++cut) {
        ASSERT_TRUE(picturecheck::beginFetch(a, Asker::Person)); // heard though resting
        picturecheck::fetchFailed(a, false, kCut);
    }
    EXPECT_EQ(picturecheck::fetchesOf(a), picturecheck::kMaxFetchesPerAddress);
    // Ends the rest, so that the count alone refuses the application next. A person passes,
    // because cut bodies are left out of what holds a person.
    platform::RunLoop::main().advance(picturecheck::kPauseAfterFailedFetch);
    EXPECT_FALSE(picturecheck::mayFetch(a, Asker::Application));
    EXPECT_TRUE(picturecheck::mayFetch(a, Asker::Person));
    // Answers that arrived and did not decode hold a person too.
    ASSERT_TRUE(picturecheck::beginFetch(a, Asker::Person));
    // Neither fetch is reported as failed, so both stand as answers that arrived; two of them
    // reach a person's limit.
    ASSERT_TRUE(picturecheck::beginFetch(a, Asker::Person));
    EXPECT_FALSE(picturecheck::beginFetch(a, Asker::Person));
}

TEST_F(PictureCheckTest, AFileReplacedWhileItDecodesIsDecodedAgain)
{
    const std::string path = storedPath();
    platform::RunLoop& loop = platform::RunLoop::main();
    ASSERT_TRUE(picturecheck::store(path, pngOf(3), "a"));
    std::shared_ptr<gfx::Image> first;
    EXPECT_FALSE(picturecheck::picture(path, gfx::ImageKind::Photo, {}, [&](auto image) { first = image; }));
    // The worker has read the file; its answer waits on the main loop.
    ASSERT_TRUE(loop.waitForWorkers(30));
    // Replaces the file between the worker's read and the main loop's answer. The waiting caller
    // still gets the 3-pixel picture, but it must not be kept, or the path would go on showing the
    // old file.
    ASSERT_TRUE(picturecheck::store(path, pngOf(5), "a"));
    ASSERT_TRUE(test::pumpUntil([&] { return first != nullptr; }));
    EXPECT_EQ(first->pixelWidth(), 3);
    EXPECT_FALSE(picturecheck::sharedCache().find(path, {})); // not kept as the newer file's picture

    // A request after the file changed does not join the decode of the older one.
    std::shared_ptr<gfx::Image> second;
    std::shared_ptr<gfx::Image> third;
    EXPECT_FALSE(picturecheck::picture(path, gfx::ImageKind::Photo, {}, [&](auto image) { second = image; }));
    ASSERT_TRUE(loop.waitForWorkers(30));
    // The same gap again, now with a second request after the change: joining the decode under way
    // would give `third` the width 5 instead of 7.
    ASSERT_TRUE(picturecheck::store(path, pngOf(7), "a"));
    EXPECT_FALSE(picturecheck::picture(path, gfx::ImageKind::Photo, {}, [&](auto image) { third = image; }));
    ASSERT_TRUE(test::pumpUntil([&] { return second && third; }));
    EXPECT_EQ(second->pixelWidth(), 5);
    EXPECT_EQ(third->pixelWidth(), 7);
    // Without a callback the call can only return what is kept, and that must be the newest file's
    // picture.
    const auto kept = picturecheck::picture(path, gfx::ImageKind::Photo, {});
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->pixelWidth(), 7);
}

TEST_F(PictureCheckTest, ARequestThatCannotDecodeIsToldNullOnALaterPass)
{
    const std::string path = storedPath();
    ASSERT_TRUE(picturecheck::store(path, bytesOf(hostile::notAPicture()), "a"));
    struct Case {
        const char* name;
        std::string path;
    };
    // No file; a file that did not decode (told once by its decode, then
    // from what is remembered).
    for (const Case& c : { Case { "missing", path + ".none" }, Case { "first", path }, Case { "again", path } }) {
        SCOPED_TRACE(c.name);
        int told = 0;
        // Starts as something other than null, so the null seen below must come from the callback.
        std::shared_ptr<gfx::Image> image = gfx::Image::empty();
        EXPECT_FALSE(picturecheck::picture(c.path, gfx::ImageKind::Photo, { 10, 10 }, [&](auto ready) {
            ++told;
            image = ready;
        }));
        EXPECT_EQ(told, 0); // never inside the call
        ASSERT_TRUE(test::pumpUntil([&] { return told > 0; }));
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(image);
    }
}

} // namespace
