#!/usr/bin/python3
"""Writes the still-image files the decoder tests open: common formats with PIL and tifffile, HEIC
and AVIF with heif-enc, and a small uncompressed DNG with tifffile. Where a test compares decoded
pixels with an independent reader, the reader's result is written beside the file as
"<name>.ref.png" (PIL, tifffile or heif-convert). Every file is written under a temporary name and
renamed, so an interrupted run never leaves a half-written fixture that looks complete.

usage: make_still_fixtures.py OUTPUT_FOLDER [--large]
--large also writes one large file per format for the benchmark (into OUTPUT_FOLDER).
"""

import io
import os
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

import numpy as np
import tifffile
from PIL import Image, ImageCms


def publish(out, name, data):
    """Writes bytes to out/name through a temporary file in the same folder."""
    fd, tmp = tempfile.mkstemp(prefix=".tmp-", dir=out)
    with os.fdopen(fd, "wb") as f:
        f.write(data)
    os.replace(tmp, os.path.join(out, name))


def pil_bytes(image, fmt, **options):
    buf = io.BytesIO()
    image.save(buf, fmt, **options)
    return buf.getvalue()


def quadrants(width, height, colours):
    """RGB picture whose four quadrants (top-left, top-right, bottom-left, bottom-right) have the
    given colours, so rotations and channel order can be read back from corner pixels."""
    a = np.zeros((height, width, 3), np.uint8)
    h2, w2 = height // 2, width // 2
    a[:h2, :w2] = colours[0]
    a[:h2, w2:] = colours[1]
    a[h2:, :w2] = colours[2]
    a[h2:, w2:] = colours[3]
    return a


QUADS = [(220, 30, 30), (30, 200, 40), (40, 50, 210), (240, 240, 240)]


def exif_with_orientation(value):
    exif = Image.Exif()
    exif[0x0112] = value
    return exif.tobytes()


def png16_rgb(width, height, rgb16):
    """A 16-bit RGB PNG (PIL writes 16 bits for grey only): rgb16 is an (h, w, 3) uint16 array."""
    raw = b"".join(b"\x00" + rgb16[y].astype(">u2").tobytes() for y in range(height))

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 16, 2, 0, 0, 0)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 6)) + chunk(b"IEND", b"")


def adam7_png(rgb):
    """An interlaced (Adam7) 8-bit RGB PNG of an (h, w, 3) uint8 array; PIL writes none."""
    height, width = rgb.shape[:2]
    raw = bytearray()
    for x0, y0, dx, dy in ((0, 0, 8, 8), (4, 0, 8, 8), (0, 4, 4, 8), (2, 0, 4, 4), (0, 2, 2, 4), (1, 0, 2, 2),
                           (0, 1, 1, 2)):
        part = rgb[y0::dy, x0::dx]
        if part.shape[0] and part.shape[1]:
            rows = np.concatenate([np.zeros((part.shape[0], 1), np.uint8), part.reshape(part.shape[0], -1)], axis=1)
            raw += rows.tobytes()

    def chunk(kind, body):
        return struct.pack(">I", len(body)) + kind + body + struct.pack(">I", zlib.crc32(kind + body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 1)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(bytes(raw), 6)) + chunk(
        b"IEND", b"")


def heif_enc(out, name, png_bytes, *args):
    with tempfile.TemporaryDirectory(dir=out) as work:
        src = os.path.join(work, "in.png")
        with open(src, "wb") as f:
            f.write(png_bytes)
        dst = os.path.join(work, "out.heic")
        subprocess.run(["heif-enc", "-q", "90", *args, "-o", dst, src], check=True,
                       stdout=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            publish(out, name, f.read())


def heif_convert(out, source_name, name):
    """heif-convert's decode of out/source_name (libheif, as the decoder uses it) as a PNG."""
    with tempfile.TemporaryDirectory(dir=out) as work:
        dst = os.path.join(work, "out.png")
        subprocess.run(["heif-convert", os.path.join(out, source_name), dst], check=True,
                       stdout=subprocess.DEVNULL)
        with open(dst, "rb") as f:
            publish(out, name, f.read())


def png_bytes(array, mode):
    return pil_bytes(Image.fromarray(array, mode), "PNG")


def patch_tiff_size(data, width, height):
    """The TIFF with its first page's ImageWidth and ImageLength changed (both written as LONG)."""
    data = bytearray(data)
    with tifffile.TiffFile(io.BytesIO(bytes(data))) as tif:
        tags = tif.pages[0].tags
        places = [(tags[256].offset, width), (tags[257].offset, height)]
    for offset, value in places:
        # An IFD entry: tag (2), type (2), count (4), value (4), little-endian as tifffile writes.
        data[offset + 2:offset + 4] = struct.pack("<H", 4)
        data[offset + 4:offset + 8] = struct.pack("<I", 1)
        data[offset + 8:offset + 12] = struct.pack("<I", value)
    return bytes(data)


def bayer_dng(width, height, orientation=1, thumbnail=None):
    """An uncompressed RGGB Bayer DNG: 16-bit samples holding 12-bit data, black 256, white 4095.
    Left half a warm orange scene, right half a cool blue one (as stored; `orientation` is the
    TIFF orientation a viewer applies). With `thumbnail` (8-bit RGB array) the first IFD holds that
    uncompressed preview and the raw data goes into its SubIFD, as DNG converters write them."""
    r = np.zeros((height, width), np.float64)
    g = np.zeros_like(r)
    b = np.zeros_like(r)
    half = width // 2
    r[:, :half], g[:, :half], b[:, :half] = 0.80, 0.45, 0.15
    r[:, half:], g[:, half:], b[:, half:] = 0.15, 0.35, 0.80
    cfa = np.zeros((height, width), np.float64)
    cfa[0::2, 0::2] = r[0::2, 0::2]
    cfa[0::2, 1::2] = g[0::2, 1::2]
    cfa[1::2, 0::2] = g[1::2, 0::2]
    cfa[1::2, 1::2] = b[1::2, 1::2]
    black, white = 256, 4095
    data = (black + cfa * (white - black)).round().astype(np.uint16)

    def srational(values, den=10000):
        out = []
        for v in values:
            out += [int(round(v * den)), den]
        return tuple(out)

    # sRGB D65 XYZ -> camera matrix for a camera that sees sRGB primaries.
    xyz_to_srgb = [3.2406, -1.5372, -0.4986, -0.9689, 1.8758, 0.0415, 0.0557, -0.2040, 1.0570]
    extratags = [
        (274, 3, 1, orientation, True),  # Orientation
        (271, 2, 0, "Pixelmend", True),  # Make
        (272, 2, 0, "Test Camera", True),  # Model
        (50706, 1, 4, (1, 4, 0, 0), True),  # DNGVersion
        (50707, 1, 4, (1, 1, 0, 0), True),  # DNGBackwardVersion
        (50708, 2, 0, "Pixelmend Test Camera", True),  # UniqueCameraModel
        (33421, 3, 2, (2, 2), True),  # CFARepeatPatternDim
        (33422, 1, 4, (0, 1, 1, 2), True),  # CFAPattern RGGB
        (50710, 1, 3, (0, 1, 2), True),  # CFAPlaneColor
        (50711, 3, 1, 1, True),  # CFALayout
        (50714, 3, 1, black, True),  # BlackLevel
        (50717, 3, 1, white, True),  # WhiteLevel
        (50721, 10, 9, srational(xyz_to_srgb), True),  # ColorMatrix1
        (50778, 3, 1, 21, True),  # CalibrationIlluminant1 D65
        (50728, 5, 3, (1, 1, 1, 1, 1, 1), True),  # AsShotNeutral
    ]
    buf = io.BytesIO()
    if thumbnail is None:
        tifffile.imwrite(buf, data, photometric=32803, planarconfig="contig", subfiletype=0,
                         extratags=extratags, metadata=None)
        return buf.getvalue()
    # Camera-wide tags in the first IFD, the raw description in the SubIFD.
    first = [t for t in extratags if t[0] in (274, 271, 272, 50706, 50707, 50708, 50721, 50778, 50728)]
    raw = [t for t in extratags if t not in first]
    with tifffile.TiffWriter(buf) as tif:
        tif.write(thumbnail, photometric="rgb", subfiletype=1, subifds=1, extratags=first, metadata=None)
        tif.write(data, photometric=32803, planarconfig="contig", subfiletype=0, extratags=raw, metadata=None)
    return buf.getvalue()


def mono_dng(width, height):
    """A monochrome (LinearRaw, one sample) DNG: a left-to-right ramp, 16-bit, white 65535."""
    ramp = np.tile(np.linspace(2000, 60000, width).astype(np.uint16), (height, 1))
    extratags = [
        (50706, 1, 4, (1, 4, 0, 0), True),  # DNGVersion
        (50708, 2, 0, "Pixelmend Mono Camera", True),  # UniqueCameraModel
        (50717, 3, 1, 65535, True),  # WhiteLevel
    ]
    buf = io.BytesIO()
    # tifffile wants three samples for LinearRaw: write BlackIsZero, then change the tag in place.
    tifffile.imwrite(buf, ramp, photometric="minisblack", subfiletype=0, extratags=extratags, metadata=None)
    data = bytearray(buf.getvalue())
    with tifffile.TiffFile(io.BytesIO(bytes(data))) as tif:
        offset = tif.pages[0].tags[262].valueoffset
    data[offset:offset + 2] = struct.pack("<H", 34892)
    return bytes(data)


def common_fixtures(out):
    # grey, grey with alpha, RGBA
    grey = np.tile(np.arange(64, dtype=np.uint8) * 4, (48, 1))
    publish(out, "grey.png", pil_bytes(Image.fromarray(grey, "L"), "PNG"))
    la = np.dstack([grey, np.full_like(grey, 77)])
    publish(out, "grey_alpha.png", pil_bytes(Image.fromarray(la, "LA"), "PNG"))
    rgba = np.zeros((48, 64, 4), np.uint8)
    rgba[:] = (200, 100, 50, 128)
    publish(out, "rgba.png", pil_bytes(Image.fromarray(rgba, "RGBA"), "PNG"))
    # 16-bit grey and 16-bit RGB, full white
    publish(out, "deep16.png", pil_bytes(Image.fromarray(np.full((40, 60), 65535, np.uint16), "I;16"), "PNG"))
    rgb16 = np.zeros((40, 60, 3), np.uint16)
    rgb16[:] = (65535, 32768, 0)
    publish(out, "deep16_rgb.png", png16_rgb(60, 40, rgb16))
    # 32-bit float and 32-bit signed TIFFs
    f32 = np.zeros((30, 40, 3), np.float32)
    f32[:] = (1.0, 0.5, 0.0)
    buf = io.BytesIO()
    tifffile.imwrite(buf, f32, photometric="rgb")
    publish(out, "float32.tif", buf.getvalue())
    i32 = np.zeros((30, 40), np.int32)
    i32[:, :20] = 2**31 - 1
    i32[:, 20:] = -5
    buf = io.BytesIO()
    tifffile.imwrite(buf, i32, photometric="minisblack")
    publish(out, "int32.tif", buf.getvalue())
    # a grey TIFF with an alpha channel (OpenCV keeps two channels for it)
    buf = io.BytesIO()
    tifffile.imwrite(buf, la, photometric="minisblack", extrasamples=[2])
    publish(out, "grey_alpha.tif", buf.getvalue())
    # EXIF orientation
    big = Image.fromarray(quadrants(4000, 3000, QUADS), "RGB")
    publish(out, "rot6.jpg", pil_bytes(big, "JPEG", quality=90, exif=exif_with_orientation(6)))
    small = Image.fromarray(quadrants(80, 60, QUADS), "RGB")
    publish(out, "rot2.jpg", pil_bytes(small, "JPEG", quality=95, exif=exif_with_orientation(2)))
    publish(out, "plain.jpg", pil_bytes(small, "JPEG", quality=95))
    # preview fitting
    for (w, h) in [(100, 50), (4000, 1000), (1000, 4000), (1, 3000)]:
        publish(out, "size_%dx%d.png" % (w, h), pil_bytes(Image.new("RGB", (w, h), (10, 120, 230)), "PNG"))
    # ICC profile
    icc = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    publish(out, "icc.png", pil_bytes(small, "PNG", icc_profile=icc))
    publish(out, "icc.jpg", pil_bytes(small, "JPEG", quality=95, icc_profile=icc))
    # other formats
    publish(out, "quads.webp", pil_bytes(small, "WEBP", lossless=True))
    publish(out, "quads.tif", pil_bytes(small, "TIFF"))
    publish(out, "quads.bmp", pil_bytes(small, "BMP"))
    publish(out, "quads.jp2", pil_bytes(small, "JPEG2000", irreversible=False))
    # An animated WebP of two frames, and its first frame as PIL reads it.
    animated = pil_bytes(small, "WEBP", save_all=True, lossless=True, duration=100, loop=0,
                         append_images=[Image.new("RGB", small.size, (200, 30, 30))])
    publish(out, "animated.webp", animated)
    publish(out, "animated.webp.ref.png", pil_bytes(Image.open(io.BytesIO(animated)).convert("RGB"), "PNG"))
    orientation_fixtures(out)
    alpha_and_colour_fixtures(out)
    budget_fixtures(out)
    # bad input
    publish(out, "not_image.png", b"this is a text file, not a picture\n" * 4)
    publish(out, "empty.png", b"")
    whole = pil_bytes(big, "JPEG", quality=90)
    publish(out, "truncated.jpg", whole[: len(whole) // 3])
    png = pil_bytes(small, "PNG")
    publish(out, "truncated.png", png[: len(png) // 2])
    progressive = pil_bytes(big, "JPEG", quality=90, progressive=True)
    publish(out, "truncated_progressive.jpg", progressive[: len(progressive) // 3])
    buf = io.BytesIO()
    tifffile.imwrite(buf, quadrants(400, 300, QUADS), photometric="rgb", rowsperstrip=16)
    tif = buf.getvalue()
    publish(out, "truncated.tif", tif[: len(tif) // 2])
    webp = pil_bytes(Image.fromarray(quadrants(400, 300, QUADS), "RGB"), "WEBP", lossless=True)
    publish(out, "truncated.webp", webp[: len(webp) // 2])
    # Cut before the part that says what the picture is: a JPEG's frame header, a TIFF's first
    # directory (its entry count kept); BMP and JPEG 2000 cut in their data.
    publish(out, "truncated_header.jpg", whole[: whole.find(b"\xff\xc0")])
    ifd = struct.unpack("<I", tif[4:8])[0] if tif[:2] == b"II" else struct.unpack(">I", tif[4:8])[0]
    publish(out, "truncated_directory.tif", tif[: ifd + 2])
    bmp = pil_bytes(Image.fromarray(quadrants(400, 300, QUADS), "RGB"), "BMP")
    publish(out, "truncated.bmp", bmp[: len(bmp) // 2])
    jp2 = pil_bytes(Image.fromarray(quadrants(400, 300, QUADS), "RGB"), "JPEG2000", irreversible=False)
    publish(out, "truncated.jp2", jp2[: len(jp2) // 2])
    os.makedirs(os.path.join(out, "folder.png"), exist_ok=True)


def photo_like(width, height, seed):
    """An RGB picture with smooth gradients, edges and noise, different in every corner and not
    symmetric, so any turn or mirror shows."""
    rng = np.random.default_rng(seed)
    y, x = np.mgrid[0:height, 0:width].astype(np.float32)
    pic = np.dstack([x / width * 200, y / height * 180, (x * 0.6 + y * 0.3) % 97 * 2.5])
    pic[: height // 3, : width // 4] = (230, 40, 30)
    pic[height // 2:, width - width // 5:] = (20, 60, 220)
    pic += rng.normal(0, 6, pic.shape)
    return np.clip(pic, 0, 255).astype(np.uint8)


def orientation_fixtures(out):
    """Each EXIF/TIFF orientation, with PIL's upright picture (ImageOps.exif_transpose) beside it."""
    from PIL import ImageOps
    stored = photo_like(96, 64, 1)
    for value in range(1, 9):
        jpg = pil_bytes(Image.fromarray(stored, "RGB"), "JPEG", quality=92, exif=exif_with_orientation(value))
        publish(out, "orient_%d.jpg" % value, jpg)
        upright = ImageOps.exif_transpose(Image.open(io.BytesIO(jpg))).convert("RGB")
        publish(out, "orient_%d.jpg.ref.png" % value, pil_bytes(upright, "PNG"))
        # The same pixels losslessly: exif_transpose of a PNG carrying the orientation.
        carrier = pil_bytes(Image.fromarray(stored, "RGB"), "PNG", exif=exif_with_orientation(value))
        upright = ImageOps.exif_transpose(Image.open(io.BytesIO(carrier))).convert("RGB")
        for kind, options in (("strip", {"rowsperstrip": 7}), ("tiled", {"tile": (16, 16)})):
            buf = io.BytesIO()
            tifffile.imwrite(buf, stored, photometric="rgb", extratags=[(274, 3, 1, value, True)], **options)
            name = "orient_%s_%d.tif" % (kind, value)
            publish(out, name, buf.getvalue())
            # PIL's TIFF reader turns the page by its tag itself (and exif_transpose would turn it
            # again): what it reads must be the same upright picture.
            read = Image.open(io.BytesIO(buf.getvalue())).convert("RGB")
            if read.tobytes() != upright.tobytes() or read.size != upright.size:
                raise SystemExit("PIL's TIFF reading of orientation %d disagrees with exif_transpose" % value)
            publish(out, name + ".ref.png", pil_bytes(upright, "PNG"))


def alpha_and_colour_fixtures(out):
    """RGBA TIFFs with straight and premultiplied alpha, a CMYK TIFF, an AVIF with alpha."""
    rgb = photo_like(64, 48, 2)
    alpha = np.tile(np.linspace(0, 255, 64).astype(np.uint8), (48, 1))
    alpha[:8] = 255
    rgba = np.dstack([rgb, alpha])
    buf = io.BytesIO()
    tifffile.imwrite(buf, rgba, photometric="rgb", extrasamples=["unassalpha"])
    publish(out, "alpha_straight.tif", buf.getvalue())
    # tifffile's samples as stored are the reference: straight alpha means no change.
    publish(out, "alpha_straight.tif.ref.png", png_bytes(tifffile.imread(io.BytesIO(buf.getvalue())), "RGBA"))
    premultiplied = rgba.copy()
    premultiplied[..., :3] = (rgb.astype(np.uint32) * alpha[..., None] // 255).astype(np.uint8)
    buf = io.BytesIO()
    tifffile.imwrite(buf, premultiplied, photometric="rgb", extrasamples=["assocalpha"])
    publish(out, "alpha_premultiplied.tif", buf.getvalue())
    publish(out, "alpha_premultiplied.tif.ref.png",
            pil_bytes(Image.open(io.BytesIO(buf.getvalue())).convert("RGBA"), "PNG"))
    cmyk = np.dstack([rgb[..., 0], rgb[..., 1], rgb[..., 2], (alpha // 3).astype(np.uint8)])
    buf = io.BytesIO()
    tifffile.imwrite(buf, cmyk, photometric="separated")
    publish(out, "cmyk.tif", buf.getvalue())
    publish(out, "cmyk.tif.ref.png", pil_bytes(Image.open(io.BytesIO(buf.getvalue())).convert("RGB"), "PNG"))
    # AVIF with an alpha item, and libheif's own decode of it.
    rgba_avif = np.zeros((60, 80, 4), np.uint8)
    rgba_avif[..., :3] = photo_like(80, 60, 3)
    rgba_avif[..., 3] = 255
    rgba_avif[:, 40:, 3] = 0
    rgba_avif[30:, :40, 3] = 128
    heif_enc(out, "alpha.avif", png_bytes(rgba_avif, "RGBA"), "-A")
    heif_convert(out, "alpha.avif", "alpha.avif.ref.png")


def budget_fixtures(out):
    """Pictures whose header states more pixels than the decoders take (their data is small), and a
    panorama wider than the texture side limit but within the pixel budget."""
    buf = io.BytesIO()
    Image.new("RGB", (16, 16), (10, 20, 30)).save(buf, "JPEG", quality=90)
    jpg = bytearray(buf.getvalue())
    sof = jpg.find(b"\xff\xc0")
    jpg[sof + 5:sof + 9] = struct.pack(">HH", 30000, 30000)
    publish(out, "bomb.jpg", bytes(jpg))
    # A whole, valid grey PNG of 20000 x 20000 zeros: under a megabyte.
    z = zlib.compressobj(9)
    row = b"\x00" * 20001
    body = b"".join(z.compress(row) for _ in range(20000)) + z.flush()

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", 20000, 20000, 8, 0, 0, 0, 0)
    publish(out, "bomb.png", b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", body) + chunk(b"IEND", b""))
    buf = io.BytesIO()
    tifffile.imwrite(buf, np.zeros((4, 4, 3), np.uint8), photometric="rgb")
    publish(out, "bomb.tif", patch_tiff_size(buf.getvalue(), 30000, 30000))
    bmp = bytearray(pil_bytes(Image.new("RGB", (4, 4)), "BMP"))
    bmp[18:26] = struct.pack("<ii", 30000, 30000)
    publish(out, "bomb.bmp", bytes(bmp))
    # A lossless WebP header states its sides in 14 bits each: 16383 x 16383 is 268 megapixels.
    webp = bytearray(pil_bytes(Image.new("RGB", (4, 4)), "WEBP", lossless=True))
    vp8l = webp.find(b"VP8L") + 8
    bits = struct.unpack("<I", webp[vp8l + 1:vp8l + 5])[0]
    bits = (bits & ~0xFFFFFFF) | 16382 | (16382 << 14)
    webp[vp8l + 1:vp8l + 5] = struct.pack("<I", bits)
    publish(out, "bomb.webp", bytes(webp))
    panorama = Image.fromarray(np.tile(np.linspace(0, 255, 17000).astype(np.uint8), (2400, 1)), "L")
    publish(out, "panorama.png", pil_bytes(panorama, "PNG"))


def heic_fixtures(out):
    photo = pil_bytes(Image.fromarray(quadrants(1600, 1200, QUADS), "RGB"), "PNG")
    heif_enc(out, "photo_thumb.heic", photo, "-t", "320")
    heif_enc(out, "photo_nothumb.heic", pil_bytes(Image.fromarray(quadrants(640, 480, QUADS), "RGB"), "PNG"))
    rgba = np.zeros((120, 160, 4), np.uint8)
    rgba[:] = (200, 100, 50, 255)
    rgba[:, 80:, 3] = 0
    heif_enc(out, "alpha.heic", pil_bytes(Image.fromarray(rgba, "RGBA"), "PNG"), "-t", "64", "--no-thumb-alpha")
    rgb16 = np.zeros((96, 128, 3), np.uint16)
    rgb16[:] = (60000, 30000, 5000)
    heif_enc(out, "ten_bit.heic", png16_rgb(128, 96, rgb16), "-b", "10")
    heif_enc(out, "small.heic", pil_bytes(Image.new("RGB", (100, 50), (10, 120, 230)), "PNG"))
    icc = ImageCms.ImageCmsProfile(ImageCms.createProfile("sRGB")).tobytes()
    small = Image.fromarray(quadrants(80, 60, QUADS), "RGB")
    heif_enc(out, "icc.heic", pil_bytes(small, "PNG", icc_profile=icc))
    publish(out, "not_heif.heic", b"not a heif file at all\n" * 8)
    with open(os.path.join(out, "small.heic"), "rb") as f:
        small_heic = f.read()
    # A HEIC photo under a JPEG's name, as some phones' exports are.
    publish(out, "heic_named.jpg", small_heic)
    # Every image's size box stating 30000 x 30000.
    bomb = bytearray(small_heic)
    at = bomb.find(b"ispe")
    while at >= 0:
        bomb[at + 8:at + 16] = struct.pack(">II", 30000, 30000)
        at = bomb.find(b"ispe", at + 4)
    publish(out, "bomb.heic", bytes(bomb))
    with open(os.path.join(out, "photo_thumb.heic"), "rb") as f:
        whole = f.read()
    publish(out, "truncated.heic", whole[: len(whole) // 2])
    with open(os.path.join(out, "alpha.avif"), "rb") as f:
        avif = f.read()
    publish(out, "truncated.avif", avif[: len(avif) // 2])


def raw_fixtures(out):
    dng = bayer_dng(600, 400)
    publish(out, "bayer.dng", dng)
    publish(out, "truncated.dng", dng[:2000])
    publish(out, "bayer_portrait.dng", bayer_dng(600, 400, orientation=6))
    preview = quadrants(150, 100, QUADS)
    publish(out, "thumb_portrait.dng", bayer_dng(600, 400, orientation=6, thumbnail=preview))
    publish(out, "mono.dng", mono_dng(64, 48))
    publish(out, "not_raw.cr2", b"definitely not a camera raw file\n" * 16)
    publish(out, "bomb.dng", patch_tiff_size(bayer_dng(60, 40), 30000, 30000))


def large_fixtures(out):
    """One large file per format for the benchmark (a smooth picture, like a photograph)."""
    w, h = 6000, 4000
    y, x = np.mgrid[0:h, 0:w].astype(np.float32)
    pic = np.dstack([(x / w * 255), (y / h * 255), ((x + y) / (w + h) * 255)]).astype(np.uint8)
    image = Image.fromarray(pic, "RGB")
    publish(out, "large.jpg", pil_bytes(image, "JPEG", quality=92))
    # Edges and noise as in a photograph: entropy decoding weighs as it does in a camera's file.
    publish(out, "large_photo.jpg", pil_bytes(Image.fromarray(photo_like(w, h, 4), "RGB"), "JPEG", quality=92))
    photo = photo_like(w, h, 4)
    publish(out, "large.png", pil_bytes(image, "PNG", compress_level=6))
    publish(out, "large_photo.png", pil_bytes(Image.fromarray(photo, "RGB"), "PNG", compress_level=6))
    publish(out, "large_adam7.png", adam7_png(photo))
    publish(out, "large.tif", pil_bytes(image, "TIFF"))
    publish(out, "large_photo_deflate.tif", pil_bytes(Image.fromarray(photo, "RGB"), "TIFF",
                                                      compression="tiff_adobe_deflate"))
    # Tiled, with a reduced page of a quarter the sides in a sub-page, as layered writers store it.
    layered = io.BytesIO()
    with tifffile.TiffWriter(layered) as tif:
        tif.write(photo, subifds=1, photometric="rgb", tile=(256, 256), compression="zlib")
        tif.write(np.asarray(Image.fromarray(photo, "RGB").resize((w // 4, h // 4), Image.BOX)), subfiletype=1,
                  photometric="rgb", tile=(256, 256), compression="zlib")
    publish(out, "large_layered.tif", layered.getvalue())
    publish(out, "large.webp", pil_bytes(image, "WEBP", quality=90))
    publish(out, "large_photo.webp", pil_bytes(Image.fromarray(photo, "RGB"), "WEBP", quality=90))
    publish(out, "large_lossless.webp", pil_bytes(Image.fromarray(photo, "RGB"), "WEBP", lossless=True))
    publish(out, "large.bmp", pil_bytes(image, "BMP"))
    publish(out, "large.jp2", pil_bytes(image.resize((3000, 2000)), "JPEG2000", irreversible=True))
    heif_enc(out, "large.heic", pil_bytes(image.resize((4000, 3000)), "PNG"), "-t", "320")
    publish(out, "large.dng", bayer_dng(4000, 3000))


def main():
    if len(sys.argv) < 2:
        print(__doc__, file=sys.stderr)
        return 2
    out = sys.argv[1]
    os.makedirs(out, exist_ok=True)
    if shutil.which("heif-enc") is None:
        print("make_still_fixtures: heif-enc is missing (Debian package libheif-examples)", file=sys.stderr)
        return 1
    if "--large" in sys.argv[2:]:
        large_fixtures(out)
        return 0
    common_fixtures(out)
    heic_fixtures(out)
    raw_fixtures(out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
