#!/usr/bin/python3
"""Y-PSNR gain in the face box of the face pass as the program gives it, end to end through
pixelmend-cli, on the held-out faces (role "faceheld" of faces.tsv), beside evaluate_face.py's figure
for the same row (the column "new weighted, with the second network": the pass as it ships).

The rows are evaluate_face.py's realistic ones ("source NAME, xR network"): the photograph reduced
by R (2 or 4) and degraded by each of evaluate_face.SOURCES. Each source is written to a real file
(a PNG, or for a JPEG row the JPEG itself, saved as sr_common.jpeg420 saves it: PIL, the row's
quality, 4:2:0; its PIL decoding is checked to equal the model's source) and enlarged by R twice,
with and without --face (default face blend); the gain is the difference of the two outputs' Y-PSNR
in the face box against the photograph (cropped as the reduction cropped it). Clean and q75 rows
must come back unchanged: the last column counts the pixels --face changed.

    /usr/bin/python3 tools/train/evaluate_face.py --work W --checkpoint models/checkpoints/face_restorer.pt \
        --second models/checkpoints/face_restorer_compressed.pt --threads 4 > HELD.md
    /usr/bin/python3 tools/train/evaluate_face_cli.py --work W --cli build/bin/pixelmend-cli \
        --model-table HELD.md --runs /tmp/facecli [--threads 4]
"""

import argparse
import glob
import os
import shutil
import subprocess
import sys

import numpy as np
from PIL import Image

import evaluate_face as ef
import sr_common
import train_face

MODEL_COLUMN = "new weighted, with the second network gain"
BAR = [f"source {c}, x{r} network" for r in (2, 4) for c in ("blur 1", "blur 1 + q40", "noise 8 + q60")]
# The bar's rows at the photograph's own size (evaluate_face.degraded_pictures), exported at x1:
# (name, picture before the JPEG, quality or None for a PNG).
OWN_SIZE = [("blur 1.5", lambda a: ef.blurred(a, 1.5), None),
            ("blur 1 + q40", lambda a: ef.blurred(a, 1.0), 40),
            ("noise 8 + q60", lambda a: ef.noisy(a, 8), 60)]

# The JPEG rows of evaluate_face.SOURCES as (picture before the JPEG, quality): sr_common.jpeg420 of it.
BEFORE_JPEG = {"blur 1 + q40": (lambda a: ef.blurred(a, 1.0), 40),
               "noise 8 + q60": (lambda a: ef.noisy(a, 8), 60),
               "q75": (lambda a: a, 75)}


def write_file(path_stem, before, quality, expected):
    """Writes `before` as a PNG, or as the JPEG of `quality`; returns (path, largest difference of
    its PIL decoding from `expected`, the model's source)."""
    if quality:
        path = path_stem + ".jpg"
        Image.fromarray(before).save(path, format="JPEG", quality=quality, subsampling=2)
    else:
        path = path_stem + ".png"
        Image.fromarray(before).save(path)
    decoded = sr_common.load_rgb(path)
    return path, int(np.abs(decoded.astype(int) - expected.astype(int)).max())


def write_source(path_stem, small, name, degrade, is_jpeg):
    """Writes the row's source file, as write_file."""
    expected = degrade(small)
    if is_jpeg:
        before, quality = BEFORE_JPEG[name]
        return write_file(path_stem, before(small), quality, expected)
    return write_file(path_stem, expected, None, expected)


def enhance(cli, source, out, r, face, threads):
    """The program's output of `source` enlarged by `r` (with the face pass when `face`)."""
    if os.path.isdir(out):
        shutil.rmtree(out)
    os.makedirs(out)
    cmd = ["nice", "-n", "10", cli, "enhance", source, "-o", out, "--scale", str(r), "--overwrite", "replace",
           "--threads", str(threads), "-v"] + (["--face"] if face else [])
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    done = subprocess.run(cmd, env=env, capture_output=True, text=True)
    if done.returncode != 0:
        raise RuntimeError(f"{' '.join(cmd)}: exit {done.returncode}\n{done.stdout}{done.stderr}")
    with open(out + ".log", "w", encoding="utf-8") as f:  # the program's plan and warnings, beside its output
        f.write(done.stdout + done.stderr)
    pictures = [p for p in glob.glob(os.path.join(out, "*.png")) if not os.path.basename(p).startswith(".")]
    if len(pictures) != 1:
        raise RuntimeError(f"{out}: expected one PNG output, found {pictures}")
    return sr_common.load_rgb(pictures[0])


def model_table(path):
    """{(face index, row name): (model's gain, model's Y-PSNR without the pass)} from evaluate_face.py's table."""
    rows = [line.strip().strip("|").split("|") for line in open(path, encoding="utf-8") if line.startswith("|")]
    head = [c.strip() for c in rows[0]]
    gain, base = head.index(MODEL_COLUMN), head.index("without (Y-PSNR in the box)")
    return {(int(c[0]), c[1].strip()): (float(c[gain]), float(c[base])) for c in rows[2:]}


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--cli", required=True, help="pixelmend-cli")
    ap.add_argument("--model-table", required=True, help="evaluate_face.py --second's table")
    ap.add_argument("--runs", required=True, help="folder for the source files and one output folder a run (remade each time)")
    ap.add_argument("--threads", type=int, default=4)
    args = ap.parse_args()
    model = model_table(args.model_table)
    os.makedirs(args.runs, exist_ok=True)
    print("| face | input | source file decoded vs the model's (max abs) | without (program) | without (model) | "
          "program gain | model gain | difference | pixels --face changed (in the box / outside) |")
    print("|---|---|---:|---:|---:|---:|---:|---:|---:|")
    gains = {}
    for k, (hr, box) in enumerate(train_face.load_faces(args.work, "faceheld")):
        rows = []
        for r in (2, 4):
            small = ef.reduce(hr, r)
            for name, degrade, is_jpeg in ef.SOURCES:
                stem = os.path.join(args.runs, f"face{k}_x{r}_{name.replace(' ', '').replace('+', '_')}")
                rows.append((f"source {name}, x{r} network", r, small, write_source(stem, small, name, degrade, is_jpeg)))
        for name, before, quality in OWN_SIZE:
            stem = os.path.join(args.runs, f"face{k}_x1_{name.replace(' ', '').replace('+', '_')}")
            expected = sr_common.jpeg420(before(hr), quality) if quality else before(hr)
            rows.append((name, 1, hr, write_file(stem, before(hr), quality, expected)))
        for row, r, small, (source, decoded) in rows:
            stem = os.path.splitext(source)[0]
            psnr, outs = {}, {}
            for face in (False, True):
                out = enhance(args.cli, source, stem + ("_face" if face else "_plain"), r, face, args.threads)
                if out.shape[:2] != (small.shape[0] * r, small.shape[1] * r):
                    raise RuntimeError(f"{row}: output {out.shape} is not {r} times {small.shape}")
                psnr[face] = ef.box_psnr(out, hr[:out.shape[0], :out.shape[1]], box)
                outs[face] = out
            changed = np.any(outs[True] != outs[False], axis=2)
            x, y, w, h = box
            inside = int(changed[y:y + h, x:x + w].sum())
            gain = psnr[True] - psnr[False]
            theirs, their_base = model[(k, row)]
            gains[(k, row)] = (gain, theirs)
            print(f"| {k} | {row} | {decoded} | {psnr[False]:.2f} | {their_base:.2f} | {gain:+.2f} | "
                  f"{theirs:+.2f} | {gain - theirs:+.2f} | {inside} / {int(changed.sum()) - inside} |", flush=True)
    print()
    bar = [v for (k, row), v in gains.items() if row in BAR]
    print(f"Mean over the bar's six source rows ({len(bar)} rows): program {np.mean([g for g, _ in bar]):+.3f} dB, "
          f"model {np.mean([m for _, m in bar]):+.3f} dB")
    whole = [v for (k, row), v in gains.items() if row in BAR or row in [n for n, _, _ in OWN_SIZE]]
    print(f"Mean over the bar's rows ({len(whole)} rows, the three at the photograph's own size exported at x1): "
          f"program {np.mean([g for g, _ in whole]):+.3f} dB, model {np.mean([m for _, m in whole]):+.3f} dB")
    unchanged = [(g, k, row) for (k, row), (g, _) in gains.items() if "clean" in row or "q75" in row]
    worst = min(unchanged, key=lambda t: -abs(t[0]))
    print(f"Worst clean or q75 row (program): {worst[0]:+.3f} dB (face {worst[1]}, {worst[2]})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
