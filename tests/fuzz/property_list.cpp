// Property lists (XML or binary) as the user defaults and the bundle's lists
// are read, and the bundle's strings tables. A list that reads must also
// write back when storable and read again.

#include "tests/fuzz/FuzzSupport.h"

#include "platform/storage/Bundle.h"
#include "platform/storage/PropertyList.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const std::string_view bytes = fuzz::textOf(data, size);
    if (const auto value = platform::PropertyList::fromData(bytes)) {
        if (platform::PropertyList::isStorable(*value)) {
            const auto xml = platform::PropertyList::toXml(*value);
            // What was read and is storable must write and read back.
            if (!xml || !platform::PropertyList::fromData(*xml))
                std::abort();
        }
    }
    (void)platform::Bundle::parseStringsTable(bytes);
    return 0;
}
