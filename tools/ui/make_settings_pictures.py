#!/usr/bin/python3
"""Writes the pictures of the settings window and its dialogs into src/app/settingwindow/res: the
folder-picker buttons, the copy and crash-report icons, the driver picture and the animated
check mark shown after a copy. Run it again after changing a picture; the files are committed."""

import os
import sys

from PIL import Image, ImageDraw

from picture_kit import svg, write

STATES = {"nor": "#b2b2b2", "on": "#ffffff", "down": "#8c8c8c", "dis": "#4c4c4c"}


def folder(c):
    return svg(16, 16, f'  <path d="M1.5 3.5h5l1.5 1.5h6.5v8h-13z" fill="none" stroke="{c}" stroke-linejoin="round"/>')


def pen(c):
    return svg(16, 16, f'  <path d="M3 13l1-3.5 7-7 2.5 2.5-7 7z M9.5 4l2.5 2.5" fill="none" stroke="{c}" '
                       f'stroke-linejoin="round"/>')


def copy(c):
    return svg(16, 16, f'  <rect x="5.5" y="1.5" width="9" height="10" rx="1.5" fill="none" stroke="{c}"/>\n'
                       f'  <path d="M3.5 4.5h-1a1 1 0 0 0-1 1v8a1 1 0 0 0 1 1h7a1 1 0 0 0 1-1v-1" fill="none" stroke="{c}"/>')


def copy_path(c):
    return svg(16, 16, f'  <path d="M2 8a3 3 0 0 1 3-3h3M14 8a3 3 0 0 1-3 3H8M5 8h6" fill="none" stroke="{c}" '
                       f'stroke-linecap="round"/>')


def document(c, label):
    return svg(40, 48, f'  <path d="M4 2h22l10 10v34H4z" fill="#3a3a3a" stroke="{c}" stroke-linejoin="round"/>\n'
                       f'  <path d="M26 2v10h10" fill="none" stroke="{c}"/>\n'
                       f'  <text x="20" y="36" font-size="9" font-family="DejaVu Sans" text-anchor="middle" '
                       f'fill="{c}">{label}</text>')


def driver():
    return svg(110, 68, '''  <rect x="6" y="10" width="92" height="44" rx="4" fill="#e8ecf3" stroke="#7c8799" stroke-width="2"/>
  <rect x="18" y="20" width="30" height="24" rx="2" fill="#c4ccd9"/>
  <circle cx="74" cy="32" r="11" fill="none" stroke="#7c8799" stroke-width="2"/>
  <path d="M10 54v8M22 54v8M34 54v8M46 54v8" stroke="#7c8799" stroke-width="3"/>
  <circle cx="92" cy="14" r="12" fill="#ff4747"/>
  <path d="M92 7v9M92 19v2" stroke="#ffffff" stroke-width="2.5" stroke-linecap="round"/>''')


def check_gif(path):
    frames = []
    for i in range(8):
        im = Image.new("RGBA", (38, 38), (60, 60, 60, 255))
        d = ImageDraw.Draw(im)
        d.ellipse((2, 2, 35, 35), outline=(25, 189, 25, 255), width=3)
        pts = [(10, 19), (16, 25), (28, 12)]
        # The tick grows over the frames.
        length = (i + 1) / 8.0
        if length <= 0.4:
            t = length / 0.4
            d.line([pts[0], (pts[0][0] + (pts[1][0] - pts[0][0]) * t, pts[0][1] + (pts[1][1] - pts[0][1]) * t)],
                   fill=(25, 189, 25, 255), width=3)
        else:
            t = (length - 0.4) / 0.6
            d.line([pts[0], pts[1], (pts[1][0] + (pts[2][0] - pts[1][0]) * t, pts[1][1] + (pts[2][1] - pts[1][1]) * t)],
                   fill=(25, 189, 25, 255), width=3)
        frames.append(im.convert("P", palette=Image.ADAPTIVE))
    os.makedirs(os.path.dirname(path), exist_ok=True)
    frames[0].save(path, save_all=True, append_images=frames[1:], duration=40, loop=1)


def main(root):
    res = os.path.join(root, "ui", "SettingWidget", "res")
    for state, c in STATES.items():
        write(f"{res}/svg/setwidget/folder_{state}.svg", folder(c))
        write(f"{res}/svg/setwidget/pen_{state}.svg", pen(c))
        write(f"{res}/svg/copy_{state}.svg", copy(c))
        write(f"{res}/svg/open_{state}.svg", pen(c))
        write(f"{res}/svg/open folder_{state}.svg", folder(c))
        write(f"{res}/svg/errorwidget/CopyPath_{state}.svg", copy_path(c))
        write(f"{res}/svg/errorwidget/CopyFile_{state}.svg", copy(c))
        write(f"{res}/svg/errorwidget/folder_{state}.svg", folder(c))
    write(f"{res}/svg/errorwidget/dump.svg", document("#b2b2b2", "DMP"))
    write(f"{res}/svg/errorwidget/txt.svg", document("#b2b2b2", "TXT"))
    write(f"{res}/svg/Graphics_Driver.svg", driver())
    check_gif(f"{res}/png/copyFinish.gif")


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..", ".."))
