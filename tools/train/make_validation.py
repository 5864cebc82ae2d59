#!/usr/bin/python3
"""Cut the validation crops that the CI test runs the models on: from each
held-out photo, the most detailed 256x256 window (largest mean absolute
Laplacian of the luma, on a 32-pixel grid), with its two low-resolution
versions made exactly as for training.

    /usr/bin/python3 tools/train/make_validation.py --work /work/scratch/photos

Writes tests/data/sr_validation/NAME_hr.png, NAME_x2.png and NAME_x4.png, and the two
low-resolution versions saved as JPEG quality 75 with 4:2:0 chroma (NAME_x2_q75.jpg,
NAME_x4_q75.jpg; PIL, as the training's JPEG pairs) for the compressed-source upscalers.
--jpegs-only remakes just those from the committed PNGs.
"""

import argparse
import os

import numpy as np
from PIL import Image

import sr_common

CROP = 256
STEP = 32
JPEG_QUALITY = 75


def save_jpeg(lr, path):
    Image.fromarray(lr).save(path, format="JPEG", quality=JPEG_QUALITY, subsampling=2)


def most_detailed_window(hr):
    y = sr_common.luma(hr)
    lap = np.abs(4 * y[1:-1, 1:-1] - y[:-2, 1:-1] - y[2:, 1:-1] - y[1:-1, :-2] - y[1:-1, 2:])
    best, where = -1.0, (0, 0)
    for top in range(0, hr.shape[0] - CROP + 1, STEP):
        for left in range(0, hr.shape[1] - CROP + 1, STEP):
            score = float(lap[top:top + CROP - 2, left:left + CROP - 2].mean())
            if score > best:
                best, where = score, (top, left)
    return where


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work")
    ap.add_argument("--jpegs-only", action="store_true")
    args = ap.parse_args()
    os.makedirs(sr_common.VALIDATION_DIR, exist_ok=True)
    if args.jpegs_only:
        for row in sr_common.read_photo_list():
            if row["role"] != "holdout":
                continue
            for scale in (2, 4):
                stem = os.path.join(sr_common.VALIDATION_DIR, f"{sr_common.photo_name(row)}_x{scale}")
                save_jpeg(sr_common.load_rgb(stem + ".png"), f"{stem}_q{JPEG_QUALITY}.jpg")
        return
    if not args.work:
        ap.error("--work is needed to cut the crops")
    for row in sr_common.read_photo_list():
        if row["role"] != "holdout":
            continue
        name = sr_common.photo_name(row)
        hr = sr_common.load_rgb(sr_common.prepared_path(args.work, row))
        top, left = most_detailed_window(hr)
        crop = hr[top:top + CROP, left:left + CROP]
        Image.fromarray(crop).save(os.path.join(sr_common.VALIDATION_DIR, f"{name}_hr.png"), optimize=True)
        for scale in (2, 4):
            _, lr = sr_common.degrade(crop, scale)
            stem = os.path.join(sr_common.VALIDATION_DIR, f"{name}_x{scale}")
            Image.fromarray(lr).save(stem + ".png", optimize=True)
            save_jpeg(lr, f"{stem}_q{JPEG_QUALITY}.jpg")
        print(f"{name}: window at ({left}, {top}) of {hr.shape[1]}x{hr.shape[0]}")


if __name__ == "__main__":
    main()
