#!/usr/bin/python3
"""Y-PSNR gain over bicubic of the photo upscalers on the held-out photographs and on the
photographs of a package never trained on, for clean inputs and for the same inputs saved as JPEG
quality 75 (4:2:0); each network alone and after the 1x restorer. Prints Markdown tables.

    /usr/bin/python3 tools/train/evaluate_real.py --work /work/scratch/photos \
        --old /path/to/previous/models

The validation crops (tests/data/sr_validation, what the CI test runs) are a third set in the tables.
The networks: the photo upscalers' final weights in WORK (real_sr_xR.pt, real_sr_xR_tune.pt with
--tune, real_sr_xR_clean.pt with --clean, or --latest for the last checkpoint during training); the
previous upscalers (small or residual, read from the file) and the 1x restorer from ONNX files
(--old, default models/; --previous jpeg reads sr_xR_jpeg.onnx there, the networks for JPEG
sources, and --jpeg takes WORK/real_sr_xR_jpeg.pt as the new one; --new FILE takes the new one
from FILE, an ONNX file or a checkpoint). --no-restorer leaves the restorer columns out and adds the
difference new − previous per photograph. Bicubic is OpenCV's INTER_CUBIC; outputs rounded to 8 bits, a border of r
pixels left out, Y is BT.601 studio-range luma.
"""

import argparse
import os

import numpy as np
import torch

import sr_common

QUALITY = 75  # the default of --qualities


def onnx_state(path):
    """Weights of a network exported by the training tools (initialisers named as the module's
    parameters, under the export wrapper's "inner.")."""
    import onnx
    from onnx import numpy_helper
    return {i.name[len("inner."):]: torch.from_numpy(numpy_helper.to_array(i).copy())
            for i in onnx.load(path).graph.initializer if i.name.startswith("inner.")}


def load_onnx_weights(net, path):
    net.load_state_dict(onnx_state(path))
    return net.eval()


def load_upscaler(path, scale):
    """An exported upscaler of either kind: the small ESPCN-style network or the residual one
    (its width and depth read from the weights)."""
    return network_from_state(onnx_state(path), scale)


def network_from_state(state, scale):
    """The network a state dict belongs to, its width and depth read from the weights."""
    if "head.weight" not in state:
        net = sr_common.make_network(scale)
    else:
        blocks = len({k.split(".")[1] for k in state if k.startswith("blocks.")})
        net = sr_common.make_large_network(scale, state["head.weight"].shape[0], blocks)
    net.load_state_dict(state)
    return net.eval()


def load_new(path, scale):
    """A network from an exported ONNX file, a state dict or a checkpoint holding one under "net"."""
    if path.endswith(".onnx"):
        return load_upscaler(path, scale)
    state = torch.load(path)
    return network_from_state(state.get("net", state), scale)


def run_u8(net, lr_u8):
    return sr_common.to_u8(sr_common.run_network(net, lr_u8))


def items(work, rows, scale):
    """(name, set, ground truth, low-resolution input) of the held-out and unseen photographs (the
    input made by the tools' bicubic reduction) and of the committed validation crops."""
    for row in rows:
        hr, lr = sr_common.degrade(sr_common.load_rgb(sr_common.prepared_path(work, row)), scale)
        yield sr_common.photo_name(row), row["role"], hr, lr
    for row in rows:
        name = sr_common.photo_name(row)
        path = os.path.join(sr_common.VALIDATION_DIR, f"{name}_hr.png")
        if os.path.exists(path):
            yield name, "crop", sr_common.load_rgb(path), sr_common.load_rgb(
                os.path.join(sr_common.VALIDATION_DIR, f"{name}_x{scale}.png"))


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--old", default=os.path.join(sr_common.REPO, "models"),
                    help="folder with the previous sr_x2.onnx, sr_x4.onnx and sr_x1.onnx")
    ap.add_argument("--latest", action="store_true", help="use the last training checkpoint")
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--scales", default="2,4")
    ap.add_argument("--tune", action="store_true", help="the second-stage (JPEG) weights")
    ap.add_argument("--clean", action="store_true", help="the weights trained on clean pairs")
    ap.add_argument("--jpeg", action="store_true", help="the JPEG-stage weights")
    ap.add_argument("--previous", choices=("clean", "jpeg"), default="clean",
                    help="compare with sr_xR.onnx (clean) or sr_xR_jpeg.onnx (jpeg) from --old")
    ap.add_argument("--no-restorer", action="store_true",
                    help="leave out the restorer columns; show new − previous instead")
    ap.add_argument("--qualities", default=str(QUALITY),
                    help="JPEG qualities to test besides clean inputs, comma-separated")
    ap.add_argument("--no-clean", action="store_true", help="leave the clean inputs out")
    ap.add_argument("--sets", default="holdout,unseen,crop", help="which sets to run, comma-separated")
    ap.add_argument("--new", help="the new network from this file instead of WORK: an exported ONNX "
                                  "file, a state dict, or a train_light.py checkpoint; one scale")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)

    restorer = None if args.no_restorer else load_onnx_weights(
        sr_common.make_restorer(), os.path.join(args.old, "sr_x1.onnx"))
    suffix = ("_tune" if args.tune else "") + ("_clean" if args.clean else "") + \
        ("_jpeg" if args.jpeg else "") + ("_latest.pt" if args.latest else ".pt")
    variant = "_jpeg" if args.previous == "jpeg" else ""
    sets = args.sets.split(",")
    rows = [r for r in sr_common.read_photo_list() if r["role"] in ("holdout", "unseen")]
    for scale in [int(s) for s in args.scales.split(",")]:
        old = load_upscaler(os.path.join(args.old, f"sr_x{scale}{variant}.onnx"), scale)
        new = load_new(args.new, scale) if args.new else network_from_state(
            torch.load(os.path.join(args.work, f"real_sr_x{scale}{suffix}")), scale)
        qualities = [int(q) for q in args.qualities.split(",") if q]
        for quality in ([] if args.no_clean else [None]) + qualities:
            kind = "clean" if quality is None else f"JPEG q{quality}"
            table = []
            for name, role, hr, lr in items(args.work, rows, scale):
                if role not in sets:
                    continue
                if quality is not None:
                    lr = sr_common.jpeg420(lr, quality)
                bic = sr_common.to_u8(sr_common.bicubic_upscale(lr.astype(np.float32) / 255.0, scale))
                base = sr_common.psnr(bic, hr, scale)[0]
                if restorer is None:
                    outs = [run_u8(old, lr), run_u8(new, lr)]
                    gains = [sr_common.psnr(o, hr, scale)[0] - base for o in outs]
                    gains.append(gains[1] - gains[0])
                else:
                    restored = run_u8(restorer, lr)
                    outs = [run_u8(old, lr), run_u8(old, restored), run_u8(new, lr),
                            run_u8(new, restored)]
                    gains = [sr_common.psnr(o, hr, scale)[0] - base for o in outs]
                table.append((name, role, base, gains))
            print(f"\nx{scale}, {kind} inputs: Y-PSNR of bicubic and gains over it in dB\n")
            if restorer is None:
                print("| photo | set | bicubic | previous | new | new − previous |")
                print("|---|---|---:|---:|---:|---:|")
            else:
                print("| photo | set | bicubic | previous | restorer + previous | new | restorer + new |")
                print("|---|---|---:|---:|---:|---:|---:|")
            for name, role, base, gains in table:
                print(f"| {name} | {role} | {base:.2f} | " + " | ".join(f"{g:+.2f}" for g in gains) + " |")
            for role in [r for r in ("holdout", "unseen", "crop") if r in sets]:
                sel = [t for t in table if t[1] == role]
                base = np.mean([t[2] for t in sel])
                gains = np.mean([t[3] for t in sel], axis=0)
                print(f"| **mean** | {role} | {base:.2f} | " + " | ".join(f"{g:+.2f}" for g in gains) + " |")
            worst = np.min([t[3] for t in table], axis=0)
            print(f"| **worst** | all | | " + " | ".join(f"{g:+.2f}" for g in worst) + " |", flush=True)


if __name__ == "__main__":
    main()
