#pragma once
// The icons the pictures share, drawn as paths in a 60 x 60 unit box centred
// on (cx, cy), `u` points to the unit: white ink on a coloured plate, with
// `back` (the plate's own paint) cutting gaps where an icon needs them.

#include "tools/art/Canvas.h"

namespace art {

using Glyph = void (*)(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);

void glyphPerson(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphPhone(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphBubble(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphChecklist(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphGroup(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphAlarm(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphMegaphone(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphCard(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);
void glyphDots(Canvas& canvas, double cx, double cy, double u, const Paint& ink, const Paint& back);

// The product mark: a rounded square of `ink` holding a handset of `back`.
void brandMark(Canvas& canvas, double x, double y, double size, const Paint& ink, const Paint& back);

} // namespace art
