#!/usr/bin/python3
"""Y-PSNR of the 1x restoration network against its JPEG-compressed input on the
held-out photographs (whole) and on the committed validation crops; prints
Markdown tables.

    /usr/bin/python3 tools/train/evaluate_restore.py --work /work/scratch/photos

Inputs are the ground truth through PIL's JPEG encoder (4:2:0) at qualities 30,
60 and 90; outputs rounded to 8 bits; Y is BT.601 studio-range luma.
"""

import argparse
import glob
import os

import numpy as np
import torch

import sr_common

QUALITIES = (30, 60, 90)


def load_net(work):
    net = sr_common.make_restorer()
    net.load_state_dict(torch.load(os.path.join(work, "sr_x1.pt")))
    return net.eval()


def gains(net, truth):
    row = []
    for q in QUALITIES:
        dirty = sr_common.jpeg(truth, q)
        out = sr_common.to_u8(sr_common.run_network(net, dirty))
        before, after = sr_common.psnr(dirty, truth, 0)[0], sr_common.psnr(out, truth, 0)[0]
        row += [before, after]
    return row


def table(title, rows):
    print(f"\n{title}\n")
    print("| photo | " + " | ".join(f"q{q} input Y | q{q} model Y | q{q} gain" for q in QUALITIES) + " |")
    print("|---|" + "---:|" * (3 * len(QUALITIES)))
    arr = np.array([r for _, r in rows])
    for name, r in rows + [("**mean**", arr.mean(axis=0))]:
        cells = []
        for k in range(len(QUALITIES)):
            cells += [f"{r[2 * k]:.2f}", f"{r[2 * k + 1]:.2f}", f"{r[2 * k + 1] - r[2 * k]:+.2f}"]
        print(f"| {name} | " + " | ".join(cells) + " |")
    worst = [(arr[:, 2 * k + 1] - arr[:, 2 * k]).min() for k in range(len(QUALITIES))]
    print("\nworst single gain: " + ", ".join(f"q{q} {w:+.2f} dB" for q, w in zip(QUALITIES, worst)))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--threads", type=int, default=3)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    net = load_net(args.work)
    photos = []
    for row in sr_common.read_photo_list():
        if row["role"] == "holdout":
            photos.append((sr_common.photo_name(row),
                           gains(net, sr_common.load_rgb(sr_common.prepared_path(args.work, row)))))
    crops = []
    for path in sorted(glob.glob(os.path.join(sr_common.VALIDATION_DIR, "*_hr.png"))):
        crops.append((os.path.basename(path)[:-len("_hr.png")], gains(net, sr_common.load_rgb(path))))
    table("Held-out photographs (whole), Y-PSNR in dB", photos)
    table("Validation crops (tests/data/sr_validation), Y-PSNR in dB", crops)


if __name__ == "__main__":
    main()
