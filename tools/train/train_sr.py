#!/usr/bin/python3
"""Train one ESPCN-style super-resolution network on the prepared photographs
and export it to ONNX.

    /usr/bin/python3 tools/train/train_sr.py --work /work/scratch/photos --scale 2 \
        --out models/sr_x2.onnx

Deterministic on one machine: fixed seeds, fixed iteration count, pinned
thread count. The checkpoint (WORK/sr_xR.pt) is kept for evaluate.py.
"""

import argparse
import math
import os
import time

import numpy as np

# Other work shares the machine: passive OpenMP waits keep an oversubscribed
# run from spinning (no effect on the results).
os.environ.setdefault("OMP_WAIT_POLICY", "PASSIVE")

import torch  # noqa: E402
import torch.nn.functional as F

import sr_common

# Per scale: low-resolution patch edge, batch size, iterations.
SETTINGS = {2: dict(patch=48, batch=16, iters=3000), 4: dict(patch=32, batch=32, iters=6000)}
SEED = 20240623
PEAK_LR = 1e-3
FINAL_LR = 1e-5
WARMUP = 200


def load_pairs(work, scale):
    pairs = []
    for row in sr_common.read_photo_list():
        if row["role"] != "train":
            continue
        hr, lr = sr_common.degrade(sr_common.load_rgb(sr_common.prepared_path(work, row)), scale)
        pairs.append((hr, lr))
    return pairs


def sample_batch(rng, pairs, weights, scale, patch, batch):
    """Aligned LR/HR patches with random flips and transposes."""
    lrs = np.empty((batch, patch, patch, 3), dtype=np.uint8)
    hrs = np.empty((batch, patch * scale, patch * scale, 3), dtype=np.uint8)
    picks = rng.choice(len(pairs), size=batch, p=weights)
    for b, k in enumerate(picks):
        hr, lr = pairs[k]
        y = int(rng.integers(0, lr.shape[0] - patch + 1))
        x = int(rng.integers(0, lr.shape[1] - patch + 1))
        lp = lr[y:y + patch, x:x + patch]
        hp = hr[y * scale:(y + patch) * scale, x * scale:(x + patch) * scale]
        aug = int(rng.integers(0, 8))
        if aug & 1:
            lp, hp = lp[:, ::-1], hp[:, ::-1]
        if aug & 2:
            lp, hp = lp[::-1], hp[::-1]
        if aug & 4:
            lp, hp = lp.transpose(1, 0, 2), hp.transpose(1, 0, 2)
        lrs[b] = lp
        hrs[b] = hp
    to_t = lambda a: torch.from_numpy(a.transpose(0, 3, 1, 2).copy()).float() / 255.0
    return to_t(lrs), to_t(hrs)


def learning_rate(step, iters):
    if step < WARMUP:
        return PEAK_LR * (step + 1) / WARMUP
    t = (step - WARMUP) / max(1, iters - WARMUP)
    return FINAL_LR + 0.5 * (PEAK_LR - FINAL_LR) * (1 + math.cos(math.pi * t))


def unshare_initializers(m):
    """Writes out per layer the weights the exporter shares between layers through an Identity
    node (it shares weights of equal value, such as a grown network's zero layers), so the file
    holds one initializer per layer as an export of trained weights does: the int8 tool and the
    test models made from the shipped files then treat each layer on its own."""
    from onnx import numpy_helper
    inits = {i.name: i for i in m.graph.initializer}
    kept = []
    for node in m.graph.node:
        if node.op_type == "Identity" and node.input[0] in inits:
            copy = numpy_helper.from_array(numpy_helper.to_array(inits[node.input[0]]), node.output[0])
            m.graph.initializer.append(copy)
        else:
            kept.append(node)
    del m.graph.node[:]
    m.graph.node.extend(kept)


def export_onnx(net, scale, out, doc=None):
    import onnx
    model = sr_common.Clipped.wrap(net).eval()
    dummy = torch.rand(1, 3, 37, 29)
    tmp = out + ".part"
    torch.onnx.export(model, dummy, tmp, opset_version=13, input_names=["images"],
                      output_names=["output"],
                      dynamic_axes={"images": {2: "height", 3: "width"},
                                    "output": {2: "height_out", 3: "width_out"}},
                      do_constant_folding=True)
    m = onnx.load(tmp)
    m.doc_string = doc or f"Pixelmend default super-resolution x{scale}: ESPCN-style, RGB float 0..1 in and out"
    m.producer_name = "pixelmend tools/train"
    # The pixel shuffle's reshape leaves the batch open; the input fixes it at 1.
    m.graph.output[0].type.tensor_type.shape.dim[0].dim_value = 1
    unshare_initializers(m)
    onnx.checker.check_model(m, full_check=True)
    onnx.save(m, tmp)
    check_export(tmp, scale)
    os.replace(tmp, out)


def check_export(path, scale):
    """The exported graph's interface: one input "images" [1, 3, H, W] and one
    output [1, 3, rH, rW], H and W open."""
    import onnx
    m = onnx.shape_inference.infer_shapes(onnx.load(path))
    (inp,), (out,) = m.graph.input, m.graph.output
    dims = lambda v: [d.dim_value or d.dim_param for d in v.type.tensor_type.shape.dim]
    assert inp.name == "images", inp.name
    di, do = dims(inp), dims(out)
    assert di[:2] == [1, 3] and all(isinstance(d, str) for d in di[2:]), di
    assert do[:2] == [1, 3], do
    print(f"export check: {inp.name} {di} -> {out.name} {do}, opset {m.opset_import[0].version}")


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--scale", type=int, choices=(2, 4), required=True)
    ap.add_argument("--out", required=True, help="ONNX file to write")
    ap.add_argument("--iters", type=int, help="override the fixed iteration count")
    ap.add_argument("--threads", type=int, default=3)
    args = ap.parse_args()

    torch.set_num_threads(args.threads)
    torch.manual_seed(SEED)
    rng = np.random.default_rng(SEED + args.scale)
    cfg = dict(SETTINGS[args.scale])
    if args.iters:
        cfg["iters"] = args.iters

    pairs = load_pairs(args.work, args.scale)
    areas = np.array([lr.shape[0] * lr.shape[1] for _, lr in pairs], dtype=np.float64)
    weights = areas / areas.sum()
    print(f"x{args.scale}: {len(pairs)} training photos, {int(areas.sum())} LR pixels, {cfg}")

    net = sr_common.make_network(args.scale)
    opt = torch.optim.Adam(net.parameters(), lr=PEAK_LR)
    start = time.time()
    running = 0.0
    for step in range(cfg["iters"]):
        for g in opt.param_groups:
            g["lr"] = learning_rate(step, cfg["iters"])
        lr_b, hr_b = sample_batch(rng, pairs, weights, args.scale, cfg["patch"], cfg["batch"])
        loss = F.l1_loss(net(lr_b), hr_b)
        opt.zero_grad(set_to_none=True)
        loss.backward()
        opt.step()
        running += loss.item()
        if (step + 1) % 100 == 0:
            el = time.time() - start
            print(f"step {step + 1:6d}  l1 {running / 100:.5f}  lr {learning_rate(step, cfg['iters']):.2e}"
                  f"  {el / (step + 1) * 1000:.0f} ms/step  {el:.0f}s", flush=True)
            running = 0.0

    net.eval()
    ckpt = os.path.join(args.work, f"sr_x{args.scale}.pt")
    torch.save(net.state_dict(), ckpt)
    export_onnx(net, args.scale, args.out)
    print(f"wrote {args.out} ({os.path.getsize(args.out)} bytes) and {ckpt}; {time.time() - start:.0f}s")


if __name__ == "__main__":
    main()
