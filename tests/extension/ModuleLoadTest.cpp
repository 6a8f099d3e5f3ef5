// The module loaded the way the home screen loads it: its platform symbols
// resolve to the one copy in the loading program (this test program exports
// its own), so it sees the program's device root and writes to the
// program's system log.

#include "RingwardFixture.h"

#include <dlfcn.h>

#include <optional>

namespace ringwardtest {
namespace {

TEST_F(RingwardTest, TheModuleWorksOnTheLoadingProgramsPlatform)
{
    void* module = ::dlopen(RINGWARD_MODULE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(module, nullptr) << ::dlerror();
    // The same function as ringward::queryEContactsByPhone, found by its
    // mangled name in the module.
    using LookUp = std::optional<std::string> (*)(const char*);
    const auto lookUp = reinterpret_cast<LookUp>(::dlsym(module, "_ZN8ringward21queryEContactsByPhoneB5cxx11EPKc"));
    ASSERT_NE(lookUp, nullptr) << ::dlerror();
    EXPECT_NE(reinterpret_cast<void*>(lookUp), reinterpret_cast<void*>(&ringward::queryEContactsByPhone))
        << "the module's own code runs";

    EXPECT_EQ(lookUp(zhang().numbers[0].c_str()), CallerDirectory::recordJson(zhang()));
    EXPECT_TRUE(logged("打开私有数据库成功"));
    std::filesystem::remove(handOffPath());
    EXPECT_EQ(lookUp(zhang().numbers[0].c_str()), std::nullopt);
    EXPECT_TRUE(logged("没有找到corvela.txt"));
    EXPECT_EQ(::dlclose(module), 0);
}

} // namespace
} // namespace ringwardtest
