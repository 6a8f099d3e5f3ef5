/*
 * Reads HTML through libxml2 into a flat vector of nodes, lets callers look up and edit that tree
 * by node number, and turns it into text with styled runs. Markup first passes
 * withAttributesCapped, then the parser, and read copies the parsed tree into nodes. What the tree
 * gains is charged to a byte budget that is not refunded, so edits can fail. Detached nodes stay
 * in the vector, which keeps their numbers valid. Adding a node can move the vector's storage, so
 * a reference to a node must not be held across it.
 */
#include "platform/web/PageDocument.h"

#include "platform/text/AsciiCase.h"

#include <libxml/HTMLparser.h>
#include <libxml/parser.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <mutex>

namespace ui {
namespace {

using platform::text::trimmedAsciiSpace;

constexpr std::size_t kMaxTagLength = 64;
constexpr std::size_t kMaxAttributeNameLength = 256;

bool isOneOf(const std::string& name, std::initializer_list<const char*> names)
{
    for (const char* n : names)
        if (name == n)
            return true;
    return false;
}

// shown skips these elements with everything inside them.
bool isHidden(const std::string& name)
{
    return isOneOf(name, { "head", "title", "script", "style", "noscript", "template" });
}

// shown puts a line end before and after each of these; collapsed later merges the ones that meet.
bool isBlock(const std::string& name)
{
    return isOneOf(name, { "p", "div", "li", "ul", "ol", "tr", "table", "h1", "h2", "h3", "h4", "h5", "h6", "hr",
                           "header", "footer", "section", "article", "nav", "aside", "blockquote", "pre", "form",
                           "dl", "dt", "dd", "address", "figure", "figcaption", "main", "center" });
}

// Blocks a phone sets apart from their neighbours by a margin.
bool isParagraph(const std::string& name)
{
    return isOneOf(name, { "p", "h1", "h2", "h3", "h4", "h5", "h6", "ul", "ol", "dl", "blockquote", "pre", "hr",
                           "figure" });
}

// The line end a block's start or end makes: -2 for a paragraph's, which
// leaves a gap, -1 for another's.
int lineEndStyle(const std::string& name)
{
    return isParagraph(name) ? -2 : -1;
}

// innerHTML writes a start tag alone for these, with no children and no end tag.
bool isVoid(const std::string& name)
{
    return isOneOf(name, { "br", "hr", "img", "input", "meta", "link", "area", "base", "col", "embed", "param",
                           "source", "track", "wbr" });
}

// Text inside these is not markup: withAttributesCapped copies it without looking for tags, and
// innerHTML writes it without escapes, which would change the script or style.
bool isRawText(const std::string& name)
{
    return name == "script" || name == "style";
}

// Takes a letter, then letters, digits or hyphens: "h1" and "my-tag" pass, "1a" and "a b" don't.
// innerHTML writes tag names unescaped, so createElement must not let markup characters in.
bool isTagName(std::string_view tag)
{
    if (tag.empty() || tag.size() > kMaxTagLength)
        return false;
    auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
    if (!letter(tag.front()))
        return false;
    return std::all_of(tag.begin(), tag.end(), [&](char c) { return letter(c) || (c >= '0' && c <= '9') || c == '-'; });
}

// Refuses the characters that would end or split a name in markup, because innerHTML writes
// attribute names unescaped. Other characters pass, including non-ASCII bytes.
bool isAttributeName(std::string_view name)
{
    if (name.empty() || name.size() > kMaxAttributeNameLength)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '/' || c == '>' || c == '='
               || c == '"' || c == '\'' || c == '<' || c == '\0';
    });
}

void escapeInto(std::string& out, const std::string& text, bool attribute)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"':
            if (attribute) {
                out += "&quot;";
                break;
            }
            // In plain text a quote needs no escape and is written as it is.
            [[fallthrough]];
        default: out += c;
        }
    }
}

// The text of an attribute as the reader left it: its text children joined.
std::string attributeText(const xmlAttr* attribute)
{
    std::string value;
    for (const xmlNode* part = attribute->children; part; part = part->next)
        if ((part->type == XML_TEXT_NODE || part->type == XML_CDATA_SECTION_NODE) && part->content)
            value += reinterpret_cast<const char*>(part->content);
    return value;
}

// Lines of text without markup: each run of white space one space, lines
// trimmed, no empty lines. `styles` holds one style number per byte of
// `flat` (a line end -1, or -2 for a paragraph's); `kept` gets the number of
// each byte of the result (a space the number of the white space it stands
// for, a line end -2 when any of the line ends it stands for is a
// paragraph's, -1 otherwise).
std::string collapsed(const std::string& flat, const std::vector<int>& styles, std::vector<int>& kept)
{
    std::string out;
    kept.clear();
    // A space is only noted here and written when a visible character follows. This merges runs of
    // white space and drops it at the end of a line.
    bool space = false;
    int spaceStyle = -1;
    // Starting as if after a line end drops white space and line ends at the very start.
    bool newline = true;
    for (std::size_t i = 0; i < flat.size(); ++i) {
        const char c = flat[i];
        // A no-break space reads as a space.
        const bool noBreak = c == '\xC2' && i + 1 < flat.size() && flat[i + 1] == '\xA0';
        if (c == '\n') {
            if (!newline && !out.empty()) {
                out += '\n';
                kept.push_back(-1);
            }
            // The kept line end takes on the strongest of those it stands for: a -1 followed by a
            // -2 leaves one line end numbered -2. It runs for the line end just added, too.
            if (!out.empty() && out.back() == '\n' && styles[i] == -2)
                kept.back() = -2;
            newline = true;
            space = false;
        } else if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || noBreak) {
            if (!space)
                spaceStyle = styles[i];
            // At the start of a line no space is owed, so indentation vanishes.
            space = !newline;
            // The no-break space takes two bytes, C2 A0. Without this step the A0 would be copied
            // as text and leave a broken character.
            if (noBreak)
                ++i;
        } else {
            if (space) {
                out += ' ';
                kept.push_back(spaceStyle);
            }
            out += c;
            kept.push_back(styles[i]);
            space = false;
            newline = false;
        }
    }
    // The text and its numbers must shrink together, since shown uses an index into one for the
    // other.
    while (!out.empty() && out.back() == '\n') {
        out.pop_back();
        kept.pop_back();
    }
    return out;
}

struct NamedColor {
    const char* name;
    std::uint32_t rgb;
};

// The colour names of HTML 4 and the few others pages commonly use.
constexpr NamedColor kColorNames[] = {
    { "black", 0x000000 }, { "silver", 0xC0C0C0 }, { "gray", 0x808080 }, { "grey", 0x808080 },
    { "white", 0xFFFFFF }, { "maroon", 0x800000 }, { "red", 0xFF0000 }, { "purple", 0x800080 },
    { "fuchsia", 0xFF00FF }, { "green", 0x008000 }, { "lime", 0x00FF00 }, { "olive", 0x808000 },
    { "yellow", 0xFFFF00 }, { "navy", 0x000080 }, { "blue", 0x0000FF }, { "teal", 0x008080 },
    { "aqua", 0x00FFFF }, { "orange", 0xFFA500 }, { "darkgray", 0xA9A9A9 }, { "darkgrey", 0xA9A9A9 },
    { "lightgray", 0xD3D3D3 }, { "lightgrey", 0xD3D3D3 }, { "dimgray", 0x696969 }, { "dimgrey", 0x696969 },
    { "darkred", 0x8B0000 }, { "darkblue", 0x00008B }, { "darkgreen", 0x006400 }, { "brown", 0xA52A2A },
    { "pink", 0xFFC0CB }, { "gold", 0xFFD700 }, { "cyan", 0x00FFFF }, { "magenta", 0xFF00FF },
};

// The value of `property` in an inline style ("font-size:14px; color: #333").
std::optional<std::string> styleValue(std::string_view style, std::string_view property)
{
    // Cuts the style at each ';' and each piece at its first ':'. For "font-size:14px; color:
    // #333" and "color", the first piece doesn't match and the second gives "#333". The property
    // has to be passed in lower case, because only the written name is lowercased.
    std::optional<std::string> found;
    while (!style.empty()) {
        const std::size_t end = std::min(style.find(';'), style.size());
        const std::string_view declaration = style.substr(0, end);
        // The last declaration may lack its ';'. Then end is the size, and end + 1 would reach
        // past the view without the cap.
        style.remove_prefix(std::min(end + 1, style.size()));
        const std::size_t colon = declaration.find(':');
        if (colon == std::string_view::npos)
            continue;
        if (platform::text::asciiLowercase(trimmedAsciiSpace(declaration.substr(0, colon))) == property) {
            std::string value(trimmedAsciiSpace(declaration.substr(colon + 1)));
            // "!important" changes nothing for a page's own inline style.
            if (const std::size_t bang = value.find('!'); bang != std::string::npos)
                value = std::string(trimmedAsciiSpace(std::string_view(value).substr(0, bang)));
            found = std::move(value); // the last declaration wins
        }
    }
    return found;
}

bool isAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isHtmlSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Where `</name` starts at or after `from`, case aside; npos if nowhere.
std::size_t findEndTag(std::string_view html, const std::string& name, std::size_t from)
{
    // The step of two goes past the "</" just looked at. For a "</" at the very end the tag is an
    // empty view, which fails the size test.
    for (std::size_t at = html.find("</", from); at != std::string_view::npos; at = html.find("</", at + 2)) {
        const std::string_view tag = html.substr(at + 2, name.size());
        if (tag.size() == name.size() && platform::text::equalsIgnoringAsciiCase(tag, name))
            return at;
    }
    return std::string_view::npos;
}

} // namespace

// Copies the markup unchanged except that attributes past kMaxAttributesPerElement are left out of
// their start tag. To count them as the parser will, the scan has to split comments, tags, names,
// values and raw text in the same places; a change to one of these rules can make it take text for
// tags or the reverse.
std::string PageDocument::withAttributesCapped(std::string_view html)
{
    std::string out;
    out.reserve(html.size());
    const std::size_t size = html.size();
    std::size_t i = 0;
    while (i < size) {
        const std::size_t open = html.find('<', i);
        if (open == std::string_view::npos) {
            out.append(html.substr(i));
            break;
        }
        out.append(html.substr(i, open - i));
        i = open;
        // A '<' inside a comment starts no tag, so the comment is copied whole. One that is not
        // closed runs to the end of the input.
        if (html.substr(i, 4) == "<!--") {
            const std::size_t close = html.find("-->", i + 4);
            const std::size_t end = close == std::string_view::npos ? size : close + 3;
            out.append(html.substr(i, end - i));
            i = end;
            continue;
        }
        // End tags, declarations and a bare '<' hold no attributes to count. Only the '<' is
        // copied here; for "</p>" the next turn copies "/p>" as ordinary text.
        if (i + 1 >= size || !isAsciiLetter(html[i + 1])) {
            out.push_back('<');
            ++i;
            continue;
        }
        // A start tag: its name, then its attributes as the reader splits them.
        std::size_t at = i + 1;
        while (at < size && !isHtmlSpace(html[at]) && html[at] != '/' && html[at] != '>')
            ++at;
        // The lowercased name serves the raw text test below; the output keeps the spelling of the
        // page.
        const std::string name = platform::text::asciiLowercase(html.substr(i + 1, at - i - 1));
        out.append(html.substr(i, at - i));
        std::size_t attributes = 0;
        bool closed = false;
        while (at < size) {
            const char c = html[at];
            // Blanks and slashes are copied even between attributes that are left out, so the kept
            // ones stay apart.
            if (isHtmlSpace(c) || c == '/') {
                out.push_back(c);
                ++at;
                continue;
            }
            if (c == '>') {
                out.push_back(c);
                ++at;
                closed = true;
                break;
            }
            // A name runs to a blank, '/', '>' or '=' (a leading '=' is its
            // own), then maybe "= value". The reader cuts a name at
            // kMaxNameBytes and starts a new attribute there.
            const std::size_t start = at;
            // Taking the first character without a test makes a leading '=' part of the name, and
            // makes sure that the loop moves on.
            ++at;
            while (at < size && at - start < kMaxNameBytes && !isHtmlSpace(html[at]) && html[at] != '/'
                   && html[at] != '>' && html[at] != '=')
                ++at;
            // Looks past blanks for a '=' without moving yet: "a = 1" is one attribute, while "a
            // b=1" is two, and the blank after the first "a" is left for the outer loop.
            std::size_t look = at;
            while (look < size && isHtmlSpace(html[look]))
                ++look;
            if (look < size && html[look] == '=') {
                at = look + 1;
                while (at < size && isHtmlSpace(html[at]))
                    ++at;
                // A quoted value runs to the same kind of quote, so a '>' inside it doesn't end
                // the tag. With no closing quote it takes the rest of the input.
                if (at < size && (html[at] == '"' || html[at] == '\'')) {
                    const std::size_t close = html.find(html[at], at + 1);
                    at = close == std::string_view::npos ? size : close + 1;
                } else {
                    while (at < size && !isHtmlSpace(html[at]) && html[at] != '>')
                        ++at;
                }
            }
            // An attribute past the cap is dropped whole, name and value; the scan still had to go
            // through it to find the end of the tag.
            if (++attributes <= kMaxAttributesPerElement)
                out.append(html.substr(start, at - start));
        }
        i = at;
        if (closed && isRawText(name)) {
            // The reader takes a script's or style's text as it stands, up to
            // its end tag.
            const std::size_t end = findEndTag(html, name, i);
            // Stops after the "</", not before it. The main loop then copies the rest of the end
            // tag as ordinary text.
            const std::size_t stop = end == std::string_view::npos ? size : end + 2;
            out.append(html.substr(i, stop - i));
            i = stop;
        }
    }
    return out;
}

// Accepts the names in kColorNames, three or six hex digits with or without '#', and rgb() with
// three whole numbers, case and outer blanks aside. Anything else gives nullopt, which shown takes
// as no colour written.
std::optional<gfx::Color> PageDocument::parseColor(std::string_view text)
{
    const std::string value = platform::text::asciiLowercase(trimmedAsciiSpace(text));
    if (value.empty())
        return std::nullopt;
    for (const NamedColor& named : kColorNames)
        if (value == named.name)
            return gfx::Color::fromHex(named.rgb);
    std::string_view hex = value;
    if (hex.front() == '#')
        hex.remove_prefix(1);
    // Three digits stand for six; an eight-digit form (with alpha) is no page colour.
    if (hex.size() == 3)
        return gfx::Color::fromHexString(std::string { hex[0], hex[0], hex[1], hex[1], hex[2], hex[2] });
    if (hex.size() == 6)
        return gfx::Color::fromHexString(hex);
    if (value.rfind("rgb(", 0) == 0 && value.back() == ')') {
        // Drops the 4 characters of "rgb(" and the closing ')': "rgb(1, 2, 3)" has 12 characters,
        // so the 7 of "1, 2, 3" remain.
        std::string_view inside = std::string_view(value).substr(4, value.size() - 5);
        double channels[3] {};
        for (int i = 0; i < 3; ++i) {
            // The last channel takes all that is left. A fourth value therefore leaves a comma in
            // the part, as in "3,4", and the digit test refuses it.
            const std::size_t comma = i < 2 ? inside.find(',') : inside.size();
            if (comma == std::string_view::npos)
                return std::nullopt;
            const std::string part(trimmedAsciiSpace(inside.substr(0, comma)));
            // One to three digits, so stoi can neither throw nor overflow. Signs, fractions and
            // percentages are refused.
            if (part.empty() || part.size() > 3 || !std::all_of(part.begin(), part.end(), [](char c) {
                    return c >= '0' && c <= '9';
                }))
                return std::nullopt;
            // Larger values are cut to the limit: 300 counts as 255.
            channels[i] = std::min(255, std::stoi(part));
            inside.remove_prefix(std::min(comma + 1, inside.size()));
        }
        return gfx::Color::fromRGB255(channels[0], channels[1], channels[2]);
    }
    return std::nullopt;
}

gfx::Color PageDocument::linkColor()
{
    return gfx::Color::fromRGB255(0, 0, 238);
}

PageDocument::PageDocument(std::string_view html, std::size_t maxBytes)
    : m_maxBytes(maxBytes)
{
    // The three elements every page has cost nothing against the budget.
    m_nodes.push_back({ true, "html", {}, kNone, {} });
    // A node's number is its index in m_nodes, and the root was just pushed as the first.
    m_root = 0;
    // The result is not looked at: a page over the budget keeps the part that fit.
    read(html, m_root, false);
    // The first head and the first body directly under the root count; later ones stay in the tree
    // as ordinary elements.
    for (NodeId child : m_nodes[std::size_t(m_root)].children) {
        const Node& node = m_nodes[std::size_t(child)];
        if (node.element && node.name == "head" && m_head == kNone)
            m_head = child;
        if (node.element && node.name == "body" && m_body == kNone)
            m_body = child;
    }
    if (m_head == kNone) {
        m_nodes.push_back({ true, "head", {}, m_root, {} });
        m_head = static_cast<NodeId>(m_nodes.size() - 1);
        // Taken after the push_back above, which can move the nodes and would leave an earlier
        // reference dangling.
        auto& children = m_nodes[std::size_t(m_root)].children;
        children.insert(children.begin(), m_head);
    }
    if (m_body == kNone) {
        m_nodes.push_back({ true, "body", {}, m_root, {} });
        m_body = static_cast<NodeId>(m_nodes.size() - 1);
        m_nodes[std::size_t(m_root)].children.push_back(m_body);
    }
}

bool PageDocument::isElement(NodeId node) const
{
    return exists(node) && m_nodes[std::size_t(node)].element;
}

// Takes the whole amount or nothing. As m_bytes stays at or below m_maxBytes, the subtraction
// can't wrap, whereas adding a huge size to m_bytes could. With 90 of 100 used, 10 more pass and
// 11 are refused.
bool PageDocument::charge(std::size_t bytes)
{
    if (bytes > m_maxBytes - m_bytes)
        return false;
    m_bytes += bytes;
    return true;
}

// The new node has no parent; the caller links it. For a text node the name field holds the text
// itself. Returns kNone when the budget refuses it.
PageDocument::NodeId PageDocument::add(bool element, std::string_view name)
{
    if (!charge(sizeof(Node) + name.size()))
        return kNone;
    m_nodes.push_back({ element, std::string(name), {}, kNone, {} });
    return static_cast<NodeId>(m_nodes.size() - 1);
}

// Adds what html holds below the node under. False means that the budget ran out, with the part
// read so far kept in the tree, or that the input is too long for the parser.
bool PageDocument::read(std::string_view html, NodeId under, bool fragment)
{
    // The parser's global setup runs once per process, and threads that arrive meanwhile wait for
    // it.
    static std::once_flag initialised;
    std::call_once(initialised, [] { xmlInitParser(); });
    const std::string capped = withAttributesCapped(html);
    // A fragment gets a fixed frame around it, so that bare text such as "a<b>c</b>" ends up in a
    // known place, the div, which is looked up again below.
    const std::string text = fragment ? "<html><body><div>" + capped + "</div></body></html>" : capped;
    // The parser takes its size as an int, so longer input is refused. Empty input is a success
    // that adds nothing.
    if (text.empty() || text.size() > static_cast<std::size_t>(INT_MAX))
        return text.empty();
    // Bad markup is repaired rather than refused, parser messages are silenced, and nothing is
    // fetched from the network. The text is read as UTF-8.
    htmlDocPtr doc = htmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                    HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET);
    if (!doc)
        return true;
    const xmlNode* source = xmlDocGetRootElement(doc);
    // Each level moves to the first child that is an element, passing over text or comments. If
    // there is none, source becomes null and nothing is copied.
    if (fragment) {
        // html > body > div: what was written inside the div.
        for (int level = 0; level < 2 && source; ++level) {
            const xmlNode* child = source->children;
            while (child && child->type != XML_ELEMENT_NODE)
                child = child->next;
            source = child;
        }
    }
    // The next sibling to copy and the node that receives it. An explicit stack lets deeply nested
    // pages use heap memory rather than the call stack.
    struct Frame {
        const xmlNode* next;
        NodeId target;
    };
    std::vector<Frame> stack;
    // The source element itself is not copied, nor are its attributes; its children go straight
    // under the target.
    if (source)
        stack.push_back({ source->children, under });
    bool full = false;
    while (!stack.empty() && !full) {
        Frame& frame = stack.back();
        const xmlNode* node = frame.next;
        if (!node) {
            stack.pop_back();
            continue;
        }
        // Both fields are dealt with before anything is pushed: a push_back can move the stack and
        // leave frame dangling.
        frame.next = node->next;
        const NodeId target = frame.target;
        if (node->type == XML_ELEMENT_NODE && node->name) {
            const NodeId element = add(true, platform::text::asciiLowercase(reinterpret_cast<const char*>(node->name)));
            if (element == kNone) {
                full = true;
                break;
            }
            for (const xmlAttr* attribute = node->properties; attribute; attribute = attribute->next) {
                if (!attribute->name)
                    continue;
                std::string name = platform::text::asciiLowercase(reinterpret_cast<const char*>(attribute->name));
                std::string value = attributeText(attribute);
                // Past the budget the element keeps the attributes that fit. It is still linked
                // below, and its children are left out.
                if (!charge(name.size() + value.size())) {
                    full = true;
                    break;
                }
                m_nodes[std::size_t(element)].attributes.emplace_back(std::move(name), std::move(value));
            }
            m_nodes[std::size_t(element)].parent = target;
            m_nodes[std::size_t(target)].children.push_back(element);
            if (node->children && !full)
                stack.push_back({ node->children, element });
        } else if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
            // Comments and other node types match neither branch and are dropped.
            const NodeId textNode = add(false, reinterpret_cast<const char*>(node->content));
            if (textNode == kNone) {
                full = true;
                break;
            }
            m_nodes[std::size_t(textNode)].parent = target;
            m_nodes[std::size_t(target)].children.push_back(textNode);
        }
    }
    // Both ways out of the loop lead here, so the parsed tree is freed once. Names and texts were
    // copied into our own strings before.
    xmlFreeDoc(doc);
    return !full;
}

// Visits a subtree in document order. When enter returns false, the node's children are skipped
// and leave is not called for it; otherwise leave follows after its last child. The callbacks must
// not change the tree, since the loop holds indices and references into it.
template <class Enter, class Leave> void PageDocument::walk(NodeId from, Enter enter, Leave leave) const
{
    // Each frame: a node entered and the index of its next child.
    std::vector<std::pair<NodeId, std::size_t>> stack;
    if (!exists(from))
        return;
    if (!enter(from))
        return;
    stack.emplace_back(from, 0);
    while (!stack.empty()) {
        auto& [node, index] = stack.back();
        const auto& children = m_nodes[std::size_t(node)].children;
        if (index >= children.size()) {
            // node refers into the stack entry, so its value is copied before the entry is popped.
            const NodeId done = node;
            stack.pop_back();
            leave(done);
            continue;
        }
        // The index moves on before the push, which can move the stack and end the life of both
        // references.
        const NodeId child = children[index++];
        if (enter(child))
            stack.emplace_back(child, 0);
    }
}

// Finds the first match in document order below the root; an element that was created but not
// attached isn't found. The id has to match exactly, case included.
PageDocument::NodeId PageDocument::elementById(std::string_view id) const
{
    NodeId found = kNone;
    walk(
        m_root,
        [&](NodeId node) {
            // walk has no early exit, so after a match each further node is refused, which also
            // spares its children.
            if (found != kNone)
                return false;
            const Node& n = m_nodes[std::size_t(node)];
            if (!n.element)
                return false;
            for (const auto& [name, value] : n.attributes)
                if (name == "id" && value == id) {
                    found = node;
                    return false;
                }
            return true;
        },
        [](NodeId) {});
    return found;
}

// Returns an element with no parent, to be attached with appendChild. kNone stands for a bad name
// as well as for a spent budget.
PageDocument::NodeId PageDocument::createElement(std::string_view tag)
{
    if (!isTagName(tag))
        return kNone;
    return add(true, platform::text::asciiLowercase(tag));
}

PageDocument::NodeId PageDocument::createText(std::string_view text)
{
    return add(false, text);
}

PageDocument::NodeId PageDocument::parent(NodeId node) const
{
    return exists(node) ? m_nodes[std::size_t(node)].parent : kNone;
}

// The node must exist. It keeps its own children and can be attached again; a node without a
// parent is left as it is.
void PageDocument::detach(NodeId node)
{
    const NodeId from = m_nodes[std::size_t(node)].parent;
    if (from == kNone)
        return;
    auto& siblings = m_nodes[std::size_t(from)].children;
    // find can't miss, because the parent field and the child list are changed together; erasing
    // its end value would be undefined.
    siblings.erase(std::find(siblings.begin(), siblings.end(), node));
    m_nodes[std::size_t(node)].parent = kNone;
}

// Also moves a child that already hangs elsewhere, and puts it last. Refuses a text node as
// parent, the root as child, and any link that would put a node inside itself, since walk would
// not end on such a loop.
bool PageDocument::appendChild(NodeId parent, NodeId child)
{
    if (!isElement(parent) || !exists(child) || child == m_root || child == parent)
        return false;
    // Only a child with children of its own can hold the parent.
    if (!m_nodes[std::size_t(child)].children.empty())
        for (NodeId up = parent; up != kNone; up = m_nodes[std::size_t(up)].parent)
            if (up == child)
                return false;
    // Charged before the detach, so a refusal leaves the child in its old place. Moves cost as
    // much as first links.
    if (!charge(sizeof(NodeId)))
        return false;
    detach(child);
    m_nodes[std::size_t(parent)].children.push_back(child);
    m_nodes[std::size_t(child)].parent = parent;
    return true;
}

// Fails unless child hangs directly under parent; a deeper descendant is refused.
bool PageDocument::removeChild(NodeId parent, NodeId child)
{
    if (!isElement(parent) || !exists(child) || m_nodes[std::size_t(child)].parent != parent)
        return false;
    detach(child);
    return true;
}

// Names are stored in lower case, and scripts expect the upper case form of the DOM: "div" gives
// "DIV".
std::string PageDocument::tagName(NodeId element) const
{
    if (!isElement(element))
        return {};
    return platform::text::asciiUppercase(m_nodes[std::size_t(element)].name);
}

// The result tells a missing attribute from an empty one. When it is missing, value stays as the
// caller left it.
bool PageDocument::attribute(NodeId element, std::string_view name, std::string& value) const
{
    if (!isElement(element))
        return false;
    const std::string key = platform::text::asciiLowercase(name);
    for (const auto& [n, v] : m_nodes[std::size_t(element)].attributes)
        if (n == key) {
            value = v;
            return true;
        }
    return false;
}

bool PageDocument::setAttribute(NodeId element, std::string_view name, std::string_view value)
{
    if (!isElement(element) || !isAttributeName(name))
        return false;
    const std::string key = platform::text::asciiLowercase(name);
    auto& attributes = m_nodes[std::size_t(element)].attributes;
    for (auto& [n, v] : attributes)
        if (n == key) {
            // Only growth is charged: going from 2 to 5 bytes costs 3, and a shorter value gives
            // nothing back. A refusal keeps the old value.
            if (value.size() > v.size() && !charge(value.size() - v.size()))
                return false;
            v = value;
            return true;
        }
    if (!charge(key.size() + value.size()))
        return false;
    attributes.emplace_back(key, std::string(value));
    return true;
}

// Joins the text nodes in document order and adds no separators. Unlike shown, it includes the
// text of scripts and other hidden elements; for a text node it gives its own text.
std::string PageDocument::textContent(NodeId node) const
{
    std::string text;
    walk(
        node,
        [&](NodeId n) {
            const Node& item = m_nodes[std::size_t(n)];
            if (!item.element) {
                text += item.name;
                return false;
            }
            return true;
        },
        [](NodeId) {});
    return text;
}

bool PageDocument::setTextContent(NodeId node, std::string_view text)
{
    if (!exists(node))
        return false;
    Node& item = m_nodes[std::size_t(node)];
    if (!item.element) {
        if (text.size() > item.name.size() && !charge(text.size() - item.name.size()))
            return false;
        item.name = text;
        return true;
    }
    NodeId replacement = kNone;
    // The replacement is made before the old children go, so a refusal here leaves them in place.
    // Empty text needs no node and just clears the element.
    if (!text.empty() && (replacement = createText(text)) == kNone)
        return false;
    // Looks the node up afresh, since createText may have moved the nodes and left item dangling.
    while (!m_nodes[std::size_t(node)].children.empty())
        detach(m_nodes[std::size_t(node)].children.back());
    return replacement == kNone || appendChild(node, replacement);
}

// Writes what is inside the element, not its own tags. Opening tags come from the enter callback
// and end tags from the leave callback.
std::string PageDocument::innerHTML(NodeId element) const
{
    std::string out;
    if (!isElement(element))
        return out;
    walk(
        element,
        [&](NodeId n) {
            const Node& item = m_nodes[std::size_t(n)];
            if (n == element)
                return true;
            if (!item.element) {
                const Node& up = m_nodes[std::size_t(item.parent)];
                // The text node's parent decides: inside a script, "a < b" stays as it is, while
                // in a paragraph it becomes "a &lt; b".
                if (isRawText(up.name))
                    out += item.name;
                else
                    escapeInto(out, item.name, false);
                return false;
            }
            out += '<';
            out += item.name;
            for (const auto& [name, value] : item.attributes) {
                out += ' ';
                out += name;
                out += "=\"";
                escapeInto(out, value, true);
                out += '"';
            }
            out += '>';
            // False for a void element also keeps walk from calling leave, so "br" gets no end
            // tag.
            return !isVoid(item.name);
        },
        [&](NodeId n) {
            if (n != element) {
                out += "</";
                out += m_nodes[std::size_t(n)].name;
                out += '>';
            }
        });
    return out;
}

bool PageDocument::setInnerHTML(NodeId element, std::string_view html)
{
    if (!isElement(element))
        return false;
    // The old children are only unlinked, so node numbers held elsewhere still name them.
    while (!m_nodes[std::size_t(element)].children.empty())
        detach(m_nodes[std::size_t(element)].children.back());
    // Past the budget the element keeps what fit, and the caller hears of it.
    return read(html, element, true);
}

std::string PageDocument::title() const
{
    std::string found;
    // A flag of its own, because an empty title element also counts as found and must stop the
    // search.
    bool done = false;
    walk(
        m_root,
        [&](NodeId n) {
            const Node& item = m_nodes[std::size_t(n)];
            if (done || !item.element)
                return false;
            if (item.name == "title") {
                found = textContent(n);
                done = true;
                return false;
            }
            return true;
        },
        [](NodeId) {});
    return found;
}

// Collects the inline scripts in document order. One with a src attribute, even an empty one, is
// left out, and so is one whose type is neither missing, empty nor one of the two JavaScript
// types, such as "module".
std::vector<std::string> PageDocument::scripts() const
{
    std::vector<std::string> found;
    walk(
        m_root,
        [&](NodeId n) {
            const Node& item = m_nodes[std::size_t(n)];
            if (!item.element)
                return false;
            if (item.name != "script")
                return true;
            std::string type;
            std::string source;
            const bool typed = attribute(n, "type", type);
            if (!attribute(n, "src", source)
                && (!typed || type.empty() || platform::text::equalsIgnoringAsciiCase(type, "text/javascript")
                    || platform::text::equalsIgnoringAsciiCase(type, "application/javascript")))
                found.push_back(textContent(n));
            return false;
        },
        [](NodeId) {});
    return found;
}

std::string PageDocument::visibleText() const
{
    return shown().text;
}

// Works in two passes. The walk gathers raw text with one style number per byte, and collapsed
// reduces both together. Then neighbouring bytes that look alike are joined into runs. Runs come
// out in order and without overlap, and plain text gets none.
PageDocument::Shown PageDocument::shown() const
{
    // An element starts from a copy of the style around it and changes what it sets, which is how
    // styles are inherited.
    struct Style {
        std::optional<gfx::Color> color;
        bool link { false };
        std::optional<gfx::Color> linkColor; // the body's, for links inside it
        bool bold { false };
        int heading { 0 };
    };
    // Every style met, numbered; the open elements' styles as numbers.
    std::vector<Style> palette { Style {} };
    // The last entry is the style in force. The first, plain style 0, stays to the end, because
    // entries are popped only along with one in styled.
    std::vector<int> open { 0 };
    std::vector<NodeId> styled; // the elements that opened a style, innermost last
    std::string flat;
    std::vector<int> byteStyles;
    walk(
        m_root,
        [&](NodeId n) {
            const Node& item = m_nodes[std::size_t(n)];
            if (!item.element) {
                flat += item.name;
                // Gives the new bytes the current style and keeps both sequences the same length,
                // which collapsed relies on.
                byteStyles.resize(flat.size(), open.back());
                return false;
            }
            if (isHidden(item.name))
                return false;
            // A block makes a line end here and another when it is left. Two paragraphs "a" and
            // "b" give "\na\n\nb\n", which collapses to "a\nb" with the line end numbered -2.
            if (item.name == "br" || isBlock(item.name)) {
                flat += '\n';
                byteStyles.push_back(lineEndStyle(item.name));
            }
            // A copy, not a reference, since the push_back on the palette can move its entries.
            Style style = palette[std::size_t(open.back())];
            bool changed = false;
            std::string value;
            // A colour that can't be parsed changes nothing, so the inherited one stays in force.
            auto take = [&](std::optional<gfx::Color>& into, const std::optional<gfx::Color>& color) {
                if (color) {
                    into = color;
                    changed = true;
                }
            };
            if (item.name == "body") {
                if (attribute(n, "text", value))
                    take(style.color, parseColor(value));
                if (attribute(n, "link", value))
                    take(style.linkColor, parseColor(value));
            }
            if (item.name == "a" && attribute(n, "href", value)) {
                style.link = true;
                // The body's link colour wins over the default blue. One of them is there in
                // either case, so the link opens a style of its own.
                take(style.color, style.linkColor ? style.linkColor : std::optional<gfx::Color>(linkColor()));
            }
            if (!style.bold && isOneOf(item.name, { "b", "strong", "h1", "h2", "h3", "h4", "h5", "h6" })) {
                style.bold = true;
                changed = true;
            }
            // The second character is the level, so "h2" gives 2. Deeper headings get bold alone,
            // and the level stays within the 0 to 3 that readState accepts.
            if (isOneOf(item.name, { "h1", "h2", "h3" })) {
                style.heading = item.name[1] - '0';
                changed = true;
            }
            if (item.name == "font" && attribute(n, "color", value))
                take(style.color, parseColor(value));
            // Handled last, so a colour in the inline style wins over the link colour and the font
            // element's.
            if (attribute(n, "style", value))
                if (auto written = styleValue(value, "color"))
                    take(style.color, parseColor(*written));
            // The number and its element are pushed together. The leave callback pops them
            // together when it meets the same element, so elements that changed nothing need no
            // entry.
            if (changed) {
                palette.push_back(style);
                open.push_back(int(palette.size()) - 1);
                styled.push_back(n);
            }
            return true;
        },
        [&](NodeId n) {
            if (isBlock(m_nodes[std::size_t(n)].name)) {
                flat += '\n';
                byteStyles.push_back(lineEndStyle(m_nodes[std::size_t(n)].name));
            }
            if (!styled.empty() && styled.back() == n) {
                styled.pop_back();
                open.pop_back();
            }
        });

    Shown result;
    std::vector<int> kept;
    result.text = collapsed(flat, byteStyles, kept);
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // A paragraph's line end gets a run of its own, one byte long, with no style but the break
        // flag.
        if (kept[i] == -2) {
            result.runs.push_back({ i, i + 1, std::nullopt, false, false, 0, true });
            continue;
        }
        // Ordinary line ends (-1) and plain text (0) need no run.
        if (kept[i] <= 0)
            continue;
        const Style& style = palette[std::size_t(kept[i])];
        // Left over are styles that set nothing but the body's link colour, which doesn't show
        // outside a link.
        if (!style.color && !style.link && !style.bold && !style.heading)
            continue;
        StyledRun run { i, i + 1, style.color, style.link, style.bold, style.heading, false };
        StyledRun* last = result.runs.empty() ? nullptr : &result.runs.back();
        // Looks are compared, not style numbers, because two elements can have separate numbers
        // and look the same: "a" and "b" in neighbouring bold elements give one run from 0 to 2. A
        // gap, such as a line end, starts a new run.
        if (last && last->end == i && !last->paragraphBreak && last->color == run.color && last->link == run.link
            && last->bold == run.bold && last->heading == run.heading)
            last->end = i + 1;
        else
            result.runs.push_back(run);
    }
    return result;
}

} // namespace ui
