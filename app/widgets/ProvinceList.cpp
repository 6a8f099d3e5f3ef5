/*
 * Parses the XML with libxml2 and hands out pointers into the parsed tree instead of copies. The
 * caller passes each province to citiesOfProvince and either kind of node to provinceNodeName, and
 * frees the document only after the last use of any node.
 */
#include "app/widgets/ProvinceList.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <climits>

ProvinceList readProvinceList(const char* bytes, std::size_t size)
{
    ProvinceList list;
    // xmlReadMemory takes the length as an int, so a larger size is refused before the cast could
    // change it.
    if (!bytes || size == 0 || size > std::size_t(INT_MAX))
        return list;
    list.doc = xmlReadMemory(bytes, int(size), nullptr, nullptr, XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    xmlNode* root = list.doc ? xmlDocGetRootElement(list.doc) : nullptr;
    if (!root)
        return list;

    xmlXPathContextPtr context = xmlXPathNewContext(list.doc);
    if (!context)
        return list;
    xmlXPathObjectPtr found = xmlXPathNodeEval(root, reinterpret_cast<const xmlChar*>("//PCAroot/Province"), context);
    if (found && found->nodesetval) {
        for (int i = 0; i < found->nodesetval->nodeNr; ++i)
            list.provinces.push_back(found->nodesetval->nodeTab[i]);
    }
    // Frees the result set but not the nodes in it, which belong to the document.
    xmlXPathFreeObject(found);
    xmlXPathFreeContext(context);
    return list;
}

std::string provinceNodeName(const xmlNode* node)
{
    // xmlGetProp returns a copy that must be released with xmlFree, here after the string has
    // taken its text.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>("name"));
    std::string name = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return name;
}

std::vector<xmlNode*> citiesOfProvince(const xmlNode* province)
{
    std::vector<xmlNode*> cities;
    for (xmlNode* child = province->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            cities.push_back(child);
    return cities;
}
