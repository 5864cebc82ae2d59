#!/usr/bin/python3
"""Writes the pictures of the property panels, the navigator and the start page into
src/windows/mainwindow/res: the panel title icons, the custom-size and info icons (SVG), the combo box
arrows, the start page's background and Add button states (PNG). Run it again after changing a
picture; the files are committed."""

import os
import sys

from PIL import Image, ImageDraw

from picture_kit import svg, write


ICONS = {
    # Upscale: a small square growing into a large one.
    "proSuperIcon": svg(16, 16, '  <rect x="1.5" y="7.5" width="7" height="7" fill="none" stroke="#ffbd00" stroke-width="1.2"/>\n'
                               '  <path d="M6 2 H14 V10" fill="none" stroke="#e5e5e5" stroke-width="1.2"/>\n'
                               '  <path d="M8 8 L14 2" stroke="#e5e5e5" stroke-width="1.2"/>'),
    "proTextIcon": svg(16, 16, '  <path d="M3 3 H13 M8 3 V14" stroke="#e5e5e5" stroke-width="1.6" fill="none"/>'),
    "proPromptIco": svg(16, 16, '  <rect x="2" y="2" width="12" height="12" rx="2" fill="none" stroke="#e5e5e5" stroke-width="1.2"/>\n'
                                '  <path d="M5 6 H11 M5 9 H11 M5 12 H9" stroke="#ffbd00" stroke-width="1.2"/>'),
    "proface": svg(16, 16, '  <circle cx="8" cy="8" r="6.2" fill="none" stroke="#e5e5e5" stroke-width="1.2"/>\n'
                           '  <circle cx="6" cy="7" r="0.9" fill="#ffbd00"/><circle cx="10" cy="7" r="0.9" fill="#ffbd00"/>\n'
                           '  <path d="M5.5 10.2 Q8 12.4 10.5 10.2" fill="none" stroke="#ffbd00" stroke-width="1.1"/>'),
    "cusScale": svg(16, 16, '  <rect x="2" y="4" width="12" height="8" fill="none" stroke="#808080" stroke-width="1.2"/>\n'
                            '  <path d="M5 8 H11 M5 8 L6.5 6.5 M5 8 L6.5 9.5 M11 8 L9.5 6.5 M11 8 L9.5 9.5" stroke="#808080" stroke-width="1"/>'),
}


def info(colour):
    return svg(16, 16, f'  <circle cx="8" cy="8" r="6.5" fill="none" stroke="{colour}" stroke-width="1.2"/>\n'
                       f'  <circle cx="8" cy="4.8" r="0.9" fill="{colour}"/>\n'
                       f'  <path d="M8 7 V12" stroke="{colour}" stroke-width="1.4"/>')


def add_tile():
    return svg(40, 40, '  <rect x="1" y="1" width="38" height="38" rx="4" fill="none" stroke="#b2b2b2" stroke-width="1.5"/>\n'
                       '  <path d="M20 11 V29 M11 20 H29" stroke="#b2b2b2" stroke-width="2"/>')


def arrow_png(path, colour):
    image = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(7, 9), (17, 9), (12, 15)], fill=colour)
    image.save(path)


def background_png(path):
    # A dark field with a faint grid, the size the start page is designed for.
    w, h = 554, 378
    image = Image.new("RGBA", (w, h), (36, 37, 38, 255))
    draw = ImageDraw.Draw(image)
    for x in range(0, w, 22):
        draw.line([(x, 0), (x, h)], fill=(44, 45, 46, 255))
    for y in range(0, h, 22):
        draw.line([(0, y), (w, y)], fill=(44, 45, 46, 255))
    draw.rounded_rectangle([6, 6, w - 7, h - 7], radius=10, outline=(70, 71, 72, 255), width=2)
    image.save(path)


def add_button_png(path, fill, ring):
    w, h = 72, 72
    image = Image.new("RGBA", (w, h), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.ellipse([2, 2, w - 3, h - 3], fill=fill, outline=ring, width=3)
    draw.rectangle([w // 2 - 3, 18, w // 2 + 2, h - 19], fill=(20, 20, 20, 255))
    draw.rectangle([18, h // 2 - 3, w - 19, h // 2 + 2], fill=(20, 20, 20, 255))
    image.save(path)


def run_icon_png(path):
    image = Image.new("RGBA", (24, 24), (0, 0, 0, 0))
    draw = ImageDraw.Draw(image)
    draw.polygon([(7, 4), (19, 12), (7, 20)], fill=(255, 189, 0, 255))
    image.save(path)


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "ui", "MainWindow", "res")
    svg_dir = os.path.join(root, "svg")
    png_dir = os.path.join(root, "png")
    os.makedirs(png_dir, exist_ok=True)
    for name, text in ICONS.items():
        write(os.path.join(svg_dir, name + ".svg"), text)
    for state, colour in (("nor", "#b2b2b2"), ("on", "#ffffff"), ("down", "#8a8a8a"), ("dis", "#4d4d4d")):
        write(os.path.join(svg_dir, f"info_{state}.svg"), info(colour))
    write(os.path.join(svg_dir, "reswidget", "add_nor.svg"), add_tile())
    arrow_png(os.path.join(png_dir, "xiala_nor.png"), (178, 178, 178, 255))
    arrow_png(os.path.join(png_dir, "xiala_hover.png"), (255, 255, 255, 255))
    arrow_png(os.path.join(png_dir, "xiala_dis.png"), (86, 86, 86, 255))
    background_png(os.path.join(png_dir, "bg_01.png"))
    add_button_png(os.path.join(png_dir, "reply_nor.png"), (255, 189, 0, 255), (255, 214, 82, 255))
    add_button_png(os.path.join(png_dir, "reply_on.png"), (255, 214, 82, 255), (255, 255, 255, 255))
    add_button_png(os.path.join(png_dir, "reply_down.png"), (204, 150, 0, 255), (255, 189, 0, 255))
    run_icon_png(os.path.join(png_dir, "run_icon.png"))


if __name__ == "__main__":
    main()
