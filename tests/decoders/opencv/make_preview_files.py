#!/usr/bin/python3
"""Writes the files of the import preview tests into a folder, each with PIL's thumbnail of it.

For every picture NAME the folder gets NAME and NAME.ref.png: PIL's own reading of NAME made a
thumbnail of at most 300x200
by Image.thumbnail and turned upright by its EXIF orientation
(as the image list shows it), as R, G, B or R, G, B, A. Damaged copies are named cut_*.  PIL writes no
interlaced PNG, so those are written here (Adam7, filter 0) and PIL only reads them.

    make_preview_files.py FOLDER
"""

import os
import struct
import sys
import zlib

import numpy as np
import tifffile
from PIL import Image, ImageOps

BOUND = (300, 200)


def smooth(width, height, channels=3, seed=1):
    """Gradients with a few hard-edged shapes: fine detail would alias in any reduced read."""
    y, x = np.mgrid[0:height, 0:width].astype(np.float64)
    u, v = x / width, y / height
    rgb = np.stack([255 * u, 255 * v, 255 * (1 - u) * (0.5 + 0.5 * v)], axis=-1)
    # A disc and a bar whose edges lie on cell borders nowhere in particular.
    disc = (u - 0.37) ** 2 + (v - 0.45) ** 2 < 0.04
    rgb[disc] = [230, 40, 30]
    bar = (u > 0.62) & (u < 0.83) & (v > 0.15) & (v < 0.7)
    rgb[bar] = [20, 190, 60]
    picture = rgb
    if channels == 4:
        alpha = 255 * np.clip(0.15 + 0.85 * v, 0, 1)
        picture = np.concatenate([rgb, alpha[..., None]], axis=-1)
    return np.clip(np.rint(picture), 0, 255).astype(np.uint8)


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)


def write_png(path, picture, bit_depth=8, interlaced=True):
    """A PNG of an 8- or 16-bit grey, grey-alpha, RGB or RGBA array, interlaced (Adam7) or not."""
    height, width = picture.shape[:2]
    channels = 1 if picture.ndim == 2 else picture.shape[2]
    colour = {1: 0, 2: 4, 3: 2, 4: 6}[channels]
    samples = picture.reshape(height, width, channels)
    if bit_depth == 16:
        samples = samples.astype(">u2")
    raw = bytearray()
    starts = [(0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2), (0, 1, 1, 2)]
    if not interlaced:
        starts = [(0, 0, 1, 1)]
    for x0, y0, dx, dy in starts:
        part = samples[y0::dy, x0::dx]
        if part.shape[0] == 0 or part.shape[1] == 0:
            continue
        for row in part:
            raw += b"\0" + row.tobytes()
    header = struct.pack(">IIBBBBB", width, height, bit_depth, colour, 0, 0, 1 if interlaced else 0)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header))
        data = zlib.compress(bytes(raw), 6)
        # Several data chunks, as real writers make them.
        for i in range(0, len(data), 65536):
            out.write(chunk(b"IDAT", data[i:i + 65536]))
        out.write(chunk(b"IEND", b""))


def reference(folder, name):
    with Image.open(os.path.join(folder, name)) as opened:
        opened.seek(0)
        mode = opened.mode
        if mode in ("I;16", "I;16B", "I;16L", "I"):
            # PIL clips deep grey when converting; the levels are scaled here instead.
            levels = np.asarray(opened).astype(np.float64) * 255.0 / 65535.0
            image = Image.fromarray(np.clip(np.rint(levels), 0, 255).astype(np.uint8), "L")
        else:
            image = opened.copy()
    has_alpha = image.mode in ("RGBA", "LA", "PA") or (image.mode == "P" and "transparency" in image.info)
    converted = image.convert("RGBA" if has_alpha else "RGB")
    # The list fits the stored picture into the bound and shows it turned.
    converted.thumbnail(BOUND)
    converted.info["exif"] = image.info.get("exif", b"")
    image = ImageOps.exif_transpose(converted) if converted.info["exif"] else converted
    image.save(os.path.join(folder, name + ".ref.png"))


def cut(folder, name, fraction):
    with open(os.path.join(folder, name), "rb") as source:
        data = source.read()
    with open(os.path.join(folder, "cut_" + name), "wb") as out:
        out.write(data[: int(len(data) * fraction)])


def main(folder):
    os.makedirs(folder, exist_ok=True)
    names = []

    def save(name, image, **options):
        image.save(os.path.join(folder, name), **options)
        names.append(name)

    rgb = smooth(1500, 1000)
    rgba = smooth(1500, 1000, 4)
    save("rgb8.png", Image.fromarray(rgb))
    save("rgba8.png", Image.fromarray(rgba))
    save("grey8.png", Image.fromarray(rgb[..., 1]))
    save("grey_alpha.png", Image.fromarray(rgba).convert("LA"))
    save("palette.png", Image.fromarray(rgb).quantize(64))
    save("palette4.png", Image.fromarray(rgb).quantize(16), bits=4)
    palette_alpha = Image.fromarray(rgba).quantize(64, method=Image.Quantize.FASTOCTREE)
    save("palette_alpha.png", palette_alpha)
    deep = (rgb.astype(np.uint16) * 257 + 100).astype(np.uint16)
    # 16-bit PNGs: PIL writes grey ones, colour ones are written here.
    save("grey16.png", Image.fromarray(deep[..., 0]).convert("I;16"))
    write_png(os.path.join(folder, "rgb16.png"), deep, 16, interlaced=False)
    names.append("rgb16.png")
    # Interlaced: one pass (2400 / 8 = 300), three (1200 / 4) and five (600 / 2) hold the preview.
    for name, side in (("adam7_one.png", 2400), ("adam7_three.png", 1200), ("adam7_five.png", 600)):
        write_png(os.path.join(folder, name), smooth(side, side * 2 // 3))
        names.append(name)
    write_png(os.path.join(folder, "adam7_rgba16.png"), (smooth(1200, 800, 4).astype(np.uint16) * 257), 16)
    names.append("adam7_rgba16.png")
    write_png(os.path.join(folder, "adam7_grey.png"), smooth(1200, 800)[..., 0])
    names.append("adam7_grey.png")
    # EXIF orientation 6 (turn 90 clockwise): the preview carries the turn.
    exif = Image.Exif()
    exif[0x0112] = 6
    save("turned.png", Image.fromarray(smooth(1500, 1000)), exif=exif.tobytes())

    save("strips.tif", Image.fromarray(rgb), compression="tiff_adobe_deflate")
    tifffile.imwrite(os.path.join(folder, "tiles.tif"), rgb, tile=(256, 256), compression="zlib")
    names.append("tiles.tif")
    tifffile.imwrite(os.path.join(folder, "rgba_tiles.tif"), rgba, tile=(128, 128), extrasamples=[2])
    names.append("rgba_tiles.tif")
    tifffile.imwrite(os.path.join(folder, "rgb16.tif"), deep, photometric="rgb")
    names.append("rgb16.tif")
    tifffile.imwrite(os.path.join(folder, "planar.tif"), np.moveaxis(rgb, -1, 0), photometric="rgb",
                     planarconfig="separate", rowsperstrip=8)
    names.append("planar.tif")
    save("grey.tif", Image.fromarray(rgb[..., 1]))
    save("cmyk.tif", Image.fromarray(rgb).convert("CMYK"))
    # A reduced image a quarter the size in a sub-page, as a layered writer stores one.
    with tifffile.TiffWriter(os.path.join(folder, "subifd.tif")) as tif:
        tif.write(rgb, subifds=1, photometric="rgb", rowsperstrip=16)
        small = np.asarray(Image.fromarray(rgb).resize((375, 250), Image.BOX))
        tif.write(small, subfiletype=1, photometric="rgb")
    names.append("subifd.tif")
    # Pages after the first: another picture of its shape not marked as reduced, and a marked one
    # of another shape; neither is the first page's preview.
    with tifffile.TiffWriter(os.path.join(folder, "pages.tif")) as tif:
        tif.write(rgb, photometric="rgb")
        tif.write(255 - rgb, photometric="rgb")
        tif.write(np.zeros((300, 300, 3), np.uint8), subfiletype=1, photometric="rgb")
    names.append("pages.tif")
    # The reduced page is the preview's source: here, unlike any honest file, it differs from the
    # first page (its colours inverted), so only a preview read from it matches its reference.
    with tifffile.TiffWriter(os.path.join(folder, "marked.tif")) as tif:
        tif.write(rgb, photometric="rgb")
        tif.write(255 - np.asarray(Image.fromarray(rgb).resize((600, 400), Image.BOX)), subfiletype=1,
                  photometric="rgb")
    tifffile.imwrite(os.path.join(folder, "marked_page.tif"),
                     255 - np.asarray(Image.fromarray(rgb).resize((600, 400), Image.BOX)), photometric="rgb")
    reference(folder, "marked_page.tif")

    save("lossy.webp", Image.fromarray(rgb), quality=90)
    save("lossless.webp", Image.fromarray(rgb), lossless=True)
    save("alpha.webp", Image.fromarray(rgba), lossless=True)
    save("alpha_lossy.webp", Image.fromarray(rgba), quality=90)

    for name in names:
        reference(folder, name)

    # Cut short where a reduced read would stop before the missing part: an interlaced file in its
    # late passes, a TIFF in its last strips and a file with a reduced page in its first page's data.
    for name, fraction in (("rgb8.png", 0.6), ("adam7_one.png", 0.8), ("strips.tif", 0.7),
                           ("tiles.tif", 0.9), ("subifd.tif", 0.5), ("lossy.webp", 0.7),
                           ("lossless.webp", 0.7)):
        cut(folder, name, fraction)


if __name__ == "__main__":
    main(sys.argv[1])
