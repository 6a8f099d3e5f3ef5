#pragma once
// The province and city list of the bundle file "PCAXml.xml", read from its
// bytes: every Province element under PCAroot, each with its cities (its
// element children, whatever their names) and each named by its "name"
// attribute.

#include <cstddef>
#include <string>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

struct ProvinceList {
    // Owns the nodes below; the reader's caller frees it with xmlFreeDoc.
    // Null for bytes that are no XML document.
    xmlDoc* doc { nullptr };
    std::vector<xmlNode*> provinces;
};

// No parser options but silence: broken bytes read as an empty list.
ProvinceList readProvinceList(const char* bytes, std::size_t size);
// The "name" attribute, empty without one.
std::string provinceNodeName(const xmlNode* node);
std::vector<xmlNode*> citiesOfProvince(const xmlNode* province);
