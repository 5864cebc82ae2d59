#!/usr/bin/python3
"""The independent reference of the text layout tests: one line laid out by libraqm, the layout
engine under PIL's ImageFont in RAQM mode (FriBidi, then HarfBuzz per run, runs in visual order).

    raqm_layout.py glyphs FONT SIZE DIRECTION TEXTFILE
        one line per glyph, left to right: "glyph-id pen-x" (pen-x in pixels, x offset included)
    raqm_layout.py render FONT SIZE DIRECTION TEXTFILE OUT.png
        the line drawn black on white by PIL (layout_engine=RAQM), 4 white pixels around its ink box

DIRECTION is auto, ltr or rtl (the paragraph's base direction). TEXTFILE holds the line in UTF-8.
"""
import ctypes
import sys

from PIL import Image, ImageDraw, ImageFont, features


class RaqmGlyph(ctypes.Structure):
    _fields_ = [
        ("index", ctypes.c_uint),
        ("x_advance", ctypes.c_int),
        ("y_advance", ctypes.c_int),
        ("x_offset", ctypes.c_int),
        ("y_offset", ctypes.c_int),
        ("cluster", ctypes.c_uint32),
        ("ftface", ctypes.c_void_p),
    ]


RAQM_DIRECTIONS = {"auto": 0, "rtl": 1, "ltr": 2}


def glyphs(font_path, size, direction, text):
    freetype = ctypes.CDLL("libfreetype.so.6")
    raqm = ctypes.CDLL("libraqm.so.0")
    raqm.raqm_create.restype = ctypes.c_void_p
    raqm.raqm_destroy.argtypes = [ctypes.c_void_p]
    raqm.raqm_set_text_utf8.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_size_t]
    raqm.raqm_set_text_utf8.restype = ctypes.c_bool
    raqm.raqm_set_par_direction.argtypes = [ctypes.c_void_p, ctypes.c_int]
    raqm.raqm_set_par_direction.restype = ctypes.c_bool
    raqm.raqm_set_freetype_face.argtypes = [ctypes.c_void_p, ctypes.c_void_p]
    raqm.raqm_set_freetype_face.restype = ctypes.c_bool
    raqm.raqm_layout.argtypes = [ctypes.c_void_p]
    raqm.raqm_layout.restype = ctypes.c_bool
    raqm.raqm_get_glyphs.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_size_t)]
    raqm.raqm_get_glyphs.restype = ctypes.POINTER(RaqmGlyph)
    freetype.FT_Init_FreeType.argtypes = [ctypes.POINTER(ctypes.c_void_p)]
    freetype.FT_New_Face.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_long,
                                     ctypes.POINTER(ctypes.c_void_p)]
    freetype.FT_Set_Char_Size.argtypes = [ctypes.c_void_p, ctypes.c_long, ctypes.c_long, ctypes.c_uint,
                                          ctypes.c_uint]

    library = ctypes.c_void_p()
    face = ctypes.c_void_p()
    if freetype.FT_Init_FreeType(ctypes.byref(library)) != 0:
        sys.exit("FreeType did not start")
    if freetype.FT_New_Face(library, font_path.encode(), 0, ctypes.byref(face)) != 0:
        sys.exit("cannot open " + font_path)
    # The engine under test uses the size in points at 72 dpi: one point is one pixel.
    if freetype.FT_Set_Char_Size(face, 0, size * 64, 72, 72) != 0:
        sys.exit("cannot size " + font_path)

    layout = raqm.raqm_create()
    data = text.encode("utf-8")
    ok = (raqm.raqm_set_text_utf8(layout, data, len(data))
          and raqm.raqm_set_par_direction(layout, RAQM_DIRECTIONS[direction])
          and raqm.raqm_set_freetype_face(layout, face) and raqm.raqm_layout(layout))
    if not ok:
        sys.exit("libraqm could not lay the text out")
    count = ctypes.c_size_t()
    result = raqm.raqm_get_glyphs(layout, ctypes.byref(count))
    pen = 0
    for i in range(count.value):
        glyph = result[i]
        print(glyph.index, (pen + glyph.x_offset) / 64.0)
        pen += glyph.x_advance
    raqm.raqm_destroy(layout)


def render(font_path, size, direction, text, out):
    if not features.check("raqm"):
        sys.exit("PIL was built without libraqm")
    font = ImageFont.truetype(font_path, size, layout_engine=ImageFont.Layout.RAQM)
    pil_direction = None if direction == "auto" else direction
    left, top, right, bottom = font.getbbox(text, direction=pil_direction)
    image = Image.new("L", (right - left + 8, bottom - top + 8), 255)
    ImageDraw.Draw(image).text((4 - left, 4 - top), text, font=font, fill=0, direction=pil_direction)
    image.save(out)


def main():
    mode, font_path, size, direction, text_file = sys.argv[1:6]
    with open(text_file, encoding="utf-8") as f:
        text = f.read()
    if mode == "glyphs":
        glyphs(font_path, int(size), direction, text)
    elif mode == "render":
        render(font_path, int(size), direction, text, sys.argv[6])
    else:
        sys.exit("unknown mode " + mode)


if __name__ == "__main__":
    main()
