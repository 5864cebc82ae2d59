#!/usr/bin/python3
"""The choice between the clean and the degradation network, measured on the held-out photographs
(photos.tsv role "holdout"; never the training photographs, the OpenCV documentation's examples or
dlib's example faces): the Y-PSNR gain over bicubic of the shipped sr_xN and sr_xN_jpeg at each
JPEG quality around the limits, for JPEGs saved again at quality 95, JPEG-derived PNGs and noisy
photographs, with the program's pixel measures of each input (the formulas of
src/ai/effects/SourceCondition.cpp). Prints Markdown tables.

    /usr/bin/python3 tools/train/measure_choice.py --work /work/scratch/photos [--crop 384]

WORK holds the prepared photographs (fetch_photos.py: WORK/hr/holdout/*.png). Bicubic is PIL's
reduction and OpenCV's INTER_CUBIC enlargement as in evaluate_real.py; outputs rounded to 8 bits,
a border of r pixels left out, Y is BT.601 studio-range luma.
"""

import argparse
import math
import os

import numpy as np

import evaluate_real
import sr_common

QUALITIES = (80, 84, 86, 87, 88, 89, 90, 91, 92, 93, 94, 96)


def luma8(rgb):
    """OpenCV's grey (0.299, 0.587, 0.114, rounded), as the program decodes the source."""
    x = rgb.astype(np.float64)
    return np.clip(np.rint(0.299 * x[..., 0] + 0.587 * x[..., 1] + 0.114 * x[..., 2]), 0, 255)


def phase_excess(grey):
    columns = np.abs(np.diff(grey, axis=1)).sum(axis=0)
    means = np.array([columns[p::8].mean() for p in range(8)])
    peak = int(means.argmax())
    rest = (means.sum() - means[peak]) / 7.0
    if rest <= 1e-9:
        return 1.0 if means[peak] > 1e-9 else 0.0
    return (means[peak] - rest) / rest


def blockiness(grey):
    return min(phase_excess(grey), phase_excess(grey.T))


def noise(grey):
    g = grey
    r = (g[:-2, :-2] + g[:-2, 2:] + g[2:, :-2] + g[2:, 2:]) - 2 * (g[:-2, 1:-1] + g[2:, 1:-1] + g[1:-1, :-2]
                                                                   + g[1:-1, 2:]) + 4 * g[1:-1, 1:-1]
    h, w = (r.shape[0] // 8) * 8, (r.shape[1] // 8) * 8
    blocks = np.sort(np.abs(r[:h, :w]).reshape(h // 8, 8, w // 8, 8).mean(axis=(1, 3)).ravel())
    kept = max(1, len(blocks) // 10)
    return blocks[:kept].mean() * math.sqrt(math.pi / 2.0) / 6.0


def gain(net, lr, hr, scale):
    import cv2
    out = evaluate_real.run_u8(net, lr)
    bicubic = cv2.resize(lr, (hr.shape[1], hr.shape[0]), interpolation=cv2.INTER_CUBIC)
    return sr_common.psnr(out, hr, scale)[0] - sr_common.psnr(bicubic, hr, scale)[0]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True, help="folder of the prepared photographs (hr/holdout)")
    ap.add_argument("--models", default=os.path.join(os.path.dirname(__file__), "..", "..", "models"))
    ap.add_argument("--noise", type=float, default=8.0, help="per-channel deviation of the noisy inputs")
    ap.add_argument("--threads", type=int, default=4, help="torch threads (the machine is shared)")
    ap.add_argument("--qualities", default=",".join(str(q) for q in QUALITIES),
                    help="JPEG qualities of the rows, comma-separated")
    ap.add_argument("--scales", default="2,4", help="scales, comma-separated")
    ap.add_argument("--crop", type=int, default=0,
                    help="measure the centre crop of this side of each photograph (0: the whole photograph)")
    args = ap.parse_args()
    import torch
    torch.set_num_threads(args.threads)
    rows = [r for r in sr_common.read_photo_list() if r["role"] == "holdout"]
    rng = np.random.default_rng(1)
    qualities = [int(q) for q in args.qualities.split(",") if q]

    def load(row):
        hr = sr_common.load_rgb(sr_common.prepared_path(args.work, row))
        if args.crop:
            h, w = hr.shape[:2]
            y, x = max(0, (h - args.crop) // 2), max(0, (w - args.crop) // 2)
            hr = hr[y:y + args.crop, x:x + args.crop]
        return hr

    for scale in [int(s) for s in args.scales.split(",") if s]:
        clean = evaluate_real.load_upscaler(os.path.join(args.models, f"sr_x{scale}.onnx"), scale)
        degraded = evaluate_real.load_upscaler(os.path.join(args.models, f"sr_x{scale}_jpeg.onnx"), scale)
        inputs = {f"q{q}": (lambda lr, q=q: sr_common.jpeg(lr, q)) for q in qualities}
        inputs.update({
            "clean PNG": lambda lr: lr,
            "q50 saved again at q95": lambda lr: sr_common.jpeg(sr_common.jpeg(lr, 50), 95),
            "q75 saved again at q95": lambda lr: sr_common.jpeg(sr_common.jpeg(lr, 75), 95),
            "q50 kept as PNG": lambda lr: sr_common.jpeg(lr, 50),
            f"noise {args.noise:g} per channel": lambda lr: np.clip(
                lr + rng.normal(0.0, args.noise, lr.shape), 0, 255).astype(np.uint8),
        })
        size = f"centre {args.crop}x{args.crop} of " if args.crop else ""
        print(f"\nx{scale}, {size}{len(rows)} held-out photographs (mean; measures: min..max)\n")
        print("| input | gain sr_x%d | gain sr_x%d_jpeg | blockiness | noise |" % (scale, scale))
        print("|---|---:|---:|---:|---:|")
        pairs = [sr_common.degrade(load(r), scale) for r in rows]
        for name, make in inputs.items():
            g_clean, g_degraded, blocks, noises = [], [], [], []
            for hr, lr in pairs:
                x = make(lr)
                g_clean.append(gain(clean, x, hr, scale))
                g_degraded.append(gain(degraded, x, hr, scale))
                grey = luma8(x)
                blocks.append(blockiness(grey))
                noises.append(noise(grey))
            print(f"| {name} | {np.mean(g_clean):+.2f} | {np.mean(g_degraded):+.2f} | "
                  f"{min(blocks):.2f}..{max(blocks):.2f} | {min(noises):.1f}..{max(noises):.1f} |", flush=True)


if __name__ == "__main__":
    main()
