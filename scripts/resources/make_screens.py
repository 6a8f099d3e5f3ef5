#!/usr/bin/env python3
"""Draws the pictures of the start pages, the login screen, the home grid
and their small dialogs, with raster.py, ttf.py and jpeg.py only.

Skin pictures (read through the skin folder) go to resources/skin2/, the
sign-up screen's pictures (read by plain name) to the bundle's top level.
Everything is drawn at two pixels per point and saved as "name@2x.ext",
which the image loader prefers and reads at scale 2; sizes below are in
points."""

import math
import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import jpeg  # noqa: E402
import raster as r  # noqa: E402
import ttf  # noqa: E402

S = 2  # pixels per point

WHITE = r.rgb('#ffffff')
BLUE_TOP = r.rgb('#4a8ad8')
BLUE_BOTTOM = r.rgb('#2b5fa6')
BLUE_EDGE = r.rgb('#1d4277')
CAPTION = r.rgb('#3e63aa')  # the grid's own title colour
GREY_EDGE = r.rgb('#a9b3bf')

# Base colour of each module icon: all blues, a step apart so that
# neighbours can be told apart.
MODULE_COLOURS = {
    'address': '#3a7fd5',
    'call': '#2b9bc4',
    'assistant': '#4b6fd6',
    'todo': '#3293d2',
    'group': '#5578cc',
    'quickly_rem': '#2f86c9',
    'notice': '#3b6fc0',
    'personal': '#4a86dc',
    'more': '#71839c',
}


def canvas(w, h):
    return r.Canvas(int(round(w * S)), int(round(h * S)))


def sc(points):
    return [(x * S, y * S) for x, y in points]


def plate(w, h, radius, top, bottom, border=None, inset=0.0):
    """A rounded plate filling a w x h picture, with a one-point border."""
    c = canvas(w, h)
    x, y, pw, ph = inset * S, inset * S, (w - 2 * inset) * S, (h - 2 * inset) * S
    rr = radius * S
    if border is not None:
        c.paint(r.rounded_rect(x, y, pw, ph, rr), border)
        x, y, pw, ph, rr = x + S, y + S, pw - 2 * S, ph - 2 * S, max(0, rr - S)
    c.paint(r.rounded_rect(x, y, pw, ph, rr), r.vertical(y, y + ph, top, bottom))
    return c


def gloss(c, x, y, w, h, radius, strength=0.22):
    """A soft highlight over the top half of a plate (all in pixels)."""
    c.paint(r.rounded_rect(x, y, w, h / 2, radius),
            r.vertical(y, y + h / 2, r.rgb('#ffffff', strength), r.rgb('#ffffff', 0.0)))


# --- glyphs: drawn in a 60 x 60 box centred on (cx, cy), u pixels a unit ----

def _pt(cx, cy, u):
    return lambda x, y: (cx + x * u, cy + y * u)


def glyph_person(c, cx, cy, u, ink, back):
    p = _pt(cx, cy, u)
    c.paint(r.circle(*p(0, -10), 11 * u), ink)
    body = r.arc_points(*p(0, 24), 21 * u, 21 * u, math.pi, 2 * math.pi)
    c.paint(r.polygon(body), ink)


def glyph_phone(c, cx, cy, u, ink, back):
    c.paint(handset(cx, cy, u), ink)


def handset(cx, cy, u):
    """A handset as one outline: a curved grip whose ends thicken towards
    the inside of the curve into round ear and mouth pieces."""
    p = _pt(cx, cy, u)
    ox, oy, radius, half, pad = 19, -19, 38, 4.5, 9.0
    a0, a1 = 0.53 * math.pi, 0.97 * math.pi
    steps = 48

    def inner(t):
        end = min(t, 1 - t)
        return radius - half - pad * min(1.0, max(0.0, 1 - (end - 0.12) / 0.1))

    outer_edge, inner_edge = [], []
    for i in range(steps + 1):
        t = i / steps
        a = a0 + (a1 - a0) * t
        outer_edge.append(p(ox + (radius + half) * math.cos(a), oy + (radius + half) * math.sin(a)))
        inner_edge.append(p(ox + inner(t) * math.cos(a), oy + inner(t) * math.sin(a)))
    shape = r.polygon(outer_edge + inner_edge[::-1])
    # Round ends, in the same outline list so the union fills in one pass.
    mid, cap = radius - pad / 2, half + pad / 2
    for a in (a0, a1):
        shape += r.circle(*p(ox + mid * math.cos(a), oy + mid * math.sin(a)), cap * u)
    return shape


def glyph_bubble(c, cx, cy, u, ink, back):
    p = _pt(cx, cy, u)
    c.paint(r.rounded_rect(*p(-24, -20), 48 * u, 34 * u, 12 * u), ink)
    c.paint(r.polygon([p(-12, 12), p(-2, 12), p(-16, 24)]), ink)
    for dx in (-12, 0, 12):
        c.paint(r.circle(*p(dx, -3), 3.6 * u), back)


def glyph_checklist(c, cx, cy, u, ink, back):
    p = _pt(cx, cy, u)
    for row, y in enumerate((-16, 0, 16)):
        if row < 2:
            c.paint(r.stroke([p(-24, y), p(-20, y + 4), p(-13, y - 4)], 3.6 * u), ink)
        else:
            c.paint(r.ring(*p(-18.5, y), 4.2 * u, 2.6 * u), ink)
        c.paint(r.capsule(p(-5, y), p(23, y), 5 * u), ink)


def glyph_group(c, cx, cy, u, ink, back):
    for dx, dy, k in ((-15, 4, 0.72), (15, 4, 0.72)):
        glyph_person(c, cx + dx * u, cy + dy * u - 4 * u, u * k, ink, back)
    # The front person, with a gap cut round it.
    p = _pt(cx, cy, u)
    c.paint(r.circle(*p(0, -7), 12.5 * u), back)
    c.paint(r.polygon(r.arc_points(*p(0, 27), 22.5 * u, 22.5 * u, math.pi, 2 * math.pi)), back)
    glyph_person(c, cx, cy + 3 * u, u * 0.95, ink, back)


def glyph_alarm(c, cx, cy, u, ink, back):
    p = _pt(cx, cy, u)
    c.paint(r.circle(*p(0, 3), 20 * u), ink)
    c.paint(r.circle(*p(0, 3), 15.5 * u), back)
    c.paint(r.stroke([p(0, -8), p(0, 3), p(8, 8)], 4 * u), ink)
    c.paint(r.arc_stroke(*p(-17, -15), 8 * u, 1.0 * math.pi, 1.5 * math.pi, 5 * u), ink)
    c.paint(r.arc_stroke(*p(17, -15), 8 * u, 1.5 * math.pi, 2.0 * math.pi, 5 * u), ink)
    c.paint(r.capsule(p(-12, 23), p(-16, 27), 4 * u), ink)
    c.paint(r.capsule(p(12, 23), p(16, 27), 4 * u), ink)


def glyph_megaphone(c, cx, cy, u, ink, back):
    p = _pt(cx, cy, u)
    c.paint(r.polygon([p(-22, -7), p(-8, -7), p(12, -20), p(12, 20), p(-8, 7), p(-22, 7)]), ink)
    c.paint(r.polygon([p(-16, 7), p(-8, 7), p(-4, 20), p(-11, 20)]), ink)
    c.paint(r.arc_stroke(*p(14, 0), 8 * u, -0.3 * math.pi, 0.3 * math.pi, 3.6 * u), ink)
    c.paint(r.arc_stroke(*p(14, 0), 15 * u, -0.3 * math.pi, 0.3 * math.pi, 3.6 * u), ink)


def glyph_card(c, cx, cy, u, ink, back):
    p = _pt(cx, cy, u)
    c.paint(r.rounded_rect(*p(-26, -18), 52 * u, 36 * u, 6 * u), ink)
    c.paint(r.rounded_rect(*p(-22.5, -14.5), 45 * u, 29 * u, 3.5 * u), back)
    c.paint(r.circle(*p(-11, -4), 5.5 * u), ink)
    c.paint(r.polygon(r.arc_points(*p(-11, 11), 9.5 * u, 9 * u, math.pi, 2 * math.pi)), ink)
    for y, length in ((-6, 16), (1, 16), (8, 10)):
        c.paint(r.capsule(p(3, y), p(3 + length, y), 3.6 * u), ink)


def glyph_dots(c, cx, cy, u, ink, back):
    for dx in (-17, 0, 17):
        c.paint(r.circle(cx + dx * u, cy, 5.5 * u), ink)


MODULES = [
    ('address_button', 'address', glyph_person, '通讯录'),
    ('call_button', 'call', glyph_phone, '通话记录'),
    ('assistant_button', 'assistant', glyph_bubble, '企业助理'),
    ('todo_button', 'todo', glyph_checklist, '待办事项'),
    ('group_button', 'group', glyph_group, '项目组'),
    ('quickly_rem_button', 'quickly_rem', glyph_alarm, '快捷提醒'),
    ('notice_button', 'notice', glyph_megaphone, '企业公告'),
    ('personal_button', 'personal', glyph_card, '个人信息'),
    ('more_button', 'more', glyph_dots, '更多'),
]


def module_icon(colour, glyph, caption, pressed):
    # 96 x 96: a 62-point rounded square on top, the module's name below
    # (the grid keeps its own title label hidden).
    c = canvas(96, 96)
    base = r.rgb(colour)
    if pressed:
        base = r.shade(base, 0.78)
    x, y, side, radius = 17 * S, 6 * S, 62 * S, 14 * S
    c.paint(r.rounded_rect(x, y + 2 * S, side, side, radius), r.rgb('#1d3a66', 0.22))
    back = r.vertical(y, y + side, r.shade(base, 1.22), r.shade(base, 0.86))
    c.paint(r.rounded_rect(x, y, side, side, radius), back)
    if not pressed:
        gloss(c, x, y, side, side, radius, 0.18)
    glyph(c, x + side / 2, y + side / 2, 0.62 * S, WHITE, back)
    ttf.text(c, caption, 13.5 * S, r.shade(CAPTION, 0.8) if pressed else CAPTION, center=48 * S, baseline=88 * S)
    return c


# --- bar pictures -------------------------------------------------------------

def brand_mark(c, x, y, size, ink, back):
    """The product mark: a rounded square holding a handset."""
    c.paint(r.rounded_rect(x, y, size, size, size * 0.24), ink)
    glyph_phone(c, x + size / 2, y + size / 2, size / 68.0, back, ink)


def logo():
    # 137 x 28, white on the blue title bar.
    c = canvas(137, 28)
    brand_mark(c, 1 * S, 2 * S, 24 * S, WHITE, BLUE_BOTTOM)
    ttf.text(c, 'Corvela', 19 * S, WHITE, x=31 * S, baseline=21.5 * S, bold=True)
    return c


def help_icon():
    c = canvas(36, 36)
    c.paint(r.ring(18 * S, 18 * S, 11 * S, 2.2 * S), WHITE)
    ttf.text(c, '?', 16 * S, WHITE, center=18 * S, baseline=23.8 * S, bold=True)
    return c


def menu_button(pressed):
    c = canvas(36, 36)
    if pressed:
        c.paint(r.rounded_rect(2 * S, 2 * S, 32 * S, 32 * S, 6 * S), r.rgb('#0e2748', 0.35))
    for y in (11, 18, 25):
        c.paint(r.capsule((10 * S, y * S), (26 * S, y * S), 3 * S), WHITE)
    return c


def badge():
    # 36 x 27, stretched from its right edge when the count needs "99+".
    c = canvas(36, 27)
    c.paint(r.rounded_rect(3 * S, 2 * S, 33 * S, 23 * S, 11.5 * S), WHITE)
    c.paint(r.rounded_rect(4.5 * S, 3.5 * S, 30 * S, 20 * S, 10 * S),
            r.vertical(3.5 * S, 23.5 * S, r.rgb('#f2524a'), r.rgb('#c41d14')))
    return c


# --- login screen -----------------------------------------------------------------

def wide_button(w, h, caption, pressed, size=20):
    top, bottom = (r.shade(BLUE_TOP, 1.12), BLUE_BOTTOM) if not pressed else (r.shade(BLUE_TOP, 0.78), r.shade(BLUE_BOTTOM, 0.75))
    c = canvas(w, h)
    c.paint(r.rounded_rect(0, 1.5 * S, w * S, (h - 1.5) * S, 8 * S), r.rgb('#1d3a66', 0.25))
    c.paint(r.rounded_rect(0, 0, w * S, (h - 1.5) * S, 8 * S), BLUE_EDGE)
    c.paint(r.rounded_rect(S, S, (w - 2) * S, (h - 3.5) * S, 7 * S), r.vertical(S, (h - 2.5) * S, top, bottom))
    if not pressed:
        gloss(c, S, S, (w - 2) * S, (h - 3.5) * S, 7 * S, 0.2)
    if caption:
        ttf.text(c, caption, size * S, WHITE, center=w / 2 * S, baseline=(h / 2 + size * 0.36) * S, bold=True)
    return c


def check_box(checked):
    # 26 x 22: the box, then a gap before the button's title.
    c = canvas(26, 22)
    x, y, side = 1 * S, 2 * S, 18 * S
    if checked:
        c.paint(r.rounded_rect(x, y, side, side, 4 * S), BLUE_EDGE)
        c.paint(r.rounded_rect(x + S, y + S, side - 2 * S, side - 2 * S, 3 * S),
                r.vertical(y, y + side, r.shade(BLUE_TOP, 1.1), BLUE_BOTTOM))
        c.paint(r.stroke(sc([(5.5, 11), (9, 14.5), (15, 7.5)]), 2.4 * S), WHITE)
    else:
        c.paint(r.rounded_rect(x, y, side, side, 4 * S), r.rgb('#8d98a6'))
        c.paint(r.rounded_rect(x + S, y + S, side - 2 * S, side - 2 * S, 3 * S),
                r.vertical(y, y + side, r.rgb('#ffffff'), r.rgb('#e6ebf1')))
    return c


def forgot_panel():
    # 264 x 291: the forgotten-password card; the field sits at y 50.
    w, h = 264, 291
    c = canvas(w, h)
    c.paint(r.rounded_rect(0, 0, w * S, h * S, 10 * S), r.rgb('#c9d3df'))
    c.paint(r.rounded_rect(S, S, (w - 2) * S, (h - 2) * S, 9 * S), r.vertical(0, h * S, WHITE, r.rgb('#eef3f9')))
    ttf.text(c, '找回密码', 17 * S, CAPTION, center=w / 2 * S, baseline=32 * S, bold=True)
    hints = ('请输入登录时使用的企业邮箱，', '重置密码的方法将发送到该邮箱。')
    for i, line in enumerate(hints):
        ttf.text(c, line, 12.5 * S, r.rgb('#6b7684'), center=w / 2 * S, baseline=(110 + i * 20) * S)
    # A padlock, the card's picture.
    cx, cy = w / 2 * S, 205 * S
    c.paint(r.circle(cx, cy, 44 * S), r.rgb('#dde8f6'))
    c.paint(r.arc_stroke(cx, cy - 8 * S, 12 * S, math.pi, 2 * math.pi, 5 * S), BLUE_BOTTOM)
    c.paint(r.capsule((cx - 12 * S, cy - 8 * S), (cx - 12 * S, cy), 5 * S), BLUE_BOTTOM)
    c.paint(r.capsule((cx + 12 * S, cy - 8 * S), (cx + 12 * S, cy), 5 * S), BLUE_BOTTOM)
    c.paint(r.rounded_rect(cx - 19 * S, cy - 2 * S, 38 * S, 30 * S, 5 * S),
            r.vertical(cy, cy + 28 * S, BLUE_TOP, BLUE_BOTTOM))
    c.paint(r.circle(cx, cy + 10 * S, 4 * S), WHITE)
    c.paint(r.capsule((cx, cy + 10 * S), (cx, cy + 19 * S), 3.5 * S), WHITE)
    return c


def field_box(w, h, radius=5):
    return plate(w, h, radius, WHITE, r.rgb('#f6f8fb'), GREY_EDGE)


def close_button(pressed):
    c = canvas(39, 39)
    centre = 19.5 * S
    c.paint(r.circle(centre, centre, 15 * S), WHITE)
    c.paint(r.circle(centre, centre, 13 * S), r.rgb('#2e3540') if pressed else r.rgb('#4f5966'))
    d = 5.5 * S
    c.paint(r.stroke([(centre - d, centre - d), (centre + d, centre + d)], 2.6 * S), WHITE)
    c.paint(r.stroke([(centre - d, centre + d), (centre + d, centre - d)], 2.6 * S), WHITE)
    return c


def waiting_box():
    c = canvas(120, 120)
    c.paint(r.rounded_rect(0, 0, 120 * S, 120 * S, 12 * S), r.rgb('#111820', 0.72))
    return c


# --- start pages ------------------------------------------------------------------

PAGES = [
    (None, 'Corvela 企业电话助理', '工作中的电话，交给它'),
    (glyph_person, '企业通讯录', '同事电话，一查即得'),
    (glyph_phone, '来电识别', '陌生来电，也知道是谁'),
    (glyph_checklist, '待办与提醒', '事项不遗漏，提醒准时到'),
    (None, None, '企业公告 · 项目组 · 企业助理'),
]


def start_page(index, height):
    # 320 x height; the page dots sit at height - 50, the last page's start
    # button in the middle.
    w, h = 320, height
    c = canvas(w, h)
    c.fill_all(r.vertical(0, h * S, r.rgb('#e3eefb'), WHITE))
    # A wide soft arc behind the picture, the same on every page.
    c.paint(r.circle(w / 2 * S, -(h * 0.55) * S, h * 0.95 * S), r.rgb('#cfe0f6', 0.55))
    glyph, title, line = PAGES[index]
    cy = h * 0.36
    if index == len(PAGES) - 1:
        size = 84
        brand_mark(c, (w / 2 - size / 2) * S, (h * 0.21 - size / 2) * S, size * S,
                   r.vertical((h * 0.21 - size / 2) * S, (h * 0.21 + size / 2) * S, BLUE_TOP, BLUE_BOTTOM), WHITE)
        ttf.text(c, 'Corvela', 30 * S, BLUE_BOTTOM, center=w / 2 * S, baseline=(h * 0.21 + size / 2 + 40) * S, bold=True)
        ttf.text(c, line, 15 * S, r.rgb('#5b6b80'), center=w / 2 * S, baseline=(h / 2 + 62) * S)
        return c
    radius = 78
    c.paint(r.circle(w / 2 * S, (cy + 4) * S, radius * S), r.rgb('#1d3a66', 0.12))
    disc = r.vertical((cy - radius) * S, (cy + radius) * S, r.shade(BLUE_TOP, 1.12), BLUE_BOTTOM)
    c.paint(r.circle(w / 2 * S, cy * S, radius * S), disc)
    c.paint(r.ring(w / 2 * S, cy * S, (radius - 8) * S, 1.5 * S), r.rgb('#ffffff', 0.35))
    if glyph is None:
        size = 96
        brand_mark(c, (w / 2 - size / 2) * S, (cy - size / 2) * S, size * S, WHITE, disc)
    else:
        glyph(c, w / 2 * S, cy * S, 1.6 * S, WHITE, disc)
    ttf.text(c, title, 25 * S, r.rgb('#24508f'), center=w / 2 * S, baseline=(cy + radius + 60) * S, bold=True)
    ttf.text(c, line, 15 * S, r.rgb('#5b6b80'), center=w / 2 * S, baseline=(cy + radius + 92) * S)
    return c


# --- sign-up screen (read by plain name from the bundle's top level) ----------------

def orange_button(pressed):
    top, bottom = (r.rgb('#ffad4d'), r.rgb('#f07f12')) if not pressed else (r.rgb('#e68a25'), r.rgb('#c2620a'))
    return plate(24, 36, 6, top, bottom, r.rgb('#b85a08'))


def bar_button(pressed):
    top, bottom = (r.shade(BLUE_TOP, 1.1), BLUE_BOTTOM) if not pressed else (r.shade(BLUE_TOP, 0.75), r.shade(BLUE_BOTTOM, 0.72))
    return plate(24, 32, 6, top, bottom, BLUE_EDGE)


def screen_background():
    c = canvas(320, 480)
    c.fill_all(r.vertical(0, 480 * S, r.rgb('#f4f7fb'), r.rgb('#dbe4ef')))
    return c


def form_background():
    return plate(312, 202, 10, WHITE, r.rgb('#f3f6fa'), r.rgb('#c9d3df'))


# --- output -------------------------------------------------------------------------

def doubled(name):
    stem, dot, ext = name.rpartition('.')
    return stem + '@2x.' + ext


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, '..', '..', 'resources')
    skin = os.path.join(root, 'skin2')
    os.makedirs(skin, exist_ok=True)

    skin_pictures = {
        'main_corvela_logo.png': logo,
        'help_icon.png': help_icon,
        'project_menu_button.png': lambda: menu_button(False),
        'project_menu_button_down.png': lambda: menu_button(True),
        'homepage_new.png': badge,
        'login_button.png': lambda: wide_button(302, 51, '登 录', False),
        'login_button_down.png': lambda: wide_button(302, 51, '登 录', True),
        'checked_on.png': lambda: check_box(False),
        'checked_down.png': lambda: check_box(True),
        'navigationBtn.png': lambda: wide_button(204, 54, '立即体验', False),
        'navigationBtn_down.png': lambda: wide_button(204, 54, '立即体验', True),
        'password_pic.png': forgot_panel,
        'box.png': lambda: field_box(154, 32),
        'button02.png': lambda: wide_button(63, 32, None, False),
        'button02_down.png': lambda: wide_button(63, 32, None, True),
        'password_delete.png': lambda: close_button(False),
        'password_delete_down.png': lambda: close_button(True),
        'waitingBG.png': waiting_box,
    }
    for name, key, glyph, caption in MODULES:
        colour = MODULE_COLOURS[key]
        skin_pictures[name + '.png'] = (lambda k=colour, g=glyph, t=caption: module_icon(k, g, t, False))
        skin_pictures[name + '_down.png'] = (lambda k=colour, g=glyph, t=caption: module_icon(k, g, t, True))

    top_pictures = {
        'Assistant_bg.png': screen_background,
        'Registration_Input_bg.png': form_background,
        'Registration_Input.png': lambda: field_box(284, 44, 6),
        'button_background1.png': lambda: bar_button(False),
        'button_background1_press.png': lambda: bar_button(True),
        'Corvela_assistant_orang_button.png': lambda: orange_button(False),
        'Corvela_assistant_orang_button_press.png': lambda: orange_button(True),
    }

    only = set(sys.argv[2:])
    for folder, pictures in ((skin, skin_pictures), (root, top_pictures)):
        for name, draw in sorted(pictures.items()):
            if not only or name in only:
                draw().save_png(os.path.join(folder, doubled(name)))
    for page in range(len(PAGES)):
        for name, height in (('navigation_%d.jpg' % page, 480), ('navigation_%d_1136.jpg' % page, 568)):
            if not only or name in only:
                jpeg.save(start_page(page, height), os.path.join(skin, doubled(name)), quality=82)


if __name__ == '__main__':
    main()
