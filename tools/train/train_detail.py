#!/usr/bin/python3
"""Fine-tune a fidelity upscaler (models/sr_x2.onnx, sr_x4.onnx) into a perceptual "moreDetail"
network of the same graph (models/sr_x2_detail.onnx, sr_x4_detail.onnx): pixel loss beside an
adversarial loss from a small patch discriminator, its feature-matching loss and an FFT amplitude
loss. No pretrained network is obtainable here, so the discriminator's own features and the
spectrum stand in for a perceptual loss.

Texture is invited where the ground truth has texture and held back elsewhere: the pixel loss
weighs flat areas (local luma deviation under 2 levels) and strong edges (text, outlines) several
times more, and the generator's adversarial term is masked to textured areas. The exported weights
are an exponential moving average of the generator's (less flicker, no checkerboards from the
last steps).

    /usr/bin/python3 tools/train/train_detail.py --work /work/scratch/photos --scale 4 \
        --init models/sr_x4.onnx --threads 2 --deadline 04:25 \
        --ckpt models/checkpoints/sr_x4_detail.pt --out out/sr_x4_detail.onnx
    # resume: the same command with --resume models/checkpoints/sr_x4_detail.pt

--disc-scales N adds discriminator branches on the patch reduced 2x, 4x ... (area average): the
single 8x8-area discriminator sees 37 pixels, too little to tell fur's strands from a regular scaly
net of period 3-8 pixels; the 2x branch sees 74. A branch the checkpoint lacks starts as a copy of
the trained finest one. The adversarial and feature-matching terms are means over the branches, so
their weights mean what they meant with one. --texture-share S draws the patches as
train_real_sr.py's texture-chosen windows (a low-detail window drawn again with probability S), so
more steps see fur, hair, foliage and fabric than the photographs' share of them.

The checkpoint (generator, its average, discriminator, the generator's optimiser with its moments
in bfloat16, the discriminator's optimiser without its moments, step, random state) is replaced
every --save-minutes and stays under 10 MB with two branches at x4. The discriminator's moments
(betas 0.5, 0.99) forget within about a hundred steps, so a resumed stage rebuilds them at once;
kept, they took the x4 file past 10 MB.
"""

import argparse
import datetime
import os
import shutil
import sys
import time

import numpy as np

os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import torch  # noqa: E402
from torch import nn  # noqa: E402
import torch.nn.functional as F  # noqa: E402

import evaluate_real  # noqa: E402
import sr_common  # noqa: E402
import train_real_sr  # noqa: E402
import train_sr  # noqa: E402

SEED = 20261228


class PatchDiscriminator(nn.Module):
    """A small patch discriminator with spectral normalisation: one score per 8x8 area of the
    high-resolution patch; its intermediate features feed the feature-matching loss."""

    def __init__(self, width=32):
        super().__init__()
        sn = nn.utils.spectral_norm
        w = width
        self.layers = nn.ModuleList([
            sn(nn.Conv2d(3, w, 3, padding=1)),
            sn(nn.Conv2d(w, w * 2, 3, stride=2, padding=1)),
            sn(nn.Conv2d(w * 2, w * 2, 3, padding=1)),
            sn(nn.Conv2d(w * 2, w * 4, 3, stride=2, padding=1)),
            sn(nn.Conv2d(w * 4, w * 4, 3, stride=2, padding=1)),
        ])
        self.out = sn(nn.Conv2d(w * 4, 1, 3, padding=1))

    def forward(self, x):
        feats = []
        h = x - 0.5
        for layer in self.layers:
            h = F.leaky_relu(layer(h), 0.2)
            feats.append(h)
        return self.out(h), feats


class MultiScaleDiscriminator(nn.Module):
    """Patch discriminators on the patch and on its 2x, 4x ... area reductions: branch k scores
    areas of 8 * 2^k pixels and sees 37 * 2^k, so a texture that is wrong in its arrangement (a
    regular scaly net where fur has strands) shows to a branch that sees several of its periods at
    once. Branch 0 is the single discriminator of the earlier stages, its state kept as it was."""

    def __init__(self, scales=1, width=32):
        super().__init__()
        self.branches = nn.ModuleList([PatchDiscriminator(width) for _ in range(scales)])

    def forward(self, x):
        """[(scores, features)] per branch, finest first."""
        outs = []
        for k, branch in enumerate(self.branches):
            outs.append(branch(F.avg_pool2d(x, 2 ** k) if k else x))
        return outs


def luma_t(x):
    return 0.299 * x[:, 0:1] + 0.587 * x[:, 1:2] + 0.114 * x[:, 2:3]


def region_masks(hr):
    """(flat, edge, texture) masks of an HR batch, [B, 1, H, W] in 0..1."""
    y = luma_t(hr) * 255.0
    mean = F.avg_pool2d(y, 7, 1, 3, count_include_pad=False)
    var = F.avg_pool2d(y * y, 7, 1, 3, count_include_pad=False) - mean * mean
    std = var.clamp_min(0).sqrt()
    flat = (std < 2.0).float()
    gx = (y[..., :, 1:] - y[..., :, :-1]).abs()
    gy = (y[..., 1:, :] - y[..., :-1, :]).abs()
    g = F.pad(gx, (0, 1, 0, 0)) + F.pad(gy, (0, 0, 0, 1))
    # Strong isolated edges (text, outlines): large gradient and a bimodal neighbourhood.
    edge = F.max_pool2d((g > 40.0).float(), 5, 1, 2)
    texture = ((1 - flat) * (1 - edge)).clamp(0, 1)
    return flat, edge, texture


def fft_loss(out, hr):
    fo = torch.fft.rfft2(luma_t(out), norm="ortho").abs()
    fh = torch.fft.rfft2(luma_t(hr), norm="ortho").abs()
    return (fo - fh).abs().mean()


def low_band_loss(out, hr, scale):
    """The output reduced back to the input's grid (area average over scale x scale) against the
    clean reduction of the ground truth: the band Y-PSNR mostly measures, held to the truth while
    the adversarial term invents what lies above it."""
    return (F.avg_pool2d(out, scale) - F.avg_pool2d(hr, scale)).abs().mean()


def phase_loss(out, hr, scale, window=4):
    """Checkerboards: the error of each of the scale x scale sub-pixel phases, averaged over a
    window of input pixels, against the mean over the phases. Invented texture has errors that
    differ from pixel to pixel and average out; a pattern repeating with the pixel-shuffle period
    does not."""
    e = F.pixel_unshuffle(luma_t(out) - luma_t(hr), scale)
    m = F.avg_pool2d(e, window)
    return (m - m.mean(1, keepdim=True)).abs().mean()


def learning_rate(step, iters, peak, warmup=100):
    if step < warmup:
        return peak * (step + 1) / warmup
    return peak * (0.5 if step > 0.75 * iters else 1.0)


def pack_optimiser(state):
    """Adam's moments in bfloat16 (the checkpoint stays under 10 MB); unpacked to float on load."""
    out = {"param_groups": state["param_groups"], "state": {}}
    for k, v in state["state"].items():
        out["state"][k] = {n: (t.to(torch.bfloat16) if torch.is_tensor(t) and t.dim() > 0 else t)
                           for n, t in v.items()}
    return out


def unpack_optimiser(state):
    for v in state["state"].values():
        for n, t in list(v.items()):
            if torch.is_tensor(t) and t.dtype == torch.bfloat16:
                v[n] = t.float()
    return state


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--scale", type=int, choices=(2, 4), required=True)
    ap.add_argument("--init", help="fidelity network (ONNX) to start from; not needed with --resume")
    ap.add_argument("--out", required=True)
    ap.add_argument("--ckpt", required=True)
    ap.add_argument("--resume")
    ap.add_argument("--iters", type=int, default=100000)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--patch", type=int, help="LR patch edge (default 48 at x2, 32 at x4)")
    ap.add_argument("--batch", type=int, default=8)
    ap.add_argument("--jpeg-share", type=float, default=0.4)
    ap.add_argument("--lr-g", type=float, default=5e-5)
    ap.add_argument("--lr-d", type=float, default=1e-4)
    ap.add_argument("--w-pixel", type=float, default=1.0)
    ap.add_argument("--w-flat", type=float, default=4.0, help="extra pixel weight on flat areas")
    ap.add_argument("--w-edge", type=float, default=2.0, help="extra pixel weight on strong edges")
    ap.add_argument("--w-adv", type=float, default=0.03)
    ap.add_argument("--w-fm", type=float, default=0.3)
    ap.add_argument("--w-fft", type=float, default=0.3)
    ap.add_argument("--w-low", type=float, default=0.0,
                    help="L1 of the output reduced back by the scale against the reduced truth")
    ap.add_argument("--w-phase", type=float, default=0.0, help="sub-pixel phase (checkerboard) penalty")
    ap.add_argument("--clean-share", type=float, default=0.0,
                    help="share of each batch made by the clean reduction alone (no blur, noise, JPEG)")
    ap.add_argument("--ema", type=float, default=0.999)
    ap.add_argument("--save-minutes", type=float, default=10.0)
    ap.add_argument("--deadline", help="HH:MM UTC: save and export then")
    ap.add_argument("--snapshots", help="folder to keep a copy of each exported average in")
    ap.add_argument("--disc-scales", type=int, default=1,
                    help="discriminator branches: the patch and its 2x, 4x ... reductions (a branch "
                         "the checkpoint lacks starts as a copy of the finest)")
    ap.add_argument("--texture-share", type=float, default=0.0,
                    help="share of low-detail candidate windows drawn again (train_real_sr's texture-"
                         "chosen patches); 0 draws windows uniformly, the earlier stages' stream")
    ap.add_argument("--texture-quantile", type=float, default=train_real_sr.TEXTURE_QUANTILE)
    args = ap.parse_args()
    if args.disc_scales < 1 or not 0.0 <= args.texture_share <= 1.0:
        ap.error("--disc-scales takes 1 or more, --texture-share 0..1")
    patch = args.patch or (48 if args.scale == 2 else 32)
    torch.set_num_threads(args.threads)
    torch.set_num_interop_threads(1)
    torch.manual_seed(SEED + args.scale)
    rng = np.random.default_rng(SEED + args.scale)

    photos = train_real_sr.load_photos(args.work, extra=True)
    areas = np.array([p.shape[0] * p.shape[1] for p in photos], dtype=np.float64)
    weights = areas / areas.sum()
    texture = None
    if args.texture_share > 0:
        texture = train_real_sr.make_texture_rule(photos, weights, args.scale, (patch + 8) * args.scale,
                                                  args.texture_share, args.texture_quantile)

    if args.resume:
        ck = torch.load(args.resume)
        gen = evaluate_real.network_from_state(ck["gen"], args.scale).train()
    else:
        gen = evaluate_real.load_upscaler(args.init, args.scale).train()
    ema = evaluate_real.network_from_state({k: v.clone() for k, v in gen.state_dict().items()}, args.scale)
    disc = MultiScaleDiscriminator(args.disc_scales)
    opt_g = torch.optim.Adam(gen.parameters(), lr=args.lr_g, betas=(0.9, 0.99))
    # One parameter group per branch, so a checkpoint with fewer branches loads into the first groups.
    opt_d = torch.optim.Adam(disc.branches[0].parameters(), lr=args.lr_d, betas=(0.5, 0.99))
    step, spent = 0, 0.0
    saved_scales = 1
    if args.resume:
        ema.load_state_dict({k: v + ck["ema_delta"][k].float() for k, v in ck["gen"].items()})
        # "disc" is the finest branch (the earlier single discriminator), "disc_coarse" the others.
        branch_states = [ck["disc"]] + ck.get("disc_coarse", [])
        saved_scales = len(branch_states)
        if saved_scales > args.disc_scales:
            sys.exit(f"{args.resume} has {saved_scales} discriminator branches; --disc-scales {args.disc_scales}")
        for k, branch in enumerate(disc.branches):
            # A new coarse branch starts from the trained finest one: natural images look alike at
            # half the size, so its judgement starts from features rather than noise.
            branch.load_state_dict(branch_states[min(k, saved_scales - 1)])
        for branch in disc.branches[1:saved_scales]:
            opt_d.add_param_group({"params": list(branch.parameters())})
        opt_g.load_state_dict(unpack_optimiser(ck["opt_g"]))
        opt_d.load_state_dict(unpack_optimiser(ck["opt_d"]))
    for branch in disc.branches[saved_scales:]:
        opt_d.add_param_group({"params": list(branch.parameters())})
    if args.resume:
        step, spent = ck["step"], ck["spent"]
        rng.bit_generator.state = ck["rng"]
        torch.set_rng_state(ck["torch_rng"])
        print(f"resumed at step {step} ({spent:.0f}s spent), discriminator branches {saved_scales} -> "
              f"{args.disc_scales}", flush=True)
    print(f"x{args.scale}: {len(photos)} photos, generator {sum(p.numel() for p in gen.parameters())}, "
          f"discriminator {sum(p.numel() for p in disc.parameters())} parameters, patch {patch}, {vars(args)}",
          flush=True)
    for p in ema.parameters():
        p.requires_grad_(False)

    deadline = None
    if args.deadline:
        now = datetime.datetime.now(datetime.timezone.utc)
        hh, mm = (int(v) for v in args.deadline.split(":"))
        deadline = now.replace(hour=hh, minute=mm, second=0, microsecond=0)
        if deadline <= now:
            deadline += datetime.timedelta(days=1)
        deadline = deadline.timestamp()

    os.makedirs(os.path.dirname(os.path.abspath(args.ckpt)), exist_ok=True)
    start = time.time()

    def save():
        tmp = args.ckpt + ".part"
        # The average as its bfloat16 difference from the generator: small numbers, so little is lost.
        gen_state = gen.state_dict()
        ema_delta = {k: (v - gen_state[k]).to(torch.bfloat16) for k, v in ema.state_dict().items()}
        torch.save(dict(gen=gen_state, ema_delta=ema_delta, disc=disc.branches[0].state_dict(),
                        disc_coarse=[b.state_dict() for b in disc.branches[1:]],
                        opt_g=pack_optimiser(opt_g.state_dict()),
                        # The groups only: Adam starts the discriminator's moments afresh on resume.
                        opt_d={"param_groups": opt_d.state_dict()["param_groups"], "state": {}},
                        step=step, spent=spent + time.time() - start, rng=rng.bit_generator.state,
                        torch_rng=torch.get_rng_state(), args=vars(args)), tmp)
        os.replace(tmp, args.ckpt)
        doc = (f"Pixelmend super-resolution x{args.scale}, more detail: the fidelity network fine-tuned with "
               "an adversarial, feature-matching and FFT loss; RGB float 0..1 in and out")
        train_sr.export_onnx(ema.eval(), args.scale, args.out, doc)
        if args.snapshots:  # every saved average, to compare them afterwards
            os.makedirs(args.snapshots, exist_ok=True)
            shutil.copyfile(args.out, os.path.join(args.snapshots, f"x{args.scale}_step{step}.onnx"))
        print(f"saved step {step}, {os.path.getsize(args.ckpt)} bytes", flush=True)

    last_save = time.time()
    logs = np.zeros(8)
    while step < args.iters:
        if deadline is not None and time.time() >= deadline:
            print("deadline", flush=True)
            break
        if os.path.exists(args.ckpt + ".stop"):  # end a stage early, saved as at the deadline
            os.remove(args.ckpt + ".stop")
            print("stopped", flush=True)
            break
        for g in opt_g.param_groups:
            g["lr"] = learning_rate(step, args.iters, args.lr_g)
        n_clean = int(round(args.batch * args.clean_share))
        lr_b, hr_b = train_real_sr.sample_batch(rng, photos, weights, args.scale, patch,
                                                args.batch - n_clean, args.jpeg_share, texture=texture)
        if n_clean:
            lr_c, hr_c = train_real_sr.sample_batch(rng, photos, weights, args.scale, patch, n_clean, 0.0,
                                                    box_share=sr_common.CLEAN_BOX_SHARE, texture=texture)
            lr_b, hr_b = torch.cat([lr_b, lr_c]), torch.cat([hr_b, hr_c])
        flat, edge, tex_mask = region_masks(hr_b)
        fake = gen(lr_b)

        # Discriminator: hinge loss on real and generated patches, summed over the branches.
        loss_d = sum(F.relu(1 - d_real).mean() + F.relu(1 + d_fake).mean() for (d_real, _), (d_fake, _) in
                     zip(disc(hr_b), disc(fake.detach().clamp(0, 1))))
        opt_d.zero_grad(set_to_none=True)
        loss_d.backward()
        opt_d.step()

        # Generator.
        pix_w = 1 + args.w_flat * flat + args.w_edge * edge
        diff = (fake - hr_b).abs()
        loss_pix = (pix_w * (0.5 * diff.mean(1, keepdim=True) + 0.5 * (luma_t(fake) - luma_t(hr_b)).abs())).mean()
        outs_fake = disc(fake)
        with torch.no_grad():
            outs_real = disc(hr_b)
        loss_adv, loss_fm = 0.0, 0.0
        for (d_fake_g, f_fake), (_, f_real) in zip(outs_fake, outs_real):
            tex_d = F.adaptive_avg_pool2d(tex_mask, d_fake_g.shape[-2:])
            loss_adv = loss_adv - (d_fake_g * tex_d).sum() / tex_d.sum().clamp_min(1.0)
            loss_fm = loss_fm + sum((a - b).abs().mean() for a, b in zip(f_fake, f_real)) / len(f_fake)
        # Per branch, so the weights keep their meaning with one branch or several.
        loss_adv, loss_fm = loss_adv / len(outs_fake), loss_fm / len(outs_fake)
        loss_fft = fft_loss(fake, hr_b)
        loss_low = low_band_loss(fake, hr_b, args.scale)
        loss_phase = phase_loss(fake, hr_b, args.scale)
        loss_g = (args.w_pixel * loss_pix + args.w_adv * loss_adv + args.w_fm * loss_fm + args.w_fft * loss_fft
                  + args.w_low * loss_low + args.w_phase * loss_phase)
        opt_g.zero_grad(set_to_none=True)
        loss_g.backward()
        opt_g.step()
        with torch.no_grad():
            for pe, pg in zip(ema.parameters(), gen.parameters()):
                pe.mul_(args.ema).add_(pg, alpha=1 - args.ema)
        step += 1
        logs += [loss_d.item(), loss_pix.item(), loss_adv.item(), loss_fm.item(), loss_fft.item(), loss_g.item(),
                 loss_low.item(), loss_phase.item()]
        if step % 50 == 0:
            m = logs / 50
            print(f"step {step} d {m[0]:.3f} pix {m[1]:.5f} adv {m[2]:.3f} fm {m[3]:.4f} fft {m[4]:.5f} "
                  f"low {m[6]:.5f} phase {m[7]:.5f} g {m[5]:.5f} {time.time() - start:.0f}s", flush=True)
            logs[:] = 0
        if time.time() - last_save > args.save_minutes * 60:
            save()
            last_save = time.time()
    save()
    print("done", step, f"{spent + time.time() - start:.0f}s", flush=True)


if __name__ == "__main__":
    sys.exit(main())
