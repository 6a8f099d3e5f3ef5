#pragma once
// Internal to platform/graphics: the Pango context that lays out all text, one
// per thread, with hinting of metrics off so that positions do not depend on
// the scale a layout is later drawn at.

#include <pango/pango.h>

#include <memory>

#include "platform/graphics/Font.h"

namespace gfx::detail {

struct FontDescriptionFree {
    void operator()(PangoFontDescription* d) const { pango_font_description_free(d); }
};
using FontDescriptionPtr = std::unique_ptr<PangoFontDescription, FontDescriptionFree>;

PangoContext* pangoContext();
FontDescriptionPtr fontDescription(const Font& font);

} // namespace gfx::detail
