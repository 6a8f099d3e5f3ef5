// The caller-data package's inflation: gzip or zlib streams, cut short,
// corrupt, with a gzip trailer that lies about the size, or inflating past
// the cap. The cap here is 64 KiB so that bombs stay cheap (every byte
// inflated under the sanitizers costs); the bound itself is the same code.
// What inflates is within the cap and ends in a zero byte, and a failure
// leaves no bytes.

#include "tests/fuzz/FuzzSupport.h"

#include "logic/contacts/DecompressGZip.h"

#include <cstdlib>

namespace {

constexpr std::size_t kFuzzCap = 64 * 1024;

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    logic::contacts::InflatedBytes out;
    const int result = logic::contacts::decompressGZip(reinterpret_cast<const char*>(data), size, out, kFuzzCap);
    if (result == 0) {
        if (out.size() > kFuzzCap || out.capacity() > kFuzzCap + 1 || !out.data() || out.data()[out.size()] != '\0')
            std::abort();
    } else if (out.size() != 0 || out.capacity() > kFuzzCap + 1) {
        std::abort();
    }
    return 0;
}
