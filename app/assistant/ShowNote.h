#pragma once
// One span of a message text as the rich-text view shows it: a run of plain
// text, or one web address, phone number, emoticon code or e-mail address,
// with the rectangles it took in the latest drawing. Plain value; main thread.

#include "platform/graphics/Color.h"
#include "platform/graphics/Geometry.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class ShowNote {
public:
    enum Kind : std::uint32_t { Plain = 1, Web = 2, Phone = 3, Emoticon = 4, Mail = 5 };

    // The text shown; for an emoticon the bare code ("choumei").
    std::string textValue;
    std::uint32_t noteType { Plain };
    // "x,y,w,h" texts, one per drawn item, of the latest drawing.
    std::vector<std::string> rectArray;
    // What a tap acts on; empty for plain text.
    std::string dataValue;
    std::optional<gfx::Color> showColor;
    std::shared_ptr<void> dataObject;

    // "%f,%f,%f,%f" of origin and size.
    static std::string getStringFromCGRect(const gfx::Rect& rect);
    // The rectangle of such a text; a missing text or one that does not cut
    // into exactly four parts at "," reads as the zero rectangle.
    static gfx::Rect getCGRectFromString(const std::optional<std::string>& text);
};
