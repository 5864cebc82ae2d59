#!/usr/bin/python3
"""Train a light residual upscaler (fewer channels and blocks than the shipped network of its family)
from scratch, distilled from that network: the loss is the L1 error against the ground truth and
against the teacher's output (--w-teacher of it on the teacher), a share on BT.601 luma. The student
has the shipped networks' graph and interface (sr_common.make_large_network: bicubic skip, the tail
zeroed so the untrained network is exactly bicubic), so it exports and runs as they do.

    /usr/bin/python3 tools/train/train_light.py --work /work/scratch/photos --scale 2 \
        --features 32 --blocks 6 --teacher models/sr_x2.onnx --threads 3 --deadline 09:35 \
        --ckpt models/checkpoints/sr_x2_light.pt --out out/sr_x2_light.onnx
    # resume: the same command with --resume models/checkpoints/sr_x2_light.pt

--family fidelity (default) trains on clean pairs (sr_common.degrade_clean, as the shipped sr_x2 and
sr_x4 were last trained); --family degradation on the JPEG stage's mix (sr_common.degrade_real with
--jpeg-share and the common qualities), as sr_x2_jpeg and sr_x4_jpeg, with their file as --teacher.

--iters 0 exports the untrained student at once (exactly bicubic), the graph to time before
training it; with --resume it exports the checkpoint's weights instead, without training. --resume
goes on with an interrupted run's schedule; a run whose schedule has ended goes on as a new stage
(warm-up and cosine from --peak-lr) when --iters is above its step.

The checkpoint (student, Adam state, step, planned step count, stage start, random states) is
replaced every --save-minutes and at the end; with --deadline the step count is fitted at each save
to what the recent pace reaches by then, so the cosine schedule still ends at its final rate.
"""

import argparse
import datetime
import math
import os
import sys
import time

import numpy as np

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import torch  # noqa: E402

import evaluate_real  # noqa: E402
import sr_common  # noqa: E402
import train_real_sr  # noqa: E402
import train_sr  # noqa: E402

SEED = 20261228
FINAL_LR = 5e-6
EXPORT_SECONDS = 90  # kept free before a deadline for the last checkpoint and the export


def learning_rate(step, iters, peak, warmup):
    if step < warmup:
        return peak * (step + 1) / warmup
    t = min(1.0, (step - warmup) / max(1, iters - warmup))
    return FINAL_LR + 0.5 * (peak - FINAL_LR) * (1 + math.cos(math.pi * t))


def deadline_timestamp(text):
    now = datetime.datetime.now(datetime.timezone.utc)
    hh, mm = (int(v) for v in text.split(":"))
    at = now.replace(hour=hh, minute=mm, second=0, microsecond=0)
    if at <= now:
        at += datetime.timedelta(days=1)
    return at.timestamp()


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True, help="fetch_photos.py folder (hr/ROLE/NAME.png)")
    ap.add_argument("--scale", type=int, choices=(2, 4), required=True)
    ap.add_argument("--features", type=int, required=True)
    ap.add_argument("--blocks", type=int, required=True)
    ap.add_argument("--family", choices=("fidelity", "degradation"), default="fidelity")
    ap.add_argument("--teacher", help="shipped network of the family (ONNX); none: ground truth only")
    ap.add_argument("--w-teacher", type=float, default=0.5,
                    help="share of the loss on the teacher's output (the rest on the ground truth)")
    ap.add_argument("--luma-weight", type=float, default=0.7)
    ap.add_argument("--out", required=True, help="ONNX file to write at each save")
    ap.add_argument("--ckpt", required=True, help="checkpoint to replace at each save")
    ap.add_argument("--resume", help="checkpoint to go on from (usually --ckpt)")
    ap.add_argument("--iters", type=int, default=20000)
    ap.add_argument("--warmup", type=int, default=200)
    ap.add_argument("--peak-lr", type=float, default=6e-4)
    ap.add_argument("--patch", type=int, help="LR patch edge (default 64 at x2, 48 at x4)")
    ap.add_argument("--batch", type=int, default=16)
    ap.add_argument("--jpeg-share", type=float, default=0.9, help="with --family degradation")
    ap.add_argument("--focus-share", type=float, default=0.6, help="with --family degradation")
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--teacher-bf16", action="store_true",
                    help="run the teacher's body in bfloat16 (faster on CPUs with bf16 dot products)")
    ap.add_argument("--save-minutes", type=float, default=5.0)
    ap.add_argument("--deadline", help="HH:MM UTC: fit the step count to it, then save and export")
    args = ap.parse_args()
    patch = args.patch or (64 if args.scale == 2 else 48)
    torch.set_num_threads(args.threads)
    torch.set_num_interop_threads(1)
    torch.manual_seed(SEED + args.scale)
    rng = np.random.default_rng(SEED + args.scale + (100 if args.family == "degradation" else 0))

    net = sr_common.make_large_network(args.scale, args.features, args.blocks)
    opt = torch.optim.Adam(net.parameters(), lr=args.peak_lr)
    step, spent, iters, stage = 0, 0.0, args.iters, 0
    if args.resume:
        ck = torch.load(args.resume)
        for key in ("scale", "features", "blocks", "family"):
            if ck["args"][key] != getattr(args, key):
                sys.exit(f"{args.resume} is a {key} {ck['args'][key]} run, not {getattr(args, key)}")
        net.load_state_dict(ck["net"])
        opt.load_state_dict(ck["opt"])
        step, spent, iters = ck["step"], ck["spent"], min(args.iters, ck["iters"])
        stage = ck.get("stage", 0)
        rng.bit_generator.state = ck["rng"]
        torch.set_rng_state(ck["torch_rng"])
        if step >= ck["iters"] and args.iters > step:
            # The run's schedule has ended: a further stage gets its own warm-up and cosine from
            # --peak-lr over the steps up to --iters (--iters 0 below still only exports).
            stage, iters = step, args.iters
            print(f"a new stage from step {step} to {iters}", flush=True)
        print(f"resumed at step {step} of {iters} ({spent:.0f}s spent)", flush=True)
    params = sum(p.numel() for p in net.parameters())
    print(f"x{args.scale} {args.family}: {args.features} features, {args.blocks} blocks, "
          f"{params} parameters, patch {patch}, {vars(args)}", flush=True)

    if args.iters == 0:
        what = (f"{args.family}, {step} steps" if args.resume else "untrained: bicubic")
        doc = (f"Pixelmend super-resolution x{args.scale}, light ({what}): residual convolutional "
               f"network of {args.features} channels and {args.blocks} blocks, RGB float 0..1 in and out")
        train_sr.export_onnx(net.eval(), args.scale, args.out, doc)
        return 0

    teacher = None
    if args.teacher and args.w_teacher > 0:
        teacher = evaluate_real.load_upscaler(args.teacher, args.scale).eval()
        teacher.bf16_body = args.teacher_bf16
        for p in teacher.parameters():
            p.requires_grad_(False)
    photos = train_real_sr.load_photos(args.work, extra=True)
    areas = np.array([p.shape[0] * p.shape[1] for p in photos], dtype=np.float64)
    weights = areas / areas.sum()
    print(f"{len(photos)} photographs", flush=True)

    deadline = deadline_timestamp(args.deadline) if args.deadline else None
    os.makedirs(os.path.dirname(os.path.abspath(args.ckpt)), exist_ok=True)
    start = time.time()

    def save():
        tmp = args.ckpt + ".part"
        torch.save(dict(net=net.state_dict(), opt=opt.state_dict(), step=step, iters=iters,
                        stage=stage,
                        spent=spent + time.time() - start, rng=rng.bit_generator.state,
                        torch_rng=torch.get_rng_state(), args=vars(args)), tmp)
        os.replace(tmp, args.ckpt)
        doc = (f"Pixelmend super-resolution x{args.scale}, light ({args.family}): residual "
               f"convolutional network of {args.features} channels and {args.blocks} blocks, "
               "RGB float 0..1 in and out")
        train_sr.export_onnx(net.eval(), args.scale, args.out, doc)
        net.train()
        print(f"saved step {step} of {iters}, {os.path.getsize(args.ckpt)} bytes", flush=True)

    last_save, last_save_step = time.time(), step
    logs = np.zeros(3)
    while step < iters:
        if deadline is not None and time.time() >= deadline - EXPORT_SECONDS:
            print(f"deadline reached at step {step} of {iters}", flush=True)
            break
        lr = learning_rate(step - stage, iters - stage, args.peak_lr, args.warmup)
        for g in opt.param_groups:
            g["lr"] = lr
        if args.family == "fidelity":
            lr_b, hr_b = train_real_sr.sample_batch(rng, photos, weights, args.scale, patch, args.batch,
                                                    0.0, box_share=sr_common.CLEAN_BOX_SHARE)
        else:
            lr_b, hr_b = train_real_sr.sample_batch(rng, photos, weights, args.scale, patch, args.batch,
                                                    args.jpeg_share, focus_share=args.focus_share)
        out = net(lr_b)
        loss_gt = train_real_sr.training_loss(out, hr_b, args.luma_weight, "l1")
        loss_t = torch.zeros(())
        if teacher is not None:
            with torch.no_grad():
                target = teacher(lr_b).clamp(0.0, 1.0)
            loss_t = train_real_sr.training_loss(out, target, args.luma_weight, "l1")
            loss = (1 - args.w_teacher) * loss_gt + args.w_teacher * loss_t
        else:
            loss = loss_gt
        opt.zero_grad(set_to_none=True)
        loss.backward()
        opt.step()
        step += 1
        logs += [loss.item(), loss_gt.item(), loss_t.item()]
        if step % 50 == 0:
            m = logs / 50
            print(f"step {step} of {iters}  loss {m[0]:.5f}  gt {m[1]:.5f}  teacher {m[2]:.5f}  "
                  f"lr {lr:.2e}  {time.time() - start:.0f}s this run, {spent + time.time() - start:.0f}s total",
                  flush=True)
            logs[:] = 0
        if time.time() - last_save > args.save_minutes * 60:
            now = time.time()
            if deadline is not None:
                pace = (now - last_save) / max(1, step - last_save_step)
                reach = step + int((deadline - now - EXPORT_SECONDS) / pace)
                fitted = max(step + 1, min(args.iters, reach))
                if fitted != iters:
                    iters = fitted
                    print(f"at {pace:.2f}s a step the deadline allows {iters} steps", flush=True)
            save()
            last_save, last_save_step = time.time(), step
    save()
    print(f"done at step {step}, {spent + time.time() - start:.0f}s of training", flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
