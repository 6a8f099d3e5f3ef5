#include "platform/graphics/PangoSupport.h"

#include <pango/pangocairo.h>

namespace gfx::detail {
namespace {

class SharedPango {
public:
    SharedPango()
    {
        m_map = pango_cairo_font_map_new();
        m_context = pango_font_map_create_context(m_map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_context_set_round_glyph_positions(m_context, FALSE);
    }
    ~SharedPango()
    {
        g_object_unref(m_context);
        g_object_unref(m_map);
    }
    SharedPango(const SharedPango&) = delete;
    SharedPango& operator=(const SharedPango&) = delete;

    PangoContext* context() const { return m_context; }

private:
    PangoFontMap* m_map = nullptr;
    PangoContext* m_context = nullptr;
};

} // namespace

PangoContext* pangoContext()
{
    thread_local SharedPango shared;
    return shared.context();
}

FontDescriptionPtr fontDescription(const Font& font)
{
    FontDescriptionPtr d { pango_font_description_new() };
    pango_font_description_set_family(d.get(), Font::family());
    pango_font_description_set_absolute_size(d.get(), font.pointSize() * PANGO_SCALE);
    pango_font_description_set_weight(d.get(), font.isBold() ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d.get(), font.isItalic() ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

} // namespace gfx::detail

// Fontconfig keeps its caches for the life of the process and never frees
// them; the leak checker of sanitizer builds is told so here, where every
// program that draws text links it.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig\n";
}

// A run with nothing to report stays silent: the checker would otherwise
// list the suppressions it used, which reads like a finding.
extern "C" const char* __lsan_default_options()
{
    return "print_suppressions=0";
}
