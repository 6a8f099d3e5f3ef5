/*
 * Builds colours from numbers, hex text or an image and compares them. The numeric factories all
 * end in the four-component constructor, which clamps to 0..1, so values out of range saturate
 * rather than fail. A pattern colour is an ordinary colour with an image attached.
 */
#include "platform/graphics/Color.h"

#include <algorithm>
#include <cctype>

#include "platform/graphics/Image.h"

namespace gfx {
namespace {

double unit(double v)
{
    return std::clamp(v, 0.0, 1.0);
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    // tolower is undefined for negative values other than EOF, which a plain char may hold, so it
    // goes through unsigned char.
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

} // namespace

Color::Color(double red, double green, double blue, double alpha)
    : m_red(unit(red))
    , m_green(unit(green))
    , m_blue(unit(blue))
    , m_alpha(unit(alpha))
{
}

Color Color::fromRGB255(double red, double green, double blue, double alpha)
{
    return { red / 255.0, green / 255.0, blue / 255.0, alpha };
}

Color Color::fromHex(std::uint32_t rgb, double alpha)
{
    return fromRGB255((rgb >> 16) & 0xff, (rgb >> 8) & 0xff, rgb & 0xff, alpha);
}

std::optional<Color> Color::fromHexString(std::string_view text)
{
    if (!text.empty() && text.front() == '#')
        text.remove_prefix(1);
    if (text.size() != 6 && text.size() != 8)
        return std::nullopt;
    std::uint32_t value = 0;
    for (char c : text) {
        int d = hexDigit(c);
        if (d < 0)
            return std::nullopt;
        // Each digit adds four bits; the length check above caps this at eight digits, which just
        // fill the 32 bits.
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    if (text.size() == 6)
        return fromHex(value);
    // The last two digits are alpha: FF000080 gives the colour FF0000 and 128 / 255, about 0.5.
    return fromHex(value >> 8, (value & 0xff) / 255.0);
}

Color Color::fromWhite(double level, double alpha)
{
    return { level, level, level, alpha };
}

Color Color::fromPatternImage(std::shared_ptr<Image> image)
{
    // Alpha must be 1 here, because isClear also tests it for patterns. A null image leaves plain
    // opaque black.
    Color c { 0, 0, 0, 1 };
    c.m_pattern = std::move(image);
    return c;
}

Color Color::withAlpha(double alpha) const
{
    Color c = *this;
    c.m_alpha = unit(alpha);
    return c;
}

bool Color::isClear() const
{
    if (m_pattern)
        return m_pattern->isEmpty() || m_alpha <= 0;
    return m_alpha <= 0;
}

bool operator==(const Color& a, const Color& b)
{
    // Patterns compare by pointer, so two separate images with equal pixels make unequal colours.
    return a.m_red == b.m_red && a.m_green == b.m_green && a.m_blue == b.m_blue && a.m_alpha == b.m_alpha
        && a.m_pattern == b.m_pattern;
}

} // namespace gfx
