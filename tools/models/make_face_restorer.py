#!/usr/bin/python3
"""Builds models/face_restorer.onnx from the 1x restoration model models/sr_x1.onnx.

The face pass hands the restorer an aligned 512 x 512 crop of the working image (RGB, the order
the restoration network was trained on), planar floats (pixel / 255), and reads planar 0..1 back.
This fixes the network's open height and width at 512 and holds its gate open: the 1x network
scales its correction by a gate that looks for a coarse JPEG grid in its input, and the aligned
crop is resampled, so it never shows one. The rest of the graph stays as it is. It restores
compression and blur; it is not a face-specific generative model. The output is deterministic:
running the script again gives the same bytes.

  /usr/bin/python3 make_face_restorer.py models/sr_x1.onnx models/face_restorer.onnx
"""

import sys

import onnx
from onnx import helper

SIDE = 512


def open_gate(graph):
    """Replaces the product of the gate and the correction by the correction, and drops the nodes
    and weights that only the gate used."""
    (sigmoid,) = [node for node in graph.node if node.op_type == "Sigmoid"]
    gate = {sigmoid.output[0]}
    changed = True
    while changed:  # the gate's value, reshaped for the product
        changed = False
        for node in graph.node:
            if node.op_type == "Unsqueeze" and node.input[0] in gate and node.output[0] not in gate:
                gate.add(node.output[0])
                changed = True
    (product,) = [node for node in graph.node if node.op_type == "Mul" and any(i in gate for i in node.input)]
    (correction,) = [i for i in product.input if i not in gate]
    product.op_type = "Identity"
    del product.input[:]
    product.input.append(correction)
    needed = {o.name for o in graph.output}
    kept = []
    for node in reversed(list(graph.node)):
        if any(o in needed for o in node.output):
            kept.append(node)
            needed.update(i for i in node.input if i)
    del graph.node[:]
    graph.node.extend(reversed(kept))
    weights = [w for w in graph.initializer if w.name in needed]
    del graph.initializer[:]
    graph.initializer.extend(weights)


def build(source_path):
    source = onnx.load(source_path)
    graph = source.graph
    open_gate(graph)
    shape = [1, 3, SIDE, SIDE]
    for value, dims in ((graph.input[0], shape), (graph.output[0], shape)):
        del value.type.tensor_type.shape.dim[:]
        for d in dims:
            value.type.tensor_type.shape.dim.add().dim_value = d
    wrapped = graph
    wrapped.name = "face_restorer"
    model = helper.make_model(wrapped, opset_imports=list(source.opset_import),
                              producer_name="pixelmend make_face_restorer.py")
    model.ir_version = source.ir_version
    model.doc_string = ("Pixelmend face restorer: the 1x restoration network (JPEG artefacts, blur, noise), "
                        "gate held open, on a 512x512 RGB crop, 0..1 in and out")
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
