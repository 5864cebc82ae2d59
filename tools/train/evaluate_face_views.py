#!/usr/bin/python3
"""How many views of a crop the face restorer's outputs should be averaged over, measured where no
view is favoured: on photographs the restorer never trained on.

The face pass can run the restorer on the aligned crop alone, on the crop and its mirror, or on its
four quarter turns each also mirrored, and average the outputs turned back. On the training faces
the comparison is biased: training showed those faces upright and mirrored (flips and rotations of
up to 12 degrees), never turned, so there the network's memory of the upright faces counts against
the turned views. This tool measures the three choices on the 512 x 512 crops of the "holdout"
photographs (tools/train/photos.tsv; train_face.py trains on the "train" ones and the faces),
degraded as the bar's crop-size rows are (blur 1.5; blur 1 + q40; noise 8 + q60), by the Y-PSNR gain
over the crop, 8 border pixels left out.

    /usr/bin/python3 tools/train/evaluate_face_views.py --work /work/scratch/photos \\
        --checkpoint models/checkpoints/face_restorer.pt --threads 3
"""

import argparse
import glob
import os
import sys

import numpy as np
import torch

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import evaluate_face  # noqa: E402
import sr_common  # noqa: E402

DEGRADATIONS = [("blur 1.5", lambda a: evaluate_face.blurred(a, 1.5)),
                ("blur 1 + q40", lambda a: sr_common.jpeg420(evaluate_face.blurred(a, 1.0), 40)),
                ("noise 8 + q60", lambda a: sr_common.jpeg420(evaluate_face.noisy(a, 8), 60))]


def crops(img, side=512):
    """Up to four crops of `side` pixels: the photograph's quarters' centres, or its middle."""
    h, w = img.shape[:2]
    if h < side or w < side:
        return []
    xs = sorted({max(0, min(w - side, int(w * f - side / 2))) for f in (0.3, 0.7)})
    ys = sorted({max(0, min(h - side, int(h * f - side / 2))) for f in (0.3, 0.7)})
    return [img[y:y + side, x:x + side] for y in ys for x in xs]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--checkpoint", required=True, help="train_face.py checkpoint")
    ap.add_argument("--threads", type=int, default=1)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    net = evaluate_face.restorer(torch.load(args.checkpoint)["net"])
    views = (1, 2, 8)
    gains = {}
    print("| photograph | crop | degradation | without (Y-PSNR) | " + " | ".join(f"{v} views gain" for v in views) + " |")
    print("|---|---:|---|---:|" + "---:|" * len(views))
    for path in sorted(glob.glob(os.path.join(args.work, "hr", "holdout", "*.png"))):
        img = sr_common.load_rgb(path)
        for c, crop in enumerate(crops(img)):
            crop = np.ascontiguousarray(crop)
            for name, degrade in DEGRADATIONS:
                deg = degrade(crop)
                base = sr_common.psnr(deg, crop, 8)[0]
                row = []
                for v in views:
                    g = sr_common.psnr(evaluate_face.run(net, deg, v), crop, 8)[0] - base
                    row.append(g)
                    gains.setdefault((name, v), []).append(g)
                print(f"| {os.path.basename(path)} | {c} | {name} | {base:.2f} | " +
                      " | ".join(f"{g:+.2f}" for g in row) + " |", flush=True)
    print()
    for name, _ in DEGRADATIONS:
        print(f"{name}: " + ", ".join(f"{v} views {np.mean(gains[(name, v)]):+.3f} dB" for v in views))
    print("mean: " + ", ".join(
        f"{v} views {np.mean([np.mean(gains[(n, v)]) for n, _ in DEGRADATIONS]):+.3f} dB" for v in views))
    return 0


if __name__ == "__main__":
    sys.exit(main())
