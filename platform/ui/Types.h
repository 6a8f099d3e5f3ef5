#pragma once
// The graphics types the screen toolkit speaks in, under its own namespace.

#include "platform/graphics/Color.h"
#include "platform/graphics/Font.h"
#include "platform/graphics/Geometry.h"
#include "platform/graphics/Image.h"
#include "platform/graphics/TextLayout.h"

namespace ui {

using gfx::Color;
using gfx::EdgeInsets;
using gfx::Font;
using gfx::Image;
using gfx::LineBreakMode;
using gfx::Point;
using gfx::Rect;
using gfx::Size;
using gfx::TextAlignment;

} // namespace ui
