"""Shared pieces of the super-resolution training tools: the photo list, the
degradation (how a low-resolution image is made), the bicubic kernel the
network starts from, the network itself and the quality measures.

Run everything with Debian's /usr/bin/python3 (python3-torch, python3-pil,
python3-numpy, python3-onnx).
"""

import math
import os

import numpy as np
from PIL import Image

HERE = os.path.dirname(os.path.abspath(__file__))
REPO = os.path.normpath(os.path.join(HERE, "..", ".."))
PHOTO_LIST = os.path.join(HERE, "photos.tsv")
VALIDATION_DIR = os.path.join(REPO, "tests", "data", "sr_validation")

# Package versions the photo list (and its checksums) was made from.
PACKAGES = {
    "lomiri-wallpapers-16.04": "20.04.0-2",
    "lomiri-wallpapers-20.04": "20.04.0-2",
    "mate-backgrounds": "1.26.0-1",
    "palapeli-data": "4:22.12.3-1",
    "plasma-workspace-wallpapers": "4:5.27.5-2",
    "tuxpaint-data": "1:0.9.28-sdl2-1",
    "digikam-data": "4:7.9.0-1",
    "sddm-theme-maldives": "0.19.0-5",
    # Role "extra" only (train_real_sr.py --extra-photos).
    "gcompris-qt-data": "3.1-2",
    "lxqt-themes": "1.2.0-1",
    "python3-sklearn": "1.2.1+dfsg-1",
    "python-matplotlib-data": "3.6.3-1",
    "tuxmath-data": "2.0.3-9",
    # Photos of this package are never trained on: a second held-out set.
    "python3-skimage": "0.19.3-8",
    # Portraits for the face restorer only (roles "face" and "faceheld").
    "scribus-template": "1.2.4.1-6",
    "ruby-rmagick-doc": "4.2.3-2+deb12u1",
    "gramps": "5.1.5-1",
    "qtbase5-examples": "5.15.8+dfsg-11+deb12u3",
    # Portraits found by a systematic search of Debian's packages (role "face").
    "kphotoalbum": "5.9.1-1",
    "petsc3.18-doc": "3.18.5+dfsg1-1",
    "sqlite3-doc": "3.40.1-2+deb12u2",
    "gtkmorph-example": "1:20150712-2",
    "firmware-microbit-micropython-doc": "1.0.1-4",
    "libvlfeat-doc": "0.9.21+full-1",
    "macaulay2-common": "1.21+ds-3",
    "texlive-publishers-doc": "2022.20230122-4",
    "python-xraylarch-doc": "0.9.58+ds1-5",
    "libelementary-data": "1.26.3-1",
}

# Photos larger than this (shorter side, pixels) are reduced by an integer
# factor before use: camera-sized pictures are soft at pixel level and carry
# JPEG noise, and reducing them gives crisp ground truth.
TARGET_SHORT_SIDE = 800

# Bicubic coefficient of OpenCV's INTER_CUBIC, which the application uses for
# its plain resizes; the network's skip branch starts as exactly this filter.
CUBIC_A = -0.75


# Separates a Qt resource file (GCompris packs its pictures into .rcc files) from the picture's
# path inside it in photos.tsv: /usr/share/gcompris-qt/rcc/erase.rcc:/gcompris/.../alpaca.webp
RCC_SEPARATOR = ".rcc:"


def rcc_parts(path):
    """(resource file, path inside it) for a photos.tsv path into a .rcc file, else None."""
    if RCC_SEPARATOR not in path:
        return None
    rcc, inner = path.split(RCC_SEPARATOR, 1)
    return rcc + ".rcc", inner


def read_photo_list():
    """Rows of photos.tsv as dicts (role, package, path, sha256, licence, author)."""
    rows = []
    with open(PHOTO_LIST, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            role, package, path, sha, licence, author = line.rstrip("\n").split("\t")
            rows.append(dict(role=role, package=package, path=path, sha256=sha,
                             licence=licence, author=author))
    names = [photo_name(r) for r in rows]
    twice = sorted({n for n in names if names.count(n) > 1})
    if twice:
        raise ValueError(f"photos.tsv: names used twice: {twice}")
    return rows


def photo_name(row):
    """A short unique name: the file name, or the wallpaper folder for Plasma; a picture inside a
    Qt resource file ("FILE.rcc:/PATH") is named after the resource file and its own name."""
    in_rcc = rcc_parts(row["path"])
    if in_rcc:
        rcc, inner = (os.path.splitext(os.path.basename(p))[0] for p in in_rcc)
        return f"{rcc}-{inner}"
    parts = row["path"].strip("/").split("/")
    if row["package"] == "plasma-workspace-wallpapers":
        return parts[3]
    stem = os.path.splitext(parts[-1])[0]
    # A file named for its role rather than its subject is named after its package.
    if stem.endswith("background") or stem == "example":
        return f"{row['package']}-{stem}"
    return stem


def prepared_path(work, row):
    return os.path.join(work, "hr", row["role"], photo_name(row) + ".png")


def load_rgb(path):
    with Image.open(path) as im:
        return np.asarray(im.convert("RGB"), dtype=np.uint8).copy()


def reduce_photo(im):
    """Reduce a large photo by an integer factor (Lanczos) to clean ground truth."""
    w, h = im.size
    k = max(1, min(w, h) // TARGET_SHORT_SIDE)
    if k == 1:
        return im
    return im.resize((w // k, h // k), Image.LANCZOS)


def degrade(hr, scale):
    """The low-resolution image of an 8-bit HR array: cropped to a multiple of
    the scale, then PIL bicubic (antialiased, a = -0.5) down by the scale,
    kept 8-bit. Returns (hr_cropped, lr)."""
    h, w = hr.shape[:2]
    h, w = h - h % scale, w - w % scale
    hr = hr[:h, :w]
    lr = Image.fromarray(hr).resize((w // scale, h // scale), Image.BICUBIC)
    return hr, np.asarray(lr, dtype=np.uint8).copy()


def cubic_weight(x, a=CUBIC_A):
    x = abs(x)
    if x <= 1:
        return ((a + 2) * x - (a + 3)) * x * x + 1
    if x < 2:
        return ((a * x - 5 * a) * x + 8 * a) * x - 4 * a
    return 0.0


def cubic_phase_kernels(scale):
    """For each output phase i of an integer upscale, the 5 weights applied to
    input pixels -2..2 around the phase's source pixel (half-pixel centres,
    as OpenCV's resize maps coordinates)."""
    kernels = np.zeros((scale, 5), dtype=np.float64)
    for i in range(scale):
        d = (i + 0.5) / scale - 0.5
        s = math.floor(d)
        t = d - s
        for k in range(-1, 3):
            kernels[i, s + k + 2] = cubic_weight(k - t)
    return kernels


def bicubic_skip_weights(scale):
    """Depthwise conv weights [3*r*r, 1, 5, 5] whose pixel-shuffled output on a
    replicate-padded input is OpenCV's INTER_CUBIC upscale by r."""
    k = cubic_phase_kernels(scale)
    w = np.zeros((3 * scale * scale, 1, 5, 5), dtype=np.float32)
    for c in range(3):
        for i in range(scale):
            for j in range(scale):
                w[c * scale * scale + i * scale + j, 0] = np.outer(k[i], k[j])
    return w


def make_network(scale):
    import torch
    from torch import nn
    import torch.nn.functional as F

    class Espcn(nn.Module):
        """ESPCN-style upscaler on the low-resolution grid: a small conv body
        predicts the sub-pixel detail that a bicubic skip branch misses."""

        def __init__(self, r):
            super().__init__()
            self.r = r
            self.body = nn.Sequential(
                nn.Conv2d(3, 64, 5, padding=2), nn.ReLU(inplace=True),
                nn.Conv2d(64, 32, 3, padding=1), nn.ReLU(inplace=True),
                nn.Conv2d(32, 3 * r * r, 3, padding=1))
            self.skip = nn.Conv2d(3, 3 * r * r, 5, groups=3, bias=False)
            self.shuffle = nn.PixelShuffle(r)
            with torch.no_grad():
                self.skip.weight.copy_(torch.from_numpy(bicubic_skip_weights(r)))
                # The untrained network is exactly bicubic.
                self.body[-1].weight.zero_()
                self.body[-1].bias.zero_()

        def forward(self, x):
            detail = self.body(x - 0.5)
            base = self.skip(F.pad(x, (2, 2, 2, 2), mode="replicate"))
            return self.shuffle(detail + base)

    return Espcn(scale)


class Clipped:
    """Wraps the network for export: output clipped to 0..1."""

    @staticmethod
    def wrap(net):
        import torch
        from torch import nn

        class _Clipped(nn.Module):
            def __init__(self, inner):
                super().__init__()
                self.inner = inner

            def forward(self, images):
                return torch.clamp(self.inner(images), 0.0, 1.0)

        return _Clipped(net)


def bicubic_upscale(lr, scale):
    """OpenCV INTER_CUBIC upscale of a float HxWx3 array (values kept as float)."""
    import torch
    import torch.nn.functional as F
    w = torch.from_numpy(bicubic_skip_weights(scale))
    x = torch.from_numpy(np.ascontiguousarray(lr.transpose(2, 0, 1)))[None].float()
    with torch.no_grad():
        y = F.pixel_shuffle(F.conv2d(F.pad(x, (2, 2, 2, 2), mode="replicate"), w, groups=3), scale)
    return y[0].numpy().transpose(1, 2, 0)


def run_network(net, lr_u8):
    """The network on an 8-bit HxWx3 image; float HxWx3 output clipped to 0..1."""
    import torch
    x = torch.from_numpy(np.ascontiguousarray(lr_u8.transpose(2, 0, 1)))[None].float() / 255.0
    with torch.no_grad():
        y = net(x).clamp(0.0, 1.0)
    return y[0].numpy().transpose(1, 2, 0)


def to_u8(img):
    return np.clip(np.rint(np.asarray(img, dtype=np.float64) * 255.0), 0, 255).astype(np.uint8)


def luma(u8):
    """BT.601 studio-range Y (16..235) of an 8-bit RGB image, as MATLAB's rgb2ycbcr."""
    x = u8.astype(np.float64) / 255.0
    return 16.0 + 65.481 * x[..., 0] + 128.553 * x[..., 1] + 24.966 * x[..., 2]


def psnr(a, b, shave):
    """(Y-PSNR, RGB-PSNR) in dB of two 8-bit RGB images, `shave` border pixels left out."""
    if shave:
        a = a[shave:-shave, shave:-shave]
        b = b[shave:-shave, shave:-shave]
    mse_y = np.mean((luma(a) - luma(b)) ** 2)
    mse_rgb = np.mean((a.astype(np.float64) - b.astype(np.float64)) ** 2)
    return 10 * math.log10(255.0 ** 2 / mse_y), 10 * math.log10(255.0 ** 2 / mse_rgb)


# 1x restoration: degradations the network learns to undo. Qualities reach up to 95 and a share of
# patches is nearly clean: a network that only ever saw heavy artefacts took the fine detail of
# clean pictures for artefacts and smoothed it away.
JPEG_QUALITY = (20, 95)
BLUR_SHARE = 0.3
BLUR_SIGMA_MAX = 0.8
NOISE_SHARE = 0.3
NOISE_SIGMA_MAX = 3.0  # in 8-bit levels
CLEAN_SHARE = 0.25     # share of training patches only at quality 95-100, so clean pictures come
                       # back unchanged


def jpeg(u8, quality):
    """8-bit RGB array through PIL's JPEG encoder (4:2:0) and back."""
    import io
    buf = io.BytesIO()
    Image.fromarray(u8).save(buf, format="JPEG", quality=int(quality))
    buf.seek(0)
    with Image.open(buf) as im:
        return np.asarray(im.convert("RGB"), dtype=np.uint8).copy()


def degrade_restore(rng, hr):
    """A randomly degraded copy of an 8-bit RGB patch: sometimes mild Gaussian blur, sometimes mild
    noise, then JPEG at quality 20-95; or, for CLEAN_SHARE of the patches, JPEG at quality 95-100."""
    from PIL import ImageFilter
    if rng.random() < CLEAN_SHARE:
        return jpeg(hr, rng.integers(95, 101))
    img = hr
    if rng.random() < BLUR_SHARE:
        sigma = rng.uniform(0.2, BLUR_SIGMA_MAX)
        img = np.asarray(Image.fromarray(img).filter(ImageFilter.GaussianBlur(sigma)), dtype=np.uint8)
    if rng.random() < NOISE_SHARE:
        noise = rng.uniform(0.5, NOISE_SIGMA_MAX)
        img = np.clip(img.astype(np.float64) + rng.normal(0.0, noise, img.shape), 0, 255)
        img = np.rint(img).astype(np.uint8)
    return jpeg(img, rng.integers(JPEG_QUALITY[0], JPEG_QUALITY[1] + 1))


# The gate of the 1x network: how coarse a JPEG grid the input carries. At the grid's phase, the
# low-frequency DCT coefficients of a JPEG sit on multiples of their quantisation steps. Between
# about 2.5 levels and 0.45 of the coefficient's entry in the standard luminance table lie the steps
# of quality 80 and above (and their multiples), but no multiple of a step of quality 75 or below
# (the lower edge stays clear of rounding and clipping noise, which a coarse JPEG has too):
# at that phase such values almost vanish on a coarse JPEG, and are as common there as at the
# other phases on a fine or grid-free picture. The gate compares the phase with the fewest such
# values against all phases, over the whole input tile, whatever offset it starts at.
LUMA_TABLE = np.array([
    [16, 11, 10, 16, 24, 40, 51, 61],
    [12, 12, 14, 19, 26, 58, 60, 55],
    [14, 13, 16, 24, 40, 57, 69, 56],
    [14, 17, 22, 29, 51, 87, 80, 62],
    [18, 22, 37, 56, 68, 109, 103, 77]])
GATE_COEFFICIENTS = tuple((u, v) for u in range(5) for v in range(5) if 0 < u + v <= 4)
GATE_LOW = (2.0, 2.5)  # |coefficient| ramps in over 2.0-2.5 levels ...
GATE_HIGH = 0.45       # ... and out over the half level up to this share of its table entry + 0.25
GATE_EPS = 0.05  # a flat tile, with next to no such values anywhere, measures near 1


def dct_filters(coefficients):
    """Orthonormal 8x8 DCT basis images [len, 1, 8, 8], as JPEG's forward transform."""
    d = np.array([[math.sqrt((1 if u == 0 else 2) / 8) * math.cos((2 * x + 1) * u * math.pi / 16)
                   for x in range(8)] for u in range(8)])
    return np.stack([np.outer(d[u], d[v]) for u, v in coefficients])[:, None].astype(np.float32)


def make_quality_gate():
    import torch
    from torch import nn
    import torch.nn.functional as F

    class QualityGate(nn.Module):
        """A number in 0..1 per input image: near 1 on a coarsely compressed JPEG (quality 75 and
        below), near 0 on a finely compressed or grid-free one. A fixed measure fed to a learned
        sigmoid; exported with open sizes (any side of 8 or more)."""

        def __init__(self):
            super().__init__()
            self.register_buffer("dct", torch.from_numpy(dct_filters(GATE_COEFFICIENTS)))
            high = [GATE_HIGH * LUMA_TABLE[u, v] + 0.25 for u, v in GATE_COEFFICIENTS]
            self.register_buffer("high", torch.tensor(high, dtype=torch.float32)[None, :, None, None])
            self.scale = nn.Parameter(torch.tensor(-30.0))
            self.bias = nn.Parameter(torch.tensor(9.0))

        def measure(self, x):
            """Per image: (share of mid-sized coefficients at the emptiest phase + eps) over (the
            share at all phases + eps); near 0 on a coarse JPEG, near 1 otherwise. [N]"""
            y = (0.299 * x[:, 0:1] + 0.587 * x[:, 1:2] + 0.114 * x[:, 2:3]) * 255.0
            c = torch.abs(F.conv2d(y, self.dct))
            lo0, lo1 = GATE_LOW
            inside = (torch.clamp((c - lo0) / (lo1 - lo0), 0.0, 1.0) *
                      torch.clamp((self.high - c) / 0.5, 0.0, 1.0)).sum(1, keepdim=True)
            # Whole 8x8 blocks of window positions (a partial last row or column of blocks is left
            # out); the sum per grid phase over them. A side under 15 pixels leaves no block: the
            # shares are then 0 and the measure 1, and the picture passes unchanged.
            n, _, h, w = inside.shape
            rows, cols = h // 8, w // 8
            blocks = inside[:, :, :rows * 8, :cols * 8].reshape(n, rows, 8, cols, 8)
            share = blocks.sum(dim=(1, 3)).reshape(n, 64) / torch.clamp(
                torch.ones_like(blocks).sum(dim=(1, 2, 3, 4)) / 64.0, min=1.0)[:, None]
            return (share.min(1).values + GATE_EPS) / (share.mean(1) + GATE_EPS)

        def forward(self, x):
            return torch.sigmoid(self.scale * self.measure(x) + self.bias)

    return QualityGate()


def make_restorer():
    """Residual 1x restoration network: a small conv body adds a correction to its input, scaled by
    a gate in 0..1 from the input as a whole, so a finely compressed or clean picture comes back as
    it went in."""
    import torch
    from torch import nn

    class Restorer(nn.Module):
        def __init__(self, width=32):
            super().__init__()
            # Leaky units and a small random last layer: with plain ReLUs and a zeroed last layer the
            # early layers drifted on noise-sized steps until every unit was dead, and the network
            # stayed the identity.
            act = lambda: nn.LeakyReLU(0.1, inplace=True)  # noqa: E731
            self.body = nn.Sequential(
                nn.Conv2d(3, width, 5, padding=2), act(),
                nn.Conv2d(width, width, 3, padding=1), act(),
                nn.Conv2d(width, width, 3, padding=1), act(),
                nn.Conv2d(width, width, 3, padding=1), act(),
                nn.Conv2d(width, 3, 3, padding=1))
            self.gate = make_quality_gate()
            self.gated = True  # off while the body learns, before the gate is fitted
            with torch.no_grad():
                # The untrained network stays close to the identity.
                self.body[-1].weight.mul_(0.1)
                self.body[-1].bias.zero_()

        def forward(self, x):
            correction = self.body(x - 0.5)
            if self.gated:
                correction = self.gate(x)[:, None, None, None] * correction
            return x + correction

    return Restorer()


# Upscalers for real photographs: a residual body of 3x3 convolutions on the low-resolution grid
# (FEATURES channels, BLOCKS residual blocks of two convolutions each), pixel shuffle at the end and
# the same bicubic skip branch as the small network, so the untrained network is exactly bicubic.
LARGE = {2: dict(features=32, blocks=6), 4: dict(features=48, blocks=4)}


def make_large_network(scale, features=None, blocks=None):
    from contextlib import nullcontext
    import torch
    from torch import nn
    import torch.nn.functional as F

    cfg = LARGE[scale]
    c = features or cfg["features"]
    n = blocks or cfg["blocks"]

    class Block(nn.Module):
        def __init__(self):
            super().__init__()
            self.conv1 = nn.Conv2d(c, c, 3, padding=1)
            self.conv2 = nn.Conv2d(c, c, 3, padding=1)

        def forward(self, x):
            return x + self.conv2(F.relu(self.conv1(x)))

    class ResidualSr(nn.Module):
        """Residual convolutional upscaler on the low-resolution grid; the body predicts the
        sub-pixel detail (and the compression artefacts to take away) that bicubic misses."""

        def __init__(self, r):
            super().__init__()
            self.r = r
            self.head = nn.Conv2d(3, c, 3, padding=1)
            self.blocks = nn.Sequential(*[Block() for _ in range(n)])
            self.fuse = nn.Conv2d(c, c, 3, padding=1)
            self.tail = nn.Conv2d(c, 3 * r * r, 3, padding=1)
            self.skip = nn.Conv2d(3, 3 * r * r, 5, groups=3, bias=False)
            self.shuffle = nn.PixelShuffle(r)
            with torch.no_grad():
                self.skip.weight.copy_(torch.from_numpy(bicubic_skip_weights(r)))
                # The untrained network is exactly bicubic.
                self.tail.weight.zero_()
                self.tail.bias.zero_()

        # Training may run the body in bfloat16 (twice as fast on CPUs with bf16 dot products);
        # the bicubic skip and the sum stay in float, so the picture itself keeps its precision
        # and only the small detail term is rounded.
        bf16_body = False

        def forward(self, x):
            with torch.autocast("cpu", dtype=torch.bfloat16) if self.bf16_body else nullcontext():
                f = self.head(x - 0.5)
                f = f + self.fuse(self.blocks(f))
                detail = self.tail(F.relu(f))
            if self.bf16_body:
                detail = detail.float()
            base = self.skip(F.pad(x, (2, 2, 2, 2), mode="replicate"))
            return self.shuffle(detail + base)

    return ResidualSr(scale)


# Degradations of the real-photo upscalers' training pairs: the ground truth reduced by PIL's
# bicubic (antialiased) or by area averaging, then for part of the patches slight blur before the
# reduction, mild noise, and JPEG at quality 40-95 with 4:2:0 chroma, at a random grid phase.
REAL_AREA_SHARE = 0.3
REAL_JPEG_SHARE = 0.6
REAL_JPEG_QUALITY = (40, 95)
REAL_BLUR_SHARE = 0.15
REAL_BLUR_SIGMA = (0.3, 0.9)  # in high-resolution pixels, per unit of scale
REAL_NOISE_SHARE = 0.2
REAL_NOISE_SIGMA = (0.5, 2.5)  # in 8-bit levels


def jpeg420(u8, quality):
    import io
    buf = io.BytesIO()
    Image.fromarray(u8).save(buf, format="JPEG", quality=int(quality), subsampling=2)
    buf.seek(0)
    with Image.open(buf) as im:
        return np.asarray(im.convert("RGB"), dtype=np.uint8).copy()


# The qualities most web and camera JPEGs are saved at; the JPEG stage draws its qualities from here
# for a share of its JPEG pairs (REAL_JPEG_QUALITY for the rest).
REAL_JPEG_FOCUS = (60, 85)


def degrade_real(rng, hr, scale, jpeg_share=REAL_JPEG_SHARE, focus_share=0.0):
    """A low-resolution 8-bit image of an 8-bit HR patch whose sides are multiples of 8 * scale:
    returns (lr, hr) cropped together by a random JPEG grid phase (0..7 LR pixels each side).
    jpeg_share is the fraction of patches saved as JPEG; focus_share the fraction of those whose
    quality comes from REAL_JPEG_FOCUS."""
    from PIL import ImageFilter
    h, w = hr.shape[:2]
    img = Image.fromarray(hr)
    if rng.random() < REAL_BLUR_SHARE:
        img = img.filter(ImageFilter.GaussianBlur(rng.uniform(*REAL_BLUR_SIGMA) * scale / 2))
    method = Image.BOX if rng.random() < REAL_AREA_SHARE else Image.BICUBIC
    lr = np.asarray(img.resize((w // scale, h // scale), method), dtype=np.uint8)
    if rng.random() < REAL_NOISE_SHARE:
        noisy = lr.astype(np.float64) + rng.normal(0.0, rng.uniform(*REAL_NOISE_SIGMA), lr.shape)
        lr = np.clip(np.rint(noisy), 0, 255).astype(np.uint8)
    oy, ox = 0, 0
    if rng.random() < jpeg_share:
        # Drawn only when asked for, so the earlier stages' data streams stay as they were.
        lo, hi = REAL_JPEG_FOCUS if focus_share > 0 and rng.random() < focus_share \
            else REAL_JPEG_QUALITY
        lr = jpeg420(lr, rng.integers(lo, hi + 1))
        oy, ox = int(rng.integers(0, 8)), int(rng.integers(0, 8))
    lh, lw = lr.shape[0] - 8, lr.shape[1] - 8
    return (np.ascontiguousarray(lr[oy:oy + lh, ox:ox + lw]),
            np.ascontiguousarray(hr[oy * scale:(oy + lh) * scale, ox * scale:(ox + lw) * scale]))


# Clean pairs for the upscalers of clean sources: PIL's bicubic reduction, as the clean evaluation
# makes its inputs, and for a small share area averaging (how many programs make their smaller
# copies), with no blur, noise or compression.
CLEAN_BOX_SHARE = 0.1


def degrade_clean(rng, hr, scale, box_share=CLEAN_BOX_SHARE):
    """A clean low-resolution 8-bit image of an 8-bit HR patch whose sides are multiples of
    8 * scale, in the shape degrade_real returns: (lr, hr) both cropped by 4 LR pixels each side,
    where the reduction of the patch alone differs from that of the whole picture."""
    h, w = hr.shape[:2]
    method = Image.BOX if rng.random() < box_share else Image.BICUBIC
    lr = np.asarray(Image.fromarray(hr).resize((w // scale, h // scale), method), dtype=np.uint8)
    lh, lw = lr.shape[0] - 8, lr.shape[1] - 8
    return (np.ascontiguousarray(lr[4:4 + lh, 4:4 + lw]),
            np.ascontiguousarray(hr[4 * scale:(4 + lh) * scale, 4 * scale:(4 + lw) * scale]))


def widen_large_network(net, features, seed=20261216):
    """A copy of a residual upscaler (make_large_network) with `features` channels instead of its
    own, computing the same function: the old weights are copied into the old channels, the new
    channels' incoming weights are a fresh network's random ones and their outgoing weights
    (into old channels and into the tail) are zero, so training starts exactly where the given
    network ended and the new channels grow from there. The depth, and so the reach, is unchanged."""
    import torch

    old = net.state_dict()
    c = old["head.weight"].shape[0]
    if features < c:
        raise ValueError(f"cannot widen {c} features to {features}")
    blocks = len({k.split(".")[1] for k in old if k.startswith("blocks.")})
    torch.manual_seed(seed)
    wide = make_large_network(net.r, features, blocks)
    state = wide.state_dict()
    with torch.no_grad():
        for name, w in old.items():
            new = state[name]
            if name == "skip.weight":
                new.copy_(w)
                continue
            if name.endswith(".bias"):
                # Old channels keep their bias; the new channels keep the fresh network's.
                new[:w.shape[0]] = w
                continue
            out_ch, in_ch = w.shape[:2]
            # Channels past the old width must not reach an old channel (the tail's outputs are
            # all old ones); what they read stays random, so they carry something to learn from.
            new[:out_ch, in_ch:] = 0.0
            new[:out_ch, :in_ch] = w
    wide.load_state_dict(state)
    return wide


def deepen_large_network(net, blocks, seed=20261216):
    """A copy of a residual upscaler (make_large_network) with `blocks` residual blocks instead of
    its own, computing the same function: the old blocks keep their weights and the new ones,
    placed after them, are pass-through at the start (their second convolution zero, so each adds
    nothing to its input) while their first convolution keeps a fresh network's random weights,
    which gives training a gradient to grow them from. The reach grows by two pixels a block."""
    import torch

    old = net.state_dict()
    c = old["head.weight"].shape[0]
    have = len({k.split(".")[1] for k in old if k.startswith("blocks.")})
    if blocks < have:
        raise ValueError(f"cannot deepen {have} blocks to {blocks}")
    torch.manual_seed(seed)
    deep = make_large_network(net.r, c, blocks)
    state = deep.state_dict()
    with torch.no_grad():
        for name, w in old.items():
            state[name].copy_(w)
        for i in range(have, blocks):
            state[f"blocks.{i}.conv2.weight"].zero_()
            state[f"blocks.{i}.conv2.bias"].zero_()
    deep.load_state_dict(state)
    return deep


# Texture-chosen training patches: a photograph's luma detail (mean absolute difference of
# neighbouring pixels, across and down) summed over cells of this many HR pixels a side, kept as a
# summed-area table so the detail of any window costs four look-ups in the training loop.
DETAIL_CELL = 8
LUMA_WEIGHTS = np.array([0.299, 0.587, 0.114], dtype=np.float32)


def detail_table(u8):
    """Summed-area table ((h/DETAIL_CELL + 1) x (w/DETAIL_CELL + 1)) of the luma gradient energy
    (|dY/dx| + |dY/dy|, 8-bit levels) of an RGB photograph, per cell."""
    y = u8.astype(np.float32) @ LUMA_WEIGHTS
    g = np.zeros_like(y)
    g[:, :-1] += np.abs(np.diff(y, axis=1))
    g[:-1, :] += np.abs(np.diff(y, axis=0))
    c = DETAIL_CELL
    h, w = y.shape[0] // c, y.shape[1] // c
    cells = g[:h * c, :w * c].reshape(h, c, w, c).sum(axis=(1, 3), dtype=np.float64)
    table = np.zeros((h + 1, w + 1))
    table[1:, 1:] = cells.cumsum(0).cumsum(1)
    return table


def window_detail(table, y, x, size):
    """Mean gradient energy per pixel of the square HR window at (y, x) with this edge, over the
    cells wholly inside it (a window is many cells wide, so the cut edge hardly matters)."""
    c = DETAIL_CELL
    y0, x0 = -(-y // c), -(-x // c)
    y1, x1 = (y + size) // c, (x + size) // c
    total = table[y1, x1] - table[y0, x1] - table[y1, x0] + table[y0, x0]
    return total / max(1, (y1 - y0) * (x1 - x0) * c * c)
