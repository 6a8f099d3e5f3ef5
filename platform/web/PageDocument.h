#pragma once
// A web page's elements and texts as a tree: read from the page's HTML
// (libxml2's forgiving HTML reader), changed by the page's scripts through
// the page host, and flattened into the text the web view draws. Nodes are
// numbered and never freed while the document lives, so a number a script
// holds stays valid; the whole tree is held to a byte budget. Every walk is
// iterative, so a deep tree a script builds cannot exhaust the stack. One
// thread at a time.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"

namespace ui {

class PageDocument {
public:
    using NodeId = int;
    static constexpr NodeId kNone = -1;
    static constexpr std::size_t kDefaultMaxBytes = 4 * 1024 * 1024;

    // A page whose tree would pass `maxBytes` keeps what fits, in document
    // order. An empty or unreadable text is an empty page with a body.
    explicit PageDocument(std::string_view html, std::size_t maxBytes = kDefaultMaxBytes);

    // The HTML reader walks an element's attribute list for each attribute
    // it adds, so an element keeps only its first attributes: the rest are
    // dropped from the text before it is read.
    static constexpr std::size_t kMaxAttributesPerElement = 256;
    // The reader's longest attribute name, in bytes.
    static constexpr std::size_t kMaxNameBytes = 100;
    // `html` with every start tag cut to kMaxAttributesPerElement
    // attributes, in one pass over the text.
    static std::string withAttributesCapped(std::string_view html);

    NodeId root() const { return m_root; }
    NodeId body() const { return m_body; }
    bool isElement(NodeId node) const;
    bool exists(NodeId node) const { return node >= 0 && node < static_cast<NodeId>(m_nodes.size()); }
    std::size_t bytes() const { return m_bytes; }

    // The first element in document order whose "id" is `id`; kNone if none.
    NodeId elementById(std::string_view id) const;
    // kNone for a name that is not a plain tag name, or past the budget.
    NodeId createElement(std::string_view tag);
    NodeId createText(std::string_view text);
    // Moves `child` to the end of `parent`'s children. False when `parent`
    // is not an element or `child` is `parent` or one of its ancestors.
    bool appendChild(NodeId parent, NodeId child);
    bool removeChild(NodeId parent, NodeId child);
    NodeId parent(NodeId node) const;

    // The tag name in capitals ("P"); "" for a text.
    std::string tagName(NodeId element) const;
    // False when there is no such attribute.
    bool attribute(NodeId element, std::string_view name, std::string& value) const;
    bool setAttribute(NodeId element, std::string_view name, std::string_view value);

    std::string textContent(NodeId node) const;
    // An element loses its children for one text; a text changes.
    bool setTextContent(NodeId node, std::string_view text);
    std::string innerHTML(NodeId element) const;
    // The element's children become what `html` reads as; false when the
    // budget cut it short.
    bool setInnerHTML(NodeId element, std::string_view html);

    // The text of the first <title>, as written.
    std::string title() const;
    // The inline scripts (no "src", a JavaScript type or none), in document
    // order.
    std::vector<std::string> scripts() const;
    // What the page shows: the text of what is attached to the tree, without
    // head, title, scripts or styles; block elements and <br> end a line;
    // runs of white space are one space; no empty lines.
    std::string visibleText() const;

    // A stretch of the shown text that the page colours itself (its body's
    // "text", a <font color>, an inline "color" style), that is a link
    // (inside an <a href>: the body's "link" colour, or the link blue, and
    // underlined; a colour set on or inside the link wins), that is bold
    // (<b>, <strong>, <h1>-<h6>) or a heading (<h1>-<h3>); or a line end
    // that closes or opens a paragraph (<p>, a heading, a list, ...), where
    // the view leaves a gap, as against the line end of a <br> or a <div>.
    struct StyledRun {
        std::size_t begin { 0 }; // bytes of the shown text
        std::size_t end { 0 };
        std::optional<gfx::Color> color; // none: the view's own text colour
        bool link { false };
        bool bold { false };
        int heading { 0 }; // 1 to 3 for <h1> to <h3>
        bool paragraphBreak { false }; // the run is one line end
        friend bool operator==(const StyledRun&, const StyledRun&) = default;
    };
    struct Shown {
        std::string text; // as visibleText()
        std::vector<StyledRun> runs; // in text order, not overlapping
    };
    Shown shown() const;

    // A colour as a page writes it: a name ("gray"), "#rgb", "#rrggbb" (the
    // "#" may be missing in an attribute) or "rgb(r, g, b)"; none otherwise.
    static std::optional<gfx::Color> parseColor(std::string_view text);
    // The blue of a link whose page sets no link colour.
    static gfx::Color linkColor();

private:
    struct Node {
        bool element { false };
        std::string name; // tag in small letters, or the text
        std::vector<std::pair<std::string, std::string>> attributes;
        NodeId parent { kNone };
        std::vector<NodeId> children;
    };

    NodeId add(bool element, std::string_view name);
    bool charge(std::size_t bytes);
    void detach(NodeId node);
    // Reads `html` (a whole page, or the inside of a <div> when `fragment`)
    // and appends what it holds under `under`; false when the budget cut it.
    bool read(std::string_view html, NodeId under, bool fragment);
    template <class Enter, class Leave> void walk(NodeId from, Enter enter, Leave leave) const;

    std::vector<Node> m_nodes;
    NodeId m_root { kNone };
    NodeId m_head { kNone };
    NodeId m_body { kNone };
    std::size_t m_bytes { 0 };
    std::size_t m_maxBytes;
};

} // namespace ui
