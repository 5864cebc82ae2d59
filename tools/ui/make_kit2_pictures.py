#!/usr/bin/python3
"""Writes the pictures of the editors, small dialogs and colour dialog into src/ui/kit/res: SVG state
images (spin box arrows, eyedropper, picker ring, gradient handles, export halves, expand arrows,
layout switch, import icons, product wordmarks, e-mail icon), the two product icon PNGs and the
animated loading GIF. Run it again after changing a picture; the files are committed."""

import math
import os
import sys

from PIL import Image, ImageDraw

from picture_kit import svg, write


def arrow(up, colour):
    pts = "2,7 6,3 10,7" if up else "2,3 6,7 10,3"
    return svg(12, 10, f'  <polyline points="{pts}" fill="none" stroke="{colour}" stroke-width="1.5" '
                       f'stroke-linecap="round" stroke-linejoin="round"/>')


def pipette(colour):
    return svg(24, 24, f'''  <path d="M3 21 L4 17 L13 8 L16 11 L7 20 Z" fill="none" stroke="{colour}" stroke-width="1.5" stroke-linejoin="round"/>
  <path d="M13 5 L19 11 M15 7 L18 4 A2 2 0 0 1 20 6 L17 9" fill="none" stroke="{colour}" stroke-width="1.5" stroke-linecap="round"/>''')


def handle(frame):
    return svg(15, 19, f'  <path d="M7.5 0.5 L14.5 5 L14.5 18.5 L0.5 18.5 L0.5 5 Z" fill="{frame}" stroke="#202020" stroke-width="1"/>\n'
                       '  <rect x="2" y="6" width="11" height="11" fill="#000000"/>')


def half(points, fill, stroke):
    return svg(176, 44, f'  <polygon points="{points}" fill="{fill}" stroke="{stroke}" stroke-width="1"/>')


def chevron(up, colour):
    pts = "3,10 8,5 13,10" if up else "3,6 8,11 13,6"
    return svg(16, 16, f'  <polyline points="{pts}" fill="none" stroke="{colour}" stroke-width="1.6" '
                       'stroke-linecap="round" stroke-linejoin="round"/>')


def layout_icon(vertical, colour):
    if vertical:
        bars = "".join(f'<rect x="{x}" y="9" width="4" height="12" rx="1" fill="{colour}"/>' for x in (21, 27, 33))
    else:
        bars = "".join(f'<rect x="20" y="{y}" width="18" height="3" rx="1" fill="{colour}"/>' for y in (9, 14, 19))
    return svg(54, 30, "  " + bars)


def wordmark(w, h, size):
    return svg(w, h, f'  <text x="0" y="{int(h * 0.75)}" font-family="DejaVu Sans" font-weight="bold" '
                     f'font-size="{size}" fill="#f0f0f0">Pixel<tspan fill="#2e9bff">mend</tspan></text>')


def product_icon(path, side):
    img = Image.new("RGBA", (side, side), (0, 0, 0, 0))
    d = ImageDraw.Draw(img)
    r = side // 5
    d.rounded_rectangle((0, 0, side - 1, side - 1), radius=r, fill=(20, 110, 220, 255))
    cell = side // 6
    for i in range(3):
        for j in range(3):
            if (i + j) % 2 == 0:
                x, y = side // 4 + i * cell, side // 4 + j * cell
                d.rectangle((x, y, x + cell - 2, y + cell - 2), fill=(255, 255, 255, 255))
    img.save(path)


def loading_gif(path):
    frames = []
    n = 12
    for k in range(n):
        img = Image.new("RGB", (40, 40), (41, 41, 41))
        d = ImageDraw.Draw(img)
        for i in range(n):
            a = 2 * math.pi * i / n
            shade = 70 + int(185 * ((i - k) % n) / (n - 1))
            x, y = 20 + 14 * math.cos(a), 20 + 14 * math.sin(a)
            d.ellipse((x - 2.5, y - 2.5, x + 2.5, y + 2.5), fill=(shade, shade, shade))
        frames.append(img)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=80, loop=0)


def main(root):
    files = {}
    for state, colour in (("nor", "#8a8a8a"), ("on", "#e0e0e0"), ("down", "#ffffff"), ("dis", "#4d4d4d")):
        files[f"svg/spinbox/up_{state}.svg"] = arrow(True, colour)
        files[f"svg/spinbox/down_{state}.svg"] = arrow(False, colour)
    for state, colour in (("nor", "#b2b2b2"), ("on", "#f4f4f4"), ("down", "#ffffff")):
        files[f"svg/xiguan_{state}.svg"] = pipette(colour)
    files["svg/xiguan.svg"] = pipette("#ffffff").replace('fill="none" stroke="#ffffff"', 'fill="#202020" stroke="#ffffff"', 1)
    files["svg/yuan_hsl.svg"] = svg(18, 18, '  <circle cx="9" cy="9" r="7" fill="none" stroke="#000000" stroke-width="3"/>\n'
                                            '  <circle cx="9" cy="9" r="7" fill="none" stroke="#ffffff" stroke-width="1.5"/>')
    files["svg/gradBg.svg"] = svg(16, 32, '  <rect width="16" height="32" fill="#1f1f1f"/>\n' + "\n".join(
        f'  <rect x="{x}" y="{y}" width="8" height="8" fill="#2e2e2e"/>'
        for y in range(0, 32, 8) for x in range(0, 16, 8) if (x // 8 + y // 8) % 2 == 0))
    for state, frame in (("nor", "#9a9a9a"), ("on", "#ffffff"), ("hover", "#d0d0d0"), ("down", "#2e9bff")):
        files[f"svg/kuai_{state}.svg"] = handle(frame)
    files["svg/prowidget/cenrotate.svg"] = svg(20, 20, '  <path d="M15 6 A6 6 0 1 0 16 12" fill="none" stroke="#8a8a8a" stroke-width="1.5"/>\n'
                                                       '  <polyline points="12,5 15.5,6 15,2.5" fill="none" stroke="#8a8a8a" stroke-width="1.5"/>')
    for state, colour in (("nor", "#8a8a8a"), ("on", "#f4f4f4"), ("dis", "#4d4d4d")):
        files[f"svg/prowidget/show_{state}.svg"] = chevron(False, colour)
        files[f"svg/prowidget/hide_{state}.svg"] = chevron(True, colour)
    files["svg/rbtm.svg"] = svg(8, 8, '  <polygon points="8,0 8,8 0,8" fill="#5a5a5a"/>')
    files["svg/expwidget/expbg.svg"] = svg(329, 56, '  <rect width="329" height="56" rx="4" fill="#313233"/>')
    single = "0.5,12.5 12.5,0.5 176,0.5 176,32 164,43.5 0.5,43.5"
    batch = "12,0.5 141,0.5 141,32 129,43.5 0.5,43.5 12,32"
    for state, fill, stroke in (("nor", "#3a3b3d", "#4a4b4d"), ("hover", "#0a8ef0", "#30a4ff"), ("down", "#0164c5", "#0164c5")):
        files[f"svg/expwidget/single_{state}.svg"] = half(single, fill, stroke)
        files[f"svg/expwidget/piliang_{state}.svg"] = svg(141, 44, f'  <polygon points="{batch}" fill="{fill}" stroke="{stroke}" stroke-width="1"/>')
    files["svg/export.svg"] = svg(24, 24, '  <path d="M12 3 L12 15 M7 8 L12 3 L17 8" fill="none" stroke="#e0e0e0" stroke-width="1.8" stroke-linecap="round"/>\n'
                                          '  <path d="M4 14 L4 20 L20 20 L20 14" fill="none" stroke="#e0e0e0" stroke-width="1.8"/>')
    for state, colour in (("nor", "#8a8a8a"), ("on", "#f4f4f4"), ("down", "#ffffff"), ("dis", "#4d4d4d")):
        files[f"svg/color/reset_all_{state}.svg"] = svg(16, 16, f'  <path d="M4 5 A5.5 5.5 0 1 1 3 9" fill="none" stroke="{colour}" stroke-width="1.5"/>\n'
                                                                f'  <polyline points="3,2 4,5.5 7.5,5" fill="none" stroke="{colour}" stroke-width="1.5"/>')
    files["svg/resVer_nor.svg"] = layout_icon(True, "#ffffff")
    files["svg/resHor_nor.svg"] = layout_icon(False, "#ffffff")
    files["svg/reswidget/verCheck.svg"] = layout_icon(True, "#8a8a8a")
    files["svg/reswidget/horCheck.svg"] = layout_icon(False, "#8a8a8a")
    for state, fill in (("on", "#3a3b3d"), ("down", "#2a2b2d"), ("check", "#0574e8")):
        files[f"svg/reswidget/redModeBg_{state}.svg"] = svg(60, 30, f'  <rect x="0" y="0" width="60" height="30" rx="4" fill="{fill}"/>')
    files["svg/reswidget/addpic_nor.svg"] = svg(19, 12, '  <rect x="0.5" y="0.5" width="18" height="11" rx="1.5" fill="none" stroke="#e0e0e0"/>\n'
                                                        '  <polyline points="2,10 7,5 11,9 14,6 17,10" fill="none" stroke="#e0e0e0"/>')
    files["svg/reswidget/addfolder_nor.svg"] = svg(19, 12, '  <path d="M0.5 1.5 L6 1.5 L8 3.5 L18.5 3.5 L18.5 11.5 L0.5 11.5 Z" fill="none" stroke="#e0e0e0"/>')
    files["svg/Pixelmend_small.svg"] = wordmark(150, 28, 22)
    files["svg/Pixelmend_big.svg"] = wordmark(200, 40, 30)
    files["svg/email_nor.svg"] = svg(20, 20, '  <rect x="2.5" y="4.5" width="15" height="11" rx="1" fill="none" stroke="#808080" stroke-width="1.2"/>\n'
                                             '  <polyline points="2.5,5 10,11 17.5,5" fill="none" stroke="#808080" stroke-width="1.2"/>')
    for rel, text in files.items():
        write(os.path.join(root, rel), text)
    os.makedirs(os.path.join(root, "png"), exist_ok=True)
    product_icon(os.path.join(root, "png", "diaIco.png"), 64)
    product_icon(os.path.join(root, "png", "diaIcoMax.png"), 60)
    loading_gif(os.path.join(root, "loading.gif"))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", "..", "ui", "res"))
