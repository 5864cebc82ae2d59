/*
 * Reads an ONNX model straight from its protobuf bytes and can surround its graph with conversion
 * nodes. The constructor records the graph's byte range, the operator set, the metadata and the
 * declared inputs and outputs; Wrap relies on the range, the operator set and the single input and
 * output, and builds new model bytes without changing the object. Reading goes through Reader, one
 * field at a time, with a nested Reader for a nested message. For writing, the Put functions
 * append to strings, and an inner message is finished before it goes into the outer one, since its
 * length comes first.
 */
#include "src/inference/imageai/OnnxImageGraph.h"

#include <cstring>
#include <set>

namespace {

using ReadError = OnnxImageGraph::ReadError;

// One field of a message: its number, wire type and either its integer or its bytes [begin, end).
struct Field {
    uint32_t number = 0;
    int wireType = 0;
    uint64_t integer = 0;
    size_t begin = 0;
    size_t end = 0;
    size_t start = 0;  // where its tag begins
    size_t stop = 0;   // just past its last byte
};

// A cursor over one message's bytes. Positions are offsets into the whole data string, so a field
// found by one Reader can bound the next one directly. The data is held by reference and must
// outlive the Reader; pos stays at or below end, which the remaining-length checks depend on.
class Reader {
public:
    Reader(const std::string& data, size_t begin, size_t end) : data(data), pos(begin), end(end) {}

    bool Done() const { return pos >= end; }

    // The next field; throws ReadError on a malformed one.
    Field Next() {
        Field field;
        field.start = pos;
        const uint64_t tag = Varint();
        // The low three bits are the wire type, the rest the field number: tag 58 is field 7 with
        // wire type 2.
        field.number = static_cast<uint32_t>(tag >> 3);
        field.wireType = static_cast<int>(tag & 7);
        if (field.number == 0) throw ReadError("the file is not an ONNX model (field 0)", false);
        switch (field.wireType) {
            case 0:
                field.integer = Varint();
                break;
            case 1:
                Skip(8);
                break;
            case 2: {
                const uint64_t length = Varint();
                // Comparing with the bytes left, instead of adding length to pos, cannot overflow
                // on a huge length from a damaged file.
                if (length > end - pos) throw ReadError("the ONNX model is truncated or damaged", true);
                field.begin = pos;
                field.end = pos + static_cast<size_t>(length);
                pos = field.end;
                break;
            }
            case 5:
                Skip(4);
                break;
            default:
                throw ReadError(
                    "the file is not an ONNX model (wire type " + std::to_string(field.wireType) + ")",
                    false);
        }
        field.stop = pos;
        return field;
    }

private:
    // Seven bits per byte, lowest group first, with the top bit set while more follow: AC 02 gives
    // 0x2C + (2 << 7) = 300. At most ten bytes are read before the number counts as overlong.
    uint64_t Varint() {
        uint64_t value = 0;
        for (int shift = 0; shift < 64; shift += 7) {
            if (pos >= end) throw ReadError("the ONNX model is truncated or damaged", true);
            const uint8_t byte = static_cast<uint8_t>(data[pos++]);
            value |= static_cast<uint64_t>(byte & 0x7f) << shift;
            if ((byte & 0x80) == 0) return value;
        }
        throw ReadError("the file is not an ONNX model (overlong number)", false);
    }
    void Skip(size_t count) {
        if (count > end - pos) throw ReadError("the ONNX model is truncated or damaged", true);
        pos += count;
    }

    const std::string& data;
    size_t pos;
    size_t end;
};

std::string Text(const std::string& data, const Field& field) {
    return data.substr(field.begin, field.end - field.begin);
}

// ValueInfoProto: name (1), type (2) -> TypeProto.tensor_type (1) -> elem_type (1), shape (2) ->
// dim (1) -> dim_value (1) | dim_param (2).
OnnxImageGraph::Value ReadValue(const std::string& data, const Field& info) {
    OnnxImageGraph::Value value;
    Reader reader(data, info.begin, info.end);
    while (!reader.Done()) {
        const Field field = reader.Next();
        if (field.number == 1 && field.wireType == 2) value.name = Text(data, field);
        if (field.number != 2 || field.wireType != 2) continue;
        Reader type(data, field.begin, field.end);
        while (!type.Done()) {
            const Field tensor = type.Next();
            if (tensor.number != 1 || tensor.wireType != 2) continue;
            Reader tensorReader(data, tensor.begin, tensor.end);
            while (!tensorReader.Done()) {
                const Field part = tensorReader.Next();
                if (part.number == 1 && part.wireType == 0)
                    value.elementType = static_cast<int>(part.integer);
                if (part.number != 2 || part.wireType != 2) continue;
                value.hasShape = true;
                value.dims.clear();
                Reader shape(data, part.begin, part.end);
                while (!shape.Done()) {
                    const Field dim = shape.Next();
                    if (dim.number != 1 || dim.wireType != 2) continue;
                    // Stays -1 for a named dimension or one without a value, so the dimension
                    // still counts towards the rank.
                    int64_t size = -1;
                    Reader dimReader(data, dim.begin, dim.end);
                    while (!dimReader.Done()) {
                        const Field entry = dimReader.Next();
                        if (entry.number == 1 && entry.wireType == 0)
                            size = static_cast<int64_t>(entry.integer);
                    }
                    value.dims.push_back(size > 0 ? size : -1);
                }
            }
        }
    }
    return value;
}

// ---- writing

void PutVarint(std::string& out, uint64_t value) {
    // The inverse of Reader::Varint: 300 is written as AC 02, and 0 as one zero byte.
    while (value >= 0x80) {
        out.push_back(static_cast<char>((value & 0x7f) | 0x80));
        value >>= 7;
    }
    out.push_back(static_cast<char>(value));
}
void PutTag(std::string& out, uint32_t number, int wireType) {
    PutVarint(out, (static_cast<uint64_t>(number) << 3) | static_cast<uint64_t>(wireType));
}
void PutBytes(std::string& out, uint32_t number, const std::string& bytes) {
    PutTag(out, number, 2);
    PutVarint(out, bytes.size());
    out += bytes;
}
void PutInteger(std::string& out, uint32_t number, int64_t value) {
    PutTag(out, number, 0);
    // A negative value becomes a large unsigned one and takes ten bytes, as protobuf encodes
    // int64.
    PutVarint(out, static_cast<uint64_t>(value));
}

// Field 20 names the attribute's type and must agree with the field that holds the value: 3 for an
// integer, 8 for integers, 4 for a string.
std::string IntAttribute(const std::string& name, int64_t value) {
    std::string attribute;
    PutBytes(attribute, 1, name);
    PutInteger(attribute, 3, value);
    PutInteger(attribute, 20, 2);  // INT
    return attribute;
}
std::string IntsAttribute(const std::string& name, const std::vector<int64_t>& values) {
    std::string attribute;
    PutBytes(attribute, 1, name);
    for (int64_t value : values) PutInteger(attribute, 8, value);
    PutInteger(attribute, 20, 7);  // INTS
    return attribute;
}
std::string StringAttribute(const std::string& name, const std::string& value) {
    std::string attribute;
    PutBytes(attribute, 1, name);
    PutBytes(attribute, 4, value);
    PutInteger(attribute, 20, 3);  // STRING
    return attribute;
}

// Builds one NodeProto with a single output. The order of `in` is the operator's argument order,
// and the attributes arrive already encoded.
std::string Node(const std::string& op, const std::vector<std::string>& in, const std::string& out,
                 const std::vector<std::string>& attributes = {}) {
    std::string node;
    for (const std::string& name : in) PutBytes(node, 1, name);
    PutBytes(node, 2, out);
    // Named after its one output, which is unique, in the wrapper's own name space.
    PutBytes(node, 3, "pm_wrap_node_" + out);
    PutBytes(node, 4, op);
    for (const std::string& attribute : attributes) PutBytes(node, 5, attribute);
    return node;
}

// The one-element shape {1} broadcasts over an image tensor of any size, which Mul and Div rely
// on.
std::string FloatTensor(const std::string& name, float value) {
    std::string tensor;
    PutInteger(tensor, 1, 1);
    PutInteger(tensor, 2, OnnxImageGraph::kFloat);
    PutBytes(tensor, 8, name);
    std::string raw(sizeof(float), '\0');
    std::memcpy(raw.data(), &value, sizeof(float));
    PutBytes(tensor, 9, raw);
    return tensor;
}
std::string Int64Tensor(const std::string& name, const std::vector<int64_t>& values) {
    std::string tensor;
    PutInteger(tensor, 1, static_cast<int64_t>(values.size()));
    PutInteger(tensor, 2, 7);  // INT64
    PutBytes(tensor, 8, name);
    std::string raw(values.size() * sizeof(int64_t), '\0');
    if (!values.empty()) std::memcpy(raw.data(), values.data(), raw.size());
    PutBytes(tensor, 9, raw);
    return tensor;
}

// ValueInfoProto of a float {1, 3, h, w} tensor with named spatial dimensions.
std::string ImageValue(const std::string& name, const std::string& height, const std::string& width) {
    std::string shape;
    auto dimValue = [&shape](int64_t size) {
        std::string dim;
        PutInteger(dim, 1, size);
        PutBytes(shape, 1, dim);
    };
    auto dimParam = [&shape](const std::string& param) {
        std::string dim;
        PutBytes(dim, 2, param);
        PutBytes(shape, 1, dim);
    };
    dimValue(1);
    dimValue(3);
    dimParam(height);
    dimParam(width);
    std::string tensor;
    PutInteger(tensor, 1, OnnxImageGraph::kFloat);
    PutBytes(tensor, 2, shape);
    std::string type;
    PutBytes(type, 1, tensor);
    std::string info;
    PutBytes(info, 1, name);
    PutBytes(info, 2, type);
    return info;
}

}  // namespace

// Scans the top level first, then the graph found there. Raw weight data is stepped over by its
// length, not decoded, and a malformed field ends the construction with ReadError.
OnnxImageGraph::OnnxImageGraph(std::string modelBytes) : bytes(std::move(modelBytes)) {
    if (bytes.empty()) throw ReadError("the file is empty", false);
    bool graphSeen = false;
    bool irVersionSeen = false;
    Reader model(bytes, 0, bytes.size());
    std::string graphName;
    while (!model.Done()) {
        const Field field = model.Next();
        if (field.number == 1 && field.wireType == 0) irVersionSeen = true;
        if (field.number == 7 && field.wireType == 2) {
            if (graphSeen) throw ReadError("the ONNX model has two graphs", false);
            graphSeen = true;
            graphBegin = field.begin;
            graphEnd = field.end;
        }
        if (field.number == 8 && field.wireType == 2) {
            std::string domain;
            int64_t version = 0;
            Reader opset(bytes, field.begin, field.end);
            while (!opset.Done()) {
                const Field part = opset.Next();
                if (part.number == 1 && part.wireType == 2) domain = Text(bytes, part);
                if (part.number == 2 && part.wireType == 0) version = static_cast<int64_t>(part.integer);
            }
            // Both spellings mean the standard operator domain; versions of other domains do not
            // count for the checks in Wrap.
            if (domain.empty() || domain == "ai.onnx") operatorSet = version;
        }
        if (field.number == 14 && field.wireType == 2) {
            std::string key;
            std::string value;
            Reader entry(bytes, field.begin, field.end);
            while (!entry.Done()) {
                const Field part = entry.Next();
                if (part.number == 1 && part.wireType == 2) key = Text(bytes, part);
                if (part.number == 2 && part.wireType == 2) value = Text(bytes, part);
            }
            metadata[key] = value;
        }
    }
    // Arbitrary bytes can happen to parse as fields, so both the IR version and a graph are
    // required.
    if (!graphSeen || !irVersionSeen) throw ReadError("the file is not an ONNX model (no graph)", false);

    // Inputs are gathered first and filtered after the loop, because an initializer may come after
    // the input of the same name.
    std::set<std::string> initializers;
    std::vector<Value> declared;
    Reader graph(bytes, graphBegin, graphEnd);
    while (!graph.Done()) {
        const Field field = graph.Next();
        if (field.wireType != 2) continue;
        if (field.number == 5) {
            Reader tensor(bytes, field.begin, field.end);
            while (!tensor.Done()) {
                const Field part = tensor.Next();
                if (part.number == 8 && part.wireType == 2) initializers.insert(Text(bytes, part));
            }
        } else if (field.number == 11) {
            declared.push_back(ReadValue(bytes, field));
        } else if (field.number == 12) {
            outputs.push_back(ReadValue(bytes, field));
        }
    }
    // Older models list their weights as inputs too; those are no inputs the caller feeds.
    for (Value& value : declared)
        if (initializers.count(value.name) == 0) inputs.push_back(std::move(value));
}

// Conversions are collected as encoded nodes in two strings, one to run before the model and one
// after it, with their constants in a third. The model's own nodes keep their tensor names: the
// chain before ends in the input name they already read, and the chain after starts from their
// output name.
std::string OnnxImageGraph::Wrap(const Conventions& c) const {
    if (inputs.size() != 1 || outputs.size() != 1)
        throw std::runtime_error("the model needs one image input and one output");
    const bool fixed = c.fixedWidth > 0 && c.fixedHeight > 0;
    const bool changes =
        c.channelsLast || c.inputType != kFloat || c.outputType != kFloat || c.range255 || c.bgr || fixed;
    if (!changes) return bytes;
    if (operatorSet < 7)
        throw std::runtime_error("its operator set " + std::to_string(operatorSet) +
                                 " is older than 7, the oldest whose conversions the program adds");
    // Pad takes its amounts as an input tensor, not an attribute, from operator set 11 on, and
    // here they are computed at run time.
    if (fixed && operatorSet < 11)
        throw std::runtime_error("a model of one fixed input size needs operator set 11 or later (it has " +
                                 std::to_string(operatorSet) + ")");

    const std::string& inputName = inputs.front().name;
    const std::string& outputName = outputs.front().name;
    const std::string prefix = "pm_wrap_";
    std::string nodesBefore;
    std::string nodesAfter;
    std::string constants;
    int step = 0;
    // At most ten names are drawn, pm_wrap_0 to pm_wrap_9, so they do not meet the constant
    // pm_wrap_255.
    auto next = [&] { return prefix + std::to_string(step++); };

    // Input side: the engines' {1, 3, h, w} RGB 0..1 floats -> what the model takes.
    std::string current = prefix + "input";
    // Appends a node and makes its result the input of the next one, so the order of the add calls
    // is the order of the conversions.
    auto add = [&](std::string& nodes, const std::string& op, const std::vector<std::string>& in,
                   const std::vector<std::string>& attributes, const std::string& out) {
        PutBytes(nodes, 1, Node(op, in, out, attributes));
        current = out;
    };
    if (fixed) {
        // pads = [0, 0, 0, 0, 0, 0, H - h, W - w] from the input's own shape.
        PutBytes(constants, 5, Int64Tensor(prefix + "spatial", {2, 3}));
        PutBytes(constants, 5, Int64Tensor(prefix + "fixed", {c.fixedHeight, c.fixedWidth}));
        PutBytes(constants, 5, Int64Tensor(prefix + "zeros", {0, 0, 0, 0, 0, 0}));
        PutBytes(constants, 5, Int64Tensor(prefix + "scale", {c.scale, c.scale}));
        PutBytes(constants, 5, Int64Tensor(prefix + "starts", {0, 0}));
        // The shape is taken from the unpadded input. For an image 200 wide and 100 high and a
        // fixed 256x256 size, size is {100, 200}, missing is {156, 56} and pads is {0, 0, 0, 0, 0,
        // 0, 156, 56}: nothing before the image, rows below it and columns to its right.
        PutBytes(nodesBefore, 1, Node("Shape", {current}, prefix + "shape"));
        PutBytes(nodesBefore, 1,
                 Node("Gather", {prefix + "shape", prefix + "spatial"}, prefix + "size",
                      {IntAttribute("axis", 0)}));
        PutBytes(nodesBefore, 1, Node("Sub", {prefix + "fixed", prefix + "size"}, prefix + "missing"));
        PutBytes(nodesBefore, 1,
                 Node("Concat", {prefix + "zeros", prefix + "missing"}, prefix + "pads",
                      {IntAttribute("axis", 0)}));
        // Zeros, as the model's own first convolutions pad its edges.
        add(nodesBefore, "Pad", {current, prefix + "pads"}, {StringAttribute("mode", "constant")}, next());
    }
    if (c.range255) {
        PutBytes(constants, 5, FloatTensor(prefix + "255", 255.0f));
        add(nodesBefore, "Mul", {current, prefix + "255"}, {}, next());
    }
    if (c.bgr) {
        // Swaps the first and third channel; the order is its own inverse, so the output side uses
        // the same constant. Axis 1 is right because the channels move last in a later step.
        PutBytes(constants, 5, Int64Tensor(prefix + "reverse", {2, 1, 0}));
        add(nodesBefore, "Gather", {current, prefix + "reverse"}, {IntAttribute("axis", 1)}, next());
    }
    if (c.channelsLast)
        add(nodesBefore, "Transpose", {current}, {IntsAttribute("perm", {0, 2, 3, 1})}, next());
    // The cast comes last so that the scaling above still works on floats; with range255 a 0.5
    // reaches it as 127.5.
    if (c.inputType != kFloat) add(nodesBefore, "Cast", {current}, {IntAttribute("to", c.inputType)}, next());
    // The last conversion's result is the model's own input.
    add(nodesBefore, "Identity", {current}, {}, inputName);

    // Output side: the model's output -> {1, 3, H, W} RGB 0..1 floats.
    current = outputName;
    if (c.outputType != kFloat) add(nodesAfter, "Cast", {current}, {IntAttribute("to", kFloat)}, next());
    if (c.channelsLast)
        add(nodesAfter, "Transpose", {current}, {IntsAttribute("perm", {0, 3, 1, 2})}, next());
    if (c.bgr) add(nodesAfter, "Gather", {current, prefix + "reverse"}, {IntAttribute("axis", 1)}, next());
    if (c.range255) add(nodesAfter, "Div", {current, prefix + "255"}, {}, next());
    if (fixed) {
        // Cuts off what the padding produced: with size {100, 200} and scale 4 the ends are {400,
        // 800}, out of the 1024x1024 that a 256x256 input gives.
        PutBytes(nodesAfter, 1, Node("Mul", {prefix + "size", prefix + "scale"}, prefix + "ends"));
        add(nodesAfter, "Slice", {current, prefix + "starts", prefix + "ends", prefix + "spatial"}, {},
            next());
    }
    add(nodesAfter, "Identity", {current}, {}, prefix + "output");

    // The graph: new nodes first and last, the model's fields verbatim except its input and output
    // declarations, which become the wrapper's.
    std::string graph = nodesBefore;
    Reader reader(bytes, graphBegin, graphEnd);
    while (!reader.Done()) {
        const Field field = reader.Next();
        if (field.wireType == 2 && (field.number == 11 || field.number == 12)) {
            const Value value = ReadValue(bytes, field);
            // Weights that are also declared as inputs keep their declarations; the model's one
            // fed input loses its own because a node now produces that name.
            if (field.number == 12 || value.name == inputName) continue;
        }
        graph.append(bytes, field.start, field.stop - field.start);
    }
    graph += nodesAfter;
    graph += constants;
    // The output's dimensions get names of their own because its size can differ from the input's,
    // as with a scale of 4.
    PutBytes(graph, 11, ImageValue(prefix + "input", "pm_height", "pm_width"));
    PutBytes(graph, 12, ImageValue(prefix + "output", "pm_out_height", "pm_out_width"));

    // The model's other fields verbatim, in their order, the graph in its place.
    std::string model;
    // Copying from start to stop includes each field's tag, so fields this code does not know
    // survive unchanged. The graph is written anew because its length has changed.
    Reader top(bytes, 0, bytes.size());
    while (!top.Done()) {
        const Field field = top.Next();
        if (field.number == 7 && field.wireType == 2)
            PutBytes(model, 7, graph);
        else
            model.append(bytes, field.start, field.stop - field.start);
    }
    return model;
}
