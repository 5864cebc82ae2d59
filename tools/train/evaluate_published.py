#!/usr/bin/python3
"""Y-PSNR gain over bicubic of a published super-resolution network saved as a TensorFlow.js layers
model (the RDN and RRDN graphs of the UpscalerJS packages on npm: Conv2D, Activation, Concatenate,
Add, MultiplyBeta, UpSampling2D, PixelShuffleNx), run in torch on the photographs and crops that
evaluate_real.py measures, the same way (PIL bicubic inputs, outputs rounded to 8 bits, a border of
r pixels left out, BT.601 luma). Prints a Markdown table.

    npm pack @upscalerjs/esrgan-thick@1.0.0 && tar xzf upscalerjs-esrgan-thick-1.0.0.tgz
    /usr/bin/python3 tools/train/evaluate_published.py --work /work/scratch/photos \
        --model package/models/x4 --scale 4 [--quality 75] [--range255]

--range255 feeds 0..255 instead of 0..1 (the packages' RDN graphs say so; measure both).
"""

import argparse
import json
import os

import numpy as np
import torch
import torch.nn.functional as F

import evaluate_real
import sr_common


class TfjsLayersModel(torch.nn.Module):
    """A Keras functional graph from a TensorFlow.js model.json and its weight shards."""

    def __init__(self, folder):
        super().__init__()
        with open(os.path.join(folder, "model.json")) as f:
            model = json.load(f)
        config = model["modelTopology"]["model_config"]["config"]
        self.layers = config["layers"]
        self.output = config["output_layers"][0][0]
        raw = b"".join(open(os.path.join(folder, p), "rb").read()
                       for group in model["weightsManifest"] for p in group["paths"])
        weights, offset = {}, 0
        for group in model["weightsManifest"]:
            for spec in group["weights"]:
                if spec["dtype"] != "float32":
                    raise ValueError(f"{spec['name']}: {spec['dtype']} weights")
                count = int(np.prod(spec["shape"]))
                weights[spec["name"]] = np.frombuffer(raw, np.float32, count, offset).reshape(spec["shape"])
                offset += 4 * count
        if offset != len(raw):
            raise ValueError(f"the shards hold {len(raw)} bytes, the manifest {offset}")
        self.parameters_count = sum(w.size for w in weights.values())
        # Keras kernels are [kh, kw, in, out]; torch wants [out, in, kh, kw].
        self.convs = {l["name"]: (torch.from_numpy(weights[l["name"] + "/kernel"].transpose(3, 2, 0, 1).copy()),
                                  torch.from_numpy(weights[l["name"] + "/bias"].copy()))
                      for l in self.layers if l["class_name"] == "Conv2D"}

    @torch.no_grad()
    def forward(self, x):
        values = {}
        for layer in self.layers:
            kind, name, cfg = layer["class_name"], layer["name"], layer["config"]
            ins = [values[n[0]] for n in layer["inbound_nodes"][0]] if layer["inbound_nodes"] else []
            if kind == "InputLayer":
                v = x
            elif kind == "Conv2D":
                w, b = self.convs[name]
                if cfg["activation"] != "linear" or (cfg["padding"] != "same" and w.shape[-1] != 1):
                    raise ValueError(f"{name}: {cfg['activation']}, {cfg['padding']}")
                v = F.conv2d(ins[0], w, b, padding=w.shape[-1] // 2)
            elif kind == "Activation":
                if cfg["activation"] != "relu":
                    raise ValueError(f"{name}: {cfg['activation']}")
                v = F.relu(ins[0])
            elif kind == "Concatenate":
                v = torch.cat(ins, 1)
            elif kind == "Add":
                v = sum(ins[1:], ins[0])
            elif kind == "MultiplyBeta":
                v = ins[0] * cfg.get("beta", 0.2)
            elif kind == "UpSampling2D":
                if cfg["interpolation"] != "nearest":
                    raise ValueError(f"{name}: {cfg['interpolation']}")
                v = F.interpolate(ins[0], scale_factor=tuple(cfg["size"]), mode="nearest")
            elif kind.startswith("PixelShuffle"):
                r = cfg.get("scale") or int(kind[len("PixelShuffle"):-1])
                n, c, h, w = ins[0].shape
                # TensorFlow's depth_to_space takes channel (dy * r + dx) * C + c; torch's
                # PixelShuffle c * r * r + dy * r + dx: spelled out here.
                v = ins[0].view(n, r, r, c // (r * r), h, w).permute(0, 3, 4, 1, 5, 2) \
                    .reshape(n, c // (r * r), h * r, w * r)
            else:
                raise ValueError(f"{name}: layer {kind}")
            values[name] = v
        return values[self.output]


def run_tiled(net, lr_u8, scale, value_range, tile=160, pad=32):
    """The whole output from overlapping tiles (the graphs keep every layer's output)."""
    x = torch.from_numpy(lr_u8.astype(np.float32) / 255.0 * value_range).permute(2, 0, 1)[None]
    _, _, h, w = x.shape
    out = torch.zeros(1, 3, h * scale, w * scale)
    for y0 in range(0, h, tile):
        for x0 in range(0, w, tile):
            y1, x1 = min(h, y0 + tile), min(w, x0 + tile)
            ya, xa, yb, xb = max(0, y0 - pad), max(0, x0 - pad), min(h, y1 + pad), min(w, x1 + pad)
            o = net(x[:, :, ya:yb, xa:xb]) / value_range
            oy, ox = (y0 - ya) * scale, (x0 - xa) * scale
            out[:, :, y0 * scale:y1 * scale, x0 * scale:x1 * scale] = \
                o[:, :, oy:oy + (y1 - y0) * scale, ox:ox + (x1 - x0) * scale]
    return sr_common.to_u8(out[0].permute(1, 2, 0).clamp(0, 1).numpy())


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True, help="the prepared photographs (hr/)")
    ap.add_argument("--model", required=True, help="folder with model.json and its shards")
    ap.add_argument("--scale", type=int, required=True)
    ap.add_argument("--quality", type=int, help="save the inputs as JPEG of this quality (4:2:0)")
    ap.add_argument("--range255", action="store_true")
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--sets", default="holdout,unseen,crop")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    net = TfjsLayersModel(args.model)
    kind = "clean" if args.quality is None else f"JPEG q{args.quality}"
    print(f"\n{args.model}: {net.parameters_count:,} parameters; x{args.scale}, {kind} inputs\n")
    print("| photo | set | bicubic | gain |")
    print("|---|---|---:|---:|")
    sets = args.sets.split(",")
    rows = [r for r in sr_common.read_photo_list() if r["role"] in ("holdout", "unseen")]
    table = []
    for name, role, hr, lr in evaluate_real.items(args.work, rows, args.scale):
        if role not in sets:
            continue
        if args.quality is not None:
            lr = sr_common.jpeg420(lr, args.quality)
        out = run_tiled(net, lr, args.scale, 255.0 if args.range255 else 1.0)
        bic = sr_common.to_u8(sr_common.bicubic_upscale(lr.astype(np.float32) / 255.0, args.scale))
        base = sr_common.psnr(bic, hr, args.scale)[0]
        table.append((role, base, sr_common.psnr(out, hr, args.scale)[0] - base))
        print(f"| {name} | {role} | {base:.2f} | {table[-1][2]:+.2f} |", flush=True)
    for role in [r for r in ("holdout", "unseen", "crop") if r in sets]:
        sel = [t for t in table if t[0] == role]
        print(f"| **mean** | {role} | {np.mean([t[1] for t in sel]):.2f} | {np.mean([t[2] for t in sel]):+.2f} |")


if __name__ == "__main__":
    main()
