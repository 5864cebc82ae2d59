#!/usr/bin/python3
"""Tiny ONNX super-resolution models as users bring them, for the custom model tests.

    make_custom_models.py OUT_DIR NAME [NAME ...]

Each NAME is one model (see MODELS below), written as OUT_DIR/NAME.onnx (refusals that are no model
as other files). The usable ones enlarge by nearest-neighbour taps with small channel-dependent
weights and biases: a conv whose output a DepthToSpace (or a Resize) spreads, so that a wrong layout,
range or channel order shows in their output.
"""
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

RNG = np.random.default_rng(20261228)


def conv_weights(channels_in, scale, bias_level, asymmetric):
    """3x3 conv to 3*s*s channels (DCR order): each block position takes its channel's centre tap
    plus small neighbours that sum to nothing, and a bias of bias_level; `asymmetric` gives the
    channels different gains and biases, so that a swapped channel order shows."""
    out = 3 * scale * scale
    w = RNG.uniform(-0.03, 0.03, size=(out, channels_in, 3, 3)).astype(np.float32)
    w -= w.mean(axis=(1, 2, 3), keepdims=True)
    b = np.full(out, bias_level, np.float32)
    for k in range(out):
        c = k % 3  # DCR: (dy*s + dx)*C + c
        w[k, c % channels_in, 1, 1] += 1.0 - (0.1 * c if asymmetric else 0.0)
        if asymmetric:
            b[k] = bias_level + 0.03 * c
    return w, b


def core(nodes, inits, x, scale, bias_level, asymmetric, prefix="core"):
    """x (NCHW float) -> enlarged y (NCHW float)."""
    w, b = conv_weights(3, scale, bias_level, asymmetric)
    inits += [numpy_helper.from_array(w, prefix + "_w"), numpy_helper.from_array(b, prefix + "_b")]
    nodes.append(helper.make_node("Conv", [x, prefix + "_w", prefix + "_b"], [prefix + "_conv"], pads=[1, 1, 1, 1]))
    if scale == 1:
        return prefix + "_conv"
    nodes.append(helper.make_node("DepthToSpace", [prefix + "_conv"], [prefix + "_up"], blocksize=scale))
    return prefix + "_up"


def image_model(scale=2, nhwc=False, range255=False, bgr=False, fp16=False, fixed=None, metadata=None,
                resize=False, opset=13):
    """A usable model; a BGR one treats its channels differently (its metadata says the order)."""
    nodes, inits = [], []
    elem = TensorProto.FLOAT16 if fp16 else TensorProto.FLOAT
    h, w = (fixed if fixed else ("h", "w"))
    shape_in = [1, h, w, 3] if nhwc else [1, 3, h, w]
    oh = h * scale if fixed else "oh"
    ow = w * scale if fixed else "ow"
    shape_out = [1, oh, ow, 3] if nhwc else [1, 3, oh, ow]
    x = "image"
    if fp16:
        nodes.append(helper.make_node("Cast", [x], ["x32"], to=TensorProto.FLOAT))
        x = "x32"
    if nhwc:
        nodes.append(helper.make_node("Transpose", [x], ["xchw"], perm=[0, 3, 1, 2]))
        x = "xchw"
    # A model of values 0..255 has a bias in those units: fed 0..1 its output is far off. One of
    # values 0..1 has none, so that it enlarges 0..255 values alike (the check then keeps 0..1).
    bias = 6.0 if range255 else 0.0
    if resize:
        inits.append(numpy_helper.from_array(np.array([1, 1, scale, scale], np.float32), "scales"))
        inits.append(numpy_helper.from_array(np.array([], np.float32), "roi"))
        nodes.append(helper.make_node("Resize", [x, "roi", "scales"], ["resized"], mode="nearest"))
        y = core(nodes, inits, "resized", 1, bias, bgr)
    else:
        y = core(nodes, inits, x, scale, bias, bgr)
    if nhwc:
        nodes.append(helper.make_node("Transpose", [y], ["yhwc"], perm=[0, 2, 3, 1]))
        y = "yhwc"
    if fp16:
        nodes.append(helper.make_node("Cast", [y], ["y16"], to=TensorProto.FLOAT16))
        y = "y16"
    nodes.append(helper.make_node("Identity", [y], ["enlarged"]))
    graph = helper.make_graph(nodes, "user_sr", [helper.make_tensor_value_info("image", elem, shape_in)],
                              [helper.make_tensor_value_info("enlarged", elem, shape_out)], inits)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)])
    model.ir_version = 8
    for key, value in (metadata or {}).items():
        entry = model.metadata_props.add()
        entry.key, entry.value = key, value
    return model


def plain(nodes, inputs, outputs, inits=(), opset=13):
    graph = helper.make_graph(nodes, "odd", inputs, outputs, list(inits))
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)])
    model.ir_version = 8
    return model


def vi(name, shape, elem=TensorProto.FLOAT):
    return helper.make_tensor_value_info(name, elem, shape)


def resize_model(scales):
    inits = [numpy_helper.from_array(np.array(scales, np.float32), "scales"),
             numpy_helper.from_array(np.array([], np.float32), "roi")]
    return plain([helper.make_node("Resize", ["image", "roi", "scales"], ["enlarged"], mode="nearest")],
                 [vi("image", [1, 3, "h", "w"])], [vi("enlarged", [1, 3, "oh", "ow"])], inits)


def channels_model(channels):
    w = RNG.uniform(0, 0.2, size=(channels * 4, channels, 3, 3)).astype(np.float32)
    return plain([helper.make_node("Conv", ["image", "w"], ["c"], pads=[1, 1, 1, 1]),
                  helper.make_node("DepthToSpace", ["c"], ["enlarged"], blocksize=2)],
                 [vi("image", [1, channels, "h", "w"])], [vi("enlarged", [1, channels, "oh", "ow"])],
                 [numpy_helper.from_array(w, "w")])


MODELS = {
    # usable
    "nchw_rgb_01_x2": lambda: image_model(2),
    "nhwc_rgb_01_x2": lambda: image_model(2, nhwc=True),
    "nchw_bgr_01_x2": lambda: image_model(2, bgr=True, metadata={"channel_order": "BGR"}),
    "nchw_rgb_255_x2": lambda: image_model(2, range255=True),
    "nchw_rgb_255_meta_x3": lambda: image_model(3, range255=True, metadata={"pixel_range": "0..255"}),
    "nhwc_bgr_255_x4": lambda: image_model(4, nhwc=True, range255=True, bgr=True,
                                           metadata={"channel_order": "bgr", "value_range": "[0,255]"}),
    "fp16_x2": lambda: image_model(2, fp16=True),
    "fixed_x2": lambda: image_model(2, fixed=(48, 40)),
    "nhwc_fixed_fp16_x3": lambda: image_model(3, nhwc=True, fp16=True, fixed=(32, 32)),
    "x1": lambda: image_model(1),
    "resize_x4": lambda: image_model(4, resize=True),
    # refused
    "two_inputs": lambda: plain([helper.make_node("Add", ["image", "other"], ["enlarged"])],
                                [vi("image", [1, 3, "h", "w"]), vi("other", [1, 3, "h", "w"])],
                                [vi("enlarged", [1, 3, "h", "w"])]),
    "two_outputs": lambda: plain([helper.make_node("Identity", ["image"], ["a"]),
                                  helper.make_node("Identity", ["image"], ["b"])],
                                 [vi("image", [1, 3, "h", "w"])], [vi("a", [1, 3, "h", "w"]), vi("b", [1, 3, "h", "w"])]),
    "one_channel": lambda: channels_model(1),
    "four_channels": lambda: channels_model(4),
    "half_scale_steps": lambda: resize_model([1, 1, 1.5, 1.5]),
    "unequal_scale": lambda: resize_model([1, 1, 2, 3]),
    "not_an_image": lambda: plain([helper.make_node("Identity", ["image"], ["enlarged"])],
                                  [vi("image", [1, 3, "n"])], [vi("enlarged", [1, 3, "n"])]),
    "int_input": lambda: plain([helper.make_node("Identity", ["image"], ["enlarged"])],
                               [vi("image", [1, 3, "h", "w"], TensorProto.UINT8)],
                               [vi("enlarged", [1, 3, "h", "w"], TensorProto.UINT8)]),
    "unknown_operator": lambda: plain([helper.make_node("NoSuchOperator", ["image"], ["enlarged"])],
                                      [vi("image", [1, 3, "h", "w"])], [vi("enlarged", [1, 3, "oh", "ow"])]),
    "one_side_fixed": lambda: plain([helper.make_node("Identity", ["image"], ["enlarged"])],
                                    [vi("image", [1, 3, "h", 32])], [vi("enlarged", [1, 3, "h", 32])]),
    "tiny_fixed": lambda: plain([helper.make_node("Identity", ["image"], ["enlarged"])],
                                [vi("image", [1, 3, 4, 4])], [vi("enlarged", [1, 3, 4, 4])]),
    "x16": lambda: resize_model([1, 1, 16, 16]),
    "two_channels_out": lambda: plain([helper.make_node("Conv", ["image", "w"], ["c"], pads=[1, 1, 1, 1]),
                                       helper.make_node("DepthToSpace", ["c"], ["enlarged"], blocksize=2)],
                                      [vi("image", [1, 3, "h", "w"])], [vi("enlarged", [1, 2, "oh", "ow"])],
                                      [numpy_helper.from_array(
                                          RNG.uniform(0, 0.2, size=(8, 3, 3, 3)).astype(np.float32), "w")]),
    # Takes any size, but runs only on 100 pixels.
    "fails_to_run": lambda: plain([helper.make_node("Reshape", ["image", "shape"], ["enlarged"])],
                                  [vi("image", [1, 3, "h", "w"])], [vi("enlarged", [1, 3, 10, 10])],
                                  [numpy_helper.from_array(np.array([1, 3, 10, 10], np.int64), "shape")]),
    "infinite": lambda: plain([helper.make_node("DepthToSpace", ["rep"], ["up"], blocksize=2),
                               helper.make_node("Concat", ["image", "image", "image", "image"], ["rep"], axis=1),
                               helper.make_node("Div", ["up", "zero"], ["enlarged"])],
                              [vi("image", [1, 3, "h", "w"])], [vi("enlarged", [1, 3, "oh", "ow"])],
                              [numpy_helper.from_array(np.array([0.0], np.float32), "zero")]),
}


def main():
    out_dir, names = sys.argv[1], sys.argv[2:]
    for name in names:
        if name == "not_onnx":
            with open(f"{out_dir}/{name}.onnx", "wb") as f:
                f.write(b"\x89PNG\r\n\x1a\n this is a picture, not a network")
            continue
        if name == "truncated":
            data = image_model(2).SerializeToString()
            with open(f"{out_dir}/{name}.onnx", "wb") as f:
                f.write(data[: len(data) * 2 // 3])
            continue
        model = MODELS[name]()
        with open(f"{out_dir}/{name}.onnx", "wb") as f:
            f.write(model.SerializeToString())


if __name__ == "__main__":
    main()
