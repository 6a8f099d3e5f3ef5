#!/usr/bin/env python3
"""Draws the pictures of the default skin (resources/skin2/) and the few
pictures at the bundle's top level, with raster.py and ttf.py only.

Sizes are in pixels: bars and buttons at one pixel per point, the contacts
tab pictures at two (their screen reads them at scale 2)."""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import raster as r  # noqa: E402
import ttf  # noqa: E402

BLUE_TOP = r.rgb('#4a8ad8')
BLUE_BOTTOM = r.rgb('#2b5fa6')
WHITE = r.rgb('#ffffff')


def bar(width, height, top, bottom, line):
    c = r.Canvas(width, height)
    c.fill_all(r.vertical(0, height, top, bottom))
    c.paint(r.rect(0, height - 1, width, 1), line)
    return c


def rounded_button(width, height, box, radius, top, bottom, border):
    c = r.Canvas(width, height)
    x, y, w, h = box
    c.paint(r.rounded_rect(x, y, w, h, radius), border)
    c.paint(r.rounded_rect(x + 1, y + 1, w - 2, h - 2, radius - 1), r.vertical(y, y + h, top, bottom))
    return c


def back_button(pressed):
    # A left-pointing plate in the middle of the 60 x 54 touch area.
    c = r.Canvas(60, 54)
    top, bottom = (r.shade(BLUE_TOP, 0.75), r.shade(BLUE_BOTTOM, 0.7)) if pressed else (r.shade(BLUE_TOP, 1.15), BLUE_BOTTOM)
    plate = r.polygon([(8, 27), (18, 16), (50, 16), (53, 19), (53, 35), (50, 38), (18, 38)])
    c.paint(plate, r.rgb('#1d4277'))
    inner = r.polygon([(10, 27), (19, 17.5), (49.5, 17.5), (51.5, 19.5), (51.5, 34.5), (49.5, 36.5), (19, 36.5)])
    c.paint(inner, r.vertical(16, 38, top, bottom))
    c.paint(r.stroke([(34, 21), (28, 27), (34, 33)], 2.6), WHITE)
    return c


def badge():
    c = r.Canvas(20, 20)
    c.paint(r.circle(10, 10, 10), WHITE)
    c.paint(r.circle(10, 10, 8.5), r.vertical(1, 19, r.rgb('#f2524a'), r.rgb('#c41d14')))
    return c


def dot(color):
    c = r.Canvas(7, 7)
    c.paint(r.circle(3.5, 3.5, 3.5), color)
    return c


def blue_arrow():
    # Points up: the footer turns it half a turn once letting go loads more.
    c = r.Canvas(30, 55)
    shaft = r.rect(12, 16, 6, 36)
    head = [(15, 3), (27, 19), (3, 19)]
    c.paint(shaft + r.polygon(head), r.vertical(3, 52, r.rgb('#6ea6e8'), r.rgb('#1f4f95')))
    return c


def tab(glyph, caption, active):
    # 80 x 49 points at scale 2.
    w, h = 160, 98
    c = r.Canvas(w, h)
    if active:
        c.fill_all(r.vertical(0, h, r.rgb('#3a3a3a'), r.rgb('#1a1a1a')))
        c.paint(r.rounded_rect(6, 4, w - 12, h - 8, 8), r.rgb('#ffffff', 0.12))
        ink = r.rgb('#5fb4ff')
    else:
        c.fill_all(r.vertical(0, h, r.rgb('#262626'), r.rgb('#0c0c0c')))
        ink = r.rgb('#a8a8a8')
    glyph(c, 80, 38, ink)
    ttf.text(c, caption, 20, WHITE if active else ink, center=80, baseline=86)
    return c


def glyph_records(c, cx, cy, ink):
    c.paint(r.ring(cx, cy, 20, 4), ink)
    c.paint(r.stroke([(cx, cy - 13), (cx, cy), (cx + 10, cy + 6)], 4), ink)


def glyph_dial(c, cx, cy, ink):
    for row in range(4):
        for col in range(3):
            if row == 3 and col != 1:
                continue
            c.paint(r.circle(cx - 15 + col * 15, cy - 20 + row * 13, 5), ink)


def glyph_book(c, cx, cy, ink):
    c.paint(r.circle(cx, cy - 9, 10), ink)
    c.paint(r.ellipse(cx, cy + 17, 19, 13), ink)


def glyph_blacklist(c, cx, cy, ink):
    c.paint(r.ring(cx, cy, 19, 4.5), ink)
    d = 19 * math.cos(math.pi / 4)
    c.paint(r.stroke([(cx - d, cy - d), (cx + d, cy + d)], 4.5), ink)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', 'resources')
    skin = os.path.join(root, 'skin2')
    os.makedirs(skin, exist_ok=True)

    pictures = {
        'title_bar.png': lambda: bar(320, 44, BLUE_TOP, BLUE_BOTTOM, r.rgb('#1d4277')),
        'header_bg.png': lambda: bar(320, 44, BLUE_TOP, BLUE_BOTTOM, r.rgb('#1d4277')),
        'app_bg.png': lambda: bar(320, 480, r.rgb('#f4f7fb'), r.rgb('#dbe4ef'), r.rgb('#dbe4ef')),
        'getback_button 2.png': lambda: back_button(False),
        'getback_button_down 2.png': lambda: back_button(True),
        'title_button.png': lambda: rounded_button(60, 32, (0, 0, 60, 32), 6, r.shade(BLUE_TOP, 1.1), BLUE_BOTTOM, r.rgb('#1d4277')),
        'title_button_down.png': lambda: rounded_button(60, 32, (0, 0, 60, 32), 6, r.shade(BLUE_TOP, 0.7), r.shade(BLUE_BOTTOM, 0.7), r.rgb('#16345e')),
        'nav_shuzi_bg.png': badge,
        'remind_Already_Date_bg1.png': lambda: bar(320, 47, r.rgb('#f0f0f0'), r.rgb('#c4c8cd'), r.rgb('#9a9ea4')),
        'remind_Already_Date_button1.png': lambda: rounded_button(68, 36, (0, 0, 68, 36), 6, r.rgb('#ffffff'), r.rgb('#dde1e6'), r.rgb('#8d939a')),
        'active_page_image.png': lambda: dot(r.rgb('#2b5fa6')),
        'inactive_page_image.png': lambda: dot(r.rgb('#b9c3cf')),
    }
    tabs = [
        ('contact_call_records', glyph_records, '通话记录'),
        ('contact_bohao', glyph_dial, '拨号'),
        ('contact_addr_book', glyph_book, '通讯录'),
        ('contact_blacklist', glyph_blacklist, '黑名单'),
    ]
    for name, glyph, caption in tabs:
        pictures[name + '.png'] = (lambda g=glyph, t=caption: tab(g, t, False))
        pictures[name + '_down.png'] = (lambda g=glyph, t=caption: tab(g, t, True))

    for name, draw in sorted(pictures.items()):
        draw().save_png(os.path.join(skin, name))
    blue_arrow().save_png(os.path.join(root, 'blueArrow.png'))


if __name__ == '__main__':
    main()
