#pragma once
// An RGBA colour with components in 0..1, or a pattern that tiles an image.
// Plain value, usable from any thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

namespace gfx {

class Image;

class Color {
public:
    // Fully transparent.
    Color() = default;
    Color(double red, double green, double blue, double alpha = 1.0);

    // Components in 0..255, alpha in 0..1.
    static Color fromRGB255(double red, double green, double blue, double alpha = 1.0);
    // 0xRRGGBB.
    static Color fromHex(std::uint32_t rgb, double alpha = 1.0);
    // "#RRGGBB", "RRGGBB" or "#RRGGBBAA"; nothing for anything else.
    static std::optional<Color> fromHexString(std::string_view text);
    static Color fromWhite(double level, double alpha = 1.0);
    // Tiles the image wherever the colour fills; an empty image fills nothing.
    static Color fromPatternImage(std::shared_ptr<Image> image);

    static Color clear() { return {}; }
    static Color black() { return { 0, 0, 0 }; }
    static Color white() { return { 1, 1, 1 }; }
    static Color darkGray() { return fromWhite(1.0 / 3); }
    static Color gray() { return fromWhite(0.5); }
    static Color lightGray() { return fromWhite(2.0 / 3); }
    static Color red() { return { 1, 0, 0 }; }
    static Color green() { return { 0, 1, 0 }; }
    static Color blue() { return { 0, 0, 1 }; }
    static Color yellow() { return { 1, 1, 0 }; }
    static Color orange() { return { 1, 0.5, 0 }; }
    static Color darkText() { return black(); }

    double r() const { return m_red; }
    double g() const { return m_green; }
    double b() const { return m_blue; }
    double a() const { return m_alpha; }
    const std::shared_ptr<Image>& patternImage() const { return m_pattern; }

    Color withAlpha(double alpha) const;
    // True when filling with this colour leaves no mark.
    bool isClear() const;

    friend bool operator==(const Color& a, const Color& b);

private:
    double m_red { 0 };
    double m_green { 0 };
    double m_blue { 0 };
    double m_alpha { 0 };
    std::shared_ptr<Image> m_pattern;
};

} // namespace gfx
