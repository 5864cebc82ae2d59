#!/usr/bin/python3
"""PSNR of the trained networks against bicubic on the held-out photographs
(whole photos) and on the committed validation crops; prints Markdown tables.

    /usr/bin/python3 tools/train/evaluate.py --work /work/scratch/photos

Bicubic is OpenCV's INTER_CUBIC (a = -0.75, replicated border), the filter the
application resizes with. Outputs are rounded to 8 bits; the border of r
pixels is left out; Y is BT.601 studio-range luma.
"""

import argparse
import os

import numpy as np
import torch

import sr_common


def load_net(work, scale):
    net = sr_common.make_network(scale)
    net.load_state_dict(torch.load(os.path.join(work, f"sr_x{scale}.pt")))
    return net.eval()


def scores(net, hr, lr, scale):
    bic = sr_common.to_u8(sr_common.bicubic_upscale(lr.astype(np.float32) / 255.0, scale))
    out = sr_common.to_u8(sr_common.run_network(net, lr))
    return sr_common.psnr(bic, hr, scale) + sr_common.psnr(out, hr, scale)


def table(title, rows):
    print(f"\n{title}\n")
    print("| photo | x2 bicubic Y | x2 model Y | x2 gain Y | x2 gain RGB "
          "| x4 bicubic Y | x4 model Y | x4 gain Y | x4 gain RGB |")
    print("|---|---:|---:|---:|---:|---:|---:|---:|---:|")
    for name, s in rows + [("**mean**", np.mean([s for _, s in rows], axis=0))]:
        cells = []
        for k in (0, 4):
            by, brgb, my, mrgb = s[k:k + 4]
            cells += [f"{by:.2f}", f"{my:.2f}", f"{my - by:+.2f}", f"{mrgb - brgb:+.2f}"]
        print(f"| {name} | " + " | ".join(cells) + " |")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--threads", type=int, default=6)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    nets = {r: load_net(args.work, r) for r in (2, 4)}

    photos, crops = [], []
    for row in sr_common.read_photo_list():
        if row["role"] != "holdout":
            continue
        name = sr_common.photo_name(row)
        full = sr_common.load_rgb(sr_common.prepared_path(args.work, row))
        s = []
        for r in (2, 4):
            hr, lr = sr_common.degrade(full, r)
            s += scores(nets[r], hr, lr, r)
        photos.append((name, s))
        hr = sr_common.load_rgb(os.path.join(sr_common.VALIDATION_DIR, f"{name}_hr.png"))
        s = []
        for r in (2, 4):
            lr = sr_common.load_rgb(os.path.join(sr_common.VALIDATION_DIR, f"{name}_x{r}.png"))
            s += scores(nets[r], hr, lr, r)
        crops.append((name, s))
    table("Held-out photographs (whole), PSNR in dB", photos)
    table("Validation crops (tests/data/sr_validation), PSNR in dB", crops)


if __name__ == "__main__":
    main()
