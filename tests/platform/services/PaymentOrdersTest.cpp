/*
 * Tests the order book that remembers which orders were handed over and which were credited. An
 * order goes from Unknown to Pending through addPending and on to Credited through credit, and
 * neither step can be repeated. The book lives in a file, and the tests break that file, its
 * folder or the means to open it, to check that trouble with storage is not taken for an empty
 * book.
 */
#include "platform/services/PaymentOrders.h"

#include "platform/core/Files.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

using platform::PaymentOrders;
using platform::PaymentOrderState;

TEST(PaymentOrdersTest, AnOrderIsCreditedOnceAndThatSurvivesARestart)
{
    test::TempDir folder;
    const std::string path = folder.file("Payments/orders.plist");
    {
        // The inner scope destroys this object, so the second one can know the orders only from
        // the file.
        PaymentOrders orders(path);
        EXPECT_EQ(orders.state("A"), PaymentOrderState::Unknown);
        EXPECT_TRUE(orders.addPending("A"));
        EXPECT_TRUE(orders.addPending("B"));
        EXPECT_FALSE(orders.addPending("A"));
        EXPECT_FALSE(orders.addPending(""));
        EXPECT_FALSE(orders.credit("unknown"));
        EXPECT_TRUE(orders.credit("A"));
        EXPECT_FALSE(orders.credit("A"));
    }
    PaymentOrders restarted(path);
    EXPECT_EQ(restarted.state("A"), PaymentOrderState::Credited);
    EXPECT_EQ(restarted.state("B"), PaymentOrderState::Pending);
    EXPECT_EQ(restarted.pendingOrders(), std::vector<std::string> { "B" });

    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    // The mask keeps the permission bits alone. File and folder are both open to their owner and
    // to nobody else.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(folder.file("Payments").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST(PaymentOrdersTest, BeyondTheCapacityOnlyTheOldestCreditedOrdersGo)
{
    auto& orders = PaymentOrders::shared();
    const auto name = [](std::size_t i) { return "order-" + std::to_string(i); };
    for (std::size_t i = 0; i < PaymentOrders::kCapacity; ++i)
        ASSERT_TRUE(orders.addPending(name(i)));
    // Order 10 is credited before order 5, yet 5 is dropped first: the oldest is the one added
    // first, not the one credited first.
    ASSERT_TRUE(orders.credit(name(10)));
    ASSERT_TRUE(orders.credit(name(5)));

    ASSERT_TRUE(orders.addPending(name(32)));
    EXPECT_EQ(orders.state(name(5)), PaymentOrderState::Unknown);
    EXPECT_EQ(orders.state(name(10)), PaymentOrderState::Credited);
    EXPECT_EQ(orders.state(name(0)), PaymentOrderState::Pending);
    ASSERT_TRUE(orders.addPending(name(33)));
    EXPECT_EQ(orders.state(name(10)), PaymentOrderState::Unknown);

    // With nothing credited left, pending orders stay beyond the capacity.
    ASSERT_TRUE(orders.addPending(name(34)));
    const auto pending = orders.pendingOrders();
    // 35 orders were added and the credited 5 and 10 were dropped, which leaves 33, one more than
    // the capacity of 32.
    EXPECT_EQ(pending.size(), PaymentOrders::kCapacity + 1);
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending.front(), name(0));
    EXPECT_EQ(pending.back(), name(34));
    EXPECT_EQ(orders.state(name(0)), PaymentOrderState::Pending);
}

TEST(PaymentOrdersTest, AnOrderThatCannotBeStoredIsNotKept)
{
    test::TempDir folder;
    // A plain file takes the folder's name, so the folder cannot be made and the book cannot be
    // written.
    ASSERT_TRUE(platform::Files::writeAtomically(folder.file("Payments"), "a file where the folder should be"));
    PaymentOrders orders(folder.file("Payments/orders.plist"));
    EXPECT_FALSE(orders.addPending("A"));
    // The order is not held in memory either, so the book does not claim more than it could store.
    EXPECT_EQ(orders.state("A"), PaymentOrderState::Unknown);
    EXPECT_FALSE(orders.credit("A"));
}

TEST(PaymentOrdersTest, AFailedReadLosesNoOrder)
{
    test::TempDir folder;
    const std::string path = folder.file("Payments/orders.plist");
    PaymentOrders orders(path);
    ASSERT_TRUE(orders.addPending("A"));
    ASSERT_TRUE(orders.addPending("B"));
    {
        // The file is intact but cannot be opened. If that passed for an empty book, adding "C"
        // would write over "A" and "B".
        test::NoFreeDescriptors exhausted;
        EXPECT_EQ(orders.state("A"), PaymentOrderState::Unreadable);
        EXPECT_FALSE(orders.addPending("C"));
        EXPECT_FALSE(orders.credit("A"));
        // The list is empty for a failed read as well as for no orders; state() is what tells them
        // apart.
        EXPECT_TRUE(orders.pendingOrders().empty());
    }
    EXPECT_TRUE(orders.addPending("C"));
    EXPECT_EQ(PaymentOrders(path).pendingOrders(), (std::vector<std::string> { "A", "B", "C" }));
}

TEST(PaymentOrdersTest, ADamagedFileIsKeptAsideNotOverwritten)
{
    test::TempDir folder;
    const std::string path = folder.file("Payments/orders.plist");
    PaymentOrders orders(path);
    ASSERT_TRUE(orders.addPending("A"));
    const std::string whole = *platform::Files::read(path);
    const std::string damaged = whole.substr(0, whole.size() / 2);
    ASSERT_TRUE(platform::Files::writeAtomically(path, damaged));
    // Damaged content, unlike a failed read, does not block the book. The file is set aside and a
    // new one starts with "B", so "A" remains only in the copy.
    EXPECT_TRUE(orders.addPending("B"));
    EXPECT_EQ(orders.pendingOrders(), std::vector<std::string> { "B" });
    EXPECT_EQ(test::setAsideContents(path), std::vector<std::string> { damaged });
}
