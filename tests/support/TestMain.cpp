// gtest main for test executables linked with test_support: every test runs
// in a fresh temporary device root, on the virtual clock, with no observers
// and no shared URL cache left over from an earlier test in the same process.

#include "tests/support/TestSupport.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/NotificationCenter.h"
#include "platform/core/RunLoop.h"
#include "platform/net/UrlCache.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

void resetSharedState()
{
    platform::RunLoop::main().reset();
    platform::NotificationCenter::defaultCenter().reset();
    // No case sees what another kept; the next install takes the folder of
    // the device root of its own case.
    platform::UrlCache::removeSharedContents();
    platform::UrlCache::setShared(nullptr);
}

class IsolationListener : public testing::EmptyTestEventListener {
public:
    void OnTestStart(const testing::TestInfo&) override
    {
        m_root = std::make_unique<test::TempDir>();
        m_savedBundle = platform::DeviceRoot::bundleDirectory();
        platform::DeviceRoot::configure(m_root->path() + "/device");
        resetSharedState();
        platform::RunLoop::main().useVirtualClock(test::kVirtualEpoch);
    }

    void OnTestEnd(const testing::TestInfo&) override
    {
        resetSharedState();
        platform::DeviceRoot::setBundleDirectory(m_savedBundle);
        m_root.reset();
    }

private:
    std::unique_ptr<test::TempDir> m_root;
    std::string m_savedBundle;
};

} // namespace

int main(int argc, char** argv)
{
    testing::InitGoogleTest(&argc, argv);
    // Owns the loop from here on, whichever thread first touches it.
    platform::RunLoop::main().runOnce();
    testing::UnitTest::GetInstance()->listeners().Append(new IsolationListener);
    return RUN_ALL_TESTS();
}
