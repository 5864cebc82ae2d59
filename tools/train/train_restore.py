#!/usr/bin/python3
"""Train the 1x restoration network (JPEG artefacts, mild blur and noise) on the
prepared photographs and export it to ONNX.

    /usr/bin/python3 tools/train/train_restore.py --work /work/scratch/photos --out models/sr_x1.onnx

Two stages: the residual body learns the correction with its gate held open,
then the gate's sigmoid is fitted to tell coarse JPEG input (quality 20-70)
from fine or clean input (quality 85 and above, or none), so a clean picture
comes back unchanged. --body CHECKPOINT skips the first stage.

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

# Gate fit: crops of the sizes the network meets as tiles, JPEG-compressed at a quality drawn from
# 20 to 100 (or not at all) at a random grid offset. The gate's sigmoid is fitted to the luma PSNR
# gain of the gated output over these crops, a loss counting LOSS_WEIGHT times a gain: a picture
# made worse is what a user notices, and a clean one must come back as it was.
GATE_SEED = SEED + 1
GATE_SAMPLES = 1536
GATE_SIZES = (96, 200)
GATE_QUALITY = (20, 101)  # 101: no JPEG at all
# Many photographs reach the user as JPEGs already: for this share of the crops the reference is the
# photograph compressed at a quality drawn from GATE_SOURCE_QUALITY, recompressed finely (quality
# from GATE_FINE) or not at all. It carries the source's grid and must come back as it was, too.
GATE_SOURCE_SHARE = 1.0 / 3.0
GATE_SOURCE_QUALITY = (80, 95)
GATE_FINE = (85, 101)
GATE_STEPS = 3000
LOSS_WEIGHT = 10.0
# The 8-bit output's rounding error (1/12 of a squared level), so a crop handed back unchanged has a
# finite error.
GATE_FLOOR = 1.0 / 12.0 / 255.0 ** 2
LUMA = (0.256789, 0.504129, 0.097906)  # BT.601 Y per unit of R, G, B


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


def own_grid(gate, photo):
    """The gate's measure of a photograph as it is: below 0.4 its own source JPEG grid shows, so
    its clean version is no clean example."""
    x = torch.from_numpy(photo.transpose(2, 0, 1).copy())[None].float() / 255.0
    with torch.no_grad():
        return gate.measure(x).item()


def fit_gate(net, photos, weights):
    """Fits the gate's sigmoid (scale and bias of its measure) with the body fixed. Per crop, the
    luma error of the gated output is quadratic in the gate value g: A + 2 g B + g^2 C."""
    rng = np.random.default_rng(GATE_SEED)
    gate = net.gate
    usable = [k for k, p in enumerate(photos) if own_grid(gate, p) >= 0.4]
    w = weights[usable] / weights[usable].sum()
    luma = torch.tensor(LUMA)[None, :, None, None]
    rows = []
    for _ in range(GATE_SAMPLES):
        hr = photos[usable[int(rng.choice(len(usable), p=w))]]
        side = int(rng.integers(GATE_SIZES[0], GATE_SIZES[1] + 1))
        y = int(rng.integers(0, hr.shape[0] - side - 8 + 1))
        x = int(rng.integers(0, hr.shape[1] - side - 8 + 1))
        region = hr[y:y + side + 8, x:x + side + 8]
        if rng.random() < GATE_SOURCE_SHARE:
            region = sr_common.jpeg(region, int(rng.integers(GATE_SOURCE_QUALITY[0], GATE_SOURCE_QUALITY[1] + 1)))
            q = int(rng.integers(GATE_FINE[0], GATE_FINE[1] + 1))
        else:
            q = int(rng.integers(GATE_QUALITY[0], GATE_QUALITY[1] + 1))
        dirty = sr_common.jpeg(region, q) if q <= 100 else region
        oy, ox = (int(v) for v in rng.integers(0, 8, size=2))
        to_t = lambda a: torch.from_numpy(  # noqa: E731
            a[oy:oy + side, ox:ox + side].transpose(2, 0, 1).copy())[None].float() / 255.0
        d, c = to_t(dirty), to_t(region)
        with torch.no_grad():
            e = ((d - c) * luma).sum(1)
            r = (net.body(d - 0.5) * luma).sum(1)
            rows.append((gate.measure(d).item(), (e * e).mean().item(), (e * r).mean().item(),
                         (r * r).mean().item(), q))
    m, a2, b2, c2, q = (torch.tensor(v, dtype=torch.float64) for v in zip(*rows))
    scale = torch.tensor(float(gate.scale), dtype=torch.float64, requires_grad=True)
    bias = torch.tensor(float(gate.bias), dtype=torch.float64, requires_grad=True)
    opt = torch.optim.Adam([scale, bias], lr=0.05)

    def decibels(g):
        return 10.0 * torch.log10(a2 + GATE_FLOOR) - 10.0 * torch.log10(a2 + 2 * g * b2 + g * g * c2 + GATE_FLOOR)

    for _ in range(GATE_STEPS):
        gain = decibels(torch.sigmoid(scale * m + bias))
        loss = (LOSS_WEIGHT * torch.relu(-gain) - torch.relu(gain)).mean()
        opt.zero_grad(set_to_none=True)
        loss.backward()
        opt.step()
    with torch.no_grad():
        gate.scale.fill_(float(scale))
        gate.bias.fill_(float(bias))
        g = torch.sigmoid(scale * m + bias)
        gain = decibels(g)
        full = decibels(torch.ones_like(g))
    print(f"gate: {len(usable)} of {len(photos)} photos free of a coarse grid of their own; scale "
          f"{float(scale):.3f}, bias {float(bias):.3f}", flush=True)
    for lo, hi in ((20, 40), (41, 60), (61, 75), (76, 85), (86, 95), (96, 101)):
        sel = (q >= lo) & (q <= hi)
        print(f"  quality {lo:3d}-{hi:3d}: {int(sel.sum()):4d} crops, gate mean {g[sel].mean():.3f} "
              f"(min {g[sel].min():.3f}, max {g[sel].max():.3f}), luma gain gated {gain[sel].mean():+.3f} dB "
              f"(worst {gain[sel].min():+.3f}), ungated {full[sel].mean():+.3f} dB", flush=True)


def learning_rate(step, iters):
    if step < WARMUP:
        return PEAK_LR * (step + 1) / WARMUP
    t = (step - WARMUP) / max(1, iters - WARMUP)
    return FINAL_LR + 0.5 * (PEAK_LR - FINAL_LR) * (1 + math.cos(math.pi * t))


def train_body(net, rng, photos, weights, iters, start):
    net.gated = False
    opt = torch.optim.Adam(net.body.parameters(), lr=PEAK_LR)
    running = 0.0
    for step in range(iters):
        for g in opt.param_groups:
            g["lr"] = learning_rate(step, iters)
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


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--out", required=True, help="ONNX file to write")
    ap.add_argument("--iters", type=int, default=ITERS)
    ap.add_argument("--threads", type=int, default=3)
    ap.add_argument("--body", help="a trained checkpoint whose body to keep (fits the gate only)")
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

    start = time.time()
    if args.body:
        state = torch.load(args.body)
        net.body.load_state_dict({k[len("body."):]: v for k, v in state.items() if k.startswith("body.")})
    else:
        train_body(net, rng, photos, weights, args.iters, start)
    net.gated = True
    fit_gate(net, photos, weights)

    net.eval()
    ckpt = os.path.join(args.work, "sr_x1.pt")
    torch.save(net.state_dict(), ckpt)
    train_sr.export_onnx(net, 1, args.out,
                         "Pixelmend default restoration x1: residual CNN against JPEG artefacts, blur and noise,"
                         " RGB float 0..1 in and out")
    print(f"wrote {args.out} ({os.path.getsize(args.out)} bytes) and {ckpt}; {time.time() - start:.0f}s")


if __name__ == "__main__":
    main()
