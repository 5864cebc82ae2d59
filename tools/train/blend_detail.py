#!/usr/bin/python3
"""A perceptual upscaler's weights blended with its fidelity network's (the same graph):
alpha * detail + (1 - alpha) * fidelity, exported like the trained networks. Alpha trades the
invented texture (and its Y-PSNR cost) against the fidelity network's faithfulness without
training again, so one run gives a whole range of networks to measure.

    /usr/bin/python3 tools/train/blend_detail.py --scale 4 --detail out/sr_x4_detail.onnx \
        --alpha 0.6 --out out/sr_x4_detail_a60.onnx [--fidelity models/sr_x4.onnx]
"""

import argparse
import os
import sys

import evaluate_real
import sr_common
import train_sr


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--scale", type=int, choices=(2, 4), required=True)
    ap.add_argument("--detail", required=True)
    ap.add_argument("--fidelity")
    ap.add_argument("--alpha", type=float, required=True, help="share of the detail network, 0..1")
    ap.add_argument("--out", required=True)
    args = ap.parse_args()
    if not 0.0 <= args.alpha <= 1.0:
        ap.error("--alpha must be within 0..1")
    fid = evaluate_real.onnx_state(args.fidelity or os.path.join(sr_common.REPO, "models", f"sr_x{args.scale}.onnx"))
    det = evaluate_real.onnx_state(args.detail)
    if fid.keys() != det.keys() or any(fid[k].shape != det[k].shape for k in fid):
        sys.exit("the two networks are not of the same graph")
    state = {k: args.alpha * det[k] + (1.0 - args.alpha) * fid[k] for k in det}
    net = evaluate_real.network_from_state(state, args.scale)
    doc = (f"Pixelmend super-resolution x{args.scale}, more detail: the fidelity network fine-tuned with an "
           f"adversarial loss, blended {args.alpha:.2f} with the fidelity network; RGB float 0..1 in and out")
    train_sr.export_onnx(net, args.scale, args.out, doc)
    return 0


if __name__ == "__main__":
    sys.exit(main())
