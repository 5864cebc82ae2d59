#!/usr/bin/python3
"""Builds the small ONNX models that the inference tests run.

Every model is tiny and deterministic, so tests can predict each output value:
  upscale2x.onnx         {1,3,H,W} -> {1,3,2H,2W}, nearest neighbour (out[y][x] = in[y//2][x//2])
  upscale2x_invert.onnx  the same followed by 1 - x
  upscale4x.onnx         {1,3,H,W} -> {1,3,4H,4W}, nearest neighbour (out[y][x] = in[y//4][x//4])
  identity.onnx          {1,3,H,W} -> the same tensor
  yolov8_detector.onnx   {1,3,640,640} -> constant {1,605,8400} (YOLOv8 layout, 601 classes)
  face_detector.onnx     {1,3,640,640} -> constant {1,25200,21} (YOLOv7-face rows)
  face_restorer.onnx     {1,3,512,512} -> 1 - x
  upscale2x_spatial.onnx, upscale4x_spatial.onnx
                         {1,3,H,W} -> {1,3,sH,sW}: 3x3 convolutions over whole pixel values, then
                         depth-to-space (see spatial_upscaler)
  not_a_model.onnx       the bytes "not a model"
Height and width of the upscalers and identity are open (symbolic "height" and "width").

Run with the system interpreter, which carries Debian's python3-onnx:
  /usr/bin/python3 make_test_models.py OUTPUT_FOLDER
"""

import os
import sys

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

OPSET = 13
DETECTOR_CLASSES = 601
DETECTOR_ANCHORS = 8400
FACE_ROWS = 25200
FACE_VALUES = 21

# A few fixed detections so detector tests find something known; every other value is 0.
# Detector: (anchor, centre x, centre y, width, height, class, score), in 640-pixel input units.
DETECTOR_HITS = [
    (0, 320.0, 240.0, 100.0, 80.0, 0, 0.90),
    (1, 100.0, 100.0, 40.0, 60.0, 5, 0.60),
    (4200, 600.0, 600.0, 100.0, 100.0, 600, 0.75),
]
# Face detector: (row, centre x, centre y, width, height, objectness, 5 landmarks (x, y) each
# followed by a visibility value, class score).
FACE_HITS = [
    (0, 320.0, 320.0, 128.0, 160.0, 0.95,
     [(290.0, 290.0), (350.0, 290.0), (320.0, 320.0), (295.0, 355.0), (345.0, 355.0)], 0.97),
    (100, 100.0, 120.0, 64.0, 80.0, 0.80,
     [(85.0, 105.0), (115.0, 105.0), (100.0, 120.0), (88.0, 138.0), (112.0, 138.0)], 0.90),
]


def image_input(name, height, width):
    return helper.make_tensor_value_info(name, TensorProto.FLOAT, [1, 3, height, width])


def save(model, folder, file_name):
    onnx.checker.check_model(model)
    path = os.path.join(folder, file_name)
    # Written under a temporary name first, so an interrupted build never leaves a half model.
    temp = path + ".tmp"
    onnx.save(model, temp)
    os.replace(temp, path)


def make_model(nodes, inputs, outputs, initializers, name):
    graph = helper.make_graph(nodes, name, inputs, outputs, initializer=initializers)
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", OPSET)],
                              producer_name="pixelmend-test-models")
    # IR 8 is what opset 13 needs, and every ONNX Runtime release since 1.10 reads it.
    model.ir_version = 8
    return model


def upscale_nodes(invert):
    scales = numpy_helper.from_array(np.array([1.0, 1.0, 2.0, 2.0], dtype=np.float32), "scales")
    roi = numpy_helper.from_array(np.array([], dtype=np.float32), "roi")
    resized = "resized" if invert else "output"
    nodes = [helper.make_node("Resize", ["input", "roi", "scales"], [resized], mode="nearest",
                              coordinate_transformation_mode="asymmetric", nearest_mode="floor")]
    initializers = [scales, roi]
    if invert:
        initializers.append(numpy_helper.from_array(np.array(1.0, dtype=np.float32), "one"))
        nodes.append(helper.make_node("Sub", ["one", resized], ["output"]))
    return nodes, initializers


def upscaler(invert):
    nodes, initializers = upscale_nodes(invert)
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT,
                                           [1, 3, "out_height", "out_width"])
    return make_model(nodes, [image_input("input", "height", "width")], [output], initializers,
                      "upscale2x_invert" if invert else "upscale2x")


def upscale4x():
    """{1,3,H,W} -> {1,3,4H,4W}, nearest neighbour: out[y][x] = in[y//4][x//4]."""
    scales = numpy_helper.from_array(np.array([1.0, 1.0, 4.0, 4.0], dtype=np.float32), "scales")
    roi = numpy_helper.from_array(np.array([], dtype=np.float32), "roi")
    node = helper.make_node("Resize", ["input", "roi", "scales"], ["output"], mode="nearest",
                            coordinate_transformation_mode="asymmetric", nearest_mode="floor")
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT,
                                           [1, 3, "out_height", "out_width"])
    return make_model([node], [image_input("input", "height", "width")], [output], [scales, roi],
                      "upscale4x")


def identity():
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, "height", "width"])
    node = helper.make_node("Identity", ["input"], ["output"])
    return make_model([node], [image_input("input", "height", "width")], [output], [], "identity")


def constant_output_model(values, name):
    """A model whose output is the given constant, whatever the 640x640 image it is fed.

    The image still flows into the graph (multiplied by zero and reduced to one value), so the
    input is a real, used input and the runtime checks its shape like any model's.
    """
    const = numpy_helper.from_array(values.astype(np.float32), "table")
    zero = numpy_helper.from_array(np.array(0.0, dtype=np.float32), "zero")
    nodes = [
        helper.make_node("ReduceMax", ["input"], ["peak"], keepdims=0),
        helper.make_node("Mul", ["peak", "zero"], ["nothing"]),
        helper.make_node("Add", ["table", "nothing"], ["output"]),
    ]
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, list(values.shape))
    return make_model(nodes, [image_input("input", 640, 640)], [output], [const, zero], name)


def yolov8_detector():
    table = np.zeros((1, 4 + DETECTOR_CLASSES, DETECTOR_ANCHORS), dtype=np.float32)
    for anchor, cx, cy, w, h, cls, score in DETECTOR_HITS:
        table[0, 0:4, anchor] = [cx, cy, w, h]
        table[0, 4 + cls, anchor] = score
    return constant_output_model(table, "yolov8_detector")


def face_detector():
    table = np.zeros((1, FACE_ROWS, FACE_VALUES), dtype=np.float32)
    for row, cx, cy, w, h, objectness, marks, score in FACE_HITS:
        values = [cx, cy, w, h, objectness]
        for x, y in marks:
            values += [x, y, 1.0]
        values.append(score)
        table[0, row, :] = values
    return constant_output_model(table, "face_detector")


def face_restorer():
    one = numpy_helper.from_array(np.array(1.0, dtype=np.float32), "one")
    node = helper.make_node("Sub", ["one", "input"], ["output"])
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, 512, 512])
    return make_model([node], [image_input("input", 512, 512)], [output], [one], "face_restorer")


def spatial_weight(out_channel, in_channel, ky, kx):
    """The fixed integer weights of spatial_upscaler, in -3..3 (the tests compute the same)."""
    return (out_channel * 5 + in_channel * 3 + ky * 7 + kx * 11) % 7 - 3


def spatial_upscaler(scale):
    """A model whose every output pixel depends on a 3x3 neighbourhood, to test tiling seams.

    k = round(255 x) gives the pixel bytes back as whole numbers; each of the 3 * scale^2 output
    channels o is v = clip(floor((b(o) + sum of w(o, i, ky, kx) * k[i][y + ky - 1][x + kx - 1]) / 16),
    0, 255) / 255 with the image's edge pixels repeated outside it (as a tile's mirrored frame gives
    one pixel deep) and b(o) = 128 * (16 - sum of w(o, ...)), which centres v on 128; depth-to-space (CRD) puts channel c * scale^2 + dy * scale + dx at
    (scale y + dy, scale x + dx) of colour c. Whole numbers below 2^24 add up exactly in any order,
    so every run gives the same bytes for a pixel, whatever the tile around it.
    """
    channels = 3 * scale * scale
    weights = np.array([[[[spatial_weight(o, i, ky, kx) for kx in range(3)] for ky in range(3)]
                         for i in range(3)] for o in range(channels)], dtype=np.float32)
    initializers = [
        numpy_helper.from_array(np.array(255.0, dtype=np.float32), "byte"),
        numpy_helper.from_array(np.array([0, 0, 1, 1, 0, 0, 1, 1], dtype=np.int64), "pads"),
        numpy_helper.from_array(weights, "weights"),
        numpy_helper.from_array((128.0 * (16.0 - weights.sum(axis=(1, 2, 3)))).astype(np.float32), "bias"),
        numpy_helper.from_array(np.array(16.0, dtype=np.float32), "sixteen"),
        numpy_helper.from_array(np.array(0.0, dtype=np.float32), "low"),
        numpy_helper.from_array(np.array(255.0, dtype=np.float32), "high"),
    ]
    nodes = [
        helper.make_node("Mul", ["input", "byte"], ["scaled"]),
        helper.make_node("Round", ["scaled"], ["bytes"]),
        helper.make_node("Pad", ["bytes", "pads"], ["padded"], mode="edge"),
        helper.make_node("Conv", ["padded", "weights", "bias"], ["sums"], kernel_shape=[3, 3]),
        helper.make_node("Div", ["sums", "sixteen"], ["sixteenths"]),
        helper.make_node("Floor", ["sixteenths"], ["whole"]),
        helper.make_node("Clip", ["whole", "low", "high"], ["clipped"]),
        helper.make_node("Div", ["clipped", "byte"], ["planes"]),
        helper.make_node("DepthToSpace", ["planes"], ["output"], blocksize=scale, mode="CRD"),
    ]
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT,
                                           [1, 3, "out_height", "out_width"])
    name = "upscale%dx_spatial" % scale
    return make_model(nodes, [image_input("input", "height", "width")], [output], initializers, name)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_test_models.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(upscaler(False), folder, "upscale2x.onnx")
    save(upscaler(True), folder, "upscale2x_invert.onnx")
    save(identity(), folder, "identity.onnx")
    save(upscale4x(), folder, "upscale4x.onnx")
    save(yolov8_detector(), folder, "yolov8_detector.onnx")
    save(face_detector(), folder, "face_detector.onnx")
    save(face_restorer(), folder, "face_restorer.onnx")
    for scale in (2, 4):
        save(spatial_upscaler(scale), folder, "upscale%dx_spatial.onnx" % scale)
    with open(os.path.join(folder, "not_a_model.onnx"), "wb") as stream:
        stream.write(b"not a model")


if __name__ == "__main__":
    main()
