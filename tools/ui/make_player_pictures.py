#!/usr/bin/python3
"""Writes the pictures of the preview's floating controls and the text panel into
src/windows/mainwindow/res: zoom control state images (refresh, zoom, drop-down mark, fit, minus, plus),
the tip icon, the text panel's close and style buttons, and the "Image Loading" animation
(imgLoad.gif). Run it again after changing a picture; the files are committed."""

import math
import os
import sys

from PIL import Image, ImageDraw

from picture_kit import svg, write

STATES = {"nor": "#B2B2B2", "on": "#FFFFFF", "down": "#FFBD00", "dis": "#4D4D4D"}
CHECKED = {"nor": "#FFBD00", "on": "#FFD054", "down": "#E0A600", "dis": "#4D4D4D"}


def refresh(c):
    return svg(16, 16, f'  <path d="M13 8 A5 5 0 1 1 11.5 4.5" fill="none" stroke="{c}" stroke-width="1.6" '
                       f'stroke-linecap="round"/>\n  <polygon points="9.5,2 13.5,2.5 12.5,6.5" fill="{c}"/>')


def magnifier(c):
    return svg(16, 16, f'  <circle cx="7" cy="7" r="4.5" fill="none" stroke="{c}" stroke-width="1.6"/>\n'
                       f'  <line x1="10.5" y1="10.5" x2="14" y2="14" stroke="{c}" stroke-width="1.8" '
                       f'stroke-linecap="round"/>')


def drop_mark(c):
    return svg(8, 8, f'  <polygon points="1,2.5 7,2.5 4,6" fill="{c}"/>')


def fit(c):
    return svg(16, 16, f'  <path d="M2 6 V2 H6 M10 2 H14 V6 M14 10 V14 H10 M6 14 H2 V10" fill="none" '
                       f'stroke="{c}" stroke-width="1.6" stroke-linecap="round" stroke-linejoin="round"/>')


def minus(c):
    return svg(16, 16, f'  <line x1="3" y1="8" x2="13" y2="8" stroke="{c}" stroke-width="1.8" stroke-linecap="round"/>')


def plus(c):
    return svg(16, 16, f'  <line x1="3" y1="8" x2="13" y2="8" stroke="{c}" stroke-width="1.8" stroke-linecap="round"/>\n'
                       f'  <line x1="8" y1="3" x2="8" y2="13" stroke="{c}" stroke-width="1.8" stroke-linecap="round"/>')


def close(c):
    return svg(16, 16, f'  <path d="M4 4 L12 12 M12 4 L4 12" stroke="{c}" stroke-width="1.6" stroke-linecap="round"/>')


def bold(c):
    return svg(24, 24, f'  <path d="M8 5 H13 A3.5 3.5 0 0 1 13 12 H8 Z M8 12 H14 A3.5 3.5 0 0 1 14 19 H8 Z" '
                       f'fill="none" stroke="{c}" stroke-width="2.2" stroke-linejoin="round"/>')


def italic(c):
    return svg(24, 24, f'  <path d="M10 5 H17 M7 19 H14 M14 5 L10 19" fill="none" stroke="{c}" stroke-width="1.8" '
                       f'stroke-linecap="round"/>')


def underline(c):
    return svg(24, 24, f'  <path d="M8 4 V11 A4 4 0 0 0 16 11 V4" fill="none" stroke="{c}" stroke-width="1.8" '
                       f'stroke-linecap="round"/>\n  <line x1="6" y1="20" x2="18" y2="20" stroke="{c}" '
                       f'stroke-width="1.8" stroke-linecap="round"/>')


def tip_icon():
    return svg(16, 16, '  <circle cx="8" cy="8" r="7" fill="#FFBD00"/>\n'
                       '  <path d="M8 3.5 L9.2 6.8 L12.5 8 L9.2 9.2 L8 12.5 L6.8 9.2 L3.5 8 L6.8 6.8 Z" fill="#202020"/>')


def loading_gif(path, size=82, frames=12):
    # A ring of dots whose bright head goes round, on the overlay's own grey.
    images = []
    for f in range(frames):
        image = Image.new("RGB", (size, size), (41, 41, 41))
        draw = ImageDraw.Draw(image)
        for d in range(frames):
            angle = 2 * math.pi * d / frames - math.pi / 2
            x = size / 2 + math.cos(angle) * size * 0.34
            y = size / 2 + math.sin(angle) * size * 0.34
            age = (f - d) % frames
            level = max(70, 255 - age * 30)
            r = size * (0.075 if age == 0 else 0.06)
            draw.ellipse([x - r, y - r, x + r, y + r], fill=(level, int(level * 0.74), 0) if age == 0
                         else (level, level, level))
        images.append(image)
    images[0].save(path, save_all=True, append_images=images[1:], duration=80, loop=0, optimize=False)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..",
                                                               "ui", "MainWindow", "res")
    for state, colour in STATES.items():
        write(f"{root}/svg/playwidget/refresh_{state}.svg", refresh(colour))
        write(f"{root}/svg/playwidget/suofang_{state}.svg", magnifier(colour))
        write(f"{root}/svg/playwidget/fit_{state}.svg", fit(colour))
        write(f"{root}/svg/reduce_{state}.svg", minus(colour))
        write(f"{root}/svg/increase_{state}.svg", plus(colour))
        write(f"{root}/svg/prowidget/pro_close_{state}.svg", close(colour))
        write(f"{root}/svg/prowidget/B_{state}.svg", bold(colour))
        write(f"{root}/svg/prowidget/I_{state}.svg", italic(colour))
        write(f"{root}/svg/prowidget/U_{state}.svg", underline(colour))
        write(f"{root}/svg/prowidget/B_checkon_{state}.svg", bold(CHECKED[state]))
        write(f"{root}/svg/prowidget/I_checkon_{state}.svg", italic(CHECKED[state]))
        write(f"{root}/svg/prowidget/U_checkon_{state}.svg", underline(CHECKED[state]))
    write(f"{root}/svg/playwidget/zoom_xiala_nor.svg", drop_mark(STATES["nor"]))
    write(f"{root}/svg/playwidget/showTip.svg", tip_icon())
    loading_gif(f"{root}/imgLoad.gif")


if __name__ == "__main__":
    main()
