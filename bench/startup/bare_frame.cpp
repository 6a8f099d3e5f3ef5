// The bare start-up: one 320 x 480 frame at the screen's scale, a bar, a
// title and a button drawn with Cairo and Pango, written as a PNG (as the
// application's first picture is), then exit.

#include <cairo.h>
#include <pango/pangocairo.h>

#include <cstdio>

int main(int argc, char** argv)
{
    const char* out = argc > 1 ? argv[1] : "frame.png";
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 640, 960);
    cairo_t* cr = cairo_create(surface);
    cairo_scale(cr, 2, 2);
    cairo_set_source_rgb(cr, 0.93, 0.94, 0.96);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0.2, 0.45, 0.8);
    cairo_rectangle(cr, 0, 20, 320, 44);
    cairo_fill(cr);
    PangoLayout* layout = pango_cairo_create_layout(cr);
    PangoFontDescription* font = pango_font_description_from_string("WenQuanYi Micro Hei 17");
    pango_layout_set_font_description(layout, font);
    pango_layout_set_text(layout, "企业名称：请输入企业名称", -1);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_move_to(cr, 20, 90);
    pango_cairo_show_layout(cr, layout);
    pango_font_description_free(font);
    g_object_unref(layout);
    cairo_destroy(cr);
    const bool written = cairo_surface_write_to_png(surface, out) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    if (!written)
        std::fprintf(stderr, "startup_bare: cannot write %s\n", out);
    return written ? 0 : 1;
}
