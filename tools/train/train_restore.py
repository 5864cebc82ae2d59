#!/usr/bin/python3
"""Train the 1x restoration network (JPEG artefacts, mild blur and noise) on the
prepared photographs and export it to ONNX.

    /usr/bin/python3 tools/train/train_restore.py --work /work/scratch/photos --out models/sr_x1.onnx

Same interface as the upscalers (input "images" [1, 3, H, W], output [1, 3, H, W],
RGB 0..1). Deterministic on one machine: fixed seeds, iteration count and
threads. The checkpoint (WORK/sr_x1.pt) is kept for evaluate_restore.py.
"""

import argparse
import math
import os
import time

import numpy as np

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import torch  # noqa: E402
import torch.nn.functional as F  # noqa: E402

import sr_common  # noqa: E402
import train_sr  # noqa: E402

SEED = 20241214
PATCH = 64  # a multiple of the JPEG block, cut at block-aligned places
BATCH = 16
ITERS = 6000
# The correction is small against the picture: a gentler peak rate than the upscalers' keeps the
# early steps from overshooting it.
PEAK_LR = 2e-4
FINAL_LR = 1e-6
WARMUP = 200


def load_photos(work):
    return [sr_common.load_rgb(sr_common.prepared_path(work, row))
            for row in sr_common.read_photo_list() if row["role"] == "train"]


def sample_batch(rng, photos, weights):
    clean = np.empty((BATCH, PATCH, PATCH, 3), dtype=np.uint8)
    dirty = np.empty_like(clean)
    for b, k in enumerate(rng.choice(len(photos), size=BATCH, p=weights)):
        hr = photos[k]
        y = int(rng.integers(0, (hr.shape[0] - PATCH) // 8 + 1)) * 8
        x = int(rng.integers(0, (hr.shape[1] - PATCH) // 8 + 1)) * 8
        patch = hr[y:y + PATCH, x:x + PATCH]
        aug = int(rng.integers(0, 8))
        if aug & 1:
            patch = patch[:, ::-1]
        if aug & 2:
            patch = patch[::-1]
        if aug & 4:
            patch = patch.transpose(1, 0, 2)
        patch = np.ascontiguousarray(patch)
        clean[b] = patch
        dirty[b] = sr_common.degrade_restore(rng, patch)
    to_t = lambda a: torch.from_numpy(a.transpose(0, 3, 1, 2).copy()).float() / 255.0
    return to_t(dirty), to_t(clean)


def learning_rate(step, iters):
    if step < WARMUP:
        return PEAK_LR * (step + 1) / WARMUP
    t = (step - WARMUP) / max(1, iters - WARMUP)
    return FINAL_LR + 0.5 * (PEAK_LR - FINAL_LR) * (1 + math.cos(math.pi * t))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--out", required=True, help="ONNX file to write")
    ap.add_argument("--iters", type=int, default=ITERS)
    ap.add_argument("--threads", type=int, default=3)
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(SEED)
    rng = np.random.default_rng(SEED)
    photos = load_photos(args.work)
    areas = np.array([p.shape[0] * p.shape[1] for p in photos], dtype=np.float64)
    weights = areas / areas.sum()
    net = sr_common.make_restorer()
    params = sum(p.numel() for p in net.parameters())
    print(f"x1: {len(photos)} training photos, {params} parameters, {args.iters} steps of {BATCH}x{PATCH}^2")

    opt = torch.optim.Adam(net.parameters(), lr=PEAK_LR)
    start = time.time()
    running = 0.0
    for step in range(args.iters):
        for g in opt.param_groups:
            g["lr"] = learning_rate(step, args.iters)
        dirty, clean = sample_batch(rng, photos, weights)
        # Squared error: the artefacts are small, and L1's constant-size gradients kept the
        # correction from settling on them.
        # Squared error: the artefacts are small, and L1's constant-size gradients kept the
        # correction from settling on them.
        loss = F.mse_loss(net(dirty), clean)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        opt.step()
        running += loss.item()
        if (step + 1) % 100 == 0:
            el = time.time() - start
            print(f"step {step + 1:6d}  mse {running / 100:.6f}  {el / (step + 1) * 1000:.0f} ms/step  {el:.0f}s",
                  flush=True)
            running = 0.0

    net.eval()
    ckpt = os.path.join(args.work, "sr_x1.pt")
    torch.save(net.state_dict(), ckpt)
    train_sr.export_onnx(net, 1, args.out,
                         "Pixelmend default restoration x1: residual CNN against JPEG artefacts, blur and noise,"
                         " RGB float 0..1 in and out")
    print(f"wrote {args.out} ({os.path.getsize(args.out)} bytes) and {ckpt}; {time.time() - start:.0f}s")


if __name__ == "__main__":
    main()
