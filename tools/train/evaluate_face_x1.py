#!/usr/bin/python3
"""The face restorer on the program's own x1 exports: the program's x1 export (pixelmend-cli
--scale 1, which runs the 1x restorer on JPEGs of quality 75 and coarser) of a JPEG of the whole
photograph is the picture the face pass sees; the restorers are applied to it in evaluate_face.py's
model of the pass (box alignment, eight views, paste in the box) at several weights, and the gain
in the face box is measured over the export without them. The tool's own-size rows leave the 1x
restorer out; these do not.

    /usr/bin/python3 tools/train/evaluate_face_x1.py --work /work/scratch/photos --role face \
        --cli build/bin/pixelmend-cli --runs /tmp/facex1 [--threads 6]
"""

import argparse
import os
import sys

import numpy as np
import torch

import evaluate_face as ef
import evaluate_face_cli as cli
import face_sharpness as fs
import sr_common
import train_face

# (name, picture before the JPEG, quality)
ROWS = [("noise 8 + q60", lambda a: ef.noisy(a, 8), 60), ("q60", lambda a: a, 60), ("q40", lambda a: a, 40),
        ("blur 1 + q40", lambda a: ef.blurred(a, 1.0), 40)]
WEIGHTS = (1.0, 0.5, 0.25)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--role", default="face", help="face (the training faces) or faceheld")
    ap.add_argument("--cli", required=True, help="pixelmend-cli")
    ap.add_argument("--runs", required=True, help="folder for the sources and exports (remade)")
    ap.add_argument("--threads", type=int, default=6)
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    repo = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "models", "checkpoints")
    first = ef.restorer(torch.load(os.path.join(repo, "face_restorer.pt"))["net"])
    second = ef.restorer(torch.load(os.path.join(repo, "face_restorer_compressed.pt"))["net"])
    os.makedirs(args.runs, exist_ok=True)
    print("| face | x1 source | compression | the pass's weight | x1 export over the source | " +
          " | ".join(f"first network at {w:g}" for w in WEIGHTS) + " | second network at 1 |")
    print("|---|---|---:|---:|---:|" + "---:|" * (len(WEIGHTS) + 1))
    gains = {}
    for k, (hr, box) in enumerate(train_face.load_faces(args.work, args.role)):
        for name, before, quality in ROWS:
            stem = os.path.join(args.runs, f"{args.role}{k}_{name.replace(' ', '').replace('+', '_')}")
            path, _ = cli.write_file(stem, before(hr), quality, before(hr))
            source = sr_common.load_rgb(path)
            plain = cli.enhance(args.cli, path, stem + "_x1", 1, False, args.threads)[:hr.shape[0], :hr.shape[1]]
            weight = fs.face_weight(fs.sharpness(source, box), fs.compression(source, box), 1.0)
            base = ef.box_psnr(plain, hr, box)
            ef._OUTPUTS.clear()
            row = [ef.box_psnr(ef.restore_in_picture(plain, box, first, w), hr, box) - base for w in WEIGHTS]
            row.append(ef.box_psnr(ef.restore_in_picture(plain, box, second, 1.0), hr, box) - base)
            gains.setdefault(name, []).append(row)
            print(f"| {k} | {name} | {fs.compression(source, box):.2f} | {weight:.2f} | "
                  f"{base - ef.box_psnr(source, hr, box):+.2f} | " + " | ".join(f"{g:+.2f}" for g in row) + " |",
                  flush=True)
    print()
    for name, rows in gains.items():
        print(f"{name}: mean " + ", ".join(f"{label} {g:+.3f}" for label, g in
                                          zip([f"first at {w:g}" for w in WEIGHTS] + ["second at 1"], np.mean(rows, 0))))
    return 0


if __name__ == "__main__":
    sys.exit(main())
