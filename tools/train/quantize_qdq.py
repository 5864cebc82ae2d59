#!/usr/bin/python3
"""Make an int8 version of a super-resolution ONNX model in QDQ form (QuantizeLinear /
DequantizeLinear pairs around the body's convolutions), calibrated on training photographs, and
check it against the float model on the held-out photographs and on a smooth gradient.

    /usr/bin/python3 tools/train/quantize_qdq.py --work /work/scratch/photos --scale 4 \
        --model models/sr_x4.onnx --out sr_x4_int8.onnx

Weights: int8, symmetric, one scale per output channel; biases int32 at the input scale times the
weight scale. Activations: uint8 with a zero point, the range of each tensor taken from the
calibration crops (--percentile clips it at a percentile; by default the whole range) and widened by
a headroom factor. Measured on these residual networks, clipping costs more than it gains: at the
99.99th percentile single output pixels at strong edges moved by 17-24 levels from the float model
(0.016-0.025 dB), at the whole range by 4-9 levels on photographs brighter or darker than the
calibration crops, and at the whole range widened by 1.3 by 2-3 levels (0.002-0.004 dB). Every convolution's input, and its output (after
its ReLU where one follows), gets a pair, so a runtime can run the convolution on integers. The
depthwise bicubic skip and everything after the last convolution stay in float: the skip carries the
picture itself, where 8-bit steps of a range wider than 0..1 would show as banding.

--keep-float leaves named convolutions in float (their inputs then get no pair unless another
convolution reads them): on the x2 network, rounding spread over a clean, smooth photograph cost
more than 0.05 dB with all fifteen in int8, and keeping the first (head), the one before the long
residual add (fuse) and the last (tail) in float brings it within 0.02 dB for a tenth of the work.
--bridge head passes the kept-float head's quantised output through an int8 1x1 identity
convolution on its way to the int8 layers (the same numbers: weights 127 at scale 1/127, the same
pair after it). ONNX Runtime runs int8 convolutions channels-last and the float ones channels-first;
with the float head's output feeding the first residual add directly it could not move its layout
changes out of the residual chain and transposed on both sides of every add (12 transposes per run
at x2, on one thread). With the bridge the adds sit between int8 convolutions only, and the chain
runs channels-last from the bridge to the last block (3 transposes).
--photos and --no-gradient shorten the check while trying settings.

The graphs are evaluated here by a small interpreter of the operators the training tools export
(ONNX Runtime's Python module is not available on Debian), in float32 with torch.
"""

import argparse
import os

import numpy as np
import onnx
from onnx import helper, numpy_helper, TensorProto
import torch
import torch.nn.functional as F

import sr_common

SEED = 20261217
CALIBRATION_CROPS = 48
CALIBRATION_EDGE = 96  # low-resolution pixels
SAMPLES_PER_CROP = 20000  # values kept per tensor and crop for the percentiles
PERCENTILE = 100.0
HEADROOM = 1.3  # the learned tensors' ranges widened by this factor


class Interpreter:
    """Runs the graphs the training tools export (and their QDQ versions) with torch."""

    def __init__(self, model):
        self.model = model
        self.consts = {i.name: numpy_helper.to_array(i) for i in model.graph.initializer}

    def run(self, images, keep=()):
        env = {k: torch.from_numpy(np.array(v)) for k, v in self.consts.items()}
        env[self.model.graph.input[0].name] = images
        kept = {}
        for node in self.model.graph.node:
            a = {x.name: helper.get_attribute_value(x) for x in node.attribute}
            ins = [env[i] if i else None for i in node.input]
            op = node.op_type
            if op == "Constant":
                out = torch.from_numpy(np.array(numpy_helper.to_array(a["value"])))
            elif op in ("Add", "Sub", "Mul", "Div"):
                out = {"Add": torch.add, "Sub": torch.sub, "Mul": torch.mul, "Div": torch.div}[op](*ins)
            elif op == "Relu":
                out = torch.relu(ins[0])
            elif op == "Conv":
                p = a.get("pads", [0, 0, 0, 0])
                out = F.conv2d(ins[0], ins[1].float(), None if len(ins) < 3 else ins[2].float(),
                               padding=(p[0], p[1]), groups=a.get("group", 1))
            elif op == "ConstantOfShape":
                v = numpy_helper.to_array(a["value"]) if "value" in a else np.zeros(1, np.float32)
                out = torch.from_numpy(np.full(tuple(ins[0].tolist()), v.reshape(-1)[0], dtype=v.dtype))
            elif op == "Concat":
                out = torch.cat(ins, dim=a["axis"])
            elif op == "Reshape":
                out = ins[0].reshape(tuple(ins[1].tolist()))
            elif op == "Slice":
                arr = ins[0].numpy()
                starts, ends = ins[1].tolist(), ins[2].tolist()
                axes = ins[3].tolist() if len(ins) > 3 else list(range(len(starts)))
                steps = ins[4].tolist() if len(ins) > 4 else [1] * len(starts)
                sl = [slice(None)] * arr.ndim
                for s, e, ax, st in zip(starts, ends, axes, steps):
                    sl[ax] = slice(s, e if abs(e) < 2 ** 62 else None, st)
                out = torch.from_numpy(np.ascontiguousarray(arr[tuple(sl)]))
            elif op == "Transpose":
                out = ins[0].permute(*a["perm"])
            elif op == "Cast":
                out = ins[0].to({TensorProto.INT64: torch.int64, TensorProto.FLOAT: torch.float32,
                                 TensorProto.INT32: torch.int32}[a["to"]])
            elif op == "Pad":
                pads = ins[1].tolist()
                n = len(pads) // 2
                assert pads[:2] == [0, 0] and pads[n:n + 2] == [0, 0], pads
                mode = {b"edge": "replicate", b"reflect": "reflect"}.get(a.get("mode", b"constant"), "constant")
                out = F.pad(ins[0], (pads[3], pads[n + 3], pads[2], pads[n + 2]), mode=mode)
            elif op == "DepthToSpace":
                assert a.get("mode", b"DCR") == b"CRD"
                out = F.pixel_shuffle(ins[0], a["blocksize"])
            elif op == "Clip":
                out = torch.clamp(ins[0], float(ins[1]), float(ins[2]))
            elif op == "QuantizeLinear":
                out = quantize(ins[0], ins[1], ins[2], a.get("axis", 1))
            elif op == "DequantizeLinear":
                out = dequantize(ins[0], ins[1], ins[2], a.get("axis", 1))
            else:
                raise NotImplementedError(op)
            env[node.output[0]] = out
            if node.output[0] in keep:
                kept[node.output[0]] = out
        return env[self.model.graph.output[0].name], kept


def _per_axis(v, x, axis):
    if v.ndim == 0:
        return v
    shape = [1] * x.ndim
    shape[axis] = -1
    return v.reshape(shape)


def quantize(x, scale, zero, axis):
    lo, hi = (0, 255) if zero.dtype == torch.uint8 else (-128, 127)
    q = torch.round(x / _per_axis(scale, x, axis)) + _per_axis(zero.to(torch.float32), x, axis)
    return torch.clamp(q, lo, hi).to(zero.dtype)


def dequantize(q, scale, zero, axis):
    if zero is None:
        zero = torch.zeros((), dtype=q.dtype)
    return ((q.to(torch.float32) - _per_axis(zero.to(torch.float32), q, axis)) *
            _per_axis(scale, q, axis))


def layer_name(conv):
    """A convolution's layer as the training tools name it: its weight's name without the
    ".weight" and the "inner." of the wrapper ("head", "blocks.0.conv1", "fuse", "tail")."""
    name = conv.input[1]
    name = name[:-len(".weight")] if name.endswith(".weight") else name
    return name[len("inner."):] if name.startswith("inner.") else name


def body_convs(model, keep_float=()):
    """The convolutions to run on integers: those with a weight initialiser and no groups, less the
    layers named in `keep_float`."""
    inits = {i.name for i in model.graph.initializer}
    return [n for n in model.graph.node if n.op_type == "Conv" and n.input[1] in inits and
            all(helper.get_attribute_value(a) == 1 for a in n.attribute if a.name == "group") and
            layer_name(n) not in keep_float]


def quantised_tensors(model, keep_float=()):
    """Activation tensors that get a QDQ pair: every body convolution's input, and its output or,
    where the output only feeds a ReLU, the ReLU's output."""
    consumers = {}
    for n in model.graph.node:
        for i in n.input:
            consumers.setdefault(i, []).append(n)
    names = []
    for conv in body_convs(model, keep_float):
        for t in (conv.input[0],):
            if t not in names:
                names.append(t)
        out = conv.output[0]
        users = consumers.get(out, [])
        if len(users) == 1 and users[0].op_type == "Relu":
            out = users[0].output[0]
        if out not in names:
            names.append(out)
    return names


def calibration_crops(work, scale):
    rng = np.random.default_rng(SEED + scale)
    photos = [sr_common.load_rgb(sr_common.prepared_path(work, r))
              for r in sr_common.read_photo_list() if r["role"] == "train"]
    crops = []
    for k in range(CALIBRATION_CROPS):
        img = photos[int(rng.integers(0, len(photos)))]
        e = CALIBRATION_EDGE * scale
        y = int(rng.integers(0, img.shape[0] - e + 1))
        x = int(rng.integers(0, img.shape[1] - e + 1))
        _, lr = sr_common.degrade(img[y:y + e, x:x + e], scale)
        if k % 2:
            lr = sr_common.jpeg420(lr, int(rng.integers(40, 96)))
        crops.append(lr)
    return crops


def after_a_convolution(model):
    """Tensors computed from the output of some convolution."""
    seen = set()
    for n in model.graph.node:
        if n.op_type == "Conv" or any(i in seen for i in n.input):
            seen.update(n.output)
    return seen


def activation_ranges(model, crops, percentile=PERCENTILE, headroom=HEADROOM, keep_float=()):
    names = quantised_tensors(model, keep_float)
    learned = after_a_convolution(model)
    interp = Interpreter(model)
    rng = np.random.default_rng(SEED)
    samples = {n: [] for n in names}
    for lr in crops:
        x = torch.from_numpy(lr.transpose(2, 0, 1).copy())[None].float() / 255.0
        with torch.no_grad():
            _, kept = interp.run(x, keep=set(names))
        for n in names:
            v = kept[n].reshape(-1).numpy()
            samples[n].append(rng.choice(v, size=min(SAMPLES_PER_CROP, v.size), replace=False))
    ranges = {}
    for n in names:
        v = np.concatenate(samples[n])
        # The picture itself (before any convolution) keeps its whole range: its values are bounded,
        # and clipping them would clip the brightest and darkest parts of every photograph.
        p = percentile if n in learned else 100.0
        lo, hi = np.percentile(v, 100 - p), np.percentile(v, p)
        if n in learned:
            lo, hi = lo * headroom, hi * headroom
        ranges[n] = (min(0.0, float(lo)), max(0.0, float(hi)))
    return ranges


def uint8_params(lo, hi):
    scale = max(hi - lo, 1e-8) / 255.0
    zero = int(np.clip(round(-lo / scale), 0, 255))
    return np.float32(scale), np.uint8(zero)


def make_qdq(model, ranges, keep_float=()):
    """The QDQ model: pairs on the activation tensors, int8 weights and int32 biases with their
    DequantizeLinear nodes."""
    m = onnx.ModelProto()
    m.CopyFrom(model)
    g = m.graph
    inits = {i.name: i for i in g.initializer}
    act = {}
    new_inits, pre = [], {}
    for t, (lo, hi) in ranges.items():
        s, z = uint8_params(lo, hi)
        act[t] = s
        new_inits += [numpy_helper.from_array(np.array(s, np.float32), t + "_scale"),
                      numpy_helper.from_array(np.array(z, np.uint8), t + "_zero")]
        pre[t] = [helper.make_node("QuantizeLinear", [t, t + "_scale", t + "_zero"], [t + "_q"]),
                  helper.make_node("DequantizeLinear", [t + "_q", t + "_scale", t + "_zero"], [t + "_dq"])]
    for conv in body_convs(m, keep_float):
        w = numpy_helper.to_array(inits[conv.input[1]]).astype(np.float64)
        ws = np.maximum(np.abs(w).reshape(w.shape[0], -1).max(1), 1e-12) / 127.0
        wq = np.clip(np.rint(w / ws[:, None, None, None]), -127, 127).astype(np.int8)
        wn = conv.input[1]
        new_inits += [numpy_helper.from_array(wq, wn + "_q"),
                      numpy_helper.from_array(ws.astype(np.float32), wn + "_scale"),
                      numpy_helper.from_array(np.zeros(w.shape[0], np.int8), wn + "_zero")]
        pre.setdefault(conv.name or wn, []).append(helper.make_node(
            "DequantizeLinear", [wn + "_q", wn + "_scale", wn + "_zero"], [wn + "_dq"], axis=0))
        conv.input[1] = wn + "_dq"
        if len(conv.input) > 2 and conv.input[2]:
            bn = conv.input[2]
            b = numpy_helper.to_array(inits[bn]).astype(np.float64)
            bs = (act[conv.input[0]] * ws).astype(np.float32)
            bq = np.rint(b / bs).astype(np.int32)
            new_inits += [numpy_helper.from_array(bq, bn + "_q"),
                          numpy_helper.from_array(bs, bn + "_scale"),
                          numpy_helper.from_array(np.zeros(w.shape[0], np.int32), bn + "_zero")]
            pre[conv.name or wn].append(helper.make_node(
                "DequantizeLinear", [bn + "_q", bn + "_scale", bn + "_zero"], [bn + "_dq"], axis=0))
            conv.input[2] = bn + "_dq"
    # Rewire the consumers of each paired tensor to its dequantised copy, and place the pairs right
    # after the node that makes the tensor (or first, for a graph input).
    producers = {o: i for i, n in enumerate(g.node) for o in n.output}
    nodes = list(g.node)
    for n in nodes:
        for k, i in enumerate(n.input):
            if i in ranges:
                n.input[k] = i + "_dq"
    out_nodes = []
    first = [q for t in ranges if t not in producers for q in pre[t]]
    out_nodes += first
    for n in nodes:
        for key in (n.name, n.input[1][:-3] if n.op_type == "Conv" and n.input[1].endswith("_dq") else None):
            if key and key in pre and key not in ranges:
                out_nodes += pre[key]
        out_nodes.append(n)
        for o in n.output:
            if o in ranges:
                out_nodes += pre[o]
    del g.node[:]
    g.node.extend(out_nodes)
    # The float weights and biases the int8 ones replace.
    unused = {i.name[:-2] for i in new_inits if i.name.endswith("_q")}
    kept = [i for i in g.initializer if i.name not in unused]
    del g.initializer[:]
    g.initializer.extend(kept + new_inits)
    m.doc_string = model.doc_string + " (int8 QDQ)"
    onnx.checker.check_model(m)
    return m


def add_bridge(m, layer, ranges):
    """Passes the paired output of the float convolution `layer` through an int8 1x1 identity
    convolution (weights 127 at scale 1/127, the same pair after it) on its way to the int8
    convolutions and quantised adds that read it; float readers keep the pair itself. The result is
    the same numbers, but a runtime that runs int8 convolutions channels-last then finds every
    quantised add between two of its own outputs, and keeps the whole chain in that layout instead
    of transposing around each add."""
    g = m.graph
    conv = next(n for n in g.node if n.op_type == "Conv" and layer_name(n) == layer)
    t = conv.output[0]
    if t not in ranges:
        raise ValueError(f"{layer}'s output has no pair: no int8 convolution reads it")
    channels = next(numpy_helper.to_array(i).shape[0] for i in g.initializer if i.name == conv.input[1])
    w = t + "_bridge.weight"
    g.initializer.extend([
        numpy_helper.from_array((np.eye(channels) * 127).astype(np.int8).reshape(channels, channels, 1, 1), w + "_q"),
        numpy_helper.from_array(np.full(channels, 1 / 127, np.float32), w + "_scale"),
        numpy_helper.from_array(np.zeros(channels, np.int8), w + "_zero")])
    quantised_outputs = {k + "_dq" for k in ranges}
    inits = {i.name for i in g.initializer}
    for n in g.node:
        int8_conv = n.op_type == "Conv" and n.input[1] not in inits
        if t + "_dq" in n.input and (int8_conv or any(o + "_dq" in quantised_outputs for o in n.output)):
            n.input[list(n.input).index(t + "_dq")] = t + "_bridged_dq"
    bridge = [
        helper.make_node("DequantizeLinear", [w + "_q", w + "_scale", w + "_zero"], [w + "_dq"], axis=0),
        helper.make_node("Conv", [t + "_dq", w + "_dq"], [t + "_bridged"], name=layer + "_bridge"),
        helper.make_node("QuantizeLinear", [t + "_bridged", t + "_scale", t + "_zero"], [t + "_bridged_q"]),
        helper.make_node("DequantizeLinear", [t + "_bridged_q", t + "_scale", t + "_zero"], [t + "_bridged_dq"])]
    at = next(k for k, n in enumerate(g.node) if t + "_dq" in n.output) + 1
    for k, n in enumerate(bridge):
        g.node.insert(at + k, n)
    onnx.checker.check_model(m)
    return m


def upscale(interp, lr_u8):
    x = torch.from_numpy(np.ascontiguousarray(lr_u8.transpose(2, 0, 1)))[None].float() / 255.0
    with torch.no_grad():
        y, _ = interp.run(x)
    return sr_common.to_u8(y[0].numpy().transpose(1, 2, 0))


def gradient(scale):
    """A smooth two-way gradient (where steps of a coarse quantiser would show as bands), 8-bit."""
    h, w = 96, 160
    yy, xx = np.mgrid[0:h, 0:w].astype(np.float64)
    img = np.stack([40 + 150 * xx / (w - 1), 60 + 120 * yy / (h - 1), 200 - 100 * (xx + yy) / (w + h)], -1)
    return np.clip(np.rint(img), 0, 255).astype(np.uint8)


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--scale", type=int, required=True, choices=(2, 4))
    ap.add_argument("--model", required=True)
    ap.add_argument("--out", required=True)
    ap.add_argument("--threads", type=int, default=2)
    ap.add_argument("--percentile", type=float, default=PERCENTILE)
    ap.add_argument("--headroom", type=float, default=HEADROOM)
    ap.add_argument("--keep-float", default="",
                    help="comma-separated layers left in float (head, tail, fuse, blocks.0.conv1, ...)")
    ap.add_argument("--bridge", default="",
                    help="a float layer whose output reaches the int8 layers through an int8 identity "
                         "convolution (head), so a channels-last runtime keeps the residual chain in one layout")
    ap.add_argument("--photos", default="",
                    help="comma-separated photographs to check (default: every held-out and unseen one)")
    ap.add_argument("--no-gradient", action="store_true", help="skip the gradient check")
    args = ap.parse_args()
    torch.set_num_threads(args.threads)
    keep_float = tuple(k for k in args.keep_float.split(",") if k)
    only = {p for p in args.photos.split(",") if p}

    model = onnx.load(args.model)
    layers = {layer_name(n) for n in body_convs(model)}
    unknown = [k for k in keep_float if k not in layers]
    if unknown:
        ap.error(f"no such convolution: {', '.join(unknown)} (layers: {', '.join(sorted(layers))})")
    if args.bridge and args.bridge not in keep_float:
        ap.error(f"--bridge {args.bridge}: only a layer kept in float needs one (--keep-float)")
    ranges = activation_ranges(model, calibration_crops(args.work, args.scale), args.percentile,
                              args.headroom, keep_float)
    qdq = make_qdq(model, ranges, keep_float)
    if args.bridge:
        qdq = add_bridge(qdq, args.bridge, ranges)
    tmp = args.out + ".part"
    onnx.save(qdq, tmp)
    os.replace(tmp, args.out)
    print(f"wrote {args.out}: {len(body_convs(model, keep_float))} of {len(body_convs(model))} "
          f"convolutions in int8 (float: {', '.join(keep_float) or 'none'}), {len(ranges)} activation pairs")

    fp, q8 = Interpreter(model), Interpreter(qdq)
    print("\n| photo | input | float Y | int8 Y | loss dB | max level difference |")
    print("|---|---|---:|---:|---:|---:|")
    losses = []
    for row in sr_common.read_photo_list():
        if row["role"] not in ("holdout", "unseen") or (only and sr_common.photo_name(row) not in only):
            continue
        hr, lr = sr_common.degrade(sr_common.load_rgb(sr_common.prepared_path(args.work, row)), args.scale)
        for kind, inp in (("clean", lr), ("JPEG q75", sr_common.jpeg420(lr, 75))):
            a, b = upscale(fp, inp), upscale(q8, inp)
            pa, pb = sr_common.psnr(a, hr, args.scale)[0], sr_common.psnr(b, hr, args.scale)[0]
            diff = int(np.abs(a.astype(int) - b.astype(int)).max())
            losses.append(pa - pb)
            print(f"| {sr_common.photo_name(row)} | {kind} | {pa:.2f} | {pb:.2f} | {pa - pb:+.3f} | {diff} |",
                  flush=True)
    if losses:
        print(f"\nmean loss {np.mean(losses):+.3f} dB, largest {np.max(losses):+.3f} dB")
    if args.no_gradient:
        return
    g = gradient(args.scale)
    a, b = upscale(fp, g), upscale(q8, g)
    d = np.abs(a.astype(int) - b.astype(int))
    # Banding: the int8 output's steps along the gradient against the float output's.
    steps_f = np.abs(np.diff(a.astype(int), axis=1)).max()
    steps_q = np.abs(np.diff(b.astype(int), axis=1)).max()
    print(f"gradient: max level difference {d.max()}, mean {d.mean():.3f}; largest step between "
          f"neighbours float {steps_f}, int8 {steps_q}")


if __name__ == "__main__":
    main()
