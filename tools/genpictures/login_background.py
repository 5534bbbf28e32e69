#!/usr/bin/env python3
"""Draws the login screen's background picture (a dusk landscape: a sky
gradient, a sun and two ranges of hills) as a PNG of the sprite's size.

    tools/genpictures/login_background.py data/Resources/UIPrefab/Loa_BackPage_01.png
"""
import math
import sys

from picture import write_png

W, H = 1334, 750


def pixel(x, y):
    # y = 0 is the top row.
    t = y / (H - 1)
    r, g, b = (int(40 + 200 * t), int(50 + 110 * t), int(110 + 40 * t))
    if math.hypot(x - 930, y - 430) < 90:
        r, g, b = 250, 210, 120
    far = 470 + 60 * math.sin(x / 140.0) + 25 * math.sin(x / 37.0)
    near = 560 + 45 * math.sin(x / 210.0 + 1.3) + 15 * math.sin(x / 23.0)
    if y > far:
        r, g, b = 70, 60, 100
    if y > near:
        r, g, b = 30, 35, 60
    return r, g, b


def main(path):
    rows = bytearray()
    for y in range(H):
        for x in range(W):
            rows.extend(pixel(x, y))
    write_png(path, W, H, rows, 3)


if __name__ == "__main__":
    main(sys.argv[1])
