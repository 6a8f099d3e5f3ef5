#pragma once
// A fixture for the shell's tests: the time zone pinned, the console empty,
// no toast view installed, and neither database wrapper left over from an
// earlier test of the same process.

#include "app/shell/ConsoleBuffer.h"
#include "app/shell/SqlBlackListDabase.h"
#include "app/shell/SqlDabase.h"
#include "app/shell/Utility.h"
#include "platform/core/DeviceRoot.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace shelltest {

class ShellTest : public ::testing::Test {
protected:
    void SetUp() override { resetShell(); }
    void TearDown() override { resetShell(); }

    static void resetShell()
    {
        SqlDabase::Destroy();
        SqlBlackListDabase::Destroy();
        ConsoleBuffer::shareSingleton().clearConsole();
        Utility::setToastPresenter({});
    }

    static const std::string& console() { return ConsoleBuffer::shareSingleton().text(); }

    static int occurrences(const std::string& text, const std::string& what)
    {
        int count = 0;
        for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
            ++count;
        return count;
    }

    // Records every toast the shell asks for.
    void recordToasts()
    {
        Utility::setToastPresenter([this](const Utility::Toast& toast) { toasts.push_back(toast); });
    }

    static void makeJailbroken(const char* marker = platform::DeviceRoot::kJailbreakMarker)
    {
        std::filesystem::create_directories(platform::DeviceRoot::resolve(marker));
        // The data folder follows the markers once the check has seen them.
        ASSERT_TRUE(platform::DeviceRoot::isJailbroken());
    }

    static void writeFile(const std::string& path, const std::string& content = "x")
    {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path) << content;
    }

    static std::vector<std::string> entriesOf(const std::string& folder)
    {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    test::ScopedEnv timeZone { "TZ", "Asia/Shanghai" };
    std::vector<Utility::Toast> toasts;
};

} // namespace shelltest
