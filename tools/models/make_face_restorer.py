#!/usr/bin/python3
"""Builds models/face_restorer.onnx from the 1x restoration model models/sr_x1.onnx.

The face pass hands the restorer an aligned 512 x 512 crop of the working image, planar floats
(pixel / 255) in BGR order, and reads planar 0..1 back in the same order. The restoration network
was trained on RGB, so this wraps it: BGR -> RGB in front, RGB -> BGR behind, and the open height
and width fixed at 512. It restores compression and blur; it is not a face-specific generative
model. The output is deterministic: running the script again gives the same bytes.

  /usr/bin/python3 make_face_restorer.py models/sr_x1.onnx models/face_restorer.onnx
"""

import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

SIDE = 512


def build(source_path):
    source = onnx.load(source_path)
    graph = source.graph
    # The inner graph's own input and output names are taken by the wrapper's.
    rename = {graph.input[0].name: "fr_rgb_in", graph.output[0].name: "fr_rgb_out"}
    for node in graph.node:
        node.input[:] = [rename.get(n, n) for n in node.input]
        node.output[:] = [rename.get(n, n) for n in node.output]
    inner_in, inner_out = "fr_rgb_in", "fr_rgb_out"
    swap = numpy_helper.from_array(np.array([2, 1, 0], dtype=np.int64), "fr_swap")
    nodes = ([helper.make_node("Gather", ["images", "fr_swap"], [inner_in], axis=1)] + list(graph.node) +
             [helper.make_node("Gather", [inner_out, "fr_swap"], ["output"], axis=1)])
    shape = [1, 3, SIDE, SIDE]
    wrapped = helper.make_graph(
        nodes, "face_restorer",
        [helper.make_tensor_value_info("images", TensorProto.FLOAT, shape)],
        [helper.make_tensor_value_info("output", TensorProto.FLOAT, shape)],
        initializer=list(graph.initializer) + [swap])
    model = helper.make_model(wrapped, opset_imports=list(source.opset_import),
                              producer_name="pixelmend make_face_restorer.py")
    model.ir_version = source.ir_version
    model.doc_string = ("Pixelmend face restorer: the 1x restoration network (JPEG artefacts, blur, noise) "
                        "on a 512x512 BGR crop, 0..1 in and out")
    onnx.checker.check_model(model)
    return model


def main():
    if len(sys.argv) != 3:
        sys.exit("usage: make_face_restorer.py SOURCE_MODEL OUTPUT_MODEL")
    model = build(sys.argv[1])
    with open(sys.argv[2], "wb") as f:
        f.write(model.SerializeToString())


if __name__ == "__main__":
    main()
