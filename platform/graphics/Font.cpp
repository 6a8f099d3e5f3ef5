/*
 * Describes a font by name, size and two style flags, and measures it with Pango on demand.
 * Nothing measured is stored: each call to ascender, descender or lineHeight runs metricsOf in
 * full, including a one-letter layout, so code that needs a value repeatedly should keep it.
 */
#include "platform/graphics/Font.h"

#include <pango/pango.h>

#include "platform/graphics/PangoSupport.h"

namespace gfx {
namespace {

struct Metrics {
    double ascent = 0;
    double descent = 0;
    double height = 0;
};

Metrics metricsOf(const Font& font)
{
    auto desc = detail::fontDescription(font);
    PangoFontMetrics* m = pango_context_get_metrics(detail::pangoContext(), desc.get(), nullptr);
    Metrics out;
    // Pango counts in units of 1/1024, so 17408 becomes 17.0. The double divisor keeps the
    // fraction.
    out.ascent = pango_font_metrics_get_ascent(m) / double(PANGO_SCALE);
    out.descent = pango_font_metrics_get_descent(m) / double(PANGO_SCALE);
    pango_font_metrics_unref(m);
    // The height of a laid-out line, so that it matches what measurement gives.
    PangoLayout* layout = pango_layout_new(detail::pangoContext());
    pango_layout_set_font_description(layout, desc.get());
    pango_layout_set_text(layout, "X", -1);
    PangoRectangle logical;
    // The logical rectangle spans the whole line; the ink rectangle, passed as null, would cover
    // just the marks of the X.
    pango_layout_get_extents(layout, nullptr, &logical);
    out.height = logical.height / double(PANGO_SCALE);
    g_object_unref(layout);
    return out;
}

bool containsWord(std::string_view name, std::string_view word)
{
    return name.find(word) != std::string_view::npos;
}

} // namespace

// A size that is zero, negative or NaN becomes 17, also when it comes through withSize or named.
Font::Font(std::string name, double size, bool bold, bool italic)
    : m_name(std::move(name))
    , m_size(size > 0 ? size : 17)
    , m_bold(bold)
    , m_italic(italic)
{
}

Font Font::system(double size)
{
    return { "System", size, false, false };
}
Font Font::boldSystem(double size)
{
    return { "System-Bold", size, true, false };
}
Font Font::italicSystem(double size)
{
    return { "System-Italic", size, false, true };
}

Font Font::named(std::string_view name, double size)
{
    // The match is case-sensitive and finds the word anywhere: Serif-BoldOblique sets both flags,
    // serif-bold sets neither.
    bool bold = containsWord(name, "Bold");
    bool italic = containsWord(name, "Italic") || containsWord(name, "Oblique");
    return { std::string(name), size, bold, italic };
}

const char* Font::family()
{
    return "WenQuanYi Micro Hei";
}

Font Font::withSize(double size) const
{
    return { m_name, size, m_bold, m_italic };
}

double Font::ascender() const
{
    return metricsOf(*this).ascent;
}
double Font::descender() const
{
    // Pango reports the descent as a positive distance; here it is negative, so 4 below the
    // baseline reads as -4.
    return -metricsOf(*this).descent;
}
double Font::lineHeight() const
{
    return metricsOf(*this).height;
}

} // namespace gfx
