#pragma once
// Lays out text in one font within a bound: the single piece of code that both
// measures text (for label sizes and row heights) and draws it, so that what
// layout computes is what drawing shows. Built on Pango; any thread, but one
// layout object belongs to the thread that made it.

#include <cstddef>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"

typedef struct _PangoLayout PangoLayout;

namespace gfx {

class DrawingContext;

enum class LineBreakMode { WordWrap, CharacterWrap, Clip, TruncateHead, TruncateTail, TruncateMiddle };
enum class TextAlignment { Left, Center, Right };

class TextLayout {
public:
    // A bound of 0 (or less) in a dimension leaves it unbounded. `numberOfLines`
    // 0 means as many as fit. Lines that do not fit are dropped; in the truncate
    // modes the last kept line ends with an ellipsis. A `lineHeight` above 0
    // makes every line exactly that tall (a view that scrolls by whole lines);
    // 0 keeps each line's own height.
    TextLayout(std::string_view text, const Font& font, Size bound = {}, LineBreakMode mode = LineBreakMode::WordWrap,
        int numberOfLines = 0, double lineHeight = 0);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    // Size of the kept lines, rounded up to whole points; zero for empty text.
    Size size() const { return m_size; }
    int lineCount() const { return m_lineCount; }
    // True when some text did not fit the bound or the number of lines.
    bool isTruncated() const { return m_truncated; }
    // Distance from the top of the layout to the first line's baseline; zero
    // for empty text. Lets a caller place text on a baseline it chose.
    double firstBaseline() const { return m_firstBaseline; }

    // The byte offset of the character under `point` (from the layout's top
    // left), or nothing when no character lies there. Offsets count in the
    // text as given when it is valid UTF-8.
    std::optional<std::size_t> characterIndexAtPoint(Point point) const;

    // Bytes [begin, end) of the text are drawn in `color` and underlined, the
    // way a link shows among plain text. Offsets as for characterIndexAtPoint.
    void markRange(std::size_t begin, std::size_t end, const Color& color);
    // Bytes [begin, end) are drawn in `color` rather than the colour draw is
    // given.
    void tintRange(std::size_t begin, std::size_t end, const Color& color);

    // Each [begin, end) of bytes is drawn in the bold face of the layout's
    // font; the lines are laid out and measured again, once for them all.
    void emboldenRanges(const std::vector<std::pair<std::size_t, std::size_t>>& ranges);

    // Draws the kept lines from the top of `rect`, each aligned in its width.
    void draw(DrawingContext& context, const Rect& rect, const Color& color,
        TextAlignment alignment = TextAlignment::Left) const;

    // The size the text takes within `bound` (the common question of layout code).
    static Size measure(std::string_view text, const Font& font, Size bound = {},
        LineBreakMode mode = LineBreakMode::WordWrap, int numberOfLines = 0);

private:
    // Keeps the lines the bound and number of lines allow, and measures them.
    void measureKeptLines();

    PangoLayout* m_layout { nullptr };
    Size m_bound;
    LineBreakMode m_mode { LineBreakMode::WordWrap };
    int m_numberOfLines { 0 };
    Size m_size;
    int m_lineCount { 0 };
    double m_firstBaseline { 0 };
    bool m_truncated { false };
    bool m_clipToWidth { false }; // one unwrapped line wider than the bound
};

} // namespace gfx
