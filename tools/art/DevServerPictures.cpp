// The development server's pictures: what its demo enterprise hands out by
// address (portraits, the assistants' pictures, gifts and their frames,
// emoticons and their frames, the download code). They go
// to tests/server/devserver/pictures/, which the server serves at
// "/pictures/<name>".
//
// To add one: push an entry made by served() below, with its name under that
// folder ("portraits/lisi.jpg", plain letters, digits, "_", "-", "." and "/"),
// its size in points and its drawing function; run `make art`, and commit the
// new file with the change whose answers give its address.

#include <cmath>
#include <cstdint>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "tools/art/Catalogue.h"

namespace art {
namespace devserver {

// Head and shoulders, lighter, on a soft gradient of `colour`.
void portrait(Canvas& c, const gfx::Color& colour)
{
    // The shoulders are an ellipse centred just below the bottom edge, so only its upper part
    // shows, from 0.70 of the height down. On a square picture the head ends at 0.62, which leaves
    // a band of background between the two.
    const double w = c.size().width, h = c.size().height;
    c.fillAll(Paint::vertical(0, h, shade(colour, 1.25), colour));
    const gfx::Color figure = shade(colour, 1.7);
    c.ellipse(w / 2, h * 1.02, w * 0.37, h * 0.32, figure);
    c.circle(w / 2, h * 0.43, w * 0.19, figure);
}

// A square code of dark modules with a finder mark in three corners, as a
// download page's code looks; the modules follow a fixed sequence, so every
// drawing is the same.
void downloadCode(Canvas& c)
{
    constexpr int kModules = 25;
    constexpr int kQuiet = 2; // blank modules around the code
    // At 145 points the 25 modules and two blank ones on each side make 29 units of exactly 5
    // points, so at one pixel per point the module edges fall on whole pixels.
    const double unit = c.size().width / (kModules + 2 * kQuiet);
    const gfx::Color dark = rgb(0x1d2a3a);
    c.fillAll(rgb(0xffffff));
    const auto module = [&](int x, int y) { c.rect((x + kQuiet) * unit, (y + kQuiet) * unit, unit, unit, dark); };
    const auto inFinder = [](int x, int y) {
        // Eight modules, not seven: the finder mark is seven wide and the eighth stays blank to
        // set it apart from the modules around it. The bottom right corner has no mark and is
        // filled like the rest.
        const bool left = x < 8, top = y < 8, right = x >= kModules - 8, bottom = y >= kModules - 8;
        return (left && top) || (right && top) || (left && bottom);
    };
    std::uint32_t state = 0x2f6e2b1u;
    for (int y = 0; y < kModules; ++y) {
        for (int x = 0; x < kModules; ++x) {
            // The state steps for each cell, finder cells included, so a module depends only on
            // its position in the scan. Unsigned overflow wraps by definition, which keeps the
            // sequence the same on every platform. The test takes bit 28 because the low bits of
            // such a generator repeat after very few steps.
            state = state * 1664525u + 1013904223u;
            if (!inFinder(x, y) && (state >> 28) % 2 == 0)
                module(x, y);
        }
    }
    // Each mark is three squares painted over one another: 7 dark, 5 white, 3 dark. The order
    // matters, since each covers the middle of the one before.
    for (const auto& [fx, fy] : { std::pair { 0, 0 }, std::pair { kModules - 7, 0 }, std::pair { 0, kModules - 7 } }) {
        const double x = (fx + kQuiet) * unit, y = (fy + kQuiet) * unit;
        c.rect(x, y, 7 * unit, 7 * unit, dark);
        c.rect(x + unit, y + unit, 5 * unit, 5 * unit, rgb(0xffffff));
        c.rect(x + 2 * unit, y + 2 * unit, 3 * unit, 3 * unit, dark);
    }
}

constexpr double kPi = std::numbers::pi;

// Shared by the assistants and the emoticons. These are set by calling rgb() while the program
// starts, so rgb() must not come to rely on another file's globals being ready.
const gfx::Color kInk = rgb(0x3b2a20);
const gfx::Color kSkin = rgb(0xffe0c8);
const gfx::Color kBlush = rgb(0xff7a8a, 0.45);
const gfx::Color kWhite = rgb(0xffffff);

// A four-pointed star centred on (cx, cy).
void sparkle(Canvas& c, double cx, double cy, double r, const gfx::Color& colour)
{
    // The points alternate between tips at distance r and inner corners k away on both axes; a
    // smaller factor gives thinner arms.
    const double k = r * 0.28;
    c.polygon({ { cx, cy - r }, { cx + k, cy - k }, { cx + r, cy }, { cx + k, cy + k }, { cx, cy + r },
                  { cx - k, cy + k }, { cx - r, cy }, { cx - k, cy - k } },
        colour);
}

// Two circles make the lobes and a triangle the point, reaching about 1.05 r to each side and
// below (cx, cy). The shapes overlap, so the colour has to be opaque: a translucent one would show
// darker where they meet.
void heart(Canvas& c, double cx, double cy, double r, const gfx::Color& colour)
{
    c.circle(cx - r * 0.5, cy - r * 0.2, r * 0.55, colour);
    c.circle(cx + r * 0.5, cy - r * 0.2, r * 0.55, colour);
    c.polygon({ { cx - r * 1.02, cy - r * 0.02 }, { cx + r * 1.02, cy - r * 0.02 }, { cx, cy + r * 1.05 } }, colour);
}

// ---- the assistants ----

struct Look {
    // The table in addDevServerPictures() fills these fields by position, so their order must
    // match it.
    gfx::Color background;
    gfx::Color hair;
    gfx::Color clothes;
    // Adds a panel of hair behind the head that reaches below the chin.
    bool longHair;
};

// Hair behind the face, the face with its eyes, blush and smile, hair in front.
void head(Canvas& c, double cx, double cy, double r, const Look& look)
{
    // Painted first so that the head covers its middle; it runs from 0.6 r above the centre to 1.5
    // r below.
    if (look.longHair)
        c.roundedRect(cx - r * 1.12, cy - r * 0.6, r * 2.24, r * 2.1, r * 0.7, look.hair);
    c.circle(cx, cy, r * 1.1, look.hair);
    // The face sits 0.12 r lower than the hair circle and is 0.98 r tall from its centre, so both
    // end at 1.1 r below: hair shows at the top and sides but not under the chin.
    c.ellipse(cx, cy + r * 0.12, r * 0.9, r * 0.98, kSkin);
    // Angles grow clockwise on screen, so pi to 2 pi is the upper half; its straight closing edge
    // makes the fringe, above the eyes.
    c.chord(cx, cy - r * 0.08, r * 1.02, r * 0.9, kPi, 2 * kPi, look.hair);
    c.circle(cx - r * 0.36, cy + r * 0.2, r * 0.11, kInk);
    c.circle(cx + r * 0.36, cy + r * 0.2, r * 0.11, kInk);
    // Both glints are moved the same way, right and up, rather than mirrored, so that the light
    // seems to come from one side.
    c.circle(cx - r * 0.33, cy + r * 0.16, r * 0.035, kWhite);
    c.circle(cx + r * 0.39, cy + r * 0.16, r * 0.035, kWhite);
    c.ellipse(cx - r * 0.55, cy + r * 0.45, r * 0.16, r * 0.09, kBlush);
    c.ellipse(cx + r * 0.55, cy + r * 0.45, r * 0.16, r * 0.09, kBlush);
    // From 0.2 pi to 0.8 pi the arc passes through the bottom of the circle, which makes it a
    // smile.
    c.arcStroke(cx, cy + r * 0.4, r * 0.25, kPi * 0.2, kPi * 0.8, r * 0.07, rgb(0xc0504d));
}

// Head and shoulders on a soft gradient.
void assistantPortrait(Canvas& c, const Look& look)
{
    const double w = c.size().width, h = c.size().height;
    c.fillAll(Paint::vertical(0, h, shade(look.background, 1.5), look.background));
    // Clothes, then the neckline as the lower half of an ellipse, then the head, so that long hair
    // falls over the shoulders.
    c.ellipse(w / 2, h * 1.05, w * 0.4, h * 0.3, look.clothes);
    c.chord(w / 2, h * 0.8, w * 0.1, h * 0.08, 0, kPi, kSkin);
    head(c, w / 2, h * 0.45, w * 0.25, look);
}

// The whole figure, standing.
void assistantPhoto(Canvas& c, const Look& look)
{
    const double w = c.size().width, h = c.size().height;
    c.fillAll(Paint::vertical(0, h, shade(look.background, 1.6), shade(look.background, 1.1)));
    c.rect(0, h * 0.86, w, h * 0.14, shade(look.background, 0.85));
    const double cx = w / 2;
    // Legs and arms come before the clothes, which hide their upper round ends. The legs start at
    // 0.70 of the height and the hem is at 0.74; the feet end on the floor band that begins at
    // 0.86.
    c.capsule({ cx - w * 0.08, h * 0.7 }, { cx - w * 0.08, h * 0.9 }, w * 0.07, kSkin);
    c.capsule({ cx + w * 0.08, h * 0.7 }, { cx + w * 0.08, h * 0.9 }, w * 0.07, kSkin);
    c.capsule({ cx - w * 0.2, h * 0.38 }, { cx - w * 0.27, h * 0.6 }, w * 0.07, kSkin);
    c.capsule({ cx + w * 0.2, h * 0.38 }, { cx + w * 0.27, h * 0.6 }, w * 0.07, kSkin);
    c.polygon({ { cx - w * 0.17, h * 0.34 }, { cx + w * 0.17, h * 0.34 }, { cx + w * 0.26, h * 0.74 },
                  { cx - w * 0.26, h * 0.74 } },
        Paint::vertical(h * 0.34, h * 0.74, shade(look.clothes, 1.2), look.clothes));
    // At 150 x 200 the radius is 25.5 and the centre is at 40, so the chin comes to 68, right
    // where the clothes begin (0.34 of 200). Another shape of picture would open a gap or an
    // overlap there.
    head(c, cx, h * 0.2, w * 0.17, look);
}

// ---- the gifts ----

// 64 x 64 each. `frame` 0 is the gift's picture; its frames move a little.
void flower(Canvas& c, int frame)
{
    const double s = c.size().width;
    // Frame 1 leans left and frame 2 right, by 3.2 points at 64. The foot of the stem stays put
    // and its middle takes half the lean, so the stem bends instead of sliding.
    const double sway = frame == 0 ? 0 : (frame == 1 ? -s * 0.05 : s * 0.05);
    const double cx = s / 2 + sway, cy = s * 0.36;
    c.stroke({ { s / 2, s * 0.95 }, { s / 2 + sway * 0.5, s * 0.7 }, { cx, cy } }, s * 0.05, rgb(0x3f9b4a));
    c.ellipse(s * 0.4 + sway * 0.4, s * 0.72, s * 0.1, s * 0.05, rgb(0x58b865));
    for (int i = 0; i < 5; ++i) {
        // Starts at the top (-pi / 2) and places the five petals 72 degrees apart.
        const double a = -kPi / 2 + i * 2 * kPi / 5;
        c.circle(cx + std::cos(a) * s * 0.14, cy + std::sin(a) * s * 0.14, s * 0.11, rgb(0xf06a8c));
    }
    c.circle(cx, cy, s * 0.09, rgb(0xffd54a));
    // The sparkle appears on the side the flower leans away from; the still picture has none.
    if (frame > 0)
        sparkle(c, frame == 1 ? s * 0.82 : s * 0.18, s * 0.18, s * 0.09, rgb(0xffc83d));
}

void coffee(Canvas& c, int frame)
{
    const double s = c.size().width;
    c.ellipse(s / 2, s * 0.86, s * 0.36, s * 0.08, rgb(0xd8d4cf));
    c.roundedRect(s * 0.22, s * 0.42, s * 0.46, s * 0.42, s * 0.12, rgb(0xffffff));
    // The handle is a whole ring; its inner part vanishes into the cup because both are the same
    // white, and the band drawn later runs across it.
    c.ring(s * 0.72, s * 0.58, s * 0.09, s * 0.05, rgb(0xffffff));
    c.ellipse(s * 0.45, s * 0.45, s * 0.2, s * 0.05, rgb(0x7a4a2a));
    c.rect(s * 0.22, s * 0.6, s * 0.46, s * 0.06, rgb(0xc87a4a));
    // Steam rises in turns.
    const double lift = frame == 2 ? -s * 0.06 : 0;
    // Frame 1 differs from the still picture only in paler steam; frame 2 keeps the pale steam and
    // lifts it by 0.06 of the size. Lift is negative because y grows downwards.
    const gfx::Color steam = rgb(0xb8b0a8, frame == 0 ? 0.9 : 0.7);
    for (int i = 0; i < 2; ++i) {
        const double x = s * (0.37 + 0.16 * i);
        c.stroke({ { x, s * 0.34 + lift }, { x + s * 0.05, s * 0.26 + lift }, { x - s * 0.03, s * 0.18 + lift },
                     { x + s * 0.02, s * 0.1 + lift } },
            s * 0.035, steam);
    }
}

void cake(Canvas& c, int frame)
{
    const double s = c.size().width;
    c.ellipse(s / 2, s * 0.9, s * 0.42, s * 0.07, rgb(0xd9d9e6));
    c.roundedRect(s * 0.14, s * 0.58, s * 0.72, s * 0.3, s * 0.06, rgb(0xf5c6a5));
    c.roundedRect(s * 0.24, s * 0.38, s * 0.52, s * 0.22, s * 0.05, rgb(0xfbe3d0));
    c.rect(s * 0.14, s * 0.66, s * 0.72, s * 0.05, rgb(0xe0607e));
    c.rect(s * 0.24, s * 0.44, s * 0.52, s * 0.04, rgb(0xe0607e));
    c.rect(s * 0.47, s * 0.2, s * 0.06, s * 0.18, rgb(0x6fa8dc));
    // The flame flickers over the frames.
    const double flame[] = { 0.07, 0.06, 0.08, 0.05 };
    // The remainder keeps the index inside the four-entry table for a frame of zero or more. The
    // flame's lower end is at 0.15 + f, so even the smallest, 0.05, still touches the candle's top
    // at 0.20.
    const double f = s * flame[frame % 4];
    c.ellipse(s / 2, s * 0.15, f * 0.6, f, rgb(0xffb52e));
    c.ellipse(s / 2, s * 0.16, f * 0.3, f * 0.5, rgb(0xfff1a8));
}

// The frame number is unused, but the parameter is needed to fit the function pointer type of the
// gift table, which gives the rose no frames beyond its still picture.
void rose(Canvas& c, int)
{
    const double s = c.size().width;
    c.stroke({ { s / 2, s * 0.95 }, { s * 0.48, s * 0.7 }, { s / 2, s * 0.45 } }, s * 0.05, rgb(0x3f9b4a));
    c.ellipse(s * 0.6, s * 0.72, s * 0.1, s * 0.05, rgb(0x58b865));
    c.circle(s / 2, s * 0.34, s * 0.2, rgb(0xc8243c));
    c.circle(s / 2, s * 0.32, s * 0.13, rgb(0xe23a54));
    c.arcStroke(s / 2, s * 0.32, s * 0.07, 0, 4.5, s * 0.03, rgb(0x9c1528));
}

void loveHeart(Canvas& c, int frame)
{
    const double s = c.size().width;
    // Only frame 1 swells, from a radius of about 20.5 points to 23 at size 64.
    const double r = s * (frame == 1 ? 0.36 : 0.32);
    heart(c, s / 2, s * 0.5, r, rgb(0xf0506e));
    c.circle(s * 0.36, s * 0.36, s * 0.05, rgb(0xffffff, 0.7));
    if (frame == 1)
        sparkle(c, s * 0.82, s * 0.2, s * 0.09, rgb(0xffc83d));
}

void milkTea(Canvas& c, int frame)
{
    const double s = c.size().width;
    c.polygon({ { s * 0.28, s * 0.3 }, { s * 0.72, s * 0.3 }, { s * 0.66, s * 0.92 }, { s * 0.34, s * 0.92 } },
        rgb(0xe9d2b0));
    c.rect(s * 0.25, s * 0.24, s * 0.5, s * 0.07, rgb(0xffffff));
    c.rect(s * 0.53, s * 0.04, s * 0.05, s * 0.22, rgb(0x6fa8dc));
    // The pearls settle over the frames.
    const double drop = s * 0.03 * (frame % 4);
    // Only pearls 1 and 3 move, and a larger `drop` puts them higher: 0.84 of the size at frame 0,
    // 0.75 at frame 3. Spacing is twice the radius, so in the still picture neighbours just touch.
    for (int i = 0; i < 4; ++i)
        c.circle(s * (0.38 + 0.08 * i), s * 0.8 - drop * (i % 2) + s * 0.04, s * 0.04, rgb(0x3b2a20));
}

// ---- the emoticons ----

enum class Eyes { Dots, Happy, Closed, Big, Wink, Sly, Worried, Aside };
enum class Mouth { Smile, Grin, Frown, Small, Tongue, Smirk, Wavy };

// Filled by position in phiz(), where the last two fields are often left out and then take the
// defaults given here.
struct Face {
    Eyes eyes;
    Mouth mouth;
    bool blush { false };
    double lift { 0 }; // a fraction of the size, upwards
};

const gfx::Color kFaceTop = rgb(0xffe46b);
const gfx::Color kFaceBottom = rgb(0xf5b82e);

// All offsets are fractions of the face radius, so the same eyes work at every picture size. Arcs
// between pi and 2 pi bulge upwards and those between 0 and pi downwards, which is what tells
// Happy from Closed.
void eyes(Canvas& c, double cx, double cy, double r, Eyes kind)
{
    const double dx = r * 0.36, y = cy - r * 0.12, w = r * 0.09;
    switch (kind) {
    case Eyes::Dots:
        c.ellipse(cx - dx, y, r * 0.09, r * 0.14, kInk);
        c.ellipse(cx + dx, y, r * 0.09, r * 0.14, kInk);
        break;
    case Eyes::Happy:
        c.arcStroke(cx - dx, y + r * 0.06, r * 0.14, kPi * 1.1, kPi * 1.9, w, kInk);
        c.arcStroke(cx + dx, y + r * 0.06, r * 0.14, kPi * 1.1, kPi * 1.9, w, kInk);
        break;
    case Eyes::Closed:
        c.arcStroke(cx - dx, y - r * 0.04, r * 0.14, kPi * 0.1, kPi * 0.9, w, kInk);
        c.arcStroke(cx + dx, y - r * 0.04, r * 0.14, kPi * 0.1, kPi * 0.9, w, kInk);
        break;
    case Eyes::Big:
        for (double x : { cx - dx, cx + dx }) {
            c.circle(x, y, r * 0.2, kInk);
            c.circle(x + r * 0.06, y - r * 0.07, r * 0.07, kWhite);
        }
        break;
    case Eyes::Wink:
        c.ellipse(cx - dx, y, r * 0.09, r * 0.14, kInk);
        // The middle point lies to the right of the other two, so the closed eye reads as ">".
        c.stroke({ { cx + dx - r * 0.14, y - r * 0.08 }, { cx + dx + r * 0.1, y }, { cx + dx - r * 0.14, y + r * 0.08 } },
            w, kInk);
        break;
    case Eyes::Sly:
        c.capsule({ cx - dx - r * 0.14, y }, { cx - dx + r * 0.14, y }, w, kInk);
        c.capsule({ cx + dx - r * 0.14, y }, { cx + dx + r * 0.14, y }, w, kInk);
        // The brows slope down towards the nose, and the right one starts higher at its outer end,
        // which makes the look lopsided.
        c.capsule({ cx - dx - r * 0.16, y - r * 0.26 }, { cx - dx + r * 0.14, y - r * 0.18 }, w * 0.8, kInk);
        c.capsule({ cx + dx - r * 0.14, y - r * 0.18 }, { cx + dx + r * 0.16, y - r * 0.3 }, w * 0.8, kInk);
        break;
    case Eyes::Worried:
        c.ellipse(cx - dx, y + r * 0.04, r * 0.08, r * 0.11, kInk);
        c.ellipse(cx + dx, y + r * 0.04, r * 0.08, r * 0.11, kInk);
        // The reverse of the sly brows: here the inner ends are the higher ones.
        c.capsule({ cx - dx - r * 0.16, y - r * 0.16 }, { cx - dx + r * 0.12, y - r * 0.28 }, w * 0.8, kInk);
        c.capsule({ cx + dx - r * 0.12, y - r * 0.28 }, { cx + dx + r * 0.16, y - r * 0.16 }, w * 0.8, kInk);
        break;
    case Eyes::Aside:
        for (double x : { cx - dx, cx + dx }) {
            c.circle(x, y, r * 0.15, kWhite);
            c.circle(x + r * 0.07, y + r * 0.03, r * 0.08, kInk);
        }
        break;
    }
}

void mouth(Canvas& c, double cx, double cy, double r, Mouth kind)
{
    const double y = cy + r * 0.3, w = r * 0.09;
    const gfx::Color red = rgb(0xc0392b);
    switch (kind) {
    case Mouth::Smile:
        c.arcStroke(cx, y - r * 0.1, r * 0.3, kPi * 0.2, kPi * 0.8, w, kInk);
        break;
    case Mouth::Grin:
        c.chord(cx, y - r * 0.06, r * 0.36, r * 0.3, 0, kPi, red);
        // The teeth share the red shape's straight top edge but are narrower and a third as deep,
        // so red stays visible at the sides and below.
        c.chord(cx, y - r * 0.06, r * 0.3, r * 0.1, 0, kPi, kWhite);
        break;
    case Mouth::Frown:
        // The circle's centre is moved down so that its top, the part drawn, lands near the mouth
        // line: 0.28 r above a centre 0.22 r below it.
        c.arcStroke(cx, y + r * 0.22, r * 0.28, kPi * 1.2, kPi * 1.8, w, kInk);
        break;
    case Mouth::Small:
        c.ellipse(cx, y, r * 0.1, r * 0.08, red);
        break;
    case Mouth::Tongue:
        c.arcStroke(cx, y - r * 0.1, r * 0.3, kPi * 0.2, kPi * 0.8, w, kInk);
        // Drawn after the mouth line so that the tongue hangs over it.
        c.chord(cx + r * 0.06, y + r * 0.12, r * 0.13, r * 0.17, 0, kPi, rgb(0xff6f7d));
        break;
    case Mouth::Smirk:
        c.stroke({ { cx - r * 0.25, y + r * 0.04 }, { cx + r * 0.05, y + r * 0.06 }, { cx + r * 0.28, y - r * 0.08 } },
            w, kInk);
        break;
    case Mouth::Wavy:
        c.stroke({ { cx - r * 0.24, y }, { cx - r * 0.12, y - r * 0.06 }, { cx, y }, { cx + r * 0.12, y - r * 0.06 },
                     { cx + r * 0.24, y } },
            w * 0.8, kInk);
        break;
    }
}

void face(Canvas& c, const Face& f)
{
    const double s = c.size().width;
    // A positive lift is subtracted because y grows downwards. The radius of 0.44 leaves 0.06 of
    // the size free above the face, so a lift beyond that would cut off its top; the largest used
    // is 0.04.
    const double r = s * 0.44, cx = s / 2, cy = s / 2 - f.lift * s;
    // The same disc slightly lower, painted first, shows only as a soft shadow under the face.
    c.circle(cx, cy + s * 0.02, r, rgb(0xc98a1a, 0.35));
    c.circle(cx, cy, r, Paint::vertical(cy - r, cy + r, kFaceTop, kFaceBottom));
    if (f.blush) {
        c.ellipse(cx - r * 0.55, cy + r * 0.2, r * 0.17, r * 0.1, kBlush);
        c.ellipse(cx + r * 0.55, cy + r * 0.2, r * 0.17, r * 0.1, kBlush);
    }
    eyes(c, cx, cy, r, f.eyes);
    mouth(c, cx, cy, r, f.mouth);
}

void tear(Canvas& c, double x, double y, double r)
{
    c.circle(x, y, r, rgb(0x5aa9e6));
    // The triangle's base corners lie just inside the circle (0.9 r across, 0.4 r up), so the
    // point joins the drop without a gap. (x, y) is the centre of the round part, not the tip.
    c.polygon({ { x - r * 0.9, y - r * 0.4 }, { x, y - r * 2.2 }, { x + r * 0.9, y - r * 0.4 } }, rgb(0x5aa9e6));
}

void lips(Canvas& c, double scale)
{
    // At the larger scale used, 1.15, the lips reach about 0.41 of the size from the centre, so
    // they still fit the picture.
    const double s = c.size().width, cx = s / 2, cy = s / 2, r = s * 0.36 * scale;
    const gfx::Color red = rgb(0xe0314f);
    c.chord(cx, cy, r, r * 0.55, 0, kPi, red);
    c.ellipse(cx - r * 0.42, cy - r * 0.12, r * 0.55, r * 0.3, red);
    c.ellipse(cx + r * 0.42, cy - r * 0.12, r * 0.55, r * 0.3, red);
    c.capsule({ cx - r * 0.8, cy }, { cx + r * 0.8, cy }, r * 0.07, rgb(0x9c1c33));
}

// The picture of emoticon `word` (frame 0) or one of its two frames.
void phiz(Canvas& c, const std::string& word, int frame)
{
    const double s = c.size().width;
    // The heart and the lips have no face, so both return before the face code. Each grows in
    // frame 2 only; their frame 1 equals the still picture.
    if (word == "xin") {
        heart(c, s / 2, s / 2, s * (frame == 2 ? 0.4 : 0.34), rgb(0xe8384f));
        c.circle(s * 0.36, s * 0.38, s * 0.05, rgb(0xffffff, 0.6));
        return;
    }
    if (word == "chunyin") {
        lips(c, frame == 2 ? 1.15 : 1.0);
        return;
    }
    // A word matched by no branch below keeps this plain smiling face. Each branch assigns the
    // whole struct, so fields it leaves out go back to no blush and no lift.
    Face f { Eyes::Dots, Mouth::Smile };
    if (word == "hehe")
        f = { Eyes::Happy, frame == 2 ? Mouth::Grin : Mouth::Smile };
    else if (word == "liulei")
        f = { Eyes::Closed, Mouth::Frown };
    else if (word == "keai")
        f = { Eyes::Big, Mouth::Small, true, frame == 2 ? 0.03 : 0 };
    else if (word == "taozui")
        f = { Eyes::Closed, Mouth::Smile, true, frame == 2 ? 0.03 : 0 };
    else if (word == "shihuai")
        f = { Eyes::Sly, Mouth::Smirk };
    else if (word == "haixiu")
        f = { Eyes::Dots, Mouth::Wavy, true };
    else if (word == "tiaopi")
        f = { frame == 2 ? Eyes::Dots : Eyes::Wink, Mouth::Tongue };
    else if (word == "deyi")
        f = { Eyes::Happy, Mouth::Grin };
    else if (word == "choumei")
        f = { Eyes::Worried, Mouth::Frown };
    else if (word == "zhayan")
        f = { frame == 1 ? Eyes::Dots : Eyes::Wink, Mouth::Smile };
    else if (word == "gaoxing")
        f = { Eyes::Happy, Mouth::Grin, true, frame == 2 ? 0.04 : 0 };
    else if (word == "haixiu-ing")
        f = { Eyes::Aside, Mouth::Small, true };
    // The extras below go on top of the face, so it has to be drawn first. They are placed in
    // fractions of the picture, not of the face, and do not follow its lift by themselves.
    face(c, f);
    if (word == "liulei") {
        // The tears slide down in frame 2, from about 25 to 30 points at size 48.
        const double y = frame == 2 ? 0.62 : 0.52;
        tear(c, s * 0.3, s * y, s * 0.05);
        tear(c, s * 0.7, s * y, s * 0.05);
    } else if (word == "haixiu" && frame > 0) {
        // Lies almost exactly over the blush face() has already drawn; since the colour is
        // translucent, the second layer deepens it, and frame 2 also widens it.
        c.ellipse(s * 0.26, s * 0.58, s * (frame == 2 ? 0.1 : 0.07), s * 0.05, kBlush);
        c.ellipse(s * 0.74, s * 0.58, s * (frame == 2 ? 0.1 : 0.07), s * 0.05, kBlush);
    } else if (word == "deyi" && frame > 0) {
        sparkle(c, frame == 1 ? s * 0.85 : s * 0.15, s * 0.14, s * 0.1, rgb(0xffffff));
    } else if (word == "choumei" && frame == 2) {
        tear(c, s * 0.8, s * 0.3, s * 0.05);
    } else if (word == "taozui") {
        // Has no frame test, so the still picture shows the heart too; it rises in frame 2
        // together with the lifted face.
        heart(c, s * 0.84, s * (frame == 2 ? 0.1 : 0.16), s * 0.08, rgb(0xe8384f));
    } else if (word == "shihuai" && frame == 2) {
        sparkle(c, s * 0.16, s * 0.16, s * 0.08, rgb(0x8e44ad));
    } else if (word == "haixiu-ing") {
        // The oval is on the left in the still picture and frame 1, and moves to the right in
        // frame 2.
        const double x = frame == 2 ? 0.7 : 0.3;
        c.ellipse(s * x, s * 0.82, s * 0.14, s * 0.09, kSkin);
    }
}

// A team's photo of a meeting: a window wall, a table and `people` seated
// around it in the team's colours, lit from the window.
void teamPhoto(Canvas& c, const gfx::Color& wall, const gfx::Color& shirt, int people)
{
    const double w = c.size().width, h = c.size().height;
    c.fillAll(Paint::vertical(0, h, shade(wall, 1.2), shade(wall, 0.8)));
    // Window panes along the back wall.
    const double paneW = w / 5;
    // The panes start at 0.10 of the width, are 0.18 wide and repeat every 0.21, so the fourth
    // ends at 0.91.
    for (int i = 0; i < 4; ++i)
        c.rect(paneW * 0.5 + i * paneW * 1.05, h * 0.08, paneW * 0.9, h * 0.34,
               Paint::vertical(h * 0.08, h * 0.42, rgb(0xcfe6fb), rgb(0x9cc7ee)));
    c.rect(0, h * 0.62, w, h * 0.38, Paint::vertical(h * 0.62, h, rgb(0x8a6a4f), rgb(0x5e4633)));
    for (int i = 0; i < people; ++i) {
        // Each person sits in the middle of an equal share of the width: five people are at 0.1,
        // 0.3, 0.5, 0.7 and 0.9. With none the loop does not run, so nothing is divided by zero.
        const double x = w * (i + 0.5) / people;
        // Shirts cycle through factors 0.80, 0.92 and 1.04, so neighbours can be told apart; the
        // last is above 1 and lightens slightly.
        const gfx::Color tone = shade(shirt, 0.8 + 0.12 * (i % 3));
        c.ellipse(x, h * 0.66, w * 0.07, h * 0.12, tone);
        c.circle(x, h * 0.47, w * 0.045, rgb(i % 2 ? 0xe9c4a3 : 0xd8ae8a));
        c.chord(x, h * 0.455, w * 0.047, h * 0.05, std::numbers::pi, 2 * std::numbers::pi, rgb(0x2b2320));
    }
    // The table in front, with papers and a laptop.
    c.roundedRect(w * 0.06, h * 0.7, w * 0.88, h * 0.14, h * 0.02, rgb(0xd9c3a5));
    // Papers and laptop come after the table, and the table after the people, so each covers what
    // is behind it.
    c.rect(w * 0.2, h * 0.72, w * 0.1, h * 0.05, rgb(0xffffff));
    c.rect(w * 0.62, h * 0.7, w * 0.16, h * 0.07, rgb(0x3a3f47));
}

// Leaves scale and naming at their defaults, so the file keeps exactly this name and has one pixel
// per point. Only a name ending in ".jpg", in lower case, becomes a JPEG; other names are written
// as PNG.
Picture served(const std::string& name, gfx::Size size, std::function<void(Canvas&)> draw)
{
    Picture picture;
    picture.destination = Destination::DevServer;
    picture.name = name;
    picture.size = size;
    picture.draw = std::move(draw);
    if (name.ends_with(".jpg")) {
        picture.format = Format::JPEG;
        picture.quality = 0.85;
    }
    return picture;
}

} // namespace devserver

// Adds only descriptions; the drawing functions run later, when the catalogue renders them. They
// must therefore hold copies of what they use, never references to this function's locals.
void addDevServerPictures(std::vector<Picture>& out)
{
    using namespace devserver;
    // The demo user's portrait.
    out.push_back(served("portraits/zhangsan.jpg", { 120, 120 }, [](Canvas& c) { portrait(c, rgb(0x5b8fd6)); }));
    // The download code the About screen shows.
    out.push_back(served("download/code.png", { 145, 145 }, downloadCode));

    // Photos the demo teams share in their chats.
    out.push_back(served("teams/meeting.jpg", { 640, 480 },
        [](Canvas& c) { teamPhoto(c, rgb(0xe8e2d6), rgb(0x3f6fb5), 5); }));
    // Seven is about the most that fits side by side: a share of the width is 0.143 and a seated
    // figure is 0.14 wide.
    out.push_back(served("teams/workshop.jpg", { 800, 600 },
        [](Canvas& c) { teamPhoto(c, rgb(0xdfe9e4), rgb(0x4f9a6e), 7); }));
    out.push_back(served("teams/review.jpg", { 480, 640 },
        [](Canvas& c) { teamPhoto(c, rgb(0xf0e4e0), rgb(0xb5573f), 3); }));

    // The demo phone's own photos, which the picker offers.
    Picture whiteboard = served("photo-1.jpg", { 640, 480 },
        [](Canvas& c) { teamPhoto(c, rgb(0xe4ecf4), rgb(0x6a4fb5), 4); });
    // Overrides the destination served() sets, and has to happen before the entry is moved into
    // the list.
    whiteboard.destination = Destination::Seed;
    out.push_back(std::move(whiteboard));
    Picture visit = served("photo-2.jpg", { 480, 640 },
        [](Canvas& c) { teamPhoto(c, rgb(0xf4efe0), rgb(0x2f8f9a), 6); });
    visit.destination = Destination::Seed;
    out.push_back(std::move(visit));

    // The policy's assistants: a portrait and a large picture each.
    const std::pair<const char*, Look> assistants[] = {
        { "101", { rgb(0xf3a6b8), rgb(0x4a3328), rgb(0xd9577a), true } },
        { "102", { rgb(0x8ccfc4), rgb(0x2d2a33), rgb(0x3f8f86), false } },
    };
    for (const auto& [id, look] : assistants) {
        // `look = look` copies the loop's binding into the function, which outlives the table.
        out.push_back(served("assistants/" + std::string(id) + "_head.png", { 120, 120 },
            [look = look](Canvas& c) { assistantPortrait(c, look); }));
        out.push_back(served("assistants/" + std::string(id) + "_photo.png", { 150, 200 },
            [look = look](Canvas& c) { assistantPhoto(c, look); }));
    }

    // The gift catalogue: a picture and the frames of each gift.
    const std::pair<const char*, std::pair<void (*)(Canvas&, int), int>> gifts[] = {
        { "rose", { rose, 0 } },
        { "heart", { loveHeart, 1 } },
        { "flower", { flower, 2 } },
        { "tea", { milkTea, 3 } },
        { "coffee", { coffee, 2 } },
        { "cake", { cake, 3 } },
    };
    for (const auto& [alias, drawing] : gifts) {
        const auto [draw, frames] = drawing;
        // The count leaves out the still picture, so the range includes both ends: 3 gives
        // "cake.png" and "cake_1.png" to "cake_3.png", while 0 gives "rose.png" alone.
        for (int frame = 0; frame <= frames; ++frame) {
            const std::string name = "gifts/" + std::string(alias) + (frame ? "_" + std::to_string(frame) : "") + ".png";
            out.push_back(served(name, { 64, 64 }, [draw = draw, frame](Canvas& c) { draw(c, frame); }));
        }
    }

    // The emoticons the client knows by code: a picture and two frames each.
    for (const char* word : { "hehe", "liulei", "keai", "taozui", "shihuai", "haixiu", "xin", "tiaopi", "deyi",
             "choumei", "zhayan", "gaoxing", "haixiu-ing", "chunyin" }) {
        for (int frame = 0; frame <= 2; ++frame) {
            const std::string name = "phiz/" + std::string(word) + (frame ? "_" + std::to_string(frame) : "") + ".png";
            // Captured as a string because phiz() compares its word by content, which a bare
            // pointer would not do.
            out.push_back(served(name, { 48, 48 }, [word = std::string(word), frame](Canvas& c) { phiz(c, word, frame); }));
        }
        // The application's own still picture of the code, "[code]0", shown in
        // message texts until the server's pictures are fetched; one line high.
        Picture still;
        still.destination = Destination::Bundle;
        still.name = "[" + std::string(word) + "]0.png";
        still.size = { 20, 20 };
        still.scale = 2;
        still.naming = Naming::Suffixed;
        // phiz() measures everything from the canvas width, so the drawing made for 48 points also
        // fits 20.
        still.draw = [word = std::string(word)](Canvas& c) { phiz(c, word, 0); };
        out.push_back(std::move(still));
    }
}

} // namespace art
