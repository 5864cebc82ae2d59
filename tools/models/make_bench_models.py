#!/usr/bin/python3
"""Builds the super-resolution networks the speed benchmark runs.

Small but compute-realistic (the shape of FSRCNN/ESPCN-style models): a 3x3 convolution to 32
feature maps, three further 3x3 convolutions at 32 maps with ReLU, a 3x3 convolution to
3 * scale^2 maps, a depth-to-space step, and the nearest enlargement of the input added back.
The weights are random from a fixed seed: the results mean nothing, the timing is real.
  sr_bench_x2.onnx, sr_bench_x4.onnx   {1,3,H,W} -> {1,3,sH,sW}, H and W open

Run with the system interpreter, which carries Debian's python3-onnx:
  /usr/bin/python3 make_bench_models.py OUTPUT_FOLDER
"""

import os
import sys

import numpy as np
from onnx import TensorProto, helper, numpy_helper

from make_test_models import make_model, save

FEATURES = 32
BODY_LAYERS = 3


def conv(nodes, initializers, random, source, name, inputs, outputs, relu, gain):
    weight = (random.standard_normal((outputs, inputs, 3, 3)) *
              gain * np.sqrt(2.0 / (inputs * 9))).astype(np.float32)
    bias = np.zeros(outputs, dtype=np.float32)
    initializers += [numpy_helper.from_array(weight, name + "_w"), numpy_helper.from_array(bias, name + "_b")]
    target = name + ("_pre" if relu else "")
    nodes.append(helper.make_node("Conv", [source, name + "_w", name + "_b"], [target],
                                  kernel_shape=[3, 3], pads=[1, 1, 1, 1]))
    if relu:
        nodes.append(helper.make_node("Relu", [target], [name]))
    return name


def sr_network(scale, seed):
    random = np.random.default_rng(seed)
    nodes, initializers = [], []
    x = conv(nodes, initializers, random, "input", "head", 3, FEATURES, True, 1.0)
    for i in range(BODY_LAYERS):
        x = conv(nodes, initializers, random, x, "body%d" % i, FEATURES, FEATURES, True, 1.0)
    x = conv(nodes, initializers, random, x, "tail", FEATURES, 3 * scale * scale, False, 0.05)
    nodes.append(helper.make_node("DepthToSpace", [x], ["detail"], blocksize=scale, mode="CRD"))
    scales = numpy_helper.from_array(np.array([1.0, 1.0, scale, scale], dtype=np.float32), "scales")
    roi = numpy_helper.from_array(np.array([], dtype=np.float32), "roi")
    initializers += [scales, roi]
    nodes.append(helper.make_node("Resize", ["input", "roi", "scales"], ["base"], mode="nearest",
                                  coordinate_transformation_mode="asymmetric", nearest_mode="floor"))
    nodes.append(helper.make_node("Add", ["base", "detail"], ["output"]))
    inputs = [helper.make_tensor_value_info("input", TensorProto.FLOAT, [1, 3, "height", "width"])]
    outputs = [helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, "out_height", "out_width"])]
    return make_model(nodes, inputs, outputs, initializers, "sr_bench_x%d" % scale)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_bench_models.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    for scale, seed in ((2, 2024), (4, 4048)):
        save(sr_network(scale, seed), folder, "sr_bench_x%d.onnx" % scale)


if __name__ == "__main__":
    main()
