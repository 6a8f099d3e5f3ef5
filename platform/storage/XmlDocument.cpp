/*
 * Parses XML with libxml2 and hands out elements as small handles into the parsed tree. parse and
 * parseFile create an XmlDocument that owns the tree; rootElement, elementsForXPath and children
 * return handles made with a shared pointer to that document. Failures show up as null, no result
 * or an empty list.
 */
#include "platform/storage/XmlDocument.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include <fstream>
#include <iterator>
#include <limits>
#include <mutex>

namespace platform {

namespace {

void initParserOnce()
{
    // The parser's global state is set up once, before any thread uses it.
    static std::once_flag ready;
    std::call_once(ready, xmlInitParser);
}

// A document that declares entities could expand them or reach outside the
// bytes given; none of ours needs that, so such a document is refused.
bool declaresEntities(xmlDoc* doc)
{
    // Looks at general and parameter entities in both DTD subsets. A document type without entity
    // declarations passes.
    const auto hasEntities = [](xmlDtd* dtd) { return dtd && (dtd->entities || dtd->pentities); };
    return hasEntities(doc->intSubset) || hasEntities(doc->extSubset);
}

} // namespace

std::shared_ptr<XmlDocument> XmlDocument::parse(std::string_view bytes)
{
    // xmlReadMemory takes the size as an int, so longer input is refused before the cast.
    if (bytes.empty() || bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        return nullptr;
    initParserOnce();
    // NONET forbids network access while parsing. Entity substitution and loading of external DTDs
    // are off unless asked for, and neither is requested here.
    const int options = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;
    xmlDoc* doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, nullptr, options);
    if (!doc)
        return nullptr;
    if (declaresEntities(doc) || !xmlDocGetRootElement(doc)) {
        // No XmlDocument owns the tree yet, so it has to be freed by hand.
        xmlFreeDoc(doc);
        return nullptr;
    }
    return std::shared_ptr<XmlDocument>(new XmlDocument(doc));
}

// An unreadable file and an empty one both give null. The bytes are read untranslated, as the
// parser works out the encoding itself.
std::shared_ptr<XmlDocument> XmlDocument::parseFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return nullptr;
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return parse(bytes);
}

XmlDocument::~XmlDocument()
{
    // Frees every node at once; the raw node pointers in the elements are valid only as long as
    // the document lives.
    xmlFreeDoc(m_doc);
}

std::optional<XmlElement> XmlDocument::rootElement() const
{
    xmlNode* root = xmlDocGetRootElement(m_doc);
    if (!root)
        return std::nullopt;
    return XmlElement(shared_from_this(), root);
}

std::vector<XmlElement> XmlDocument::elementsForXPath(const std::string& expression) const
{
    std::vector<XmlElement> elements;
    xmlNode* root = xmlDocGetRootElement(m_doc);
    if (!root || expression.empty())
        return elements;
    xmlXPathContext* context = xmlXPathNewContext(m_doc);
    if (!context)
        return elements;
    // Relative expressions start at the root element: "item" finds its direct children of that
    // name, while "/item" matches only a root called item.
    context->node = root;
    // A bad expression is answered with no elements, not printed.
    context->error = [](void*, xmlError*) {};
    xmlXPathObject* result = xmlXPathEvalExpression(BAD_CAST expression.c_str(), context);
    // An expression that yields a number, string or boolean gives no elements, and attribute or
    // text nodes within a node set are skipped.
    if (result && result->type == XPATH_NODESET && result->nodesetval) {
        const xmlNodeSet* nodes = result->nodesetval;
        for (int i = 0; i < nodes->nodeNr; ++i)
            if (nodes->nodeTab[i] && nodes->nodeTab[i]->type == XML_ELEMENT_NODE)
                elements.push_back(XmlElement(shared_from_this(), nodes->nodeTab[i]));
    }
    // Frees the result set but not the elements in it, which belong to the document. A null result
    // is accepted.
    xmlXPathFreeObject(result);
    xmlXPathFreeContext(context);
    return elements;
}

std::string XmlElement::name() const
{
    // For an element with a declared namespace prefix this is the local part: "b" for <a:b>.
    return reinterpret_cast<const char*>(m_node->name);
}

std::optional<std::string> XmlElement::attribute(const std::string& name) const
{
    // Finds only attributes without a namespace. The value is an allocated copy that needs
    // xmlFree; an attribute that is present but empty gives "", not an empty optional.
    xmlChar* value = xmlGetNoNsProp(m_node, BAD_CAST name.c_str());
    if (!value)
        return std::nullopt;
    std::string text(reinterpret_cast<const char*>(value));
    xmlFree(value);
    return text;
}

// Direct children in document order; text, comments and other nodes between them are left out.
std::vector<XmlElement> XmlElement::children() const
{
    std::vector<XmlElement> elements;
    for (xmlNode* child = m_node->children; child; child = child->next)
        if (child->type == XML_ELEMENT_NODE)
            elements.push_back(XmlElement(m_document, child));
    return elements;
}

} // namespace platform
