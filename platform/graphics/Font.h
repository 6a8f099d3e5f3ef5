#pragma once
// A font: a size and a style. Every family name maps to the one installed face
// that covers Chinese (WenQuanYi Micro Hei); bold and italic are synthesised.
// Plain value, usable from any thread.

#include <string>
#include <string_view>

namespace gfx {

class Font {
public:
    // The system font at 17 points, the platform's default for labels.
    Font() = default;

    static Font system(double size);
    static Font boldSystem(double size);
    static Font italicSystem(double size);
    // "Helvetica", "Arial", "Helvetica-Bold", ...: a name containing "Bold"
    // gives bold, "Italic" or "Oblique" gives italic.
    static Font named(std::string_view name, double size);

    // The installed family every font draws with.
    static const char* family();

    const std::string& name() const { return m_name; }
    double pointSize() const { return m_size; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    Font withSize(double size) const;

    // Metrics of the laid-out face, in points; the height of one line of text.
    double ascender() const;
    double descender() const;
    double lineHeight() const;

    friend bool operator==(const Font&, const Font&) = default;

private:
    Font(std::string name, double size, bool bold, bool italic);

    std::string m_name { "System" };
    double m_size { 17 };
    bool m_bold { false };
    bool m_italic { false };
};

} // namespace gfx
