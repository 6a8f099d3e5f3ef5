/*
 * Creates a fresh temporary folder per process, puts the device root inside it, and removes it all
 * at normal exit.
 */
#include "tests/fuzz/FuzzSupport.h"

#include "platform/core/DeviceRoot.h"
#include "platform/core/RunLoop.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fuzz {

namespace {

std::string g_root;

void removeRoot()
{
    // The error code keeps a failed removal from throwing out of an exit handler, which would end
    // in std::terminate.
    std::error_code ignored;
    std::filesystem::remove_all(g_root, ignored);
}

} // namespace

void setUpOnce()
{
    static const bool done = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "corvela-fuzz-XXXXXX").string();
        // mkdtemp overwrites the six X's in place, so pattern then holds the real folder name.
        if (::mkdtemp(pattern.data()) == nullptr)
            std::abort();
        g_root = pattern;
        // g_root was constructed before this registration, so it is destroyed only after
        // removeRoot has used it.
        std::atexit(removeRoot);
        platform::DeviceRoot::configure(g_root + "/device");
        // The main run loop belongs to the thread that runs the inputs.
        platform::RunLoop::main().runOnce();
        return true;
    }();
    (void)done;
}

} // namespace fuzz
