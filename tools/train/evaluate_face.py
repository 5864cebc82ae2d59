#!/usr/bin/python3
"""Y-PSNR in the face box of the face restorer on held-out faces (role "faceheld" of faces.tsv),
against the same crop without it, for several degradations of the source and for the clean face.

Each photograph's face is brought to the face pass's 512x512 crop (box width 250 pixels, centred
at (256, 290), as the template's eyes at y 240 and mouth at y 371 put it), then degraded as a face
reaches the pass: reduced by 2 or 4 (PIL bicubic), JPEG q75 or not, and brought back by the
program's own x2/x4 network (models/sr_xR.onnx, or sr_xR_jpeg.onnx for a JPEG) or by bicubic;
blur, noise and JPEG at the crop's size; and clean. Then the realistic rows: a source at its own
size (reduced by 2 or 4) clean, blurred, blurred and JPEG q40, noisy and JPEG q60, or q75, enlarged
by the network the program picks for it (sr_xR_jpeg for a JPEG). Each row is measured with the
restorer at full strength and blended by the weight face_sharpness.py gives the face's box in the
source picture (0: the face is left as it is): by the sharpness alone, and by the sharpness and the
source's compression (face_weight, the face pass's). The gain is measured in the face box.
--more adds sources (finer and coarser JPEGs, noise with and without JPEG), each also at the
photograph's own size: the rows the limits are set on (--role face).

    /usr/bin/python3 tools/train/evaluate_face.py --work /work/scratch/photos \
        --checkpoint models/checkpoints/face_restorer.pt [--role face --more] [--save DIR]

--old compares with models/face_restorer.onnx (the 1x restorer's body) as well. --before adds the
order tried and not taken for compressed faces the export enlarges (restored in the source, with the
compression's weight of a face that keeps its size, then enlarged by the same network); --resized
the pass's crop before 2026-12-28 evening (the face cropped from the source resized by bicubic, not
from the enlarged picture); --enlarged-none E (repeatable) adds the pass's weight with the
compression's reaching 0 at an enlargement of E instead of 2 (inf: the enlargement does not lower it);
--limits FULL:NONE (repeatable) the pass's weight with other limits of the sharpness's. --views 1 or 2
averages the restorer over fewer views of each crop than the pass's eight (1: the crop alone).
--from-source adds the own-size rows' faces restored from the picture before the 1x restorer and
blended into its output (tried and not taken: the pass restores the crop of the x1 export).
The degraded rows at the photograph's own size go through the 1x restorer (models/sr_x1.onnx) first,
as the program's x1 export runs it before the face pass; --no-restorer-x1 leaves it out (the figures
before 2026-12-29). --second CHECKPOINT adds the pass with its second network (face_sharpness.second_network: the
compressed faces the export enlarges that the first network leaves, restored whole by the second):
the column "new weighted, with the second network", the pass as it ships.
"""

import argparse
import io
import os
import sys

import cv2
import numpy as np
import torch
from PIL import Image, ImageFilter

import evaluate_real
import face_sharpness
import sr_common
import train_face

BOX = 250
CENTRE = (256, 290)


def forward_transform(box):
    """The 2x3 affine matrix from picture to crop coordinates for a face box."""
    x, y, w, h = box
    s = BOX / w
    cx, cy = x + w / 2, y + h / 2
    return np.array([[s, 0, CENTRE[0] - s * cx], [0, s, CENTRE[1] - s * cy]], dtype=np.float64)


def restore_in_picture(picture, box, model, weight=1.0, cropped=None, correction=None):
    """The face pass on one face: the aligned crop of `picture` (or of `cropped`, a picture of its
    size), restored by `model` and blended with the crop by `weight` (as FaceRestorationPass does),
    warped back and pasted inside the box of `picture`; where the crop reduces the face (as the
    pass, with `correction` None) or with `correction` True, only its correction (the blend less the
    crop) goes back, added to the picture (None or weight 0: unchanged)."""
    if model is None or weight <= 0.0:
        return picture
    m = forward_transform(box)
    crop = cv2.warpAffine(picture if cropped is None else cropped, m, (512, 512), flags=cv2.INTER_CUBIC,
                          borderMode=cv2.BORDER_REPLICATE)
    out = run_once(model, crop)
    if weight < 1.0:
        out = np.clip(np.rint(crop.astype(np.float32) * (1.0 - weight) + out.astype(np.float32) * weight),
                      0, 255).astype(np.uint8)
    return paste_back(picture, box, m, crop, out, m[0, 0] < 1.0 if correction is None else correction)


def paste_back(picture, box, m, crop, blend, correction):
    """`blend` (the restored crop blended with `crop`, the crop of `picture` by `m`) warped back into
    the box of a copy of `picture`: whole, or with `correction` only its difference from `crop`,
    added to the picture's own pixels."""
    result = picture.copy()
    x, y, w, h = box
    size = (picture.shape[1], picture.shape[0])
    if correction:
        # the restorer's correction of the crop, brought back to the picture and added to it
        delta = blend.astype(np.float32) - crop.astype(np.float32)
        back = cv2.warpAffine(delta, cv2.invertAffineTransform(m), size, flags=cv2.INTER_CUBIC,
                              borderMode=cv2.BORDER_REPLICATE)
        result[y:y + h, x:x + w] = np.clip(np.rint(picture[y:y + h, x:x + w].astype(np.float32) +
                                                   back[y:y + h, x:x + w]), 0, 255).astype(np.uint8)
        return result
    whole = np.clip(np.rint(blend), 0, 255).astype(np.uint8)
    back = cv2.warpAffine(whole, cv2.invertAffineTransform(m), size, flags=cv2.INTER_CUBIC,
                          borderMode=cv2.BORDER_REPLICATE)
    result[y:y + h, x:x + w] = back[y:y + h, x:x + w]
    return result


def restore_from_source(picture, source, box, model, weight=1.0):
    """As restore_in_picture, but the restorer runs on the crop of `source` (the picture before the
    1x restorer, of the same size), its output blended with the crop of `picture` by `weight`."""
    if model is None or weight <= 0.0:
        return picture
    m = forward_transform(box)
    crop = cv2.warpAffine(picture, m, (512, 512), flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_REPLICATE)
    raw = cv2.warpAffine(source, m, (512, 512), flags=cv2.INTER_CUBIC, borderMode=cv2.BORDER_REPLICATE)
    out = run_once(model, raw).astype(np.float32)
    blend = crop.astype(np.float32) * (1.0 - weight) + out * weight
    return paste_back(picture, box, m, crop, blend, m[0, 0] < 1.0)


def source_enlarged(hr, source, r):
    """The source brought to the enlarged picture's size by OpenCV's bicubic, the margin the reduction
    cut off kept from the photograph: where FaceRestorationPass finds an enlarged picture's faces
    (and, until 2026-12-28 evening, cropped them from; it now crops the enlarged picture, as
    restore_in_picture does)."""
    out = np.array(hr)
    h, w = source.shape[0] * r, source.shape[1] * r
    out[:h, :w] = cv2.resize(source, (w, h), interpolation=cv2.INTER_CUBIC)
    return out


def scaled_box(box, r):
    return tuple(int(v // r) for v in box)


def reduce(hr, r):
    H, W = hr.shape[:2]
    h, w = H - H % r, W - W % r
    return np.asarray(Image.fromarray(hr[:h, :w]).resize((w // r, h // r), Image.BICUBIC), dtype=np.uint8)


def noisy(u8, sigma):
    rng = np.random.default_rng(7)
    return np.clip(np.rint(u8 + rng.normal(0, sigma, u8.shape)), 0, 255).astype(np.uint8)


def blurred(u8, sigma):
    return np.asarray(Image.fromarray(u8).filter(ImageFilter.GaussianBlur(sigma)), dtype=np.uint8)


# (name, degradation, whether it is a JPEG): the sources of source_rows; MORE_SOURCES with --more.
SOURCES = [("clean", lambda a: a, False),
           ("blur 1", lambda a: blurred(a, 1.0), False),
           ("blur 1 + q40", lambda a: sr_common.jpeg420(blurred(a, 1.0), 40), True),
           ("noise 8 + q60", lambda a: sr_common.jpeg420(noisy(a, 8), 60), True),
           ("q75", lambda a: sr_common.jpeg420(a, 75), True)]
MORE_SOURCES = [("q90", lambda a: sr_common.jpeg420(a, 90), True),
                ("q60", lambda a: sr_common.jpeg420(a, 60), True),
                ("q40", lambda a: sr_common.jpeg420(a, 40), True),
                ("q30", lambda a: sr_common.jpeg420(a, 30), True),
                ("noise 8", lambda a: noisy(a, 8), False),
                ("noise 4 + q75", lambda a: sr_common.jpeg420(noisy(a, 4), 75), True),
                ("noise 8 + q75", lambda a: sr_common.jpeg420(noisy(a, 8), 75), True),
                ("noise 8 + q40", lambda a: sr_common.jpeg420(noisy(a, 8), 40), True)]


def source_rows(hr, upscalers, more=False):
    """(name, source picture, scale, export of the HR size): a source at its own size (the
    photograph reduced by 2 or 4, so the faces of x4 are small: 24 to 30 pixels), clean or degraded
    there, enlarged by the network the program chooses for it (the JPEG one for a JPEG source).
    With `more`, more sources, and each also at the photograph's size, not enlarged ("x1")."""
    out = []
    for r in ((1, 2, 4) if more else (2, 4)):
        small = hr if r == 1 else reduce(hr, r)
        for name, degrade, jpeg in SOURCES + (MORE_SOURCES if more else []):
            source = degrade(small)
            if r == 1:
                # the crop-size rows of degraded_pictures already hold these two
                if name not in ("clean", "blur 1 + q40", "noise 8 + q60"):
                    out.append((f"source {name}, x1", source, 1, source, None))
                continue
            enlarge = enlarger(hr, r, upscalers[(r, jpeg)])
            out.append((f"source {name}, x{r} network", source, r, enlarge(source), enlarge))
    return out


def enlarger(hr, r, net=None):
    """The export's enlargement of a source into a picture of the photograph's size (the margin the
    reduction cut off kept from the photograph): by the network, or by bicubic by `r`."""
    def enlarge(source):
        up = np.array(hr)
        h, w = source.shape[0] * r, source.shape[1] * r
        if net is not None:
            up[:h, :w] = evaluate_real.run_u8(net, source)
        else:
            up[:h, :w] = sr_common.to_u8(sr_common.bicubic_upscale(source.astype(np.float32) / 255.0, r))
        return up
    return enlarge


def degraded_pictures(hr, upscalers, restorer_x1=None):
    """(name, source, scale, picture of the HR size): what reaches the face pass, with the source
    picture it was made from and its scale (the face's sharpness is measured there). The degraded
    pictures at the photograph's own size reach it as the program's x1 export makes them: through
    `restorer_x1` (models/sr_x1.onnx, which restores JPEGs of quality 75 and coarser and hands
    others back) where given."""
    out = [("clean", hr, 1, hr, None)]
    for r in (2, 4):
        small = reduce(hr, r)
        for q in (None, 75):
            lr = small if q is None else sr_common.jpeg420(small, q)
            network = enlarger(hr, r, upscalers[(r, q is not None)])
            out.append((f"x{r}{'' if q is None else ' q75'} network", lr, r, network(lr), network))
            bicubic = enlarger(hr, r)
            out.append((f"x{r}{'' if q is None else ' q75'} bicubic", lr, r, bicubic(lr), bicubic))
    exported = (lambda a: evaluate_real.run_u8(restorer_x1, a)) if restorer_x1 is not None else (lambda a: a)
    soft = blurred(hr, 1.5)
    out.append(("blur 1.5", soft, 1, exported(soft), None))
    nq = sr_common.jpeg420(noisy(hr, 8), 60)
    out.append(("noise 8 + q60", nq, 1, exported(nq), None))
    bq = sr_common.jpeg420(blurred(hr, 1.0), 40)
    out.append(("blur 1 + q40", bq, 1, exported(bq), None))
    return out


def box_psnr(a, b, box):
    x, y, w, h = box
    d = sr_common.luma(a[y:y + h, x:x + w]) - sr_common.luma(b[y:y + h, x:x + w])
    return 10 * np.log10(255.0 ** 2 / max(np.mean(d * d), 255.0 ** 2 * 1e-10))


# The restorer's output per crop, so the columns that differ only in their weight run the network once;
# main() empties it at each face.
_OUTPUTS = {}


def run_once(net, u8):
    key = (id(net), hash(u8.tobytes()))
    if key not in _OUTPUTS:
        _OUTPUTS[key] = run(net, u8)
    return _OUTPUTS[key]


def restorer(state):
    """train_face.FaceUNet with the weights `state`, its gate and context as the weights have them."""
    net = train_face.FaceUNet(gate=any(k.startswith("gate.") for k in state),
                              context=any(k.startswith("context.") for k in state))
    net.load_state_dict(state)
    net.eval()
    return net


def run(net, u8, count=None):
    """The restorer on the crop as the pass runs it: on each of `count` views (VIEWS[0] when None;
    turns and mirrors), each output clamped as the exported network's is, turned back and averaged."""
    x = torch.from_numpy(u8.transpose(2, 0, 1).copy())[None].float() / 255.0
    views = {1: [(0, False)], 2: [(0, False), (0, True)],
             8: [(k, f) for k in range(4) for f in (False, True)]}[VIEWS[0] if count is None else count]
    with torch.no_grad():
        y = 0
        for k, f in views:
            t = x.rot90(-k, (2, 3))
            t = t.flip(3) if f else t
            o = net(t).clamp(0, 1)
            o = o.flip(3) if f else o
            y = y + o.rot90(k, (2, 3))
        y = y / len(views)
    return sr_common.to_u8(y[0].numpy().transpose(1, 2, 0))


# How many views run() averages: 8 as the pass (FaceRestorationPass), 2 the crop and its mirror, 1
# the crop alone (the pass until 2026-12-28, late night). Set by --views.
VIEWS = [8]


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--work", required=True)
    ap.add_argument("--checkpoint", help="train_face.py checkpoint")
    ap.add_argument("--onnx", help="an exported face restorer of train_face.py (weights read from it)")
    ap.add_argument("--old", action="store_true", help="also the previous restorer (models/face_restorer.onnx)")
    ap.add_argument("--role", default="faceheld")
    ap.add_argument("--threads", type=int, default=1)
    ap.add_argument("--full", type=float, default=face_sharpness.FULL, help="sharpness of weight 1")
    ap.add_argument("--none", type=float, default=face_sharpness.NONE, help="sharpness of weight 0")
    ap.add_argument("--more", action="store_true", help="more sources, also at the photograph's size")
    ap.add_argument("--save", help="folder for side-by-side crops (input | restored | original)")
    ap.add_argument("--before", action="store_true",
                    help="also: compressed faces the export enlarges restored in the source, then enlarged")
    ap.add_argument("--resized", action="store_true",
                    help="also: enlarged faces cropped from the source resized by bicubic (the pass before "
                         "2026-12-28 evening)")
    ap.add_argument("--enlarged-none", type=float, action="append", default=[],
                    help="also: the compression's weight reaching 0 at this enlargement instead of "
                         f"{face_sharpness.ENLARGED_NONE:g} (inf: never lowered by the enlargement); repeatable")
    ap.add_argument("--limits", action="append", default=[],
                    help="also: the pass's weight with the sharpness's limits FULL:NONE instead; repeatable")
    ap.add_argument("--second", help="the second network's train_face.py checkpoint")
    ap.add_argument("--no-restorer-x1", action="store_true",
                    help="the own-size rows without the 1x restorer the program's x1 export runs (the "
                         "figures before 2026-12-29)")
    ap.add_argument("--whole-paste", action="store_true",
                    help="also: the pass pasting the restored crop whole where the crop reduces the face too "
                         "(before 2026-12-29)")
    ap.add_argument("--from-source", action="store_true",
                    help="also: the own-size rows' faces restored from the picture before the 1x restorer, "
                         "blended into its output (with the pass's weight, and whole)")
    ap.add_argument("--views", type=int, choices=(1, 2, 8), default=8,
                    help="views of each crop the restorer's outputs are averaged over (the pass: 8)")
    args = ap.parse_args()
    VIEWS[0] = args.views
    torch.set_num_threads(args.threads)
    models = {}
    net = restorer(torch.load(args.checkpoint)["net"] if args.checkpoint else evaluate_real.onnx_state(args.onnx))
    # (network, weight: None full strength, "sharpness" the sharpness's alone, "both" the pass's)
    models["new"] = (net, None)
    models["new by sharpness"] = (net, "sharpness")
    models["new weighted"] = (net, "both")
    if args.before:
        models["new weighted, before the enlargement"] = (net, "before")
    if args.resized:
        models["new weighted, cropped from the resized source"] = (net, "resized")
    for e in args.enlarged_none:
        models[f"new weighted, compression to x{e:g}"] = (net, f"enlarged {e:g}")
    second = restorer(torch.load(args.second)["net"]) if args.second else None
    if second is not None:
        models["new weighted, with the second network"] = (net, "second")
    if args.whole_paste:
        models["new weighted, pasted whole"] = (net, "whole")
        if second is not None:
            models["new weighted, with the second network, pasted whole"] = (net, "second whole")
    if args.from_source:
        models["new weighted, own size from the source"] = (net, "from source")
        models["new whole, own size from the source"] = (net, "from source whole")
    limits = [tuple(float(v) for v in text.split(":")) for text in args.limits]
    for full, none in limits:
        models[f"new weighted, sharpness {full:g} to {none:g}"] = (net, f"limits {full:g} {none:g}")
    if args.old:
        old = evaluate_real.load_onnx_weights(sr_common.make_restorer(), os.path.join(sr_common.REPO, "models", "sr_x1.onnx"))
        old.gated = False
        models["old"] = (old, None)
    m = os.path.join(sr_common.REPO, "models")
    upscalers = {(r, j): evaluate_real.load_upscaler(os.path.join(m, f"sr_x{r}{'_jpeg' if j else ''}.onnx"), r)
                 for r in (2, 4) for j in (False, True)}
    restorer_x1 = None
    if not args.no_restorer_x1:
        restorer_x1 = evaluate_real.load_onnx_weights(sr_common.make_restorer(), os.path.join(m, "sr_x1.onnx"))
    faces = train_face.load_faces(args.work, args.role)
    print("| face | input | sharpness | compression | weight by sharpness | weight | without (Y-PSNR in the box) | " +
          " | ".join(f"{k} gain" for k in models) + " |")
    print("|---|---|---:|---:|---:|---:|---:|" + "---:|" * len(models))
    gains = {}
    for k, (img, box) in enumerate(faces):
        _OUTPUTS.clear()
        rows = degraded_pictures(img, upscalers, restorer_x1) + source_rows(img, upscalers, args.more)
        for name, source, scale, deg, enlarge in rows:
            sharp = face_sharpness.sharpness(source, scaled_box(box, scale))
            compressed = face_sharpness.compression(source, scaled_box(box, scale))
            both = face_sharpness.face_weight(sharp, compressed, scale, args.full, args.none)
            # a degraded row at the photograph's own size, which the 1x restorer made `deg` from
            own_size = enlarge is None and scale == 1 and deg is not source
            weights = {None: 1.0, "sharpness": face_sharpness.weight(sharp, args.full, args.none),
                       "both": both, "before": both, "resized": both, "second": both,
                       "whole": both, "second whole": both, "from source": both,
                       "from source whole": 1.0 if own_size else both}
            to_second = second is not None and enlarge is not None and face_sharpness.second_network(
                both, compressed, scale)
            for full, none in limits:
                weights[f"limits {full:g} {none:g}"] = face_sharpness.face_weight(sharp, compressed, scale, full, none)
            for e in args.enlarged_none:
                weights[f"enlarged {e:g}"] = face_sharpness.face_weight(sharp, compressed, scale, args.full,
                                                                        args.none, e)
            # --before: a face whose source's compression gives it a weight at its own size but which
            # the export enlarges is restored in the source, with that weight, and then enlarged
            before = (enlarge is not None and scale > face_sharpness.ENLARGED_FULL and
                      face_sharpness.compression_weight(compressed, 1.0) > 0.0)
            base = box_psnr(deg, img, box)
            row = []
            for key, (model, mode) in models.items():
                if mode == "before" and before:
                    w = face_sharpness.face_weight(sharp, compressed, 1.0, args.full, args.none)
                    out = enlarge(restore_in_picture(source, scaled_box(box, scale), model, w))
                elif mode in ("from source", "from source whole") and own_size:
                    out = restore_from_source(deg, source, box, model, weights[mode])
                elif mode == "second" and to_second:
                    out = restore_in_picture(deg, box, second, 1.0)
                elif mode == "second whole" and to_second:
                    out = restore_in_picture(deg, box, second, 1.0, correction=False)
                elif mode in ("whole", "second whole"):
                    out = restore_in_picture(deg, box, model, weights[mode], correction=False)
                elif mode == "resized" and enlarge is not None:
                    out = restore_in_picture(deg, box, model, weights[mode], source_enlarged(img, source, scale),
                                             correction=False)
                else:
                    out = restore_in_picture(deg, box, model, weights[mode])
                g = box_psnr(out, img, box) - (base if name != "clean" else 0.0)
                row.append(g)
                gains.setdefault((name, key), []).append(g)
                if args.save and key == "new weighted":
                    os.makedirs(args.save, exist_ok=True)
                    x, y, w, h = box
                    mg = max(0, min(x, y, w // 4))
                    sl = (slice(y - mg, y + h + mg), slice(x - mg, x + w + mg))
                    full = restore_in_picture(deg, box, model, 1.0)
                    strip = np.concatenate([deg[sl], out[sl], full[sl], img[sl]], 1)
                    zoom = max(1, 300 // strip.shape[0])
                    Image.fromarray(strip).resize((strip.shape[1] * zoom, strip.shape[0] * zoom), Image.NEAREST).save(
                        os.path.join(args.save, f"face{k}_{name.replace(' ', '_').replace(',', '').replace('+', 'and')}.png"))
            shown = "clean (absolute Y-PSNR)" if name == "clean" else name
            print(f"| {k} | {shown} | {sharp:.3f} | {compressed:.2f} | {weights['sharpness']:.2f} | "
                  f"{weights['both']:.2f} | {base:.2f} | " +
                  " | ".join(f"{g:+.2f}" for g in row) + " |", flush=True)
    print()
    names = list(dict.fromkeys(n for n, _ in gains if n != "clean"))
    clean_rows = [n for n in names if n.startswith("source clean") or n in ("x2 network", "x4 network")]
    degraded = [n for n in names if n not in clean_rows]
    # the rows of the bar (models/README.md): blurred, blurred and compressed, noisy and compressed
    # sources, at the crop's size and through the x2 and x4 networks
    bar = ["blur 1.5", "blur 1 + q40", "noise 8 + q60"] + [
        f"source {c}, x{r} network" for r in (2, 4) for c in ("blur 1", "blur 1 + q40", "noise 8 + q60")]
    for key in models:
        print(f"{key}: mean gain over the bar's {len(bar)} kinds of row ({len(faces)} faces: "
              f"{len(faces) * len(bar)} rows) "
              f"{np.mean([np.mean(gains[(n, key)]) for n in bar]):+.3f} dB")
    for key in models:
        vals = [np.mean(gains[(n, key)]) for n in degraded]
        cleans = [np.min(gains[(n, key)]) for n in clean_rows]
        print(f"{key}: mean gain over degraded inputs {np.mean(vals):+.2f} dB, worst {np.min(vals):+.2f} dB; "
              f"worst clean source {np.min(cleans):+.2f} dB; "
              f"clean face: {np.mean(gains[('clean', key)]):.2f} dB Y-PSNR against the original")
    return 0


if __name__ == "__main__":
    sys.exit(main())
