#!/usr/bin/python3
"""Checks split models against their whole models with the onnx package, a reader independent of
the split's own: every node, initializer, input and value_info entry of the whole model is kept
unchanged and in order, except the tail (DepthToSpace, Clip, the Constant nodes and initializers
that only fed the Clip, value_info of removed values); the one output is the DepthToSpace's input
as a float tensor of rank 4 with open dimensions; the model-level fields are the same; the split model passes the
checker.

  /usr/bin/python3 check_split_model.py WHOLE.onnx SPLIT.onnx [WHOLE.onnx SPLIT.onnx ...]
Prints one line per pair and exits 1 when any pair fails.
"""

import sys

import onnx


def check(whole_path, split_path):
    whole = onnx.load(whole_path)
    split = onnx.load(split_path)
    onnx.checker.check_model(split)
    g, s = whole.graph, split.graph
    assert len(g.output) == 1 and len(s.output) == 1, "one output each"
    tail_output = g.output[0].name
    producer = {out: node for node in g.node for out in node.output}
    last = producer[tail_output]
    tail = [last]
    if last.op_type == "Clip":
        tail.append(producer[last.input[0]])
    depth = tail[-1]
    assert depth.op_type == "DepthToSpace", "the tail ends in DepthToSpace"
    packed = depth.input[0]

    readers = {}
    for node in g.node:
        for name in node.input:
            readers.setdefault(name, []).append(node)
    removed_values = {tail_output, depth.output[0], packed}
    removed_nodes = [id(node) for node in tail]
    dropped_initializers = set()
    if last.op_type == "Clip":
        for bound in last.input[1:]:
            if bound and all(reader is last for reader in readers[bound]):
                removed_values.add(bound)
                if bound in producer:
                    removed_nodes.append(id(producer[bound]))
                else:
                    dropped_initializers.add(bound)

    kept = [node for node in g.node if id(node) not in removed_nodes]
    assert list(s.node) == kept, "nodes other than the tail kept in order"
    assert list(s.initializer) == [t for t in g.initializer if t.name not in dropped_initializers], \
        "initializers kept"
    assert list(s.input) == list(g.input), "inputs kept"
    assert list(s.value_info) == [v for v in g.value_info if v.name not in removed_values], "value_info"
    out = s.output[0]
    assert out.name == packed, "the output is the packed value"
    assert out.type.WhichOneof("value") == "tensor_type", "a tensor output"
    assert out.type.tensor_type.elem_type == onnx.TensorProto.FLOAT, "a float output"
    dims = out.type.tensor_type.shape.dim
    assert len(dims) == 4 and all(d.WhichOneof("value") is None for d in dims), "rank 4, open dimensions"
    for field in ("ir_version", "producer_name", "producer_version", "domain", "model_version", "doc_string"):
        assert getattr(split, field) == getattr(whole, field), field
    assert list(split.opset_import) == list(whole.opset_import), "operator sets"
    assert list(split.metadata_props) == list(whole.metadata_props), "metadata"
    assert s.name == g.name, "graph name"


def main():
    paths = sys.argv[1:]
    if not paths or len(paths) % 2:
        sys.exit("usage: check_split_model.py WHOLE.onnx SPLIT.onnx [...]")
    failed = False
    for whole, split in zip(paths[::2], paths[1::2]):
        try:
            check(whole, split)
            print("ok", whole)
        except Exception as error:  # noqa: BLE001 - every failure is reported per pair
            failed = True
            print("FAILED", whole, "->", split, ":", repr(error))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
