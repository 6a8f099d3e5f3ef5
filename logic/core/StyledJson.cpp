/*
 * Turns a Json::Value into indented text and turns text back into a Json::Value. Writing is one
 * recursive walk by a Writer, which appends to a single growing document; an array without filled
 * containers is first rendered into a side buffer, so that its width decides between one line and
 * one element per line. Reading goes through a parser kept for each thread, and the object variant
 * runs it a second time when the first pass yields a string. Both parse functions leave a null
 * value in the output whenever they return false.
 */
#include "logic/core/StyledJson.h"

#include <cstdio>
#include <memory>
#include <vector>

#include <json/reader.h>
#include <json/writer.h>

namespace logic {
namespace {

// Spaces added per nesting level; indent() and unindent() must use the same amount, or the resize
// in unindent() would cut wrongly.
constexpr std::size_t kIndentSize = 3;
// An array whose one-line form would be this many characters or more is spread over several lines.
constexpr std::size_t kRightMargin = 74;

std::string quoted(std::string_view text)
{
    std::string out;
    out.reserve(text.size() + 2);
    out += '"';
    for (char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            // The cast matters where char is signed: bytes from 0x80 up would compare as negative
            // and be escaped as if they were control characters.
            if (static_cast<unsigned char>(c) < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", static_cast<unsigned char>(c));
                out += buf;
            } else {
                out += c;  // bytes of UTF-8 sequences pass unchanged
            }
        }
    }
    out += '"';
    return out;
}

// Works on the begin and end pointers rather than a C string, so a text with an embedded NUL keeps
// its full length.
std::string stringText(const Json::Value& value)
{
    const char* begin = nullptr;
    const char* end = nullptr;
    if (!value.getString(&begin, &end))
        return std::string();
    return quoted(std::string_view(begin, static_cast<std::size_t>(end - begin)));
}

// Same layout rules as the classic styled writer, comments left out.
class Writer {
public:
    // Good for one call per Writer, since the finished document is moved out; toStyledString makes
    // a new one each time.
    std::string write(const Json::Value& root)
    {
        writeValue(root);
        m_document += '\n';
        return std::move(m_document);
    }

private:
    // Scalars and empty containers end up here. While an array is being measured they are
    // collected as separate elements instead of going into the document.
    void pushValue(const std::string& text)
    {
        if (m_addChildValues)
            m_childValues.push_back(text);
        else
            m_document += text;
    }

    // Starts a new line at the current depth unless the document already ends in a space. That
    // space comes from " : " or from an indent just written, so an opening bracket stays beside
    // its member name or at its place in the array.
    void writeIndent()
    {
        if (!m_document.empty()) {
            char last = m_document.back();
            if (last == ' ')
                return;
            if (last != '\n')
                m_document += '\n';
        }
        m_document += m_indent;
    }

    void writeWithIndent(const std::string& text)
    {
        writeIndent();
        m_document += text;
    }

    void indent() { m_indent.append(kIndentSize, ' '); }
    void unindent() { m_indent.resize(m_indent.size() - kIndentSize); }

    void writeValue(const Json::Value& value)
    {
        switch (value.type()) {
        case Json::nullValue: pushValue("null"); break;
        case Json::intValue: pushValue(Json::valueToString(value.asLargestInt())); break;
        case Json::uintValue: pushValue(Json::valueToString(value.asLargestUInt())); break;
        case Json::realValue: pushValue(Json::valueToString(value.asDouble())); break;
        case Json::stringValue: pushValue(stringText(value)); break;
        case Json::booleanValue: pushValue(Json::valueToString(value.asBool())); break;
        case Json::arrayValue: writeArray(value); break;
        case Json::objectValue: writeObject(value); break;
        }
    }

    void writeObject(const Json::Value& value)
    {
        const Json::Value::Members members = value.getMemberNames();
        if (members.empty()) {
            pushValue("{}");
            return;
        }
        writeWithIndent("{");
        indent();
        for (std::size_t i = 0; i < members.size(); ++i) {
            const std::string& name = members[i];
            writeWithIndent(quoted(name));
            m_document += " : ";
            // The name comes from this same value's member list, so find() has a match to
            // dereference; passing both ends also keeps names that contain a NUL.
            writeValue(*value.find(name.data(), name.data() + name.size()));
            if (i + 1 < members.size())
                m_document += ',';
        }
        unindent();
        writeWithIndent("}");
    }

    void writeArray(const Json::Value& value)
    {
        const Json::ArrayIndex size = value.size();
        if (size == 0) {
            pushValue("[]");
            return;
        }
        // This call also prepares m_childValues, which both layouts below rely on, so it has to
        // come before either of them.
        if (isMultilineArray(value)) {
            writeWithIndent("[");
            indent();
            // Read once before the loop, because writing a nested array clears and refills
            // m_childValues. It is true when the elements were rendered but came out too wide, and
            // false when the array was judged multi-line without rendering.
            const bool hasChildValues = !m_childValues.empty();
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                if (hasChildValues) {
                    writeWithIndent(m_childValues[i]);
                } else {
                    writeIndent();
                    writeValue(value[i]);
                }
                if (i + 1 < size)
                    m_document += ',';
            }
            unindent();
            writeWithIndent("]");
            return;
        }
        // Reached only when the elements were rendered and fit: [1,2,3] gives "[ 1, 2, 3 ]".
        m_document += "[ ";
        for (Json::ArrayIndex i = 0; i < size; ++i) {
            if (i > 0)
                m_document += ", ";
            m_document += m_childValues[i];
        }
        m_document += " ]";
    }

    // Fills m_childValues with the rendered elements when they may share a line.
    bool isMultilineArray(const Json::Value& value)
    {
        const Json::ArrayIndex size = value.size();
        // At least one character plus a separator of two is assumed per element, so 25 elements
        // (75) go multi-line without being measured, while 24 (72) are still looked at.
        bool multiLine = size * 3 >= kRightMargin;
        m_childValues.clear();
        for (Json::ArrayIndex i = 0; i < size && !multiLine; ++i) {
            const Json::Value& child = value[i];
            // A filled container forces the multi-line form. Those that pass are scalars or empty
            // containers, each adding exactly one entry through pushValue, which keeps
            // m_childValues[i] in step with value[i].
            multiLine = (child.isArray() || child.isObject()) && !child.empty();
        }
        if (!multiLine) {
            m_childValues.reserve(size);
            m_addChildValues = true;
            // Four characters for "[ " and " ]" plus two for each ", ". For [1,2,3] that is 4 + 4,
            // and the three digits make 11. The caller has dealt with size 0, so size - 1 cannot
            // wrap.
            std::size_t lineLength = 4 + (size - 1) * 2;
            for (Json::ArrayIndex i = 0; i < size; ++i) {
                writeValue(value[i]);
                lineLength += m_childValues[i].size();
            }
            m_addChildValues = false;
            multiLine = lineLength >= kRightMargin;
        }
        return multiLine;
    }

    std::string m_document;
    std::string m_indent;
    std::vector<std::string> m_childValues;
    bool m_addChildValues { false };
};

}  // namespace

std::string toStyledString(const Json::Value& value)
{
    return Writer().write(value);
}

bool parseJsonObject(std::string_view text, Json::Value& out)
{
    if (!parseJson(text, out))
        return false;
    if (out.isString()) {
        // Has to be a copy: parseJson resets out before it reads the text, which would destroy a
        // string still owned by out. Only one layer is unwrapped, so a string within a string is
        // refused below.
        const std::string inner = out.asString();
        if (!parseJson(inner, out))
            return false;
    }
    if (out.isObject())
        return true;
    // Valid JSON of another kind, such as an array or a number, is dropped so that false comes
    // with a null value here too.
    out = Json::Value();
    return false;
}

bool parseJson(std::string_view text, Json::Value& out)
{
    out = Json::Value();
    // Making a reader (its settings are a JSON object of their own) costs as
    // much as parsing a short answer; each thread keeps one. A parse starts
    // afresh, also after one that threw.
    thread_local const std::unique_ptr<Json::CharReader> reader(Json::CharReaderBuilder().newCharReader());
    // Parsed into a local first, so that a parse that fails or throws halfway leaves nothing
    // partial in out.
    Json::Value parsed;
    try {
        if (!reader->parse(text.data(), text.data() + text.size(), &parsed, nullptr))
            return false;
    } catch (const std::exception&) {
        return false;  // nesting deeper than the reader's stack limit
    }
    out = std::move(parsed);
    return true;
}

}  // namespace logic
