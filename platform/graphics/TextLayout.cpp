/*
 * Lays out a text with Pango, settles which of its lines are kept, and later draws exactly those.
 * The constructor builds the Pango layout and its attributes and hands over to measureKeptLines,
 * which stores the size, line count and clip flag that draw and characterIndexAtPoint rely on.
 * Bold changes widths, so emboldenRanges measures again; markRange and tintRange change only how
 * the text looks and leave the stored numbers alone. Empty text skips the measuring, and its size
 * and line count stay zero.
 */
#include "platform/graphics/TextLayout.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/graphics/DrawingContext.h"
#include "platform/graphics/PangoSupport.h"

namespace gfx {
namespace {

// Pango counts lengths in whole units of 1/1024, so a logical width of 2048 is 2 here. Being a
// double, it keeps the fractions when an integer extent is divided by it.
constexpr double kUnit = PANGO_SCALE;

bool isTruncating(LineBreakMode mode)
{
    return mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateTail
        || mode == LineBreakMode::TruncateMiddle;
}

PangoEllipsizeMode ellipsizeOf(LineBreakMode mode)
{
    switch (mode) {
    case LineBreakMode::TruncateHead:
        return PANGO_ELLIPSIZE_START;
    case LineBreakMode::TruncateMiddle:
        return PANGO_ELLIPSIZE_MIDDLE;
    case LineBreakMode::TruncateTail:
        return PANGO_ELLIPSIZE_END;
    default:
        return PANGO_ELLIPSIZE_NONE;
    }
}

// How many lines, from the top, end within `maxHeight` (at least one).
int linesWithin(PangoLayout* layout, double maxHeight)
{
    int count = 0;
    PangoLayoutIter* it = pango_layout_get_iter(layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        if ((logical.y + logical.height) / kUnit > maxHeight + 0.01 && count > 0)
            break;
        ++count;
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
    return count;
}

// Adds `attributes` over bytes [begin, end) to what the layout already has.
void addAttributes(PangoLayout* layout, std::size_t begin, std::size_t end,
    std::initializer_list<PangoAttribute*> attributes)
{
    PangoAttrList* current = pango_layout_get_attributes(layout);
    // Setting attributes replaces the whole list, so the new ones go into a copy of what is there.
    // Otherwise a second markRange would wipe out the first.
    PangoAttrList* list = current ? pango_attr_list_copy(current) : pango_attr_list_new();
    for (PangoAttribute* attribute : attributes) {
        attribute->start_index = static_cast<guint>(begin);
        attribute->end_index = static_cast<guint>(end);
        // The list takes ownership of the attribute, so callers pass freshly made ones and do not
        // free them.
        pango_attr_list_insert(list, attribute);
    }
    pango_layout_set_attributes(layout, list);
    // The layout holds its own reference by now; this drops ours.
    pango_attr_list_unref(list);
}

// The bundled Chinese face lists a few symbols in its table but draws them
// blank (the degree signs ℃ and ℉), so they would show as gaps: those take
// a face that draws them, when one is installed.
void drawBlankSymbolsFromAnotherFace(PangoLayout* layout, std::string_view text)
{
    static constexpr std::string_view kBlankSymbols[] = { "\u2103", "\u2109" };
    for (std::string_view symbol : kBlankSymbols)
        for (std::size_t at = text.find(symbol); at != std::string_view::npos; at = text.find(symbol, at + 1))
            addAttributes(layout, at, at + symbol.size(), { pango_attr_family_new("DejaVu Sans") });
}

} // namespace

TextLayout::TextLayout(std::string_view text, const Font& font, Size bound, LineBreakMode mode, int numberOfLines,
    double lineHeight)
{
    // The context belongs to the calling thread, which ties the layout to that thread as well.
    m_layout = pango_layout_new(detail::pangoContext());
    auto desc = detail::fontDescription(font);
    pango_layout_set_font_description(m_layout, desc.get());
    // Invalid UTF-8 from outside must not stop the layout; Pango would drop the text.
    char* valid = g_utf8_make_valid(text.data(), static_cast<gssize>(text.size()));
    // Pango copies the text, so `valid` can be freed at once. An invalid byte has become the three
    // bytes of U+FFFD, which shifts the offsets after it.
    pango_layout_set_text(m_layout, valid, -1);
    g_free(valid);
    // The bound and mode are left at their defaults here, and a line count of 0 makes draw return
    // at once.
    if (text.empty())
        return;
    if (lineHeight > 0)
        addAttributes(m_layout, 0, PANGO_ATTR_INDEX_TO_TEXT_END,
            { pango_attr_line_height_new_absolute(static_cast<int>(lineHeight * kUnit)) });
    // Searches the layout's own text rather than `text`, because attribute offsets count in the
    // repaired copy.
    drawBlankSymbolsFromAnotherFace(m_layout, pango_layout_get_text(m_layout));

    // A single clipped line gets no width, so Pango does not wrap it; draw cuts it at the edge
    // instead.
    bool singleClippedLine = numberOfLines == 1 && mode == LineBreakMode::Clip;
    if (bound.width > 0 && !singleClippedLine) {
        pango_layout_set_width(m_layout, static_cast<int>(bound.width * kUnit));
        // PANGO_WRAP_WORD_CHAR breaks between words and falls back to characters when one word is
        // wider than the line.
        pango_layout_set_wrap(m_layout, mode == LineBreakMode::CharacterWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    // Kept so that emboldenRanges can measure again under the same limits.
    m_bound = bound;
    m_mode = mode;
    m_numberOfLines = numberOfLines;
    measureKeptLines();
}

void TextLayout::measureKeptLines()
{
    const Size bound = m_bound;
    const LineBreakMode mode = m_mode;
    const int numberOfLines = m_numberOfLines;
    const bool singleClippedLine = numberOfLines == 1 && mode == LineBreakMode::Clip;
    // Measured again after a change of faces: from the whole text.
    pango_layout_set_ellipsize(m_layout, PANGO_ELLIPSIZE_NONE);
    // An ellipsis left from an earlier measuring would hide lines, and the total below would come
    // out too small.
    pango_layout_set_height(m_layout, -1);
    m_truncated = m_clipToWidth = false;

    int total = pango_layout_get_line_count(m_layout);
    int keep = total;
    if (numberOfLines > 0 && numberOfLines < keep)
        keep = numberOfLines;
    if (bound.height > 0)
        keep = std::min(keep, linesWithin(m_layout, bound.height));
    m_truncated = keep < total;
    // Pango needs a width to place an ellipsis. A negative height is a number of lines for each
    // paragraph: five lines with numberOfLines 2 give a height of -2.
    if (m_truncated && isTruncating(mode) && bound.width > 0) {
        pango_layout_set_ellipsize(m_layout, ellipsizeOf(mode));
        pango_layout_set_height(m_layout, -keep);
    }
    if (singleClippedLine && bound.width > 0) {
        PangoRectangle logical;
        pango_layout_get_extents(m_layout, nullptr, &logical);
        if (logical.width / kUnit > bound.width)
            m_truncated = m_clipToWidth = true;
    }
    // The limit above holds per paragraph, so a text with line breaks can still have more than
    // `keep` lines; the ellipsis can also leave fewer.
    m_lineCount = std::min(keep, pango_layout_get_line_count(m_layout));

    double width = 0;
    double bottom = 0;
    PangoLayoutIter* it = pango_layout_get_iter(m_layout);
    m_firstBaseline = pango_layout_iter_get_baseline(it) / kUnit;
    for (int i = 0; i < m_lineCount; ++i) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        width = std::max(width, logical.width / kUnit);
        bottom = (logical.y + logical.height) / kUnit;
        if (!pango_layout_iter_next_line(it))
            break;
    }
    pango_layout_iter_free(it);
    if (singleClippedLine && bound.width > 0)
        width = std::min(width, bound.width);
    // The small subtraction stops rounding noise from adding a point: 42.0000001 gives 42, while
    // 42.3 gives 43.
    m_size = { std::ceil(width - 1e-6), std::ceil(bottom - 1e-6) };
}

TextLayout::~TextLayout()
{
    g_object_unref(m_layout);
}

namespace {

guint16 channel(double value)
{
    // Rounds to the nearest of Pango's 16-bit steps: 0.5 gives 32768 and 1.0 gives 65535. Values
    // outside 0 to 1 are clamped first, since they would not fit the type.
    return static_cast<guint16>(std::clamp(value, 0.0, 1.0) * 65535.0 + 0.5);
}

} // namespace

void TextLayout::markRange(std::size_t begin, std::size_t end, const Color& color)
{
    if (begin >= end)
        return;
    addAttributes(m_layout, begin, end,
        { pango_attr_foreground_new(channel(color.r()), channel(color.g()), channel(color.b())),
            pango_attr_underline_new(PANGO_UNDERLINE_SINGLE) });
}

void TextLayout::tintRange(std::size_t begin, std::size_t end, const Color& color)
{
    if (begin >= end)
        return;
    addAttributes(m_layout, begin, end,
        { pango_attr_foreground_new(channel(color.r()), channel(color.g()), channel(color.b())) });
}

void TextLayout::emboldenRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges)
{
    // Measuring an empty layout would report the height of one blank line, where the constructor
    // promises zero.
    if (!pango_layout_get_character_count(m_layout))
        return;
    bool changed = false;
    for (const auto& [begin, end] : ranges) {
        if (begin >= end)
            continue;
        addAttributes(m_layout, begin, end, { pango_attr_weight_new(PANGO_WEIGHT_BOLD) });
        changed = true;
    }
    // Bold glyphs are wider, so lines may break elsewhere and a different number may fit.
    if (changed)
        measureKeptLines();
}

void TextLayout::draw(DrawingContext& context, const Rect& rect, const Color& color, TextAlignment alignment) const
{
    if (m_lineCount == 0 || color.isClear())
        return;
    cairo_t* cr = context.cairo();
    cairo_save(cr);
    if (m_clipToWidth) {
        // Only the sides are meant to cut. The clip reaches one text height above and below, so
        // glyphs that overshoot the line survive: height 20 at y 100 clips from 80 to 140.
        cairo_rectangle(cr, rect.x(), rect.y() - m_size.height, rect.width(), 3 * m_size.height);
        cairo_clip(cr);
    }
    context.setSource(color);
    double factor = alignment == TextAlignment::Left ? 0 : alignment == TextAlignment::Center ? 0.5 : 1;
    PangoLayoutIter* it = pango_layout_get_iter(m_layout);
    for (int i = 0; i < m_lineCount; ++i) {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        double lineWidth = logical.width / kUnit;
        double baseline = pango_layout_iter_get_baseline(it) / kUnit;
        // Each line is aligned by its own width: a 120 wide line centred in 200 starts 40 from the
        // left.
        double x = rect.x() + factor * (rect.width() - lineWidth);
        cairo_move_to(cr, x, rect.y() + baseline);
        pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
        if (!pango_layout_iter_next_line(it))
            break;
    }
    pango_layout_iter_free(it);
    cairo_restore(cr);
}

Size TextLayout::measure(std::string_view text, const Font& font, Size bound, LineBreakMode mode, int numberOfLines)
{
    return TextLayout(text, font, bound, mode, numberOfLines).size();
}

} // namespace gfx

namespace gfx {

std::optional<std::size_t> TextLayout::characterIndexAtPoint(Point point) const
{
    // The right and bottom edges are outside, so with a zero size no point hits.
    if (point.x < 0 || point.y < 0 || point.x >= m_size.width || point.y >= m_size.height)
        return std::nullopt;
    int index = 0;
    int trailing = 0;
    // Pango answers false when the point is beside the line's text, as in the blank end of a short
    // line. `trailing`, which half of the character was hit, is not used.
    if (!pango_layout_xy_to_index(m_layout, static_cast<int>(point.x * kUnit), static_cast<int>(point.y * kUnit),
            &index, &trailing))
        return std::nullopt;
    return static_cast<std::size_t>(index);
}

} // namespace gfx
