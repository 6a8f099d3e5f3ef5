/*
 * Checks who is called, in which order and on which thread when a notification is posted to the
 * shared center. Observers are told apart by address alone, so the fixture uses plain integers for
 * them. Most handlers append a label to one list, and comparing that list shows both the order and
 * the number of calls. The center outlives each test while the handlers refer to the fixture or to
 * locals, so registrations must be dropped before the next test posts.
 */
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <thread>

using platform::Dictionary;
using platform::Notification;
using platform::NotificationCenter;

namespace {

class NotificationCenterTest : public testing::Test {
protected:
    NotificationCenter& center = NotificationCenter::defaultCenter();
    std::vector<std::string> calls;
    // Distinct addresses to stand for observers.
    int first = 0;
    int second = 0;
    int third = 0;

    NotificationCenter::Handler record(std::string label)
    {
        // The label is captured by value and outlives this call, but the list is reached through
        // the fixture, which must still exist when the handler runs.
        return [this, label](const Notification&) { calls.push_back(label); };
    }
};

TEST_F(NotificationCenterTest, DeliversSynchronouslyInRegistrationOrderToTheNamedObservers)
{
    // The second observer registers before the first, so the result can only follow registration
    // order. Registering one observer twice for a name gives two calls.
    center.addObserver(&second, "LOGIN", record("second"));
    center.addObserver(&first, "LOGIN", record("first, once"));
    center.addObserver(&third, "LOGOUT", record("third"));
    center.addObserver(&first, "LOGIN", record("first, twice"));

    center.post("LOGIN");

    EXPECT_EQ(calls, (std::vector<std::string> { "second", "first, once", "first, twice" }));
}

TEST_F(NotificationCenterTest, PassesUserInfoAndSender)
{
    Notification received;
    center.addObserver(&first, "PERSONALINFOR", [&](const Notification& n) { received = n; });
    // The sender is passed as an address and only compared, never read through.
    center.post("PERSONALINFOR", { { "isDomain", true }, { "result", 0 } }, &second);
    EXPECT_EQ(received.name, "PERSONALINFOR");
    EXPECT_TRUE(received.userInfo.at("isDomain").boolValue());
    EXPECT_EQ(received.userInfo.at("result"), platform::Value(0));
    EXPECT_EQ(received.sender, &second);
}

TEST_F(NotificationCenterTest, RemovesByObserverByNameAndByToken)
{
    center.addObserver(&first, "A", record("first A"));
    center.addObserver(&first, "B", record("first B"));
    const auto token = center.addObserver(&second, "A", record("second A by token"));
    center.addObserver(&second, "A", record("second A kept"));
    center.addObserver(&third, "A", record("third A"));
    center.addObserver(&third, "B", record("third B"));

    // Of six registrations, the first observer's two go here, then one by token and one by
    // observer and name. That leaves "second A kept" and "third B".
    center.removeObserver(&first);
    center.removeObserver(token);
    center.removeObserver(&third, "A");
    center.post("A");
    center.post("B");

    EXPECT_EQ(calls, (std::vector<std::string> { "second A kept", "third B" }));
}

TEST_F(NotificationCenterTest, ObserverRemovedDuringADeliveryIsNotCalledAfterwards)
{
    // The handler still uses its captures after removing itself, so the center must keep a running
    // handler alive until it returns.
    center.addObserver(&first, "N", [&](const Notification&) {
        calls.push_back("first removes itself and third");
        center.removeObserver(&first);
        center.removeObserver(&third);
    });
    center.addObserver(&second, "N", record("second"));
    center.addObserver(&third, "N", record("third"));

    // The first post calls the first and second observers but skips the third, which was removed
    // before its turn. The next post reaches only the second.
    center.post("N");
    center.post("N");

    EXPECT_EQ(calls, (std::vector<std::string> { "first removes itself and third", "second", "second" }));
}

TEST_F(NotificationCenterTest, ObserverAddedDuringADeliveryIsCalledFromTheNextPost)
{
    bool added = false;
    center.addObserver(&first, "N", [&](const Notification&) {
        calls.push_back("first");
        // Without the flag, every post would register the second observer once more.
        if (!added) {
            added = true;
            center.addObserver(&second, "N", record("second"));
        }
    });

    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string> { "first" }));
    center.post("N");
    EXPECT_EQ(calls, (std::vector<std::string> { "first", "first", "second" }));
}

TEST_F(NotificationCenterTest, PostFromAnotherThreadIsDeliveredOnMain)
{
    const auto mainId = std::this_thread::get_id();
    std::thread::id deliveredOn;
    int deliveries = 0;
    center.addObserver(&first, "FROM_WORKER", [&](const Notification& n) {
        deliveredOn = std::this_thread::get_id();
        // Adds the posted count and not a fixed 1, so the total also shows that the user info
        // reached the main thread.
        deliveries += static_cast<int>(n.userInfo.at("count").integerValue());
    });

    std::thread worker([&] { center.post("FROM_WORKER", { { "count", 1 } }); });
    // The join orders the worker's work before the plain read of deliveries below. The run loop
    // has not been pumped yet, so the count must still be 0.
    worker.join();
    EXPECT_EQ(deliveries, 0) << "not delivered on the posting thread";

    ASSERT_TRUE(test::pumpUntil([&] { return deliveries > 0; }));
    EXPECT_EQ(deliveries, 1);
    EXPECT_EQ(deliveredOn, mainId);
}

TEST_F(NotificationCenterTest, ResetDropsEveryObserver)
{
    center.addObserver(&first, "N", record("first"));
    center.reset();
    center.post("N");
    EXPECT_TRUE(calls.empty());
}

} // namespace
