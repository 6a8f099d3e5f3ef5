// The bundle's province and city list read from any bytes, as the picker
// reads it: every province, its cities and each of their names. Whatever
// the bytes, a list comes only with a document, and the document is freed.

#include "tests/fuzz/FuzzSupport.h"

#include "app/widgets/ProvinceList.h"

#include <libxml/tree.h>

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::setUpOnce();
    const ProvinceList list = readProvinceList(reinterpret_cast<const char*>(data), size);
    if (!list.doc && !list.provinces.empty())
        std::abort();
    for (const xmlNode* province : list.provinces) {
        if (!province)
            std::abort();
        (void)provinceNodeName(province);
        for (const xmlNode* city : citiesOfProvince(province))
            (void)provinceNodeName(city);
    }
    if (list.doc)
        xmlFreeDoc(list.doc);
    return 0;
}
