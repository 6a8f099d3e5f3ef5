#pragma once
// A parsed XML document and handles to its elements, on libxml2. Parsing
// never touches the network and never loads external entities or DTDs. Every
// element handle shares ownership of its document, so an element handed on
// (to a screen, a menu row) stays valid after whoever parsed the file is gone.
// A document and its elements are used from one thread at a time.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

typedef struct _xmlDoc xmlDoc;
typedef struct _xmlNode xmlNode;

namespace platform {

class XmlElement;

class XmlDocument : public std::enable_shared_from_this<XmlDocument> {
public:
    // Null for bytes that are not one well-formed document (also empty or
    // cut-off input, or input that declares an entity).
    static std::shared_ptr<XmlDocument> parse(std::string_view bytes);
    // Null when the file cannot be read or does not parse.
    static std::shared_ptr<XmlDocument> parseFile(const std::string& path);

    ~XmlDocument();
    XmlDocument(const XmlDocument&) = delete;
    XmlDocument& operator=(const XmlDocument&) = delete;

    std::optional<XmlElement> rootElement() const;
    // The elements an XPath expression selects from the root element, in
    // document order; nodes of other kinds and invalid expressions give none.
    std::vector<XmlElement> elementsForXPath(const std::string& expression) const;

private:
    explicit XmlDocument(xmlDoc* doc) : m_doc(doc) {}
    friend class XmlElement;

    xmlDoc* m_doc { nullptr };
};

class XmlElement {
public:
    std::string name() const;
    // Absent attributes are nullopt; an attribute written as "" is "".
    std::optional<std::string> attribute(const std::string& name) const;
    // The attribute's text, "" when absent.
    std::string stringValue(const std::string& name) const { return attribute(name).value_or(""); }
    // Child elements in document order (text and comments are skipped).
    std::vector<XmlElement> children() const;
    const std::shared_ptr<const XmlDocument>& document() const { return m_document; }

private:
    XmlElement(std::shared_ptr<const XmlDocument> document, xmlNode* node)
        : m_document(std::move(document)), m_node(node) {}
    friend class XmlDocument;

    std::shared_ptr<const XmlDocument> m_document;
    xmlNode* m_node { nullptr }; // owned by m_document
};

} // namespace platform
