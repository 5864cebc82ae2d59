#!/usr/bin/python3
"""The figures of the "moreDetail" bar on the held-out and unseen photographs: per photo and input
(clean, JPEG), BRISQUE (OpenCV's cv2.quality.QualityBRISQUE with the model and range files of
Debian's opencv-data; lower is more natural) of the original, of bicubic (OpenCV INTER_CUBIC, as the
program), of the fidelity network and of the detail network, and the Y-PSNR gains over bicubic.

    /usr/bin/python3 tools/train/evaluate_detail.py --work /work/scratch/photos --scale 4 \
        --detail models/sr_x4_detail.onnx [--fidelity models/sr_x4.onnx] [--crops DIR]

--crops DIR writes side-by-side crops (bicubic | fidelity | detail | original) of each photo's most
detailed, a flat and a strong-edge 96-pixel window, and one sheet per input kind of the named
windows below (a face, fur, foliage, text, two skies), to look at.
"""

import argparse
import os
import sys

import cv2
import numpy as np
import torch
from PIL import Image

import evaluate_real
import sr_common

MODEL = "/usr/share/opencv4/quality/brisque_model_live.yml"
RANGE = "/usr/share/opencv4/quality/brisque_range_live.yml"


# (what, photo, top, left) of the 96-pixel windows of the sheets: where invented texture is wanted
# (fur, foliage, hair) and where it must not go (a face's outline, text, flat skies).
NAMED = [("face", "astronaut", 60, 170), ("fur", "chelsea", 5, 100), ("foliage", "Path", 620, 760),
         ("text", "astronaut", 340, 120), ("sky", "rocket", 30, 90), ("sky", "cincinnati-bridge", 40, 60)]


def brisque(rgb_u8):
    return float(cv2.quality.QualityBRISQUE_compute(np.ascontiguousarray(rgb_u8[..., ::-1]), MODEL, RANGE)[0])


def phase_error(out, hr, r, window=4):
    """Checkerboards, in luma levels: the error of each of the r x r sub-pixel phases averaged over
    windows of `window` input pixels, against the mean over the phases (train_detail.phase_loss)."""
    e = sr_common.luma(out).astype(np.float64) - sr_common.luma(hr).astype(np.float64)
    h, w = (e.shape[0] // (r * window)) * r * window, (e.shape[1] // (r * window)) * r * window
    # [window rows, window, r, window cols, window, r] -> mean over the window, per phase
    m = e[:h, :w].reshape(h // (r * window), window, r, w // (r * window), window, r).mean(axis=(1, 4))
    return float(np.abs(m - m.mean(axis=(1, 3), keepdims=True)).mean())


def windows(hr, side=96):
    """(name, y, x) of the most detailed, the flattest and the most edge-like window."""
    y = sr_common.luma(hr)
    gx = np.abs(np.diff(y, axis=1))[:-1]
    gy = np.abs(np.diff(y, axis=0))[:, :-1]
    g = gx + gy
    best = {}
    for yy in range(0, g.shape[0] - side, side // 2):
        for xx in range(0, g.shape[1] - side, side // 2):
            w = g[yy:yy + side, xx:xx + side]
            mean, strong = w.mean(), (w > 60).mean()
            for key, score in (("detail", mean), ("flat", -mean), ("edge", strong - 0.05 * mean)):
                if key not in best or score > best[key][0]:
                    best[key] = (score, yy, xx)
    return [(k, v[1], v[2]) for k, v in best.items()]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--scale", type=int, choices=(2, 4), default=4)
    ap.add_argument("--detail", required=True)
    ap.add_argument("--fidelity")
    ap.add_argument("--quality", type=int, default=75)
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--crops")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    r = args.scale
    fid = evaluate_real.load_upscaler(args.fidelity or os.path.join(sr_common.REPO, "models", f"sr_x{r}.onnx"), r)
    det = evaluate_real.load_upscaler(args.detail, r)
    rows = [row for row in sr_common.read_photo_list() if row["role"] in ("holdout", "unseen")]
    summary = {}
    for quality in (None, args.quality):
        kind = "clean" if quality is None else f"JPEG q{quality}"
        print(f"\nx{r}, {kind} inputs: BRISQUE (lower is better) and Y-PSNR gain over bicubic (dB)\n")
        print("| photo | set | BRISQUE original | bicubic | fidelity | detail | PSNR bicubic | fidelity gain | detail gain |")
        print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
        table = []
        sheet = []
        for row in rows:
            name = sr_common.photo_name(row)
            hr, lr = sr_common.degrade(sr_common.load_rgb(sr_common.prepared_path(args.work, row)), r)
            if quality is not None:
                lr = sr_common.jpeg420(lr, quality)
            bic = sr_common.to_u8(sr_common.bicubic_upscale(lr.astype(np.float32) / 255.0, r))
            f_out = evaluate_real.run_u8(fid, lr)
            d_out = evaluate_real.run_u8(det, lr)
            b = [brisque(hr), brisque(bic), brisque(f_out), brisque(d_out)]
            base = sr_common.psnr(bic, hr, r)[0]
            gains = [sr_common.psnr(o, hr, r)[0] - base for o in (f_out, d_out)]
            table.append(b + [base] + gains + [phase_error(f_out, hr, r), phase_error(d_out, hr, r)])
            print(f"| {name} | {row['role']} | " + " | ".join(f"{v:.1f}" for v in b) +
                  f" | {base:.2f} | {gains[0]:+.2f} | {gains[1]:+.2f} |", flush=True)
            if args.crops:
                os.makedirs(args.crops, exist_ok=True)
                for what, photo, y, x in NAMED:
                    if photo == name:
                        sheet.append(np.concatenate([a[y:y + 96, x:x + 96] for a in (bic, f_out, d_out, hr)], axis=1))
                for key, y, x in windows(hr):
                    parts = [a[y:y + 96, x:x + 96] for a in (bic, f_out, d_out, hr)]
                    strip = np.concatenate(parts, axis=1)
                    Image.fromarray(strip).resize((strip.shape[1] * 2, strip.shape[0] * 2), Image.NEAREST).save(
                        os.path.join(args.crops, f"x{r}_{'clean' if quality is None else 'q%d' % quality}_{name}_{key}.png"))
        if sheet:
            strip = np.concatenate(sheet, axis=0)
            Image.fromarray(strip).resize((strip.shape[1] * 2, strip.shape[0] * 2), Image.NEAREST).save(
                os.path.join(args.crops, f"x{r}_{'clean' if quality is None else 'q%d' % quality}_sheet.png"))
        m = np.mean(table, axis=0)
        print("| **mean** | | " + " | ".join(f"{v:.1f}" for v in m[:4]) + f" | {m[4]:.2f} | {m[5]:+.2f} | {m[6]:+.2f} |")
        worst = np.min(np.array(table)[:, 6] if table else [0])
        bar = (m[3] < m[2] and m[3] < m[1] and m[3] <= m[0] + 5 and worst > 0)
        print(f"\nbar ({kind}): detail BRISQUE {m[3]:.1f} < fidelity {m[2]:.1f} and < bicubic {m[1]:.1f}, "
              f"within 5 of the originals' {m[0]:.1f}; every detail gain above bicubic (worst {worst:+.2f}): "
              f"{'met' if bar else 'NOT met'}", flush=True)
        print(f"sub-pixel phase error (checkerboards, luma levels): mean fidelity {m[7]:.3f}, "
              f"detail {m[8]:.3f}; worst detail {np.max(np.array(table)[:, 8]):.3f}")
        print(f"photos below bicubic: {int((np.array(table)[:, 6] <= 0).sum())} of {len(table)}; "
              f"mean gain {m[6]:+.2f} dB", flush=True)
        summary[kind] = bar
    return 0 if all(summary.values()) else 1


if __name__ == "__main__":
    sys.exit(main())
