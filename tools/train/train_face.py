#!/usr/bin/python3
"""Train the face restorer (models/face_restorer.onnx): a small U-Net that undoes strong blur,
noise, JPEG and down-scaling on the aligned 512x512 face crop the face pass hands it.

The face pass (src/ai/face/FaceRestorationPass.cpp) warps each face to a
512x512 crop whose eyes lie at about (193, 240) and (319, 240), feeds it as planar RGB / 255 to
the input `images` [1, 3, 512, 512] and reads planar 0..1 from `output` of the same shape, then
blends it back in the face box. This network keeps that contract; it is fully convolutional, so it
trains on patches.

Training pairs: patches of the role "face" faces of tools/train/faces.tsv brought to the
crop's scale (the face box about 250 pixels wide, jittered), with flips, small rotations and
colour jitter, mixed with patches of the role "train" photographs (general photographs, since
the faces obtainable from packages are few). Each patch is degraded on the fly (degrade_face);
a share stays clean so clean faces come back unchanged. The loss weighs the patches by what made
them (--network-weight, --clean-weight) and can penalise pixels made worse than the input on the
patches where the input is already right (--keep-weight); --gate / --context let the network scale
its correction per pixel and by the whole crop.

    /usr/bin/python3 tools/train/train_face.py --work /work/scratch/photos --threads 4 --deadline 04:40 --ckpt models/checkpoints/face_restorer.pt --out out/face_restorer.onnx
    # resume: the same command with --resume models/checkpoints/face_restorer.pt

The checkpoint (weights, optimiser state, step, random state) is replaced every --save-minutes.
"""

import argparse
import datetime
import io
import math
import os
import sys
import time

import numpy as np

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import torch  # noqa: E402
from torch import nn  # noqa: E402
import torch.nn.functional as F  # noqa: E402
from PIL import Image, ImageFilter  # noqa: E402

import sr_common  # noqa: E402

SIDE = 512
SEED = 20261228
FACE_WIDTH = 250.0  # face box width in the aligned crop (template eye distance ~126 px)


class FaceUNet(nn.Module):
    """Three-level U-Net with a residual output: output = clip(input + correction), or with
    gate=True clip(input + sigmoid(gate) * correction), the gate one channel per pixel, so the
    correction can be switched off where the input is already as good as it gets; context=True adds
    to the gate a term of the whole crop (its mean deepest features)."""

    def __init__(self, widths=(16, 32, 64, 96), gate=False, context=False):
        super().__init__()
        w0, w1, w2, w3 = widths
        act = lambda: nn.LeakyReLU(0.1, inplace=True)  # noqa: E731
        self.head = nn.Sequential(nn.Conv2d(3, w0, 3, padding=1), act(), nn.Conv2d(w0, w0, 3, padding=1), act())
        self.down1 = nn.Sequential(nn.Conv2d(w0, w1, 4, stride=2, padding=1), act(),
                                   nn.Conv2d(w1, w1, 3, padding=1), act())
        self.down2 = nn.Sequential(nn.Conv2d(w1, w2, 4, stride=2, padding=1), act(),
                                   nn.Conv2d(w2, w2, 3, padding=1), act())
        self.down3 = nn.Sequential(nn.Conv2d(w2, w3, 4, stride=2, padding=1), act(),
                                   nn.Conv2d(w3, w3, 3, padding=1), act(), nn.Conv2d(w3, w3, 3, padding=1), act())
        self.up3 = nn.Sequential(nn.Conv2d(w3, w2 * 4, 3, padding=1), nn.PixelShuffle(2), act())
        self.dec2 = nn.Sequential(nn.Conv2d(2 * w2, w2, 3, padding=1), act())
        self.up2 = nn.Sequential(nn.Conv2d(w2, w1 * 4, 3, padding=1), nn.PixelShuffle(2), act())
        self.dec1 = nn.Sequential(nn.Conv2d(2 * w1, w1, 3, padding=1), act())
        self.up1 = nn.Sequential(nn.Conv2d(w1, w0 * 4, 3, padding=1), nn.PixelShuffle(2), act())
        self.dec0 = nn.Sequential(nn.Conv2d(2 * w0, w0, 3, padding=1), act())
        self.tail = nn.Conv2d(w0, 3, 3, padding=1)
        with torch.no_grad():
            self.tail.weight.mul_(0.1)
            self.tail.bias.zero_()
        self.gate = None
        if gate:
            # It starts almost open (sigmoid(2) = 0.88) so a resumed network keeps most of its correction.
            self.gate = nn.Conv2d(w0, 1, 3, padding=1)
            with torch.no_grad():
                self.gate.weight.mul_(0.1)
                self.gate.bias.fill_(2.0)
        self.context = None
        if context:
            # The whole crop shares one degradation: the mean of the deepest features shifts the gate
            # for all of it (a face the upscalers made against a blurred one). Starts at no shift.
            self.context = nn.Linear(w3, 1)
            with torch.no_grad():
                self.context.weight.zero_()
                self.context.bias.zero_()

    def forward(self, x):
        h0 = self.head(x - 0.5)
        h1 = self.down1(h0)
        h2 = self.down2(h1)
        h3 = self.down3(h2)
        d2 = self.dec2(torch.cat([self.up3(h3), h2], 1))
        d1 = self.dec1(torch.cat([self.up2(d2), h1], 1))
        d0 = self.dec0(torch.cat([self.up1(d1), h0], 1))
        if self.gate is None:
            return x + self.tail(d0)
        logit = self.gate(d0)
        if self.context is not None:
            logit = logit + self.context(h3.mean(dim=(2, 3)))[:, :, None, None]
        return x + torch.sigmoid(logit) * self.tail(d0)


class Exported(nn.Module):
    def __init__(self, inner):
        super().__init__()
        self.inner = inner

    def forward(self, images):
        return torch.clamp(self.inner(images), 0.0, 1.0)


FACE_LIST = os.path.join(os.path.dirname(os.path.abspath(__file__)), "faces.tsv")


def load_faces(work, role):
    """The prepared photographs with a face box of `role` in faces.tsv ("face" or "faceheld"):
    list of (image, (x, y, w, h)) at their prepared size; scaled at sampling time."""
    out = []
    with open(FACE_LIST, encoding="utf-8") as f:
        for line in f:
            if not line.strip() or line.startswith("#"):
                continue
            r, photo_role, name, x, y, w, h, _ = line.rstrip("\n").split("\t")
            if r != role:
                continue
            img = sr_common.load_rgb(os.path.join(work, "hr", photo_role, name + ".png"))
            out.append((img, (int(x), int(y), int(w), int(h))))
    return out


def jpeg(u8, quality):
    buf = io.BytesIO()
    Image.fromarray(u8).save(buf, format="JPEG", quality=int(quality))
    buf.seek(0)
    with Image.open(buf) as im:
        return np.asarray(im.convert("RGB"), dtype=np.uint8).copy()


def upscaled_by_network(rng, hr, upscalers, noise=0.0):
    """The patch as the program's upscalers make it from a reduced source: PIL-bicubic reduction by
    2 or 4, JPEG or not, then sr_xR (clean) or sr_xR_jpeg (JPEG). For `noise` of the patches the
    reduced source is noisy (sensor noise, then JPEG q30-90 for 80% of them), as a phone's picture
    reaches the upscalers."""
    h, w = hr.shape[:2]
    r = 2 if rng.random() < 0.5 else 4
    small = np.asarray(Image.fromarray(hr).resize((w // r, h // r), Image.BICUBIC), dtype=np.uint8)
    if rng.random() < noise:
        small, compressed = noisy_source(rng, small)
    else:
        compressed = rng.random() < 0.5
        if compressed:
            small = sr_common.jpeg420(small, rng.integers(50, 96))
    x = torch.from_numpy(small.transpose(2, 0, 1).copy())[None].float() / 255.0
    with torch.no_grad():
        y = upscalers[(r, compressed)](x).clamp(0, 1)[0].numpy().transpose(1, 2, 0)
    return sr_common.to_u8(y)


KINDS = ("synthetic", "network", "clean")


def degrade_face(rng, hr, clean_share=0.12, upscalers=None, network_share=0.0):
    """A strongly degraded copy of an 8-bit RGB patch (same size): blur, down-scaling then
    up-scaling (bicubic or bilinear), noise and JPEG in random order and strength; or, for
    clean_share of the patches, the patch itself (or a fine JPEG of it)."""
    return degrade_face_kind(rng, hr, clean_share, upscalers, network_share)[0]


def noisy_jpeg(rng, hr):
    """Sensor noise (colour or luma) then JPEG, without blur or scaling: a phone photograph's face."""
    return noisy_source(rng, hr, subsampled=False)[0]


def noisy_source(rng, hr, subsampled=True):
    """(picture, compressed): sensor noise σ 2-15 (colour, or luma for a third), then for 80% JPEG
    q30-90 (4:2:0 when `subsampled`, as cameras save)."""
    a = hr.astype(np.float64)
    sigma = rng.uniform(2.0, 15.0)
    if rng.random() < 0.3:
        a = a + rng.normal(0.0, sigma, a.shape[:2])[..., None]
    else:
        a = a + rng.normal(0.0, sigma, a.shape)
    a = np.rint(np.clip(a, 0, 255)).astype(np.uint8)
    if rng.random() >= 0.8:
        return a, False
    q = rng.integers(30, 91)
    return (sr_common.jpeg420(a, q) if subsampled else jpeg(a, q)), True


def degrade_face_kind(rng, hr, clean_share=0.12, upscalers=None, network_share=0.0, noise_share=0.0,
                      network_noise=0.0):
    """degrade_face and which of KINDS it made (the loss weighs them apart); noise_share of the
    degraded ones are noise and JPEG alone (noisy_jpeg); network_noise of the network-made ones
    come from a noisy source (upscaled_by_network), and count as synthetic (a degraded face)."""
    h, w = hr.shape[:2]
    if rng.random() < clean_share:
        return (hr.copy() if rng.random() < 0.5 else jpeg(hr, rng.integers(90, 101))), "clean"
    if upscalers and rng.random() < network_share:
        if rng.random() < network_noise:
            return upscaled_by_network(rng, hr, upscalers, noise=1.0), "synthetic"
        return upscaled_by_network(rng, hr, upscalers), "network"
    if rng.random() < noise_share:
        return noisy_jpeg(rng, hr), "synthetic"
    img = Image.fromarray(hr)
    if rng.random() < 0.6:
        img = img.filter(ImageFilter.GaussianBlur(rng.uniform(0.4, 3.0)))
    s = rng.uniform(1.0, 6.0) if rng.random() < 0.8 else 1.0
    if s > 1.05:
        small = (max(8, int(round(w / s))), max(8, int(round(h / s))))
        img = img.resize(small, [Image.BICUBIC, Image.BILINEAR, Image.BOX][int(rng.integers(0, 3))])
    a = np.asarray(img, dtype=np.float64)
    if rng.random() < 0.5:
        sigma = rng.uniform(1.0, 12.0)
        if rng.random() < 0.3:
            a = a + rng.normal(0.0, sigma, a.shape[:2])[..., None]  # luma noise
        else:
            a = a + rng.normal(0.0, sigma, a.shape)
    a = np.rint(np.clip(a, 0, 255)).astype(np.uint8)
    if rng.random() < 0.7:
        a = jpeg(a, rng.integers(25, 91))
    if s > 1.05:
        a = np.asarray(Image.fromarray(a).resize((w, h), [Image.BICUBIC, Image.BILINEAR][int(rng.integers(0, 2))]),
                       dtype=np.uint8)
        if rng.random() < 0.3:  # the crop of an already compressed upscaled export
            a = jpeg(a, rng.integers(60, 96))
    return np.ascontiguousarray(a), "synthetic"


def colour_jitter(rng, u8):
    a = u8.astype(np.float32)
    a = a * rng.uniform(0.8, 1.2) + rng.uniform(-20, 20)
    mean = a.mean(axis=2, keepdims=True)
    a = mean + (a - mean) * rng.uniform(0.7, 1.3)
    a = a * rng.uniform(0.92, 1.08, size=3)
    return np.rint(np.clip(a, 0, 255)).astype(np.uint8)


def face_patch(rng, faces, patch, scale_max=None):
    """A patch of a face brought to the crop's scale. Faces under half the crop's face width are
    left to face_pair_small: enlarged more than 2x and beyond, they would teach soft faces as clean.
    With `scale_max` only faces that reach the crop's smallest jittered width at that scale or less
    are drawn, and none is scaled beyond it (1: faces only ever reduced, so as sharp as their photograph)."""
    least = FACE_WIDTH / 2 if scale_max is None else FACE_WIDTH * 0.7 / scale_max
    large = [f for f in faces if f[1][2] >= least]
    img, (bx, by, bw, bh) = large[int(rng.integers(0, len(large)))]
    scale = FACE_WIDTH / bw * rng.uniform(0.7, 1.4)
    if scale_max is not None:
        scale = min(scale, scale_max)
    angle = rng.uniform(-12, 12)
    # A window of the source around a point near the face, scaled and rotated to the patch.
    half = FACE_WIDTH * 0.6 / scale
    cx = bx + bw / 2 + rng.uniform(-half, half)
    cy = by + bh / 2 + rng.uniform(-half, half)
    r = patch / scale * 0.75 + 2
    x0, y0 = int(max(0, cx - r)), int(max(0, cy - r))
    x1, y1 = int(min(img.shape[1], cx + r)), int(min(img.shape[0], cy + r))
    pil = Image.fromarray(img[y0:y1, x0:x1])
    nw, nh = max(patch, int(round((x1 - x0) * scale))), max(patch, int(round((y1 - y0) * scale)))
    pil = pil.resize((nw, nh), Image.LANCZOS if scale < 1 else Image.BICUBIC)
    pil = pil.rotate(angle, resample=Image.BICUBIC, fillcolor=(128, 128, 128))
    x = int(np.clip((cx - x0) * scale - patch / 2, 0, nw - patch))
    y = int(np.clip((cy - y0) * scale - patch / 2, 0, nh - patch))
    a = np.asarray(pil, dtype=np.uint8)[y:y + patch, x:x + patch]
    if rng.random() < 0.5:
        a = a[:, ::-1]
    return colour_jitter(rng, a) if rng.random() < 0.7 else np.ascontiguousarray(a)


def face_pair_small(rng, faces, patch, clean_share, upscalers, network_share, noise_share=0.0, small_min=60,
                    network_noise=0.0):
    """(degraded, clean) patches of a face that is small in its picture (box 60-260 pixels), as the
    face pass sees it: the picture degraded at its own size (blur, noise, JPEG, or a reduction
    brought back by the program's networks), then both enlarged to the crop's scale by bicubic.
    So a crop that is soft only because the face was small counts as clean. The picture is
    never enlarged (a face box under 260 pixels gives boxes of 60 pixels up to its own)."""
    img, (bx, by, bw, bh) = faces[int(rng.integers(0, len(faces)))]
    s_pic = rng.uniform(small_min, max(small_min + 1, min(260, bw))) / bw  # never enlarged: the picture is the ground truth
    up = FACE_WIDTH * rng.uniform(0.8, 1.25) / (bw * s_pic)
    total = s_pic * up
    half = FACE_WIDTH * 0.6 / total
    cx = bx + bw / 2 + rng.uniform(-half, half)
    cy = by + bh / 2 + rng.uniform(-half, half)
    r = patch / total * 0.5 + 24 / s_pic
    x0, y0 = int(max(0, cx - r)), int(max(0, cy - r))
    x1, y1 = int(min(img.shape[1], cx + r)), int(min(img.shape[0], cy + r))
    pw = max(16, int(round((x1 - x0) * s_pic)) // 4 * 4)
    ph = max(16, int(round((y1 - y0) * s_pic)) // 4 * 4)
    pic = np.asarray(Image.fromarray(img[y0:y1, x0:x1]).resize((pw, ph), Image.LANCZOS), dtype=np.uint8)
    pic = colour_jitter(rng, pic) if rng.random() < 0.5 else pic
    deg, kind = degrade_face_kind(rng, np.ascontiguousarray(pic), clean_share, upscalers, network_share, noise_share,
                                  network_noise)
    size = (max(patch, int(round(pw * up))), max(patch, int(round(ph * up))))
    big_c = np.asarray(Image.fromarray(pic).resize(size, Image.BICUBIC), dtype=np.uint8)
    big_d = np.asarray(Image.fromarray(deg).resize(size, Image.BICUBIC), dtype=np.uint8)
    x = int(np.clip((cx - x0) * total - patch / 2, 0, size[0] - patch))
    y = int(np.clip((cy - y0) * total - patch / 2, 0, size[1] - patch))
    c, d = big_c[y:y + patch, x:x + patch], big_d[y:y + patch, x:x + patch]
    if rng.random() < 0.5:
        c, d = c[:, ::-1], d[:, ::-1]
    return np.ascontiguousarray(d), np.ascontiguousarray(c), kind


def photo_patch(rng, photos, weights, patch):
    img = photos[rng.choice(len(photos), p=weights)]
    s = rng.uniform(0.5, 1.0)
    big = int(patch / s) + 1
    y = int(rng.integers(0, img.shape[0] - big + 1))
    x = int(rng.integers(0, img.shape[1] - big + 1))
    a = img[y:y + big, x:x + big]
    a = np.asarray(Image.fromarray(a).resize((patch, patch), Image.LANCZOS), dtype=np.uint8)
    aug = int(rng.integers(0, 8))
    if aug & 1:
        a = a[:, ::-1]
    if aug & 2:
        a = a[::-1]
    if aug & 4:
        a = a.transpose(1, 0, 2)
    return np.ascontiguousarray(a)


def sample_batch(rng, faces, photos, weights, patch, batch, face_share, upscalers=None, network_share=0.0,
                 clean_share=0.12, small_share=0.0, noise_share=0.0, small_min=60, network_noise=0.0,
                 quarter_turns=False, face_scale_max=None):
    """(degraded, clean, kinds): two float batches and the KINDS index of each patch; with
    `quarter_turns` each pair turned by 0 to 3 quarters (the face pass also runs the turned crops)."""
    lrs = np.empty((batch, patch, patch, 3), dtype=np.uint8)
    hrs = np.empty_like(lrs)
    kinds = np.empty(batch, dtype=np.int64)
    for b in range(batch):
        if rng.random() < small_share:
            lrs[b], hrs[b], kind = face_pair_small(rng, faces, patch, clean_share, upscalers, network_share,
                                                   noise_share, small_min, network_noise)
        else:
            hp = face_patch(rng, faces, patch, face_scale_max) if rng.random() < face_share else photo_patch(rng, photos, weights, patch)
            hrs[b] = hp
            lrs[b], kind = degrade_face_kind(rng, np.ascontiguousarray(hp), clean_share, upscalers, network_share,
                                             noise_share, network_noise)
        kinds[b] = KINDS.index(kind)
        if quarter_turns:
            k = int(rng.integers(0, 4))
            lrs[b], hrs[b] = np.rot90(lrs[b], k), np.rot90(hrs[b], k)
    to_t = lambda a: torch.from_numpy(a.transpose(0, 3, 1, 2).copy()).float() / 255.0  # noqa: E731
    return to_t(lrs), to_t(hrs), torch.from_numpy(kinds)


def luma_t(x):
    return (65.481 * x[:, 0] + 128.553 * x[:, 1] + 24.966 * x[:, 2]) / 255.0


def loss_fn(out, ref, inp=None, weights=None, keep=0.0, keep_mask=None):
    """0.5 L1 (RGB) + 0.5 L1 (luma) + 0.5 L1 (luma gradients), per patch and weighed by `weights`;
    with keep > 0 also keep * the mean of max(0, |out - ref| - |inp - ref|) on luma: a pixel made
    worse than the input costs extra, so where the input is already as good as a pixel loss gets
    (a clean face, a face the upscalers made) the correction learns to vanish. keep_mask (1 or 0 a
    patch) limits that term to such patches: on a blurred face any sharpening makes some pixels
    worse (ringing) while it makes the face better, and the term over all patches stops it."""
    def per(t):
        return t.flatten(1).mean(1)
    l1 = per((out - ref).abs())
    yo, yr = luma_t(out), luma_t(ref)
    ly = per((yo - yr).abs())

    # gradient loss: edges of eyes, teeth and hair
    def grad(t):
        return t[..., 1:, :] - t[..., :-1, :], t[..., :, 1:] - t[..., :, :-1]
    gy_o, gx_o = grad(yo)
    gy_r, gx_r = grad(yr)
    lg = per((gy_o - gy_r).abs()) + per((gx_o - gx_r).abs())
    loss = 0.5 * l1 + 0.5 * ly + 0.5 * lg
    if keep > 0 and inp is not None:
        worse = per(F.relu((yo - yr).abs() - (luma_t(inp) - yr).abs()))
        loss = loss + keep * (worse if keep_mask is None else worse * keep_mask)
    if weights is None:
        return loss.mean()
    return (loss * weights).sum() / weights.sum()


def learning_rate(step, iters, peak, warmup=300, final=2e-6):
    if step < warmup:
        return peak * (step + 1) / warmup
    t = min(1.0, (step - warmup) / max(1, iters - warmup))
    return final + 0.5 * (peak - final) * (1 + math.cos(math.pi * t))


def export(net, path):
    model = Exported(net).eval()
    x = torch.rand(1, 3, SIDE, SIDE)
    torch.onnx.export(model, x, path, input_names=["images"], output_names=["output"], opset_version=13,
                      do_constant_folding=True)
    import onnx
    m = onnx.load(path)
    m.doc_string = ("Pixelmend face restorer: a U-Net trained on strongly degraded faces and photographs "
                    "(blur, noise, JPEG, down-scaling), on a 512x512 RGB crop, 0..1 in and out")
    m.graph.name = "face_restorer"
    onnx.checker.check_model(m)
    onnx.save(m, path)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True, help="prepared photographs (fetch_photos.py)")
    ap.add_argument("--out", required=True)
    ap.add_argument("--ckpt", required=True, help="checkpoint written (replaced) every --save-minutes")
    ap.add_argument("--resume", help="checkpoint to continue from")
    ap.add_argument("--iters", type=int, default=40000)
    ap.add_argument("--threads", type=int, default=4)
    ap.add_argument("--patch", type=int, default=128)
    ap.add_argument("--batch", type=int, default=8)
    ap.add_argument("--face-share", type=float, default=0.5)
    ap.add_argument("--peak-lr", type=float, default=4e-4)
    ap.add_argument("--save-minutes", type=float, default=10.0)
    ap.add_argument("--network-share", type=float, default=0.0,
                    help="share of degraded patches made by the program's x2/x4 networks from a reduction")
    ap.add_argument("--clean-share", type=float, default=0.12)
    ap.add_argument("--small-share", type=float, default=0.0,
                    help="share of patches from faces small in their picture (face_pair_small)")
    ap.add_argument("--noise-share", type=float, default=0.0,
                    help="share of the other degraded patches that are noise and JPEG alone (noisy_jpeg)")
    ap.add_argument("--network-noise", type=float, default=0.0,
                    help="share of the network-made patches whose reduced source is noisy (upscaled_by_network)")
    ap.add_argument("--network-weight", type=float, default=1.0,
                    help="loss weight of the patches the program's networks made (clean and synthetic: 1)")
    ap.add_argument("--clean-weight", type=float, default=1.0, help="loss weight of the clean patches")
    ap.add_argument("--keep-weight", type=float, default=0.0,
                    help="weight of the term against pixels made worse than the input (loss_fn)")
    ap.add_argument("--keep-all", action="store_true",
                    help="the keep term on every patch (default: only on clean and network-made ones)")
    ap.add_argument("--gate", action="store_true", help="a per-pixel gate on the correction (FaceUNet)")
    ap.add_argument("--context", action="store_true", help="the gate with a term of the whole crop (FaceUNet)")
    ap.add_argument("--small-min", type=int, default=60,
                    help="smallest face box (pixels) in its picture of the small-face patches")
    ap.add_argument("--deadline", help="HH:MM UTC: save and export then")
    ap.add_argument("--quarter-turns", action="store_true",
                    help="turn each training pair by 0 to 3 quarters, as the face pass's eight views are")
    ap.add_argument("--face-scale-max", type=float,
                    help="the face patches only from faces reduced (or enlarged up to this) to the crop (face_patch)")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    torch.manual_seed(SEED)

    faces = load_faces(args.work, "face")
    photos = [sr_common.load_rgb(sr_common.prepared_path(args.work, r))
              for r in sr_common.read_photo_list() if r["role"] == "train"]
    area = np.array([p.shape[0] * p.shape[1] for p in photos], dtype=np.float64)
    weights = area / area.sum()
    print(f"{len(faces)} face photographs, {len(photos)} photographs", flush=True)

    upscalers = None
    if args.network_share > 0:
        import evaluate_real
        models = os.path.join(sr_common.REPO, "models")
        upscalers = {(r, j): evaluate_real.load_upscaler(os.path.join(models, f"sr_x{r}{'_jpeg' if j else ''}.onnx"), r)
                     for r in (2, 4) for j in (False, True)}
    net = FaceUNet(gate=args.gate or args.context, context=args.context)
    print("parameters", sum(p.numel() for p in net.parameters()), flush=True)
    opt = torch.optim.Adam(net.parameters(), lr=args.peak_lr, betas=(0.9, 0.99))
    step = 0
    warm_from = None  # the step from which a fresh Adam on a resumed network warms up again
    rng = np.random.default_rng(SEED)
    if args.resume:
        ck = torch.load(args.resume)
        missing, unexpected = net.load_state_dict(ck["net"], strict=False)
        if unexpected:
            sys.exit(f"{args.resume} has parameters this network lacks ({unexpected[0]}...): resume it with --gate or --context")
        if missing:  # a gate added to a network trained without one: Adam starts afresh
            print("new parameters", missing, flush=True)
            warm_from = ck["step"]
        else:
            opt.load_state_dict(ck["opt"])
        step = ck["step"]
        rng.bit_generator.state = ck["rng"]
        print("resumed at step", step, flush=True)
    kind_weights = torch.tensor([1.0, args.network_weight, args.clean_weight])
    deadline = None
    if args.deadline:
        now = datetime.datetime.utcnow()
        hh, mm = (int(v) for v in args.deadline.split(":"))
        deadline = now.replace(hour=hh, minute=mm, second=0, microsecond=0)
        if deadline < now:
            deadline += datetime.timedelta(days=1)

    def save():
        tmp = args.ckpt + ".tmp"
        torch.save({"net": net.state_dict(), "opt": opt.state_dict(), "step": step,
                    "rng": rng.bit_generator.state, "args": vars(args)}, tmp)
        os.replace(tmp, args.ckpt)
        print(f"saved step {step}", flush=True)

    os.makedirs(os.path.dirname(os.path.abspath(args.ckpt)), exist_ok=True)
    start = last_save = time.time()
    running = 0.0
    iters, paced_from = args.iters, (time.time(), step)
    while step < iters:
        if deadline and datetime.datetime.utcnow() >= deadline:
            print("deadline", flush=True)
            break
        for g in opt.param_groups:
            g["lr"] = learning_rate(step, iters, args.peak_lr)
            if warm_from is not None:
                g["lr"] *= min(1.0, (step - warm_from + 1) / 300)
        lr, hr, kinds = sample_batch(rng, faces, photos, weights, args.patch, args.batch, args.face_share, upscalers,
                                     args.network_share, args.clean_share, args.small_share, args.noise_share,
                                     args.small_min, args.network_noise, args.quarter_turns,
                                     args.face_scale_max)
        out = net(lr)
        keep_mask = None if args.keep_all else (kinds != KINDS.index("synthetic")).float()
        loss = loss_fn(out, hr, lr, kind_weights[kinds], args.keep_weight, keep_mask)
        opt.zero_grad()
        loss.backward()
        opt.step()
        step += 1
        running = 0.98 * running + 0.02 * loss.item() if step > 1 else loss.item()
        if deadline and step % 100 == 0 and step - paced_from[1] >= 200:
            # The schedule shrinks to what the deadline allows at the pace so far (a shared machine).
            pace = (time.time() - paced_from[0]) / (step - paced_from[1])
            left = (deadline - datetime.datetime.utcnow()).total_seconds() - 60
            fitted = max(step + 1, min(args.iters, step + int(left / pace)))
            if abs(fitted - iters) > 50:
                iters = fitted
                print(f"at {pace:.2f}s a step the deadline allows {iters} steps", flush=True)
        if step % 100 == 0:
            print(f"step {step} loss {running:.5f} lr {opt.param_groups[0]['lr']:.2e} "
                  f"{time.time() - start:.0f}s", flush=True)
        if time.time() - last_save > args.save_minutes * 60:
            save()
            export(net, args.out)
            last_save = time.time()
    save()
    export(net, args.out)
    print("done", step, f"{time.time() - start:.0f}s", flush=True)


if __name__ == "__main__":
    sys.exit(main())
