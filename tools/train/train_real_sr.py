#!/usr/bin/python3
"""Train a residual super-resolution network for real photographs (clean, JPEG-compressed,
slightly noisy or soft inputs) on the prepared photographs and export it to ONNX.

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 2 \
        --out models/sr_x2.onnx

Writes a checkpoint (WORK/real_sr_xR.ckpt) every few minutes and resumes from it when started
again with the same arguments; the final weights go to WORK/real_sr_xR.pt for evaluate_real.py.
Deterministic on one machine (fixed seeds, iteration count and thread count), resumed or not.

A second stage continues a trained network for JPEG sources: --tune starts from WORK/real_sr_xR.pt
(and its optimiser state), runs its own warm-up and cosine schedule from --peak-lr with --jpeg-share
of the pairs JPEG-compressed, and keeps its own checkpoint (WORK/real_sr_xR_tune.ckpt):

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 4 --tune \
        --iters 5000 --peak-lr 2e-4 --jpeg-share 0.85 --threads 2 --out out/sr_x4_jpeg.onnx

--clean continues the first stage (WORK/real_sr_xR.ckpt, weights only, a fresh optimiser) on clean
pairs alone, for clean sources: PIL-bicubic reductions (--box-share of them area averages), no blur,
noise or JPEG; own checkpoint WORK/real_sr_xR_clean.ckpt:

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 2 --clean \
        --iters 6000 --peak-lr 3e-4 --threads 2 --deadline 08:35 --out out/sr_x2.onnx

--jpeg continues the first stage (WORK/real_sr_xR.ckpt, weights only, a fresh optimiser) for JPEG
sources alone: --jpeg-share of the pairs JPEG-compressed (default 0.9), --focus-share of those at
the common qualities 60-85 (default 0.6; the rest 40-95), larger patches (--patch, default 64 LR
pixels at x2 and 56 at x4), and a loss that weighs luma (--luma-weight, default 0.7 of it on Y and
the rest on RGB); own checkpoint WORK/real_sr_xR_jpeg.ckpt:

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 2 --jpeg \
        --iters 8000 --peak-lr 2e-4 --threads 3 --deadline 12:05 --out out/sr_x2_jpeg.onnx

--init PATH starts --clean or --jpeg from other weights than the first stage's (a state dict this
tool saved, e.g. WORK/real_sr_xR_clean.pt of a shipped clean network), to train a shipped network
further with a fresh optimiser and schedule; --luma-weight applies to --clean as well:

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 4 --clean \
        --init real_sr_x4_clean_shipped.pt --patch 56 --luma-weight 0.7 --iters 8000 \
        --peak-lr 2e-4 --threads 3 --deadline 15:38 --out out/sr_x4.onnx

--widen-to F (with --init) trains a wider copy of the init network: F feature channels instead of
its own, the new channels added so that the copy computes exactly what the init network computes
(sr_common.widen_large_network; checked at the start), the depth and so the reach unchanged. --init
then also takes an exported ONNX file (a shipped network):

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 4 --jpeg \
        --init models/sr_x4_jpeg.onnx --widen-to 64 --iters 8000 --peak-lr 2e-4 --threads 3 \
        --out out/sr_x4_jpeg.onnx

--deepen-to N (with --init) trains a deeper copy: N residual blocks instead of the init network's,
the new ones pass-through at the start (sr_common.deepen_large_network; checked the same way); the
reach grows by two input pixels a block, so the tile tables must be measured again:

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 4 --clean \
        --init models/sr_x4.onnx --deepen-to 8 --patch 64 --luma-weight 0.7 --iters 8000 \
        --peak-lr 2e-4 --threads 6 --out out/sr_x4.onnx

--bf16 runs the network's body (not its bicubic skip, the loss or the weights) in bfloat16, about
1.7 times the steps an hour on a CPU with bf16 dot products (AVX512-BF16 or AMX); the exported file
is float as always.

--iters 0 trains no step: it exports the starting network at once (with --widen-to or --deepen-to
the grown copy, which computes what the init file computes), a file with the final graph for the
tile tables and tests before the trained weights come; it writes no checkpoint:

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 2 --clean \
        --init models/sr_x2.onnx --deepen-to 8 --iters 0 --threads 1 --out out/sr_x2.onnx

--texture-share S chooses the training patches for their texture: a candidate window whose luma
detail (mean |dY/dx| + |dY/dy| in 8-bit levels, read from a per-photograph table of 8x8-pixel cells
made at load time) is below --texture-quantile Q (default 0.5) of the detail of uniformly drawn
windows is drawn again, photograph and place, with probability S (up to 16 candidates). Flat sky,
walls and out-of-focus backgrounds, which teach next to nothing, then make up a small share of the
patches instead of about half (S 0.8: 17% of the patches below the threshold instead of 50%), enough
to keep flat areas clean. The threshold and the detail of uniform and chosen windows are printed at
the start. The default, 0, draws the windows uniformly, the earlier runs' data stream draw for draw:

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 2 --clean \
        --init models/sr_x2.onnx --features 48 --blocks 8 --patch 64 --luma-weight 0.7 \
        --texture-share 0.8 --iters 5800 --peak-lr 1.5e-4 --threads 2 --out out/sr_x2.onnx

--loss mse trains on squared error (luma and RGB shares as with L1) instead of absolute error: the
measure, PSNR, is squared error, and a last short stage at a low rate on it moves an L1-trained
network to the squared-error minimum nearby.

--extra-photos adds the role "extra" rows of photos.tsv (fetch_photos.py prepares them in
WORK/hr/extra/) to the training photographs, drawn like them in proportion to their area; without
it a run trains on the role "train" rows alone, the earlier runs' data stream. A checkpoint records
how many photographs it was trained on and is not resumed on another count.

--deadline HH:MM (UTC) fits the run into the time left: at each checkpoint the step count is set
to what the recent pace reaches by then (never above the count asked for), so the cosine schedule
still ends at its final rate, and at the deadline the run stops, saves and exports what it has. A
count cut while the machine was busy grows back when the pace recovers (the rate then steps up a
little, to where the longer schedule has it), so a passing load does not shorten the whole run. A
run fitted this way depends on the machine's load and is not reproducible step for step.

--ckpt FILE makes the run one long schedule kept in FILE (e.g. under models/checkpoints/, so the next
machine goes on with it): the weights, Adam's state, the step, both random generators, the total
--iters and the settings that define the schedule, replaced atomically every few minutes, at the
deadline and on SIGTERM or SIGINT. Started again with the same command it resumes from FILE where
it stopped, on the SAME warm-up and cosine over --iters (a deadline stops the run, saves and
exports, but does not fit the count to the time left, and a different --iters or stage settings
are refused); --init is read only when FILE does not exist yet. No WORK/*.ckpt or WORK/*.pt is
written: evaluate_real.py --new takes FILE or the exported --out. The file records each session's
steps and wall time (--ckpt-info FILE prints them):

    /usr/bin/python3 tools/train/train_real_sr.py --work /work/scratch/photos --scale 4 --clean \
        --init models/sr_x4.onnx --features 64 --blocks 8 --patch 56 --luma-weight 0.7 \
        --extra-photos --iters 60000 --peak-lr 1e-4 --threads 3 --deadline 16:55 \
        --ckpt models/checkpoints/sr_x4_long.pt --out out/sr_x4.onnx
"""

import argparse
import datetime
import math
import os
import platform
import signal
import sys
import time

import numpy as np

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import torch  # noqa: E402
import torch.nn.functional as F  # noqa: E402

import sr_common  # noqa: E402
import train_sr  # noqa: E402

# Per scale: low-resolution patch edge, batch size, iterations.
SETTINGS = {2: dict(patch=48, batch=16, iters=8000), 4: dict(patch=40, batch=16, iters=8000)}
SEED = 20261216
PEAK_LR = 6e-4
FINAL_LR = 5e-6
WARMUP = 300
# The JPEG stage: LR patch edges (whole 8x8 blocks at several grid phases, and less of each patch
# within the network's reach of its zero-padded border), JPEG share and focus share, luma weight.
JPEG_STAGE = dict(patch={2: 64, 4: 56}, jpeg_share=0.9, focus_share=0.6, luma_weight=0.7)
CHECKPOINT_SECONDS = 180
EXPORT_SECONDS = 60  # kept free before a deadline for the last checkpoint and the export


def load_photos(work, extra=False):
    """The role "train" photographs, followed with `extra` by the role "extra" ones."""
    roles = ("train", "extra") if extra else ("train",)
    rows = sr_common.read_photo_list()
    return [sr_common.load_rgb(sr_common.prepared_path(work, row))
            for role in roles for row in rows if row["role"] == role]


class TextureRule:
    """Texture-chosen patches: a candidate window whose detail (sr_common.window_detail) is below
    `threshold` is drawn again (photograph and place) with probability `share`, up to TEXTURE_TRIES
    candidates, so flat sky, walls and out-of-focus backgrounds stay in the mix at a small share
    (enough to keep flat areas clean) while most steps see edges and texture."""

    def __init__(self, tables, threshold, share):
        self.tables, self.threshold, self.share = tables, threshold, share


TEXTURE_TRIES = 16
TEXTURE_QUANTILE = 0.5


def window_corner(rng, img, scale, big):
    """(y, x) of a uniformly drawn HR window of edge `big` in `img`, its corner on the LR grid."""
    y = int(rng.integers(0, (img.shape[0] - big) // scale + 1)) * scale
    x = int(rng.integers(0, (img.shape[1] - big) // scale + 1)) * scale
    return y, x


def draw_window(rng, photos, weights, scale, big, texture):
    """(photograph index, y, x) of an HR window of edge `big`, its corner on the LR grid."""
    for tries in range(1, TEXTURE_TRIES + 1):
        k = int(rng.choice(len(photos), p=weights))
        y, x = window_corner(rng, photos[k], scale, big)
        if (tries == TEXTURE_TRIES or texture.share <= 0.0 or
                sr_common.window_detail(texture.tables[k], y, x, big) >= texture.threshold or
                rng.random() >= texture.share):
            return k, y, x


def sample_batch(rng, photos, weights, scale, patch, batch, jpeg_share, box_share=None,
                 focus_share=0.0, texture=None):
    """Degraded LR patches and their ground truth, with random flips and transposes; clean pairs
    (see sr_common.degrade_clean) when box_share is given; windows chosen by `texture` (a
    TextureRule) when given, else uniformly (the earlier runs' data stream, draw for draw)."""
    big = (patch + 8) * scale
    lrs = np.empty((batch, patch, patch, 3), dtype=np.uint8)
    hrs = np.empty((batch, patch * scale, patch * scale, 3), dtype=np.uint8)
    if texture is None:
        ks = rng.choice(len(photos), size=batch, p=weights)
    for b in range(batch):
        if texture is None:
            img = photos[ks[b]]
            y, x = window_corner(rng, img, scale, big)
        else:
            k, y, x = draw_window(rng, photos, weights, scale, big, texture)
            img = photos[k]
        hp = img[y:y + big, x:x + big]
        aug = int(rng.integers(0, 8))
        if aug & 1:
            hp = hp[:, ::-1]
        if aug & 2:
            hp = hp[::-1]
        if aug & 4:
            hp = hp.transpose(1, 0, 2)
        if box_share is None:
            lrs[b], hrs[b] = sr_common.degrade_real(rng, np.ascontiguousarray(hp), scale, jpeg_share,
                                                       focus_share)
        else:
            lrs[b], hrs[b] = sr_common.degrade_clean(rng, np.ascontiguousarray(hp), scale, box_share)
    to_t = lambda a: torch.from_numpy(a.transpose(0, 3, 1, 2).copy()).float() / 255.0  # noqa: E731
    return to_t(lrs), to_t(hrs)


def make_texture_rule(photos, weights, scale, big, share, quantile, seed=SEED, probe=4000):
    """The TextureRule for these photographs: the threshold is the given quantile of the detail of
    uniformly drawn windows (drawn by their own generator, so the training stream does not depend
    on it). Prints how detailed the uniform and the chosen windows are, and the sampler's cost."""
    tables = [sr_common.detail_table(p) for p in photos]
    uniform = TextureRule(tables, 0.0, 0.0)
    probe_rng = np.random.default_rng(seed)
    details = [sr_common.window_detail(tables[k], y, x, big) for k, y, x in
               (draw_window(probe_rng, photos, weights, scale, big, uniform) for _ in range(probe))]
    threshold = float(np.quantile(details, quantile))
    rule = TextureRule(tables, threshold, share)
    t0 = time.time()
    chosen = [sr_common.window_detail(tables[k], y, x, big) for k, y, x in
              (draw_window(probe_rng, photos, weights, scale, big, rule) for _ in range(probe))]
    cost = (time.time() - t0) / probe * 1e6
    below = lambda d: float(np.mean(np.array(d) < threshold))  # noqa: E731
    print(f"texture: threshold {threshold:.2f} levels (quantile {quantile} of the window detail), "
          f"redraw share {share}; uniform windows: mean detail {np.mean(details):.2f}, median "
          f"{np.median(details):.2f}, {below(details):.0%} below; chosen windows: mean "
          f"{np.mean(chosen):.2f}, median {np.median(chosen):.2f}, {below(chosen):.0%} below; "
          f"{cost:.0f} us a window", flush=True)
    return rule


def luma_difference(out, ref):
    """BT.601 luma (0..1 scale) of the difference of two RGB batches."""
    w = torch.tensor([0.299, 0.587, 0.114], dtype=out.dtype).view(1, 3, 1, 1)
    return ((out - ref) * w).sum(1)


def training_loss(out, ref, luma_weight, kind):
    """`kind` "l1": mean absolute error; "mse": mean squared error, what PSNR measures (a last stage
    at a low rate, after L1 has found the minimum's neighbourhood). With luma_weight, that share of
    the loss is on BT.601 luma, the rest on RGB."""
    error = torch.square if kind == "mse" else torch.abs
    loss = error(out - ref).mean()
    if luma_weight > 0:
        loss = luma_weight * error(luma_difference(out, ref)).mean() + (1 - luma_weight) * loss
    return loss


def learning_rate(step, iters, peak=PEAK_LR, warmup=WARMUP):
    if step < warmup:
        return peak * (step + 1) / warmup
    t = (step - warmup) / max(1, iters - warmup)
    return FINAL_LR + 0.5 * (peak - FINAL_LR) * (1 + math.cos(math.pi * t))


def initial_weights(path, scale, widen_to, photos, deepen_to=None):
    """The state dict to start from: a state dict this tool saved, or an exported ONNX file; with
    widen_to, widened to that many features after checking that the wider network's output equals
    the given one's on a random input and on a photograph."""
    import evaluate_real
    if path.endswith(".onnx"):
        base = evaluate_real.load_upscaler(path, scale)
    else:
        base = evaluate_real.network_from_state(torch.load(path), scale)
    if not widen_to and not deepen_to:
        return base.state_dict()
    wide = base
    if widen_to:
        wide = sr_common.widen_large_network(wide, widen_to).eval()
    if deepen_to:
        wide = sr_common.deepen_large_network(wide, deepen_to).eval()
    probe = torch.Generator().manual_seed(SEED)
    inputs = [torch.rand(1, 3, 53, 67, generator=probe)]
    if photos:
        crop = photos[0][:96, :128]
        inputs.append(torch.from_numpy(crop.transpose(2, 0, 1).copy())[None].float() / 255.0)
    with torch.no_grad():
        diff = max(float((wide(x) - base(x)).abs().max()) for x in inputs)
    params = sum(p.numel() for p in wide.parameters())
    blocks = len(wide.blocks)
    print(f"grown to {wide.head.weight.shape[0]} features and {blocks} blocks from "
          f"{base.head.weight.shape[0]} and {len(base.blocks)} ({params} parameters); "
          f"largest output difference {diff:.2e}", flush=True)
    if diff > 1e-5:
        raise SystemExit(f"the grown network does not compute what {path} computes")
    return wide.state_dict()


# What a long schedule's checkpoint must match to be resumed: the stage, the network and its data.
SCHEDULE_KEYS = ("scale", "iters", "tune", "clean", "jpeg", "peak_lr", "jpeg_share", "box_share",
                 "patch", "focus_share", "luma_weight", "loss", "texture_share", "texture_quantile",
                 "extra_photos")


def instruction_set():
    """The vector extensions of this processor that matter to the training speed, for the record."""
    try:
        with open("/proc/cpuinfo") as f:
            flags = next((ln.split(":", 1)[1].split() for ln in f if ln.startswith("flags")), [])
    except OSError:
        return platform.machine()
    wanted = ("avx2", "avx512f", "avx512_vnni", "avx512_bf16", "amx_bf16")
    return " ".join(w for w in wanted if w in flags) or platform.machine()


def print_ckpt_info(path):
    state = torch.load(path)
    print(f"{path}: step {state['step']} of {state['iters']}, {state['spent']:.0f}s of training, "
          f"{os.path.getsize(path)} bytes")
    for key in SCHEDULE_KEYS:
        print(f"  {key}: {state['schedule'].get(key)}")
    for s in state.get("sessions", []):
        print(f"  session {s['began']}: steps {s['from']}-{s['to']} in {s['seconds']:.0f}s "
              f"({(s['to'] - s['from']) / max(1.0, s['seconds']):.2f} steps/s), {s['threads']} "
              f"threads{', bf16 body' if s.get('bf16') else ''}, {s['cpu']}")


def main():
    if len(sys.argv) == 3 and sys.argv[1] == "--ckpt-info":
        print_ckpt_info(sys.argv[2])
        return
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--scale", type=int, choices=(2, 4), required=True)
    ap.add_argument("--out", required=True, help="ONNX file to write")
    ap.add_argument("--iters", type=int,
                    help="override the fixed iteration count (0: export the starting network)")
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--features", type=int)
    ap.add_argument("--blocks", type=int)
    ap.add_argument("--tune", action="store_true",
                    help="continue WORK/real_sr_xR.pt with a fresh schedule (second stage)")
    ap.add_argument("--peak-lr", type=float, default=PEAK_LR)
    ap.add_argument("--jpeg-share", type=float,
                    help=f"share of JPEG pairs (default {sr_common.REAL_JPEG_SHARE}, "
                         f"with --jpeg {JPEG_STAGE['jpeg_share']})")
    ap.add_argument("--clean", action="store_true",
                    help="continue WORK/real_sr_xR.ckpt on clean pairs alone (for clean sources)")
    ap.add_argument("--box-share", type=float, default=sr_common.CLEAN_BOX_SHARE,
                    help="with --clean: share of area-averaged reductions")
    ap.add_argument("--jpeg", action="store_true",
                    help="continue WORK/real_sr_xR.ckpt for JPEG sources (see above)")
    ap.add_argument("--patch", type=int, help="LR patch edge (default: per stage and scale)")
    ap.add_argument("--focus-share", type=float,
                    help="with --jpeg: share of JPEG pairs at the common qualities")
    ap.add_argument("--luma-weight", type=float,
                    help="with --jpeg or --clean: share of the loss on Y")
    ap.add_argument("--init",
                    help="with --clean or --jpeg: start from these weights (a state dict saved by "
                         "this tool, e.g. a shipped network's WORK/real_sr_xR_clean.pt) instead of "
                         "WORK/real_sr_xR.ckpt")
    ap.add_argument("--widen-to", type=int, metavar="F",
                    help="with --init: widen the init network to F features, its output unchanged")
    ap.add_argument("--deepen-to", type=int, metavar="N",
                    help="with --init: deepen the init network to N residual blocks, its output "
                         "unchanged")
    ap.add_argument("--texture-share", type=float, default=0.0,
                    help="share of flat candidate patches drawn again (texture-chosen patches; "
                         "default 0: uniform patches, as the earlier runs)")
    ap.add_argument("--texture-quantile", type=float, default=TEXTURE_QUANTILE,
                    help="with --texture-share: a patch is flat below this quantile of the "
                         "detail of uniformly drawn patches")
    ap.add_argument("--deadline", help="HH:MM UTC: stop then, save and export the weights so far")
    ap.add_argument("--loss", choices=("l1", "mse"), default="l1",
                    help="l1 (default) or mse: squared error, for a last stage at a low rate")
    ap.add_argument("--bf16", action="store_true",
                    help="train the body in bfloat16 (about 1.7 times the steps on CPUs with bf16 "
                         "dot products); the skip, the loss and the weights stay in float")
    ap.add_argument("--extra-photos", action="store_true",
                    help='add the role "extra" photographs of photos.tsv to the training ones')
    ap.add_argument("--ckpt", metavar="FILE",
                    help="one long schedule kept in FILE: resumed from it when it exists, replaced "
                         "every few minutes and at the end (see above)")
    args = ap.parse_args()
    if args.tune + args.clean + args.jpeg > 1:
        ap.error("--tune, --clean and --jpeg are separate stages")
    if args.init and not (args.clean or args.jpeg):
        ap.error("--init goes with --clean or --jpeg")
    if args.widen_to and not args.init:
        ap.error("--widen-to goes with --init")
    if args.widen_to and args.features:
        ap.error("--widen-to sets the width: leave --features out")
    if args.deepen_to and not args.init:
        ap.error("--deepen-to goes with --init")
    if args.deepen_to and args.blocks:
        ap.error("--deepen-to sets the depth: leave --blocks out")
    if not 0.0 <= args.texture_share <= 1.0 or not 0.0 < args.texture_quantile < 1.0:
        ap.error("--texture-share takes 0..1 and --texture-quantile a share between 0 and 1")
    if args.iters is not None and args.iters < 0:
        ap.error("--iters takes a count of 0 or more")
    if args.ckpt and not args.iters:
        ap.error("--ckpt needs the schedule's total --iters (a count above 0)")
    warmup = 100 if (args.tune or args.clean or args.jpeg) else WARMUP
    focus_share, luma_weight = 0.0, 0.0
    if args.jpeg_share is None:
        args.jpeg_share = JPEG_STAGE["jpeg_share"] if args.jpeg else sr_common.REAL_JPEG_SHARE
    if args.jpeg:
        focus_share = JPEG_STAGE["focus_share"] if args.focus_share is None else args.focus_share
        luma_weight = JPEG_STAGE["luma_weight"] if args.luma_weight is None else args.luma_weight
    elif args.clean and args.luma_weight is not None:
        luma_weight = args.luma_weight
    deadline = None
    if args.deadline:
        now = datetime.datetime.now(datetime.timezone.utc)
        hh, mm = (int(v) for v in args.deadline.split(":"))
        deadline = now.replace(hour=hh, minute=mm, second=0, microsecond=0)
        if deadline <= now:
            deadline += datetime.timedelta(days=1)
        deadline = deadline.timestamp()

    torch.set_num_threads(args.threads)
    torch.manual_seed(SEED)
    rng = np.random.default_rng(SEED + args.scale + (1000 if args.tune else 0) +
                                (2000 if args.clean else 0) + (3000 if args.jpeg else 0))
    cfg = dict(SETTINGS[args.scale])
    if args.jpeg:
        cfg["patch"] = JPEG_STAGE["patch"][args.scale]
    if args.patch:
        cfg["patch"] = args.patch
    if args.iters is not None:
        cfg["iters"] = args.iters
    asked_iters = cfg["iters"]  # what a deadline may fit the run back up to

    photos = load_photos(args.work, args.extra_photos)
    areas = np.array([p.shape[0] * p.shape[1] for p in photos], dtype=np.float64)
    weights = areas / areas.sum()
    texture = None
    if args.texture_share > 0:
        texture = make_texture_rule(photos, weights, args.scale, (cfg["patch"] + 8) * args.scale,
                                    args.texture_share, args.texture_quantile)
    if args.init and not args.widen_to and not args.features:
        # The init network's own width, so --deepen-to alone keeps it.
        import evaluate_real
        if args.init.endswith(".onnx"):
            args.features = evaluate_real.onnx_state(args.init)["head.weight"].shape[0]
        else:
            args.features = torch.load(args.init)["head.weight"].shape[0]
    net = sr_common.make_large_network(args.scale, args.widen_to or args.features,
                                       args.deepen_to or args.blocks)
    net.bf16_body = args.bf16
    params = sum(p.numel() for p in net.parameters())
    print(f"x{args.scale}: {len(photos)} training photos, {params} parameters, {cfg}, "
          f"JPEG share {args.jpeg_share}, focus share {focus_share}, luma weight {luma_weight}"
          + (", bfloat16 body" if args.bf16 else ""),
          flush=True)
    opt = torch.optim.Adam(net.parameters(), lr=PEAK_LR)

    stem = f"real_sr_x{args.scale}" + ("_tune" if args.tune else "") + ("_clean" if args.clean else "") + \
        ("_jpeg" if args.jpeg else "")
    ckpt = args.ckpt or os.path.join(args.work, stem + ".ckpt")
    schedule = {k: getattr(args, k) for k in SCHEDULE_KEYS}
    schedule.update(patch=cfg["patch"], focus_share=focus_share, luma_weight=luma_weight)
    sessions = []
    step, spent = 0, 0.0
    if args.tune and not os.path.exists(ckpt):
        first = torch.load(os.path.join(args.work, f"real_sr_x{args.scale}.ckpt"))
        net.load_state_dict(first["net"])
        opt.load_state_dict(first["opt"])
        print(f"tuning from the first stage ({first['step']} steps, {first['spent']:.0f}s)",
              flush=True)
    if (args.clean or args.jpeg) and not os.path.exists(ckpt):
        # Weights only: the first stage's optimiser state belongs to its own mix of pairs and to
        # the end of its schedule.
        what = "clean pairs" if args.clean else "JPEG pairs"
        if args.init:
            net.load_state_dict(initial_weights(args.init, args.scale, args.widen_to, photos,
                                                  args.deepen_to))
            print(f"continuing on {what} from {args.init}", flush=True)
        else:
            first = torch.load(os.path.join(args.work, f"real_sr_x{args.scale}.ckpt"))
            net.load_state_dict(first["net"])
            print(f"continuing on {what} from the first stage ({first['step']} steps)", flush=True)
    if os.path.exists(ckpt):
        state = torch.load(ckpt)
        if state.get("photos", len(photos)) != len(photos):
            sys.exit(f"{ckpt} was trained on {state['photos']} photographs, this run has "
                     f"{len(photos)} (--extra-photos differs?): move it away to start afresh")
        net.load_state_dict(state["net"])
        opt.load_state_dict(state["opt"])
        if args.ckpt:
            # The point of the file is one schedule: a changed setting would quietly start another.
            differ = [f"{k} {state.get('schedule', {}).get(k)} (now {v})" for k, v in schedule.items()
                      if state.get("schedule", {}).get(k) != v]
            if differ:
                sys.exit(f"{ckpt} belongs to another schedule: " + ", ".join(differ) +
                         "; give its settings, or another --ckpt to start afresh")
            sessions = state.get("sessions", [])
        rng.bit_generator.state = state["rng"]
        torch.set_rng_state(state["torch_rng"])
        step, spent = state["step"], state["spent"]
        cfg["iters"] = min(cfg["iters"], state.get("iters", cfg["iters"]))
        print(f"resumed at step {step} ({spent:.0f}s spent)", flush=True)

    first_step = step
    began = datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%d %H:%M UTC")

    def save():
        tmp = ckpt + ".part"
        extra = {}
        if args.ckpt:
            this = dict(began=began, seconds=time.time() - start, threads=args.threads,
                        bf16=args.bf16, cpu=instruction_set(), **{"from": first_step, "to": step})
            extra = dict(schedule=schedule, init=args.init, sessions=sessions + [this])
        torch.save(dict(net=net.state_dict(), opt=opt.state_dict(), rng=rng.bit_generator.state,
                        torch_rng=torch.get_rng_state(), step=step, iters=cfg["iters"],
                        photos=len(photos), spent=spent + time.time() - start, **extra), tmp)
        os.replace(tmp, ckpt)
        if args.ckpt:
            print(f"saved {ckpt} at step {step} ({os.path.getsize(ckpt)} bytes)", flush=True)

    stop = []
    if args.ckpt:
        # A machine taken away sends SIGTERM first: save then, so the run loses no more than a step.
        os.makedirs(os.path.dirname(os.path.abspath(ckpt)), exist_ok=True)
        for sig in (signal.SIGTERM, signal.SIGINT):
            signal.signal(sig, lambda signum, frame: stop.append(signum))

    start = time.time()
    last_save, last_save_step = start, step
    running = 0.0
    while step < cfg["iters"]:
        for g in opt.param_groups:
            g["lr"] = learning_rate(step, cfg["iters"], args.peak_lr, warmup)
        lr_b, hr_b = sample_batch(rng, photos, weights, args.scale, cfg["patch"], cfg["batch"],
                                  args.jpeg_share, args.box_share if args.clean else None,
                                  focus_share, texture)
        out = net(lr_b)
        loss = training_loss(out, hr_b, luma_weight, args.loss)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        opt.step()
        running += loss.item()
        step += 1
        if step % 50 == 0:
            el = time.time() - start
            rate = learning_rate(step - 1, cfg["iters"], args.peak_lr, warmup)
            print(f"step {step:6d}  {args.loss} {running / 50:.5f}  lr {rate:.2e}"
                  f"  {el:.0f}s this run, {spent + el:.0f}s total", flush=True)
            running = 0.0
        if time.time() - last_save > CHECKPOINT_SECONDS:
            now = time.time()
            if deadline is not None and not args.ckpt:
                pace = (now - last_save) / max(1, step - last_save_step)
                reach = step + int((deadline - now - EXPORT_SECONDS) / pace)
                fitted = max(step + 1, min(asked_iters, reach))
                if fitted != cfg["iters"]:
                    cfg["iters"] = fitted
                    print(f"at {pace:.2f}s a step the deadline allows {cfg['iters']} steps",
                          flush=True)
            save()
            if not args.ckpt:
                torch.save(net.state_dict(), os.path.join(args.work, stem + "_latest.pt"))
            last_save, last_save_step = time.time(), step
        if deadline is not None and time.time() >= deadline:
            print(f"deadline reached at step {step} of {cfg['iters']}", flush=True)
            break
        if stop:
            print(f"stopped by signal {stop[0]} at step {step} of {cfg['iters']}", flush=True)
            break
    # No checkpoint for --iters 0: one recording a count of 0 would cap a later run in WORK at 0.
    if cfg["iters"] > 0:
        save()

    net.eval()
    net.bf16_body = False
    final = ckpt if args.ckpt else os.path.join(args.work, stem + ".pt")
    if not args.ckpt:
        torch.save(net.state_dict(), final)
    doc = (f"Pixelmend super-resolution x{args.scale} for photographs: residual convolutional "
           "network, RGB float 0..1 in and out")
    train_sr.export_onnx(net, args.scale, args.out, doc)
    total = spent + time.time() - start
    print(f"wrote {args.out} ({os.path.getsize(args.out)} bytes) and {final}; {total:.0f}s of training",
          flush=True)


if __name__ == "__main__":
    main()
