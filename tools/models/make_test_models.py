#!/usr/bin/python3
"""Builds the small ONNX models that the inference tests run.

Every model is tiny and deterministic, so tests can predict each output value:
  upscale2x.onnx         {1,3,H,W} -> {1,3,2H,2W}, nearest neighbour (out[y][x] = in[y//2][x//2])
  upscale2x_invert.onnx  the same followed by 1 - x
  upscale4x.onnx         {1,3,H,W} -> {1,3,4H,4W}, nearest neighbour (out[y][x] = in[y//4][x//4])
  upscale2x_cubic.onnx   {1,3,H,W} -> {1,3,2H,2W}, bicubic as OpenCV's INTER_CUBIC (half-pixel centres,
                         a = -0.75, edges repeated): a stand-in for the shipped x2 networks where a
                         test checks where the picture went, not what a network makes of it
  identity.onnx          {1,3,H,W} -> the same tensor
  yolov8_detector.onnx   {1,3,640,640} -> constant {1,605,8400} (YOLOv8 layout, 601 classes)
  face_detector.onnx     {1,3,640,640} -> constant {1,25200,21} (YOLOv7-face rows)
  yolo_*.onnx, face_*.onnx
                         detector scenarios of the detection and face-pass tests: constant outputs
                         in the {1,605,A} (YOLOv8), {1,300,6} (YOLOv10) and {1,25200,21} (face)
                         layouts with a few chosen anchors or rows (see SCENARIOS)
  face_restorer.onnx     {1,3,512,512} -> 1 - x
  face_restorer_ramp.onnx {1,3,512,512} -> 0 at the left edge to 1 at the right, whatever x
  upscale2x_spatial.onnx, upscale4x_spatial.onnx
                         {1,3,H,W} -> {1,3,sH,sW}: 3x3 convolutions over whole pixel values, then
                         depth-to-space (see spatial_upscaler)
  sr_x2_all_layers.onnx, sr_x4_all_layers.onnx, sr_x2_jpeg_all_layers.onnx, sr_x4_jpeg_all_layers.onnx,
  sr_x2_light_all_layers.onnx, sr_x4_light_all_layers.onnx
                         the shipped residual upscalers' graphs with weights that pass a change
                         through every layer as far as the graph reaches (see all_layers_copy)
  tail_*.onnx            {1,3,H,W} -> a 3x3 convolution to C*b*b planes, then a depth-to-space tail
                         (see TAIL_MODELS): the tail split tests run each whole and split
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
# Face detector: (row, centre x, centre y, width, height, objectness, 5 landmarks (x, y), class
# score); a row holds centre x, centre y, width, height, objectness, class score, then each
# landmark's x, y and score (1).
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


def cubic_weight(distance, a=-0.75):
    """The cubic convolution kernel (Keys), with OpenCV's a = -0.75."""
    d = abs(distance)
    if d <= 1:
        return (a + 2) * d ** 3 - (a + 3) * d ** 2 + 1
    if d < 2:
        return a * d ** 3 - 5 * a * d ** 2 + 8 * a * d - 4 * a
    return 0.0


def upscale2x_cubic():
    """{1,3,H,W} -> {1,3,2H,2W}: cv::resize(..., INTER_CUBIC) of each plane, up to float rounding.

    With half-pixel centres output 2i + p samples the input at i - 1/4 (p = 0) or i + 1/4 (p = 1), so
    each of the four output phases is a fixed 5 x 5 filter of the input around i (the outer product of
    two 4-tap cubic filters): a grouped convolution to 3 x 4 planes over the edge-repeated input,
    then depth-to-space, which ONNX Runtime runs on all its threads (its cubic Resize runs on one).
    """
    phases = np.zeros((2, 5), dtype=np.float64)
    for p in range(2):
        where = -0.25 if p == 0 else 0.25
        for k in range(5):
            phases[p, k] = cubic_weight((k - 2) - where)
    weights = np.zeros((12, 1, 5, 5), dtype=np.float32)
    for c in range(3):
        for py in range(2):
            for px in range(2):
                weights[c * 4 + py * 2 + px, 0] = np.outer(phases[py], phases[px])
    pads = numpy_helper.from_array(np.array([0, 0, 2, 2, 0, 0, 2, 2], dtype=np.int64), "pads")
    nodes = [
        helper.make_node("Pad", ["input", "pads"], ["padded"], mode="edge"),
        helper.make_node("Conv", ["padded", "phases"], ["planes"], group=3, kernel_shape=[5, 5]),
        helper.make_node("DepthToSpace", ["planes"], ["output"], blocksize=2, mode="CRD"),
    ]
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT,
                                           [1, 3, "out_height", "out_width"])
    return make_model(nodes, [image_input("input", "height", "width")], [output],
                      [numpy_helper.from_array(weights, "phases"), pads], "upscale2x_cubic")


def identity():
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, "height", "width"])
    node = helper.make_node("Identity", ["input"], ["output"])
    return make_model([node], [image_input("input", "height", "width")], [output], [], "identity")


def constant_output_model(values, name, blocks=None, axis=1):
    """A model whose output is the given constant, whatever the 640x640 image it is fed.

    The image still flows into the graph (multiplied by zero and reduced to one value), so the
    input is a real, used input and the runtime checks its shape like any model's. With `blocks`
    the constant is assembled along `axis` from small tables and zero runs made by ConstantOfShape,
    so a mostly empty output costs a few bytes in the file: each block is (array) or (zero length).
    """
    initializers = [numpy_helper.from_array(np.array(0.0, dtype=np.float32), "zero")]
    nodes = [
        helper.make_node("ReduceMax", ["input"], ["peak"], keepdims=0),
        helper.make_node("Mul", ["peak", "zero"], ["nothing"]),
    ]
    if blocks is None:
        initializers.append(numpy_helper.from_array(values.astype(np.float32), "table"))
    else:
        parts = []
        for index, block in enumerate(blocks):
            part = "block%d" % index
            if isinstance(block, int):
                shape = list(values.shape)
                shape[axis] = block
                initializers.append(numpy_helper.from_array(np.array(shape, dtype=np.int64), part + "_shape"))
                nodes.append(helper.make_node(
                    "ConstantOfShape", [part + "_shape"], [part],
                    value=numpy_helper.from_array(np.array([0.0], dtype=np.float32))))
            else:
                initializers.append(numpy_helper.from_array(block.astype(np.float32), part))
            parts.append(part)
        nodes.append(helper.make_node("Concat", parts, ["table"], axis=axis))
    nodes.append(helper.make_node("Add", ["table", "nothing"], ["output"]))
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, list(values.shape))
    return make_model(nodes, [image_input("input", 640, 640)], [output], initializers, name)


def sparse_model(values, name, axis, used):
    """constant_output_model over `values`, keeping only the slices `used` along `axis` as tables."""
    blocks = []
    position = 0
    for index in sorted(used):
        if index > position:
            blocks.append(index - position)
        blocks.append(np.take(values, [index], axis=axis))
        position = index + 1
    if position < values.shape[axis]:
        blocks.append(values.shape[axis] - position)
    return constant_output_model(values, name, blocks, axis)


def v8_model(name, anchors, count=None, features=4 + DETECTOR_CLASSES):
    """YOLOv8 layout {1, features, count}: anchors are (centre x, centre y, width, height,
    {class: score}) in input pixels; every other value is 0."""
    count = len(anchors) if count is None else count
    table = np.zeros((1, features, count), dtype=np.float32)
    for anchor, (cx, cy, w, h, scores) in anchors.items() if isinstance(anchors, dict) else enumerate(anchors):
        table[0, 0:4, anchor] = [cx, cy, w, h]
        for cls, score in scores.items():
            table[0, 4 + cls, anchor] = score
    used = anchors.keys() if isinstance(anchors, dict) else range(len(anchors))
    return sparse_model(table, name, 2, used)


def v10_model(name, rows):
    """YOLOv10 layout {1, 300, 6}: rows of (x1, y1, x2, y2, score, class); the rest 0."""
    table = np.zeros((1, 300, 6), dtype=np.float32)
    for index, row in enumerate(rows):
        table[0, index, :] = row
    return constant_output_model(table, name)


def face_row(cx, cy, w, h, objectness, score, marks=None):
    """One face row: box, objectness, class score, then five landmarks (x, y, score 1). Without
    marks the landmarks sit where the restoration template puts them inside the box."""
    if marks is None:
        template = [(192.98138, 239.94708), (318.90277, 240.1936), (256.63416, 314.01935),
                    (201.26117, 371.41043), (313.08905, 371.15118)]
        marks = [(cx - w / 2 + x / 512.0 * w, cy - h / 2 + y / 512.0 * h) for x, y in template]
    values = [cx, cy, w, h, objectness, score]
    for x, y in marks:
        values += [x, y, 1.0]
    return values


def face_model(name, rows, count=FACE_ROWS):
    table = np.zeros((1, count, FACE_VALUES), dtype=np.float32)
    for index, row in enumerate(rows):
        table[0, index, :] = row
    return sparse_model(table, name, 1, range(len(rows)))


def yolov8_detector():
    anchors = {anchor: (cx, cy, w, h, {cls: score}) for anchor, cx, cy, w, h, cls, score in DETECTOR_HITS}
    return v8_model("yolov8_detector", anchors, DETECTOR_ANCHORS)


def face_detector():
    rows = {row: face_row(cx, cy, w, h, objectness, score, marks)
            for row, cx, cy, w, h, objectness, marks, score in FACE_HITS}
    table = np.zeros((1, FACE_ROWS, FACE_VALUES), dtype=np.float32)
    for row, values in rows.items():
        table[0, row, :] = values
    return sparse_model(table, "face_detector", 1, rows.keys())


def box(x0, y0, x1, y1):
    """(centre x, centre y, width, height) of a box given by its corners."""
    return ((x0 + x1) / 2.0, (y0 + y1) / 2.0, x1 - x0, y1 - y0)


def pass_face(x, y, w, h, score=0.9):
    """A face row for the pass tests: a box in pixels of a 1024 x 1024 picture (the model sees
    640 x 640, so every value is 0.625 times the pixel value)."""
    k = 0.625
    return face_row((x + w / 2.0) * k, (y + h / 2.0) * k, w * k, h * k, 0.95, score / 0.95)


def pass_object(x0, y0, x1, y1, scores):
    k = 0.625
    return box(x0 * k, y0 * k, x1 * k, y1 * k) + (scores,)


# The detector scenarios the tests run; the tests state the same values.
SCENARIOS = {
    # Detect threshold 0.5 on a 640 x 640 picture.
    "yolo_v8_cases": lambda name: v8_model(name, [
        box(75, 75, 125, 125) + ({322: 0.5},),                 # score equal to the threshold
        box(280, 80, 320, 120) + ({7: 0.8, 322: 0.8},),        # equal top scores: Animal (7) wins
        (620.0, 300.0, 60.0, 40.0, {264: 0.7}),                # a face past the right edge
        box(0, 400, 100, 500) + ({96: 0.9},),                  # Cat
        box(0, 400, 61, 500) + ({160: 0.85},),                 # Dog, IoU 0.61 with the Cat
        box(200, 400, 300, 500) + ({96: 0.75},),               # Cat
        box(200, 400, 260, 500) + ({160: 0.65},),              # Dog, IoU exactly 0.6
        box(400, 400, 500, 500) + ({7: 0.95},),                # Animal
        box(400, 400, 500, 490) + ({322: 0.92},),              # Man, IoU 0.9 with the Animal
    ]),
    # 84 features instead of 605.
    "yolo_v8_80classes": lambda name: v8_model(name, [(320.0, 320.0, 50.0, 50.0, {0: 0.9})], 4, 84),
    "yolo_v10_cases": lambda name: v10_model(name, [
        (10.0, 20.0, 50.0, 80.0, 0.5, 7.0),      # equal to the threshold 0.5: kept
        (100.0, 100.0, 150.0, 150.0, 0.49, 322.0),
        (200.0, 200.0, 300.0, 260.0, 0.7, 264.9),
    ]),
    "yolo_v10_badclass": lambda name: v10_model(name, [(10.0, 10.0, 50.0, 50.0, 0.9, 601.0)]),
    # Threshold 0.4 on a 640 x 640 picture.
    "face_cases": lambda name: face_model(name, [
        face_row(50.0, 50.0, 40.0, 40.0, 0.5, 0.7),                     # 0.35: dropped
        face_row(300.0, 60.0, 40.0, 40.0, 0.9, 0.5,                     # 0.45: kept
                 [(290.0, -5.0), (310.0, 50.0), (300.0, 60.0), (292.0, 70.0), (308.0, 70.0)]),
        face_row(149.5, 249.5, 99.0, 99.0, 0.9, 0.9),                   # 0.81
        face_row(129.5, 249.5, 59.0, 99.0, 0.9, 0.8),                   # 0.72, overlap exactly 0.6
        face_row(700.0, 400.0, 200.0, 100.0, 0.9, 0.6),                 # 0.54, past the right edge
    ]),
    "face_none": lambda name: face_model(name, []),
    "face_wrong_size": lambda name: face_model(name, [face_row(50.0, 50.0, 40.0, 40.0, 0.9, 0.9)], 100),
    # The face pass, on 1024 x 1024 pictures.
    "face_pass_one": lambda name: face_model(name, [pass_face(300, 300, 256, 256)]),
    "face_pass_two": lambda name: face_model(name, [pass_face(100, 100, 200, 200, 0.9),
                                                    pass_face(600, 600, 200, 200, 0.8)]),
    "face_pass_sizes": lambda name: face_model(name, [pass_face(100, 100, 720, 300, 0.9),
                                                      pass_face(100, 600, 200, 100, 0.8),
                                                      pass_face(600, 600, 150, 150, 0.7)]),
    "face_pass_wide": lambda name: face_model(name, [pass_face(100, 100, 721, 300, 0.9)]),
    # One face found twice: the second box lies inside the first (0.34 of their union, under the
    # suppression's 0.6; all of the smaller box).
    "face_pass_twice": lambda name: face_model(name, [pass_face(300, 300, 256, 256, 0.9),
                                                      pass_face(350, 350, 150, 150, 0.8)]),
    "face_pass_edge": lambda name: face_model(name, [pass_face(0, 300, 256, 256)]),
    # A face whose five landmarks coincide (no alignment exists) beside a good one.
    "face_pass_degenerate": lambda name: face_model(name, [
        face_row(100.0, 100.0, 80.0, 80.0, 0.95, 0.99, [(100.0, 100.0)] * 5),
        pass_face(600, 600, 200, 200, 0.8),
    ]),
    # A face 4 pixels high: its box in the model input is under 5 pixels high, too low for a feather
    # ramp. Its eyes are 96 pixels apart in the picture, so the crop enlarges it and it is restored.
    "face_pass_flat": lambda name: face_model(name, [face_row(400.0, 400.0, 240.0, 2.5, 0.95, 0.99, [
        (370.0, 399.0), (430.0, 399.0), (400.0, 400.0), (379.0, 401.0), (421.0, 401.0)])]),
    # Objects against face_pass_one's face (300..556 both ways): an Animal overlapping half of it,
    # and a Calculator (Electronics, a later group) elsewhere.
    "yolo_v8_animal_half": lambda name: v8_model(name, [
        pass_object(428, 300, 940, 556, {7: 0.9}),
        pass_object(800, 800, 900, 900, {80: 0.9}),
    ]),
    "yolo_v8_animal_049": lambda name: v8_model(name, [
        pass_object(431, 300, 943, 556, {7: 0.9}),
        pass_object(800, 800, 900, 900, {80: 0.9}),
    ]),
}


def face_restorer():
    one = numpy_helper.from_array(np.array(1.0, dtype=np.float32), "one")
    node = helper.make_node("Sub", ["one", "input"], ["output"])
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, 512, 512])
    return make_model([node], [image_input("input", 512, 512)], [output], [one], "face_restorer")


def face_restorer_ramp():
    """Ignores its input (times zero) and gives a ramp from 0 at the left edge to 1 at the right: a
    restorer whose output does not turn with its input, as a face restorer's would."""
    zero = numpy_helper.from_array(np.array(0.0, dtype=np.float32), "zero")
    ramp = numpy_helper.from_array(np.linspace(0.0, 1.0, 512, dtype=np.float32).reshape(1, 1, 1, 512), "ramp")
    nodes = [helper.make_node("Mul", ["input", "zero"], ["nothing"]),
             helper.make_node("Add", ["nothing", "ramp"], ["output"])]
    output = helper.make_tensor_value_info("output", TensorProto.FLOAT, [1, 3, 512, 512])
    return make_model(nodes, [image_input("input", 512, 512)], [output], [zero, ramp], "face_restorer_ramp")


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


def shipped_x4_pair(folder):
    """The shipped x4 model twice: as it is, and with an Identity after its output, which keeps the
    host from running the model's last depth-to-space itself; the same function both ways."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "models", "sr_x4.onnx")
    model = onnx.load(source)
    onnx.save(model, os.path.join(folder, "sr_x4_copy.onnx"))
    graph = model.graph
    last = graph.output[0].name
    hidden = last + "_before_identity"
    for node in graph.node:
        node.output[:] = [hidden if name == last else name for name in node.output]
    graph.node.append(helper.make_node("Identity", [hidden], [last]))
    onnx.checker.check_model(model)
    onnx.save(model, os.path.join(folder, "sr_x4_whole.onnx"))


# The shipped residual upscalers whose graphs the tile planner's reach table describes.
SHIPPED_RESIDUAL = ("sr_x2", "sr_x4", "sr_x2_jpeg", "sr_x4_jpeg", "sr_x2_light", "sr_x4_light")


def all_layers_copy(source):
    """A shipped residual upscaler's graph with weights that carry a change through every layer
    as far as its 3x3 convolutions reach: each one moves the picture by one pixel down and right
    (its top-left tap), on the first three channels, so the output at a pixel is the input 3 + 2 x
    blocks pixels up and left of it (besides the input 2 pixels away through the long skip, and the
    5x5 skip's own, kept). A residual block's second
    convolution takes its tap minus the opposite one, so the block adds a shift by two pixels and
    takes away its input: the block is that shift alone, and nothing decays with depth. The trained
    files may pass a change on more weakly than their graph allows (a block grown to pass its input
    through unchanged passes none), so their measured reach can stay below the graph's; on this
    copy the probe sees the graph's. The first convolution adds 1, keeping every feature positive
    so that the rectifiers pass them whole; the last one weighs the moved picture by a quarter
    around grey, so the clipped output keeps the change.
    """
    model = onnx.load(source)
    graph = model.graph
    initializers = {tensor.name: tensor for tensor in graph.initializer}
    # Weights that the exporter shared between equal layers (an Identity of another layer's
    # initializer) become initializers of their own, so each layer gets its own weights.
    kept = []
    for node in graph.node:
        if node.op_type == "Identity" and node.input[0] in initializers:
            copy = onnx.TensorProto()
            copy.CopyFrom(initializers[node.input[0]])
            copy.name = node.output[0]
            graph.initializer.append(copy)
        else:
            kept.append(node)
    del graph.node[:]
    graph.node.extend(kept)
    initializers = {tensor.name: tensor for tensor in graph.initializer}
    producer = {output: node for node in graph.node for output in node.output}
    mean = 0.5
    for node in graph.node:
        if node.op_type == "Sub" and node.input[1] in producer:
            constant = producer[node.input[1]]
            if constant.op_type == "Constant":
                mean = float(np.mean(numpy_helper.to_array(constant.attribute[0].t)))
    shuffle = next(node for node in graph.node if node.op_type == "DepthToSpace")
    block = next(a.i for a in shuffle.attribute if a.name == "blocksize")
    crd = any(a.name == "mode" and a.s == b"CRD" for a in shuffle.attribute)
    convolutions = [node for node in graph.node if node.op_type == "Conv"]
    features = next(initializers[node.input[1]].dims[0] for node in convolutions
                    if initializers[node.input[1]].dims[1] == 3 and initializers[node.input[1]].dims[2] == 3)
    gain = 0.25
    roles = []

    def replace(node, weights, bias):
        for position, values in ((1, weights), (2, bias)):
            name = node.name + ("_all_layers_weight" if position == 1 else "_all_layers_bias")
            graph.initializer.append(numpy_helper.from_array(values.astype(np.float32), name))
            if position < len(node.input):
                node.input[position] = name
            else:
                node.input.append(name)

    # The tail is the last 3x3 convolution (the graph is in topological order): told apart by its
    # place, not its width, since 48 features at x4 make as many planes as the tail's 3 x 16.
    tail = [node for node in convolutions if tuple(initializers[node.input[1]].dims[2:]) == (3, 3)][-1]
    for node in convolutions:
        outputs, inputs, height, width = initializers[node.input[1]].dims
        if (height, width) != (3, 3):
            continue  # the skip branch's fixed filter
        weights = np.zeros((outputs, inputs, 3, 3), dtype=np.float32)
        bias = np.zeros(outputs, dtype=np.float32)
        source_node = producer.get(node.input[0])
        if inputs == 3:
            role = "head"
            for k in range(3):
                weights[k, k, 0, 0] = 1.0
                bias[k] = 1.0
        elif node is tail:
            role = "tail"
            # Grey in, nothing added: the features of a grey picture are two moved copies of
            # 1.5 - mean (the long skip and the blocks' path).
            for channel in range(outputs):
                colour = channel // (block * block) if crd else channel % 3
                weights[channel, colour, 0, 0] = gain
                bias[channel] = -2.0 * gain * (1.5 - mean)
        elif (source_node is not None and source_node.op_type == "Relu"
              and producer.get(source_node.input[0]) is not None
              and producer[source_node.input[0]].op_type == "Conv"):
            role = "second"
            for k in range(3):
                weights[k, k, 0, 0] = 1.0
                weights[k, k, 2, 2] = -1.0
        else:
            role = "shift"
            for k in range(3):
                weights[k, k, 0, 0] = 1.0
        roles.append(role)
        replace(node, weights, bias)
    blocks = roles.count("second")
    if roles.count("head") != 1 or roles.count("tail") != 1 or roles.count("shift") != blocks + 1:
        sys.exit("%s: not a residual upscaler (%s)" % (source, ", ".join(roles)))
    used = {name for node in graph.node for name in node.input}
    unused = [tensor for tensor in graph.initializer if tensor.name not in used]
    for tensor in unused:
        graph.initializer.remove(tensor)
    onnx.checker.check_model(model)
    return model


def shipped_all_layers(folder):
    """sr_x2_all_layers.onnx and the like: all_layers_copy of each shipped residual upscaler."""
    models = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "models")
    for name in SHIPPED_RESIDUAL:
        model = all_layers_copy(os.path.join(models, name + ".onnx"))
        onnx.save(model, os.path.join(folder, name + "_all_layers.onnx"))


def tail_model(name, block, mode="CRD", clip="constants", opset=OPSET, channels=3, extra=None,
               rearrange=True):
    """A 3x3 convolution from 3 channels to channels * block^2 planes ("packed"), then
    DepthToSpace(block, mode) to "depth" and, unless clip is None, Clip to "output".

    clip: "constants" (bounds 0 and 1 from Constant nodes), "initializers" (-0.25 and 0.75),
    "attributes" (opset-6 form, min -0.5 and max 0.5; "crossed_attributes" the other way round,
    which the runtime refuses), "high_only" (no low bound, 0.6 from a
    Constant's value_float), "input_bound" (the high bound is the graph input "high").
    extra: "packed_reader" and "depth_reader" add a node that also reads "packed" or "depth";
    "after" puts a Relu after the tail; "second_output" adds the graph output "copy".
    rearrange=False leaves the DepthToSpace out (the Clip reads "packed").
    """
    planes = channels * block * block
    random = np.random.RandomState(block * 31 + planes)
    weights = random.uniform(-1.0, 1.0, size=(planes, 3, 3, 3)).astype(np.float32)
    bias = random.uniform(-0.5, 0.5, size=(planes,)).astype(np.float32)
    initializers = [numpy_helper.from_array(weights, "weights"), numpy_helper.from_array(bias, "bias")]
    inputs = [image_input("input", "height", "width")]
    nodes = [helper.make_node("Conv", ["input", "weights", "bias"], ["packed"], kernel_shape=[3, 3],
                              pads=[1, 1, 1, 1])]
    attributes = {"blocksize": block}
    if opset >= 11:
        attributes["mode"] = mode
    depth_output = "depth" if clip else "output"
    if rearrange:
        nodes.append(helper.make_node("DepthToSpace", ["packed"], [depth_output], **attributes))
    else:
        nodes.append(helper.make_node("Identity", ["packed"], [depth_output]))

    def scalar(value, name):
        return numpy_helper.from_array(np.array(value, dtype=np.float32), name)

    if clip == "constants":
        nodes.append(helper.make_node("Constant", [], ["low"], value=scalar(0.0, "low")))
        nodes.append(helper.make_node("Constant", [], ["high"], value=scalar(1.0, "high")))
        nodes.append(helper.make_node("Clip", ["depth", "low", "high"], ["output"]))
    elif clip == "initializers":
        initializers += [scalar(-0.25, "low"), scalar(0.75, "high")]
        nodes.append(helper.make_node("Clip", ["depth", "low", "high"], ["output"]))
    elif clip in ("attributes", "crossed_attributes"):
        low, high = (-0.5, 0.5) if clip == "attributes" else (0.5, -0.5)
        nodes.append(helper.make_node("Clip", ["depth"], ["output"], min=low, max=high))
    elif clip == "high_only":
        nodes.append(helper.make_node("Constant", [], ["high"], value_float=0.6))
        nodes.append(helper.make_node("Clip", ["depth", "", "high"], ["output"]))
    elif clip == "input_bound":
        initializers.append(scalar(0.0, "low"))
        inputs.append(helper.make_tensor_value_info("high", TensorProto.FLOAT, []))
        nodes.append(helper.make_node("Clip", ["depth", "low", "high"], ["output"]))
    shape = [1, channels, "out_height", "out_width"] if rearrange else [1, planes, "height", "width"]
    outputs = [helper.make_tensor_value_info("output", TensorProto.FLOAT, shape)]
    if extra == "packed_reader":
        nodes.append(helper.make_node("Relu", ["packed"], ["packed_relu"]))
    elif extra == "depth_reader":
        nodes.append(helper.make_node("Relu", ["depth"], ["depth_relu"]))
    elif extra == "after":
        nodes[-1].output[0] = "clipped"
        nodes.append(helper.make_node("Relu", ["clipped"], ["output"]))
    elif extra == "second_output":
        nodes.append(helper.make_node("Identity", ["input"], ["copy"]))
        outputs.append(helper.make_tensor_value_info("copy", TensorProto.FLOAT, [1, 3, "height", "width"]))
    # What shape inference would note about the packed planes; the split drops it with the tail.
    packed_info = helper.make_tensor_value_info("packed", TensorProto.FLOAT, [1, planes, "height", "width"])
    graph = helper.make_graph(nodes, name, inputs, outputs, initializer=initializers, value_info=[packed_info])
    model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", opset)],
                              producer_name="pixelmend-test-models")
    model.ir_version = 8
    return model


# Models whose tail splits off (the split model's output, unpacked, equals the whole model's) and
# models that must stay whole.
TAIL_MODELS = {
    "tail_crd2_clip": dict(block=2),
    "tail_crd4_clip": dict(block=4, channels=2),
    "tail_dcr3": dict(block=3, mode="DCR", clip=None),
    "tail_clip_initializers": dict(block=2, mode="DCR", clip="initializers"),
    "tail_clip_opset6": dict(block=2, clip="attributes", opset=10),
    "tail_clip_high_only": dict(block=2, clip="high_only"),
    "tail_no_depth_to_space": dict(block=2, rearrange=False),
    "tail_no_not_last": dict(block=2, extra="after"),
    "tail_no_two_outputs": dict(block=2, extra="second_output"),
    "tail_no_depth_read_twice": dict(block=2, extra="depth_reader"),
    "tail_no_packed_read_twice": dict(block=2, extra="packed_reader"),
    "tail_no_input_bound": dict(block=2, clip="input_bound"),
    "tail_no_crossed_bounds": dict(block=2, clip="crossed_attributes", opset=10),
}


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: make_test_models.py OUTPUT_FOLDER")
    folder = sys.argv[1]
    os.makedirs(folder, exist_ok=True)
    save(upscaler(False), folder, "upscale2x.onnx")
    save(upscaler(True), folder, "upscale2x_invert.onnx")
    save(identity(), folder, "identity.onnx")
    save(upscale4x(), folder, "upscale4x.onnx")
    save(upscale2x_cubic(), folder, "upscale2x_cubic.onnx")
    save(yolov8_detector(), folder, "yolov8_detector.onnx")
    save(face_detector(), folder, "face_detector.onnx")
    save(face_restorer(), folder, "face_restorer.onnx")
    save(face_restorer_ramp(), folder, "face_restorer_ramp.onnx")
    for name, build in SCENARIOS.items():
        save(build(name), folder, name + ".onnx")
    for scale in (2, 4):
        save(spatial_upscaler(scale), folder, "upscale%dx_spatial.onnx" % scale)
    shipped_x4_pair(folder)
    shipped_all_layers(folder)
    for name, options in TAIL_MODELS.items():
        save(tail_model(name, **options), folder, name + ".onnx")
    with open(os.path.join(folder, "not_a_model.onnx"), "wb") as stream:
        stream.write(b"not a model")


if __name__ == "__main__":
    main()
