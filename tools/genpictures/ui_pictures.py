#!/usr/bin/env python3
"""Draws the demo's UI pictures and writes each beside the sprites that cut
it, in the bundle folders under data/bundles (the packing tool packs a
".png" as the bundle's picture, and a sprite whose "texture" names it draws
from it):

    ui_login/ui_login_atlas.png          the five server-state icons (40 x 40 each)
    ui_icon/ui_icon_atlas.png            the icon table's coin and gem (64 x 64 each)
    ui_head/ui_head_atlas.png            the head table's hero portrait (128 x 128)
    ui_p_logo_01/ui_logo.png             the login screen's logo (420 x 160)
    ui_common/ui_common_atlas.png        button images, a panel frame (nine-sliced)
                                         and one half of a butterfly (mirrored on screen)
    ui_emoji/ui_emoji_atlas.png          the emoji atlas, in the cells of the table
                                         ui/UIEmojiConfig (a quarter of the side each)

and the publisher SDK's store screen, a built-in resource:

    Resources/UI/QNSDK/qnsdk_atlas.png   the pay-method button and the store panel
                                         (nine-sliced), the close button

and the pay methods' icons that the local publisher server serves (built
into it): src/devtools/publisher/icons/store.png and qn.png (48 x 48).

    tools/genpictures/ui_pictures.py [DATA_DIR]     (default: the repository's data/;
                                                     the icons go beside it, to ../src)

The sprites' rectangles (data/bundles/*/*.sprite.json) count pixels from the
picture's lower left corner; the drawing below counts from its top left.
"""
import math
import os
import sys

from picture import Canvas, mix

WHITE = (255, 255, 255)


def vertical(top, bottom, y0, y1):
    """A colour running from top at y0 to bottom at y1."""
    return lambda x, y: mix(top, bottom, (y - y0) / max(1.0, y1 - y0))


# ---- the server states -----------------------------------------------------------


def server_states(path):
    c = Canvas(200, 40)
    # New, Burst, Hot, Maintain, Hide, left to right (the sprites' rects).
    discs = [(60, 180, 90), (215, 55, 55), (240, 140, 30), (110, 125, 150), (85, 85, 95)]
    for i, colour in enumerate(discs):
        cx, cy = 40 * i + 20, 20
        c.disc(cx, cy, 18, (20, 20, 30, 200))
        c.disc(cx, cy, 16, vertical(mix(colour, WHITE, 0.35), colour, 4, 36))
        c.ring(cx, cy, 14.5, 16, (255, 255, 255, 110))
        if i == 0:  # new: a star
            c.star(cx, cy + 1, 10, 4.2, WHITE)
        elif i == 1:  # burst: an exclamation mark
            c.polygon([(cx - 2.6, cy - 10), (cx + 2.6, cy - 10), (cx + 1.4, cy + 3), (cx - 1.4, cy + 3)], WHITE)
            c.disc(cx, cy + 7.5, 2.4, WHITE)
        elif i == 2:  # hot: a flame
            c.polygon([(cx, cy - 12), (cx + 7, cy - 1), (cx + 6, cy + 6), (cx, cy + 10), (cx - 6, cy + 6),
                       (cx - 7, cy - 1), (cx - 3, cy - 4)], (255, 240, 200))
            c.ellipse(cx, cy + 4, 3.2, 4.5, (250, 190, 60))
        elif i == 3:  # maintenance: a spanner
            c.line(cx - 6, cy + 7, cx + 3, cy - 2, 4.0, WHITE)
            c.ring(cx + 5, cy - 4, 2.2, 5.5, WHITE)
        else:  # hidden: a bar
            c.rect(cx - 8, cy - 2, cx + 8, cy + 2, (230, 230, 235))
    c.save(path)


# ---- the icon and head tables ------------------------------------------------------


def gem(c, g, top, mid, depth, inner, shade, light, dark, facets):
    """A cut gem in a 64-pixel cell from x g: its table at `top`, its girdle
    `mid` and its point `depth` below that, the inner point `inner` below it,
    shaded from light to dark over `shade`; the icon's shows its facets."""
    c.polygon([(g + 18, top), (g + 46, top), (g + 58, top + mid), (g + 32, top + depth), (g + 6, top + mid)],
              (15, 50, 120))
    c.polygon([(g + 20, top + 2), (g + 44, top + 2), (g + 55, top + mid), (g + 32, top + inner), (g + 9, top + mid)],
              vertical(light, dark, top, top + shade))
    if facets:
        c.polygon([(g + 20, top + 2), (g + 44, top + 2), (g + 38, top + mid), (g + 26, top + mid)], (190, 245, 255))
        c.polygon([(g + 9, top + mid), (g + 26, top + mid), (g + 32, top + inner)], (60, 160, 235))
        c.polygon([(g + 38, top + mid), (g + 55, top + mid), (g + 32, top + inner)], (25, 90, 190))


def icons(path):
    c = Canvas(128, 64)
    # The coin, cut at x 0.
    c.disc(32, 32, 29, (120, 80, 10))
    c.disc(32, 32, 27, vertical((255, 225, 110), (215, 150, 20), 5, 59))
    c.ring(32, 32, 19, 21, (175, 115, 15))
    c.disc(32, 32, 19, vertical((245, 200, 70), (250, 215, 100), 13, 51))
    c.polygon([(27, 18), (37, 18), (37, 22), (33, 22), (33, 46), (27, 46)], (185, 125, 20))
    c.ellipse(22, 20, 7, 4, (255, 255, 240, 150))
    # The gem, cut at x 64.
    gem(c, 64, 10, 16, 47, 44, 47, (110, 220, 255), (20, 110, 210), facets=True)
    c.save(path)


def heads(path):
    c = Canvas(128, 128)
    c.disc(64, 64, 62, (40, 50, 80))
    c.disc(64, 64, 59, vertical((150, 200, 240), (80, 130, 200), 5, 123))
    # The hero's red cloak and his face under a red cap, as the model is coloured.
    c.ellipse(64, 124, 46, 34, (200, 50, 45))
    c.ellipse(64, 66, 28, 32, (245, 205, 170))
    c.polygon([(34, 56), (40, 30), (64, 22), (88, 30), (94, 56), (80, 46), (48, 46)], (205, 45, 40))
    c.disc(53, 66, 4, (40, 35, 40))
    c.disc(75, 66, 4, (40, 35, 40))
    c.disc(54.5, 64.5, 1.3, WHITE)
    c.disc(76.5, 64.5, 1.3, WHITE)
    c.arc(64, 74, 11, 3, 0.35, math.pi - 0.35, (160, 70, 60))
    c.save(path)


# ---- the logo ---------------------------------------------------------------------


def letters_zq(c, x0, y0, h, colour):
    """The letters Z and Q, h pixels high, from (x0, y0) at the top left."""
    w = h * 0.78
    t = h * 0.2
    c.polygon([(x0, y0), (x0 + w, y0), (x0 + w, y0 + t), (x0 + t * 1.3, y0 + h - t), (x0 + w, y0 + h - t),
               (x0 + w, y0 + h), (x0, y0 + h), (x0, y0 + h - t), (x0 + w - t * 1.3, y0 + t), (x0, y0 + t)], colour)
    qx = x0 + w + h * 0.22 + h * 0.45
    qy = y0 + h * 0.5
    c.ring(qx, qy, h * 0.5 - t, h * 0.5, colour)
    c.line(qx + h * 0.12, qy + h * 0.14, qx + h * 0.46, qy + h * 0.5, t * 0.9, colour)


def logo(path):
    c = Canvas(420, 160)
    c.rounded_rect(0, 0, 420, 160, 28, (70, 45, 15))
    c.rounded_rect(4, 4, 416, 156, 25, vertical((255, 220, 120), (190, 130, 40), 4, 156))
    c.rounded_rect(12, 12, 408, 148, 19, vertical((50, 40, 120), (120, 40, 110), 12, 148))
    gold = vertical((255, 240, 170), (235, 165, 45), 30, 130)
    letters_zq(c, 110, 30, 100, (40, 20, 40, 180))
    letters_zq(c, 104, 25, 100, gold)
    for x, y, r in ((48, 52, 13), (370, 108, 13), (60, 112, 7), (356, 46, 7)):
        c.star(x, y, r, r * 0.4, (255, 235, 160))
    c.save(path)


# ---- buttons, a frame, a half picture -------------------------------------------


def common(path):
    # 512 x 256; the sprites' rects (from the bottom left) are in ui_common/*.sprite.json.
    c = Canvas(512, 256)

    def button(y0, light, dark, rim):
        c.rounded_rect(0, y0, 240, y0 + 80, 22, rim)
        c.rounded_rect(3, y0 + 3, 237, y0 + 77, 19, vertical(light, dark, y0 + 3, y0 + 77))
        c.rounded_rect(10, y0 + 6, 230, y0 + 34, 14, (255, 255, 255, 60))

    button(0, (120, 180, 255), (35, 85, 200), (20, 40, 100))  # Button_Blue
    button(88, (215, 215, 220), (130, 135, 145), (60, 60, 70))  # Button_Gray
    # Frame: a panel with a rim of 16 pixels, stretched by its nine slices.
    c.rounded_rect(0, 176, 64, 240, 14, (90, 70, 40))
    c.rounded_rect(4, 180, 60, 236, 11, (235, 215, 170))
    c.rounded_rect(10, 186, 54, 230, 7, (250, 240, 215))
    # Half a butterfly: its left wings and half its body at the right edge.
    x0 = 256
    c.ellipse(x0 + 62, 80, 58, 66, (120, 40, 20))
    c.ellipse(x0 + 62, 80, 53, 61, vertical((255, 170, 40), (235, 90, 30), 20, 140))
    c.ellipse(x0 + 76, 182, 44, 56, (120, 40, 20))
    c.ellipse(x0 + 76, 182, 39, 51, vertical((240, 100, 40), (180, 40, 60), 130, 236))
    c.disc(x0 + 44, 60, 14, (40, 30, 60))
    c.disc(x0 + 44, 60, 7, (255, 240, 160))
    c.disc(x0 + 70, 190, 10, (40, 30, 60))
    # The body runs two pixels past the cut edge, outside the sprite's rect:
    # filtered at the cut, the half reads its body there, not the empty
    # atlas beside it (drawn mirrored, the cut is the picture's middle).
    c.rect(x0 + 118, 40, x0 + 130, 220, (50, 35, 35))
    c.line(x0 + 124, 40, x0 + 96, 8, 3, (50, 35, 35))
    c.save(path)


# ---- the emoji atlas -------------------------------------------------------------


def emoji(path):
    c = Canvas(256, 256)
    cell = 64

    def face(col, row):
        cx, cy = col * cell + 32, row * cell + 32
        c.disc(cx, cy, 28, (150, 95, 10))
        c.disc(cx, cy, 26, vertical((255, 230, 90), (245, 175, 30), cy - 26, cy + 26))
        return cx, cy

    # Row 0 (the table's y 0.75): smile, k (a wink), cry, heart.
    cx, cy = face(0, 0)
    c.disc(cx - 9, cy - 7, 4, (70, 40, 10))
    c.disc(cx + 9, cy - 7, 4, (70, 40, 10))
    c.arc(cx, cy + 1, 14, 4, 0.3, math.pi - 0.3, (110, 50, 10))
    cx, cy = face(1, 0)
    c.disc(cx - 9, cy - 7, 4, (70, 40, 10))
    c.line(cx + 4, cy - 7, cx + 14, cy - 7, 3.5, (70, 40, 10))
    c.arc(cx, cy + 1, 13, 4, 0.3, math.pi - 0.3, (110, 50, 10))
    c.ellipse(cx + 5, cy + 15, 5, 6, (230, 80, 90))
    cx, cy = face(2, 0)
    c.line(cx - 13, cy - 9, cx - 5, cy - 6, 3.5, (70, 40, 10))
    c.line(cx + 13, cy - 9, cx + 5, cy - 6, 3.5, (70, 40, 10))
    c.arc(cx, cy + 18, 10, 4, math.pi + 0.5, 2 * math.pi - 0.5, (110, 50, 10))
    c.ellipse(cx - 10, cy + 6, 3.5, 7, (70, 160, 240))
    c.ellipse(cx + 10, cy + 6, 3.5, 7, (70, 160, 240))
    c.heart(3 * cell + 32, 32, 54, (120, 10, 30))
    c.heart(3 * cell + 32, 33, 48, vertical((255, 90, 110), (215, 20, 50), 8, 58))
    # Row 1 (y 0.5): star, gem.
    c.star(32, cell + 33, 29, 12, (140, 90, 10))
    c.star(32, cell + 33, 25, 10.5, vertical((255, 240, 120), (245, 170, 30), cell + 8, cell + 58))
    gem(c, cell, cell + 8, 16, 50, 46, 46, (140, 230, 255), (30, 120, 220), facets=False)
    c.save(path)


# ---- the publisher SDK's store screen and its pay methods' icons ---------------------


def qnsdk(path):
    # 256 x 128; the sprites' rects (from the bottom left) are in Resources/UI/QNSDK/*.sprite.json.
    c = Canvas(256, 128)
    # Button_Method: a blue button, its corners inside a border of 20.
    c.rounded_rect(0, 0, 128, 56, 18, (20, 45, 110))
    c.rounded_rect(3, 3, 125, 53, 15, vertical((95, 160, 250), (35, 85, 200), 3, 53))
    c.rounded_rect(9, 6, 119, 24, 9, (255, 255, 255, 55))
    # Panel: a dark panel with a light rim, its corners inside a border of 20.
    c.rounded_rect(136, 0, 200, 64, 16, (170, 180, 205))
    c.rounded_rect(139, 3, 197, 61, 13, (45, 52, 75))
    c.rounded_rect(143, 7, 193, 57, 10, vertical((34, 39, 58), (24, 28, 42), 7, 57))
    # Button_Close: a round red button.
    c.disc(232, 24, 23, (90, 20, 20))
    c.disc(232, 24, 20.5, vertical((235, 110, 100), (175, 40, 40), 4, 44))
    c.ellipse(232, 15, 13, 6, (255, 255, 255, 60))
    c.save(path)


def pay_icon(path, colour, symbol):
    c = Canvas(48, 48)
    c.rounded_rect(0, 0, 48, 48, 10, mix(colour, (0, 0, 0), 0.45))
    c.rounded_rect(2, 2, 46, 46, 8, vertical(mix(colour, WHITE, 0.25), colour, 2, 46))
    symbol(c)
    c.save(path)


def store_bag(c):
    """A shopping bag with a green star on it (the app store)."""
    c.arc(24, 18, 7, 3, math.pi, 2 * math.pi, WHITE)
    c.polygon([(11, 17), (37, 17), (39, 40), (9, 40)], WHITE)
    c.star(24, 27, 8.5, 3.8, (40, 160, 90))


def qn_wallet(c):
    """A wallet with an orange coin on it and its clasp (the publisher's own pay)."""
    c.rounded_rect(9, 11, 35, 19, 3, (255, 236, 210))
    c.rounded_rect(6, 15, 42, 39, 5, WHITE)
    c.rounded_rect(30, 21, 44, 33, 4, (250, 225, 195))
    c.disc(36.5, 27, 2.5, (215, 95, 20))
    c.disc(21, 27, 7, (200, 90, 15))
    c.disc(21, 27, 5.5, (245, 150, 45))


def main(data):
    bundles = os.path.join(data, "bundles")
    server_states(os.path.join(bundles, "ui_login", "ui_login_atlas.png"))
    icons(os.path.join(bundles, "ui_icon", "ui_icon_atlas.png"))
    heads(os.path.join(bundles, "ui_head", "ui_head_atlas.png"))
    logo(os.path.join(bundles, "ui_p_logo_01", "ui_logo.png"))
    common(os.path.join(bundles, "ui_common", "ui_common_atlas.png"))
    emoji(os.path.join(bundles, "ui_emoji", "ui_emoji_atlas.png"))
    qnsdk(os.path.join(data, "Resources", "UI", "QNSDK", "qnsdk_atlas.png"))
    icons_dir = os.path.join(data, "..", "src", "devtools", "publisher", "icons")
    if os.path.isdir(icons_dir):
        pay_icon(os.path.join(icons_dir, "store.png"), (40, 160, 90), store_bag)
        pay_icon(os.path.join(icons_dir, "qn.png"), (230, 120, 30), qn_wallet)


if __name__ == "__main__":
    here = os.path.dirname(os.path.abspath(__file__))
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "data"))
