/*
 * Checks that the general pasteboard tells no text from empty text, counts each setString, and
 * starts afresh once DeviceRoot points to another directory.
 */
#include "platform/device/Pasteboard.h"

#include "platform/core/DeviceRoot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

using platform::Pasteboard;

TEST(PasteboardTest, HoldsTheLastCopiedText)
{
    auto& pasteboard = Pasteboard::generalPasteboard();
    EXPECT_FALSE(pasteboard.string());
    EXPECT_EQ(pasteboard.changeCount(), 0);

    pasteboard.setString("拷贝的文字");
    pasteboard.setString("");
    EXPECT_EQ(pasteboard.string(), "") << "an empty copy is still a copy";
    pasteboard.setString("second");
    EXPECT_EQ(pasteboard.string(), "second");
    EXPECT_EQ(pasteboard.changeCount(), 3);
}

TEST(PerDeviceRootTest, ANewDeviceRootIsANewPhone)
{
    Pasteboard::generalPasteboard().setString("from the first phone");
    test::TempDir other;
    // The checks below call generalPasteboard() again instead of keeping a reference from before,
    // so they look it up under the new root.
    ASSERT_TRUE(platform::DeviceRoot::configure(other.path() + "/device"));
    EXPECT_FALSE(Pasteboard::generalPasteboard().string());
    EXPECT_EQ(Pasteboard::generalPasteboard().changeCount(), 0);
}
