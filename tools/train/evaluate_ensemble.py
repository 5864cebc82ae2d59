#!/usr/bin/python3
"""Y-PSNR gain over bicubic of one upscaler file alone and averaged over flips and the transpose of
its input (self-ensemble: each transform undone on the output, the mean rounded to 8 bits), on the
held-out and unseen photographs and the committed validation crops. Prints a Markdown table.

    /usr/bin/python3 tools/train/evaluate_ensemble.py --work /work/scratch/photos --scale 4 \
        --model models/sr_x4.onnx [--quality 75]

WORK is a folder with the prepared photographs (hr/, as fetch_photos.py leaves it).
"""

import argparse

import numpy as np
import torch

import evaluate_real
import sr_common

# Transform k: bit 2 transposes, bit 0 flips left-right, bit 1 flips top-bottom.
ENSEMBLES = {"1": [0], "2 (transpose)": [0, 4], "4 (flips)": [0, 1, 2, 3], "8 (all)": list(range(8))}


def transform(img, k):
    if k & 4:
        img = img.transpose(1, 0, 2)
    if k & 1:
        img = img[:, ::-1]
    if k & 2:
        img = img[::-1]
    return np.ascontiguousarray(img)


def untransform(img, k):
    if k & 2:
        img = img[::-1]
    if k & 1:
        img = img[:, ::-1]
    if k & 4:
        img = img.transpose(1, 0, 2)
    return np.ascontiguousarray(img)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--scale", type=int, choices=(2, 4), required=True)
    ap.add_argument("--model", required=True, help="an upscaler ONNX file made by the training tools")
    ap.add_argument("--quality", type=int, help="save the inputs as JPEG at this quality (4:2:0)")
    ap.add_argument("--threads", type=int, default=3)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)

    net = evaluate_real.load_upscaler(args.model, args.scale)
    rows = [r for r in sr_common.read_photo_list() if r["role"] in ("holdout", "unseen")]
    gains = {}
    for name, role, hr, lr in evaluate_real.items(args.work, rows, args.scale):
        if args.quality is not None:
            lr = sr_common.jpeg420(lr, args.quality)
        bic = sr_common.to_u8(sr_common.bicubic_upscale(lr.astype(np.float32) / 255.0, args.scale))
        base = sr_common.psnr(bic, hr, args.scale)[0]
        outs = [untransform(sr_common.run_network(net, transform(lr, k)), k) for k in range(8)]
        row = [sr_common.psnr(sr_common.to_u8(np.mean([outs[k] for k in ks], axis=0)), hr, args.scale)[0] - base
               for ks in ENSEMBLES.values()]
        gains.setdefault(role, []).append(row)
        print(f"{name} ({role}): " + " ".join(f"{g:+.3f}" for g in row), flush=True)
    print("\n| set | " + " | ".join(ENSEMBLES) + " |")
    print("|---|" + "---:|" * len(ENSEMBLES))
    for role, table in gains.items():
        print(f"| {role} | " + " | ".join(f"{g:+.2f}" for g in np.mean(table, axis=0)) + " |")


if __name__ == "__main__":
    main()
